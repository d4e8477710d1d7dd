/*
 * Builds the location and Exec line of an XDG autostart entry, and writes or removes that file;
 * writing checks the command, creates the folder, then renames a temporary file over the entry.
 */
#include "platform/autostart.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace gw::platform {
namespace {

// One argument of an Exec key: inside double quotes, `"`, `` ` ``, `$` and `\` take a backslash;
// then the string escape of the file doubles every backslash, and `%` (a field code) is doubled.
std::string QuoteArgument(const std::string& argument) {
    // Shell escaping first, then desktop-string escaping: a"b% becomes "a\\"b%%", outer quotes
    // included.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '%') escaped += "%%";
        else escaped += c;
    }
    return escaped;
}

}  // namespace

std::filesystem::path AutostartEntryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Only an absolute XDG_CONFIG_HOME counts; otherwise HOME/.config, or /.config when HOME is
    // unset or empty.
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : "/") / ".config";
    }
    return base / "autostart" / kAutostartFileName;
}

std::string DesktopExecLine(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& argument : command) {
        // The explicit length keeps NUL in the refused set. An empty command also gives an empty
        // line, which WriteAutostartEntry refuses.
        if (argument.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return {};
        if (!line.empty()) line += ' ';
        line += QuoteArgument(argument);
    }
    return line;
}

bool WriteAutostartEntry(const std::vector<std::string>& command, std::string& error) {
    const std::string exec = DesktopExecLine(command);
    if (exec.empty()) {
        error = "程序路径不能写入启动项";
        return false;
    }
    const std::filesystem::path entry = AutostartEntryPath();
    std::error_code code;
    std::filesystem::create_directories(entry.parent_path(), code);
    if (code) {
        error = entry.parent_path().string() + ": " + code.message();
        return false;
    }
    const std::filesystem::path temporary = entry.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\nType=Application\nName=Gleanwright\nExec=" << exec
            << "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
        out.flush();
        // Checked after flush, so a temporary file that never opened fails here too.
        if (!out) {
            error = temporary.string() + ": 无法写入";
            std::filesystem::remove(temporary, code);
            return false;
        }
    }
    // The stream is closed; a rename within one folder replaces the entry in one step, so readers
    // see the old entry or the whole new one.
    std::filesystem::rename(temporary, entry, code);
    if (code) {
        error = entry.string() + ": " + code.message();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool RemoveAutostartEntry(std::string& error) {
    std::error_code code;
    // A missing file gives no error code here, so it counts as success.
    std::filesystem::remove(AutostartEntryPath(), code);
    if (code) {
        error = AutostartEntryPath().string() + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace gw::platform
