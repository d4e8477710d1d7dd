#pragma once
// The replies pane as a page for the browser: the text escaped, its separators and headers
// drawn, and a policy that lets nothing in it run or load.
#include <filesystem>
#include <string>

namespace gw::ui {

inline constexpr const char* kResultPageName = "resultcode.html";

std::string ResultPageHtml(const std::string& pane_text);

// Writes the page into the folder; false when it cannot be written.
bool WriteResultPage(const std::filesystem::path& folder, const std::string& pane_text);

}  // namespace gw::ui
