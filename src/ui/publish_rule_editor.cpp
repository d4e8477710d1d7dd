/*
 * Builds the publish rule window by placing six tabs over one FieldBinder and wiring their
 * controls to checks, tidy-ups and the cookie fetch. When another rule becomes current,
 * KeepRowsOfPreviousRule runs first, while the fields still show the previous rule; the binder
 * comes next, and ShowRule runs last to reload the parameter grid and refresh which controls are
 * enabled or visible. Qt calls slots of one signal in the order they were connected, so the order
 * of the connects in the constructor matters. Apply, OK and closing each end open cell edits and
 * then save the grid if it still holds unsaved edits. OK and closing stay in the window when that
 * save is refused; Apply does not.
 */
#include "ui/publish_rule_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <string>
#include <variant>

#include "store/parameter_grid.h"
#include "ui/collection_seams.h"
#include "ui/field_binder.h"
#include "ui/message_service.h"
#include "ui/publish_accounts_tab.h"
#include "ui/publish_basic_tab.h"
#include "ui/publish_items_tab.h"
#include "ui/publish_parameter_grid.h"
#include "ui/rule_form.h"
#include "ui/publish_translation_tab.h"
#include "ui/publish_upload_tab.h"
#include "ui/publish_web_tab.h"

namespace gw::ui {
namespace {

// Only a value stored as a string gives text; any other stored type, a number for example, gives
// an empty string.
QString FieldText(const ItemEditorFrame& frame, const char* column) {
    const store::FieldValue value = frame.Field(column);
    const auto* text = std::get_if<std::string>(&value);
    return text ? QString::fromStdString(*text) : QString();
}

// Integers are returned as stored and text is parsed, so "6" gives 6. Text that is not a number,
// and any other stored type, gives 0.
qlonglong FieldNumber(const ItemEditorFrame& frame, const char* column) {
    const store::FieldValue value = frame.Field(column);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text).toLongLong();
    return 0;
}

// Filters one control's focus loss, the moment a memo is "left".
class LeaveWatcher : public QObject {
public:
    // The watcher is parented to the control, so it is deleted with it; this is why the bare `new
    // LeaveWatcher` in the constructor needs no owner.
    LeaveWatcher(QWidget* control, std::function<void()> on_leave) : QObject(control), on_leave_(std::move(on_leave)) {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) on_leave_();
        // Returning false lets the focus-out event still reach the control's own handling.
        return false;
    }

private:
    std::function<void()> on_leave_;
};

}  // namespace

// Connecting KeepRowsOfPreviousRule before the binder exists puts it ahead of the binder's showing
// of the new row.
PublishRuleEditor::PublishRuleEditor(store::Connection& db, QWidget* parent)
    : RuleEditor(db, store::ItemKind::post, parent) {
    // Before the binder shows the new row: the name fields still hold the rule the grid belongs to.
    connect(this, &ItemEditorFrame::currentItemChanged, this, &PublishRuleEditor::KeepRowsOfPreviousRule);
    // The binder shows the row before the tabs add their own showing.
    binder_ = new FieldBinder(*this);
    basic_ = new PublishBasicTab(*binder_, this);
    items_ = new PublishItemsTab(*binder_, *this, this);
    accounts_ = new PublishAccountsTab(*binder_, *this, this);
    translation_ = new PublishTranslationTab(*binder_, this);
    upload_ = new PublishUploadTab(*binder_, this);
    web_ = new PublishWebTab(*binder_, this);
    AddTab(basic_, "基本设置");
    AddTab(items_, "发布项");
    AddTab(accounts_, "账号密码");
    AddTab(translation_, "语言翻译");
    AddTab(upload_, "文件上传");
    AddTab(web_, "模拟Web发布");

    // The corner label shows the current rule's name; ShowRule refreshes it for each rule.
    rule_name_ = AddRuleNameCorner(Tabs());

    // Connected after the binder and every tab have been built, so ShowRule runs after any slot
    // they connected to this signal while being built.
    connect(this, &ItemEditorFrame::currentItemChanged, this, &PublishRuleEditor::ShowRule);
    for (const auto& [field, column] : items_->name_fields) {
        // Each lambda captures its own field and column by value. editingFinished fires on Return
        // or on focus loss.
        connect(field, &QLineEdit::editingFinished, this, [this, edit = field, name = column] { CheckNameField(edit, name); });
    }
    connect(basic_->reply_field, &QLineEdit::editingFinished, this,
            [this] { CheckNameField(basic_->reply_field, "replyfield"); });
    connect(basic_->title_tag, &QPushButton::clicked, this, [this] {
        // With no current rule there is no row to write into. Otherwise the tag is inserted at the
        // cursor and the whole text is written to URLchk at once.
        if (CurrentItemId() == 0) return;
        basic_->check_url->insert("<%title%>");
        SetField("URLchk", basic_->check_url->text().toStdString());
    });
    connect(basic_->is_reply, &QCheckBox::clicked, this, &PublishRuleEditor::OnReplyToggled);
    connect(web_->enabled, &QCheckBox::clicked, this, &PublishRuleEditor::OnWebToggled);
    connect(translation_->platform, &QComboBox::activated, this, &PublishRuleEditor::ShowLanguageBox);
    // Changing the proxy choice goes straight to the upload tab, which enables or disables its
    // proxy fields.
    connect(upload_->proxy, &QComboBox::currentIndexChanged, upload_, &PublishUploadTab::EnableProxyFields);
    connect(upload_->server, &QLineEdit::editingFinished, this, &PublishRuleEditor::TidyServer);
    connect(web_->referer, &QLineEdit::editingFinished, this, &PublishRuleEditor::TidyReferer);
    // QPlainTextEdit has no editingFinished signal, so leaving the memo (its focus-out) is what
    // triggers the tidy.
    new LeaveWatcher(translation_->parameters, [this] { TidyTransParas(); });
    connect(web_->get_cookies, &QPushButton::clicked, this, &PublishRuleEditor::OnGetCookies);
    connect(items_->grid, &PublishParameterGrid::saveRequested, this, &PublishRuleEditor::SaveParams);
}

