#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace gw::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at p, or 0.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return 0;
    if (left < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

// The iconv descriptors of this thread, one per direction, opened once: a page or a form value
// is converted many times over in a step, and opening one costs more than a short conversion.
class Descriptors {
public:
    ~Descriptors() {
        for (const Entry& entry : entries_) iconv_close(entry.cd);
    }
    // Reset to the initial shift state.
    iconv_t Get(const char* from, const char* to) {
        for (const Entry& entry : entries_) {
            if (entry.from == from && entry.to == to) {
                iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
                return entry.cd;
            }
        }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::invalid_argument(std::string("unknown code page ") + from + " or " + to);
        entries_.push_back({from, to, cd});
        return cd;
    }

private:
    struct Entry {
        std::string from;
        std::string to;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

iconv_t Descriptor(const char* from, const char* to) {
    thread_local Descriptors descriptors;
    return descriptors.Get(from, to);
}

// One iconv conversion appended to out; on an input sequence the target cannot take, write
// `bad` and skip one input byte (or, for UTF-8 input, the whole character).
void ConvertInto(std::string& out, std::string_view in, iconv_t cd, std::string_view bad, bool utf8_input) {
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (true) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t rc = left ? iconv(cd, &src, &left, &dst, &room) : iconv(cd, nullptr, nullptr, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc != static_cast<std::size_t>(-1)) {
            if (left == 0) {
                // Flush any shift state (ISO-2022-JP), then stop.
                char* fdst = buffer;
                std::size_t froom = sizeof buffer;
                iconv(cd, nullptr, nullptr, &fdst, &froom);
                out.append(buffer, static_cast<std::size_t>(fdst - buffer));
                break;
            }
            continue;
        }
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): mark it and move on.
        out.append(bad);
        std::size_t skip = 1;
        if (utf8_input) {
            const std::size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(src), left);
            if (n) skip = n;
        }
        src += skip;
        left -= skip;
        if (left == 0) break;
    }
}

std::string Convert(std::string_view in, const char* from, const char* to, std::string_view bad, bool utf8_input) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 16);
    ConvertInto(out, in, Descriptor(from, to), bad, utf8_input);
    return out;
}

// The code page bytes of the characters from U+0800 to U+FFFF (three bytes of UTF-8, every
// Chinese character), each looked up once with iconv and kept for the thread: an article holds a
// few hundred different characters many times over. An entry is 0 before the look-up, else the
// length (1 or 2) in its top byte and the bytes below, or kLonger for the few that take more.
constexpr std::uint32_t kLonger = 0xFFFFFFFF;

std::vector<std::uint32_t>& CharacterTable(const char* codepage) {
    thread_local std::deque<std::pair<std::string, std::vector<std::uint32_t>>> tables;
    for (auto& [name, table] : tables)
        if (name == codepage) return table;
    tables.emplace_back(codepage, std::vector<std::uint32_t>(0x10000, 0));
    return tables.back().second;
}

