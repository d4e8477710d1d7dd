/*
 * Builds the list settings tab from three memos and one line box, each bound by the FieldBinder to
 * a column of the rule row. Each field sits under a header row that holds a help icon, tag buttons
 * and a step test button. The memos are checked for rule syntax when the focus leaves them and are
 * trimmed only when they pass. The composition box keeps just its first line, trimmed. The
 * automatic list button opens the rule text editor and hands its result to AppendListAddress,
 * which adds it as a new line of the list addresses.
 */
#include "ui/collection_list_tab.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "rules/text.h"
#include "ui/rule_text_editor.h"
#include "ui/collection_form.h"
#include "ui/field_binder.h"

namespace gw::ui {
namespace {

// Shown by CheckFieldSyntax when a memo on this tab fails the syntax check.
constexpr const char* kTagMisuse = "规则标记使用错误，请修改";

// The label holds HTML, so QLabel shows it as rich text and the asterisk appears in red.
QLabel* Required(const QString& text, QWidget* parent) {
    return new QLabel(text + "<span style='color:red'>*</span>", parent);
}

// A rule field is checked when it is left and trimmed when it passes.
void TidyRuleField(QPlainTextEdit* field, rules::RuleTextKind kind) {
    // Text that fails is left untouched with its faulty span selected, so the user can correct it;
    // only passing text is rewritten with its blanks trimmed.
    OnLeave(field, [field, kind] {
        if (CheckFieldSyntax(field, kind, kTagMisuse)) ReplaceFieldText(field, rules::TrimBlanks(FieldText(field)));
    });
}

}  // namespace

CollectionListTab::CollectionListTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_list");
    urllist_ = MakeMemo(this, "DBMUrllist");
    binder.BindMemo(urllist_, "Urllist");
    TidyRuleField(urllist_, rules::RuleTextKind::list_address);
    auto* autolist = new QPushButton("添加自动列表", this);
    autolist->setObjectName("Btn_autolist");
    autolist->setAutoDefault(false);
    connect(autolist, &QPushButton::clicked, this, [this] {
        // Nothing is appended when the editor gives back no value or an empty text.
        const auto address = EditRuleText(this, RuleEditorMode::list_address, {});
        if (address && !address->isEmpty()) AppendListAddress(*address);
    });

    auto* area = MakeMemo(this, "DBRLlist");
    binder.BindMemo(area, "RLlist");
    TidyRuleField(area, rules::RuleTextKind::general);
    auto* entries = MakeMemo(this, "DBMemo4");
    binder.BindMemo(entries, "RLlisttitle");
    TidyRuleField(entries, rules::RuleTextKind::general);
    auto* compose = new QLineEdit(this);
    compose->setObjectName("dbedit4");
    binder.BindText(compose, "Urlfile");
    // Only the text before the first CR or LF is kept; with no line break, find_first_of gives
    // npos and substr keeps everything. For example, "a<%fileid%>\r\nb" becomes "a<%fileid%>".
    OnLeave(compose, [compose] {
        const std::string text = FieldText(compose);
        ReplaceFieldText(compose, rules::TrimBlanks(text.substr(0, text.find_first_of("\r\n"))));
    });

    auto* grid = new QGridLayout(this);
    int row = 0;
    // Every call fills one grid row and advances the shared row counter. Headers therefore land on
    // rows 0, 2, 4 and 6, and the fields under them on rows 1, 3, 5 and 7.
    auto header = [&](QLabel* label, QWidget* help, std::initializer_list<QWidget*> buttons) {
        auto* line = new QHBoxLayout;
        line->addWidget(label);
        line->addWidget(help);
        line->addStretch(1);
        for (QWidget* button : buttons) line->addWidget(button);
        grid->addLayout(line, row++, 0);
    };
    header(Required("列表网址", this),
           MakeHelpButton(this, "帮助：列表页面设置-列表网址",
                          "每行一个列表页网址，也可以是本地文件或文件夹。“添加自动列表”可以生成带步进标记的网址，一行代表一组列表页。"),
           {autolist, StepTestButton(this, "Btn_test_urllist", "列表网址")});
    grid->addWidget(urllist_, row++, 0);
    header(new QLabel("列表区域规则", this),
           MakeHelpButton(this, "帮助：列表页面设置-列表区域规则",
                          "从列表页中截取含有文章链接的区域，用<%content%>标记区域内容。留空则使用整个页面。"),
           {MakeTagButton(this, "TB2", area, {{"区域标记", "<%content%>", true}, {"变量标记", "<%var%>", false}}),
            StepTestButton(this, "Btn_test_rllist", "列表区域规则")});
    grid->addWidget(area, row++, 0);
    header(Required("列表分析规则", this),
           MakeHelpButton(this, "帮助：列表页面设置-列表分析规则",
                          "从列表区域中截取每篇文章的地址<%fileid%>，可同时截取标题<%title%>、缩略图<%litpic%>和附加信息<%itemdata1%>至<%itemdata3%>。"),
           {MakeTagButton(this, "TB3", entries,
                          {{"文章地址", "<%fileid%>", true},
                           {"文章标题", "<%title%>", true},
                           {"缩略图", "<%litpic%>", true},
                           {"变量标记", "<%var%>", false},
                           {"附加信息1", "<%itemdata1%>", true},
                           {"附加信息2", "<%itemdata2%>", true},
                           {"附加信息3", "<%itemdata3%>", true}}),
            StepTestButton(this, "Btn_test_rllisttitle", "列表分析规则")});
    grid->addWidget(entries, row++, 0);
    header(new QLabel("文章网址合成", this),
           MakeHelpButton(this, "帮助：列表页面设置-文章完整网址",
                          "由截取到的文章地址和附加信息合成文章的完整网址，留空则直接使用截取到的文章地址。"),
           {MakeTagButton(this, "TB4", compose,
                          {{"文章地址", "<%fileid%>", false},
                           {"附加信息1", "<%itemdata1%>", false},
                           {"附加信息2", "<%itemdata2%>", false},
                           {"附加信息3", "<%itemdata3%>", false}}),
            StepTestButton(this, "Btn_test_urlfile", "文章网址合成")});
    grid->addWidget(compose, row++, 0);
    // Only the memo rows stretch, and the entry rule memo gets twice the share; the one-line
    // composition row on row 7 keeps its height.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 2);
}

// The existing list is trimmed first, and CR LF is added only when text remains. "a" plus X
// becomes "a\r\nX", while an empty list becomes just X, with no leading line break.
void CollectionListTab::AppendListAddress(const QString& address) {
    std::string text = rules::TrimBlanks(FieldText(urllist_));
    if (!text.empty()) text += "\r\n";
    // Written as if typed, so the bound Urllist column stores the new text.
    ReplaceFieldText(urllist_, text + address.toStdString());
}

}  // namespace gw::ui
