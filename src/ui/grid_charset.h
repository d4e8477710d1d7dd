#pragma once
// The character set the article grids are drawn in, chosen from the main grid's popup and shared
// with the article list windows. The codes are the font character sets the settings always used;
// here each picks a font family that covers its script.
#include <QString>

#include <vector>

class QWidget;

namespace gw::ui {

struct GridCharset {
    int code;
    const char* caption;
};

// "Windows 默认" 1, "简体中文(GB2312)" 134, and the rest, in the popup's order.
const std::vector<GridCharset>& GridCharsets();
// The code chosen last in this process (1 at first).
int CurrentGridCharset();
// Remembers the code and draws the grid in a font of its script.
void ApplyGridCharset(QWidget* grid, int code);

}  // namespace gw::ui
