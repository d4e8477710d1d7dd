/*
 * Works out an article job's data item values. RunTitleItem matches, decodes, fixes addresses in,
 * cleans and rewrites the title, checks it for keywords and sensitive words, and checks its
 * length; RunTitleTranslation may then translate it and either enforce or cut its length.
 * RunOtherItems first fills the raw value of every published item, calls CollectPaging, and then
 * gives each item other than the title the same treatment in a second pass. A multiple value is
 * made of pieces joined by "#-0-#", and both trimming helpers split on it.
 */
#include "engine/data_items.h"

#include "engine/item_cleaning.h"
#include "engine/paging.h"
#include "engine/rewrite_request.h"
#include "engine/translation.h"
#include "engine/wait_pumping.h"
#include "engine/work_log.h"
#include "rules/address.h"
#include "rules/blocks.h"
#include "rules/entities.h"
#include "rules/match.h"
#include "rules/text.h"

namespace gw::engine {
namespace {

// Five characters long; the "from = at + 5" steps in the splitting loops depend on that length.
constexpr const char* kSeparator = "#-0-#";
constexpr const char* kTitle = "标题";
constexpr const char* kContent = "正文";

// The first hook pumps the host during long matches, and the second writes rule warnings in purple
// to the Info pane. Both hold host by reference, so the hooks must not outlive it.
rules::MatchHooks HooksOf(EngineHost& host) {
    return {[&host] { host.Pump(); },
            [&host](const std::string& why) { host.WriteLog(Pane::Info, "警告：" + why, Colour::purple); }};
}

void Show(EngineHost& host, const std::string& header, const std::string& value) {
    host.WriteLog(Pane::codeview_fx, header, Colour::blue);
    host.WriteLog(Pane::codeview_fx, value, Colour::black);
    BlankLine(host, Pane::codeview_fx);
}

// A page level of 0 or below, or one past the collected pages, gives the shared empty text. The
// static object keeps the returned reference valid after the call.
const std::string& PageText(const store::ArticleJob& article, const store::DataItem& item) {
    static const std::string none;
    if (item.page_level <= 0 || static_cast<std::size_t>(item.page_level) >= article.page_texts.size()) return none;
    return article.page_texts[item.page_level];
}

// Out of range levels fall back to the article's own link, so addresses are then resolved against
// the article page.
std::string PageUrl(const store::ArticleJob& article, const store::DataItem& item) {
    if (item.page_level <= 0 || static_cast<std::size_t>(item.page_level) >= article.page_urls.size())
        return article.link;
    return article.page_urls[item.page_level];
}

bool Blank(std::string_view value) { return rules::BlankTrimmed(value).empty(); }

// Trimmed at both ends, and no white space around a separator.
std::string TrimTitleValue(const std::string& value) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = value.find(kSeparator, from);
        // When no separator is left, at is npos and substr takes the rest of the value. " a #-0-#
        // b " becomes "a#-0-#b"; unlike TrimMultipleValue, empty pieces are kept here.
        pieces.push_back(rules::TrimBlanks(value.substr(from, at == std::string::npos ? at : at - from)));
        if (at == std::string::npos) break;
        from = at + 5;
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? kSeparator : "") + pieces[i];
    return rules::TrimBlanks(out);
}

// Writes its two hints only when empty is true.
void FailLengthHints(EngineHost& host, bool empty) {
    if (empty) {
        host.WriteLog(Pane::Info, std::string("状态：") + kTitle + "无内容", Colour::red);
        host.WriteLog(Pane::Info, std::string("提示：请检查并修改采集配置-数据项设置中") + kTitle + "数据项的采集规则或关联整理组",
                      Colour::green);
    }
}

// Returns the first item with that name, or nullptr when the article has none.
store::DataItem* FindItem(store::ArticleJob& article, const std::string& name) {
    for (auto& item : article.items)
        if (item.name == name) return &item;
    return nullptr;
}

}  // namespace

// A non-zero result from FindText means the rule contains the <%content%> tag.
bool IsPageRule(const std::string& rule) { return rules::FindText("<%content%>", rule, false) != 0; }

std::string ItemValueFromPage(const store::DataItem& item, const std::string& page, const rules::MatchHooks& hooks) {
    return rules::ExtractItemValue(item.rule, page, item.multiple, hooks);
}

