#pragma once
// RunFtpUpload: the driving side of the FTP upload worker. It runs on the engine thread, starts
// the worker once per try, shows what the worker hands over while it pumps, cancels a stalled
// or stopped run, retries with the attempts budget and switches the data-connection mode.
#include <functional>
#include <string>

#include "net/ftp_upload_worker.h"
#include "net/log_line.h"
#include "net/transfer_control.h"
#include "store/records.h"
#include "store/settings.h"

namespace gw::net {

struct FtpUploadContext {
    const store::Settings& settings;
    TransferControl& control;  // stop, idle seconds, busy flags, pump, progress and status
    LogWriter log;
    FtpUploadWorker& worker;
    // The byte count of the transfer the progress bar (0-100) now follows; may be empty.
    std::function<void(long long)> progress_max;
};

// The remote folder of an article's files: pathfile with slashes, beginning and ending with
// "/", then the dated sub-folder of ymupdir (1 yyyymm/, 2 yyyymm/dd/, 3 yyyy/mm/dd/, 4
// yyyy/mmdd/) taken from posttime ("yyyy-mm-dd ...").
std::string FtpRemoteFolder(const std::string& pathfile, int ymupdir, const std::string& posttime);
// "/" or a chain of "/" + name segments ending in "/", without \ : " < > |.
bool IsValidFtpFolder(const std::string& folder);

// Uploads the article's downloaded files into the publish rule's FTP folder. True when every
// file got through, or nothing was to be done, or the plan forces publishing.
bool RunFtpUpload(const FtpUploadContext& ctx, const store::ArticleJob& article, const store::PlanRecord& plan);

}  // namespace gw::net
