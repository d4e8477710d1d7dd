/*
 * Reads the update list text into an UpdateList. ReadUpdateList checks the outer shape, parses the
 * XML with pugixml and keeps the root's children whose ver is above the installed version. It
 * turns each one's downfiles children into UpdateFile records through ReadFile, which demands a
 * size, a SHA-256, an accepted address and an InstalledPathOf result. One file that fails these
 * checks makes the whole list BadFile, so no partial list is ever installed.
 */
#include "updater/update_list.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>

#include "net/update_manifest.h"
#include "rules/text.h"
#include "store/versions.h"

namespace gw::updater {

namespace fs = std::filesystem;

namespace {

// The list's texts were escaped once more than XML needs.
std::string Unescaped(const char* text) {
    // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and is not unescaped twice into "<".
    std::string value = text;
    for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                            std::pair{"&apos;", "'"}, std::pair{"&amp;", "&"}})
        value = rules::ReplaceAllText(value, entity, character);
    return value;
}

std::string ChildText(const pugi::xml_node& node, const char* name) { return Unescaped(node.child(name).text().get()); }

// Commas and surrounding blanks are dropped and negatives refused: " 1,234 " gives 1234, "-5"
// gives nothing.
std::optional<long long> WholeNumber(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    text = rules::TrimBlanks(text);
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0) return std::nullopt;
    return value;
}

// Only lower-case hex passes; ReadFile lowers the text first.
bool IsSha256(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NameOfAddress(const std::string& address) {
    std::string name = address.substr(address.rfind('/') + 1);
    return name.substr(0, name.find('?'));
}

bool IsSafeComponent(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos;
}

// Reads one file element; nothing when it cannot be installed safely.
std::optional<UpdateFile> ReadFile(const pugi::xml_node& node) {
    UpdateFile file;
    file.address = rules::TrimBlanks(Unescaped(node.text().get()));
    file.name = node.attribute("name").as_string();
    if (file.name.empty()) file.name = NameOfAddress(file.address);
    file.path = node.attribute("path").as_string();
    // Backslashes become "/" so InstalledPathOf has one separator to split on.
    std::replace(file.path.begin(), file.path.end(), '\\', '/');
    const auto size = WholeNumber(node.attribute("size").as_string());
    file.type = rules::AsciiLower(node.attribute("type").as_string());
    // A missing compress or umod attribute reads as 0.
    file.compress = node.attribute("compress").as_int(0);
    file.umod = node.attribute("umod").as_int(0) == 1;
    file.sha256 = rules::AsciiLower(rules::TrimBlanks(node.attribute("sha256").as_string()));
    // A size of zero is refused along with a missing one.
    if (file.name.empty() || !size || *size == 0 || !IsSha256(file.sha256) ||
        !net::IsTrustedUpdateAddress(file.address) || !InstalledPathOf(file))
        return std::nullopt;
    file.size = *size;
    return file;
}

}  // namespace

std::optional<fs::path> InstalledPathOf(const UpdateFile& file) {
    // The name must be a single component, never "." or "..".
    if (!IsSafeComponent(file.name) || file.name.find_first_of("/\\") != std::string::npos) return std::nullopt;
    // Empty parts are skipped, so "a//b/" gives a/b; a path "plugins/x" with name "p.dll" gives
    // plugins/x/p.dll.
    if (file.path.starts_with('/')) return std::nullopt;
    fs::path relative;
    std::size_t start = 0;
    while (start <= file.path.size()) {
        const std::size_t end = std::min(file.path.find('/', start), file.path.size());
        const std::string part = file.path.substr(start, end - start);
        if (!part.empty()) {
            if (!IsSafeComponent(part)) return std::nullopt;
            relative /= part;
        }
        start = end + 1;
    }
    return relative / file.name;
}

UpdateList ReadUpdateList(std::string_view text, const std::string& installed_ver) {
    UpdateList list;
    const std::string trimmed = rules::TrimBlanks(text);
    if (trimmed.empty()) {
        list.status = ListStatus::Empty;
        return list;
    }
    // A text that does not begin with "<?xml" and end with "</main>" keeps the default Invalid
    // status.
    if (!trimmed.starts_with("<?xml") || !trimmed.ends_with("</main>")) return list;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(trimmed.data(), trimmed.size());
    if (!parsed) {
        list.status = ListStatus::Unreadable;
        list.error = parsed.description();
        return list;
    }
    const pugi::xml_node root = document.document_element();
    std::vector<pugi::xml_node> newer;
    // Children are walked last to first and inserted at the front, so newer ends up in document
    // order; entries without ver are always kept.
    for (pugi::xml_node entry = root.last_child(); entry; entry = entry.previous_sibling()) {
        if (entry.type() != pugi::node_element) continue;
        const pugi::xml_attribute ver = entry.attribute("ver");
        if (ver && store::CompareVersions(ver.as_string(), installed_ver) <= 0) continue;
        // Only a ver that is a whole number raises highest; "1.2.3" does not parse and counts as
        // 0.
        if (ver) list.highest = std::max(list.highest, WholeNumber(ver.as_string()).value_or(0));
        newer.insert(newer.begin(), entry);
    }
    if (newer.empty()) {
        list.status = ListStatus::NoneNewer;
        return list;
    }
    for (const pugi::xml_node& entry : newer) {
        list.entries.push_back({ChildText(entry, "title"), ChildText(entry, "date"), ChildText(entry, "log")});
        for (const pugi::xml_node& downfiles : entry.children("downfiles")) {
            for (const pugi::xml_node& node : downfiles.children()) {
                if (node.type() != pugi::node_element) continue;
                // total counts every element child of downfiles, including those skipped or
                // deduplicated below.
                ++list.total;
                if (rules::AsciiLower(node.name()) != "file" || rules::TrimBlanks(node.text().get()).empty()) continue;
                const auto file = ReadFile(node);
                if (!file) {
                    list.status = ListStatus::BadFile;
                    return list;
                }
                // The first record for a path and name wins, which is the one from the earliest
                // newer entry in document order.
                const bool listed = std::any_of(list.files.begin(), list.files.end(), [&file](const UpdateFile& f) {
                    return f.path == file->path && f.name == file->name;
                });
                if (!listed) list.files.push_back(*file);
            }
        }
    }
    list.status = ListStatus::Newer;
    return list;
}

}  // namespace gw::updater
