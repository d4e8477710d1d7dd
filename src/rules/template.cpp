/*
 * Builds the tag text for each tag kind and expands tags in rule and publish texts.
 * ExpandPostTemplate drives one publish value: ExpandDataRefs turns time tags and data item
 * references into text, random tags are then picked, and any tag still left is removed.
 * ExpandDataRefs in zl mode resolves only the fixed list fields and the three extra-information
 * blocks.
 */
#include "rules/template.h"

#include "rules/blocks.h"
#include "rules/replace.h"
#include "rules/text.h"

namespace gw::rules {

std::string MakeTag(std::string_view argument, TagKind kind) {
    const std::string value = TrimBlanks(argument);
    if (value.empty()) return {};
    switch (kind) {
        case TagKind::data: return "<[" + value + "]>";
        case TagKind::time: return "<[time=" + value + "]>";
        case TagKind::random: return "<%r=" + value + "%>";
        case TagKind::randompos: return "<%p=" + value + "%>";
        case TagKind::noeq: return "<%eq!=" + value + "%>";
        case TagKind::varnoin: return "<%var!=" + value + "%>";
        case TagKind::step: return "<%s=" + value + "%>";
        case TagKind::steploop: return "<%l=" + value + "%>";
    }
    // Reached only by a TagKind value outside the listed kinds, which also gives an empty tag.
    return {};
}

void ExpandDataRefs(const ArticleRefs& article, std::string& text, DataRefMode mode, const LocalTime& now,
                    const MatchHooks& hooks) {
    // Time tags go first in both modes, so a "<[time=" tag is never taken for a data reference.
    ExpandTimeTags(text, now, hooks);
    if (mode == DataRefMode::zl) {
        // Without "<[" in any case, none of the fixed references can be present, and the text is
        // not rescanned once per name.
        if (FindText("<[", text, false) == 0) return;
        text = ReplaceAllTextNoCase(text, "<[列表网址]>", article.listlink);
        text = ReplaceAllTextNoCase(text, "<[文章网址]>", article.link);
        text = ReplaceAllTextNoCase(text, "<[标题]>", article.title);
        text = ReplaceAllTextNoCase(text, "<[缩略图]>", article.litpic);
        for (const std::string_view name : {"附加信息1", "附加信息2", "附加信息3"}) {
            const std::string tag = "<[" + std::string(name) + "]>";
            // The block is extracted from paras only for a tag the text uses.
            if (FindText(tag, text, false) != 0)
                text = ReplaceAllTextNoCase(text, tag, ExtractBlock(name, article.paras));
        }
        return;
    }
    // Items are replaced in list order over the growing text, so a value that holds the reference
    // of a later item has that reference resolved too; one of an earlier item stays and is removed
    // later.
    for (const auto& [name, value] : article.items)
        text = ReplaceAllTextNoCase(text, "<[" + std::string(name) + "]>", value);
}

std::string ExpandPostTemplate(const ArticleRefs& article, std::string_view value_template, const LocalTime& now,
                               RandomEngine& random, const MatchHooks& hooks) {
    std::string text(value_template);
    ExpandDataRefs(article, text, DataRefMode::para, now, hooks);
    // Random picks run after the references, so random tags that come in with an item value are
    // expanded as well.
    if (FindText("<%r=", text, false) != 0) text = ExpandRandomTags(text, random, hooks);
    // The tags left over go. A value is often a whole article that holds none: it is then not
    // searched through twice and copied twice for nothing.
    if (FindText("<[", text, true) != 0) text = RegexReplace(text, R"(<\[[\s\S]*?\]>)", "", false, true, hooks);
    // Also removes random tags left unexpanded after a failed search.
    if (FindText("<%", text, true) != 0) text = RegexReplace(text, R"(<%[\s\S]*?%>)", "", false, true, hooks);
    return text;
}

}  // namespace gw::rules
