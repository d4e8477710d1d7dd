/*
 * Serves a sample news column as GBK pages built from the fixed article table that DemoArticles
 * returns. Each page is assembled as UTF-8 HTML and converted to GBK only when it is set on the
 * response. AddSourceSite registers one GET route per list page, per article page and per picture.
 * The handlers read the static table directly, so the routes stay valid for the whole run.
 */
#include "source_site.h"

#include <string>

#include "platform/codepage.h"
#include "png.h"

namespace demo {
namespace {

// Articles at index 0 to 3 go on the first list page and the rest on the second; this needs to
// agree with what the header says about DemoArticles.
constexpr std::size_t kFirstListSize = 4;
// Picture numbers run from 1 to this count; it has to match the highest number passed to Picture
// in the article table, or an image route will be missing.
constexpr int kPictures = 5;

std::string Picture(int n, const std::string& alt) {
    return "<p class=\"pic\"><img src=\"/news/images/" + std::to_string(n) + ".png\" alt=\"" + alt + "\"></p>";
}

std::string PageHead(const std::string& title) {
    return "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
           "<title>" + title + " - 清河日报</title></head>\n<body>\n<div class=\"top\"><a href=\"/news/list.html\">"
           "清河日报</a> &gt; 本地新闻</div>\n";
}

// The meta tag from PageHead declares gbk and the Content-Type header carries no charset, so the
// browser decodes these bytes by the meta tag.
void SetGbkPage(httplib::Response& response, const std::string& utf8) {
    response.set_content(gw::platform::FromUtf8(utf8, "GBK"), "text/html");
}

std::string ListPage(std::size_t first, std::size_t last, int number) {
    std::string html = PageHead("本地新闻 第" + std::to_string(number) + "页") + "<h1>本地新闻</h1>\n";
    html += "<ul class=\"news-list\">\n";
    const auto& articles = DemoArticles();
    // The loop stops at the table size as well as at last, so ListPage(4, 6, 2) emits only
    // articles 4 and 5, even if last were larger.
    for (std::size_t i = first; i < last && i < articles.size(); ++i) {
        // Relative addresses, as most sites write them: the engine completes them.
        const std::string relative = articles[i].path.substr(std::string("/news/").size());
        // For example, /news/2026/1206.html becomes 2026/1206.html, which a browser resolves
        // against /news/list.html back to the full path.
        html += "<li><a href=\"" + relative + "\">" + articles[i].title + "</a></li>\n";
    }
    // The pager always links both list pages, whichever page is being built.
    html += "</ul>\n<div class=\"pager\">第" + std::to_string(number) +
            "页 <a href=\"list.html\">1</a> <a href=\"list_2.html\">2</a></div>\n</body></html>\n";
    return html;
}

// Page 0 keeps the article's own path; later pages put _N before the extension, counting from 2.
// Page 1 of /news/2026/1203.html is therefore /news/2026/1203_2.html.
std::string PagePath(const DemoArticle& article, std::size_t page) {
    if (page == 0) return article.path;
    const std::size_t dot = article.path.rfind('.');
    return article.path.substr(0, dot) + "_" + std::to_string(page + 1) + article.path.substr(dot);
}

std::string ArticlePage(const DemoArticle& article, std::size_t page) {
    std::string html = PageHead(article.title);
    html += "<h1 class=\"title\">" + article.title + "</h1>\n<div class=\"info\">来源：清河日报 编辑：本报记者</div>\n";
    html += "<div class=\"content\">" + article.pages[page] + "</div>\n";
    // Only articles with several pages get a pager. Its links use the bare file name, such as
    // 1203_2.html, resolved within the article's folder.
    if (article.pages.size() > 1) {
        html += "<div class=\"pages\">";
        for (std::size_t i = 0; i < article.pages.size(); ++i) {
            const std::string path = PagePath(article, i);
            html += "<a href=\"" + path.substr(path.rfind('/') + 1) + "\">" + std::to_string(i + 1) + "</a> ";
        }
        html += "</div>\n";
    }
    html += "<div class=\"foot\">版权所有 清河日报（演示站点）</div>\n</body></html>\n";
    return html;
}

}  // namespace

const std::vector<DemoArticle>& DemoArticles() {
    // Built once on first call and kept until exit. The lambdas in AddSourceSite hold references
    // into this vector.
    static const std::vector<DemoArticle> articles = {
        {"/news/2026/1206.html", "清河镇举办首届冬季农产品展销会",
         {"<p>十二月六日，清河镇首届冬季农产品展销会在镇文化广场开幕，来自周边十二个村的合作社带来了蔬菜、"
          "水果和手工食品。</p>" + Picture(1, "展销会现场") +
              "<p>展销会为期三天，主办方预计吸引游客两万人次。</p>"}},
        {"/news/2026/1205.html", "城南公园改造完工 新增步道三公里",
         {"<p>经过半年施工，城南公园改造工程近日完工，新建的环湖步道全长三公里，沿途设有休息亭和健身器材。</p>" +
              Picture(2, "环湖步道") + "<p>公园管理处表示，夜间照明将持续到晚上十点。</p>"}},
        {"/news/2026/1204.html", "社区图书馆延长开放时间",
         {"<p>从本周起，社区图书馆周一至周五的开放时间延长到晚上九点，周末照常开放。</p>"
          "<p>图书馆还新增了两百册儿童读物和一处自习区。</p>"}},
        {"/news/2026/1203.html", "清河中学学生在科技竞赛中获奖",
         {"<p>在刚刚结束的全市青少年科技创新竞赛中，清河中学代表队的“雨水收集灌溉装置”获得一等奖。</p>" +
              Picture(3, "获奖作品") + "<p>指导老师介绍，这个项目前后用了八个月时间。</p>",
          "<p>（接上页）队员们在校园的菜地里试用了这套装置，一个月节约用水约四成。</p>" + Picture(4, "校园菜地") +
              "<p>学校计划明年把装置推广到全校的绿化带。</p>"}},
        {"/news/2026/1202.html", "老街修缮工程进入收尾阶段",
         {"<p>老街修缮工程目前已完成九成，青石板路面全部铺设完毕，沿街二十余家老字号将陆续回迁。</p>" +
              Picture(5, "修缮后的老街") + "<p>预计元旦前老街将重新向游客开放。</p>"}},
        {"/news/2026/1201.html", "冬季供暖工作全面启动",
         {"<p>十二月一日起，城区冬季供暖工作全面启动，供热公司开通了二十四小时服务热线。</p>"
          "<p>居民如遇室温不达标，可拨打热线报修。</p>"}},
    };
    return articles;
}

void AddSourceSite(httplib::Server& server) {
    server.Get("/news/list.html", [](const httplib::Request&, httplib::Response& response) {
        SetGbkPage(response, ListPage(0, kFirstListSize, 1));
    });
    server.Get("/news/list_2.html", [](const httplib::Request&, httplib::Response& response) {
        SetGbkPage(response, ListPage(kFirstListSize, DemoArticles().size(), 2));
    });
    for (const DemoArticle& article : DemoArticles()) {
        for (std::size_t page = 0; page < article.pages.size(); ++page) {
            // The article is captured by reference into the static table and page by value, so
            // each route renders its own page.
            server.Get(PagePath(article, page), [&article, page](const httplib::Request&, httplib::Response& response) {
                SetGbkPage(response, ArticlePage(article, page));
            });
        }
    }
    for (int n = 1; n <= kPictures; ++n) {
        // Each picture is generated once at registration and captured by value, so requests reuse
        // the same bytes.
        const std::string png = ScenePng(n);
        server.Get("/news/images/" + std::to_string(n) + ".png",
                   [png](const httplib::Request&, httplib::Response& response) {
                       response.set_content(png, "image/png");
                   });
    }
}

}  // namespace demo
