/*
 * Checks a trusted update address for a newer product. When the manifest announces a different
 * gwrs updater it refreshes that file, and when the product is out of date it starts the updater
 * detached. CheckForUpdate wraps the unguarded check so that any std::exception becomes a red log
 * line and false. The check reads the base from the ini and fetches the manifest with redirections
 * confined to trusted addresses. It then verifies or replaces the updater by size, version and
 * SHA-256, and compares product versions. RequestRestart only records a restart once the updater
 * file carries a version.
 */
#include "net/update_check.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "net/page_text.h"
#include "net/update_manifest.h"
#include "platform/file_version.h"
#include "platform/process_spawn.h"
#include "rules/text.h"
#include "store/ini_file.h"
#include "store/versions.h"

namespace gw::net {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdaterFailedMessage = "升级程序gwrs.exe更新失败，升级未完成";
constexpr const char* kUpdaterReplacedMessage = "升级程序gwrs.exe已更新";
constexpr const char* kUpdaterInvalidWarning = "警告：gwrs.exe文件无效，无法自动重启，请前往官网下载最新程序";
// The new gwrs is received under this name and renamed over the old one only once checked.
constexpr const char* kUpdaterTempName = "gwrs._up";

void Log(const LogWriter& log, const std::string& text, LogColour colour) {
    if (log) log("\r\n" + text, colour);
}

// Embedded quotes are doubled, so a"b becomes "a""b".
std::string Quoted(const std::string& text) {
    return "\"" + rules::ReplaceAllText(text, "\"", "\"\"") + "\"";
}

// Either hex case is accepted; the comparison later lowers the manifest value.
bool IsSha256Text(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

long long FileSize(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Any error gives -1, so a missing or unreadable file reads as size -1.
    return ec ? -1 : static_cast<long long>(size);
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool IsUpdaterCurrent(const fs::path& updater, const UpdateManifest& manifest, long long size) {
    // The updater is current only when its file version is at least the announced one and its size
    // matches exactly.
    return store::CompareVersions(manifest.updater_ver, platform::FileVersionOf(updater)) <= 0 &&
           FileSize(updater) == size;
}

// Receives the announced gwrs under a temporary name and puts it in place only when its size
// and SHA-256 are the announced ones; otherwise the old file stays and the temporary one goes.
bool ReplaceUpdater(const DownloadContext& ctx, const fs::path& folder, const UpdateManifest& manifest,
                    long long size) {
    // Without a well-formed digest or a trusted download address, nothing is fetched.
    if (!IsSha256Text(manifest.updater_sha256) || !IsTrustedUpdateAddress(manifest.updater_url)) return false;
    const fs::path temp = folder / kUpdaterTempName;
    const fs::path partial = folder / (std::string(kUpdaterTempName) + "._tmp");
    // Leftovers from an earlier attempt, the ._tmp partial file included, are cleared before
    // downloading.
    RemoveQuietly(temp);
    RemoveQuietly(partial);

    std::string address = manifest.updater_url;
    std::string name = kUpdaterTempName;
    HttpDownloadOptions options;
    options.switches = {.cachecontrol = false, .Compresspage = true, .isurlencode = true};
    // name is read back after the call, and the file is used under whatever name it ends with.
    const int result = HttpDownload(ctx, address, "", folder, name, NameKeep, options);
    const fs::path received = folder / name;
    bool good = result == HttpDownloaded && FileSize(received) == size;
    if (good) {
        const auto sha = FileSha256(received);
        // FileSha256 gives lowercase hex, so the manifest's digest is lowered before comparing.
        good = sha && *sha == rules::AsciiLower(manifest.updater_sha256);
    }
    if (good) {
        std::error_code ec;
        // The new file is made rwxr-xr-x before the rename. If either step fails, good becomes
        // false and the old gwrs stays.
        fs::permissions(received, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, ec);
        if (!ec) fs::rename(received, folder / kUpdaterFileName, ec);
        good = !ec;
    }
    // Leftovers are removed whatever happened. After a successful rename the received file is gone
    // and its removal does nothing.
    if (result == HttpDownloaded && received != temp) RemoveQuietly(received);
    RemoveQuietly(temp);
    RemoveQuietly(partial);
    return good;
}

bool CheckForUpdateUnguarded(const UpdateContext& ctx, int start_mode, const std::string& arguments) {
    const LogWriter& log = ctx.download.log;
    const fs::path& folder = ctx.launch.folder;
    const fs::path ini = store::IniPath(folder);

    // Nothing is contacted without a base, nor at an address we do not trust.
    const std::string base = rules::TrimBlanks(store::IniReadString(ini, "update", "base", ""));
    const std::string address = ManifestAddress(base, ctx.launch.channel);
    if (base.empty() || !IsTrustedUpdateAddress(address)) {
        Log(log, kNotConnectedMessage, LogColour::black);
        return false;
    }
    TransferControl control = ctx.download.control;
    // The control is a copy, so only this check's redirections are confined to trusted addresses.
    control.redirect_allowed = IsTrustedUpdateAddress;
    const DownloadContext download{ctx.download.settings, control, log, ctx.download.wait_pumping};

    const UpdateManifest manifest = ReadUpdateManifest(FetchDecodedPage(download.net(), address, kCharsetNotUtf8));
    const std::optional<long long> size = ParseUpdaterSize(manifest.updater_size);
    // A manifest missing any field, or with a size that does not parse, is treated like no
    // connection.
    if (manifest.product_ver.empty() || manifest.updater_ver.empty() || !size || manifest.updater_url.empty()) {
        Log(log, kNotConnectedMessage, LogColour::black);
        return false;
    }

    const fs::path updater = folder / kUpdaterFileName;
    if (!IsUpdaterCurrent(updater, manifest, *size)) {
        if (!ReplaceUpdater(download, folder, manifest, *size)) {
            Log(log, kUpdaterFailedMessage, LogColour::black);
            return false;
        }
        Log(log, kUpdaterReplacedMessage, LogColour::blue);
    }

    // A higher ver in the ini section product replaces the recorded product version, so the
    // comparison below uses it, and the callback is told.
    const int ini_version = store::IniReadInteger(ini, "product", "ver", 0);
    if (ini_version > ctx.product_version) {
        ctx.product_version = ini_version;
        if (ctx.product_version_raised) ctx.product_version_raised(ini_version);
    }

    // Only a strictly newer announced product version starts the updater, with start_mode and
    // arguments passed through.
    if (store::CompareVersions(manifest.product_ver, std::to_string(ctx.product_version)) > 0)
        StartUpdater(ctx.launch, start_mode, arguments);
    return true;
}

}  // namespace

std::optional<std::string> FileSha256(const fs::path& path) {
    // Both handles are freed by their deleters on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!file || !md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    unsigned char buffer[64 * 1024];
    std::size_t got = 0;
    // The file is hashed in 64 KiB reads, and a read error is caught by ferror after the loop.
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (EVP_DigestUpdate(md.get(), buffer, got) != 1) return std::nullopt;
    }
    if (std::ferror(file.get())) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(md.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each digest byte becomes two lowercase hex digits, high nibble first: 0xA5 gives a5, so
    // SHA-256 yields 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

std::vector<std::string> UpdaterArguments(int mode, long long process_id, const std::vector<std::string>& command_line,
                                          const std::string& channel, const std::string& arguments) {
    std::string line;
    // Each element of the own command line is quoted, and the elements are joined by single spaces
    // into one argument.
    for (const std::string& element : command_line) line += (line.empty() ? "" : " ") + Quoted(element);
    // The updater receives five arguments in this order: mode, process id, quoted command line,
    // channel, extra arguments.
    return {std::to_string(mode), std::to_string(process_id), line, channel, arguments};
}

bool StartUpdater(const UpdaterLaunch& launch, int mode, const std::string& arguments) {
    // The updater is the gwrs file in the launch folder, and it receives this process's id from
    // getpid.
    return platform::SpawnDetached(launch.folder / kUpdaterFileName,
                                   UpdaterArguments(mode, getpid(), launch.own_command_line, launch.channel, arguments));
}

bool RequestRestart(const fs::path& folder, bool auto_mode, RestartRequest& request, const LogWriter& log) {
    // An updater without a readable file version counts as invalid: the request is cleared and a
    // red warning logged.
    if (platform::FileVersionOf(folder / kUpdaterFileName).empty()) {
        Log(log, kUpdaterInvalidWarning, LogColour::red);
        request = {};
        return false;
    }
    // auto_mode passes /auto through to the restart.
    request.arguments = auto_mode ? "/auto" : "";
    request.requested = true;
    return true;
}

bool CheckForUpdate(const UpdateContext& ctx, int start_mode, const std::string& arguments) {
    // Any std::exception from the check is logged in red after a warning prefix and reported as
    // false.
    try {
        return CheckForUpdateUnguarded(ctx, start_mode, arguments);
    } catch (const std::exception& e) {
        Log(ctx.download.log, std::string("警告：") + e.what(), LogColour::red);
        return false;
    }
}

}  // namespace gw::net