// Drops the pieces that are empty after trimming: "a #-0-#  #-0-# b" becomes "a#-0-#b", and a
// value holding only separators becomes empty.
std::string TrimMultipleValue(const std::string& value) {
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = value.find(kSeparator, from);
        const std::string piece = rules::TrimBlanks(value.substr(from, at == std::string::npos ? at : at - from));
        if (!piece.empty()) out += (out.empty() ? "" : kSeparator) + piece;
        if (at == std::string::npos) break;
        from = at + 5;
    }
    return out;
}

StageResult RunTitleItem(StepContext& ctx, store::ArticleJob& article) {
    EngineHost& host = ctx.host;
    const rules::MatchHooks hooks = HooksOf(host);
    store::DataItem* item = FindItem(article, kTitle);
    if (!item) {
        host.WriteLog(Pane::Info, std::string("提示：缺少") + kTitle + "数据项", Colour::red);
        return StageResult::failed;
    }
    std::string value;
    // A title item with a rule is matched against the page text of its page level. Without a rule,
    // the title taken from the list is kept.
    if (!Blank(item->rule)) {
        host.WriteLog(Pane::Info, "状态：更新文章标题", Colour::black);
        value = ItemValueFromPage(*item, PageText(article, *item), hooks);
        host.WriteLog(Pane::codeview_fx, std::string(">>") + kTitle + "分析结果", Colour::blue);
        if (Blank(value)) {
            host.WriteLog(Pane::codeview_fx, "无匹配结果，请检查数据项采集规则", Colour::red);
        } else {
            host.WriteLog(Pane::codeview_fx, value, Colour::black);
        }
        BlankLine(host, Pane::codeview_fx);
    } else {
        value = article.title;
        host.WriteLog(Pane::Info, "状态：沿用列表标题", Colour::black);
    }
    if (!Blank(value)) {
        if (item->decode) value = rules::DecodeEscapedText(value);
        rules::FixItemUrls(PageUrl(article, *item), value, article.cj.urlattr, article.cj.ljxzlw, hooks);
        Show(host, std::string(">>") + kTitle + "网址修正补全结果：", value);
        value = CleanItemValue(article, item->cleaning_group, value, ctx.settings.istrimrule);
        Show(host, std::string(">>") + kTitle + "整理结果：", value);
        // Decoding runs on both sides of cleaning, so escapes are turned into text both in the raw
        // match and in the cleaned value.
        if (item->decode) value = rules::DecodeEscapedText(value);
        if (item->rewrite && RewriteWanted(article.key)) {
            value = RequestRewrite(ctx, article.key, value);
            Show(host, std::string(">>") + kTitle + "数据项伪原创结果：", value);
        }
        if (!Blank(value)) {
            // A non-empty keyword list that the title does not match fails the stage. A sensitive
            // word found in the title gives word instead.
            if (HasLines(article.key.key_title) && FirstLineFound(value, article.key.key_title).empty()) {
                host.WriteLog(Pane::Info, std::string("提示：") + kTitle + "未包含关键词", Colour::red);
                return StageResult::failed;
            }
            const std::string word = FirstLineFound(value, article.key.mg_title);
            if (!word.empty()) {
                host.WriteLog(Pane::Info, std::string("提示：") + kTitle + "含有敏感词 “" + word + "”", Colour::red);
                return StageResult::word;
            }
            // Trimming runs only after the word checks have passed, and only on a non-blank value.
            if (item->trim) value = TrimTitleValue(value);
        }
    }
    // Separators become line breaks before the value is stored, and the length is counted on that
    // stored form.
    rules::SeparatorsToLinesInPlace(value);
    item->value = value;
    const std::size_t length = CharacterCount(value);
    // With iscut on, any length passes here, and RunTitleTranslation checks and cuts the title
    // later. Negative bounds count as 0. With Len_t_s 5 and Len_t_l 80, a 3-character title fails;
    // a Len_t_l of 0 without iscut fails every non-empty title.
    if (article.post.iscut ||
        (length >= static_cast<std::size_t>(std::max(article.post.Len_t_s, 0)) &&
         length <= static_cast<std::size_t>(std::max(article.post.Len_t_l, 0)))) {
        // article.title is replaced only when the title passes.
        article.title = value;
        return StageResult::passed;
    }
    // A value of blanks only is not empty, so it gets the length message and not the "no content"
    // hints.
    if (!value.empty()) {
        host.WriteLog(Pane::Info, std::string("状态：") + kTitle + "字数大于或小于发布设置", Colour::red);
        host.WriteLog(Pane::Info, std::string("提示：1.请检查发布规则-基本设置中的") + kTitle + "字数范围设置", Colour::green);
        host.WriteLog(Pane::Info,
                      std::string("提示：2.请参考信息栏-分析数据窗内容检查采集规则-数据项设置中的") + kTitle +
                          "数据项采集规则以及它的关联整理组",
                      Colour::green);
    } else {
        FailLengthHints(host, true);
    }
    return StageResult::failed;
}

