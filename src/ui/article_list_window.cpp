/*
 * A dialog that lists either unpublished or published articles one page at a time through
 * store::ArticlePages, with filter controls that depend on the kind. The filter of each kind lives
 * in a static page state that outlives the window, so a new window reopens on the last filter.
 * Every query goes through Show, which catches store errors, empties the pages on failure and
 * always refills the grid. Each row keeps its article id in column 0, which marking, deleting,
 * exporting and text editing read back.
 */
#include "ui/article_list_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <fstream>
#include <set>

#include "ui/grid_charset.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// Each entry's position is its error code, and the combo stores that code as item data.
constexpr const char* kErrorNames[] = {"0 正常",         "1 文章重复",     "2 文章采集失败", "3 标题处理异常",
                                       "4 检查重复失败", "5 采集分页失败", "6 数据分析失败", "7 附件下载异常",
                                       "8 附件上传异常", "9 文章发布异常", "10 文章回复异常"};

QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    // Without auto-default, pressing Return in a line edit presses no button of the dialog, so
    // Return in the keyword field only runs the search.
    button->setAutoDefault(false);
    return button;
}

QTableWidgetItem* Cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    // Not editable: titles and links are changed through the line edits below the filters.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

// One field of a CSV line: quoted, quotes doubled.
std::string CsvField(const std::string& text) {
    // Example: a"b is written as "a""b".
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

}  // namespace

// One state per kind, shared by every window of that kind and kept between windows; the published
// state starts with its published flag set.
store::ArticlePageState& ArticleListWindow::StateOf(ArticleListKind kind) {
    static store::ArticlePageState unpublished;
    static store::ArticlePageState published = [] {
        store::ArticlePageState state;
        state.filter.published = true;
        return state;
    }();
    return kind == ArticleListKind::published ? published : unpublished;
}

ArticleListWindow::ArticleListWindow(store::Connection& db, ArticleListKind kind, QWidget* parent)
    : QDialog(parent), db_(db), kind_(kind), pages_(db, StateOf(kind)) {
    const bool published = kind == ArticleListKind::published;
    setObjectName(published ? "TFrm_clist" : "TFrm_list");
    setWindowTitle(published ? "已发布文章列表" : "未发布文章列表");
    resize(published ? QSize(791, 580) : QSize(800, 598));

    auto* layout = new QVBoxLayout(this);
    if (published) {
        // The filter rows are added to the vertical layout first, then the grid, then the buttons.
        BuildPublishedFilterRow();
    } else {
        BuildFilterRow();
    }

    grid_ = new QTableWidget(0, published ? 4 : 6);
    grid_->setObjectName("D_articles");
    grid_->setHorizontalHeaderLabels(published ? QStringList{"序号", "标题", "网址", "发布时间"}
                                               : QStringList{"序号", "标题", "网址", "敏感", "错误", "处理"});
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ApplyGridCharset(grid_, CurrentGridCharset());
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &ArticleListWindow::OnSelectionChanged);
    layout->addWidget(grid_, 1);
    BuildButtons();

    // A failure here is only shown; the list still opens.
    try {
        store::EnsureArticlePageIndex(db_);
    } catch (const std::exception& error) {
        ShowWarning(this, QString::fromStdString(error.what()));
    }
    // The controls are set from the kept filter before the first refresh, and setting them
    // programmatically sends no activated or clicked signal, so no extra query runs.
    ShowFilterOfState();
    Show([this] { pages_.Refresh(); });
}

ArticleListWindow::~ArticleListWindow() = default;

