#pragma once
// The welcome tab: the maker's welcome page, or the local welcome.html of the program folder
// when that cannot be had.
#include <filesystem>

class QWidget;

namespace gw::ui {

inline constexpr const char* kWelcomePageName = "welcome.html";

// A widget named Webinfo. browser: an embedded browser that tries the maker's page first (the
// update server of INI section update, path /update/welcome.html); otherwise the local page as
// rich text, which runs nothing.
QWidget* NewWelcomeView(const std::filesystem::path& folder, const std::filesystem::path& ini, bool browser);

}  // namespace gw::ui
