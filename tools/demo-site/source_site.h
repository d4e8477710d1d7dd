#pragma once
// The sample source site: two list pages of a news column and its articles, in GBK.
#include <httplib.h>

#include <string>
#include <vector>

namespace demo {

struct DemoArticle {
    std::string path;   // under the site root, such as /news/2026/1206.html
    std::string title;  // UTF-8
    std::vector<std::string> pages;  // the body of each page, UTF-8 HTML
};

// Newest first; the first four are on /news/list.html, the rest on /news/list_2.html.
const std::vector<DemoArticle>& DemoArticles();

void AddSourceSite(httplib::Server& server);

}  // namespace demo
