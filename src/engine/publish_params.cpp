/*
 * Turns an article's publish parameters into the form that is posted. AssembleParams lists the
 * account, file list and parameter lines; TreatParam translates each value, converts it, checks
 * title and content limits, and appends it wire-encoded to FormLines; Text joins the lines as
 * name=value pairs. Lower limits count every non-ASCII character as two, while upper limits count
 * each character as one.
 */
#include "engine/publish_params.h"

#include "engine/interface_reply.h"
#include "engine/translation.h"
#include "engine/work_log.h"
#include "rules/blocks.h"
#include "rules/code_pages.h"
#include "rules/text.h"
#include "rules/ubb.h"

#include <string_view>

namespace gw::engine {
namespace {

bool SameName(const std::string& a, const std::string& b) { return rules::AsciiLower(a) == rules::AsciiLower(b); }

struct Limits {
    std::size_t lower;
    std::size_t upper;
};

// Negative limits clamp to 0, so a lower limit of -5 rejects nothing and an upper limit of -5
// treats any non-empty text as too long.
std::size_t Limit(std::int32_t value) { return static_cast<std::size_t>(std::max(value, 0)); }

// NarrowLength(text) < least, read only as far as it takes: a content of some hundred KB against
// a lower limit of a few characters.
bool NarrowerThan(std::string_view text, std::size_t least) {
    std::size_t length = 0;
    // The scan stops once length reaches least. Example: a 3-byte character adds 2 at its lead
    // byte and 0 at its continuation bytes, then 'a' adds 1, giving 3.
    for (std::size_t i = 0; i < text.size() && length < least; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) ++length;
        else if ((c & 0xC0) != 0x80) length += 2;
    }
    return length < least;
}

// CharacterCount(text) > most; a text of no more bytes than that cannot have more characters.
bool MoreCharactersThan(std::string_view text, std::size_t most) {
    // Every character takes at least one byte, so a byte size within most already settles the
    // answer.
    if (text.size() <= most) return false;
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count > most) return true;
    return false;
}

void LengthFailure(EngineHost& host, const std::string& name, bool blank, bool cut_mode) {
    // An empty trimmed value gets the no-content message instead of the range message.
    if (blank) {
        host.WriteLog(Pane::Info, "状态：" + name + "无内容", Colour::red);
        host.WriteLog(Pane::Info, "提示：请检查并修改采集配置-数据项设置中参数" + name + "所对应数据项的采集规则或关联整理组",
                      Colour::green);
        return;
    }
    host.WriteLog(Pane::Info, "状态：" + name + (cut_mode ? "的字数小于发布设置" : "的字数大于或小于发布设置"), Colour::red);
    host.WriteLog(Pane::Info, "提示：1.请检查发布规则-基本设置中的" + name + "字数范围设置", Colour::green);
    host.WriteLog(Pane::Info,
                  "提示：2.请参考信息栏-分析数据窗内容检查采集配置-数据项设置中参数" + name + "所对应数据项的采集规则或关联整理组",
                  Colour::green);
}

}  // namespace

void FormLines::Set(const std::string& name, const std::string& value) {
    // Names match ignoring ASCII case, and the first match is overwritten, so setting a name again
    // replaces it instead of adding another line; a new name goes at the end.
    for (auto& line : lines)
        if (SameName(line.first, name)) {
            line.second = value;
            return;
        }
    lines.emplace_back(name, value);
}

std::string FormLines::Text() const {
    // Sized first: the content's line alone is some hundred KB once encoded.
    std::size_t size = 0;
    // Each line adds '=' and CRLF, which are the 3 bytes beyond the name and the value.
    for (const auto& [name, value] : lines) size += name.size() + value.size() + 3;
    std::string text;
    text.reserve(size);
    for (const auto& [name, value] : lines) text.append(name).append("=").append(value).append("\r\n");
    return text;
}

Account SplitAccount(const std::string& line) {
    Account account;
    account.line = line;
    // Example: "bob=p=1" gives user bob and password "p=1"; plain "bob" gives that user with an
    // empty password and has_password false.
    const std::size_t equals = line.find('=');
    account.user = line.substr(0, equals);
    if (equals != std::string::npos) {
        account.password = line.substr(equals + 1);
        account.has_password = true;
    }
    return account;
}

std::vector<std::string> AccountLines(const std::string& userlist) {
    std::vector<std::string> raw, lines;
    // CRLF is folded to LF so that both line endings split alike; blank lines are dropped.
    rules::SplitByText(rules::ReplaceAllText(userlist, "\r\n", "\n"), "\n", raw);
    for (const std::string& line : raw) {
        std::string trimmed = rules::TrimBlanks(line);
        if (!trimmed.empty()) lines.push_back(std::move(trimmed));
    }
    return lines;
}

