// The main window through the object names of its controls: the panes, the plan tree, the
// refusals while a step runs, the configuration lock, closing and reopening, and a list step
// by hand against a source site on 127.0.0.1.
#include "ui/work_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QFontDatabase>
#include <QSplitter>
#include <QDesktopServices>
#include <QUrl>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>

#include "engine/source_site.h"
#include "rules/base64.h"
#include "store/ini_file.h"
#include "store/lock_password.h"
#include "ui/lock_window.h"
#include "ui/item_editor_frame.h"
#include "ui/message_service.h"
#include "ui/plan_tree.h"
#include "ui/article_list_window.h"
#include "ui/grid_charset.h"
#include "ui/log_pane.h"
#include "support/http_server.h"

namespace gw::ui {
namespace {

using engine::Colour;
using engine::Pane;

// The refusal that most items give while a step runs; the update check has its own text in the
// refusal test's cases.
constexpr const char* kBusy = "正在执行采集，请停止后使用本项！";

}  // namespace

// Takes the addresses the window hands to the desktop, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for each scheme, so any address the window passes to QDesktopServices
    // lands in opened; javascript and file are caught too, so a test can show that such links were
    // never passed on.
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Unregisters every scheme, so no handler outlives this object.
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<QUrl> opened;
public slots:
    // Called by name through the string given to setUrlHandler, so it must stay a slot with this
    // name.
    void Open(const QUrl& url) { opened.push_back(url); }
};

namespace {

// The base fixture supplies the folder, database, shared state and the Set, Value and Hits helpers
// used below.
class WorkWindowTest : public gwtest::SourceSiteTest {
protected:
    void SetUp() override {
        SourceSiteTest::SetUp();
        // Every message text is recorded; password and text prompts take the next queued typed
        // string, other kinds get a default answer.
        SetMessageAnswerer([this](const MessageRequest& request) {
            messages.push_back(request.text.toStdString());
            MessageAnswer answer;
            if (request.kind == MessageKind::password_input || request.kind == MessageKind::text_input) {
                // An empty queue answers a prompt as cancelled.
                if (typed.empty()) return MessageAnswer{false, {}};
                answer.text = QString::fromStdString(typed.front());
                typed.pop_front();
            }
            return answer;
        });
    }
    void TearDown() override {
        // The answerer captures this, so it is cleared before the base fixture tears down.
        SetMessageAnswerer({});
        SourceSiteTest::TearDown();
    }

    // The arguments act as the command line, for example "/AUTO"; welcome_browser is turned off
    // for every window made here.
    std::unique_ptr<WorkWindow> Open(std::vector<std::string> arguments = {}) {
        WorkOptions options;
        options.arguments = std::move(arguments);
        options.welcome_browser = false;
        return std::make_unique<WorkWindow>(folder.path(), state, std::move(options));
    }

