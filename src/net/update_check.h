#pragma once
// Keeping the companion program gwrs current, handing a newer product version over to it, and
// restarting this program through it. The two programs meet only on gwrs's command line and in
// Gleanwright.ini.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/download.h"
#include "net/log_line.h"

namespace gw::net {

inline constexpr const char* kUpdaterFileName = "gwrs";
inline constexpr const char* kNotConnectedMessage = "未连接到GW升级中心，升级未完成";

// Modes of gwrs.
enum UpdaterMode { UpdaterRestart = 0, UpdaterAutoUpdate = 1, UpdaterFromProgram = 2 };

// Set by RequestRestart; the program entry reads it once its main loop has ended and then
// starts gwrs in restart mode with the arguments.
struct RestartRequest {
    bool requested = false;
    std::string arguments;  // "/auto" or empty
};

// What starting gwrs needs besides the mode and the arguments.
struct UpdaterLaunch {
    std::filesystem::path folder;               // the program folder, home of gwrs
    std::string channel;                        // the update channel word
    std::vector<std::string> own_command_line;  // this program's, from its executable's path on
};

struct UpdateContext {
    DownloadContext download;  // settings, transfer control, the information pane
    UpdaterLaunch launch;
    // Called when the INI's larger product version number was taken, for the owner to record it
    // (base.productver): this layer never writes the database. May be empty.
    std::function<void(int)> product_version_raised;
    int& product_version;             // the product version number the program keeps
};

// Lower-case hex SHA-256 of the file; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::filesystem::path& path);

// gwrs's arguments: mode; process id; the command line, each element double-quoted (inner
// quotes doubled) and joined by single spaces; channel; the arguments for the next start.
std::vector<std::string> UpdaterArguments(int mode, long long process_id, const std::vector<std::string>& command_line,
                                          const std::string& channel, const std::string& arguments);

// Starts folder/gwrs with UpdaterArguments for this process and does not wait for it. Whether it
// started is not reported further than the result.
bool StartUpdater(const UpdaterLaunch& launch, int mode, const std::string& arguments);

// Refuses, with a warning in the pane, when gwrs is missing or reports no version; otherwise
// records the request ("/auto" as its arguments in automatic mode, else none).
bool RequestRestart(const std::filesystem::path& folder, bool auto_mode, RestartRequest& request,
                    const LogWriter& log);

// Reads the manifest of INI [update] base, replaces gwrs when the manifest names another one
// (only a file with the announced size and SHA-256 is put in place), raises the product version
// number to INI [product] ver when that is larger, and starts gwrs in start_mode when the
// manifest's product version is newer. False when the manifest or the new gwrs could not be had.
bool CheckForUpdate(const UpdateContext& ctx, int start_mode, const std::string& arguments);

}  // namespace gw::net