void ArticleListWindow::BuildFilterRow() {
    auto* row = new QHBoxLayout;
    // Button ids 0, 1 and 2 mean all, waiting and done, the mapping that ShowFilterOfState and
    // ApplyUnpublishedFilter use.
    processed_ = new QButtonGroup(this);
    const char* names[] = {"RB_all", "RB_waiting", "RB_done"};
    const char* captions[] = {"全部", "待处理", "已处理"};
    for (int id = 0; id < 3; ++id) {
        auto* button = new QRadioButton(captions[id]);
        button->setObjectName(names[id]);
        processed_->addButton(button, id);
        row->addWidget(button);
    }
    row->addSpacing(12);
    row->addWidget(new QLabel("所属方案"));
    plans_ = new QComboBox;
    plans_->setObjectName("CB_plan");
    LoadPlans(plans_);
    row->addWidget(plans_, 1);
    row->addWidget(new QLabel("错误类型"));
    errors_ = new QComboBox;
    errors_->setObjectName("CB_error");
    // -1 stands for no error filter; ApplyUnpublishedFilter only sets errflag for codes of 0 and
    // above.
    errors_->addItem("全部", -1);
    for (int code = 0; code < static_cast<int>(std::size(kErrorNames)); ++code) errors_->addItem(kErrorNames[code], code);
    row->addWidget(errors_);
    sensitive_ = new QCheckBox("敏感文章");
    sensitive_->setObjectName("CK_sensitive");
    row->addWidget(sensitive_);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);

    auto* texts = new QHBoxLayout;
    texts->addWidget(new QLabel("标题"));
    // Only the unpublished kind creates the title and link editors, which OnSelectionChanged fills
    // from the current row.
    title_ = new QLineEdit;
    title_->setObjectName("E_title");
    texts->addWidget(title_, 1);
    texts->addWidget(new QLabel("网址"));
    link_ = new QLineEdit;
    link_->setObjectName("E_link");
    texts->addWidget(link_, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(texts);
    connect(title_, &QLineEdit::editingFinished, this, &ArticleListWindow::SaveCurrentText);
    connect(link_, &QLineEdit::editingFinished, this, &ArticleListWindow::SaveCurrentText);

    // Each change rebuilds the whole filter from every control rather than altering one part.
    connect(processed_, &QButtonGroup::idClicked, this, [this] { ApplyUnpublishedFilter(); });
    connect(plans_, &QComboBox::activated, this, [this] { ApplyUnpublishedFilter(); });
    connect(errors_, &QComboBox::activated, this, [this] { ApplyUnpublishedFilter(); });
    connect(sensitive_, &QCheckBox::clicked, this, [this] { ApplyUnpublishedFilter(); });
}

void ArticleListWindow::BuildPublishedFilterRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("所属方案"));
    plans_ = new QComboBox;
    plans_->setObjectName("CB_plan");
    LoadPlans(plans_);
    row->addWidget(plans_, 1);
    row->addWidget(new QLabel("从"));
    // Both dates start at today.
    from_ = new QDateEdit(QDate::currentDate());
    from_->setObjectName("DT_from");
    from_->setCalendarPopup(true);
    from_->setDisplayFormat("yyyy-MM-dd");
    row->addWidget(from_);
    row->addWidget(new QLabel("到"));
    to_ = new QDateEdit(QDate::currentDate());
    to_->setObjectName("DT_to");
    to_->setCalendarPopup(true);
    to_->setDisplayFormat("yyyy-MM-dd");
    row->addWidget(to_);
    QPushButton* browse = Button("Btn_browse", "浏览");
    row->addWidget(browse);
    row->addWidget(new QLabel("标题关键词"));
    keyword_ = new QLineEdit;
    keyword_->setObjectName("E_keyword");
    row->addWidget(keyword_, 1);
    QPushButton* find = Button("Btn_find", "查找");
    row->addWidget(find);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);

    // The three searches are separate: a plan choice applies only the plan, Browse applies the
    // plan and the days, and Find or Return applies only the keyword.
    connect(plans_, &QComboBox::activated, this, [this] { ApplyPlanFilter(); });
    connect(browse, &QPushButton::clicked, this, &ArticleListWindow::ApplyDays);
    connect(find, &QPushButton::clicked, this, &ArticleListWindow::ApplyKeyword);
    connect(keyword_, &QLineEdit::returnPressed, this, &ArticleListWindow::ApplyKeyword);
}

