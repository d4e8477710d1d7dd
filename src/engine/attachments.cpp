/*
 * Downloads the files that an article's items refer to, saves them in a dated local folder, and
 * rewrites the items so their addresses point to where the files will be shown after upload.
 * DownloadAttachments builds a Stage that holds the folder, the display prefix and the lists of
 * addresses found, failed and saved. An item marked as holding files has its text searched for
 * addresses in filedownsign attributes, and an item marked as a file address is read line by line.
 * Every fetch goes through Stage::Fetch, which retries, stamps watermarks on pictures and records
 * the source and display pair used in the rewrite. The display names end up in article.file_list,
 * which DeleteDownloadedFiles later reads to remove the files.
 */
#include "engine/attachments.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <vector>

#include "engine/data_items.h"
#include "engine/scheduler_clock.h"
#include "engine/wait_pumping.h"
#include "engine/work_log.h"
#include "net/download.h"
#include "platform/watermark.h"
#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/text.h"

namespace gw::engine {
namespace {

// value % 100 keeps two digits: 7 gives "07", and 2009 would give "09".
std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// "ddhhnnss" from a "yyyy-mm-dd hh:nn:ss" time.
std::string NameTime(const std::string& posttime) {
    // For example, "2009-03-07 08:05:09" gives "07080509"; a shorter text falls back to all zeros.
    if (posttime.size() < 19) return "00000000";
    return posttime.substr(8, 2) + posttime.substr(11, 2) + posttime.substr(14, 2) + posttime.substr(17, 2);
}

bool IsAbsoluteAddress(const std::string& address) {
    return rules::RegexTest("^[A-Za-z0-9]+://", address);
}

std::vector<std::string> NonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    std::vector<std::string> raw;
    // CRLF becomes LF first, so Windows line ends leave no carriage returns in the lines.
    rules::SplitByText(rules::ReplaceAllText(text, "\r\n", "\n"), "\n", raw);
    for (const std::string& line : raw) {
        std::string trimmed = rules::TrimBlanks(line);
        if (!trimmed.empty()) lines.push_back(trimmed);
    }
    return lines;
}

// The extensions of filetype, lower case, escaped and joined with "|".
std::string ExtensionAlternatives(const std::string& filetype) {
    std::string joined;
    for (const std::string& line : NonBlankLines(filetype)) {
        if (!joined.empty()) joined += "|";
        // Each extension is escaped so that any regex character in filetype matches literally;
        // lines "JPG" and "rar" give "jpg|rar".
        joined += rules::EscapePatternText(rules::AsciiLower(line));
    }
    return joined;
}

// State shared by all fetches of one DownloadAttachments call. found and failed hold every address
// tried, so no address is fetched twice across items. saved holds the display names in the order
// they were saved, and pairs holds the source and display pairs for the rewrite.
struct Stage {
    StepContext& ctx;
    store::ArticleJob& article;
    const store::PlanRecord& plan;
    std::string name_time{};
    std::filesystem::path folder{};
    std::string display_base{};
    std::vector<std::string> found{};
    std::vector<std::string> failed{};
    std::vector<std::string> saved{};
    std::vector<std::pair<std::string, std::string>> pairs{};  // lower-case source, display address

    void Log(const std::string& text, Colour colour) { ctx.host.WriteLog(Pane::Info, text, colour); }

    bool Known(const std::string& address) const {
        return std::find(found.begin(), found.end(), address) != found.end() ||
               std::find(failed.begin(), failed.end(), address) != failed.end();
    }
    std::string NewName() const {
        // The number at the end is saved.size()+1, so a fetch that saves nothing leaves the next
        // file with the same number; prename "p", id 12 and name_time "07080509" give
        // "p12070805091" for the first file.
        return plan.prename + std::to_string(article.id) + name_time + std::to_string(saved.size() + 1);
    }
    std::string Referrer(const store::DataItem& item) const {
        // A negative page_level counts as the first page; a level beyond the pages collected, or
        // an empty page address, falls back to the article's link.
        const auto level = std::size_t(std::max(item.page_level, 0));
        if (level < article.page_urls.size() && !article.page_urls[level].empty()) return article.page_urls[level];
        return article.link;
    }

