/*
 * Shows the current rule's userlist field as a two-column table of names and passwords and writes
 * the whole table back into that field. The frame's currentItemChanged triggers Load, which fills
 * the table with loading_ set so the cellChanged handler does not store while filling. Each cell
 * edit, and each row removal, rebuilds the field from every row through Store. PasswordDelegate
 * reads the tab's revealed_ flag by reference, so Reveal changes how the password column is drawn
 * without rebuilding anything. The same-account check box is bound through the binder and is
 * stored apart from userlist.
 */
#include "ui/publish_accounts_tab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <variant>

#include "ui/item_editor_frame.h"
#include "ui/plan_form.h"
#include "ui/help_window.h"
#include "ui/publish_help.h"
#include "ui/rule_form.h"

namespace gw::ui {
namespace {

constexpr int kNameColumn = 0;
constexpr int kPasswordColumn = 1;
// Every non-empty password is drawn as the same six asterisks, so the mask does not show the
// password's length.
constexpr const char* kMask = "******";

// Passwords are drawn and typed masked unless the owner reveals them.
class PasswordDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the tab's revealed_ flag. The delegate's parent is the table, which is
    // a child of the tab, so the flag outlives the delegate.
    PasswordDelegate(const bool& revealed, QObject* parent) : QStyledItemDelegate(parent), revealed_(revealed) {}

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        // An empty password is drawn empty rather than masked, so a row with no password can be
        // told apart from one that has a password.
        if (revealed_ || value.toString().isEmpty()) return QStyledItemDelegate::displayText(value, locale);
        return kMask;
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The echo mode is set only when an editor opens. An editor that is already open is
        // switched later by Reveal.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && !revealed_) line->setEchoMode(QLineEdit::Password);
        return editor;
    }

private:
    const bool& revealed_;
};

// A cell that has no item reads as an empty string.
QString CellText(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

PublishAccountsTab::PublishAccountsTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    setObjectName("Tab_accounts");
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName("userlist");
    table_->setHorizontalHeaderLabels({"帐号", "密码"});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(kNameColumn, 200);
    // Only the password column is masked; names are drawn and edited as plain text.
    table_->setItemDelegateForColumn(kPasswordColumn, new PasswordDelegate(revealed_, table_));
    auto* add = new QPushButton("增加帐号", this);
    add->setObjectName("Btn_user_add");
    auto* remove = new QPushButton("删除帐号", this);
    remove->setObjectName("Btn_user_del");
    // The callback receives whether the passwords are now shown, and Reveal applies that.
    QPushButton* reveal = RevealButton(this, "Btn_showuserlist", [this](bool shown) { Reveal(shown); });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {add, remove}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    // The check box is bound to its own column, accountmod, and is not part of userlist.
    QCheckBox* same = AddCheck(binder, this, "RzDBCheckBox1", "发布和回复使用相同账号", "accountmod", {});

    auto* caption = new QLabel("帐号密码队列:", this);
    caption->setBuddy(table_);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(caption);
    head->addStretch(1);
    head->addWidget(MakeHelpButton(this, publish_help::kAccounts.title, publish_help::kAccounts.text));
    layout->addLayout(head);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    layout->addWidget(same);

    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &PublishAccountsTab::Load);
    // cellChanged also fires for items set from code, so loading_ keeps filling from being stored
    // as an edit.
    connect(table_, &QTableWidget::cellChanged, this, [this] {
        if (!loading_) Store();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // The new blank row is not stored. Store would skip a row with both cells empty anyway, so
        // the row reaches the field once something is typed into it.
        loading_ = true;
        const int row = table_->rowCount();
        table_->insertRow(row);
        table_->setItem(row, kNameColumn, new QTableWidgetItem);
        table_->setItem(row, kPasswordColumn, new QTableWidgetItem);
        loading_ = false;
        table_->setCurrentCell(row, kNameColumn);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // With no current row, nothing is removed and nothing is stored.
        if (table_->currentRow() < 0) return;
        table_->removeRow(table_->currentRow());
        // Removing a row changes no cell, so Store has to be called explicitly.
        Store();
    });
}

// Accepts CRLF, CR or LF line breaks and skips blank lines. The name runs up to the first '=' and
// the password is everything after it, so "bob=a=b" gives name "bob" and password "a=b". A line
// without '=' gets an empty password. A field that does not hold text yields an empty table.
void PublishAccountsTab::Load() {
    loading_ = true;
    table_->setRowCount(0);
    const store::FieldValue value = frame_.Field("userlist");
    const auto* text = std::get_if<std::string>(&value);
    const QStringList lines = text ? QString::fromStdString(*text).split(QRegularExpression("\r\n|\r|\n")) : QStringList();
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const int row = table_->rowCount();
        const qsizetype equals = line.indexOf('=');
        table_->insertRow(row);
        table_->setItem(row, kNameColumn, new QTableWidgetItem(equals < 0 ? line : line.left(equals)));
        table_->setItem(row, kPasswordColumn, new QTableWidgetItem(equals < 0 ? QString() : line.mid(equals + 1)));
    }
    // With no current item (id 0), the tab is disabled so nothing can be typed into a rule that
    // does not exist.
    setEnabled(frame_.CurrentItemId() != 0);
    loading_ = false;
}

// Rows with both cells empty are dropped. A name without a password is written as "name=", so a
// loaded line "alice" is stored back as "alice=". Lines are joined with CRLF and there is no
// trailing break.
void PublishAccountsTab::Store() {
    QStringList lines;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QString name = CellText(table_, row, kNameColumn);
        const QString password = CellText(table_, row, kPasswordColumn);
        if (name.isEmpty() && password.isEmpty()) continue;
        lines << name + "=" + password;
    }
    frame_.SetField("userlist", lines.join("\r\n").toStdString());
}

void PublishAccountsTab::CommitEdit() {
    const QModelIndex at = table_->currentIndex();
    if (!at.isValid()) return;
    // Clearing the current index and setting it again, without touching the selection, makes the
    // view close and commit the open editor. The commit fires cellChanged, which leads to Store.
    table_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    table_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

void PublishAccountsTab::Reveal(bool shown) {
    revealed_ = shown;
    // The repaint redraws every password cell through displayText with the new flag.
    table_->viewport()->update();
    // An open password editor follows the button too.
    if (table_->currentColumn() != kPasswordColumn) return;
    // Only the line edits inside the viewport are switched, and only when the current cell is in
    // the password column, so an open name editor is left as it is.
    for (QLineEdit* editor : table_->viewport()->findChildren<QLineEdit*>())
        editor->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

}  // namespace gw::ui