void ArticleListWindow::BuildButtons() {
    const bool published = kind_ == ArticleListKind::published;
    auto* row = new QHBoxLayout;
    select_all_ = new QCheckBox("全选");
    select_all_->setObjectName("CK_all");
    row->addWidget(select_all_);
    connect(select_all_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            grid_->selectAll();
        } else {
            grid_->clearSelection();
        }
    });
    if (published) {
        QPushButton* resend = Button("Btn_resend", "标记重发");
        row->addWidget(resend);
        connect(resend, &QPushButton::clicked, this, [this] { Mark(false, false); });
    } else {
        // Kept as members so that the processed filter can disable the mark that would not change
        // the listed rows.
        mark_done_ = Button("Btn_markdone", "标记处理");
        mark_waiting_ = Button("Btn_markwaiting", "取消处理");
        QPushButton* mark_posted = Button("Btn_markposted", "标记发布");
        row->addWidget(mark_done_);
        row->addWidget(mark_waiting_);
        row->addWidget(mark_posted);
        // These two pass no post flag; marking posted passes true for both flags.
        connect(mark_done_, &QPushButton::clicked, this, [this] { Mark(true, std::nullopt); });
        connect(mark_waiting_, &QPushButton::clicked, this, [this] { Mark(false, std::nullopt); });
        connect(mark_posted, &QPushButton::clicked, this, [this] { Mark(true, true); });
    }
    QPushButton* remove = Button("Btn_delete", "删除选中");
    QPushButton* clear = Button("Btn_clear", "清空列表");
    QPushButton* exported = Button("Btn_export", "导出选中");
    row->addWidget(remove);
    row->addWidget(clear);
    row->addWidget(exported);
    connect(remove, &QPushButton::clicked, this, &ArticleListWindow::DeleteSelected);
    connect(clear, &QPushButton::clicked, this, &ArticleListWindow::ClearList);
    connect(exported, &QPushButton::clicked, this, &ArticleListWindow::OnExport);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // The page buttons on a row of their own, so that the window keeps its designed width.
    row = new QHBoxLayout;
    row->addStretch(1);
    // Each pager button calls its ArticlePages member through Show, so a failed page query empties
    // the grid and shows the error.
    const struct {
        const char* name;
        const char* caption;
        void (store::ArticlePages::*action)();
    } pagers[] = {{"Btn_first", "首页", &store::ArticlePages::First},
                  {"Btn_previous", "上一页", &store::ArticlePages::Previous},
                  {"Btn_next", "下一页", &store::ArticlePages::Next},
                  {"Btn_last", "最后一页", &store::ArticlePages::Last},
                  {"Btn_refresh", "刷新", &store::ArticlePages::Refresh}};
    for (const auto& pager : pagers) {
        QPushButton* button = Button(pager.name, pager.caption);
        row->addWidget(button);
        const auto action = pager.action;
        connect(button, &QPushButton::clicked, this, [this, action] { Show([this, action] { (pages_.*action)(); }); });
    }
    QPushButton* ok = Button("Btn_ok", "确定");
    row->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void ArticleListWindow::LoadPlans(QComboBox* plans) {
    // "全部" carries an invalid QVariant, which the filter builders read as no plan filter.
    plans->addItem("全部", QVariant());
    try {
        // Plans are listed by sn, then id; a failing query leaves only "全部".
        auto query = db_.Query("select id, name from plan order by sn, id");
        while (query.Next())
            plans->addItem(QString::fromStdString(query.Text(1)),
                           QVariant::fromValue<qlonglong>(query.Int64(0)));
    } catch (const std::exception& error) {
        ShowWarning(this, QString::fromStdString(error.what()));
    }
}

// The controls show the filter the kind kept from its last window.
void ArticleListWindow::ShowFilterOfState() {
    const store::ArticleFilter& filter = StateOf(kind_).filter;
    // A stored plan that is no longer listed gives -1 from findData, which falls back to index 0,
    // "全部".
    if (filter.plan) plans_->setCurrentIndex(std::max(0, plans_->findData(QVariant::fromValue<qlonglong>(*filter.plan))));
    if (kind_ == ArticleListKind::published) {
        if (!filter.from_day.empty()) from_->setDate(QDate::fromString(QString::fromStdString(filter.from_day), Qt::ISODate));
        if (!filter.to_day.empty()) to_->setDate(QDate::fromString(QString::fromStdString(filter.to_day), Qt::ISODate));
        keyword_->setText(QString::fromStdString(filter.keyword));
        return;
    }
    // No processed value checks "全部"; true checks done (2) and false checks waiting (1).
    processed_->button(!filter.processed ? 0 : *filter.processed ? 2 : 1)->setChecked(true);
    // An unset optional compares unequal to both true and false, so with "全部" both marks stay
    // enabled.
    mark_done_->setEnabled(filter.processed != true);
    mark_waiting_->setEnabled(filter.processed != false);
    if (filter.errflag) errors_->setCurrentIndex(errors_->findData(*filter.errflag));
    sensitive_->setChecked(filter.sensitive_only);
}

