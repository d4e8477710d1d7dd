// The main window's handlers: the engine's buttons, the plan tree and the grid, the menus and
// the configuration lock.
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include <exception>
#include <optional>
#include <vector>

#include "engine/check_plan.h"
#include "engine/product.h"
#include "engine/step_context.h"
#include "engine/wait_pumping.h"
#include "net/update_check.h"
#include "store/ini_file.h"
#include "store/item_groups.h"
#include "store/loaders.h"
#include "store/lock_password.h"
#include "ui/article_list_window.h"
#include "ui/base_settings_window.h"
#include "ui/item_editors.h"
#include "ui/lock_window.h"
#include "ui/message_service.h"
#include "ui/plan_tree.h"
#include "ui/result_page.h"
#include "ui/timed_close.h"
#include "ui/welcome_page.h"
#include "ui/work_grid.h"
#include "ui/work_window.h"

namespace gw::ui {
namespace {

constexpr const char* kBusyRefusal = "正在执行采集，请停止后使用本项！";
constexpr const char* kBusyUpdateRefusal = "正在执行采集，请停止采集后更新！";
constexpr const char* kLockPrompt = "请输入锁定密码：";
constexpr const char* kWrongPassword = "您输入的密码错误";
constexpr const char* kLockedMessage = "软件配置窗口已经锁定";
// How long the locked message stays up before CloseMessageAfter closes it: 3000 ms, that is three
// seconds.
constexpr int kLockedMessageMs = 3000;
// Tab indexes in Pageinfo_. LoadWelcome always reinserts the welcome view at index 0. Index 1 is
// the tab that ShowLogTabIfWelcome and a refused plan tick switch to.
constexpr int kWelcomeTab = 0;
constexpr int kLogTab = 1;

}  // namespace

// The welcome tab's page is swapped for a fresh view from NewWelcomeView. It keeps position 0, and
// it stays the current tab if it was the current tab before. The callback skips the update check
// silently while a step runs, and afterwards puts AutoMode back to whatever it was.
void WorkWindow::LoadWelcome(bool browser) {
    // Once per process, after the first welcome page: the update check of the start, with the loop
    // switched off while it runs.
    QWidget* view = NewWelcomeView(folder_, ini_, browser, [this] {
        if (state_.BusyFlag) return;
        const bool auto_mode = state_.AutoMode;
        state_.AutoMode = false;
        engine::RunUpdateCheck(*ctx_, updates_, net::UpdaterFromProgram, "");
        state_.AutoMode = auto_mode;
    });
    // Read before removeTab, because removing the current tab moves the current index elsewhere.
    // Without this, the new welcome page would not be selected again.
    const bool showing = Pageinfo_->currentIndex() == kWelcomeTab;
    Pageinfo_->removeTab(kWelcomeTab);
    // removeTab only takes the page out of the tab widget and does not destroy it, so the old view
    // is deleted here by hand.
    delete Webinfo_;
    Webinfo_ = view;
    Pageinfo_->insertTab(kWelcomeTab, Webinfo_, "欢迎");
    if (showing) Pageinfo_->setCurrentIndex(kWelcomeTab);
}

// Each configuration and list entry goes through OpenConfigWindow, which refuses while a step runs
// or the lock is on. The lock-settings entry makes the same check through EnterConfigWindow. Help
// entries pass a key that OpenHelpPage looks up in the ini file.
void WorkWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* system = bar->addMenu("系统");
    // OpenConfigWindow picks its window by comparing these exact caption strings, so a text
    // changed here must be changed there too.
    connect(system->addAction("基本设置"), &QAction::triggered, this, [this] { OpenConfigWindow("基本设置"); });
    connect(system->addAction("锁定设置"), &QAction::triggered, this, [this] {
        if (EnterConfigWindow()) OpenLockSettings();
    });
    system->addSeparator();
    // Quitting calls close(), so closeEvent runs just as it does for the window's own close
    // button.
    connect(system->addAction("退出"), &QAction::triggered, this, &QWidget::close);
    connect(bar->addAction("制订方案"), &QAction::triggered, this, [this] { OpenConfigWindow("方案设定"); });
    connect(bar->addAction("采集配置"), &QAction::triggered, this, [this] { OpenConfigWindow("采集配置"); });
    connect(bar->addAction("中间配置"), &QAction::triggered, this, [this] { OpenConfigWindow("中间配置"); });
    connect(bar->addAction("发布配置"), &QAction::triggered, this, [this] { OpenConfigWindow("发布配置"); });
    QMenu* lists = bar->addMenu("文章列表");
    connect(lists->addAction("未发布文章"), &QAction::triggered, this, [this] { OpenConfigWindow("未发布文章"); });
    connect(lists->addAction("已发布文章"), &QAction::triggered, this, [this] { OpenConfigWindow("已发布文章"); });
    // The lock entry does not go through OpenConfigWindow. OnLockMenu locks at once when a
    // password is already set.
    connect(bar->addAction("锁定"), &QAction::triggered, this, &WorkWindow::OnLockMenu);
    QMenu* help = bar->addMenu("帮助");
    connect(help->addAction("帮助中心"), &QAction::triggered, this, [this] { OpenHelpPage("center"); });
    connect(help->addAction("检查更新"), &QAction::triggered, this, &WorkWindow::OnCheckUpdate);
    connect(help->addAction("更新日志"), &QAction::triggered, this, [this] { OpenHelpPage("changelog"); });
    connect(help->addAction("使用手册"), &QAction::triggered, this, [this] { OpenHelpPage("manual"); });
    connect(help->addAction("访问网站"), &QAction::triggered, this, [this] { OpenHelpPage("site"); });
    help->addSeparator();
    connect(help->addAction("关于 GW"), &QAction::triggered, this, [this] {
        ShowInformation(this, QString::fromUtf8(engine::kProductName) + " " + engine::kProductVersion);
    });
}