std::uint32_t LookUpCharacter(iconv_t cd, std::string_view character) {
    std::string bytes;
    ConvertInto(bytes, character, cd, "?", true);
    if (bytes.empty() || bytes.size() > 2) return kLonger;
    const auto byte = [&bytes](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    return (static_cast<std::uint32_t>(bytes.size()) << 24) | (byte(0) << 8) | (bytes.size() == 2 ? byte(1) : 0);
}

// Code pages without shift states that write every character below U+0080 as that one byte:
// their ASCII stretches need no conversion.
bool KeepsAscii(std::string_view codepage) {
    for (const std::string_view name : {"GBK", "GB18030", "BIG5", "CP950", "CP936"}) {
        if (codepage.size() == name.size() &&
            std::equal(codepage.begin(), codepage.end(), name.begin(),
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

// Leading bytes below 0x80 from i on; eight at a time, as pages are mostly markup.
std::size_t AsciiRun(const unsigned char* p, std::size_t i, std::size_t size) {
    const std::size_t start = i;
    while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < size && p[i] < 0x80) ++i;
    return i - start;
}

// The common case of a well-formed sequence: a Chinese character, E1-EC or EE-EF and two
// continuation bytes, can be neither overlong nor a surrogate. Small enough to be inlined into
// the loops that walk runs of such characters.
inline bool IsPlainThreeByte(const unsigned char* p, std::size_t left) {
    return left >= 3 && p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED && (p[1] & 0xC0) == 0x80 &&
           (p[2] & 0xC0) == 0x80;
}

// Utf8SequenceLength with the common case first.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
    return IsPlainThreeByte(p, left) ? 3 : Utf8SequenceLength(p, left);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (i < size) {
        i += AsciiRun(p, i, size);
        while (IsPlainThreeByte(p + i, size - i)) i += 3;
        if (i == size || p[i] < 0x80) continue;
        const std::size_t n = Utf8SequenceLength(p + i, size - i);
        if (!n) return false;
        i += n;
    }
    return true;
}

// Copies well-formed stretches whole; each byte that starts no well-formed sequence becomes U+FFFD.
std::string LenientUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    std::size_t run = 0;
    while (i < bytes.size()) {
        i += AsciiRun(p, i, bytes.size());
        if (i == bytes.size()) break;
        const std::size_t n = SequenceLength(p + i, bytes.size() - i);
        if (n) {
            i += n;
        } else {
            out.append(bytes.substr(run, i - run));
            out.append(kReplacement);
            run = ++i;
        }
    }
    out.append(bytes.substr(run));
    return out;
}

std::string ToUtf8(std::string_view bytes, const char* codepage) {
    return Convert(bytes, codepage, "UTF-8", kReplacement, false);
}

namespace {

// FromUtf8 for a code page that keeps ASCII (KeepsAscii): markup and Latin text are copied, the
// characters between converted one by one, those of three bytes through the table. The input is
// checked on the way; false, with out unfinished, at the first byte that starts no well-formed
// sequence.
bool FromWellFormedUtf8(std::string_view text, const char* codepage, std::string& out) {
    iconv_t cd = Descriptor("UTF-8", codepage);
    std::vector<std::uint32_t>& table = CharacterTable(codepage);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Written in place: an ASCII byte or a character from the table takes no more room than it
    // had, so room for what is left to read always suffices; iconv's few conversions append,
    // and the room is made again after them.
    out.assign(size, '\0');
    char* to = out.data();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t ascii = AsciiRun(p, i, size);
        std::memcpy(to, p + i, ascii);
        to += ascii;
        i += ascii;
        if (i == size) break;
        // Characters of three bytes come from the table; a run of them goes without a call each.
        const auto from_table = [&](std::size_t at) {
            const std::uint32_t code = ((p[at] & 0x0Fu) << 12) | ((p[at + 1] & 0x3Fu) << 6) | (p[at + 2] & 0x3Fu);
            std::uint32_t& entry = table[code];
            if (entry == 0) entry = LookUpCharacter(cd, text.substr(at, 3));
            if (entry == kLonger) return false;
            *to++ = static_cast<char>((entry >> 8) & 0xFF);
            if (entry >> 24 == 2) *to++ = static_cast<char>(entry & 0xFF);
            return true;
        };
        while (IsPlainThreeByte(p + i, size - i) && from_table(i)) i += 3;
        if (i == size || p[i] < 0x80) continue;
        const std::size_t length = SequenceLength(p + i, size - i);
        if (length == 0) return false;
        if (length == 3 && from_table(i)) {
            i += 3;
            continue;
        }
        out.resize(static_cast<std::size_t>(to - out.data()));
        ConvertInto(out, text.substr(i, length), cd, "?", true);
        i += length;
        const std::size_t written = out.size();
        out.resize(written + (size - i));
        to = out.data() + written;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return true;
}

}  // namespace

std::string FromUtf8(std::string_view text, const char* codepage) {
    if (KeepsAscii(codepage)) {
        std::string out;
        // One pass over well-formed input; malformed input (seldom) is made well-formed first.
        if (!FromWellFormedUtf8(text, codepage, out)) FromWellFormedUtf8(LenientUtf8(text), codepage, out);
        return out;
    }
    std::string lenient;
    const std::string_view clean = IsValidUtf8(text) ? text : std::string_view(lenient = LenientUtf8(text));
    return Convert(clean, "UTF-8", codepage, "?", true);
}

std::string DecodeLegacyText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return LenientUtf8(bytes.substr(3));
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return ToUtf8(bytes, "GB18030");
}

}  // namespace gw::platform
