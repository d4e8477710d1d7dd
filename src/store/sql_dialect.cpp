/*
 * Rewrites one statement from SQLite's dialect into PostgreSQL's in a single left-to-right pass
 * over the text. Rewriter copies quoted spans and comments as they are (double-quoted names
 * lowered), renumbers placeholders as $N, and renames the few functions and operators that differ.
 * While it writes, operand_start_ keeps where the last operand begins in the output, so a later
 * collate nocase can wrap it in lower(...). now() calls are cut out and their output positions
 * kept, and Run fills them all with one extra parameter once the highest placeholder number is
 * known.
 */
#include "store/sql_dialect.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace gw::store {
namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

class Rewriter {
public:
    explicit Rewriter(std::string_view in) : in_(in) {}

    PostgresStatement Run() {
        while (i_ < in_.size()) Step();
        PostgresStatement result;
        result.parameters = highest_;
        if (!now_at_.empty()) {
            result.now_parameter = highest_ + 1;
            const std::string now = "($" + std::to_string(result.now_parameter) + "::text)";
            // From the back, so each insertion leaves the earlier positions valid: "select now(),
            // ?" becomes "select ($2::text), $1" with parameters 1 and now_parameter 2.
            for (auto at = now_at_.rbegin(); at != now_at_.rend(); ++at) out_.insert(*at, now);
        }
        result.sql = std::move(out_);
        return result;
    }

private:
    void Step() {
        const char c = in_[i_];
        if (c == '\'' || c == '"') return CopyQuoted(c);
        if (c == '-' && Next(1) == '-') return CopyUntil("\n", 2);
        if (c == '/' && Next(1) == '*') return CopyUntil("*/", 2);
        if (c == '?') return Placeholder();
        // A colon in a :: cast, or one not followed by a name, is copied as it is, so "x::text"
        // stays.
        if (c == ':' && Next(1) != ':' && Previous() != ':' && IsWordChar(Next(1))) return NamedPlaceholder();
        if (c == '(') {
            // A call's operand starts at its function name.
            std::size_t start = out_.size();
            while (start > 0 && IsWordChar(out_[start - 1])) --start;
            open_.push_back(start);
        } else if (c == ')' && !open_.empty()) {
            operand_start_ = open_.back();
            open_.pop_back();
        }
        if (IsWordChar(c)) return Word();
        out_ += c;
        ++i_;
    }

    char Next(std::size_t ahead) const { return i_ + ahead < in_.size() ? in_[i_ + ahead] : '\0'; }
    char Previous() const { return i_ > 0 ? in_[i_ - 1] : '\0'; }