void WorkWindow::ShowLogTabIfWelcome() {
    if (Pageinfo_->currentIndex() == kWelcomeTab) Pageinfo_->setCurrentIndex(kLogTab);
}

// Each manual button shows the log, passes the click to the automation, then rereads the grid,
// since the step may have added or processed articles.
void WorkWindow::OnStartClicked() {
    ShowLogTabIfWelcome();
    automation_->StartClicked();
    RefreshAfterStep();
}

// Stop only passes the click on. Unlike the other buttons, it neither switches tabs nor rereads
// the grid.
void WorkWindow::OnStopClicked() { automation_->StopClicked(); }

void WorkWindow::OnCollectListClicked() {
    ShowLogTabIfWelcome();
    automation_->CollectListClicked();
    RefreshAfterStep();
}

void WorkWindow::OnProcessArticleClicked() {
    ShowLogTabIfWelcome();
    automation_->ProcessArticleClicked();
    RefreshAfterStep();
}

// Top-level nodes record their tick in tree.groups by their position in the widget, and an index
// out of range is ignored. Plan nodes are unticked at once. A tick first has to pass
// CheckPlanRules.
void WorkWindow::OnTreeItemChanged(QTreeWidgetItem* node, int) {
    engine::PlanTree& tree = automation_->Tree();
    const bool ticked = IsTicked(node);
    if (!IsPlanNode(node)) {
        const int index = CT_work_->indexOfTopLevelItem(node);
        if (index >= 0 && index < static_cast<int>(tree.groups.size()))
            tree.groups[static_cast<std::size_t>(index)].ticked = ticked;
        if (ticked) node->setExpanded(true);
        return;
    }
    const std::int64_t id = NodeId(node);
    if (!ticked) {
        engine::TickPlan(tree, id, false);
        return;
    }
    if (!engine::CheckPlanRules(*this, *db_, settings_, id, true)) {
        // The blocker keeps setCheckState from calling this handler again while the refused plan
        // is unticked.
        const QSignalBlocker quiet(CT_work_);
        node->setCheckState(0, Qt::Unchecked);
        engine::TickPlan(tree, id, false);
        // The log tab is shown because that is where the failed check wrote its reasons.
        Pageinfo_->setCurrentIndex(kLogTab);
        return;
    }
    engine::TickPlan(tree, id, true);
    // A newly ticked plan becomes the current plan only if it is also the selected node and no
    // step is running.
    if (node == CT_work_->currentItem() && !state_.BusyFlag) {
        state_.CurrentPlanId = std::to_string(id);
        tree.current = state_.CurrentPlanId;
        PaintCheckTree(CT_work_, tree);
    }
}