void ArticleListWindow::ApplyUnpublishedFilter() {
    store::ArticleFilter filter;
    const int processed = processed_->checkedId();
    // Example: waiting, plan 7 and error code 2 give processed false, plan 7 and errflag 2; "全部"
    // leaves processed unset.
    if (processed == 1) filter.processed = false;
    if (processed == 2) filter.processed = true;
    mark_done_->setEnabled(processed != 2);
    mark_waiting_->setEnabled(processed != 1);
    if (plans_->currentData().isValid()) filter.plan = plans_->currentData().toLongLong();
    if (errors_->currentData().toInt() >= 0) filter.errflag = errors_->currentData().toInt();
    filter.sensitive_only = sensitive_->isChecked();
    Show([this, filter] { pages_.SetFilter(filter); });
}

void ArticleListWindow::ApplyPlanFilter() {
    store::ArticleFilter filter;
    filter.published = true;
    if (plans_->currentData().isValid()) filter.plan = plans_->currentData().toLongLong();
    Show([this, filter] { pages_.SetFilter(filter); });
}

void ArticleListWindow::ApplyDays() {
    store::ArticleFilter filter;
    filter.published = true;
    if (plans_->currentData().isValid()) filter.plan = plans_->currentData().toLongLong();
    filter.from_day = from_->date().toString(Qt::ISODate).toStdString();
    filter.to_day = to_->date().toString(Qt::ISODate).toStdString();
    Show([this, filter] { pages_.SetFilter(filter); });
}

// Plan and days are dropped from this filter.
void ArticleListWindow::ApplyKeyword() {
    // The keyword searches every published article, whatever plan is chosen.
    store::ArticleFilter filter;
    filter.published = true;
    filter.keyword = keyword_->text().trimmed().toStdString();
    Show([this, filter] { pages_.SetFilter(filter); });
}

template <typename Action>
void ArticleListWindow::Show(Action action) {
    // On failure the pages are cleared, so the grid shows nothing rather than rows that no longer
    // match the filter; FillGrid runs either way.
    try {
        action();
    } catch (const std::exception& error) {
        pages_.Clear();
        ShowWarning(this, QString::fromStdString(error.what()));
    }
    FillGrid();
}

void ArticleListWindow::FillGrid() {
    // filling_ stops OnSelectionChanged from reacting while rows are cleared and rebuilt; it is
    // called once at the end instead.
    filling_ = true;
    const bool published = kind_ == ArticleListKind::published;
    const auto& rows = pages_.Rows();
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const store::ArticleListRow& row = rows[static_cast<std::size_t>(r)];
        // The number column counts rows on this page from 1; the article id goes into the item's
        // user data.
        QTableWidgetItem* number = Cell(QString::number(r + 1));
        number->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(row.id));
        grid_->setItem(r, 0, number);
        grid_->setItem(r, 1, Cell(QString::fromStdString(row.title)));
        grid_->setItem(r, 2, Cell(QString::fromStdString(row.link)));
        if (published) {
            grid_->setItem(r, 3, Cell(QString::fromStdString(row.posttime)));
            continue;
        }
        QTableWidgetItem* sensitive = Cell(row.chkflag ? "Yes" : "No");
        // Sensitive rows show "Yes" in blue.
        if (row.chkflag) sensitive->setForeground(QColor(0, 0, 255));
        grid_->setItem(r, 3, sensitive);
        grid_->setItem(r, 4, Cell(QString::number(row.errflag)));
        grid_->setItem(r, 5, Cell(row.actionflag ? "Yes" : "No"));
    }
    filling_ = false;
    OnSelectionChanged();
}

std::vector<std::int64_t> ArticleListWindow::SelectedIds() const {
    // The set removes duplicate rows and orders them ascending, so ids come out in grid order.
    std::set<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) rows.insert(index.row());
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const int row : rows) ids.push_back(grid_->item(row, 0)->data(Qt::UserRole).toLongLong());
    return ids;
}

void ArticleListWindow::OnSelectionChanged() {
    if (filling_ || !title_) return;
    // The editors follow the current row, which can differ from the wider selection.
    const int row = grid_->currentRow();
    const bool valid = row >= 0 && row < grid_->rowCount() && grid_->item(row, 0);
    // An edited id of 0 means no row, which SaveCurrentText treats as nothing to save.
    edited_id_ = valid ? grid_->item(row, 0)->data(Qt::UserRole).toLongLong() : 0;
    title_->setText(valid ? grid_->item(row, 1)->text() : QString());
    link_->setText(valid ? grid_->item(row, 2)->text() : QString());
    title_->setEnabled(valid);
    link_->setEnabled(valid);
}