    void Watermark(const std::string& name);
    bool Fetch(const store::DataItem& item, const std::string& address, std::string name, int mode);
    bool FilesInText(const store::DataItem& item);
    bool FilesByItemAddress(const store::DataItem& item);
};

void Stage::Watermark(const std::string& name) {
    const store::IntermediateRule& key = article.key;
    // Stamps only when the intermediate rule asks for it, and only names whose extension contains
    // one of the picture extensions, since the match is by substring.
    if (!key.imgmark) return;
    const std::string ext = rules::AsciiLower(net::ExtFromUrl(name));
    static const char* const kPictures[] = {".jpg", ".jpeg", ".gif", ".bmp", ".png"};
    if (std::none_of(std::begin(kPictures), std::end(kPictures),
                     [&ext](const char* picture) { return ext.find(picture) != std::string::npos; }))
        return;
    if (rules::TrimBlanks(key.imgmarkfilename).empty()) {
        Log("警告：水印参数不全", Colour::purple);
        return;
    }
    platform::WatermarkSettings settings;
    settings.mark = rules::TrimBlanks(key.imgmarkfilename);
    settings.position = key.imgwz;
    settings.opacity = key.imgalpha;
    settings.min_width = key.logow;
    settings.min_height = key.logoh;
    const store::LimitSettings& limits = ctx.settings.limits;
    settings.limits = platform::PictureLimits{limits.picture_width, limits.picture_height, limits.picture_pixels,
                                              limits.picture_memory_bytes, limits.picture_seconds};
    std::string reason;
    switch (platform::StampWatermark(folder / name, settings, &reason)) {
        case platform::WatermarkResult::stamped:
        // A picture under the minimum width and height gets no mark and no warning.
        case platform::WatermarkResult::too_small: break;
        case platform::WatermarkResult::no_picture: Log("警告：找不到需要加水印的图片", Colour::purple); break;
        case platform::WatermarkResult::no_mark: Log("警告：找不到水印标志图片", Colour::purple); break;
        case platform::WatermarkResult::bad_picture: Log("警告：图片格式异常，无法加水印", Colour::purple); break;
        case platform::WatermarkResult::bad_mark:
            Log("警告：水印标志图片格式异常，无法加水印", Colour::purple);
            break;
        case platform::WatermarkResult::failed:
            Log(reason.empty() ? std::string("警告：水印处理失败") : "警告：水印处理失败：" + reason, Colour::purple);
            break;
        case platform::WatermarkResult::over_limits:
            Log("警告：图片超过处理上限，未加水印：" + reason, Colour::purple);
            break;
    }
}

// False only when the stage must fail: a failed file without forcepost, or a stop.
bool Stage::Fetch(const store::DataItem& item, const std::string& address, std::string name, int mode) {
    const auto log = [this](const std::string& text, net::LogColour colour) {
        static const Colour kColours[] = {Colour::black, Colour::red, Colour::blue, Colour::green};
        Log(text, kColours[int(colour)]);
    };
    const auto wait = [this](int milliseconds) { WaitPumping(ctx.host, ctx.state, milliseconds); };
    net::DownloadContext download{ctx.settings, ctx.control, log, wait};
    bool ok = false;
    // At least one attempt, even when the setting is zero or negative.
    const int attempts = std::max(ctx.settings.attempts, 1);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (ctx.state.StopFlag) return false;
        // Each attempt starts from the planned name because DownloadFile may change it; only the
        // successful attempt's name is kept.
        std::string attempt_name = name;
        ok = net::DownloadFile(download, article.cj, address, Referrer(item), attempt_name, mode, folder);
        if (ok) {
            name = attempt_name;
            break;
        }
        if (attempt + 1 < attempts) Log("状态：下载失败，尝试重新下载", Colour::green);
    }
    // A stop during the attempts fails the stage without the forcepost fallback; a file that
    // arrived before the stop is still recorded.
    if (ctx.state.StopFlag && !ok) return false;
    if (!ok) {
        // An FTP partial kept for the next attempt is of no use once the attempts are over.
        DeleteUnfinishedDownloads(article);
        Log("状态：文件下载失败", Colour::black);
        // Without forcepost the stage ends here, and the address does not join failed.
        if (!plan.forcepost) return false;
        // The address joins failed, which Known uses to skip it later and RemoveFailedTags uses to
        // strip its tags.
        failed.push_back(address);
        Log("提示：已启用强制发布，继续处理本文", Colour::green);
        return true;
    }
    Log("状态：文件保存为:", Colour::black);
    Log("      " + (folder / name).string(), Colour::black);
    const std::string display = display_base + name;
    // A display name is listed only once, even when several addresses were saved under it.
    if (std::find(saved.begin(), saved.end(), display) == saved.end()) saved.push_back(display);
    // The source is stored in lower case to match the case-insensitive replacement in
    // DownloadAttachments.
    pairs.emplace_back(rules::AsciiLower(address), display);
    Watermark(name);
    return true;
}

