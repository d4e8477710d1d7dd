/*
 * Checks that simplified and traditional Chinese convert one character at a time, with no phrase
 * context, and that ASCII, punctuation and empty text pass through unchanged.
 */
#include "platform/chinese_convert.h"

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

TEST(ChineseConvert, CharacterByCharacter) {
    const struct {
        std::string simplified, traditional;
    } cases[] = {
        {"简体中文", "簡體中文"},
        {"头发", "頭發"},  // a phrase table would write 頭髮
        {"皇后", "皇後"},
        {"abc 123。", "abc 123。"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SimplifiedToTraditional(c.simplified), c.traditional) << c.simplified;
    EXPECT_EQ(TraditionalToSimplified("繁體中文，後來"), "繁体中文，后来");
    // The reverse direction folds 髮 to 发 as well.
    EXPECT_EQ(TraditionalToSimplified("頭髮"), "头发");
}

}  // namespace
}  // namespace gw::platform
