// Publish parameter templates and the tags in them: template NUL item name NUL item value
// NUL block text of the list values.
#include "fuzz_input.h"
#include "rules/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = gwfuzz::Pieces(data, size, 4);
    const gw::rules::MatchHooks hooks{{}, [](const std::string&) {}};
    gw::rules::ArticleRefs article;
    article.listlink = "http://list.invalid/";
    article.link = "http://list.invalid/a.html";
    article.title = "标题";
    article.paras = std::string(pieces[3]);
    article.items.emplace_back(std::string(pieces[1]), std::string(pieces[2]));
    const gw::rules::LocalTime now{2009, 3, 7, 8, 5, 9};
    gw::rules::RandomEngine random(1);
    (void)gw::rules::ExpandPostTemplate(article, pieces[0], now, random, hooks);
    std::string text(pieces[0]);
    gw::rules::ExpandDataRefs(article, text, gw::rules::DataRefMode::zl, now, hooks);
    (void)gw::rules::MakeTag(pieces[1], gw::rules::TagKind::random);
    return 0;
}
