/*
 * Creates and fills the read-only article grid. NewWorkGrid sets up seven columns with whole-row
 * single selection and a stretching title column. FillWorkGrid replaces every row from the
 * engine's work rows and keeps two values as Qt::UserRole data: the record id in the row-number
 * cell and the article link in the last cell. IsBrowsableLink decides whether such a link may be
 * handed to the browser.
 */
#include "ui/work_grid.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QUrl>

namespace gw::ui {
namespace {

QTableWidgetItem* Cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    // Without ItemIsEditable, cells cannot be edited whatever the grid's edit triggers are.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

QTableWidgetItem* FlagCell(bool on, bool blue) {
    // A set flag shows a check mark; an unset one leaves the cell empty.
    QTableWidgetItem* cell = Cell(on ? QStringLiteral("√") : QString());
    cell->setTextAlignment(Qt::AlignCenter);
    // Only set marks in the send and check columns are blue; error and action marks keep the
    // default colour.
    if (on && blue) cell->setForeground(QColor(0, 0, 255));
    return cell;
}

}  // namespace

QTableWidget* NewWorkGrid() {
    auto* grid = new QTableWidget(0, 7);
    grid->setObjectName("D_list");
    grid->setHorizontalHeaderLabels({"", "文章采集标题", "发送", "敏感", "错误", "处理", ""});
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
    return grid;
}

void FillWorkGrid(QTableWidget* grid, const std::vector<engine::WorkRow>& rows) {
    grid->clearContents();
    // Only the first kWorkGridRows rows are shown: 2500 rows give 2000 grid rows.
    const int count = static_cast<int>(std::min(rows.size(), kWorkGridRows));
    grid->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const engine::WorkRow& row = rows[static_cast<std::size_t>(r)];
        QTableWidgetItem* number = Cell(QString::number(r + 1));
        // The record id is stored as text in the row-number cell for the grid's click handlers.
        number->setData(Qt::UserRole, QString::number(row.id));
        grid->setItem(r, kRowColumn, number);
        grid->setItem(r, kTitleColumn, Cell(QString::fromStdString(row.title)));
        grid->setItem(r, kPostColumn, FlagCell(row.postflag, true));
        grid->setItem(r, kCheckColumn, FlagCell(row.chkflag, true));
        QTableWidgetItem* error = FlagCell(row.errflag, false);
        // An article whose publication failed while the target was down waits for its next attempt.
        if (row.tries > 0) {
            // The try count replaces the mark, even when errflag is unset; the tooltip adds the
            // next retry time as the engine stored it.
            error->setText(QStringLiteral("重试%1").arg(row.tries));
            error->setToolTip(QStringLiteral("已尝试%1次，下次：%2").arg(row.tries).arg(QString::fromStdString(row.retrytime)));
        }
        grid->setItem(r, kErrorColumn, error);
        grid->setItem(r, kActionColumn, FlagCell(row.actionflag, false));
        QTableWidgetItem* open = Cell(QStringLiteral("打开"));
        open->setData(Qt::UserRole, QString::fromStdString(row.link));
        open->setToolTip(QString::fromStdString(row.link));
        open->setForeground(QColor(0, 0, 255));
        grid->setItem(r, kLinkColumn, open);
    }
}

bool IsBrowsableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The scheme comparison ignores case; file and other schemes, and addresses without a host,
    // are refused.
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace gw::ui
