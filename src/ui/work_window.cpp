/*
 * Main work window. It builds the plan tree, the buttons, the article grid, the log panes and the
 * tray icon, opens the store and loads the settings. It then wires an engine::Automation to them
 * through a StepContext that is given this window, the state, the store and the settings. A QTimer
 * drives Automation::SchedulerTick through RunTick; because a step can pump the event loop from
 * inside a tick, Pump runs nested ticks itself, with tick_depth_ limiting them to one level.
 * Closing stops the timer and waits for a busy step to unwind before saving state and placement,
 * and the destructor resets the automation before the leases and the context.
 */
#include "ui/work_window.h"

#include <cstdio>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "engine/work_log.h"
#include "engine/auto_start.h"
#include "engine/closing.h"
#include "engine/engine_models.h"
#include "engine/product.h"
#include "engine/product_keys.h"
#include "engine/step_context.h"
#include "engine/synonym_worker.h"
#include "net/active_requests.h"
#include "net/ftp_upload_worker.h"
#include "net/translate.h"
#include "platform/program_folder.h"
#include "store/ini_file.h"
#include "store/store_error.h"
#include "store/plan_lease.h"
#include "store/store_open.h"
#include "store/loaders.h"
#include "ui/article_list_window.h"
#include "ui/grid_charset.h"
#include "ui/log_pane.h"
#include "ui/message_service.h"
#include "ui/plan_tree.h"
#include "ui/work_grid.h"