// The files a "包含文件" item holds, fetched in the order found; one already met is skipped.
bool Stage::FilesInText(const store::DataItem& item) {
    rules::MatchHooks hooks;
    // Warnings from the address search go to the info pane in purple.
    hooks.warn = [this](const std::string& text) { Log(text, Colour::purple); };
    const std::vector<FoundFile> files =
        FindFileAddresses(article.cj.filedownsign, article.cj.filetype, article.cj.filedownurl, item.value, hooks);
    for (const FoundFile& file : files) {
        if (Known(file.address)) continue;
        found.push_back(file.address);
        std::string name = NewName();
        // Only names found by extension get the address's extension here.
        if (file.by_extension) name += net::ExtFromUrl(file.address);
        // keepfilename makes every file take the remote name; otherwise an extension match keeps
        // the built name and other matches use NameAddExt.
        const int mode = plan.keepfilename ? net::NameRemote : file.by_extension ? net::NameKeep : net::NameAddExt;
        if (!Fetch(item, file.address, name, mode)) return false;
    }
    return true;
}

bool Stage::FilesByItemAddress(const store::DataItem& item) {
    const std::string extensions = ExtensionAlternatives(article.cj.filetype);
    const std::vector<std::string> dynamic = NonBlankLines(article.cj.filedownurl);
    const bool has_ext = !item.extension.empty();
    // #-0-# separates several addresses in one value, so each one becomes a line of its own.
    for (const std::string& line : NonBlankLines(rules::ReplaceAllText(item.value, "#-0-#", "\n"))) {
        if (!IsAbsoluteAddress(line) || Known(line)) continue;
        const std::string url_ext = net::ExtFromUrl(line);
        std::string name = NewName();
        int mode = 0;
        // For example, filetype lines jpg and png give the test (?i)\.(?:jpg|png)$; on a match the
        // item's own extension is preferred to the address's.
        if (!extensions.empty() && !url_ext.empty() && rules::RegexTest("(?i)\\.(?:" + extensions + ")$", line)) {
            name += has_ext ? "." + item.extension : url_ext;
            mode = plan.keepfilename ? (has_ext ? net::NameRemoteBase : net::NameRemote) : net::NameKeep;
        } else if (std::any_of(dynamic.begin(), dynamic.end(), [&line](const std::string& part) {
                       return rules::FindText(part, line, false) != 0;
                   })) {
            if (has_ext) name += "." + item.extension;
            mode = plan.keepfilename ? (has_ext ? net::NameRemoteBase : net::NameRemote)
                                     : (has_ext ? net::NameKeep : net::NameAddExt);
        } else {
            // Addresses that match neither test are not added to found, so a later item may still
            // fetch them.
            continue;
        }
        found.push_back(line);
        if (!Fetch(item, line, name, mode)) return false;
    }
    return true;
}

