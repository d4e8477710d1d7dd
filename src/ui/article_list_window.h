#pragma once
// The article lists: "未发布文章列表" (TFrm_list) and "已发布文章列表" (TFrm_clist), pages of
// 100 articles over table list, newest first, with their filters, the flag changes that take
// articles out of or back into the engine's queue, deletion, clearing in slices and export.
// Each kind keeps its filter and page for the rest of the process.
#include <QDialog>

#include <filesystem>
#include <optional>
#include <vector>

#include "store/article_pages.h"
#include "store/connection.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace gw::ui {

enum class ArticleListKind { unpublished, published };

class ArticleListWindow : public QDialog {
    Q_OBJECT
public:
    ArticleListWindow(store::Connection& db, ArticleListKind kind, QWidget* parent = nullptr);
    ~ArticleListWindow() override;

    ArticleListKind Kind() const { return kind_; }
    const store::ArticlePages& Pages() const { return pages_; }
    // The ids of the selected rows, in the grid's order.
    std::vector<std::int64_t> SelectedIds() const;
    // "清空列表": after the question, slices of 2000 rows until none is left, the window staying
    // responsive between them.
    void ClearList();
    // Writes the selected rows (title, address, time) as CSV; false when the file cannot be written.
    bool ExportSelection(const std::filesystem::path& file) const;
    // The grid's character set as the main window's popup chose it.
    void ApplyCharset(int charset);

    // The state each kind keeps while the process runs.
    static store::ArticlePageState& StateOf(ArticleListKind kind);

private:
    void BuildFilterRow();
    void BuildPublishedFilterRow();
    void BuildButtons();
    void LoadPlans(QComboBox* plans);
    void ShowFilterOfState();
    void ApplyUnpublishedFilter();
    void ApplyPlanFilter();
    void ApplyDays();
    void ApplyKeyword();
    // Runs a page action and shows its rows; a failing query leaves the grid empty and says why.
    template <typename Action>
    void Show(Action action);
    void FillGrid();
    void OnSelectionChanged();
    void SaveCurrentText();
    void Mark(bool actionflag, std::optional<bool> postflag);
    void DeleteSelected();
    void OnExport();

    store::Connection& db_;
    ArticleListKind kind_;
    store::ArticlePages pages_;
    QTableWidget* grid_ = nullptr;
    QButtonGroup* processed_ = nullptr;
    QComboBox* plans_ = nullptr;
    QComboBox* errors_ = nullptr;
    QCheckBox* sensitive_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* link_ = nullptr;
    QCheckBox* select_all_ = nullptr;
    QPushButton* mark_done_ = nullptr;
    QPushButton* mark_waiting_ = nullptr;
    std::int64_t edited_id_ = 0;
    bool filling_ = false;
};

}  // namespace gw::ui
