#pragma once
// The sample target site: an interface file that answers the duplicate check and takes
// published articles, and pages that show what it received.
#include <httplib.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace demo {

struct ReceivedArticle {
    std::string time;
    std::vector<std::pair<std::string, std::string>> params;  // decoded to UTF-8, in order
    std::string raw;  // the query and the body as they came
    std::string Param(const std::string& name) const;
};

// Form values arrive as GBK (or UTF-8 when the publish rule converts them); both end as UTF-8.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& encoded);

class TargetSite {
public:
    // files_folder, when not empty, is served under /target/files/: the stand-in for the folder
    // a real site would receive the uploaded pictures in.
    void Add(httplib::Server& server, const std::string& files_folder);

private:
    std::string Answer(const httplib::Request& request);
    std::string ListPage();
    std::string Json();

    std::mutex mutex_;
    std::vector<ReceivedArticle> received_;
};

}  // namespace demo