// Removes every img or embed tag whose filedownsign attribute holds a failed address.
std::string RemoveFailedTags(const std::string& value, const std::string& signs,
                             const std::vector<std::string>& failed) {
    std::string result = value;
    for (const std::string& address : failed) {
        // Matches a whole img or embed tag whose sign attribute holds exactly this address,
        // followed by a quote, a blank, > or />; group 1, the tag, is then removed wherever it
        // appears.
        const std::string pattern = "(?i)(<(?:img|embed)\\b[^>]*?(?:" + signs + ")\\s*=\\s*['\"]?" +
                                    rules::EscapePatternText(address) + "(?=['\"\\s>]|/>)[^>]*>)";
        for (const auto& match : rules::RegexAllGroups(pattern, result, true))
            if (match.size() > 1) result = rules::ReplaceAllText(result, match[1], "");
    }
    return result;
}

// Addresses in the attributes of signs that match address_pattern (group 1), absolute ones only,
// each once.
void AddFilesFound(const std::string& signs, const std::string& address_pattern, bool by_extension,
                   const std::string& text, const rules::MatchHooks& hooks, std::vector<FoundFile>& files) {
    // The sign, an equals sign with optional blanks, and an optional quote come before the address
    // group.
    const std::string pattern = "(?i)(?:" + signs + ")\\s*=\\s*['\"]?" + address_pattern;
    for (const auto& match : rules::RegexAllGroups(pattern, text, true, hooks)) {
        if (match.size() < 2) continue;
        std::string address = rules::TrimBlanks(match[1]);
        // Relative addresses and those already in files are skipped, so the extension pass wins
        // over the filedownurl pass for the same address.
        if (!IsAbsoluteAddress(address) ||
            std::any_of(files.begin(), files.end(), [&address](const FoundFile& file) { return file.address == address; }))
            continue;
        files.push_back({std::move(address), by_extension});
    }
}

}  // namespace

std::vector<FoundFile> FindFileAddresses(const std::string& signs, const std::string& filetype,
                                         const std::string& filedownurl, const std::string& text,
                                         const rules::MatchHooks& hooks) {
    std::vector<FoundFile> files;
    // Without filedownsign no address can be found.
    if (rules::TrimBlanks(signs).empty()) return files;
    const std::string extensions = ExtensionAlternatives(filetype);
    // Extension matches are collected first and flagged by_extension; the filedownurl lines then
    // add only addresses not found yet.
    if (!extensions.empty())
        AddFilesFound(signs, "([^'\">]*\\.(?:" + extensions + "))(?=['\"\\s>]|/>)", true, text, hooks, files);
    for (const std::string& line : NonBlankLines(filedownurl))
        AddFilesFound(signs, "([^'\">]*" + rules::EscapePatternText(line) + "[^'\">]*)", false, text, hooks, files);
    return files;
}

// For 2009-03-07 with '/': mode 1 gives "200903/", 2 gives "200903/07/", 3 gives "2009/03/07/", 4
// gives "2009/0307/", and any other mode gives an empty text.
std::string DatedFolder(int mode, const rules::LocalTime& when, char separator) {
    const std::string year = std::to_string(when.year);
    const std::string month = TwoDigits(when.month);
    const std::string day = TwoDigits(when.day);
    const std::string s(1, separator);
    switch (mode) {
        case 1: return year + month + s;
        case 2: return year + month + s + day + s;
        case 3: return year + s + month + s + day + s;
        case 4: return year + s + month + day + s;
        default: return "";
    }
}

