/*
 * Installs update files in two phases inside a staging folder under the program folder.
 * InstallUnguarded downloads each file with Receive, unpacks or moves it into its own tree, and
 * maps every final target to its staged copy. After stopping the main program when some file needs
 * it, it hands all moves to PlaceAll, which renames them into place with backups and undoes them
 * on failure; files of type "run" are executed afterwards. InstallFiles wraps this, turning
 * exceptions into a status and removing the staging folder in every case.
 */
#include "updater/update_install.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <system_error>

#include "net/update_check.h"
#include "platform/process_spawn.h"
#include "updater/archive_extract.h"

namespace gw::updater {

namespace fs = std::filesystem;

namespace {

constexpr int kDownloadTries = 3;
constexpr const char* kUpSuffix = "._up";
// A program the update runs may take its time; one that hangs is given up on.
constexpr std::chrono::minutes kRunLimit{10};

// A file ready in the staging folder and where it goes.
struct PendingMove {
    // Where the file waits inside its staging tree.
    fs::path staged;
    fs::path target;
    // Where an existing target is moved aside, under the staging folder's "old".
    fs::path backup;
    // True once the old target has been moved to backup; undo renames it back.
    bool had_old = false;
    // True once the staged file sits at the target; undo removes it.
    bool placed = false;
};

std::string FolderFailed() { return "创建本地文件夹失败"; }
std::string DownloadFailed(const UpdateFile& f) { return "更新文件" + f.name + "失败"; }
std::string CopyFailed(const UpdateFile& f) {
    return "更新文件" + f.name + "失败，请确认GW文件夹中所有文件和子文件夹都已关闭";
}
std::string UnpackFailed(const UpdateFile& f) {
    return f.compress == 1 ? "解压文件" + f.name + "失败，请确认GW文件夹中所有文件都已关闭"
                           : "解压文件" + f.name + "失败，请确认GW文件夹中所有文件和子文件夹都已关闭";
}

// Both paths are resolved through existing links and "..", then compared component by component;
// true only strictly below the folder, so /opt/gw/gw is inside /opt/gw, while /opt/gw itself and
// /opt/gwx/a are not.
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return fi == f.end() && pi != p.end();
}

// Downloads the file until one try gives the listed size and SHA-256.
std::optional<fs::path> Receive(const UpdateFile& file, const fs::path& folder, const InstallRequest& request) {
    // A failed download simply uses up a try; a mismatched file is deleted so the next try starts
    // clean.
    for (int attempt = 0; attempt < kDownloadTries; ++attempt) {
        const auto received = request.download(file, folder, file.name + kUpSuffix);
        if (!received) continue;
        std::error_code ec;
        const auto size = fs::file_size(*received, ec);
        const auto sha = net::FileSha256(*received);
        if (!ec && static_cast<std::int64_t>(size) == file.size && sha && *sha == file.sha256) return received;
        request.log("gwrs: " + file.name + " does not match the size and SHA-256 of the list");
        fs::remove(*received, ec);
    }
    return std::nullopt;
}

// Puts every staged file in place; on a failure undoes what was done and returns false.
bool PlaceAll(std::vector<PendingMove>& moves) {
    // One error code is shared by every step, so a break leaves it set for the check after the
    // loop.
    std::error_code ec;
    for (PendingMove& move : moves) {
        fs::create_directories(move.target.parent_path(), ec);
        if (ec) break;
        // symlink_status makes an existing link, even a dangling one, count as an old file that is
        // moved aside rather than followed.
        move.had_old = fs::exists(fs::symlink_status(move.target, ec));
        if (move.had_old) {
            fs::rename(move.target, move.backup, ec);
            if (ec) {
                // The old file stayed where it was, so undo must not rename a backup that does not
                // exist.
                move.had_old = false;
                break;
            }
        }
        fs::rename(move.staged, move.target, ec);
        if (ec) break;
        move.placed = true;
    }
    if (!ec) return true;
    // Undo runs in reverse order; its own errors are ignored.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        std::error_code undo;
        if (it->placed) fs::remove(it->target, undo);
        if (it->had_old) fs::rename(it->backup, it->target, undo);
    }
    return false;
}

