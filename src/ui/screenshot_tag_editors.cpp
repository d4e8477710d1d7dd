// The screenshot tour's pictures of the rule text editor in its three modes and of the input
// window in its six.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/input_dialog.h"
#include "ui/rule_text_editor.h"
#include "ui/screenshot_tour.h"
#include "ui/screenshot_windows.h"

namespace gw::ui {
namespace {

// Five rounds of processEvents let queued layout and paint events run before a picture is grabbed;
// each round handles only what is already queued.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

void SaveTagEditors(QWidget& parent, const QString& dir) {
    const struct {
        RuleEditorMode mode;
        const char* text;
        const char* name;
    } editors[] = {
        {RuleEditorMode::cleaning_find, "<div class=\"ad\"><%var%></div>", "editor-zl-find"},
        {RuleEditorMode::cleaning_replacement, "<%itemdata1%>（<[标题]>）", "editor-zl-replace"},
        {RuleEditorMode::list_address, "http://127.0.0.1/news/list_<%s=loop,1,20,1,1%>.html", "editor-cj-autolist"},
    };
    // Each editor lives for one iteration only: it is shown without a modal loop, pictured under
    // the table's name, and destroyed before the next mode is built.
    for (const auto& shown : editors) {
        RuleTextEditor editor(shown.mode, QString::fromUtf8(shown.text), &parent);
        editor.show();
        Settle();
        SaveScreenshot(&editor, dir, shown.name);
    }
    const struct {
        InputMode mode;
        const char* prompt;
        const char* name;
    } inputs[] = {
        {InputMode::line, "请填写随机选取范围：", "input-line"},
        {InputMode::text, "当原文不等于以下取值之一时将被替换：", "input-text"},
        {InputMode::step, "请设置各栏数值：", "input-step"},
        {InputMode::steploop, "请设置各栏数值：", "input-steploop"},
        {InputMode::time_format, "请设置时间格式：", "input-time"},
        {InputMode::random_pos, "请设置定位次数范围：", "input-randompos"},
    };
    for (const auto& shown : inputs) {
        InputDialog dialog(shown.mode, QString::fromUtf8(shown.prompt), &parent);
        // Controls are looked up by object name; when a mode's window has no such control,
        // findChild returns null and that step is skipped, so each mode takes only the sample
        // values it can show.
        if (auto* line = dialog.findChild<QLineEdit*>("Edit1")) line->setText("1,3,5,7,9");
        // The text mode's memo gets two lines of values, and any other mode's memo gets a date
        // format.
        if (auto* memo = dialog.findChild<QPlainTextEdit*>("Memo1"))
            memo->setPlainText(shown.mode == InputMode::text ? "0\n1-10" : "Y年M月D日");
        dialog.show();
        Settle();
        SaveScreenshot(&dialog, dir, shown.name);
    }
}

}  // namespace gw::ui