namespace gw::ui {
namespace {

constexpr int kLeftPanelWidth = 220;
constexpr int kDesignedWidth = 1000;
constexpr int kDesignedHeight = 700;
constexpr int kGridMinHeight = 50;

// Maps engine colours to the RGB values used for pane text; black and any unlisted value give
// black.
QColor ColourOf(engine::Colour colour) {
    switch (colour) {
        case engine::Colour::red: return QColor(255, 0, 0);
        case engine::Colour::blue: return QColor(0, 0, 255);
        case engine::Colour::green: return QColor(0, 128, 0);
        case engine::Colour::grey: return QColor(128, 128, 128);
        case engine::Colour::purple: return QColor(128, 0, 128);
        case engine::Colour::teal: return QColor(0, 128, 128);
        case engine::Colour::black: break;
    }
    return QColor(0, 0, 0);
}

std::string ProgramFileName() {
    const QString path = QCoreApplication::applicationFilePath();
    // Only the part after the last slash is kept; an empty application path gives the fixed
    // fallback name.
    return path.isEmpty() ? std::string("gleanwright") : path.section('/', -1).toStdString();
}

}  // namespace

WorkWindow::WorkWindow(const std::filesystem::path& folder, engine::EngineState& state, WorkOptions options,
                     QWidget* parent)
    : QMainWindow(parent),
      folder_(folder),
      ini_(store::IniPath(folder)),
      state_(state),
      options_(std::move(options)) {
    setObjectName("TFrm_work");
    BuildLayout();
    BuildMenus();
    BuildTray();
    // Lines gathered before this window existed are replayed into their panes; the panes already
    // exist because BuildLayout ran first.
    for (const StartWindow::Line& line : options_.start_lines) WriteLog(line.pane, line.text, line.colour);

    synonym_worker_ = std::make_unique<engine::SynonymWorker>();
    ftp_worker_ = std::make_unique<net::FtpUploadWorker>();
    std::string error;
    db_ = store::OpenStore(folder_, options_.store_url, error);
    // A store that cannot be opened ends construction with a StoreError carrying the reason.
    if (!db_) throw store::StoreError(error);
    // Settings that fail to load only give a red warning in the Info pane; construction goes on
    // with whatever settings_ holds.
    if (!store::LoadSettings(*db_, settings_, error, [] { QCoreApplication::processEvents(); }))
        WriteLog(engine::Pane::Info, "警告：" + error, engine::Colour::red);
    locked_ = store::IsLockSet(settings_);
    updates_.folder = folder_;
    updates_.product_version = engine::WriteProductKeys(*db_, ini_, ProgramFileName(), options_.productver);

    // The context holds the store, the settings and the state by reference, so it must go before
    // them; the destructor resets it last.
    ctx_ = std::make_unique<engine::StepContext>(*this, state_, *db_, settings_);
    ctx_->synonym_worker = synonym_worker_.get();
    ctx_->ftp_worker = ftp_worker_.get();
    ctx_->translation = net::LoadTranslationServices(ini_);

    // Hooks passed in the options take precedence; the update hooks fill only those left empty.
    engine::SchedulerHooks hooks = options_.hooks;
    const engine::SchedulerHooks updates = engine::UpdateHooks(*ctx_, updates_);
    if (!hooks.request_restart) hooks.request_restart = updates.request_restart;
    if (!hooks.check_for_update) hooks.check_for_update = updates.check_for_update;
    automation_ = std::make_unique<engine::Automation>(*ctx_, settings_, ini_, std::move(hooks));
    // Plan leases are used only with a store other than SQLite; with SQLite, shared_leases_ stays
    // null.
    if (db_->Kind() != store::DatabaseKind::sqlite) {
        shared_leases_ = std::make_unique<engine::PlanLeaseKeeper>(*db_, store::LeaseHolderName(),
                                                                   store::ReadLeaseSeconds(ini_));
        automation_->UseLeases(shared_leases_.get());
    }

    RestorePlacement();
    setWindowTitle(QString::fromUtf8(engine::kProductName) + " " + engine::kProductVersion);

    engine::PlanTree& tree = automation_->Tree();
    // The tree is loaded into the automation, so it can be loaded only after the automation
    // exists.
    tree = engine::LoadPlanTree(*db_);
    if (engine::IsAutomaticStart(settings_.isauto, options_.arguments)) {
        // On an automatic start, the plans returned by BeginAutomaticStart are ticked before the
        // tree is drawn.
        for (const std::int64_t id : engine::BeginAutomaticStart(ini_, settings_, state_))
            engine::TickPlan(tree, id, true);
    }
    tree.current = state_.CurrentPlanId;
    LoadCheckTree(CT_work_, tree);
    // An empty current plan leaves the grid empty.
    if (!state_.CurrentPlanId.empty()) ReloadWorkGrid(state_.CurrentPlanId);
    LoadWelcome(options_.welcome_browser);
}

WorkWindow::~WorkWindow() {
    // The controls outlive what their handlers use; they must not call back while going.
    Timer_timeout_->stop();
    CT_work_->blockSignals(true);
    D_list_->blockSignals(true);
    Pageinfo_->blockSignals(true);
    // The loop and its context point at the workers and the connection: they go first.
    automation_.reset();
    // Leases exist only for non-SQLite stores; a failure to release them is only reported, because
    // an exception must not leave the destructor.
    if (shared_leases_) {
        try {
            shared_leases_->ReleaseAll();
        } catch (const std::exception& failure) {
            // They lapse on their own; the workers elsewhere then take the plans.
            std::fprintf(stderr, "leases not released: %s\n", failure.what());
        }
    }
    // The context goes last, after the automation that used it.
    ctx_.reset();
}

void WorkWindow::BuildLayout() {
    main_split_ = new QSplitter(Qt::Horizontal);
    main_split_->setObjectName("MainSplit");
    main_split_->addWidget(BuildControlPanel());
    main_split_->addWidget(BuildInfoPanel());
    main_split_->setStretchFactor(1, 1);
    // The left panel starts 220 pixels wide and the right panel gets the other 780 of the designed
    // width; showEvent later fits both to the real size.
    main_split_->setSizes({kLeftPanelWidth, kDesignedWidth - kLeftPanelWidth});
    setCentralWidget(main_split_);
    BuildStatusBar();
    Timer_timeout_ = new QTimer(this);
    Timer_timeout_->setObjectName("Timer_timeout");
    // The timer is created here but started only by Begin.
    Timer_timeout_->setInterval(options_.tick_ms);
    connect(Timer_timeout_, &QTimer::timeout, this, &WorkWindow::OnTick);

    // Connections are made after every control exists; the grid's context menu is built there too.
    ConnectControls();
}

// Left: the plan tree and the buttons.
QWidget* WorkWindow::BuildControlPanel() {
    auto* Pancontrol = new QWidget;
    Pancontrol->setObjectName("Pancontrol");
    auto* left = new QVBoxLayout(Pancontrol);
    left->setContentsMargins(2, 2, 2, 2);
    CT_work_ = new QTreeWidget;
    CT_work_->setObjectName("CT_work");
    CT_work_->setHeaderHidden(true);
    CT_work_->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(CT_work_, 1);

    auto* Panc2 = new QWidget;
    Panc2->setObjectName("Panc2");
    auto* wait_row = new QHBoxLayout(Panc2);
    wait_row->setContentsMargins(0, 0, 0, 0);
    wait_row->addWidget(new QLabel("等待时间:"));
    Ltimeout_ = new QLabel("0");
    Ltimeout_->setObjectName("Ltimeout");
    wait_row->addWidget(Ltimeout_);
    wait_row->addStretch(1);
    pausetimer_ = new QCheckBox("暂停定时");
    pausetimer_->setObjectName("pausetimer");
    wait_row->addWidget(pausetimer_);
    left->addWidget(Panc2);

    auto* Panauto = new QGroupBox("自动");
    Panauto->setObjectName("Panauto");
    auto* auto_row = new QHBoxLayout(Panauto);
    Btn_auto_ = new QPushButton("开始");
    Btn_auto_->setObjectName("Btn_auto");
    Btn_stop_ = new QPushButton("停止");
    Btn_stop_->setObjectName("Btn_stop");
    // Stop starts disabled; SetButtons sets both buttons from the engine's states afterwards.
    Btn_stop_->setEnabled(false);
    auto_row->addWidget(Btn_auto_);
    auto_row->addWidget(Btn_stop_);
    left->addWidget(Panauto);

    auto* panhand = new QGroupBox("手动");
    panhand->setObjectName("panhand");
    auto* hand_row = new QHBoxLayout(panhand);
    Btn_dol_ = new QPushButton("采集目录");
    Btn_dol_->setObjectName("Btn_dol");
    btn_dof_ = new QPushButton("处理文章");
    btn_dof_->setObjectName("btn_dof");
    hand_row->addWidget(Btn_dol_);
    hand_row->addWidget(btn_dof_);
    left->addWidget(panhand);

    return Pancontrol;
}

// Right: the article grid over the panes.
QWidget* WorkWindow::BuildInfoPanel() {
    auto* Paninfo = new QSplitter(Qt::Vertical);
    Paninfo->setObjectName("Paninfo");
    info_split_ = Paninfo;
    D_list_ = NewWorkGrid();
    D_list_->setMinimumHeight(kGridMinHeight);
    Paninfo->addWidget(D_list_);
    auto* SizePanel1 = new QWidget;
    SizePanel1->setObjectName("SizePanel1");
    auto* lower = new QVBoxLayout(SizePanel1);
    lower->setContentsMargins(0, 0, 0, 0);
    Pageinfo_ = new QTabWidget;
    Pageinfo_->setObjectName("Pageinfo");
    Pageinfo_->setTabPosition(QTabWidget::South);
    lower->addWidget(Pageinfo_);
    Paninfo->addWidget(SizePanel1);
    // Neither part can collapse to zero, and the grid keeps at least kGridMinHeight.
    Paninfo->setChildrenCollapsible(false);
    Paninfo->setStretchFactor(0, 1);
    // Extra height is shared one part to the grid and two to the panes.
    Paninfo->setStretchFactor(1, 2);

    Info_ = NewLogPane("Info", true, true);
    codeview_ = NewLogPane("codeview", false, false);
    codeview_fx_ = NewLogPane("codeview_fx", false, true);
    codeview_post_ = NewLogPane("codeview_post", false, true);
    codeview_result_ = NewLogPane("codeview_result", false, true);

    auto* result_page = new QWidget;
    auto* result_grid = new QGridLayout(result_page);
    result_grid->setContentsMargins(0, 0, 0, 0);
    result_grid->addWidget(codeview_result_, 0, 0);
    auto* re2web = new QPushButton("在浏览器中查看");
    connect(re2web, &QPushButton::clicked, this, &WorkWindow::OnResultToWeb);
    re2web->setObjectName("btn_re2web");
    auto* button_row = new QHBoxLayout;
    button_row->addStretch(1);
    button_row->addWidget(re2web);
    button_row->addSpacing(66);
    // The button shares cell 0,0 with the result pane, overlaying it, centred vertically and kept
    // 66 pixels from the right edge.
    result_grid->addLayout(button_row, 0, 0, Qt::AlignVCenter);

    // The welcome page replaces this place-holder once it is loaded.
    Webinfo_ = new QWidget;
    // The welcome tab is the first, at index 0, where the placeholder holds its position.
    Pageinfo_->addTab(Webinfo_, "欢迎");
    Pageinfo_->addTab(Info_, "工作记录");
    Pageinfo_->addTab(codeview_, "采集源码");
    Pageinfo_->addTab(codeview_fx_, "分析数据");
    Pageinfo_->addTab(codeview_post_, "发送代码");
    Pageinfo_->addTab(result_page, "返回信息");

    return Paninfo;
}

void WorkWindow::BuildStatusBar() {
    auto* SBar = new QStatusBar;
    SBar->setObjectName("SBar");
    status_text_ = new QLabel;
    status_text_->setObjectName("SBar_panel0");
    // The status text is as wide as the left panel, so the two line up.
    status_text_->setFixedWidth(kLeftPanelWidth);
    PBar_ = new QProgressBar;
    PBar_->setObjectName("PBar");
    PBar_->setRange(0, 100);
    PBar_->setValue(0);
    PBar_->setTextVisible(false);
    status_third_ = new QLabel;
    status_third_->setObjectName("SBar_panel2");
    SBar->addWidget(status_text_);
    SBar->addWidget(PBar_, 1);
    SBar->addWidget(status_third_, 1);
    setStatusBar(SBar);

}

void WorkWindow::ConnectControls() {
    connect(Btn_auto_, &QPushButton::clicked, this, &WorkWindow::OnStartClicked);
    connect(Btn_stop_, &QPushButton::clicked, this, &WorkWindow::OnStopClicked);
    connect(Btn_dol_, &QPushButton::clicked, this, &WorkWindow::OnCollectListClicked);
    connect(btn_dof_, &QPushButton::clicked, this, &WorkWindow::OnProcessArticleClicked);
    // The checkbox writes state_.Pause directly rather than going through the automation.
    connect(pausetimer_, &QCheckBox::toggled, this, [this](bool on) { state_.Pause = on; });
    connect(CT_work_, &QTreeWidget::itemChanged, this, &WorkWindow::OnTreeItemChanged);
    connect(CT_work_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem*) { OnTreeSelection(node); });
    connect(CT_work_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node, int) {
        // A double-click opens the plan settings only for plan nodes; other nodes do nothing.
        if (IsPlanNode(node)) OpenConfigWindow("方案设定", NodeId(node));
    });
    connect(CT_work_, &QTreeWidget::customContextMenuRequested, this, &WorkWindow::OnTreeMenu);
    connect(D_list_, &QTableWidget::cellClicked, this, &WorkWindow::OnGridClicked);
    connect(D_list_, &QTableWidget::cellDoubleClicked, this, &WorkWindow::OnGridDoubleClicked);
    BuildGridMenu();
}