    template <typename T>
    static T* Find(WorkWindow& window, const char* name) {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Matches the visible text and returns the first match; null after a failure when none has
    // that text.
    static QAction* Action(WorkWindow& window, const QString& text) {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    // Searches only two levels, groups at the top and plans under them, comparing each plan node's
    // NodeId.
    static QTreeWidgetItem* PlanNode(WorkWindow& window, std::int64_t id) {
        QTreeWidget* tree = Find<QTreeWidget>(window, "CT_work");
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            for (int p = 0; p < tree->topLevelItem(g)->childCount(); ++p)
                if (NodeId(tree->topLevelItem(g)->child(p)) == id) return tree->topLevelItem(g)->child(p);
        ADD_FAILURE() << "no plan node " << id;
        return nullptr;
    }
    // toPlainText separates lines with '\n' whatever was written; an empty pane gives one empty
    // entry.
    static QStringList Lines(WorkWindow& window, const char* pane) {
        return Find<QTextEdit>(window, pane)->toPlainText().split('\n');
    }
    // Triggers the action and closes the modal window it opens; that window's object name.
    static std::string Opened(QAction* action) {
        // The zero timer is queued before trigger, so it fires inside the modal window's own event
        // loop and closes it; when no modal window opens, the name returned is empty.
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        action->trigger();
        return opened.toStdString();
    }
    bool Said(const std::string& text) const {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }

    std::vector<std::string> messages;
    std::deque<std::string> typed;
};

TEST_F(WorkWindowTest, FullPaneDropsItsTopLineThenTopBlankLines) {
    auto window = Open();
    QStringList lines{"first", "", "   "};
    for (int i = 0; lines.size() < 5001; ++i) lines << QString("line %1").arg(i);
    // The text is joined with \r\n, yet the pane shows each part as its own line.
    window->WriteLog(Pane::codeview_fx, lines.join("\r\n").toStdString(), Colour::black);
    ASSERT_EQ(Lines(*window, "codeview_fx").size(), 5001);

    window->WriteLog(Pane::codeview_fx, "new", Colour::black);
    const QStringList after = Lines(*window, "codeview_fx");
    // Only the blank lines that reach the top after the first drop are removed, not blank lines
    // further down.
    EXPECT_EQ(after.size(), 4999);
    EXPECT_EQ(after.front(), "line 0");
    EXPECT_EQ(after.back(), "new");
}

TEST_F(WorkWindowTest, PaneKeepsABoundedNumberOfCharacters) {
    auto window = Open();
    // Two halves plus "first" and "last" exceed the limit, so the oldest text, "first", must go.
    const std::string half(kPaneCharacterLimit / 2, 'a');
    window->WriteLog(Pane::codeview, "first\r\n" + half, Colour::black);
    window->WriteLog(Pane::codeview, half, Colour::black);
    window->WriteLog(Pane::codeview, "last", Colour::black);
    QStringList lines = Lines(*window, "codeview");
    EXPECT_NE(lines.front(), "first");
    EXPECT_EQ(lines.back(), "last");
    EXPECT_LE(Find<QTextEdit>(*window, "codeview")->document()->characterCount(), kPaneCharacterLimit);

    // One text beyond the limit is cut, with a note of what was left out.
    window->WriteLog(Pane::codeview, std::string(kPaneCharacterLimit + 7, 'b'), Colour::black);
    lines = Lines(*window, "codeview");
    ASSERT_FALSE(lines.isEmpty());
    // 7 is the excess over kPaneCharacterLimit; the kept part ends with "b" and then the note.
    EXPECT_TRUE(lines.back().endsWith("b ... [7 more characters left out]"));
    // 40 characters of room above the limit are allowed for the note.
    EXPECT_LE(Find<QTextEdit>(*window, "codeview")->document()->characterCount(),
              kPaneCharacterLimit + 40);
}

TEST_F(WorkWindowTest, LinesAreTextInTheirColour) {
    auto window = Open();
    // Markup and entities go in as literal text; the leading \r\n gives an empty first block, so
    // the markup is in block 1.
    window->WriteLog(Pane::Info, "\r\n<b>x</b> &amp;", Colour::red);
    window->WriteLog(Pane::Info, "状态：运行已停止", Colour::blue);
    QTextEdit* info = Find<QTextEdit>(*window, "Info");
    EXPECT_EQ(info->toPlainText(), "\n<b>x</b> &amp;\n状态：运行已停止");
    const QTextBlock markup = info->document()->findBlockByNumber(1);
    // Colour::red is drawn as pure red, 255,0,0; blue, below, as 0,0,255.
    EXPECT_EQ(markup.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(info->document()->lastBlock().begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    // Only the work log wraps.
    EXPECT_EQ(info->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(Find<QTextEdit>(*window, "codeview")->lineWrapMode(), QTextEdit::NoWrap);
}

TEST_F(WorkWindowTest, ClearPanesSelectors) {
    const std::vector<const char*> panes{"Info", "codeview", "codeview_fx", "codeview_post", "codeview_result"};
    // An empty selector clears the three codeview panes but not codeview_result or Info; "info" in
    // lower case clears Info; an unknown selector clears nothing.
    struct Case {
        std::string selector;
        std::vector<const char*> cleared;
    } cases[] = {
        {"", {"codeview", "codeview_fx", "codeview_post"}},
        {"all", {"Info", "codeview", "codeview_fx", "codeview_post", "codeview_result"}},
        {"info", {"Info"}},
        {"codeview", {"codeview"}},
        {"codeview_fx", {"codeview_fx"}},
        {"codeview_post", {"codeview_post"}},
        {"codeview_result", {"codeview_result"}},
        {"other", {}},
    };
    auto window = Open();
    for (const Case& c : cases) {
        // Every pane is refilled before each case, so each case's clearing is seen alone.
        for (Pane pane : {Pane::Info, Pane::codeview, Pane::codeview_fx, Pane::codeview_post, Pane::codeview_result})
            window->WriteLog(pane, "text", Colour::black);
        window->ClearPanes(c.selector);
        for (const char* pane : panes) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), std::string_view(pane)) !=
                                 c.cleared.end();
            EXPECT_EQ(Find<QTextEdit>(*window, pane)->toPlainText().isEmpty(), cleared)
                << "selector \"" << c.selector << "\", pane " << pane;
        }
        // "all" empties every pane between cases.
        window->ClearPanes("all");
    }
    // A cleared pane starts again on its first line.
    window->WriteLog(Pane::Info, "again", Colour::black);
    EXPECT_EQ(Find<QTextEdit>(*window, "Info")->toPlainText(), "again");
}

TEST_F(WorkWindowTest, TickingAPlanChecksItsRules) {
    // Plan 3 has rulepost 0, which is the case where ticking is refused.
    db->Execute("insert into plan (id, name, g_id, rulecj, rulemg, rulepost) values (3, ?, 1, 1, 1, 0)", "无发布规则");
    auto window = Open();
    auto* tabs = Find<QTabWidget>(*window, "Pageinfo");
    ASSERT_EQ(tabs->currentIndex(), 0);

    // The tick is undone at once, the tabs switch to the work log and Info gets the reason.
    PlanNode(*window, 3)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(PlanNode(*window, 3)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "工作记录");
    EXPECT_FALSE(Find<QTextEdit>(*window, "Info")->toPlainText().isEmpty());

    PlanNode(*window, 1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(PlanNode(*window, 1)->checkState(0), Qt::Checked);
    // The loop's tree holds only plan 1 as ticked, since plan 3's tick was undone.
    EXPECT_EQ(engine::TickedPlans(window->Loop().Tree()), std::vector<std::int64_t>{1});

    // Selecting a ticked plan makes it the current one, drawn red.
    Find<QTreeWidget>(*window, "CT_work")->setCurrentItem(PlanNode(*window, 1));
    // CurrentPlanId is kept as text.
    EXPECT_EQ(state.CurrentPlanId, "1");
    EXPECT_EQ(PlanNode(*window, 1)->foreground(0).color(), QColor(255, 0, 0));
    // An unticked one shows its articles but is not worked on.
    Find<QTreeWidget>(*window, "CT_work")->setCurrentItem(PlanNode(*window, 2));
    EXPECT_EQ(state.CurrentPlanId, "");
}

TEST_F(WorkWindowTest, RefusalsWhileAStepRuns) {
    auto window = Open();
    // BusyFlag is set directly: the window acts as if a step runs, though none was started.
    state.BusyFlag = true;
    struct Case {
        const char* item;
        const char* message;
    } cases[] = {
        {"基本设置", kBusy},    {"锁定设置", kBusy},   {"制订方案", kBusy},
        {"采集配置", kBusy},    {"中间配置", kBusy},   {"发布配置", kBusy},
        {"未发布文章", kBusy},  {"已发布文章", kBusy}, {"检查更新", "正在执行采集，请停止采集后更新！"},
    };
    for (const Case& c : cases) {
        messages.clear();
        Action(*window, c.item)->trigger();
        // Each item gives exactly one message, and DialogOpen staying false shows no window was
        // opened.
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.item;
        EXPECT_FALSE(state.DialogOpen) << c.item;
    }
    // The two step buttons are refused with kBusy too.
    for (const char* button : {"Btn_dol", "btn_dof"}) {
        messages.clear();
        Find<QPushButton>(*window, button)->click();
        EXPECT_EQ(messages, std::vector<std::string>{kBusy}) << button;
    }
    // While a window is open the items do nothing at all.
    state.BusyFlag = false;
    // With DialogOpen set, not even a refusal message is shown.
    state.DialogOpen = true;
    messages.clear();
    Action(*window, "基本设置")->trigger();
    EXPECT_TRUE(messages.empty());
}

TEST_F(WorkWindowTest, LockSettingsStoreAHash) {
    auto window = Open();
    // The lock window is built on its own from the main window's database and settings, not
    // through the menu.
    LockWindow lock(window->Database(), window->CurrentSettings());
    auto* first = lock.findChild<QLineEdit*>("Epwd1");
    auto* second = lock.findChild<QLineEdit*>("Epwd2");
    ASSERT_TRUE(first && second);
    // Only digits and ASCII letters get in.
    first->insert("ab c!1");
    EXPECT_EQ(first->text(), "");
    first->setText("abc123");
    second->setText("abc124");
    // Different passwords: a message, and lockpwd stays empty.
    lock.Confirm();
    EXPECT_TRUE(Said("两次输入密码不一致"));
    EXPECT_EQ(Value("select lockpwd from base"), "");

    second->setText("abc123");
    lock.Confirm();
    const std::string stored = Value("select lockpwd from base");
    // rfind at 0 tests that the stored value begins with "pbkdf2$".
    EXPECT_EQ(stored.rfind("pbkdf2$", 0), 0u) << stored;
    // The main window's settings carry the same stored value, not only the table.
    EXPECT_EQ(window->CurrentSettings().lockpwd, stored);
    EXPECT_EQ(store::CheckLockPassword("abc123", stored), store::LockCheck::match);
}

TEST_F(WorkWindowTest, LockedWindowsAskForThePassword) {
    // The password is stored Base64-encoded, the old form that the steps below replace.
    db->Execute("update base set lockpwd=?", rules::Base64Encode("abc123"));
    auto window = Open();
    ASSERT_TRUE(window->ConfigurationLocked());

    // A wrong password: the prompt, then the error, and no window opens.
    typed = {"wrong"};
    Action(*window, "未发布文章")->trigger();
    EXPECT_EQ(messages, (std::vector<std::string>{"请输入锁定密码：", "您输入的密码错误"}));
    EXPECT_TRUE(window->ConfigurationLocked());
    EXPECT_FALSE(state.DialogOpen);

    // The old stored form opens once and is replaced by a hash.
    messages.clear();
    typed = {"abc123"};
    EXPECT_EQ(Opened(Action(*window, "未发布文章")), "TFrm_list");
    // Only the prompt: the right password gives no error message.
    ASSERT_EQ(messages, std::vector<std::string>{"请输入锁定密码："});
    EXPECT_FALSE(window->ConfigurationLocked());
    const std::string stored = Value("select lockpwd from base");
    EXPECT_EQ(stored.rfind("pbkdf2$", 0), 0u) << stored;
    EXPECT_EQ(store::CheckLockPassword("abc123", stored), store::LockCheck::match);

    // Unlocked: no prompt until "锁定" locks again.
    messages.clear();
    EXPECT_EQ(Opened(Action(*window, "已发布文章")), "TFrm_clist");
    EXPECT_TRUE(messages.empty());
    // "锁定" locks again and reports it.
    Action(*window, "锁定")->trigger();
    EXPECT_TRUE(Said("软件配置窗口已经锁定"));
    EXPECT_TRUE(window->ConfigurationLocked());
    messages.clear();
    typed = {"abc123"};
    EXPECT_EQ(Opened(Action(*window, "未发布文章")), "TFrm_list");
    EXPECT_EQ(messages.front(), "请输入锁定密码：");
    EXPECT_FALSE(window->ConfigurationLocked());
}

// The four configuration items open the editor frame of their kind; what it last showed is kept
// for the closing of the program.
TEST_F(WorkWindowTest, ConfigurationItemsOpenTheEditorFrame) {
    auto window = Open();
    const struct {
        const char* item;
        const char* window_name;
    } cases[] = {{"制订方案", "TFrm_plan"}, {"采集配置", "TFrm_pz_cj"}, {"中间配置", "TFrm_pz_mg"}, {"发布配置", "TFrm_pz_post"}};
    for (const auto& c : cases) {
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        Action(*window, c.item)->trigger();
        EXPECT_EQ(opened.toStdString(), c.window_name) << c.item;
        EXPECT_FALSE(state.DialogOpen) << c.item;
    }
    // recplan is changed in the table while the window is open; after the plan editor closes, the
    // window's settings carry that value.
    db->Execute("update base set recplan=2");
    // Expects a modal window to be open when the timer fires.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Action(*window, "制订方案")->trigger();
    EXPECT_EQ(window->CurrentSettings().recplan, 2);
}

TEST_F(WorkWindowTest, ADoubleClickedPlanOpensInThePlanWindow) {
    // Makes a plan group, moves every plan into it, then copies plan 1 as a second plan in the
    // same group.
    db->Execute("insert into glist (g_name, g_type) values (?, 'plan')", "方案组");
    db->Execute("update plan set g_id=?", db->LastInsertId());
    db->Execute("insert into plan (name, g_id) select '第二个方案', g_id from plan where id=?", 1);
    const std::int64_t second = db->LastInsertId();
    // recplan points to the lowest id, so only the double-click can make it the second plan.
    db->Execute("update base set recplan=(select min(id) from plan)");
    auto window = Open();
    std::int64_t shown = 0;
    QTimer::singleShot(0, [&shown] {
        if (auto* editor = qobject_cast<ItemEditorFrame*>(QApplication::activeModalWidget())) {
            shown = editor->CurrentItemId();
            editor->close();
        }
    });
    QTreeWidget* tree = Find<QTreeWidget>(*window, "CT_work");
    // The signal is emitted directly, as a double-click on the node would emit it.
    emit tree->itemDoubleClicked(PlanNode(*window, second), 0);
    EXPECT_EQ(shown, second);
    // The plan that was double-clicked becomes recplan.
    EXPECT_EQ(window->CurrentSettings().recplan, second);
}

TEST_F(WorkWindowTest, ReopeningRestoresPlacementAndTicks) {
    {
        auto window = Open();
        // Plan 2 is ticked, and the window is started, moved and sized before closing, so all of
        // it is saved.
        PlanNode(*window, 2)->setCheckState(0, Qt::Checked);
        window->Begin(false);
        window->move(40, 30);
        window->resize(820, 610);
        // A current plan at closing is what a later "/AUTO" start resumes.
        state.CurrentPlanId = "2";
        window->close();
    }
    const auto ini = store::IniPath(folder.path());
    // The keys are read with the casing they are written with, "Width" and "height".
    EXPECT_EQ(store::IniReadInteger(ini, "show", "Width", 0), 820);
    EXPECT_EQ(store::IniReadInteger(ini, "show", "height", 0), 610);
    // Ticked plans are saved as a comma before each id: plan 2 alone gives ",2".
    EXPECT_EQ(Value("select recplansel from base"), ",2");

    // The shared state is reset, so whatever the reopened window shows comes from what was saved.
    state.AutoMode = false;
    state.CurrentPlanId.clear();
    // "/AUTO" turns automatic mode on and brings back the saved current plan.
    auto window = Open({"/AUTO"});
    EXPECT_EQ(window->size(), QSize(820, 610));
    // The position is compared with what the INI holds, not with the requested 40,30.
    EXPECT_EQ(window->pos(), QPoint(store::IniReadInteger(ini, "show", "Left", -1),
                                    store::IniReadInteger(ini, "show", "Top", -1)));
    EXPECT_EQ(PlanNode(*window, 2)->checkState(0), Qt::Checked);
    EXPECT_EQ(PlanNode(*window, 1)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(state.AutoMode);
    EXPECT_EQ(state.CurrentPlanId, "2");
    // Resumed once: the saved plan is gone from the INI.
    EXPECT_EQ(store::IniReadString(ini, "base", "curplanid", "?"), "");
}

TEST_F(WorkWindowTest, CollectListButtonFillsTheGrid) {
    auto window = Open();
    // Plan 1 is ticked and selected, so it is the current plan the list step works on.
    PlanNode(*window, 1)->setCheckState(0, Qt::Checked);
    Find<QTreeWidget>(*window, "CT_work")->setCurrentItem(PlanNode(*window, 1));
    auto* grid = Find<QTableWidget>(*window, "D_list");
    ASSERT_EQ(grid->rowCount(), 0);

    // The click runs the list step before returning; Hits counts the source site's requests for
    // the list page.
    Find<QPushButton>(*window, "Btn_dol")->click();
    EXPECT_GT(Hits("/list1.html"), 0);
    const int stored = std::stoi(Value("select count(*) from list where planid=1 and actionflag=0"));
    EXPECT_GT(stored, 0);
    // The grid shows one row per new list entry, with the title in column 1.
    EXPECT_EQ(grid->rowCount(), stored);
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(),
              Value("select title from list where planid=1 and actionflag=0 order by id limit 1"));
    EXPECT_TRUE(Lines(*window, "Info").contains("状态：运行已停止"));
    EXPECT_EQ(Find<QTabWidget>(*window, "Pageinfo")->currentIndex(), 1);
    EXPECT_FALSE(state.BusyFlag);
}

TEST_F(WorkWindowTest, ArticleLinksOpenOnlyOnTheWeb) {
    // Three links: an https address, a javascript one and a file one; only the first is handed on.
    db->Execute("insert into list (planid, title, link, actionflag) values (1, 'a', 'https://127.0.0.1/a.html', 0), "
                "(1, 'b', 'javascript:alert(1)', 0), (1, 'c', 'file:///etc/passwd', 0)");
    auto window = Open();
    Find<QTreeWidget>(*window, "CT_work")->setCurrentItem(PlanNode(*window, 1));
    auto* grid = Find<QTableWidget>(*window, "D_list");
    ASSERT_EQ(grid->rowCount(), 3);
    UrlCatcher catcher;
    // Column 6 is the cell whose click opens the link; each row is clicked once.
    for (int row = 0; row < 3; ++row) emit grid->cellClicked(row, 6);
    EXPECT_EQ(catcher.opened, std::vector<QUrl>{QUrl("https://127.0.0.1/a.html")});
}

TEST_F(WorkWindowTest, RepliesGoToTheBrowserAsAPage) {
    auto window = Open();
    window->WriteLog(Pane::codeview_result, ">>发布返回代码：\r\n<b>ok</b>", Colour::black);
    UrlCatcher catcher;
    // The button writes resultcode.html in the folder and opens it as a local file address.
    Find<QPushButton>(*window, "btn_re2web")->click();
    const auto page = folder.path() / "resultcode.html";
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened.front().toLocalFile().toStdString(), page.string());
    // The reply is written escaped, so its markup shows as text in the page.
    EXPECT_NE(gwtest::ReadFile(page).find("&lt;b&gt;ok&lt;/b&gt;"), std::string::npos);
}

TEST_F(WorkWindowTest, StartWithoutTickedPlanSwitchesTheLoopOffAgain) {
    auto window = Open();
    // Starting with no ticked plan switches automatic mode off again and gives a hint.
    Find<QPushButton>(*window, "Btn_auto")->click();
    EXPECT_FALSE(state.AutoMode);
    EXPECT_TRUE(Lines(*window, "Info").contains("提示：请选择工作方案"));

    // The tray's automatic run only switches the loop and the buttons.
    Action(*window, "自动运行")->trigger();
    // The tray item toggles AutoMode with no ticked plan and flips which of the two buttons can be
    // pressed.
    EXPECT_TRUE(state.AutoMode);
    EXPECT_FALSE(Find<QPushButton>(*window, "Btn_auto")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*window, "Btn_stop")->isEnabled());
    Action(*window, "自动运行")->trigger();
    EXPECT_FALSE(state.AutoMode);
    EXPECT_TRUE(Find<QPushButton>(*window, "Btn_auto")->isEnabled());
}

TEST_F(WorkWindowTest, PanesHaveRoomAndTheSplittersKeepTheirPlace) {
    // Carries the grid's height from the first window to the second.
    int grid = 0;
    {
        auto window = Open();
        auto* split = Find<QSplitter>(*window, "Paninfo");
        window->Begin(false);
        // A new window gives the panes twice the grid's height.
        const QList<int> sizes = split->sizes();
        // Ten pixels of slack are allowed on "twice the grid's height"; the panes also get more
        // than 350.
        EXPECT_GT(sizes.value(1), 2 * sizes.value(0) - 10) << sizes.value(0) << " " << sizes.value(1);
        EXPECT_GT(sizes.value(1), 350);
        // The splitter may adjust the sizes asked for, so the height kept is read back afterwards.
        split->setSizes({320, 250});
        grid = split->sizes().value(0);
        Find<QSplitter>(*window, "MainSplit")->setSizes({260, 700});
        window->close();
    }
    auto window = Open();
    window->Begin(false);
    EXPECT_EQ(Find<QSplitter>(*window, "Paninfo")->sizes().value(0), grid);
    EXPECT_EQ(Find<QSplitter>(*window, "MainSplit")->sizes().value(0), 260);
}

TEST_F(WorkWindowTest, TheGridPopupSetsTheCharacterSet) {
    auto window = Open();
    auto* grid = Find<QTableWidget>(*window, "D_list");
    // The GB2312 item sets the value CurrentGridCharset reports to 134; "Windows 默认" sets it to 1.
    Action(*window, "简体中文(GB2312)")->trigger();
    EXPECT_EQ(CurrentGridCharset(), 134);
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    // The font is checked only when the system has a Simplified Chinese family, which an offscreen
    // run may lack.
    if (!chinese.isEmpty()) {
        EXPECT_EQ(grid->font().families().value(0), chinese.front());
    }
    // An article list opened now draws in the same set.
    ArticleListWindow list(window->Database(), ArticleListKind::unpublished);
    EXPECT_EQ(list.findChild<QTableWidget*>("D_articles")->font().families(), grid->font().families());
    Action(*window, "Windows 默认")->trigger();
    EXPECT_EQ(CurrentGridCharset(), 1);
}

// An automatic step runs inside the timer's tick, which Qt does not enter again: the ticks must go
// on from the step's waits, or a page that never comes holds the program for good.
TEST_F(WorkWindowTest, TheWatchdogCutsAStalledPageDuringAnAutomaticStep) {
    // Each request waits up to 30 seconds for Release before it answers.
    gwtest::TestHttpServer stalled;
    std::atomic<int> asked{0};
    stalled.server().Get("/list.html", [&stalled, &asked](const httplib::Request&, httplib::Response& response) {
        ++asked;
        stalled.WaitReleased(std::chrono::seconds(30));
        response.set_content("late", "text/html");
    });
    stalled.Start();
    Set("rule_c", "Urllist", stalled.Url("/list.html"));
    // No time-out of the exchange itself: only the watchdog (readtimeout + 5 ticks) can end it.
    db->Execute("update base set readtimeout=0, delaytime=0, trymax=0");
    WorkOptions options;
    options.welcome_browser = false;
    // Ticks every 100 ms: with readtimeout 0, the watchdog's readtimeout + 5 ticks comes to about
    // 500 ms.
    options.tick_ms = 100;
    auto window = std::make_unique<WorkWindow>(folder.path(), state, std::move(options));
    PlanNode(*window, 1)->setCheckState(0, Qt::Checked);
    Action(*window, "自动运行")->trigger();
    ASSERT_TRUE(state.AutoMode);
    // A due list step starts on the next tick of the timer.
    state.ListStepDue = true;

    const auto began = std::chrono::steady_clock::now();
    // The tick timer is started directly, since the test never calls Begin.
    Find<QTimer>(*window, "Timer_timeout")->start();
    // Events are run until the server has been asked and the step has ended, for at most 15
    // seconds.
    while ((asked == 0 || state.BusyFlag) && std::chrono::steady_clock::now() - began < std::chrono::seconds(15))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Find<QTimer>(*window, "Timer_timeout")->stop();
    const auto took = std::chrono::steady_clock::now() - began;
    // Lets the waiting handler answer, so the server can stop.
    stalled.Release();

    EXPECT_GE(asked, 1);
    EXPECT_FALSE(state.BusyFlag);
    // Ten seconds is well under the 30 seconds the server holds the request, so only the watchdog
    // can end the step in time.
    EXPECT_LT(took, std::chrono::seconds(10)) << "the step waited for the server instead of the watchdog";
    EXPECT_TRUE(Lines(*window, "Info").contains("错误：访问列表网址失败！"));
}

}  // namespace
}  // namespace gw::ui

#include "work_window_test.moc"
