// Publish parameter values from their templates and the article's data items.
#include "engine/post_params.h"

#include <gtest/gtest.h>

#include <set>

namespace gw::engine {
namespace {

// Builds one article whose items include an unpublished one and a body holding "$1" and "\1",
// which must come through literally. Its parameters cover items, an absent item, the time, an
// empty template and list data.
store::ArticleJob SampleArticle() {
    store::ArticleJob a;
    a.listlink = "http://s.example/list.html";
    a.link = "http://s.example/a/1.html";
    a.stored_title = "列表标题";
    a.title = "工作标题";
    auto item = [](std::string name, std::string value, bool published) {
        store::DataItem i;
        i.name = std::move(name);
        i.value = std::move(value);
        i.published = published;
        return i;
    };
    a.items = {item("标题", "工作标题", true), item("正文", "<p>正文 $1 \\1</p>", true), item("作者", "张三", true),
               item("草稿", "不发布", false)};
    auto param = [](std::string name, std::string value_template, std::string value = {}) {
        return store::PublishParam{std::move(name), std::move(value_template), std::move(value)};
    };
    a.post_params = {
        param("title", "<[标题]>"),
        param("content", "<[正文]>"),
        param("info", "<[作者]>/<[草稿]>/<[不存在]>/<[time=yyyy-mm-dd]>"),
        param("tags", "<%p=1%>a<%eq!=b%>"),
        param("untouched", "", "kept"),
        param("list", "<[列表网址]>"),
    };
    return a;
}

TEST(BuildPostParams, ExpandsPublishedItemsAndDropsTheRest) {
    store::ArticleJob a = SampleArticle();
    rules::RandomEngine random(5);
    // The fixed time gives the date in info. The unpublished item and the absent one expand to
    // nothing, and the parameter with an empty template keeps its existing value.
    BuildPostParams(a, {2024, 5, 6, 7, 8, 9}, random);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"title", "工作标题"},
        {"content", "<p>正文 $1 \\1</p>"},
        {"info", "张三///2024-05-06"},
        {"tags", "a"},
        {"untouched", "kept"},
        {"list", ""},
    };
    ASSERT_EQ(a.post_params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(a.post_params[i].name, expected[i].first);
        EXPECT_EQ(a.post_params[i].value, expected[i].second) << expected[i].first;
    }
}

TEST(BuildPostParams, RandomPicksPerParameter) {
    store::ArticleJob a;
    a.post_params = {{"n", "<%r=1-3%>", ""}};
    rules::RandomEngine random(11);
    std::set<std::string> seen;
    // Three hundred builds with one engine see each of 1, 2 and 3, so each build draws again
    // instead of keeping the first value.
    for (int i = 0; i < 300; ++i) {
        BuildPostParams(a, {2024, 1, 1, 0, 0, 0}, random);
        seen.insert(a.post_params[0].value);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3"}));
}

TEST(ArticleRefsOf, ListDataAndPublishedItems) {
    const store::ArticleJob article = SampleArticle();
    const rules::ArticleRefs refs = ArticleRefsOf(article);
    // The title comes from stored_title, not the working title, and only the three published items
    // appear, in their order.
    EXPECT_EQ(refs.title, "列表标题");
    EXPECT_EQ(refs.listlink, "http://s.example/list.html");
    EXPECT_EQ(refs.items.size(), 3u);
    EXPECT_EQ(refs.items[2], (std::pair<std::string_view, std::string_view>{"作者", "张三"}));
}

}  // namespace
}  // namespace gw::engine