StageResult RunTitleTranslation(StepContext& ctx, store::ArticleJob& article) {
    EngineHost& host = ctx.host;
    const store::PublishRule& post = article.post;
    if (TranslatesParam(post, post.ptitle)) {
        bool translated = false;
        const std::string result = TranslateForArticle(ctx, article, article.title, translated);
        // Translation can run long, so a stop requested meanwhile ends the stage before its result
        // is used.
        if (ctx.state.StopFlag) return StageResult::stopped;
        Show(host, std::string(">>") + kTitle + "翻译结果：", result);
        // The length is measured on the trimmed result, but the untrimmed result is what gets
        // stored.
        const std::size_t length = CharacterCount(rules::TrimBlanks(result));
        if (!post.iscut && (length < static_cast<std::size_t>(std::max(post.Len_t_s, 0)) ||
                            length > static_cast<std::size_t>(std::max(post.Len_t_l, 0)))) {
            host.WriteLog(Pane::Info, std::string("状态：翻译后的") + kTitle + "字数大于或小于发布设置", Colour::red);
            host.WriteLog(Pane::Info,
                          std::string("提示：请检查发布规则-基本设置中的") + kTitle + "字数范围设置或查看信息栏-采集源码了解翻译信息",
                          Colour::green);
            article.error_code = 3;
            return StageResult::failed;
        }
        article.title = result;
        article.title_translated = translated;
    }
    // With iscut, a title shorter than Len_t_s still fails, and a longer one is cut to Len_t_l
    // characters; with Len_t_l 30, a 45-character title keeps its first 30.
    if (post.iscut) {
        const std::string title = rules::TrimBlanks(article.title);
        if (CharacterCount(title) < static_cast<std::size_t>(std::max(post.Len_t_s, 0))) {
            if (!title.empty()) {
                host.WriteLog(Pane::Info, std::string("状态：") + kTitle + "字数小于发布设置", Colour::red);
                host.WriteLog(Pane::Info,
                              std::string("提示：1.请检查发布规则-基本设置中的") + kTitle + "字数范围设置或查看信息栏-采集源码了解翻译信息",
                              Colour::green);
                host.WriteLog(Pane::Info, "提示：2.请查看信息栏-分析数据了解标题采集情况，以确认采集配置标题数据项设置正确",
                              Colour::green);
                host.WriteLog(Pane::Info, "提示：3.请查看信息栏-发送代码了解标题参数情况，以确认发布配置标题参数设置正确",
                              Colour::green);
            } else {
                FailLengthHints(host, true);
            }
            article.error_code = 3;
            return StageResult::failed;
        }
        article.title = CutCharacters(article.title, static_cast<std::size_t>(std::max(post.Len_t_l, 0)));
    }
    return StageResult::passed;
}