PublishParameterGrid* PublishRuleEditor::ParameterGrid() const { return items_->grid; }

// The grid loads the new rule's rows, and then the proxy fields, the language box and the
// reply/web controls are brought in line with the row just shown.
void PublishRuleEditor::ShowRule() {
    rule_name_->setText(FieldText(*this, "name"));
    items_->grid->Load();
    upload_->EnableProxyFields();
    ShowLanguageBox();
    FollowReplyAndWebState();
}

// The two blocks run in order, so when a row has both boxes checked the reply box wins: the first
// block unchecks web, and the second then disables the web fields. With only web checked, the web
// fields are enabled and the reply URL is disabled; with neither checked, both are disabled. With
// no current rule, the widgets are left as they are.
void PublishRuleEditor::FollowReplyAndWebState() {
    if (CurrentItemId() == 0) return;
    QWidget* const web_fields[] = {web_->login_url, web_->get_cookies, web_->cookies, web_->referer};
    const auto enable_web = [&web_fields](bool on) {
        for (QWidget* field : web_fields) field->setEnabled(on);
    };
    if (basic_->is_reply->isChecked()) {
        basic_->reply_url->setEnabled(true);
        // setChecked does not emit clicked, so this never re-enters OnWebToggled.
        web_->enabled->setChecked(false);
        enable_web(false);
    } else {
        basic_->reply_url->setEnabled(false);
    }
    if (web_->enabled->isChecked()) {
        enable_web(true);
        basic_->is_reply->setChecked(false);
        basic_->reply_url->setEnabled(false);
    } else {
        enable_web(false);
    }
}

// Called only on a user click, since clicked is not emitted by programmatic changes.
void PublishRuleEditor::OnReplyToggled(bool on) {
    // The two ways of publishing replies exclude each other; the bound boxes store the change.
    if (on) web_->enabled->setChecked(false);
    FollowReplyAndWebState();
}

void PublishRuleEditor::OnWebToggled(bool on) {
    if (on) basic_->is_reply->setChecked(false);
    FollowReplyAndWebState();
}

void PublishRuleEditor::ShowLanguageBox() {
    // Data 1 is the second platform entry in the translation tab; any other value, including no
    // selection, shows the first list.
    const bool youdao = translation_->platform->currentData().toLongLong() == 1;
    translation_->google->setVisible(!youdao);
    translation_->youdao->setVisible(youdao);
    // findData gives -1 for a value missing from the list shown; a stored TransLang of 3 under the
    // second list, which holds 0, 1, 2, 6 and 7, selects nothing.
    QComboBox* shown = youdao ? translation_->youdao : translation_->google;
    // A direction the platform lacks stays stored and shows nothing.
    shown->setCurrentIndex(CurrentItemId() == 0 ? -1
                                                : shown->findData(QVariant::fromValue(FieldNumber(*this, "TransLang"))));
}

// Returns true when there is no current rule or the text is acceptable. On refusal it clears both
// the field and its stored column, so the bad name is not kept.
bool PublishRuleEditor::CheckNameField(QLineEdit* field, const char* column) {
    if (CurrentItemId() == 0 || !store::IsBadNameField(field->text().toStdString())) return true;
    ShowInformation(this, store::kBadNameFieldMessage);
    field->clear();
    SetField(column, std::string());
    field->setFocus();
    return false;
}

// Stops at the first refused field, which then holds the focus.
bool PublishRuleEditor::CheckNameFields() {
    for (const auto& [field, column] : items_->name_fields)
        if (!CheckNameField(field, column)) return false;
    return true;
}

