// The toolbar of the rule text editor: each button puts a tag at the caret, replacing the
// selection; the tags that take an argument ask for it in the input window first.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "rules/replace.h"
#include "rules/template.h"
#include "rules/text.h"
#include "ui/collection_form.h"
#include "ui/input_dialog.h"
#include "ui/message_service.h"
#include "ui/rule_text_editor.h"

namespace gw::ui {
namespace {

// The replacement and search tools offer capture tags 1 to 9.
constexpr int kCaptureTags = 9;

// For example, CaptureTag(3) gives "<%itemdata3%>".
QString CaptureTag(int n) { return QString("<%itemdata%1%>").arg(n); }

// One menu entry: its caption, the tag it inserts and its object name.
struct ListDataEntry {
    const char* caption;
    const char* tag;
    const char* name;
};

// The article's list data that a cleaning rule may refer to.
constexpr ListDataEntry kListData[] = {
    {"列表网址", "<[列表网址]>", "Act_listurl"}, {"文章标题", "<[标题]>", "Act_title"},
    {"文章网址", "<[文章网址]>", "Act_link"},    {"缩略图", "<[缩略图]>", "Act_litpic"},
    {"附加信息1", "<[附加信息1]>", "Act_para1"}, {"附加信息2", "<[附加信息2]>", "Act_para2"},
    {"附加信息3", "<[附加信息3]>", "Act_para3"}};

// A tool button with a menu, put into the toolbar; the caller says what a click does.
QToolButton* MenuTool(QToolBar* tools, const char* caption, const char* name, QMenu*& menu) {
    // The menu is owned by the button and is handed back through the reference, so the caller can
    // fill it.
    auto* button = new QToolButton(tools);
    button->setObjectName(name);
    button->setText(caption);
    menu = new QMenu(button);
    button->setMenu(menu);
    tools->addWidget(button);
    return button;
}

}  // namespace

QAction* RuleTextEditor::AddTool(QToolBar* tools, const char* caption, const char* name,
                                 std::function<void()> action) {
    // The action is owned by the toolbar. The editor is the connection context, so the action
    // stops when the editor is gone.
    QAction* tool = tools->addAction(caption);
    tool->setObjectName(name);
    connect(tool, &QAction::triggered, this, std::move(action));
    return tool;
}

// Returns false when the input window is cancelled or MakeTag gives an empty tag. Otherwise it
// returns InsertTag's result.
bool RuleTextEditor::InsertAsked(InputMode input_mode, const QString& prompt, rules::TagKind kind) {
    const std::optional<QString> argument = AskTagArgument(this, input_mode, prompt);
    if (!argument) return false;
    const std::string tag = rules::MakeTag(argument->toStdString(), kind);
    if (tag.empty()) return false;
    return InsertTag(memo_, QString::fromStdString(tag), false);
}

// Inserts the lowest capture tag not yet in the text, where a nonzero FindText means the tag is
// present. Text holding <%itemdata1%> and <%itemdata2%> gets <%itemdata3%>.
void RuleTextEditor::InsertNextCapture() {
    const std::string text = FieldText(memo_);
    for (int n = 1; n <= kCaptureTags; ++n) {
        const bool taken = rules::FindText(CaptureTag(n).toStdString(), text, false) != 0 ||
                           (n == 1 && rules::FindText("<%itemdata%>", text, false) != 0);
        if (!taken) {
            InsertTag(memo_, CaptureTag(n), false);
            return;
        }
    }
    // Reached only when all nine capture tags are already in the text.
    ShowInformation(this, "不能插入更多参数标记");
}

void RuleTextEditor::InsertNotEqual() {
    // Kept so the text can be rolled back if the new tag turns out not to stand alone.
    const QString before = memo_->toPlainText();
    if (!InsertAsked(InputMode::text, "当原文不等于以下取值之一时将被替换：", rules::TagKind::noeq)) return;
    // The not-equal rule compares the whole value, so nothing else may stand beside it.
    const std::string text = FieldText(memo_);
    // Deletes every <%eq!=...%> tag; the lazy match stops each one at its first "%>". For example,
    // "abc<%eq!=x%>" leaves "abc", which is not blank, so the text is restored.
    const std::string rest = rules::RegexReplace(text, R"(<%eq!=[\s\S]*?%>)", "", false, true);
    if (!rules::TrimBlanks(rest).empty()) {
        SetText(before);
        ShowInformation(this, "此标记必须独立使用，规则中不应有其它字符");
        return;
    }
    // The tag's surrounding blanks are dropped, and the caret moves to the end.
    ReplaceFieldText(memo_, rules::TrimBlanks(text));
    memo_->moveCursor(QTextCursor::End);
}

void RuleTextEditor::AddListDataMenu(QToolBar* tools) {
    QMenu* menu = nullptr;
    QToolButton* button = MenuTool(tools, "列表数据", "Btn_listdata", menu);
    // A click opens the menu at once. The button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    for (const ListDataEntry& entry : kListData) {
        // Converted once per entry and captured by value, so each action inserts its own tag.
        const QString tag = QString::fromUtf8(entry.tag);
        QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(entry.name);
        connect(action, &QAction::triggered, this, [this, tag] { InsertTag(memo_, tag, false); });
    }
}

