#pragma once
// CurlOptions: every libcurl option of an easy handle is set through here, so each result is
// checked once. The first option libcurl refuses is kept with its name; the options after it
// are not set, and the exchange is not started.
#include <curl/curl.h>

#include <string>

namespace gw::net {

class CurlOptions {
public:
    explicit CurlOptions(CURL* easy) : easy_(easy) {}

    template <typename Value>
    CurlOptions& Set(CURLoption option, Value value) {
        if (!failure_.empty()) return *this;
        const CURLcode code = curl_easy_setopt(easy_, option, value);
        if (code != CURLE_OK) failure_ = Describe(option, code);
        return *this;
    }

    bool ok() const { return failure_.empty(); }
    // "libcurl 拒绝选项 NAME：reason"; empty while every option was taken.
    const std::string& failure() const { return failure_; }

private:
    static std::string Describe(CURLoption option, CURLcode code) {
        const curl_easyoption* known = curl_easy_option_by_id(option);
        const std::string name = known && known->name ? std::string("CURLOPT_") + known->name
                                                      : "#" + std::to_string(static_cast<int>(option));
        return "libcurl 拒绝选项 " + name + "：" + curl_easy_strerror(code);
    }

    CURL* easy_;
    std::string failure_;
};

}  // namespace gw::net
