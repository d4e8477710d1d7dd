// The JSON the tools print: valid whatever bytes came in, members in the order given.
#include <gtest/gtest.h>

#include "rules/json_text.h"

namespace {

using gw::rules::JsonText;
using gw::rules::JsonValue;

TEST(JsonText, EscapesAndReplacesWhatIsNotUtf8) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"\\", R"("say \"hi\"\\")"},
        {"a\r\n\tb\x01", R"("a\r\n\tb\u0001")"},
        {"中文", "\"中文\""},
        {"bad \xD6\xD0 gbk", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD gbk\""},  // GBK bytes: U+FFFD each
        {"cut \xE4\xB8", "\"cut \xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string json = JsonText(JsonValue(c.text));
        EXPECT_EQ(json, c.expected);
        EXPECT_TRUE(JsonValue::accept(json));
    }
}

TEST(JsonText, ObjectsKeepTheirOrderAndRepeatedNames) {
    JsonValue form = JsonValue::object();
    gw::rules::AppendMember(form, "z", "1");
    gw::rules::AppendMember(form, "a", "2");
    gw::rules::AppendMember(form, "z", "3");
    // Members print in the order they were appended, and appending "z" again adds a second member
    // instead of overwriting the first one.
    EXPECT_EQ(JsonText(form), R"({"z":"1","a":"2","z":"3"})");
}

}  // namespace