void WorkWindow::OnTreeSelection(QTreeWidgetItem* node) {
    engine::PlanTree& tree = automation_->Tree();
    // A node that is not a plan, such as a group, leaves no selected plan in the tree or in
    // last_selected_plan_.
    if (!IsPlanNode(node)) {
        tree.selected = 0;
        last_selected_plan_ = 0;
        return;
    }
    const std::int64_t id = NodeId(node);
    tree.selected = id;
    last_selected_plan_ = id;
    // A running step keeps the plan it began with; the selection is its preference next time.
    if (state_.BusyFlag) return;
    ReloadWorkGrid(std::to_string(id));
    // An unticked plan still shows its articles, but it leaves no current plan for the buttons to
    // work on.
    state_.CurrentPlanId = IsTicked(node) ? std::to_string(id) : std::string();
    tree.current = state_.CurrentPlanId;
    PaintCheckTree(CT_work_, tree);
}

void WorkWindow::OnTreeMenu(const QPoint& at) {
    QTreeWidgetItem* node = CT_work_->itemAt(at);
    // The right-clicked node becomes current first, so the edit entry applies to the node the user
    // sees selected. On empty space, only the tick and expand entries appear.
    if (node) CT_work_->setCurrentItem(node);
    QMenu menu(this);
    if (IsPlanNode(node)) {
        const std::int64_t plan = NodeId(node);
        connect(menu.addAction("编辑方案"), &QAction::triggered, this, [this, plan] { OpenConfigWindow("方案设定", plan); });
        menu.addSeparator();
    }
    connect(menu.addAction("全部选中"), &QAction::triggered, this, [this] { SetAllTicks(true); });
    connect(menu.addAction("全部取消"), &QAction::triggered, this, [this] { SetAllTicks(false); });
    menu.addSeparator();
    connect(menu.addAction("展开全部"), &QAction::triggered, this, [this] {
        CT_work_->expandAll();
        CT_work_->scrollToTop();
    });
    connect(menu.addAction("折叠全部"), &QAction::triggered, this, [this] {
        CT_work_->collapseAll();
        CT_work_->scrollToTop();
    });
    // exec blocks until an entry is chosen or the menu is closed. The lambdas run inside it, while
    // the stack menu still exists.
    menu.exec(CT_work_->viewport()->mapToGlobal(at));
}

void WorkWindow::SetAllTicks(bool ticked) {
    // Every node goes through the tick handler, so each plan is checked as if ticked by hand.
    const Qt::CheckState check = ticked ? Qt::Checked : Qt::Unchecked;
    for (int g = 0; g < CT_work_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = CT_work_->topLevelItem(g);
        // The group is ticked before its plans. With ticked=true, each plan then passes through
        // CheckPlanRules, so a plan that fails its rules ends up unticked.
        group->setCheckState(0, check);
        for (int p = 0; p < group->childCount(); ++p) group->child(p)->setCheckState(0, check);
    }
}

// Only a click on the link column reacts. The address comes from the cell's UserRole data, not its
// text, and it opens only when IsBrowsableLink accepts it.
void WorkWindow::OnGridClicked(int row, int column) {
    if (column != kLinkColumn) return;
    const QTableWidgetItem* cell = D_list_->item(row, column);
    if (!cell) return;
    const QUrl link(cell->data(Qt::UserRole).toString().trimmed());
    if (IsBrowsableLink(link)) QDesktopServices::openUrl(link);
}

