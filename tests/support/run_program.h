#pragma once
// Runs one of our programs as a child process and collects what it printed.
#include <string>
#include <vector>

namespace gwtest {

struct ProgramResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs GW_BIN_DIR/<program> (or the program at an absolute path) with the arguments; `input`
// goes to its standard input.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "");

}  // namespace gwtest