void ArticleListWindow::SaveCurrentText() {
    if (edited_id_ == 0) return;
    const int row = grid_->currentRow();
    // The save goes ahead only while the current row still holds the id that was loaded into the
    // editors, since editingFinished can fire after the grid was refilled or another row was
    // chosen.
    if (row < 0 || !grid_->item(row, 0) || grid_->item(row, 0)->data(Qt::UserRole).toLongLong() != edited_id_) return;
    // Unchanged text makes no store call.
    if (grid_->item(row, 1)->text() == title_->text() && grid_->item(row, 2)->text() == link_->text()) return;
    try {
        store::UpdateArticleText(db_, edited_id_, title_->text().toStdString(), link_->text().toStdString());
        // The grid cells are updated only after the store update returns without throwing.
        grid_->item(row, 1)->setText(title_->text());
        grid_->item(row, 2)->setText(link_->text());
    } catch (const std::exception& error) {
        ShowWarning(this, QString::fromStdString(error.what()));
    }
}

void ArticleListWindow::Mark(bool actionflag, std::optional<bool> postflag) {
    const std::vector<std::int64_t> ids = SelectedIds();
    if (ids.empty()) return;
    // ids is captured by reference; Show runs the action before returning, while ids still exists.
    Show([this, &ids, actionflag, postflag] {
        store::MarkArticles(db_, ids, actionflag, postflag);
        pages_.Refresh();
    });
    // The selection and the select-all box are reset so a later mark does not act on rows left
    // selected.
    grid_->clearSelection();
    select_all_->setChecked(false);
}

void ArticleListWindow::DeleteSelected() {
    const std::vector<std::int64_t> ids = SelectedIds();
    // An empty selection or a declined confirmation changes nothing.
    if (ids.empty() || !AskYesNo(this, "提示", "确定删除？")) return;
    Show([this, &ids] {
        store::DeleteArticles(db_, ids);
        pages_.Refresh();
    });
    select_all_->setChecked(false);
}

void ArticleListWindow::ClearList() {
    const bool published = kind_ == ArticleListKind::published;
    if (!AskYesNo(this, "提示", published ? "您确定要清空所有的已发布文章记录？" : "您确定要清空所有的未发布文章记录？"))
        return;
    // The window is disabled during the batch loop, so events processed between batches cannot
    // start another action in it.
    setEnabled(false);
    try {
        while (store::DeleteArticleBatch(db_, published) > 0) QCoreApplication::processEvents();
    } catch (const std::exception& error) {
        ShowWarning(this, QString::fromStdString(error.what()));
    }
    setEnabled(true);
    // Once cleared, the grid is emptied directly without another query.
    pages_.Clear();
    FillGrid();
    select_all_->setChecked(false);
}

bool ArticleListWindow::ExportSelection(const std::filesystem::path& file) const {
    const std::vector<std::int64_t> ids = SelectedIds();
    // Only rows on the current page that are also selected are written, in page order; the id is
    // written without quotes and every line ends in CRLF.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBF" << "id,title,link,posttime\r\n";
    for (const store::ArticleListRow& row : pages_.Rows()) {
        if (std::find(ids.begin(), ids.end(), row.id) == ids.end()) continue;
        out << row.id << ',' << CsvField(row.title) << ',' << CsvField(row.link) << ',' << CsvField(row.posttime)
            << "\r\n";
    }
    out.flush();
    // The stream state after flushing is false when the file could not be opened or a write
    // failed.
    return static_cast<bool>(out);
}

void ArticleListWindow::OnExport() {
    if (SelectedIds().empty()) return;
    // An empty name means the dialog was cancelled.
    const QString file = QFileDialog::getSaveFileName(this, "导出选中", "articles.csv", "CSV (*.csv)");
    if (file.isEmpty()) return;
    if (!ExportSelection(file.toStdString())) ShowWarning(this, "无法写入文件：" + file);
}

// Re-applies a character set to the grid, as the constructor does with the current one.
void ArticleListWindow::ApplyCharset(int charset) { ApplyGridCharset(grid_, charset); }

}  // namespace gw::ui
