/*
 * Stands in for a publishing interface: api.php accepts GET or POST forms and decodes them into
 * UTF-8 name/value pairs. It either answers a duplicate-title check or stores the article in
 * received_. The list page and received.json render what was stored. Every read and write of
 * received_ happens under mutex_, because httplib handlers can run on several threads.
 */
#include "target_site.h"

#include <string>

#include "platform/codepage.h"
#include "rules/json_text.h"
#include "store/connection.h"

namespace demo {
using gw::rules::JsonText;
using gw::rules::JsonValue;

namespace {

// Returns -1 for any character that is not a hex digit, which PercentDecode uses to reject
// malformed escapes.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '+' becomes a space, and a '%' without two hex digits after it is kept as is. For example,
// a%2Bb+c%zz decodes to a+b c%zz.
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string ToText(const std::string& bytes) {
    // ASCII and UTF-8 input pass through unchanged; anything else is read as GB18030, which covers
    // GBK.
    return gw::platform::IsValidUtf8(bytes) ? bytes : gw::platform::ToUtf8(bytes, "GB18030");
}

std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// Returns the first pair with this name and an empty string when none exists, so a missing name
// and an empty value look the same.
std::string ReceivedArticle::Param(const std::string& name) const {
    for (const auto& [key, value] : params)
        if (key == name) return value;
    return "";
}

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& encoded) {
    std::vector<std::pair<std::string, std::string>> params;
    std::size_t start = 0;
    // Using <= lets the text after the last '&' be read as a final piece. Input that is empty or
    // ends in '&' yields an empty piece, which the check below skips.
    while (start <= encoded.size()) {
        std::size_t end = encoded.find('&', start);
        if (end == std::string::npos) end = encoded.size();
        const std::string piece = encoded.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        // Empty pieces and pieces that start with '=' are dropped, and a name without '=' gets an
        // empty value. For example, a=1&&=x&b gives (a,1) and (b,"").
        if (!piece.empty() && equals != 0) {
            const std::string name = equals == std::string::npos ? piece : piece.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : piece.substr(equals + 1);
            params.emplace_back(ToText(PercentDecode(name)), ToText(PercentDecode(value)));
        }
        start = end + 1;
    }
    return params;
}

// "0" / "1" for the duplicate check, "1" for an article taken; an answer without a title is
// no success, so the engine reports it.
std::string TargetSite::Answer(const httplib::Request& request) {
    const std::size_t question = request.target.find('?');
    const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
    ReceivedArticle article;
    article.time = gw::store::Now();
    article.params = DecodeForm(query);
    // Body pairs come after query pairs, so when a name appears in both, Param returns the query
    // value.
    if (request.method == "POST") {
        for (auto& param : DecodeForm(request.body)) article.params.push_back(std::move(param));
    }
    article.raw = query.empty() ? request.body : query + (request.body.empty() ? "" : "\n" + request.body);

    std::string action = article.Param("action");
    // Without an action parameter, a request that has content counts as a post and anything else
    // as a check.
    if (action.empty()) action = article.Param("content").empty() ? "check" : "post";
    const std::string title = article.Param("title");

    // Decoding happens before the lock, so only the checks and changes to received_ are
    // serialized.
    std::lock_guard lock(mutex_);
    if (action == "check") {
        for (const ReceivedArticle& earlier : received_)
            if (earlier.Param("title") == title) return "1";
        return "0";
    }
    if (action != "post") return "unknown action: " + action;
    if (title.empty()) return "no title";
    received_.push_back(std::move(article));
    return "1";
}

std::string TargetSite::ListPage() {
    std::lock_guard lock(mutex_);
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>演示目标站 - 已收到的文章</title>"
        "<style>body{font-family:sans-serif;max-width:60em;margin:auto}article{border-top:1px solid #999;"
        "margin-top:1em}pre{white-space:pre-wrap;background:#eee;padding:.5em}img{max-width:100%}</style>"
        "</head>\n<body><h1>已收到的文章（" +
        std::to_string(received_.size()) + "）</h1>\n";
    if (received_.empty()) html += "<p>还没有收到文章。</p>\n";
    for (const ReceivedArticle& article : received_) {
        // Every field is escaped except content, which is inserted as HTML so its markup and
        // pictures display.
        html += "<article><h2>" + HtmlEscape(article.Param("title")) + "</h2>\n<p>" + HtmlEscape(article.time) +
                " 作者：" + HtmlEscape(article.Param("author")) + " 来源：" + HtmlEscape(article.Param("fromurl")) +
                "</p>\n<div class=\"content\">" + article.Param("content") + "</div>\n<p>文件：" +
                HtmlEscape(article.Param("files")) + "</p>\n<pre>" + HtmlEscape(article.raw) + "</pre></article>\n";
    }
    return html + "</body></html>\n";
}

std::string TargetSite::Json() {
    std::lock_guard lock(mutex_);
    // One article a line, so the file reads well in a browser as it is.
    std::string json = "[";
    for (std::size_t i = 0; i < received_.size(); ++i) {
        const ReceivedArticle& article = received_[i];
        JsonValue entry = JsonValue::object();
        entry["time"] = article.time;
        // These top-level fields hold the first value of each name; params holds every received
        // pair.
        for (const char* name : {"title", "content", "files", "fromurl", "author"}) entry[name] = article.Param(name);
        JsonValue params = JsonValue::object();
        for (const auto& [name, value] : article.params) gw::rules::AppendMember(params, name, value);
        entry["params"] = std::move(params);
        entry["raw"] = article.raw;
        // The output looks like "[\n{…},\n{…}\n]\n", and an empty store gives "[\n]\n".
        json += (i ? ",\n" : "\n") + JsonText(entry);
    }
    return json + "\n]\n";
}

void TargetSite::Add(httplib::Server& server, const std::string& files_folder) {
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        response.set_content(Answer(request), "text/plain; charset=utf-8");
    };
    // httplib treats route strings as regular expressions, so the dot is escaped here, and
    // /target/? matches both /target and /target/.
    server.Get("/target/api\\.php", answer);
    server.Post("/target/api\\.php", answer);
    server.Get("/target/?", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(ListPage(), "text/html; charset=utf-8");
    });
    server.Get("/target/received\\.json", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(Json(), "application/json; charset=utf-8");
    });
    if (!files_folder.empty()) server.set_mount_point("/target/files", files_folder);
}

}  // namespace demo
