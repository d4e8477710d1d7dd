#pragma once
// The checks between a program's entry and its main work, one operation for every front end:
// one running copy per program folder, the database present, a left-over upgrade backup
// restored, the connection tested and the schema upgraded.
#include "engine/engine_host.h"
#include "engine/engine_state.h"
#include "platform/instance_lock.h"
#include "store/upgrade.h"

#include <filesystem>
#include <optional>
#include <string>

namespace gw::engine {

// The start window's first text, set by the front end before the checks.
inline constexpr const char* kStartingText = "Gleanwright 正在启动......";
inline constexpr const char* kUpgradingText = "Gleanwright 正在升级数据，请耐心等候......";

inline constexpr const char* kSecondCopyText = "程序不能重复执行，Gleanwright启动失败";
inline constexpr const char* kSecondCopyMessage = "程序不能重复执行，请复制程序文件夹到他处另行执行";
inline constexpr const char* kMissingDatabaseText = "数据库文件丢失，Gleanwright启动失败";
inline constexpr const char* kConnectionText = "Gleanwright数据库连接错误，启动失败";
inline constexpr const char* kConnectionMessage = "数据库连接错误，启动失败";
inline constexpr const char* kUpgradeFailedText = "升级数据出错，Gleanwright启动失败";
inline constexpr const char* kUpgradeFailedMessage = "升级数据失败，请恢复备份数据库文件重新运行";
// The lock file cannot be made: the folder is not writable, and no copy could work in it.
inline constexpr const char* kLockFailedText = "程序文件夹无法写入，Gleanwright启动失败";
inline constexpr const char* kLockFailedMessage = "程序文件夹无法写入，不能建立锁定文件，启动失败";
// gwdb.bak outlived a finished upgrade and cannot be moved: restoring it would lose the work since.
inline constexpr const char* kStaleBackupText = "升级备份文件无法删除，Gleanwright启动失败";
inline constexpr const char* kStaleBackupMessage =
    "数据库已升级完成，但升级备份文件gwdb.bak无法删除，请删除或移走该文件后重新运行";

// What passing the checks leaves for the rest of the process.
struct StartResult {
    // Held until the process ends, so that no second copy starts from the folder meanwhile.
    std::optional<platform::InstanceLock> lock;
    // base.productver as the upgrade found it: the recorded build number.
    int productver = store::kDefaultProductVer;
};

// Runs the checks, writing each state to the host's status line and the details of the
// restore and the upgrade to the Info pane. A failure sets its status text, shows its message,
// waits a second and gives false: the caller then ends the process.
// `store_url` is the --database option (empty without one): a PostgreSQL store, chosen by it or by
// Gleanwright.ini, is checked for its schema instead of the folder's gw.db being upgraded.
bool RunStartChecks(const std::filesystem::path& folder, const std::string& store_url, EngineHost& host,
                    EngineState& state, StartResult& result);

}  // namespace gw::engine
