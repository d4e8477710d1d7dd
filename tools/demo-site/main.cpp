// demo-site: a sample source site and a sample target site on 127.0.0.1, and the command that
// prepares a program folder whose plan collects from the one and publishes to the other.
#include <httplib.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "prepare.h"
#include "source_site.h"
#include "target_site.h"

namespace {

constexpr const char* kUsage =
    "usage: demo-site [--port N] [--files DIR]\n"
    "       demo-site prepare --folder DIR --base http://127.0.0.1:PORT/ [--rules DIR]\n"
    "Serves the sample source site (/news/list.html) and the sample target site (/target/,\n"
    "its interface file /target/api.php, what it received as /target/received.json) on\n"
    "127.0.0.1; --port 0 (the default) picks a free port. --files DIR serves DIR under\n"
    "/target/files/, where the published articles point their pictures.\n"
    "prepare creates DIR with a new gw.db holding the demo rules and a plan over the site at\n"
    "the base address, ticked for the next start.\n";

// words holds the positional arguments. Each optional is set by its flag, and a repeated flag
// keeps its last value.
struct Options {
    std::vector<std::string> words;
    std::optional<std::string> port, files, folder, base, rules;
};

std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Maps a flag name to the field that takes the next argument, or to nullptr for anything
        // else.
        std::optional<std::string>* target = word == "--port"     ? &options.port
                                             : word == "--files"  ? &options.files
                                             : word == "--folder" ? &options.folder
                                             : word == "--base"   ? &options.base
                                             : word == "--rules"  ? &options.rules
                                                                  : nullptr;
        if (target) {
            // A flag at the very end, with no value after it, makes the whole command line
            // invalid.
            if (i + 1 == argc) return std::nullopt;
            *target = argv[++i];
        } else if (word.rfind("--", 0) == 0) {
            return std::nullopt;
        } else {
            options.words.push_back(word);
        }
    }
    return options;
}

int Prepare(const Options& options) {
    // prepare needs --folder and --base, and it refuses --port and --files, which only serving
    // uses.
    if (!options.folder || !options.base || options.port || options.files) {
        std::cerr << kUsage;
        return 1;
    }
    // Without --rules, the rule texts come from the GW_DEMO_RULES folder set at build time.
    const auto result = demo::PrepareDemoFolder(*options.folder, *options.base, options.rules.value_or(GW_DEMO_RULES));
    if (!result.ok) {
        std::cerr << "demo-site: " << result.error << '\n';
        // Exit code 2 marks a failed preparation, while 1 marks a usage error.
        return 2;
    }
    std::cout << "demo folder ready: " << *options.folder << " (plan " << result.plan_id << " ticked)\n";
    return 0;
}

int Serve(const Options& options) {
    int port = 0;
    if (options.port) {
        char* end = nullptr;
        // strtol stops at the first non-digit, so "80x" leaves end at 'x' and is refused. An empty
        // value is checked apart, because strtol returns 0 for it with end at the start.
        const long value = std::strtol(options.port->c_str(), &end, 10);
        if (options.port->empty() || *end != '\0' || value < 0 || value > 65535) {
            std::cerr << kUsage;
            return 1;
        }
        port = static_cast<int>(value);
    }
    httplib::Server server;
    demo::TargetSite target;
    demo::AddSourceSite(server);
    target.Add(server, options.files.value_or(""));
    // The root page only links to the two sites.
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>演示站点</title></head><body>"
            "<h1>演示站点</h1><ul><li><a href=\"/news/list.html\">来源站：本地新闻</a></li>"
            "<li><a href=\"/target/\">目标站：已收到的文章</a></li></ul></body></html>",
            "text/html; charset=utf-8");
    });

    const char* host = "127.0.0.1";
    if (port == 0) {
        // cpp-httplib's bind_to_any_port returns the chosen port, or -1 on failure. bind_to_port
        // returns a bool, which is mapped to the same -1 here.
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "demo-site: cannot listen on " << host << '\n';
        return 2;
    }
    // std::endl flushes, so whoever reads standard output sees the address before
    // listen_after_bind blocks.
    std::cout << "demo-site listening on http://" << host << ':' << port << '/' << std::endl;
    // Serves until the server stops, and returns 2 when listening fails.
    return server.listen_after_bind() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is given only when the flag is the sole argument.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    const auto options = Parse(argc, argv);
    // At most one positional word is allowed, and it must be "prepare". With no word at all, the
    // program serves.
    if (!options || options->words.size() > 1 || (options->words.size() == 1 && options->words[0] != "prepare")) {
        std::cerr << kUsage;
        return 1;
    }
    return options->words.empty() ? Serve(*options) : Prepare(*options);
}
