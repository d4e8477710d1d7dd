#pragma once
// What every gwtool command shares: its arguments, input files and exit codes.
#include <optional>
#include <string>
#include <vector>

#include "rules/json_text.h"

namespace gwtool {

enum ExitCode { kOk = 0, kUsage = 1, kUnreadable = 2, kFailed = 3 };

// A command's words after its name, with --name VALUE options and --flags picked out.
class Args {
public:
    Args(std::vector<std::string> words, std::vector<std::string> value_options,
         std::vector<std::string> flag_options = {});
    const std::vector<std::string>& positional() const { return positional_; }
    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    // An option or flag the command does not know, or empty.
    const std::string& unknown() const { return unknown_; }

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> flags_;
    std::string unknown_;
};

// Reads a file, or standard input for "-". Nothing when it cannot be read.
std::optional<std::string> ReadInput(const std::string& path);

// Prints "gwtool: <text>" on standard error and returns the code.
int Fail(int code, const std::string& text);

using gw::rules::JsonText;
using gw::rules::JsonValue;

int RunMatch(const Args& args);
int RunItem(const Args& args);
int RunRegion(const Args& args);
int RunDb(const Args& args);
int RunUrl(const Args& args);
int RunDecode(const Args& args);
int RunTemplate(const Args& args);
int RunClean(const Args& args);
int RunSynonyms(const Args& args);
int RunConvert(const Args& args);
int RunUbb(const Args& args);
int RunAutolist(const Args& args);
int RunRule(const Args& args);
int RunFetch(const Args& args);
int RunTest(const Args& args);

}  // namespace gwtool