std::string InstallUnguarded(const std::vector<UpdateFile>& files, const InstallRequest& request) {
    const fs::path staging = request.folder / kStagingFolderName;
    std::error_code ec;
    // Leftovers of an earlier run go first; because staging was just removed, a false from
    // create_directories here means the folders could not be made.
    fs::remove_all(staging, ec);
    if (!fs::create_directories(staging / "old", ec)) return FolderFailed();

    // Installed from the last file to the first, so what the list names first wins.
    std::map<fs::path, std::pair<fs::path, const UpdateFile*>> targets;
    std::vector<fs::path> run_after;
    bool needs_main_closed = false;
    for (std::size_t i = files.size(); i-- > 0;) {
        const UpdateFile& file = files[i];
        // Dereferenced without a check: the list reader keeps only files whose installed path
        // exists.
        const fs::path relative = *InstalledPathOf(file);
        // Each file gets its own tree, so two files with the same name never meet while staged.
        const fs::path tree = staging / ("tree" + std::to_string(i));
        const fs::path place = tree / relative.parent_path();
        // create_directories also returns false for a folder that already exists, hence the test
        // of ec.
        if (!fs::create_directories(place, ec) && ec) return FolderFailed();

        const auto received = Receive(file, staging, request);
        if (!received) return DownloadFailed(file);
        if (request.received) request.received();
        std::vector<fs::path> unpacked;
        // compress 1 extracts only the entry named like the file; compress 2 extracts every entry.
        if (file.compress == 1 || file.compress == 2) {
            std::string error;
            const auto written = ExtractArchive(*received, place, file.compress == 1 ? file.name : "", error);
            if (!written) {
                request.log("gwrs: " + file.name + ": " + error);
                return UnpackFailed(file);
            }
            unpacked = *written;
        } else {
            fs::rename(*received, place / file.name, ec);
            if (ec) return CopyFailed(file);
            unpacked = {file.name};
        }
        for (const fs::path& item : unpacked) {
            // For a whole archive an item may be a nested path, and it lands under the file's own
            // sub-folder.
            fs::path target = request.folder / relative.parent_path() / item;
            // Only the archive item named like the file itself is redirected to the running main
            // program's path.
            if (file.type == "main" && item == file.name) {
                // The main program is replaced only inside the program folder.
                if (!IsInside(request.main_program, request.folder)) return "更新失败，请确认GW主程序已关闭";
                target = request.main_program;
            }
            targets[target] = {place / item, &file};
        }
        // run_after is filled while walking backwards, so run programs execute from the last
        // listed to the first.
        if (file.type == "run") run_after.push_back(request.folder / relative);
        needs_main_closed = needs_main_closed || file.umod;
    }

    // The main program is stopped only when some file needs it; an empty callback counts as
    // consent.
    if (needs_main_closed && request.stop_main_program && !request.stop_main_program()) return "更新已经取消";
    std::vector<PendingMove> moves;
    // The map is ordered by target path, so moves happen in that order; backups are numbered by
    // position so they cannot clash in "old".
    for (const auto& [target, source] : targets)
        moves.push_back({source.first, target, staging / "old" / std::to_string(moves.size())});
    if (!PlaceAll(moves)) {
        // PlaceAll stops at the failing move, which is the first one not placed; that move's file
        // chooses the message.
        const auto failed = std::find_if(moves.begin(), moves.end(), [](const PendingMove& m) { return !m.placed; });
        const UpdateFile& file = *targets[failed == moves.end() ? moves.back().target : failed->target].second;
        return file.type == "main" ? "更新失败，请确认GW主程序已关闭" : CopyFailed(file);
    }
    // Staging goes before the run programs execute; a run failure below is only logged and the
    // install still succeeds.
    fs::remove_all(staging, ec);

    for (const fs::path& program : run_after) {
        // Execute permission is added because a downloaded file may not carry it; a failure here
        // is left to the run itself.
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add, ec);
        if (!platform::RunForOutput(program, {}, kRunLimit)) request.log("gwrs: " + program.string() + " did not run");
    }
    return {};
}

}  // namespace

std::string InstallFiles(const std::vector<UpdateFile>& files, const InstallRequest& request) {
    std::string status;
    try {
        status = InstallUnguarded(files, request);
    } catch (const std::exception& failure) {
        request.log(std::string("gwrs: ") + failure.what());
        status = "更新失败";
    }
    // Whatever was staged and not put in place goes; the installed files stay as they were.
    std::error_code ec;
    // Runs on success, failure and exception alike.
    fs::remove_all(request.folder / kStagingFolderName, ec);
    return status;
}

}  // namespace gw::updater
