#pragma once
// The attachment stage: the pictures and files the data items refer to are copied into a dated
// local folder under new names, stamped with the watermark, and the items are rewritten to the
// addresses the copies will have on the target site.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/step_context.h"
#include "rules/template.h"
#include "store/records.h"

namespace gw::engine {

// The dated sub-folder levels of a ymdir / ymupdir value, each level followed by separator;
// empty for 0 and for unknown values.
std::string DatedFolder(int mode, const rules::LocalTime& when, char separator);

// A file address a "包含文件" item holds, and whether it was found by its extension (filetype)
// rather than by a line of the dynamic download addresses (filedownurl).
struct FoundFile {
    std::string address;
    bool by_extension = false;
};

// The absolute addresses in the attributes named by signs (the stored filedownsign) that end in
// one of the extensions, then those holding a line of filedownurl; each once, in that order.
std::vector<FoundFile> FindFileAddresses(const std::string& signs, const std::string& filetype,
                                         const std::string& filedownurl, const std::string& text,
                                         const rules::MatchHooks& hooks = {});

// Files go to the plan's filepath (base_folder/upload when empty) plus the dated folder of ymdir.
// True when every needed file was saved, or the plan's forcepost let a failed one go. Fills the
// article's local_folder, remote_folder and file_list and sets its posttime to now.
bool DownloadAttachments(StepContext& ctx, store::ArticleJob& article, const store::PlanRecord& plan,
                         const std::filesystem::path& base_folder,
                         const rules::LocalTime& now = rules::CurrentLocalTime());

// Deletes the files of the article's file list from its local folder, and the unfinished
// downloads there; a name that is not one plain component of the folder is left alone.
void DeleteDownloadedFiles(const store::ArticleJob& article);
// Deletes the unfinished downloads ("*._tmp") of the article's local folder, nothing else.
void DeleteUnfinishedDownloads(const store::ArticleJob& article);

}  // namespace gw::engine
