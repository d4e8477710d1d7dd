#pragma once
// The main window: the plan tree, the article grid and the five log panes of the engine, its
// buttons and menus. It is the engine's front end and owns what the engine works with: the
// database connection, the settings, the two worker threads and the automation loop.
#include <QMainWindow>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/engine_state.h"
#include "engine/plan_lease_keeper.h"
#include "engine/scheduler.h"
#include "engine/update_services.h"
#include "net/update_check.h"
#include "store/connection.h"
#include "store/settings.h"
#include "ui/start_window.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace gw::engine {
class SynonymWorker;
}
namespace gw::net {
class FtpUploadWorker;
}

namespace gw::ui {

struct WorkOptions {
    // The command line after the program's name ("/auto" asks for an automatic start).
    std::vector<std::string> arguments;
    // base.productver as the start checks found it.
    int productver = 0;
    // The --database option (empty without one): the store as store::OpenStore chooses it.
    std::string store_url;
    // The welcome tab in an embedded browser; off: the local page as plain rich text.
    bool welcome_browser = true;
    // Steps and services of the loop; the empty ones get the program's own.
    engine::SchedulerHooks hooks;
    // What the start window was told to show in the panes.
    std::vector<StartWindow::Line> start_lines;
    // The scheduler's tick; tests make it shorter so that a watchdog fires in a fraction of a second.
    int tick_ms = 1000;
};

class WorkWindow : public QMainWindow, public engine::EngineHost {
    Q_OBJECT
public:
    // Opens the database of the folder (throws StoreError when it cannot), loads the
    // settings, restores the placement, builds the plan tree and decides an automatic start.
    WorkWindow(const std::filesystem::path& folder, engine::EngineState& state, WorkOptions options,
              QWidget* parent = nullptr);
    ~WorkWindow() override;

    // Shows the window (or only the tray icon when ismini is on) and starts the one-second tick.
    void Begin(bool start_timer = true);

    engine::Automation& Loop() { return *automation_; }
    store::Settings& CurrentSettings() { return settings_; }
    store::Connection& Database() { return *db_; }
    // The program's version number and the restart a granted restart request left behind.
    const engine::UpdateServices& Updates() const { return updates_; }
    bool ConfigurationLocked() const { return locked_; }

    void WriteLog(engine::Pane pane, const std::string& text, engine::Colour colour) override;
    void Pump() override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void ClearPanes(const std::string& selector) override;
    void SetCaptions(const std::string& window_caption, const std::string& app_title,
                     const std::string& tray_hint) override;
    void SetProgress(int percent) override;
    void SetIdleSeconds(int seconds) override;
    void SetButtons(const engine::ButtonStates& buttons) override;
    void PlanTreeChanged() override;
    void WorkQueryChanged() override;
    void RequestClose() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildControlPanel();
    QWidget* BuildInfoPanel();
    void BuildStatusBar();
    void ConnectControls();
    void BuildMenus();
    void BuildTray();
    void RestorePlacement();
    void SavePlacement();
    void LoadWelcome(bool browser);

    QTextEdit* PaneOf(engine::Pane pane) const;
    void ShowLogTabIfWelcome();
    void ReloadWorkGrid(const std::string& plan_id);
    void OnTick();
    // One SchedulerTick, counted in tick_depth_.
    void RunTick();
    // After a step: the articles may have changed.
    void RefreshAfterStep();

    void OnStartClicked();
    void OnStopClicked();
    void OnCollectListClicked();
    void OnProcessArticleClicked();
    void OnTreeItemChanged(QTreeWidgetItem* node, int column);
    void OnTreeSelection(QTreeWidgetItem* node);
    void OnTreeMenu(const QPoint& at);
    void SetAllTicks(bool ticked);
    void OnGridClicked(int row, int column);
    // The grid's popup: the character set of the article grids.
    void BuildGridMenu();
    void OnCharsetChosen(int charset);
    void OnGridDoubleClicked(int row, int column);
    void OnResultToWeb();
    void OnLockMenu();
    void OnCheckUpdate();

    // The steps before a configuration or list window opens: false when it must not open.
    bool EnterConfigWindow();
    bool Unlock();
    // Opens a configuration window of the menus; those of later versions say so.
    // item_id: the plan (or rule) to open the editor on; 0 keeps the one remembered.
    void OpenConfigWindow(const QString& caption, std::int64_t item_id = 0);
    void OpenLockSettings();
    void OpenBaseSettings();
    void OpenHelpPage(const char* key);

    std::filesystem::path folder_;
    std::filesystem::path ini_;
    engine::EngineState& state_;
    WorkOptions options_;
    std::optional<store::Connection> db_;
    store::Settings settings_;
    engine::UpdateServices updates_;
    std::unique_ptr<engine::SynonymWorker> synonym_worker_;
    std::unique_ptr<net::FtpUploadWorker> ftp_worker_;
    std::unique_ptr<engine::StepContext> ctx_;
    // On a shared PostgreSQL store, where workers of other machines work the same plans: this
    // window works a plan only while it holds the plan's lease.
    std::unique_ptr<engine::PlanLeaseKeeper> shared_leases_;
    std::unique_ptr<engine::Automation> automation_;
    bool locked_ = false;
    bool closed_ = false;
    // The splitters are placed once, when the window is first shown.
    bool splitters_placed_ = false;
    std::int64_t last_selected_plan_ = 0;
    // Lines written so far: a tick that wrote some ran a step, and the grid is read again.
    std::uint64_t lines_written_ = 0;
    // Ticks running: the timer's own (1) and the one Pump runs inside a step (2).
    int tick_depth_ = 0;
    std::chrono::steady_clock::time_point last_tick_ = std::chrono::steady_clock::now();

    QTreeWidget* CT_work_ = nullptr;
    QLabel* Ltimeout_ = nullptr;
    QCheckBox* pausetimer_ = nullptr;
    QPushButton* Btn_auto_ = nullptr;
    QPushButton* Btn_stop_ = nullptr;
    QPushButton* Btn_dol_ = nullptr;
    QPushButton* btn_dof_ = nullptr;
    QTableWidget* D_list_ = nullptr;
    QSplitter* main_split_ = nullptr;
    QSplitter* info_split_ = nullptr;
    QTabWidget* Pageinfo_ = nullptr;
    QWidget* Webinfo_ = nullptr;
    QTextEdit* Info_ = nullptr;
    QTextEdit* codeview_ = nullptr;
    QTextEdit* codeview_fx_ = nullptr;
    QTextEdit* codeview_post_ = nullptr;
    QTextEdit* codeview_result_ = nullptr;
    QLabel* status_text_ = nullptr;
    QLabel* status_third_ = nullptr;
    QProgressBar* PBar_ = nullptr;
    QTimer* Timer_timeout_ = nullptr;
    QSystemTrayIcon* Tray_ = nullptr;
    QAction* auto_run_ = nullptr;
};

}  // namespace gw::ui