void WorkWindow::OnGridDoubleClicked(int row, int column) {
    if (column == kLinkColumn) return;
    // Whatever column was double-clicked, the article id is read from the UserRole data of the
    // kRowColumn cell in that row.
    const QTableWidgetItem* cell = D_list_->item(row, kRowColumn);
    if (!cell) return;
    ShowLogTabIfWelcome();
    automation_->ProcessArticleClicked(cell->data(Qt::UserRole).toString().toStdString());
    RefreshAfterStep();
}

void WorkWindow::OnResultToWeb() {
    // The result pane's text is written to a page in the folder, and that local file is opened. If
    // the write fails, a red line goes to the info pane and nothing is opened.
    if (!WriteResultPage(folder_, codeview_result_->toPlainText().toStdString())) {
        WriteLog(engine::Pane::Info, std::string("错误：无法写入") + kResultPageName, engine::Colour::red);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString((folder_ / kResultPageName).string())));
}

bool WorkWindow::Unlock() {
    const std::optional<QString> typed = AskText(this, {}, kLockPrompt, true);
    // Cancelling the prompt keeps the lock and refuses entry, just as a wrong password does, but
    // without a message.
    if (!typed) return false;
    const std::string password = typed->toStdString();
    switch (store::CheckLockPassword(password, settings_.lockpwd)) {
        case store::LockCheck::wrong:
            ShowInformation(this, kWrongPassword);
            return false;
        case store::LockCheck::match_legacy:
            // The old form opened this once; from now on only the hash is kept.
            settings_.lockpwd = store::HashLockPassword(password);
            // A failed save only logs a warning. The unlock still succeeds, and settings_ keeps
            // the hash for this session even though the stored value was not replaced.
            try {
                db_->Execute("update base set lockpwd=:pwd", settings_.lockpwd);
            } catch (const std::exception& error) {
                WriteLog(engine::Pane::Info, std::string("警告：") + error.what(), engine::Colour::red);
            }
            break;
        case store::LockCheck::match:
            break;
    }
    // A correct password clears the lock for the whole window until OnLockMenu sets it again, not
    // just for this one dialog.
    locked_ = false;
    return true;
}

// DialogOpen guards against reentry and also hands off to the caller. A second entry while it is
// set is refused silently, and each refusal clears the flag here. On a true return the flag stays
// set, and the caller has to clear it once its window closes.
bool WorkWindow::EnterConfigWindow() {
    if (state_.DialogOpen) return false;
    state_.DialogOpen = true;
    if (state_.BusyFlag) {
        ShowInformation(this, kBusyRefusal);
        state_.DialogOpen = false;
        return false;
    }
    if (locked_ && !Unlock()) {
        state_.DialogOpen = false;
        return false;
    }
    return true;
}