void WorkWindow::BuildGridMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("D_list_menu");
    auto* choices = new QActionGroup(menu);
    for (const GridCharset& charset : GridCharsets()) {
        QAction* action = menu->addAction(charset.caption);
        action->setCheckable(true);
        // The current charset starts checked; the action group keeps only one entry checked at a
        // time.
        action->setChecked(charset.code == CurrentGridCharset());
        choices->addAction(action);
        const int code = charset.code;
        connect(action, &QAction::triggered, this, [this, code] { OnCharsetChosen(code); });
    }
    D_list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(D_list_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(D_list_->viewport()->mapToGlobal(at)); });
}

void WorkWindow::OnCharsetChosen(int charset) {
    // The chosen charset applies to this grid and to every open article list window.
    ApplyGridCharset(D_list_, charset);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<ArticleListWindow*>(window)) list->ApplyCharset(charset);
}

void WorkWindow::BuildTray() {
    Tray_ = new QSystemTrayIcon(this);
    Tray_->setObjectName("Tray");
    // The application icon is used when one is set; otherwise a standard computer icon is used.
    Tray_->setIcon(QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                       : QApplication::windowIcon());
    Tray_->setToolTip(QString::fromUtf8(engine::kProductName) + " " + engine::kProductVersion);
    auto* menu = new QMenu(this);
    menu->setObjectName("TrayMenu");
    QAction* show_main = menu->addAction("显示主窗口");
    auto_run_ = menu->addAction("自动运行");
    auto_run_->setCheckable(true);
    QAction* quit = menu->addAction("退出");
    Tray_->setContextMenu(menu);
    auto restore = [this] {
        showNormal();
        raise();
        activateWindow();
    };
    connect(show_main, &QAction::triggered, this, restore);
    connect(Tray_, &QSystemTrayIcon::activated, this, [restore](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) restore();
    });
    // The check mark shows what AutoRunToggled returns, not just the action's own toggled state.
    connect(auto_run_, &QAction::triggered, this, [this] { auto_run_->setChecked(automation_->AutoRunToggled()); });
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void WorkWindow::RestorePlacement() {
    // Missing keys read as -1 for the position and 0 for the size; a size of zero or less falls
    // back to 1000 by 700.
    const int top = store::IniReadInteger(ini_, "show", "Top", -1);
    const int left = store::IniReadInteger(ini_, "show", "Left", -1);
    const int width = store::IniReadInteger(ini_, "show", "Width", 0);
    const int height = store::IniReadInteger(ini_, "show", "height", 0);
    resize(width > 0 ? width : kDesignedWidth, height > 0 ? height : kDesignedHeight);
    // A stored height is taken to mean a stored placement, and a missing coordinate keeps the
    // current one; without it, the window is centred on the primary screen's available area.
    if (height > 0) {
        move(left >= 0 ? left : x(), top >= 0 ? top : y());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void WorkWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Runs only on the first show; later shows keep the sizes the user set.
    if (splitters_placed_) return;
    splitters_placed_ = true;
    // The grid takes a third of the room unless the user moved the splitters; the panes the rest.
    // Only a shown window has the real sizes to divide.
    if (layout()) layout()->activate();
    const QList<int> shares = info_split_->sizes();
    // For example, room of 600 with no stored grid height gives a grid of 200 and panes of 400; a
    // stored 10 is raised to 50, and a stored 580 is lowered to 550.
    const int room = std::max(2 * kGridMinHeight, shares.value(0) + shares.value(1));
    const int grid = std::clamp(store::IniReadInteger(ini_, "show", "gridheight", room / 3), kGridMinHeight,
                                room - kGridMinHeight);
    info_split_->setSizes({grid, room - grid});
    const QList<int> widths = main_split_->sizes();
    const int total = widths.value(0) + widths.value(1);
    // The left width is at least 50 and leaves at least 100 for the right side: a total of 1000
    // with a stored 950 gives 900 and 100.
    const int left_width = std::clamp(store::IniReadInteger(ini_, "show", "leftwidth", kLeftPanelWidth), 50,
                                      std::max(50, total - 100));
    main_split_->setSizes({left_width, std::max(100, total - left_width)});
}

void WorkWindow::SavePlacement() {
    // When the window is maximised or minimised, its normal geometry is saved, so the next start
    // restores the normal size.
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
    store::IniWriteInteger(ini_, "show", "Top", place.y());
    store::IniWriteInteger(ini_, "show", "Left", place.x());
    store::IniWriteInteger(ini_, "show", "Width", place.width());
    store::IniWriteInteger(ini_, "show", "height", place.height());
    // Only the grid height and the left width are stored; showEvent derives the other sizes from
    // them.
    store::IniWriteInteger(ini_, "show", "gridheight", info_split_->sizes().value(0));
    store::IniWriteInteger(ini_, "show", "leftwidth", main_split_->sizes().value(0));
}

void WorkWindow::Begin(bool start_timer) {
    const QString name = QString::fromUtf8(engine::kProductName);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        Tray_->show();
        Tray_->showMessage(name, engine::kProductVersion, QSystemTrayIcon::Information, 10000);
    }
    // With ismini set, the window starts hidden in the tray, or minimised when no tray is
    // available, so it stays reachable.
    if (settings_.ismini) {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            hide();
        } else {
            showMinimized();
        }
    } else {
        show();
    }
    if (start_timer) Timer_timeout_->start();
}

