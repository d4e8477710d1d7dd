#include "net/download.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "net/http_client.h"
#include "net/proxy.h"
#include "net/transfer_limits.h"
#include "rules/address.h"
#include "rules/text.h"
#include "rules/url_encoding.h"
#include "store/file_copy.h"

namespace gw::net {
namespace {

namespace fs = std::filesystem;

// The temporary file sits in the target folder, and its path is also the key under which an FTP
// partial download is remembered.
constexpr const char* kTempSuffix = "._tmp";

void Log(const DownloadContext& ctx, const std::string& text, LogColour colour) {
    if (ctx.log) ctx.log(text, colour);
}

// Why a download failed, next to the caller's failure line.
bool Because(const DownloadContext& ctx, const std::string& cause) {
    // Always returns false, so a route can log its cause and fail in one statement; an empty cause
    // logs nothing.
    if (!cause.empty()) Log(ctx, "原因：" + cause, LogColour::red);
    return false;
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

constexpr const char* kUnusableName = "服务器给出的文件名不能用作本地文件名";

// The host of an address without www., lower-cased; empty when it names none.
std::string SiteHost(std::string_view address) {
    std::string root = rules::AsciiLower(rules::SiteRoot(address));
    const auto scheme = root.find("://");
    if (scheme == std::string::npos) return {};
    root.erase(0, scheme + 3);
    if (const auto at = root.rfind('@'); at != std::string::npos) root.erase(0, at + 1);
    if (const auto colon = root.find(':'); colon != std::string::npos) root.erase(colon);
    if (root.starts_with("www.")) root.erase(0, 4);
    return root;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The first four bytes of a file and its length.
std::string FirstBytes(const fs::path& path, long long& size) {
    std::error_code ec;
    const auto length = fs::file_size(path, ec);
    // A size that cannot be read counts as 0, which ExtFromMagic turns away, so no extension is
    // guessed from it.
    size = ec ? 0 : static_cast<long long>(length);
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return {};
    char buffer[4];
    // A file shorter than four bytes gives fewer bytes; a file that cannot be opened gives an
    // empty string.
    const size_t got = std::fread(buffer, 1, sizeof buffer, f.get());
    return std::string(buffer, got);
}

// Renames the finished temporary file into place; falls back to a copy. The temporary file is
// gone afterwards either way.
bool PutInPlace(const fs::path& temp, const fs::path& target) {
    std::error_code ec;
    // When the rename fails, the copy is tried instead; the temporary file is removed even after a
    // failed copy, so nothing is left to resume.
    fs::rename(temp, target, ec);
    if (!ec) return true;
    const bool copied = store::CopyFileContent(temp, target);
    fs::remove(temp, ec);
    return copied;
}

// The FTP memory of whoever owns the transfers; without an owner a download remembers nothing.
class SessionsOf {
public:
    // own_ is declared before sessions_, so it is constructed first and the reference can bind to
    // it; without shared sessions, whatever is remembered lives only as long as this object.
    explicit SessionsOf(const DownloadContext& ctx) : sessions_(ctx.control.ftp_sessions ? *ctx.control.ftp_sessions : own_) {}
    FtpSessions& operator*() { return sessions_; }
    FtpSessions* operator->() { return &sessions_; }

private:
    FtpSessions own_;
    FtpSessions& sessions_;
};

void ForgetPartial(const DownloadContext& ctx, const fs::path& temp) {
    if (ctx.control.ftp_sessions) ctx.control.ftp_sessions->ForgetPartial(temp.string());
}

// Local name of a file copied from a local path.
std::string LocalSourceName(const std::string& path, const std::string& given, int mode) {
    // NameAddExt keeps the given name and adds the source's extension when SaneExt accepts it,
    // NameRemote uses the source's own name, NameRemoteBase joins the source's base to the given
    // name's extension; any other mode keeps the given name.
    const std::string own = FileNameFromUrl(path);
    switch (mode) {
        case NameAddExt: return ShortenFileName(given + SaneExt(ExtFromUrl(own)));
        case NameRemote: return ShortenFileName(rules::FileNameSafe(own));
        case NameRemoteBase: return ShortenFileName(rules::FileNameSafe(StripExt(own) + SaneExt(ExtFromUrl(given))));
        default: return given;
    }
}

std::string LocalPathOf(const std::string& address) {
    if (!rules::StartsWithNoCase(address, "file:")) return address;
    std::string rest = address.substr(5);
    while (rest.starts_with("//")) rest.erase(0, 1);
    if (rules::StartsWithNoCase(rest, "/localhost/")) rest.erase(0, 10);
    return rules::UrlDecode(rest);
}

bool CopyLocalSource(const DownloadContext& ctx, const std::string& address, const fs::path& folder,
                     std::string& name, int mode) {
    const std::string path = LocalPathOf(address);
    const std::string local = LocalSourceName(path, name, mode);
    // The check runs on the derived name before anything is copied, and name is only overwritten
    // on success.
    if (!IsSafeFileName(local)) return Because(ctx, kUnusableName);
    if (!store::CopyFileContent(path, folder / local)) return Because(ctx, "无法复制本地文件 " + path);
    name = local;
    return true;
}

// The name the header probe finds for the final answer.
std::string NameFromHeader(const std::string& headers, const std::string& final_url, const std::string& given,
                           int mode) {
    std::string name = given;
    switch (mode) {
        // Extension sources are tried in order: the disposition file name, the Content-Type, then
        // the final URL after redirects. For example, given "report" with "Content-Type:
        // application/pdf" and no disposition name, the result is "report.pdf".
        case NameAddExt: {
            std::string e = SaneExt(ExtFromUrl(FileNameFromDisposition(headers)));
            if (e.empty()) e = ExtFromContentType(headers);
            if (e.empty()) e = SaneExt(ExtFromUrl(FileNameFromUrl(final_url)));
            name = given + e;
            break;
        }
        case NameRemote:
        case NameRemoteBase: {
            std::string n = FileNameFromDisposition(headers);
            // A server's name may carry folders: only its last segment names the file.
            if (const auto cut = n.find_last_of("/\\"); cut != std::string::npos) n.erase(0, cut + 1);
            if (n.empty()) n = FileNameFromUrl(final_url);
            if (mode == NameRemote) {
                if (ExtFromUrl(n).empty()) n += ExtFromContentType(headers);
            } else {
                // For example, remote "data.bin" with given "x.zip" gives "data.zip"; when there
                // is no remote name at all, the given name is used.
                n = n.empty() ? given : StripExt(n) + SaneExt(ExtFromUrl(given));
            }
            name = rules::FileNameSafe(n);
            break;
        }
        default: break;
    }
    return ShortenFileName(rules::StripExtQuery(name));
}

constexpr const char* kAnonymousPassword = "anonymous@gleanwright.invalid";

struct FtpAddress {
    std::string user = "anonymous";
    std::string password = kAnonymousPassword;
    std::string host;
    std::string port = "21";
    std::string file;  // folders included, without the leading /
};

// False when the address names no host or file, or has a user without a password.
bool SplitFtpAddress(const std::string& address, FtpAddress& out) {
    std::string rest = address.substr(6);
    if (const auto at = rest.find('@'); at != std::string::npos) {
        const std::string login = rest.substr(0, at);
        const auto colon = login.find(':');
        // A log-in part without a colon is refused, not sent with the anonymous password.
        if (colon == std::string::npos) return false;
        out.user = login.substr(0, colon);
        out.password = login.substr(colon + 1);
        rest.erase(0, at + 1);
    }
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return false;
    out.host = rest.substr(0, slash);
    out.file = rest.substr(slash + 1);
    if (const auto colon = out.host.find(':'); colon != std::string::npos) {
        out.port = out.host.substr(colon + 1);
        out.host.erase(colon);
    }
    // An all-digit test, which also refuses the empty port left by a trailing colon.
    const bool numeric_port = !out.port.empty() && out.port.find_first_not_of("0123456789") == std::string::npos;
    return !out.host.empty() && !out.file.empty() && numeric_port;
}

std::string FtpLocalName(const std::string& remote, const std::string& given, int mode) {
    const std::string own = FileNameFromUrl(remote);
    switch (mode) {
        case NameAddExt: return ShortenFileName(given + SaneExt(ExtFromUrl(own)));
        case NameRemote: return ShortenFileName(rules::FileNameSafe(own));
        case NameRemoteBase: return ShortenFileName(rules::FileNameSafe(StripExt(own) + SaneExt(ExtFromUrl(given))));
        default: return given;
    }
}

}  // namespace

// Escapes control bytes, space, bytes from 0x7F up, '#', '?' and '%', so the path cannot end early
// or read as an escape; '/' stays, so folders keep their meaning. For example, "a b#.txt" becomes
// "a%20b%23.txt".
std::string FtpPathPart(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '#' || c == '?' || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool FtpDownload(const DownloadContext& ctx, const std::string& address, const fs::path& folder, int mode,
                 std::string& name) {
    FtpAddress ftp;
    if (!rules::StartsWithNoCase(address, "ftp://") || !SplitFtpAddress(address, ftp))
        return Because(ctx, "FTP网址缺少主机、文件或密码");
    const std::string local = FtpLocalName(ftp.file, name, mode);
    if (!IsSafeFileName(local)) return Because(ctx, kUnusableName);

    const fs::path temp = folder / (local + kTempSuffix);
    SessionsOf sessions(ctx);
    const std::string server = FtpServerKey(ftp.host, ftp.port);
    long long resume_from = 0;
    {
        std::error_code ec;
        const auto size = fs::file_size(temp, ec);
        // A resume needs the same address remembered for this temporary path and a readable size.
        // A 40000-byte leftover, for example, sets resume_from to 40000 and opens the file for
        // appending; otherwise the file is truncated and the transfer starts from byte 0.
        if (sessions->PartialAddress(temp.string()) == address && !ec) resume_from = static_cast<long long>(size);
    }
    File file(std::fopen(temp.c_str(), resume_from > 0 ? "ab" : "wb"));
    if (!file) return Because(ctx, "无法创建临时文件 " + temp.string());

    HttpRequest request;
    request.url = "ftp://" + ftp.host + ":" + ftp.port + "/" + FtpPathPart(ftp.file);
    request.ftp_user = ftp.user;
    request.ftp_password = ftp.password;
    // Active mode is used unless the sessions record passive for this server; the flip after a
    // failed answer switches the mode for the next attempt.
    request.ftp_active = !sessions->Passive(server);
    request.ftp_resume_from = resume_from;
    request.timeout_seconds = ctx.settings.readtimeout;
    ApplyTransferLimits(request, ctx.settings.limits, TransferKind::file, resume_from);
    ConfigureProxy(request.proxy, ctx.settings, true);
    request.body_sink = [&file](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    };
    const HttpResponse response = RunExchange(request, ctx.control);
    // Flushing before the close turns a still-buffered write error into a failed download, not a
    // silently short file.
    const bool flushed = std::fflush(file.get()) == 0;
    file.reset();
    if (!response.completed || !response.error.empty() || !flushed) {
        if (response.limit == LimitHit::body_bytes) {
            // Nothing to resume: the file is already over its limit.
            sessions->ForgetPartial(temp.string());
            RemoveQuietly(temp);
        } else {
            // The temporary file is kept, so the next call for the same address appends from where
            // this one stopped.
            sessions->RememberPartial(temp.string(), address);
        }
        // A server that answered and took the log-in may not like this data-connection mode.
        if (response.status != 0 && response.status != 530) sessions->FlipPassive(server);
        return Because(ctx, flushed ? FailureCause(response) : "写入临时文件失败 " + temp.string());
    }
    sessions->ForgetPartial(temp.string());
    if (!PutInPlace(temp, folder / local)) return Because(ctx, "无法保存文件 " + (folder / local).string());
    name = local;
    return true;
}

std::string MaskFtpPassword(const std::string& address) {
    if (!rules::StartsWithNoCase(address, "ftp://")) return address;
    const auto at = address.find('@');
    const auto slash = address.find('/', 6);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return address;
    const auto colon = address.find(':', 6);
    if (colon == std::string::npos || colon > at) return address;
    return address.substr(0, colon + 1) + "******" + address.substr(at);
}

int HttpDownload(const DownloadContext& ctx, std::string& address, const std::string& referrer,
                 const fs::path& folder, std::string& name, int mode, const HttpDownloadOptions& options) {
    const std::string cleaned = rules::CleanUrlSlashes(address);
    // With no referrer, the file's own address stands in, so its site matches and the rule cookie
    // goes along.
    const std::string referrer_used = referrer.empty() ? cleaned : referrer;
    // Rule cookies belong to the rule's site, not to whatever host a file link names.
    const bool same_site = !SiteHost(cleaned).empty() && SiteHost(cleaned) == SiteHost(referrer_used);
    HttpRequest request = BuildRequest(ctx.net(), cleaned, referrer_used, same_site ? options.cookie : std::string(),
                                       options.switches, options.post ? HttpMethod::Post : HttpMethod::Get);
    // The bytes are the file: a gzipped answer would be stored gzipped.
    request.accept_gzip = false;
    if (options.post) request.body = options.post_data;
    ApplyTransferLimits(request, ctx.settings.limits, TransferKind::file);
    ConfigureProxy(request.proxy, ctx.settings, true);
    request.stop_at_ftp = true;

    // The probe: the final answer's header names the file.
    request.headers_only = true;
    // The same request is reused for the body exchange, so both carry the same headers, cookie,
    // method and limits; only headers_only and the sink change.
    const HttpResponse probe = RunExchange(request, ctx.control);
    if (probe.moved_to_ftp) {
        address = probe.final_url;
        return HttpMovedToFtp;
    }
    if (!probe.completed) {
        Because(ctx, FailureCause(probe));
        return HttpDownloadFailed;
    }
    const std::string resolved = NameFromHeader(probe.headers, probe.final_url, name, mode);
    if (!IsSafeFileName(resolved)) {
        Because(ctx, kUnusableName);
        return HttpDownloadFailed;
    }

    // The transfer, into the temporary file, which goes away again unless the file is whole.
    const fs::path temp = folder / (resolved + kTempSuffix);
    // The temporary file is about to be truncated, so an FTP partial remembered under this path
    // would no longer match its content.
    ForgetPartial(ctx, temp);
    File file(std::fopen(temp.c_str(), "wb"));
    if (!file) {
        Because(ctx, "无法创建临时文件 " + temp.string());
        return HttpDownloadFailed;
    }
    request.headers_only = false;
    request.body_sink = [&file](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    };
    const HttpResponse transfer = RunExchange(request, ctx.control);
    const bool flushed = std::fflush(file.get()) == 0;
    file.reset();
    // moved_to_ftp is checked again because the second exchange is a separate request; unlike FTP,
    // a failed HTTP transfer never keeps its temporary file.
    if (transfer.moved_to_ftp || !transfer.completed || !transfer.error.empty() || !flushed) {
        RemoveQuietly(temp);
        Because(ctx, flushed ? FailureCause(transfer) : "写入临时文件失败 " + temp.string());
        return HttpDownloadFailed;
    }

    long long size = 0;
    const std::string first = FirstBytes(temp, size);
    std::string final_name = resolved;
    // The content's first bytes overrule the header-based extension in NameAddExt and NameRemote
    // only. For example, "photo.php" whose body starts like a PNG becomes "photo.png".
    if (mode == NameAddExt || mode == NameRemote) {
        const std::string e = ExtFromMagic(first, size);
        if (!e.empty()) final_name = ChangeExt(resolved, e);
    }
    std::error_code ec;
    // When the name is taken, the given name gets this file's extension instead; for example,
    // given "pic7", a taken "logo.png" becomes "pic7.png".
    if (fs::exists(folder / final_name, ec)) final_name = ShortenFileName(ChangeExt(name, ExtFromUrl(final_name)));
    if (!IsSafeFileName(final_name) || !PutInPlace(temp, folder / final_name)) {
        RemoveQuietly(temp);
        Because(ctx, "无法保存文件 " + (folder / final_name).string());
        return HttpDownloadFailed;
    }
    name = final_name;
    return HttpDownloaded;
}

bool DownloadFile(const DownloadContext& ctx, const store::CollectionRule& rule, const std::string& address,
                  const std::string& referrer, std::string& name, int mode, const fs::path& folder) {
    // accessdelay is multiplied by 1000 for a wait in milliseconds; without a wait callback there
    // is no delay.
    if (rule.accessdelay > 0 && ctx.wait_pumping) ctx.wait_pumping(rule.accessdelay * 1000);
    Log(ctx, "执行：开始下载文件：\r\n      " + MaskFtpPassword(address), LogColour::black);
    std::string a = rules::DecodeSpecialLink(address);
    if (a.empty()) {
        Log(ctx, "状态：文件网址解码失败", LogColour::green);
        return false;
    }
    if (a != address) Log(ctx, "执行：文件网址解析：\r\n      " + MaskFtpPassword(a), LogColour::green);
    // Lower-casing here carries into every name later built from the given name, the collision
    // fallback included.
    name = rules::AsciiLower(name);

    const std::string cleaned = rules::CleanUrlSlashes(a);
    if (rules::IsLocalAddress(cleaned)) {
        // Only a page that is itself a local file may name local files.
        if (!rules::IsFetchableFromPage(referrer, cleaned)) return Because(ctx, "网页上的地址不能指向本地文件");
        return CopyLocalSource(ctx, cleaned, folder, name, mode);
    }
    if (rules::StartsWithNoCase(a, "ftp://")) return FtpDownload(ctx, a, folder, mode, name);

    HttpDownloadOptions options;
    options.switches = SwitchesOf(rule);
    options.cookie = rule.lgcookies;
    const std::string query = rules::QueryOf(a);
    // With usegetpost, a query that is not blank is sent as the POST body.
    if (rule.usegetpost && !rules::TrimBlanks(query).empty()) {
        options.post = true;
        options.post_data = query;
    }
    switch (HttpDownload(ctx, a, referrer, folder, name, mode, options)) {
        case HttpDownloaded: return true;
        // a now holds the redirect target, so the FTP attempt uses the address the server pointed
        // to.
        case HttpMovedToFtp: return FtpDownload(ctx, a, folder, mode, name);
        default: return false;
    }
}

void CloseFtpDownloads(FtpSessions* sessions) {
    CloseFtpConnections();
    // A null sessions pointer only closes the connections.
    if (sessions) sessions->ForgetPartials();
}

}  // namespace gw::net
