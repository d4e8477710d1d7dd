/*
 * Builds the basic settings tab from three group boxes: interface addresses, reply, and publish
 * limits. Each field is created through the form helpers with an object name and a rule column, so
 * the binder loads and stores it, and the tab keeps no state of its own. The check-address field,
 * the title-tag button, the reply widgets and the code page box are kept as public members for
 * other code to reach. Help buttons beside the groups open the matching publish_help topics.
 */
#include "ui/publish_basic_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/field_binder.h"
#include "ui/plan_form.h"
#include "ui/help_window.h"
#include "ui/publish_help.h"
#include "ui/rule_form.h"

namespace gw::ui {
namespace {

// A range "from … 至 … 字" on one grid row.
void AddRange(QGridLayout* grid, int row, const QString& caption, QLineEdit* from, QLineEdit* to, QWidget* note) {
    // Lays out the lower bound, "至", the upper bound, "字" and the optional note, which is skipped
    // when it is null, across grid columns 1 and 2. The caption's buddy is the lower bound, so its
    // shortcut focuses that field.
    auto* line = new QHBoxLayout;
    line->addWidget(from);
    line->addWidget(new QLabel("至", grid->parentWidget()));
    line->addWidget(to);
    line->addWidget(new QLabel("字", grid->parentWidget()));
    if (note) line->addWidget(note);
    line->addStretch(1);
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(from);
    grid->addWidget(label, row, 0);
    grid->addLayout(line, row, 1, 1, 2);
}

}  // namespace

PublishBasicTab::PublishBasicTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_basic");
    auto* addresses = new QGroupBox("接口", this);
    auto* top = new QGridLayout(addresses);
    check_url = TextField(binder, addresses, "URLchk", "URLchk");
    title_tag = new QPushButton("文章标题", addresses);
    title_tag->setObjectName("TB1");
    // No handler is connected to this button in this constructor; only its look and tooltip are
    // set here.
    title_tag->setToolTip("插入文章标题标记，引用采集规则中标题数据项的值");
    title_tag->setAutoDefault(false);
    AddRow(top, 0, "检查网址:", check_url);
    top->addWidget(title_tag, 0, 2);
    top->addWidget(MakeHelpButton(addresses, publish_help::kCheckUrl.title, publish_help::kCheckUrl.text), 0, 3);
    QLineEdit* post_url = TextField(binder, addresses, "URLpost", "URLpost");
    post_url->setToolTip("发布网址不带参数，数据项之外的参数在“参数取值-附加参数”中设置");
    // The red asterisk in the rich-text caption marks the post address as required.
    AddRow(top, 1, "发布网址:<span style='color:red'>*</span>", post_url, 2);
    top->addWidget(MakeHelpButton(addresses, publish_help::kPostUrl.title, publish_help::kPostUrl.text), 1, 3);

    auto* reply = new QGroupBox("回复", this);
    auto* reply_grid = new QGridLayout(reply);
    is_reply = AddCheck(binder, reply, "isreply", "启用独立回复", "isreply", {});
    reply_grid->addWidget(is_reply, 0, 0, 1, 2);
    reply_field = TextField(binder, reply, "replyfield", "replyfield");
    reply_field->setToolTip("回复信息所对应的参数名称，为空时默认为“正文”参数");
    AddRow(reply_grid, 1, "回复关联参数名:", reply_field);
    reply_grid->addWidget(Note(reply, "(非数据项名)", kNoteGrey), 1, 2);
    reply_url = TextField(binder, reply, "URLreply", "URLreply");
    // The reply address is limited to 250 characters as it is typed.
    reply_url->setMaxLength(250);
    AddRow(reply_grid, 2, "回复网址:", reply_url, 2);
    // The reply help button sits in row 0, column 3, beside the enable check box rather than
    // beside the address.
    reply_grid->addWidget(MakeHelpButton(reply, publish_help::kReply.title, publish_help::kReply.text), 0, 3);

    auto* limits = new QGroupBox("发布", this);
    auto* grid = new QGridLayout(limits);
    // The title bounds take 0–99999 for the lower limit and 1–99999 for the upper limit. A lower
    // limit of 0 is allowed, but an upper limit of 0 is not.
    AddRange(grid, 0, "标题发布字数范围:", NumberField(binder, limits, "Lents", "Len_t_s", 0, 99999, 1),
             NumberField(binder, limits, "Lentl", "Len_t_l", 1, 99999, 1), nullptr);
    // The column holds 32 bits: a longer limit is refused as it is typed.
    AddRange(grid, 1, "正文发布字数范围:", NumberField(binder, limits, "Lencs", "Len_c_s", 0, 9999999, 1),
             NumberField(binder, limits, "Lencl", "len_c_l", 1, 2147483647, 1), Note(limits, "（1字=2字节）", kNoteGrey));
    auto* options = new QHBoxLayout;
    options->addWidget(AddCheck(binder, limits, "iscut", "自动截断", "iscut", {}));
    options->addWidget(AddCheck(binder, limits, "isubb", "使用UBB代码格式", "isubb", "使用UBB代码格式时，请同时勾选“保留换行符”"));
    options->addWidget(AddCheck(binder, limits, "iscrlf", "保留换行符", "iscrlf", {}));
    options->addStretch(1);
    grid->addLayout(options, 2, 0, 1, 3);
    // The stored number is the second value of each pair, not the position in the list. For
    // example, "简体(gb2312)转繁体UTF-8" is listed fourth but stores 8, so entries can be reordered
    // without changing stored rules.
    code_page = ChoiceBox(binder, limits, "CBcodepage", "codepage",
                          {{"不使用", 0},
                           {"使用UTF-8", 1},
                           {"简体(gb2312)转繁体(big5)", 2},
                           {"简体(gb2312)转繁体UTF-8", 8},
                           {"繁体(big5)转简体(gb2312)", 3},
                           {"繁体(big5)转繁体UTF-8", 4},
                           {"繁体(big5)转简体UTF-8", 9},
                           {"日文(JIS)转UTF-8", 5},
                           {"日文(Shift-JIS)转UTF-8", 6},
                           {"日文(EUC)转UTF-8", 7}});
    AddRow(grid, 3, "编码转换:", code_page);
    // Stores 0 for no subfolder and 1 to 4 for the listed year, month and day layouts.
    QComboBox* folders = ChoiceBox(binder, limits, "ymupdir", "ymupdir",
                                   {{"不使用", 0}, {"格式：年月", 1}, {"格式：年月/日", 2}, {"格式：年/月/日", 3}, {"格式：年/月日", 4}});
    AddRow(grid, 4, "在FTP路径及显示URL下建立子目录", folders);
    AddRow(grid, 5, "文件显示Url:", TextField(binder, limits, "URLfile", "URLfile"), 2);
    grid->addWidget(MakeHelpButton(limits, publish_help::kFileUrl.title, publish_help::kFileUrl.text), 5, 3);
    // Column 2 takes the spare width, so fields that span into it, such as the file address, grow
    // with the window.
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addresses);
    layout->addWidget(reply);
    layout->addWidget(limits);
    // The final stretch keeps the three groups packed at the top when the tab is taller than they
    // need.
    layout->addStretch(1);
}

}  // namespace gw::ui
