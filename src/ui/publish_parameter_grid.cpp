/*
 * Shows the rule's paralistvalue as a table of parameter name, value and a "..." button, and keeps
 * every edit in the table until Save. The loaded_ flag decides whether a cell change counts as an
 * edit: it is cleared while rows are filled or swapped, so only user changes mark the grid as
 * unsaved. MarkUnsaved enables the save button, whose enabled state is also what HasUnsavedEdits
 * reports, and it tells the rule editor. Save first commits any open editor, checks the rows, and
 * then writes paralist and paralistvalue through the editor. Import and export pass the rows
 * through the editor as well.
 */
#include "ui/publish_parameter_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <variant>

#include "ui/message_service.h"
#include "ui/parameter_value_editor.h"
#include "ui/rule_editor.h"

namespace gw::ui {
namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
// The third column has no item, only a tool button set as its cell widget.
constexpr int kEditorColumn = 2;

QString CellText(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// Typing into a cell is already an edit: "保存" and Apply are ready before the cell is left.
class TypingDelegate : public QStyledItemDelegate {
public:
    // The callback is connected to the textEdited signal of each new line editor. That signal
    // fires only for typing, not for text set from code, so the first typed key marks the grid as
    // unsaved.
    TypingDelegate(std::function<void()> on_typing, QObject* parent)
        : QStyledItemDelegate(parent), on_typing_(std::move(on_typing)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The line editor is the connection's context, so the connection ends when the editor is
        // destroyed.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) QObject::connect(line, &QLineEdit::textEdited, line, on_typing_);
        return editor;
    }

private:
    std::function<void()> on_typing_;
};

QTableWidgetItem* ValueItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // A line edit would flatten the line breaks of a value: those are edited in the value editor.
    if (text.contains('\n')) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

PublishParameterGrid::PublishParameterGrid(RuleEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName("paralist");
    table_->setHorizontalHeaderLabels({"发布项参数名", "取值", ""});
    table_->horizontalHeaderItem(kNameColumn)->setToolTip("对应您的采集规则里为数据项取的名称");
    table_->horizontalHeaderItem(kValueColumn)->setToolTip("参数的取值，可以引用数据项或其他参数的值");
    table_->horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(kEditorColumn, QHeaderView::ResizeToContents);
    table_->setColumnWidth(kNameColumn, 140);
    // Single selection means that delete and move always act on one current row.
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setItemDelegate(new TypingDelegate([this] { MarkUnsaved(); }, table_));

    add_ = new QPushButton("增加发布项", this);
    add_->setObjectName("Btn_para_add");
    delete_ = new QPushButton("删除发布项", this);
    delete_->setObjectName("Btn_para_del");
    up_ = new QPushButton("上移", this);
    up_->setObjectName("Btn_para_up");
    down_ = new QPushButton("下移", this);
    down_->setObjectName("Btn_para_down");
    auto* import_button = new QPushButton("导入", this);
    import_button->setObjectName("Btn_para_import");
    auto* export_button = new QPushButton("导出", this);
    export_button->setObjectName("Btn_para_export");
    save_ = new QPushButton("保存", this);
    save_->setObjectName("Btn_para_save");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {add_, delete_, up_, down_, import_button, export_button, save_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    connect(table_, &QTableWidget::cellChanged, this, &PublishParameterGrid::OnCellChanged);
    // Delete is enabled only while something is selected; Load starts it disabled.
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { delete_->setEnabled(!table_->selectedItems().isEmpty()); });
    connect(add_, &QPushButton::clicked, this, [this] {
        // A default ParameterValue gives a row with an empty name and an empty value.
        AppendRow({});
        table_->scrollToBottom();
        MarkUnsaved();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        // A current row can remain without a selection, so both are required before a row is
        // removed.
        if (row < 0 || table_->selectedItems().isEmpty()) return;
        table_->removeRow(row);
        MarkUnsaved();
    });
    connect(up_, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // The save button only emits the signal. The owner then calls Save with the name fields to
    // check against.
    connect(save_, &QPushButton::clicked, this, &PublishParameterGrid::saveRequested);
    connect(export_button, &QPushButton::clicked, this, [this] {
        // The open edit is committed first so the text being typed is included in the export.
        CommitEdit();
        editor_.ExportParameterValues(Rows());
    });
    connect(import_button, &QPushButton::clicked, this, [this] {
        CommitEdit();
        const std::vector<store::ParameterValue> rows = editor_.ImportParameterValues();
        for (const store::ParameterValue& row : rows) AppendRow(row);
        // Imported rows are appended after the existing ones. An empty import marks nothing as
        // unsaved.
        if (!rows.empty()) MarkUnsaved();
    });
}

// Reads only paralistvalue. A field that does not hold text leaves the table empty. With a current
// rule, the save button becomes the default button so Enter presses it. loaded_ ends up true only
// when there is a rule, so with no rule, cell changes never mark the grid as unsaved.
void PublishParameterGrid::Load() {
    loaded_ = false;
    rule_id_ = editor_.CurrentItemId();
    table_->setRowCount(0);
    const store::FieldValue value = editor_.Field("paralistvalue");
    const auto* text = std::get_if<std::string>(&value);
    if (text)
        for (const store::ParameterValue& row : store::ReadParameterRows(*text)) AppendRow(row);
    const bool current = editor_.CurrentItemId() != 0;
    setEnabled(current);
    save_->setEnabled(false);
    save_->setDefault(current);
    delete_->setEnabled(false);
    loaded_ = current;
}

void PublishParameterGrid::AppendRow(const store::ParameterValue& row) {
    // The previous flag is restored afterwards, so during Load it stays false and after an add or
    // import it returns to true. Either way, the cellChanged signals from these setItem calls are
    // ignored.
    const bool was_loaded = loaded_;
    loaded_ = false;
    const int at = table_->rowCount();
    table_->insertRow(at);
    table_->setItem(at, kNameColumn, new QTableWidgetItem(QString::fromStdString(row.name)));
    table_->setItem(at, kValueColumn, ValueItem(QString::fromStdString(row.value)));
    SetValueButton(at);
    loaded_ = was_loaded;
}

void PublishParameterGrid::SetValueButton(int row) {
    auto* button = new QToolButton(table_);
    button->setObjectName("Btn_para_value");
    button->setText("...");
    button->setToolTip("编辑参数取值");
    // The button itself is captured instead of its row index, because rows shift on removal.
    // OnEditValue finds the row at click time.
    connect(button, &QToolButton::clicked, this, [this, button] { OnEditValue(button); });
    table_->setCellWidget(row, kEditorColumn, button);
}

void PublishParameterGrid::OnEditValue(QWidget* button) {
    CommitEdit();
    int row = -1;
    // A linear search by widget identity. If the button is no longer in the table, row stays -1
    // and nothing happens.
    for (int i = 0; i < table_->rowCount() && row < 0; ++i)
        if (table_->cellWidget(i, kEditorColumn) == button) row = i;
    if (row < 0) return;
    // Line breaks are converted to LF for the editor and back to CRLF when it is accepted. For
    // example, a stored "a\r\nb" is shown as "a\nb", and an accepted "a\nb\nc" is stored as
    // "a\r\nb\r\nc" and becomes read-only through ValueItem.
    ParameterValueEditor editor(CellText(table_, row, kValueColumn).replace("\r\n", "\n"), this);
    if (editor.exec() != QDialog::Accepted) return;
    table_->setItem(row, kValueColumn, ValueItem(editor.Text().replace('\n', "\r\n")));
    MarkUnsaved();
}

void PublishParameterGrid::OnCellChanged(int row, int column) {
    // Any change in the name or value column marks the grid as unsaved. Only the name column is
    // then checked.
    if (!loaded_) return;
    MarkUnsaved();
    if (column != kNameColumn) return;
    if (!store::IsBadParameterName(CellText(table_, row, column).toStdString())) return;
    ShowInformation(this, store::kBadParameterNameMessage);
    // A refused name is cleared and its cell is focused again, so the user can retype it straight
    // away.
    table_->item(row, column)->setText(QString());
    table_->setCurrentCell(row, column);
    table_->setFocus();
}

void PublishParameterGrid::MoveSelected(int by) {
    const int row = table_->currentRow();
    const int other = row + by;
    // by is -1 for up and +1 for down. Row 0 cannot move up (other = -1), and the last row cannot
    // move down, so both cases return without committing.
    if (row < 0 || other < 0 || other >= table_->rowCount()) return;
    CommitEdit();
    const bool was_loaded = loaded_;
    loaded_ = false;
    // Only the name and value items are swapped. The "..." buttons stay where they are, which
    // works because each button looks up its row when clicked.
    for (int column : {kNameColumn, kValueColumn}) {
        QTableWidgetItem* mine = table_->takeItem(row, column);
        QTableWidgetItem* theirs = table_->takeItem(other, column);
        table_->setItem(row, column, theirs);
        table_->setItem(other, column, mine);
    }
    loaded_ = was_loaded;
    // The current column is kept; if there is none, the name column is used.
    table_->setCurrentCell(other, table_->currentColumn() < 0 ? kNameColumn : table_->currentColumn());
    MarkUnsaved();
}

void PublishParameterGrid::MarkUnsaved() {
    // The enabled save button is the grid's only unsaved flag (see HasUnsavedEdits).
    save_->setEnabled(true);
    editor_.MarkChanged();
}

void PublishParameterGrid::CommitEdit() {
    // Moving the current cell away commits the open editor and closes it, as leaving the cell does.
    const QModelIndex at = table_->currentIndex();
    if (!at.isValid()) return;
    table_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    table_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

bool PublishParameterGrid::HasUnsavedEdits() const { return save_->isEnabled(); }

// Rows are returned exactly as shown, empty rows included. Deciding which rows are refused is left
// to CheckParameterRows.
std::vector<store::ParameterValue> PublishParameterGrid::Rows() const {
    std::vector<store::ParameterValue> rows;
    rows.reserve(static_cast<std::size_t>(table_->rowCount()));
    for (int row = 0; row < table_->rowCount(); ++row)
        rows.push_back({CellText(table_, row, kNameColumn).toStdString(), CellText(table_, row, kValueColumn).toStdString()});
    return rows;
}

bool PublishParameterGrid::Save(const store::ParameterNameFields& fields) {
    CommitEdit();
    // The save button is disabled before the check and is enabled again only if the check refuses
    // a row.
    save_->setEnabled(false);
    const std::vector<store::ParameterValue> rows = Rows();
    const store::ParameterRowsCheck check = store::CheckParameterRows(rows, fields);
    if (!check.ok) {
        // Unlike a refusal that forgets them, the edits stay waiting for the next save.
        save_->setEnabled(true);
        ShowInformation(this, QString::fromStdString(check.message));
        // check.row and check.value_cell identify the refused cell, which receives the focus.
        table_->setCurrentCell(check.row, check.value_cell ? kValueColumn : kNameColumn);
        table_->setFocus();
        return false;
    }
    // With no current rule, the checked rows are not written and Save reports success.
    if (editor_.CurrentItemId() == 0) return true;
    const store::ParameterColumns columns = store::WriteParameterColumns(rows);
    editor_.SetField("paralist", columns.paralist);
    editor_.SetField("paralistvalue", columns.paralistvalue);
    // The result is the editor's PostRow result, so a failure to post is returned as false.
    return editor_.PostRow();
}

}  // namespace gw::ui