void WorkWindow::closeEvent(QCloseEvent* event) {
    // A close that has already saved is accepted at once, so the delayed retries and RequestClose
    // do not save twice.
    if (closed_) {
        event->accept();
        return;
    }
    // The stop flag is set and the timer stopped even when the close is then postponed.
    state_.StopFlag = true;
    Timer_timeout_->stop();
    if (state_.BusyFlag) {
        // A step is still unwinding inside this event loop: the workers it uses stay until it
        // has seen the stop, then the close goes on.
        net::AbortAllRequests();
        event->ignore();
        // The close is retried every 50 ms until BusyFlag is clear.
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    // State is saved while the store and the tree still exist; the workers are detached from the
    // context before they are destroyed, so the context holds no pointer to them.
    engine::SaveClosingState(*db_, ini_, settings_, engine::TickedPlans(automation_->Tree()), state_);
    ctx_->synonym_worker = nullptr;
    ctx_->ftp_worker = nullptr;
    synonym_worker_.reset();
    ftp_worker_.reset();
    SavePlacement();
    Tray_->hide();
    closed_ = true;
    event->accept();
}

QTextEdit* WorkWindow::PaneOf(engine::Pane pane) const {
    switch (pane) {
        case engine::Pane::Info: return Info_;
        case engine::Pane::codeview: return codeview_;
        case engine::Pane::codeview_fx: return codeview_fx_;
        case engine::Pane::codeview_post: return codeview_post_;
        case engine::Pane::codeview_result: return codeview_result_;
    }
    // A pane value outside the listed ones gives null, and WriteLog then drops the text.
    return nullptr;
}

void WorkWindow::WriteLog(engine::Pane pane, const std::string& text, engine::Colour colour) {
    // Every call is counted, even when no pane matches; RunTick compares this count to decide
    // whether to reload the grid.
    ++lines_written_;
    // Passwords in addresses are hidden before the text reaches a pane.
    if (QTextEdit* target = PaneOf(pane))
        AppendPaneText(target, QString::fromStdString(engine::HideAddressPasswords(text)), ColourOf(colour));
}

void WorkWindow::Pump() {
    // Timer ticks handled here reach OnTick, which ignores them while tick_depth_ is above zero.
    QCoreApplication::processEvents();
    // An automatic step runs inside the timer's slot, and Qt does not enter that slot again while
    // it runs: the tick is run from here instead, once per interval and one level deep, as
    // gleanwrightd does, so that the watchdog, the waits and the time windows keep counting.
    if (tick_depth_ == 1 &&
        std::chrono::steady_clock::now() - last_tick_ >= std::chrono::milliseconds(options_.tick_ms))
        RunTick();
}

void WorkWindow::ShowMessage(const std::string& text) { ShowInformation(this, QString::fromStdString(text)); }

void WorkWindow::SetStatusText(const std::string& text) { status_text_->setText(QString::fromStdString(text)); }

void WorkWindow::ClearPanes(const std::string& selector) {
    if (selector.empty()) {
        // An empty selector clears only the three code panes and keeps Info and the result pane;
        // an unknown selector clears nothing.
        for (QTextEdit* pane : {codeview_, codeview_fx_, codeview_post_}) ClearPane(pane);
    } else if (selector == "all") {
        for (QTextEdit* pane : {Info_, codeview_, codeview_fx_, codeview_post_, codeview_result_}) ClearPane(pane);
    } else if (selector == "info") {
        ClearPane(Info_);
    } else if (selector == "codeview") {
        ClearPane(codeview_);
    } else if (selector == "codeview_fx") {
        ClearPane(codeview_fx_);
    } else if (selector == "codeview_post") {
        ClearPane(codeview_post_);
    } else if (selector == "codeview_result") {
        ClearPane(codeview_result_);
    }
}

void WorkWindow::SetCaptions(const std::string& window_caption, const std::string& app_title,
                            const std::string& tray_hint) {
    setWindowTitle(QString::fromStdString(window_caption));
    QCoreApplication::setApplicationName(QString::fromStdString(app_title));
    // The tray tooltip is replaced independently of the window caption set in the constructor and
    // tray setup.
    Tray_->setToolTip(QString::fromStdString(tray_hint));
}

// Out-of-range values are clamped: 120 shows as 100, and -5 shows as 0.
void WorkWindow::SetProgress(int percent) { PBar_->setValue(std::clamp(percent, 0, 100)); }

void WorkWindow::SetIdleSeconds(int seconds) { Ltimeout_->setText(QString::number(seconds)); }

void WorkWindow::SetButtons(const engine::ButtonStates& buttons) {
    Btn_auto_->setEnabled(buttons.start);
    Btn_stop_->setEnabled(buttons.stop);
    Btn_dol_->setEnabled(buttons.manual);
    btn_dof_->setEnabled(buttons.manual);
    // The tray's auto-run check mark follows state_.AutoMode on every button update.
    auto_run_->setChecked(state_.AutoMode);
}

void WorkWindow::PlanTreeChanged() {
    engine::PlanTree& tree = automation_->Tree();
    PaintCheckTree(CT_work_, tree);
    // The loop used the selected plan as its preference: the selection moves to the first node.
    if (last_selected_plan_ != 0 && tree.selected == 0) {
        // The stored selection resets only once the tree has no selection; the blocker keeps this
        // change from reaching OnTreeSelection.
        last_selected_plan_ = 0;
        const QSignalBlocker quiet(CT_work_);
        CT_work_->setCurrentItem(CT_work_->topLevelItem(0));
    }
}

void WorkWindow::OnTick() {
    // A manual step pumps outside any tick, so the timer's ticks arrive as usual; inside a tick
    // only Pump runs the nested one.
    if (tick_depth_ == 0) RunTick();
}

void WorkWindow::RunTick() {
    // The depth is 1 inside a timer tick, which lets Pump run one nested tick; that nested tick
    // raises the depth to 2, so pumps inside it do not nest again.
    ++tick_depth_;
    // The time is taken at the start, so Pump waits a full interval from the start of the last
    // tick.
    last_tick_ = std::chrono::steady_clock::now();
    const std::uint64_t before = lines_written_;
    automation_->SchedulerTick();
    --tick_depth_;
    // The grid is reloaded only when the tick wrote at least one log line.
    if (lines_written_ != before) RefreshAfterStep();
}

void WorkWindow::RefreshAfterStep() {
    // There is no reload while a step is busy or after the close has saved its state.
    if (!state_.BusyFlag && !closed_) ReloadWorkGrid(state_.CurrentPlanId);
}

void WorkWindow::WorkQueryChanged() { ReloadWorkGrid(state_.CurrentPlanId); }

void WorkWindow::ReloadWorkGrid(const std::string& plan_id) {
    std::vector<engine::WorkRow> rows;
    // A plan id that does not parse gives an empty grid; a query error is logged in red and also
    // leaves the grid empty.
    if (const store::RecordId id = store::ParseId(plan_id)) {
        try {
            rows = engine::LoadWorkQuery(*db_, *id, kWorkGridRows);
        } catch (const std::exception& error) {
            WriteLog(engine::Pane::Info, std::string("警告：") + error.what(), engine::Colour::red);
        }
    }
    FillWorkGrid(D_list_, rows);
}

// Queued, so the close runs from the event loop after the caller has returned rather than inside
// its call.
void WorkWindow::RequestClose() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

}  // namespace gw::ui