void WorkWindow::OpenConfigWindow(const QString& caption, std::int64_t item_id) {
    if (!EnterConfigWindow()) return;
    if (caption == "基本设置") {
        OpenBaseSettings();
        state_.DialogOpen = false;
        return;
    }
    if (caption == "未发布文章" || caption == "已发布文章") {
        ArticleListWindow window(*db_, caption == "已发布文章" ? ArticleListKind::published : ArticleListKind::unpublished,
                                 this);
        window.exec();
        // The list may have changed the current plan's articles.
        ReloadWorkGrid(state_.CurrentPlanId);
        state_.DialogOpen = false;
        return;
    }
    // Wrapping the last branch in std::optional gives the whole conditional chain an optional
    // type, so nullopt can end it. For example, "采集配置" maps to cj, and an unknown caption maps to
    // nullopt.
    const std::optional<store::ItemKind> kind = caption == "方案设定" ? store::ItemKind::plan
                                                : caption == "采集配置" ? store::ItemKind::cj
                                                : caption == "中间配置" ? store::ItemKind::key
                                                : caption == "发布配置" ? std::optional(store::ItemKind::post)
                                                                        : std::nullopt;
    if (!kind) {
        ShowInformation(this, "“" + caption + "”窗口在本版本中尚未提供。");
        state_.DialogOpen = false;
        return;
    }
    // The editor opens on the item it remembers; a clicked plan becomes that item.
    if (item_id != 0) store::RememberItem(*db_, *kind, item_id);
    OpenItemEditor(this, *db_, *kind, ini_);
    // The closing of the program stores the editors' last items with the ticks: keep them current.
    const int remembered = static_cast<int>(store::RememberedItem(*db_, *kind));
    switch (*kind) {
        case store::ItemKind::plan: settings_.recplan = remembered; break;
        case store::ItemKind::cj: settings_.reccj = remembered; break;
        case store::ItemKind::key: settings_.recmg = remembered; break;
        case store::ItemKind::post: settings_.recpost = remembered; break;
    }
    if (*kind == store::ItemKind::plan) {
        // Plans may have been added, renamed or deleted: rebuild the tree, keeping the ticks.
        const std::vector<std::int64_t> ticked = engine::TickedPlans(automation_->Tree());
        engine::PlanTree tree = engine::LoadPlanTree(*db_);
        // A deleted plan is no longer the one the buttons work on (no run is in progress here).
        bool current_exists = false;
        for (const engine::PlanGroup& group : tree.groups)
            for (const engine::PlanNode& plan : group.plans)
                current_exists = current_exists || std::to_string(plan.id) == state_.CurrentPlanId;
        if (!current_exists) state_.CurrentPlanId.clear();
        for (const std::int64_t id : ticked) engine::TickPlan(tree, id, true);
        tree.current = state_.CurrentPlanId;
        automation_->Tree() = std::move(tree);
        // The widget is rebuilt from the tree the automation now holds, since the local tree was
        // moved into it.
        LoadCheckTree(CT_work_, automation_->Tree());
    }
    // Runs for every kind of editor, using the current plan, which may have just been cleared.
    ReloadWorkGrid(state_.CurrentPlanId);
    state_.DialogOpen = false;
}

// The caller clears DialogOpen afterwards. The restart limits are reread from the ini file after
// the dialog, so changes made there reach the automation at once.
void WorkWindow::OpenBaseSettings() {
    // The start entry runs this program on this folder.
    const std::vector<std::string> command{QCoreApplication::applicationFilePath().toStdString(), "--folder",
                                           folder_.string()};
    BaseSettingsWindow window(*db_, settings_, ini_, command, this);
    window.exec();
    automation_->SetLimits(engine::ReadRestartLimits(ini_));
}

// Clears DialogOpen itself, so it must only be called after a successful EnterConfigWindow, as
// both callers do.
void WorkWindow::OpenLockSettings() {
    LockWindow window(*db_, settings_, this);
    window.exec();
    state_.DialogOpen = false;
}

void WorkWindow::OnLockMenu() {
    // With a password set, the lock engages at once without a prompt, and the message is set to
    // close itself after three seconds. With none set, the lock settings open, under the usual
    // checks, so that a password can be made.
    if (store::IsLockSet(settings_)) {
        locked_ = true;
        CloseMessageAfter(kLockedMessageMs, true);
        ShowInformation(this, kLockedMessage);
        return;
    }
    if (EnterConfigWindow()) OpenLockSettings();
}

void WorkWindow::OnCheckUpdate() {
    // Unlike the welcome page's callback, a click while a step runs gets a visible refusal rather
    // than a silent skip.
    if (state_.BusyFlag) {
        ShowInformation(this, kBusyUpdateRefusal);
        return;
    }
    const bool auto_mode = state_.AutoMode;
    state_.AutoMode = false;
    engine::RunUpdateCheck(*ctx_, updates_, net::UpdaterFromProgram, "");
    state_.AutoMode = auto_mode;
}

void WorkWindow::OpenHelpPage(const char* key) {
    // The address is read from the [help] section of the ini file under the given key. An empty or
    // unbrowsable value shows the user where to set it instead.
    const QUrl page(QString::fromStdString(store::IniReadString(ini_, "help", key, "")).trimmed());
    if (!IsBrowsableLink(page)) {
        ShowInformation(this, QString("帮助页面的地址尚未设置（%1 [help] %2）").arg(store::kIniFileName, key));
        return;
    }
    QDesktopServices::openUrl(page);
}

}  // namespace gw::ui