std::string ShownValue(const store::PublishRule& post, const std::string& name, const std::string& value) {
    // The value is masked only when a password parameter name is set and matches.
    return !post.ppsw.empty() && SameName(name, post.ppsw) ? std::string("******") : value;
}

AssembledParams AssembleParams(const store::ArticleJob& article, rules::RandomEngine& random) {
    const store::PublishRule& post = article.post;
    AssembledParams params;
    const std::vector<std::string> accounts = AccountLines(post.userlist);
    // An account is drawn at random only when both name parameters are set and an account exists.
    // The user line precedes the password line, and a line without '=' sends the user alone.
    if (!post.puser.empty() && !post.ppsw.empty() && !accounts.empty()) {
        const Account account =
            SplitAccount(accounts[std::uniform_int_distribution<std::size_t>(0, accounts.size() - 1)(random)]);
        params.account_line = account.line;
        params.lines.emplace_back(post.puser, account.user);
        if (account.has_password) params.lines.emplace_back(post.ppsw, account.password);
    }
    // Line order is account, file list, then the article's parameters as given, with duplicates
    // kept.
    if (!post.pfiles.empty()) params.lines.emplace_back(post.pfiles, article.file_list);
    for (const store::PublishParam& param : article.post_params) params.lines.emplace_back(param.name, param.value);
    return params;
}

std::size_t NarrowLength(const std::string& text) {
    std::size_t length = 0;
    // The count matches NarrowerThan but covers the whole text.
    for (const unsigned char c : text) {
        if (c < 0x80) ++length;
        else if ((c & 0xC0) != 0x80) length += 2;
    }
    return length;
}

bool TreatParam(StepContext& ctx, const store::ArticleJob& article, const std::string& name, std::string value,
                FormLines& form) {
    EngineHost& host = ctx.host;
    const store::PublishRule& post = article.post;
    const bool is_title = !post.ptitle.empty() && SameName(name, post.ptitle);
    const bool is_content = !post.pcontent.empty() && SameName(name, post.pcontent);

    bool translated = false;
    if (TranslatesParam(post, name)) {
        // The title's translated flag comes from the article, and its value is not translated
        // here.
        if (is_title) {
            translated = article.title_translated;
        } else {
            value = TranslateForArticle(ctx, article, value, translated);
            if (is_content) {
                BlankLine(host, Pane::codeview_fx);
                host.WriteLog(Pane::codeview_fx, std::string(">>") + "正文" + "翻译结果：", Colour::blue);
                host.WriteLog(Pane::codeview_fx, value, Colour::black);
                BlankLine(host, Pane::codeview_fx);
            }
        }
    }
    // UBB conversion and line-break removal happen before the length check, so the limits apply to
    // the text as it is sent.
    if (post.isubb) value = rules::TrimBlanks(rules::HtmlToUbb(value));
    if (!post.iscrlf) rules::ReplaceAllTextInPlace(value, "\r\n", "");

    if (is_title || is_content) {
        const Limits limits = is_title ? Limits{Limit(post.Len_t_s), Limit(post.Len_t_l)}
                                       : Limits{Limit(post.Len_c_s), Limit(post.len_c_l)};
        const std::string_view trimmed = rules::BlankTrimmed(value);
        // The limits measure the blank-trimmed text. A cut value is built from that trimmed text,
        // so cutting also drops the surrounding blanks.
        const bool too_short = NarrowerThan(trimmed, limits.lower);
        const bool too_long = MoreCharactersThan(trimmed, limits.upper);
        // A value that is too short always fails, while one that is too long fails only outside
        // cut mode.
        if (too_short || (too_long && !post.iscut)) {
            LengthFailure(host, name, trimmed.empty(), post.iscut);
            return false;
        }
        if (too_long) value = CutCharacters(trimmed, limits.upper);
    }

    rules::SeparatorsToLinesInPlace(value);
    if (host.ShowsPane(Pane::codeview_post))
        host.WriteLog(Pane::codeview_post, name + "=" + ShownValue(post, name, value), Colour::black);
    // A code page conversion works on the trimmed texts; without one they go as they are.
    const bool converted = post.codepage != 0;
    // Only the value carries the translated flag into WireValue; the name is always encoded as
    // untranslated.
    form.lines.emplace_back(WireValue(false, post.codepage, converted ? rules::BlankTrimmed(name) : name),
                            WireValue(translated, post.codepage, converted ? rules::BlankTrimmed(value) : value));
    return true;
}

}  // namespace gw::engine
