/*
 * Turns a gwtool command's words into positional arguments, --name VALUE options and flags, reads
 * input files or standard input, and reports failures on standard error. main builds one Args per
 * command from the option and flag names that command accepts, and the Run functions query it
 * afterwards.
 */
#include "cli.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace gwtool {

Args::Args(std::vector<std::string> words, std::vector<std::string> value_options,
           std::vector<std::string> flag_options) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Only words longer than two characters and starting with "--" count as options. So "-"
        // stays positional and can name standard input.
        if (w.size() > 2 && w.starts_with("--")) {
            const std::string name = w.substr(2);
            if (std::find(value_options.begin(), value_options.end(), name) != value_options.end()) {
                if (i + 1 >= words.size()) {
                    // Only the first problem is kept; a later unknown option does not replace
                    // "--seed needs a value".
                    if (unknown_.empty()) unknown_ = w + " needs a value";
                } else {
                    // The next word is always taken as the value, even when it starts with "--".
                    options_.emplace_back(name, words[++i]);
                }
            } else if (std::find(flag_options.begin(), flag_options.end(), name) != flag_options.end()) {
                flags_.push_back(name);
            } else if (unknown_.empty()) {
                unknown_ = "unknown option " + w;
            }
        } else {
            positional_.push_back(w);
        }
    }
}

bool Args::flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

std::optional<std::string> Args::value(const std::string& name) const {
    // value gives the first occurrence of a repeated option; values gives all of them, such as
    // several --item.
    for (const auto& [n, v] : options_)
        if (n == name) return v;
    return std::nullopt;
}

std::vector<std::string> Args::values(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : options_)
        if (n == name) out.push_back(v);
    return out;
}

std::optional<std::string> ReadInput(const std::string& path) {
    if (path == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        // Only bad() counts as failure, so an empty standard input yields an empty string, not
        // nothing.
        if (std::cin.bad()) return std::nullopt;
        return all.str();
    }
    // Binary mode keeps the bytes as they are; decoding is left to the callers.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

int Fail(int code, const std::string& text) {
    std::cerr << "gwtool: " << text << '\n';
    return code;
}

}  // namespace gwtool