    // A doubled quote inside is part of the text; an unclosed quote runs to the end of the
    // statement.
    void CopyQuoted(char quote) {
        std::size_t end = i_ + 1;
        while (end < in_.size()) {
            if (in_[end] == quote) {
                if (end + 1 < in_.size() && in_[end + 1] == quote) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
        operand_start_ = out_.size();
        // The store's names are lower case on PostgreSQL (postgres_schema.h), while SQLite finds a
        // quoted "Urllist" whatever its case.
        out_ += quote == '"' ? Lower(in_.substr(i_, end - i_)) : std::string(in_.substr(i_, end - i_));
        i_ = end;
    }

    void CopyUntil(std::string_view close, std::size_t skip) {
        const std::size_t found = in_.find(close, i_ + skip);
        // An unclosed block comment is copied to the end.
        const std::size_t end = found == std::string_view::npos ? in_.size() : found + close.size();
        out_ += in_.substr(i_, end - i_);
        i_ = end;
    }

    // A bare ? takes one more than the highest number so far and ?NNN keeps its own, as SQLite
    // counts: "? ?5 ?" becomes "$1 $5 $6".
    void Placeholder() {
        std::size_t end = i_ + 1;
        while (end < in_.size() && std::isdigit(static_cast<unsigned char>(in_[end])) != 0) ++end;
        int number = 0;
        if (end > i_ + 1) {
            number = std::stoi(std::string(in_.substr(i_ + 1, end - i_ - 1)));
            highest_ = std::max(highest_, number);
        } else {
            number = ++highest_;
        }
        Emit(number, end);
    }

    void NamedPlaceholder() {
        std::size_t end = i_ + 1;
        while (end < in_.size() && IsWordChar(in_[end])) ++end;
        const std::string name(in_.substr(i_ + 1, end - i_ - 1));
        // The first use of a name takes the next number and later uses repeat it: ":a ? :a"
        // becomes "$1 $2 $1".
        auto [known, added] = named_.try_emplace(name, highest_ + 1);
        if (added) ++highest_;
        Emit(known->second, end);
    }

    void Emit(int number, std::size_t end) {
        // A placeholder counts as an operand for a following collate nocase.
        operand_start_ = out_.size();
        out_ += "$" + std::to_string(number);
        i_ = end;
    }

    // The position after optional spaces and then `text`, or npos.
    std::size_t After(std::size_t from, std::string_view text) const {
        while (from < in_.size() && IsSpace(in_[from])) ++from;
        // The text passed in is lower case, so the match ignores case.
        if (Lower(in_.substr(from, text.size())) != text) return std::string_view::npos;
        const std::size_t end = from + text.size();
        // A word must end there, not run on into a longer name.
        if (IsWordChar(text.back()) && end < in_.size() && IsWordChar(in_[end])) return std::string_view::npos;
        return end;
    }

    void Word() {
        std::size_t end = i_;
        while (end < in_.size() && IsWordChar(in_[end])) ++end;
        const std::string_view word = in_.substr(i_, end - i_);
        const std::string lower = Lower(word);
        // A qualified name (t.now) is a column, never a function.
        const bool qualified = Previous() == '.';
        std::size_t close = std::string_view::npos;
        // Spaces may stand between now, ( and ); the call leaves nothing in the output until Run.
        if (!qualified && lower == "now" && (close = After(end, "(")) != std::string_view::npos &&
            (close = After(close, ")")) != std::string_view::npos) {
            operand_start_ = out_.size();
            now_at_.push_back(out_.size());
            i_ = close;
            return;
        }
        // "name collate nocase = ?" becomes "lower(name) = $1": the spaces before collate are
        // dropped, lower( goes in at the operand's start and ) after it.
        if (!qualified && lower == "collate" && (close = After(end, "nocase")) != std::string_view::npos) {
            while (!out_.empty() && IsSpace(out_.back())) out_.pop_back();
            const std::size_t start = std::min(operand_start_, out_.size());
            out_.insert(start, "lower(");
            // A now() cut out inside the wrapped operand moves right with the inserted text.
            for (auto& at : now_at_) {
                if (at >= start) at += std::string_view("lower(").size();
            }
            out_ += ")";
            i_ = close;
            return;
        }
        // Only a call is renamed; a column named instr or ifnull is copied.
        if (!qualified && After(end, "(") != std::string_view::npos) {
            if (lower == "instr") return Replace("strpos", end);
            if (lower == "ifnull") return Replace("coalesce", end);
        }
        if (!qualified && lower == "like") return Replace("ilike", end);
        // An operand: a name, or the last part of a dotted one that started earlier.
        if (!qualified) operand_start_ = out_.size();
        out_ += word;
        i_ = end;
    }

    void Replace(std::string_view with, std::size_t end) {
        operand_start_ = out_.size();
        out_ += with;
        i_ = end;
    }

    std::string_view in_;
    std::size_t i_ = 0;
    std::string out_;
    int highest_ = 0;
    std::map<std::string, int> named_;
    // Output positions where a now() was cut out, in rising order.
    std::vector<std::size_t> now_at_;
    // Output positions where each open bracket's operand starts, innermost last.
    std::vector<std::size_t> open_;
    std::size_t operand_start_ = 0;
};

}  // namespace

PostgresStatement ToPostgres(std::string_view sqlite_sql) { return Rewriter(sqlite_sql).Run(); }

}  // namespace gw::store
