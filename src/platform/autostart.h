#pragma once
// Starting with the desktop session: an XDG autostart entry, gleanwright.desktop in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when that is unset), that runs the program.
#include <filesystem>
#include <string>
#include <vector>

namespace gw::platform {

inline constexpr const char* kAutostartFileName = "gleanwright.desktop";

std::filesystem::path AutostartEntryPath();

// The Exec value that runs the command (the program first, then its arguments), each argument
// quoted and escaped as desktop entries require. A line break or NUL cannot be written: empty.
std::string DesktopExecLine(const std::vector<std::string>& command);

// Writes the entry (a temporary file renamed over the old one); false with the reason in error.
bool WriteAutostartEntry(const std::vector<std::string>& command, std::string& error);
// Removes the entry; one that is not there is no failure.
bool RemoveAutostartEntry(std::string& error);

}  // namespace gw::platform