StageResult RunOtherItems(StepContext& ctx, store::ArticleJob& article) {
    EngineHost& host = ctx.host;
    const rules::MatchHooks hooks = HooksOf(host);
    host.WriteLog(Pane::Info, "执行：数据项分析开始", Colour::black);
    // First pass: raw values only. A published title item simply takes the working title.
    for (auto& item : article.items) {
        if (!item.published) continue;
        WaitPumping(host, ctx.state, 1);
        if (ctx.state.StopFlag) return StageResult::stopped;
        if (item.name == kTitle) {
            item.value = article.title;
            continue;
        }
        // These two items start from the thumbnail and the article address, and keep them when
        // their rule is blank; a rule replaces them.
        if (item.name == "缩略图") {
            item.value = article.litpic;
        } else if (item.name == "文章网址") {
            item.value = article.link;
        }
        if (Blank(item.rule)) continue;
        // A rule without <%content%> is handed an empty page, and the value comes from the rule
        // itself.
        if (!IsPageRule(item.rule)) {
            item.value = ItemValueFromPage(item, {}, hooks);
        } else {
            const std::string& page = PageText(article, item);
            // A page that was not collected gives an empty value without running the match.
            item.value = page.empty() ? std::string() : ItemValueFromPage(item, page, hooks);
        }
    }
    // Runs after every raw value is in place and before any value is cleaned.
    CollectPaging(ctx, article);

    // Second pass; the title was already processed by RunTitleItem.
    for (auto& item : article.items) {
        if (!item.published || item.name == kTitle) continue;
        WaitPumping(host, ctx.state, 1);
        if (ctx.state.StopFlag) return StageResult::stopped;
        std::string& value = item.value;
        const bool has_rule = !Blank(item.rule);
        host.WriteLog(Pane::codeview_fx, ">>" + item.name + "数据项分析结果：", Colour::blue);
        // "No match" is reported only for an item that has a rule; a blank value without a rule is
        // printed as it is.
        if (Blank(value) && has_rule) {
            host.WriteLog(Pane::codeview_fx, "无匹配结果，请检查数据项采集规则", Colour::red);
        } else {
            host.WriteLog(Pane::codeview_fx, value, Colour::black);
        }
        BlankLine(host, Pane::codeview_fx);
        if (!Blank(value) && item.decode) value = rules::DecodeEscapedText(value);
        value = CleanItemValue(article, item.cleaning_group, value, ctx.settings.istrimrule);
        Show(host, ">>" + item.name + "数据项整理结果：", value);
        const std::string empty_message = "提示：有不允许空值的数据项 [" + item.name + "] 整理结果为空";
        // A required item is checked after cleaning here, and again after trimming at the end of
        // the loop.
        if (value.empty() && item.not_empty) {
            host.WriteLog(Pane::Info, empty_message, Colour::red);
            return StageResult::failed;
        }
        if (!Blank(value) && item.decode) value = rules::DecodeEscapedText(value);
        // For file address items, the pieces become CRLF-separated lines and are resolved as a
        // list. The value is replaced only when ResolveUrlList succeeds.
        if (item.is_file_url) {
            std::string list = rules::ReplaceAllText(value, kSeparator, "\r\n");
            if (rules::ResolveUrlList(PageUrl(article, item), list, hooks)) value = list;
        } else {
            rules::FixItemUrls(PageUrl(article, item), value, article.cj.urlattr, article.cj.ljxzlw, hooks);
        }
        Show(host, ">>" + item.name + "数据项网址修正补全结果：", value);
        if (!Blank(value) && item.rewrite && RewriteWanted(article.key)) {
            value = RequestRewrite(ctx, article.key, value);
            Show(host, ">>" + item.name + "数据项伪原创结果：", value);
        }
        // Unlike the title, content that lacks a keyword gives word rather than failed.
        if (item.name == kContent && !Blank(value)) {
            if (HasLines(article.key.key_content) && FirstLineFound(value, article.key.key_content).empty()) {
                host.WriteLog(Pane::Info, "提示：文章正文未含有关键词", Colour::red);
                return StageResult::word;
            }
            const std::string word = FirstLineFound(value, article.key.mg_content);
            if (!word.empty()) {
                host.WriteLog(Pane::Info, "提示：文章正文含有敏感词 “" + word + "”", Colour::red);
                return StageResult::word;
            }
        }
        // Trimming can empty a value made only of separators or blanks, which the not_empty check
        // below then rejects.
        if (item.trim) value = TrimMultipleValue(value);
        if (value.empty() && item.not_empty) {
            host.WriteLog(Pane::Info, empty_message, Colour::red);
            return StageResult::failed;
        }
    }
    host.WriteLog(Pane::Info, "状态：数据项分析完成", Colour::black);
    return StageResult::passed;
}

}  // namespace gw::engine