bool DownloadAttachments(StepContext& ctx, store::ArticleJob& article, const store::PlanRecord& plan,
                         const std::filesystem::path& base_folder, const rules::LocalTime& now) {
    Stage stage{ctx, article, plan};
    // name_time comes from the old posttime, before posttime is replaced by now.
    stage.name_time = NameTime(article.posttime);
    article.posttime = DateTimeText(now);

    std::string local = rules::TrimBlanks(plan.filepath);
    // Without filepath the files go to upload under base_folder; a trailing slash is added before
    // the dated part.
    if (local.empty()) local = (base_folder / "upload").string();
    if (!local.ends_with('/')) local += '/';
    local += DatedFolder(plan.ymdir, now, '/');
    article.local_folder = local;
    std::error_code ec;
    // Errors from the creation are not checked; only whether the folder exists afterwards decides.
    std::filesystem::create_directories(local, ec);
    if (!std::filesystem::is_directory(local, ec)) {
        stage.Log("错误：创建下载文件夹失败", Colour::red);
        return false;
    }
    stage.folder = local;
    // The remote folder uses the publish rule's ymupdir, which is set apart from the plan's ymdir
    // used locally.
    article.remote_folder = DatedFolder(article.post.ymupdir, now, '/');
    stage.display_base = article.post.URLfile;
    if (!stage.display_base.empty() && !stage.display_base.ends_with('/')) stage.display_base += '/';
    stage.display_base += article.remote_folder;

    // file_list is rebuilt from saved as comma-joined entries, also before a failed return, so
    // DeleteDownloadedFiles can still find what was saved.
    const auto finish = [&] {
        article.file_list.clear();
        for (const std::string& display : stage.saved) {
            const std::string entry = rules::TrimBlanks(display);
            if (entry.empty()) continue;
            if (!article.file_list.empty()) article.file_list += ",";
            article.file_list += entry;
        }
    };

    for (store::DataItem& item : article.items) {
        // Counting failures before this item lets the trim below act only on items that lost a
        // file.
        const std::size_t failed_before = stage.failed.size();
        if (item.has_files) {
            if (!stage.FilesInText(item)) {
                finish();
                return false;
            }
            // RemoveFailedTags gets every address that has failed so far, not only this item's.
            if (plan.delerrfile && !stage.failed.empty() && !rules::TrimBlanks(article.cj.filedownsign).empty())
                item.value = RemoveFailedTags(item.value, article.cj.filedownsign, stage.failed);
        } else if (item.is_file_url) {
            if (!stage.FilesByItemAddress(item)) {
                finish();
                return false;
            }
            // For address items each failed address is simply cut out of the text.
            if (plan.delerrfile)
                for (const std::string& address : stage.failed)
                    item.value = rules::ReplaceAllText(item.value, address, "");
        } else {
            continue;
        }
        // The pairs of all earlier items are applied too; the longest sources are replaced first
        // so that a shorter address inside a longer one cannot break it, and the stable sort keeps
        // fetch order among equal lengths.
        std::vector<std::pair<std::string, std::string>> pairs = stage.pairs;
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        for (const auto& [source, display] : pairs)
            item.value = rules::ReplaceAllTextNoCase(item.value, source, display);
        if (plan.delerrfile && item.trim && stage.failed.size() > failed_before)
            item.value = TrimMultipleValue(item.value);
    }
    finish();
    return true;
}

void DeleteDownloadedFiles(const store::ArticleJob& article) {
    // Nothing is removed unless downloads are on and both a folder and a file list exist.
    if (!article.cj.down || article.local_folder.empty() || article.file_list.empty()) return;
    std::error_code ec;
    const std::filesystem::path folder(article.local_folder);
    std::vector<std::string> entries;
    rules::SplitByText(article.file_list, ",", entries);
    for (const std::string& entry : entries) {
        // Only the file-name part of each display entry is used, and only names that
        // IsSafeFileName accepts are removed from the local folder.
        const std::string name = std::filesystem::path(rules::TrimBlanks(entry)).filename().string();
        if (net::IsSafeFileName(name)) std::filesystem::remove(folder / name, ec);
    }
    DeleteUnfinishedDownloads(article);
}

void DeleteUnfinishedDownloads(const store::ArticleJob& article) {
    if (article.local_folder.empty()) return;
    std::error_code ec;
    // Removes every regular file ending in ._tmp in the folder, not only this article's; errors
    // are ignored through ec.
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(article.local_folder), ec))
        if (file.is_regular_file(ec) && net::IsSafeFileName(file.path().filename().string()) &&
            file.path().filename().string().ends_with("._tmp"))
            std::filesystem::remove(file.path(), ec);
}

}  // namespace gw::engine
