#pragma once
// The welcome tab: the maker's welcome page, or the local welcome.html of the program folder
// when that cannot be had.
#include <filesystem>
#include <functional>

class QWidget;

namespace gw::ui {

inline constexpr const char* kWelcomePageName = "welcome.html";

// A widget named Webinfo. browser: an embedded browser that tries the maker's page first (the
// update server of INI section update, path /update/welcome.html); otherwise the local page as
// rich text, which runs nothing. first_loaded is called once, when the embedded browser has
// completed its first page (the local one after a remote page that was not ours); a build without
// the browser calls it once the text view is filled.
QWidget* NewWelcomeView(const std::filesystem::path& folder, const std::filesystem::path& ini, bool browser,
                        std::function<void()> first_loaded = {});

}  // namespace gw::ui