// Trims each line and drops blank ones, so " a \n\n b " becomes "a\nb". The text is set only when
// it changed, which spares the cursor and undo history otherwise.
void PublishRuleEditor::TidyTransParas() {
    if (CurrentItemId() == 0) return;
    QStringList lines;
    for (const QString& line : translation_->parameters->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    const QString tidy = lines.join('\n');
    if (tidy != translation_->parameters->toPlainText()) translation_->parameters->setPlainText(tidy);
}

void PublishRuleEditor::TidyServer() {
    if (CurrentItemId() == 0) return;
    QString host = upload_->server->text();
    host.remove("ftp://", Qt::CaseInsensitive).remove("http://", Qt::CaseInsensitive);
    // An untouched value is not written back.
    if (host == upload_->server->text()) return;
    upload_->server->setText(host);
    SetField("FTPserver", host.toStdString());
}

void PublishRuleEditor::TidyReferer() {
    if (CurrentItemId() == 0) return;
    // Keeps only the first line, trimmed: " a\r\nb" gives "a".
    const QString first = web_->referer->text().split(QRegularExpression("[\r\n]")).value(0).trimmed();
    if (first == web_->referer->text()) return;
    web_->referer->setText(first);
    SetField("postreferer", first.toStdString());
}

void PublishRuleEditor::OnGetCookies() {
    const QString address = web_->login_url->text().trimmed();
    if (address.isEmpty() || address.compare("http://", Qt::CaseInsensitive) == 0) {
        ShowInformation(this, "请填写正确登录网址");
        web_->login_url->setFocus();
        return;
    }
    // The cookie memo is replaced only when the browser call returns a value; otherwise the old
    // text stays.
    if (auto cookies = TakeCookiesFromBrowser(this, store::ItemKind::post, address)) web_->cookies->setPlainText(*cookies);
}

void PublishRuleEditor::CommitEdits() {
    items_->grid->CommitEdit();
    accounts_->CommitEdit();
}

// Nothing is kept when the grid belonged to no rule, when the same rule is still current, or when
// there are no unsaved edits.
void PublishRuleEditor::KeepRowsOfPreviousRule() {
    PublishParameterGrid* grid = items_->grid;
    const std::int64_t previous = grid->RuleId();
    if (previous == 0 || previous == CurrentItemId() || !grid->HasUnsavedEdits()) return;
    try {
        // A deleted rule takes its rows with it.
        auto exists = Database().Query("select 1 from rule_post where id=?", previous);
        // No row under the previous id means the rule was deleted, so its rows are dropped.
        if (!exists.Next()) return;
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return;
    }
    // The open cell is committed first so that Rows includes the value typed last.
    grid->CommitEdit();
    const std::vector<store::ParameterValue> rows = grid->Rows();
    const store::ParameterRowsCheck check = store::CheckParameterRows(rows, NameFields());
    // Rows that fail the check are not written, and the user sees the check's message.
    if (!check.ok) {
        ShowInformation(this, QString::fromStdString(check.message));
        return;
    }
    const store::ParameterColumns columns = store::WriteParameterColumns(rows);
    try {
        // The two parameter columns are written straight to the previous rule's table row, outside
        // the frame's current row.
        store::WriteItemFields(Database(), "rule_post", previous,
                               {{"paralist", columns.paralist}, {"paralistvalue", columns.paralistvalue}});
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
    }
}

// Each known column fills its own member; any other column is ignored, and a member with no field
// keeps its default.
store::ParameterNameFields PublishRuleEditor::NameFields() const {
    store::ParameterNameFields fields;
    for (const auto& [field, column] : items_->name_fields) {
        const std::string text = field->text().toStdString();
        const std::string name = column;
        if (name == "ptitle") fields.ptitle = text;
        else if (name == "pcontent") fields.pcontent = text;
        else if (name == "puser") fields.puser = text;
        else if (name == "ppsw") fields.ppsw = text;
        else if (name == "psurl") fields.psurl = text;
        else if (name == "pfiles") fields.pfiles = text;
    }
    return fields;
}

// Returns the grid's own result, which is false when it refuses its rows.
bool PublishRuleEditor::SaveParams() { return items_->grid->Save(NameFields()); }

// Returns true with no current rule; otherwise the result is that of the name checks.
bool PublishRuleEditor::ApplyChecks() {
    CommitEdits();
    // A refused grid keeps its edits waiting; the rule's other changes are still written.
    if (items_->grid->HasUnsavedEdits()) SaveParams();
    if (CurrentItemId() == 0) return true;
    TidyTransParas();
    return CheckNameFields();
}

// Only a refused grid keeps the window open; the result of the name checks is ignored here.
bool PublishRuleEditor::OkChecks() {
    CommitEdits();
    if (items_->grid->HasUnsavedEdits() && !SaveParams()) return false;
    if (CurrentItemId() != 0) {
        TidyTransParas();
        CheckNameFields();  // a refused name is emptied, and the window still closes
    }
    return true;
}

// After Cancel nothing is saved and closing always goes ahead.
bool PublishRuleEditor::CloseChecks() {
    if (discarding_) return true;
    CommitEdits();
    return !items_->grid->HasUnsavedEdits() || SaveParams();
}

// The flag is set before the base reject, so any close check that reject causes already sees it.
void PublishRuleEditor::reject() {
    discarding_ = true;
    RuleEditor::reject();
}

}  // namespace gw::ui
