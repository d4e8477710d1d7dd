#include "rules/address.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "rules/blocks.h"
#include "rules/entities.h"
#include "rules/regex.h"
#include "rules/text.h"

namespace gw::rules {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A scheme of two or more characters and a colon: mailto:, javascript:, data: links are not
// paths to resolve. One letter and a colon is a drive.
bool HasScheme(std::string_view link) {
    if (link.empty() || !IsAsciiLetter(link[0])) return false;
    std::size_t i = 1;
    while (i < link.size() &&
           (IsAsciiLetter(link[i]) || IsAsciiDigit(link[i]) || link[i] == '+' || link[i] == '-' || link[i] == '.'))
        ++i;
    return i >= 2 && i < link.size() && link[i] == ':';
}

// Links no page address changes: absolute addresses, other schemes, drive paths.
bool KeptAsWritten(std::string_view link) { return IsAbsoluteUrl(link) || HasScheme(link) || IsLocalPath(link); }

bool IsPosixPath(std::string_view address) {
    return address.starts_with('/') && !address.starts_with("//");
}

std::string WithScheme(std::string_view address) {
    return IsAbsoluteUrl(address) ? std::string(address) : "http://" + std::string(address);
}

// Position of the host in an address with a scheme.
std::size_t HostStart(std::string_view url) { return url.find("://") + 3; }

// The page address as the resolving routines read it.
std::string CleanPage(std::string_view page_url) { return TrimBlanks(CleanUrlSlashes(page_url)); }

// The page address cut before the first of the given characters, with a / after a bare host.
std::string PageCutAt(std::string_view page, const char* stops) {
    std::string url = WithScheme(page);
    const std::size_t host = HostStart(url);
    url.resize(std::min(url.find_first_of(stops, host), url.size()));
    if (url.find('/', host) == std::string::npos) url += '/';
    return url;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", from);
        lines.emplace_back(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos) break;
        from = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

// TrimBlanks(text).empty() without copying the text: once the front is trimmed, whatever
// remains starts with a byte TrimBlanks keeps.
bool IsBlank(std::string_view text) {
    constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
    while (!text.empty()) {
        if (static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
        else if (text.starts_with(kFullWidthSpace)) text.remove_prefix(kFullWidthSpace.size());
        else return false;
    }
    return true;
}

bool HoldsException(std::string_view link, const std::vector<std::string>& exceptions) {
    for (const std::string& e : exceptions)
        if (FindText(e, link, false)) return true;
    return false;
}

}  // namespace

bool IsAbsoluteUrl(std::string_view address) {
    std::size_t i = 0;
    while (i < address.size() && (IsAsciiLetter(address[i]) || IsAsciiDigit(address[i]))) ++i;
    return i > 0 && address.substr(i).starts_with("://");
}

bool IsLocalPath(std::string_view address) {
    return address.size() >= 3 && IsAsciiLetter(address[0]) && address[1] == ':' &&
           (address[2] == '/' || address[2] == '\\');
}

bool IsLocalAddress(std::string_view address) {
    return IsLocalPath(address) || IsPosixPath(address) || StartsWithNoCase(address, "file:");
}

bool IsFetchableFromPage(std::string_view page_url, std::string_view link) {
    for (const std::string_view scheme : {"http://", "https://", "ftp://"})
        if (StartsWithNoCase(link, scheme)) return true;
    return IsLocalAddress(link) && IsLocalAddress(CleanPage(page_url));
}

std::string CleanUrlSlashes(std::string_view address) {
    std::string u = DecodeNumericEntities(address);
    // Every change below but the file: prefixes needs a backslash.
    if (u.find('\\') != std::string::npos) {
        u = ReplaceAllText(u, "\\/", "/");
        u = ReplaceAllText(u, "/\\", "/");
        // The query keeps its backslashes.
        const std::size_t q = std::min(u.find('?'), u.size());
        for (std::size_t i = 0; i < q; ++i)
            if (u[i] == '\\') u[i] = '/';
    }
    // A '?' fails every test of IsLocalPath, so testing past the query start changes nothing.
    constexpr std::string_view kLocalhost = "file://localhost/";
    constexpr std::string_view kNoHost = "file:///";
    if (u.starts_with(kLocalhost)) {
        // file://localhost/F:/x is the drive path F:/x; file://localhost/home/x is /home/x.
        const bool drive = IsLocalPath(std::string_view(u).substr(kLocalhost.size()));
        u.erase(0, kLocalhost.size() - (drive ? 0 : 1));
    } else if (u.starts_with(kNoHost) && IsLocalPath(std::string_view(u).substr(kNoHost.size()))) {
        u.erase(0, kNoHost.size());
    }
    return u;
}

std::string SiteRoot(std::string_view address) {
    const std::string u = CleanPage(address);
    if (IsLocalPath(u)) return u.substr(0, 2);
    if (IsPosixPath(u) || StartsWithNoCase(u, "file:")) return "file://";
    const std::string url = WithScheme(u);
    const std::size_t host = HostStart(url);
    const std::size_t end = std::min(url.find_first_of("/?#", host), url.size());
    if (TrimBlanks(std::string_view(url).substr(host, end - host)).empty()) return {};
    return TrimBlanks(std::string_view(url).substr(0, end));
}

// The directory comes from the path alone: a query such as ?path=a/b must not move it.
std::string BaseDir(std::string_view address) {
    const std::string u = CleanPage(address);
    if (IsLocalAddress(u)) return u.substr(0, u.rfind('/') + 1);
    const std::string path = PageCutAt(u, "?#");
    return path.substr(0, path.rfind('/') + 1);
}

namespace {

// What ResolveLink reads from a page address, kept for the last page of this thread: an
// article resolves thousands of links against one page, and each part costs several passes.
struct PageParts {
    std::string url;
    std::string page;  // CleanPage(url)
    bool local = false;
    std::optional<std::string> scheme_head, before_query, before_fragment, root, base;
};

PageParts& PartsOf(std::string_view page_url) {
    thread_local PageParts parts;
    thread_local bool filled = false;
    if (!filled || parts.url != page_url) {
        parts = PageParts{};
        parts.url = std::string(page_url);
        parts.page = CleanPage(page_url);
        parts.local = IsLocalAddress(parts.page);
        filled = true;
    }
    return parts;
}

template <typename Make>
const std::string& Part(std::optional<std::string>& slot, Make make) {
    if (!slot) slot = make();
    return *slot;
}

}  // namespace

std::string ResolveLink(std::string_view page_url, std::string_view link) {
    if (KeptAsWritten(link)) return std::string(link);
    PageParts& p = PartsOf(page_url);
    if (!p.local) {
        if (link.starts_with("//")) {
            return Part(p.scheme_head, [&] {
                       const std::string url = WithScheme(p.page);
                       return url.substr(0, url.find("://") + 1);
                   }) +
                   std::string(link);
        }
        if (link.starts_with('?')) return Part(p.before_query, [&] { return PageCutAt(p.page, "?#"); }) + std::string(link);
        if (link.starts_with('#')) return Part(p.before_fragment, [&] { return PageCutAt(p.page, "#"); }) + std::string(link);
    }
    if (link.starts_with('/')) return Part(p.root, [&] { return SiteRoot(p.page); }) + std::string(link);
    return Part(p.base, [&] { return BaseDir(p.page); }) + std::string(link);
}

std::string NormalizeUrlPath(std::string_view address, const MatchHooks& hooks) {
    const std::size_t q = address.find('?');
    // Without a backslash or a "/." before the query there is nothing to change.
    if (const std::string_view head = address.substr(0, q);
        head.find('\\') == std::string_view::npos && head.find("/.") == std::string_view::npos)
        return std::string(address);
    const std::string_view query = q == std::string_view::npos ? std::string_view() : address.substr(q);
    std::string r(address.substr(0, q));
    for (char& c : r)
        if (c == '\\') c = '/';
    std::string prefix;
    if (const std::size_t scheme_end = r.find("://"); scheme_end != std::string::npos) {
        prefix = r.substr(0, scheme_end + 3);
        r.erase(0, scheme_end + 3);
    }
    const std::size_t root = r.find('/');
    if (root == std::string::npos) return prefix + r + std::string(query);
    // Segment by segment, each kept one on a stack, so a long run of ../ costs no more than
    // its length. A segment that starts with a dot but is no ./ or ../ step (/.hidden, or a
    // /. or /.. at the very end) ends the work: it and the rest stay as written.
    std::string out = r.substr(0, root);
    std::vector<std::size_t> kept;  // where each kept segment's / stands in out
    std::size_t at = root;          // the / before the next segment
    while (at < r.size()) {
        const std::size_t next = r.find('/', at + 1);
        const std::size_t end = next == std::string::npos ? r.size() : next;
        const std::string_view segment = std::string_view(r).substr(at + 1, end - at - 1);
        if (!segment.starts_with('.')) {
            kept.push_back(out.size());
            out.append(r, at, end - at);
        } else if (next != std::string::npos && segment == ".") {
            if (hooks.yield) hooks.yield();  // ./ is dropped
        } else if (next != std::string::npos && segment == "..") {
            // ../ takes the segment before it away; above the root it is simply dropped
            if (hooks.yield) hooks.yield();
            if (!kept.empty()) {
                out.resize(kept.back());
                kept.pop_back();
            }
        } else {
            out.append(r, at, std::string::npos);
            break;
        }
        at = end;
    }
    return prefix + out + std::string(query);
}

bool ResolveUrlList(std::string_view page_url, std::string& list, const MatchHooks& hooks) {
    if (IsBlank(page_url) || IsBlank(list) || SiteRoot(page_url).empty()) return false;
    const bool local_page = IsLocalAddress(CleanPage(page_url));
    std::string joined;
    for (const std::string& line : Lines(list)) {
        std::string link = TrimBlanks(line);
        if (!link.empty() && !KeptAsWritten(link))
            link = NormalizeUrlPath(ResolveLink(page_url, link), hooks);
        if (!local_page && IsLocalAddress(link)) continue;
        joined += link + "\r\n";
    }
    list = ReplaceAllText(TrimBlanks(joined), "\r\n", kValueSeparator);
    return true;
}

bool FixItemUrls(std::string_view page_url, std::string& value, std::string_view url_attributes,
                 std::string_view exceptions, const MatchHooks& hooks) {
    if (url_attributes.empty() || IsBlank(page_url) || IsBlank(value) ||
        SiteRoot(page_url).empty())
        return false;
    std::vector<std::string> skip;
    for (const std::string& line : Lines(exceptions))
        if (std::string e = TrimBlanks(line); !e.empty()) skip.push_back(std::move(e));

    const std::string pattern =
        "(?:" + std::string(url_attributes) + R"()\s*=\s*(?:"|')?([^>"']+)(?:"|'| |/>|>)?)";
    // value stays untouched until the search is over.
    const std::string& subject = value;
    RegexSearch search(pattern, subject);
    std::string out;
    std::size_t copied = 0;
    while (search.Next()) {
        if (hooks.yield) hooks.yield();
        const RegexMatch& m = search.match();
        if (!m.took_part(1)) continue;
        const std::string link = TrimBlanks(m.group(subject, 1));
        if (KeptAsWritten(link) || HoldsException(link, skip)) continue;
        const std::string fixed = NormalizeUrlPath(ResolveLink(page_url, CleanUrlSlashes(link)), hooks);
        // Replace the group where it stands: its text may also occur in the attribute name.
        if (out.empty()) out.reserve(subject.size() + subject.size() / 2);
        out.append(subject, copied, m.offsets[2] - copied);
        out += fixed;
        copied = m.offsets[3];
    }
    ReportRegexFailure(search, pattern, hooks);
    if (search.status() == RegexStatus::CompileError) return false;
    if (copied > 0) {
        out.append(subject, copied);
        value = std::move(out);
    }
    return true;
}

}  // namespace gw::rules
