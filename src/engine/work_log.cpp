#include "engine/work_log.h"

#include "rules/text.h"
#include "store/connection.h"
#include "store/loaders.h"

namespace gw::engine {

std::string LogTime() { return store::Now(); }

void BlankLine(EngineHost& host, Pane pane) { host.WriteLog(pane, "", Colour::black); }

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string CutCharacters(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

std::string FirstLineFound(std::string_view text, std::string_view lines) {
    for (const std::string& line : store::ColumnLines(lines)) {
        if (rules::TrimBlanks(line).empty()) continue;
        if (rules::FindText(line, text, false) != 0) return line;
    }
    return {};
}

bool HasLines(std::string_view lines) {
    for (const std::string& line : store::ColumnLines(lines))
        if (!rules::TrimBlanks(line).empty()) return true;
    return false;
}

std::string HideAddressPasswords(std::string_view text) {
    std::string shown;
    std::size_t from = 0;
    while (true) {
        const std::size_t scheme = text.find("://", from);
        if (scheme == std::string_view::npos) break;
        const std::size_t start = scheme + 3;
        // The authority ends at the first character that cannot be in it.
        std::size_t end = start;
        while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
               static_cast<unsigned char>(text[end]) > ' ' && text[end] != '"' && text[end] != '\'' &&
               text[end] != '<' && text[end] != '>')
            ++end;
        const std::string_view authority = text.substr(start, end - start);
        const std::size_t at = authority.rfind('@');
        const std::size_t colon = at == std::string_view::npos ? at : authority.substr(0, at).find(':');
        shown.append(text.substr(from, start - from));
        if (colon != std::string_view::npos && colon + 1 < at) {
            shown.append(authority.substr(0, colon + 1)).append("******").append(authority.substr(at));
        } else {
            shown.append(authority);
        }
        from = end;
    }
    shown.append(text.substr(from));
    return shown;
}

}  // namespace gw::engine
