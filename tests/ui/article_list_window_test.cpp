// The article list windows through the object names of their controls: paging a large store,
// the filters and marks, clearing in slices, the published list's search and the export.
#include "ui/article_list_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "editor_fixture.h"
#include "store/transaction.h"

namespace gw::ui {
namespace {

// Adds to EditorFixture helpers that fill the list table and read the window's grid through its
// object name D_articles, whose first column carries each row's id in Qt::UserRole.
class ArticleListTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Each kind keeps its filter and page for the process; every test starts afresh.
        ArticleListWindow::StateOf(ArticleListKind::unpublished) = {};
        ArticleListWindow::StateOf(ArticleListKind::published) = {};
        // Resetting to {} also clears the published flag, so it is set again here; the published
        // list's window reads its filter from this stored state.
        ArticleListWindow::StateOf(ArticleListKind::published).filter.published = true;
    }
    // Adds count rows in one transaction so the hundred thousand rows go in quickly. Titles and
    // links are numbered from 0, postflag and actionflag both take the published value, and on an
    // empty table the ids run from 1 to count, as the paging test expects.
    void Insert(int count, bool published = false, int planid = 1) {
        gw::store::Transaction transaction(*db);
        for (int i = 0; i < count; ++i) {
            db->Execute("insert into list (planid, title, link, postflag, actionflag, posttime) "
                        "values (?, ?, ?, ?, ?, '2026-12-01 08:00:00')",
                        planid, "文章" + std::to_string(i), "http://127.0.0.1/" + std::to_string(i) + ".html", published,
                        published);
        }
        // Committed before returning, so a window built afterwards reads the rows.
        transaction.Commit();
    }
    // Reads the id kept in the UserRole data of column 0 rather than any text on show, so it is
    // the row's key as the window stored it.
    static std::int64_t IdAt(ArticleListWindow& window, int row) {
        return Control<QTableWidget>(window, "D_articles")->item(row, 0)->data(Qt::UserRole).toLongLong();
    }
    static int Rows(ArticleListWindow& window) { return Control<QTableWidget>(window, "D_articles")->rowCount(); }
    // Clears the selection first, then selects each listed row whole, so the selection holds
    // exactly those rows whatever was selected before.
    static void SelectRows(ArticleListWindow& window, std::initializer_list<int> rows) {
        auto* grid = Control<QTableWidget>(window, "D_articles");
        grid->clearSelection();
        for (const int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The appended "and ?" is bound to 1, which is true, so the count is that of the rows matching
    // the condition alone; Count("1") counts every row.
    std::int64_t Count(const std::string& where) { return Scalar("select count(*) from list where " + where + " and ?", 1); }
};

// The table has 100 005 rows and 100 per page, newest first: page 1 starts at id 100000, page 2 at
// 99900, and the last page, 1000, holds ids 100 down to 1. The five published rows, ids 100001 to
// 100005, never show.
TEST_F(ArticleListTest, PagesThroughAHundredThousandRowsAndClearsThem) {
    Insert(100'000);
    Insert(5, true);
    ArticleListWindow window(*db, ArticleListKind::unpublished);
    EXPECT_EQ(window.windowTitle(), "未发布文章列表");
    ASSERT_EQ(Rows(window), 100);
    EXPECT_EQ(IdAt(window, 0), 100'000);
    Control<QPushButton>(window, "Btn_next")->click();
    EXPECT_EQ(IdAt(window, 0), 99'900);
    EXPECT_EQ(window.Pages().Page(), 2);
    Control<QPushButton>(window, "Btn_last")->click();
    EXPECT_EQ(window.Pages().Page(), 1000);
    EXPECT_EQ(IdAt(window, 0), 100);
    EXPECT_EQ(IdAt(window, 99), 1);
    Control<QPushButton>(window, "Btn_previous")->click();
    EXPECT_EQ(IdAt(window, 0), 200);
    EXPECT_EQ(window.Pages().Page(), 999);
    Control<QPushButton>(window, "Btn_first")->click();
    EXPECT_EQ(IdAt(window, 0), 100'000);

    // The fixture answers the confirmation with the 提示 caption, after which only the unpublished
    // rows are deleted and the grid is empty.
    Control<QPushButton>(window, "Btn_clear")->click();
    EXPECT_EQ(messages, std::vector<std::string>{"您确定要清空所有的未发布文章记录？"});
    EXPECT_EQ(captions, std::vector<std::string>{"提示"});
    EXPECT_EQ(Count("postflag=0"), 0);
    EXPECT_EQ(Count("postflag<>0"), 5);
    EXPECT_EQ(Rows(window), 0);
}

// Plan 7 gets a name so the plan box can find it by text; the seven rows are five of plan 1 and
// two of plan 7, ids 6 and 7.
TEST_F(ArticleListTest, FiltersAndMarksOfTheUnpublishedList) {
    db->Execute("insert into plan (id, name) values (7, ?)", "方案七");
    Insert(5);
    Insert(2, false, 7);
    ArticleListWindow window(*db, ArticleListKind::unpublished);
    ASSERT_EQ(Rows(window), 7);

    auto* plans = Control<QComboBox>(window, "CB_plan");
    plans->setCurrentIndex(plans->findText("方案七"));
    // setCurrentIndex does not emit activated, the signal of a user's choice, so it is emitted by
    // hand.
    emit plans->activated(plans->currentIndex());
    EXPECT_EQ(Rows(window), 2);
    // Index 0 shows every plan again, the seven rows the marks below start from.
    plans->setCurrentIndex(0);
    emit plans->activated(0);

    // "标记发布" takes three articles out of the list.
    SelectRows(window, {0, 1, 2});
    // Rows are newest first, so rows 0 to 2 hold ids 7, 6 and 5.
    EXPECT_EQ(window.SelectedIds(), (std::vector<std::int64_t>{7, 6, 5}));
    Control<QPushButton>(window, "Btn_markposted")->click();
    EXPECT_EQ(Rows(window), 4);
    EXPECT_EQ(Count("postflag<>0 and actionflag<>0"), 3);
    EXPECT_TRUE(window.SelectedIds().empty());

    // Of the four rows left one is marked done: the waiting filter then shows three and the done
    // filter one, and the button for the state already on show is disabled.
    SelectRows(window, {0});
    Control<QPushButton>(window, "Btn_markdone")->click();
    Control<QRadioButton>(window, "RB_waiting")->click();
    EXPECT_EQ(Rows(window), 3);
    EXPECT_FALSE(Control<QPushButton>(window, "Btn_markwaiting")->isEnabled());
    Control<QRadioButton>(window, "RB_done")->click();
    EXPECT_EQ(Rows(window), 1);
    EXPECT_FALSE(Control<QPushButton>(window, "Btn_markdone")->isEnabled());

    // Title and address are edited in place.
    Control<QTableWidget>(window, "D_articles")->setCurrentCell(0, 1);
    auto* title = Control<QLineEdit>(window, "E_title");
    title->setText("新标题");
    emit title->editingFinished();
    EXPECT_EQ(Text("select title from list where id=?", IdAt(window, 0)), "新标题");

    // The filter and page stay for the next window of this kind.
    ArticleListWindow again(*db, ArticleListKind::unpublished);
    EXPECT_EQ(Rows(again), 1);
    EXPECT_TRUE(Control<QRadioButton>(again, "RB_done")->isChecked());

    SelectRows(again, {0});
    // Only the selected row is deleted: seven rows less one leaves six in the table, the three
    // marked posted among them.
    Control<QPushButton>(again, "Btn_delete")->click();
    EXPECT_EQ(messages.back(), "确定删除？");
    EXPECT_EQ(Rows(again), 0);
    EXPECT_EQ(Count("1"), 6);
}

// Three published rows; the title of id 2 gets double quotes so the export has to double them.
TEST_F(ArticleListTest, PublishedListSearchesResendsAndExports) {
    Insert(3, true);
    db->Execute("update list set title='Breaking \"News\"' where id=2");
    ArticleListWindow window(*db, ArticleListKind::published);
    EXPECT_EQ(window.objectName(), "TFrm_clist");
    ASSERT_EQ(Rows(window), 3);

    // "news" finds a title with "News", so the search ignores letter case.
    Control<QLineEdit>(window, "E_keyword")->setText("news");
    Control<QPushButton>(window, "Btn_find")->click();
    ASSERT_EQ(Rows(window), 1);
    EXPECT_EQ(IdAt(window, 0), 2);

    SelectRows(window, {0});
    const auto file = folder.path() / "selected.csv";
    // The file starts with a UTF-8 byte order mark, ends lines with CRLF, leaves the id bare and
    // quotes each text field with inner quotes doubled; the link ends in 1.html because Insert
    // numbers links from 0.
    ASSERT_TRUE(window.ExportSelection(file));
    EXPECT_EQ(gwtest::ReadFile(file), "\xEF\xBB\xBFid,title,link,posttime\r\n"
                                      "2,\"Breaking \"\"News\"\"\",\"http://127.0.0.1/1.html\",\"2026-12-01 08:00:00\"\r\n");

    // "标记重发" puts the article back into the engine's queue.
    Control<QPushButton>(window, "Btn_resend")->click();
    EXPECT_EQ(Rows(window), 0);
    EXPECT_EQ(Count("id=2 and postflag=0 and actionflag=0"), 1);

    // Only rows with postflag set are deleted; the article just resent stays.
    Control<QPushButton>(window, "Btn_clear")->click();
    EXPECT_EQ(messages.back(), "您确定要清空所有的已发布文章记录？");
    EXPECT_EQ(Count("postflag<>0"), 0);
    EXPECT_EQ(Count("postflag=0"), 1);
}

}  // namespace
}  // namespace gw::ui
