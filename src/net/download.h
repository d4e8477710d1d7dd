#pragma once
// DownloadFile: one attachment or picture copied to the local disk, from a typed local path,
// ftp://, http(s):// or a special download link. The body goes to folder + name + "._tmp" and
// is renamed at the end, so a half-received file never carries the final name. Every name that
// comes from a server is reduced to one safe component of the folder.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "net/download_naming.h"
#include "net/fetch.h"
#include "net/ftp_sessions.h"
#include "net/log_line.h"
#include "store/records.h"
#include "store/settings.h"

namespace gw::net {

struct DownloadContext {
    const store::Settings& settings;
    TransferControl& control;
    LogWriter log;                                 // the information pane; may be empty
    std::function<void(int milliseconds)> wait_pumping;  // may be empty: no wait
    NetContext net() const { return {settings, control}; }
};

// True when the file is in folder. name (in: the given name; out: the final local name, without
// folder) follows the naming mode.
bool DownloadFile(const DownloadContext& ctx, const store::CollectionRule& rule, const std::string& address,
                  const std::string& referrer, std::string& name, int mode, const std::filesystem::path& folder);

enum HttpDownloadResult { HttpDownloaded = 0, HttpDownloadFailed = 1, HttpMovedToFtp = 2 };

struct HttpDownloadOptions {
    RequestSwitches switches;
    std::string cookie;     // sent only to the site of the referrer
    bool post = false;      // the POST form, with post_data as the body
    std::string post_data;
};

// The header probe names the file, then a second exchange receives it. On HttpMovedToFtp the
// address holds the ftp:// address the download was redirected to.
int HttpDownload(const DownloadContext& ctx, std::string& address, const std::string& referrer,
                 const std::filesystem::path& folder, std::string& name, int mode, const HttpDownloadOptions& options);

// A binary retrieve. A temporary file left by a failed download of the same address is resumed.
bool FtpDownload(const DownloadContext& ctx, const std::string& address, const std::filesystem::path& folder,
                 int mode, std::string& name);

// At shutdown: closes the FTP connections kept open between downloads and forgets the partial
// downloads that could be resumed (those sessions may be null).
void CloseFtpDownloads(FtpSessions* sessions);

// The address with the password of an ftp://user:password@ log-in shown as ******.
std::string MaskFtpPassword(const std::string& address);

// A remote path as a part of an ftp:// address: bytes the address syntax would misread escaped.
std::string FtpPathPart(std::string_view path);

}  // namespace gw::net
