/*
 * Keeps the grid character-set code chosen last in a file-level variable and turns a code into a
 * font: ScriptOf maps it to a Qt writing system, and ApplyGridCharset takes the first installed
 * family of that system. The caption table is built on the first call and returned by reference.
 */
#include "ui/grid_charset.h"

#include <QFontDatabase>
#include <QWidget>

namespace gw::ui {
namespace {

// Stays 1, which ScriptOf maps to Any, until ApplyGridCharset first runs.
int current_charset = 1;

QFontDatabase::WritingSystem ScriptOf(int code) {
    switch (code) {
        case 134: return QFontDatabase::SimplifiedChinese;
        case 136: return QFontDatabase::TraditionalChinese;
        case 128: return QFontDatabase::Japanese;
        case 129: return QFontDatabase::Korean;
        case 161: return QFontDatabase::Greek;
        case 162: return QFontDatabase::Latin;
        case 163: return QFontDatabase::Vietnamese;
        default: return QFontDatabase::Any;
    }
}

}  // namespace

const std::vector<GridCharset>& GridCharsets() {
    static const std::vector<GridCharset> charsets{
        {1, "Windows 默认"},     {134, "简体中文(GB2312)"}, {136, "繁体中文(BIG5)"}, {128, "日文(shift-JIS)"},
        {129, "韩文"},           {161, "希腊文"},           {162, "土耳其文"},       {163, "越南文"},
    };
    return charsets;
}

int CurrentGridCharset() { return current_charset; }

void ApplyGridCharset(QWidget* grid, int code) {
    current_charset = code;
    QFont font = grid->font();
    const QFontDatabase::WritingSystem script = ScriptOf(code);
    const QStringList families = script == QFontDatabase::Any ? QStringList() : QFontDatabase::families(script);
    // Code 1, any unlisted code, or a script with no installed family gives the grid the
    // application's default font rather than keeping its own.
    if (families.isEmpty()) {
        grid->setFont(QFont());
        return;
    }
    font.setFamilies({families.front()});
    grid->setFont(font);
}

}  // namespace gw::ui