void RuleTextEditor::AddFindTools(QToolBar* tools) {
    QMenu* var_menu = nullptr;
    QToolButton* var = MenuTool(tools, "变量", "Btn_var", var_menu);
    // The main part inserts <%var%>, and the arrow opens the menu with 不包含.
    var->setPopupMode(QToolButton::MenuButtonPopup);
    connect(var, &QToolButton::clicked, this, [this] { InsertTag(memo_, "<%var%>", false); });
    QAction* varnoin = var_menu->addAction("不包含");
    varnoin->setObjectName("Act_varnoin");
    connect(varnoin, &QAction::triggered, this,
            [this] { InsertAsked(InputMode::line, {}, rules::TagKind::varnoin); });
    AddTool(tools, "参数", "Btn_itemdata", [this] { InsertNextCapture(); });
    AddTool(tools, "换行", "Btn_crlf", [this] { InsertTag(memo_, "<%crlf%>", false); });
    AddTool(tools, "空格", "Btn_blank", [this] { InsertTag(memo_, "<%blank%>", false); });
    AddTool(tools, "分隔", "Btn_split", [this] { InsertTag(memo_, "#-0-#", false); });
    AddTool(tools, "随机值", "Btn_random",
            [this] { InsertAsked(InputMode::line, "请填写随机选取范围：", rules::TagKind::random); });
    AddListDataMenu(tools);
    AddTool(tools, "随机定位", "Btn_randompos", [this] {
        // Only one random-position tag may stand in a text; a second one is refused before its
        // input window opens.
        if (rules::FindText("<%p=", FieldText(memo_), false) != 0) {
            ShowInformation(this, kTagExists);
            return;
        }
        InsertAsked(InputMode::random_pos, "请设置定位次数范围：", rules::TagKind::randompos);
    });
    AddTool(tools, "非等式", "Btn_noeq", [this] { InsertNotEqual(); });
    AddTool(tools, "时间", "Btn_time",
            [this] { InsertAsked(InputMode::time_format, "请设置时间格式：", rules::TagKind::time); });
}

void RuleTextEditor::AddReplacementTools(QToolBar* tools) {
    QMenu* menu = nullptr;
    // The main part inserts capture 1. The menu offers captures 2 to 9 under the names
    // Act_itemdata2 to Act_itemdata9.
    QToolButton* capture = MenuTool(tools, "参数1", "Btn_itemdata", menu);
    capture->setPopupMode(QToolButton::MenuButtonPopup);
    connect(capture, &QToolButton::clicked, this, [this] { InsertTag(memo_, CaptureTag(1), false); });
    for (int n = 2; n <= kCaptureTags; ++n) {
        QAction* action = menu->addAction(CaptureTag(n));
        action->setObjectName(QString("Act_itemdata%1").arg(n));
        connect(action, &QAction::triggered, this, [this, n] { InsertTag(memo_, CaptureTag(n), false); });
    }
    AddTool(tools, "随机值", "Btn_random",
            [this] { InsertAsked(InputMode::line, "请填写随机选取范围：", rules::TagKind::random); });
    AddListDataMenu(tools);
    AddTool(tools, "时间", "Btn_time",
            [this] { InsertAsked(InputMode::time_format, "请设置时间格式：", rules::TagKind::time); });
}

void RuleTextEditor::AddAddressTools(QToolBar* tools) {
    AddTool(tools, "步进", "Btn_step",
            [this] { InsertAsked(InputMode::step, "请设置各栏数值：", rules::TagKind::step); });
    AddTool(tools, "子循环", "Btn_steploop", [this] {
        // Only one sub-loop tag is allowed in an address.
        if (rules::FindText("<%l=", FieldText(memo_), false) != 0) {
            ShowInformation(this, kTagExists);
            return;
        }
        InsertAsked(InputMode::steploop, "请设置各栏数值：", rules::TagKind::steploop);
    });
    AddTool(tools, "时间", "Btn_time",
            [this] { InsertAsked(InputMode::time_format, "请设置时间格式：", rules::TagKind::time); });
}

}  // namespace gw::ui
