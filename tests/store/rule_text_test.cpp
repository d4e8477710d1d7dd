// Rule texts: export and import against a real gw.db (the round trips on PostgreSQL too), texts
// written the way the Windows program writes them (GBK, CR LF, old versions), and the cleaning
// group and parameter value texts.
#include "store/rule_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

#include "platform/codepage.h"
#include "rules/base64.h"
#include "rules/text.h"
#include "store/cleaning_pairs.h"
#include "store/rule_text_codec.h"
#include "store/rule_text_parts.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "support/test_store.h"
#include "support/store_values.h"

namespace gw::store {
namespace {

using rule_text::ColumnType;
using rule_text::SectionState;

// Turns UTF-8 text into GBK bytes through the platform code page functions.
std::string Gbk(std::string_view text) { return platform::FromUtf8(text, "GBK"); }

std::string ReadFixture(const std::string& name) {
    // Binary mode keeps the fixture's bytes, CR LF included, exactly as they are in the file.
    std::ifstream in(std::string(GW_FIXTURES) + "/rule_texts/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A text in the frame of the given kind word holding the sections, in our own encoding.
std::string TextOf(const std::string& word, const std::string& version,
                   const std::vector<std::pair<std::string, std::string>>& sections) {
    // Builds the header lines the way the exporter writes them, with CR LF and a fixed time; each
    // section follows on a line of its own as EncodeSection writes it.
    std::string text = "# GW" + word + "规则文本\r\n# " + word + "规则名称：x\r\n# 版本号：" + version +
                       "\r\n# 生成时间：2013-3-1 9:05:07\r\n#";
    for (const auto& [column, value] : sections) text += "\r\n" + rule_text::EncodeSection(column, value);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Base64 and sections

TEST(RuleTextBase64, DecodesWhatRfc2045WritersProduceAndRefusesDamage) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QQ", "A"},                       // padding left out
        {"QUI", "AB"},
        {" Q\r\nU\nJ D\t", "ABC"},         // line breaks and blanks skipped
        {"Q!U#J~D", "ABC"},                // so is anything else outside the alphabet
        {"Q", std::nullopt},               // one character cannot be a byte
        {"QUJDR", std::nullopt},
        {"QQ==QQ==", std::nullopt},        // data after the padding
        {"QUJD=", std::nullopt},           // padding the end does not lack
        {"QQ===", std::nullopt},
    };
    // Decoding skips characters outside the alphabet and accepts missing padding, but refuses a
    // leftover single character, data after padding and padding the length does not call for.
    for (const Case& c : cases) EXPECT_EQ(rules::Base64Decode(c.text), c.bytes) << c.text;
}

TEST(RuleTextBase64, BreaksLinesAfter76CharactersWithoutATrailingBreak) {
    // 114 bytes make 114 / 3 × 4 = 152 characters; one CR LF after the first 76 gives 154, with no
    // break at the end.
    const std::string bytes(114, 'x');  // 152 characters: exactly two lines
    const std::string encoded = rules::Base64Encode(bytes, 76);
    ASSERT_EQ(encoded.size(), 154u);
    EXPECT_EQ(encoded.substr(76, 2), "\r\n");
    EXPECT_EQ(encoded.find("\r\n", 78), std::string::npos);
    EXPECT_EQ(rules::Base64Decode(encoded), bytes);
    // 57 bytes make exactly 76 characters, one full line with no break after it.
    EXPECT_EQ(rules::Base64Encode(std::string(57, 'x'), 76).size(), 76u);
}

TEST(RuleTextSections, FindTheFirstSectionWithSomethingBetweenItsTags) {
    struct Case {
        std::string text;
        SectionState state;
        std::string value;
    } cases[] = {
        {"[name]\r\nQUJD\r\n[/name]", SectionState::Decoded, "ABC"},
        {"[NAME]QUJD[/Name]", SectionState::Decoded, "ABC"},  // names compare without case
        {"[name]\r\n\r\n[/name]", SectionState::Decoded, ""},  // an empty value
        {"[name][/name]", SectionState::Absent, ""},          // nothing between the tags
        {"[name]QQ==[/name][name]Qg==[/name]", SectionState::Decoded, "A"},
        {"[names]QQ==[/names]", SectionState::Absent, ""},
        {"[name]QQ==", SectionState::Damaged, ""},  // cut short before its end mark
        {"[name]Q[/name]", SectionState::Damaged, ""},
        {"[name]" + rules::Base64Encode("\xFF\xFF") + "[/name]", SectionState::Damaged, ""},  // not GB18030
        {"[name]" + rules::Base64Encode(Gbk("新闻")) + "[/name]", SectionState::Decoded, "新闻"},
    };
    // Only the first matching section counts; tags with nothing between them read as absent, while
    // a blank line between them is an empty value.
    for (const Case& c : cases) {
        const auto section = rule_text::DecodeSection(c.text, "name");
        EXPECT_EQ(section.state, c.state) << c.text;
        EXPECT_EQ(section.value, c.value) << c.text;
    }
}

TEST(RuleTextSections, CodePageBytesAreGb18030AndReadTheWindowsEuroSign) {
    // Text is written as GB18030 bytes, the same bytes GBK gives for characters it has.
    EXPECT_EQ(rule_text::ToSectionBytes("美丽"), "\xC3\xC0\xC0\xF6");
    EXPECT_EQ(rule_text::ToSectionBytes("😀"), "\x94\x39\xFC\x36");  // outside GBK, still lossless
    EXPECT_EQ(rule_text::FromSectionBytes("\x94\x39\xFC\x36"), "😀");
    // A lone 0x80 byte reads as the euro sign, as the test's name says.
    EXPECT_EQ(rule_text::FromSectionBytes("5\x80"), "5€");
    // 0x80 as the second byte of a pair is part of that character.
    EXPECT_EQ(rule_text::FromSectionBytes("\x81\x80"), platform::ToUtf8("\x81\x80", "GB18030"));
    // A lead byte with nothing after it is incomplete, so nothing is returned.
    EXPECT_EQ(rule_text::FromSectionBytes("\xC3"), std::nullopt);
}

TEST(RuleTextSections, ValuesOfEachColumnType) {
    using rule_text::ParseValueText;
    using rule_text::StoredValue;
    struct Case {
        const char* column;
        ColumnType type;
        const char* text;
        std::optional<StoredValue> value;
    } cases[] = {
        {"URLpost", ColumnType::Text, " a\r\n", StoredValue(std::string(" a\r\n"))},
        {"getnum", ColumnType::Integer, "20", StoredValue(std::int64_t{20})},
        {"getnum", ColumnType::Integer, " -3 ", StoredValue(std::int64_t{-3})},
        {"getnum", ColumnType::Integer, "abc", std::nullopt},
        {"getnum", ColumnType::Integer, "2.5", std::nullopt},
        {"getnum", ColumnType::Integer, "True", StoredValue(std::int64_t{-1})},
        // Yes/No columns of older files that became numbers: True was what is now 1.
        {"ftppasv", ColumnType::Integer, "True", StoredValue(std::int64_t{1})},
        {"ftppasv", ColumnType::Integer, "False", StoredValue(std::int64_t{0})},
        {"ymupdir", ColumnType::Integer, "-1", StoredValue(std::int64_t{1})},
        {"usessl", ColumnType::YesNo, "True", StoredValue(std::int64_t{1})},
        {"usessl", ColumnType::YesNo, "false", StoredValue(std::int64_t{0})},
        {"usessl", ColumnType::YesNo, "-1", StoredValue(std::int64_t{1})},
        {"usessl", ColumnType::YesNo, "yes", std::nullopt},
        {"logow", ColumnType::Double, "0.5", StoredValue(0.5)},
        {"logow", ColumnType::Double, "0,5", StoredValue(0.5)},
        {"logow", ColumnType::Double, "2", StoredValue(2.0)},
        {"logow", ColumnType::Double, "x", std::nullopt},
    };
    // The same word reads by column: "True" in getnum gives -1, but in ftppasv it gives 1; Yes/No
    // columns take True, false and -1 but not "yes"; doubles accept a comma as the decimal mark.
    for (const Case& c : cases) EXPECT_EQ(ParseValueText(c.column, c.type, c.text), c.value) << c.column << c.text;
}

// ---------------------------------------------------------------------------------------------
// Export and import against a database

class RuleTextTest : public ::testing::Test {
protected:
    // The plain fixture works on an SQLite store; the round-trip tests choose their own database.
    void SetUp() override { Open(gwtest::StoreDatabase::sqlite); }

    // A new store on the database, worked through db.
    void Open(gwtest::StoreDatabase database) {
        // emplace replaces any store opened before, and db is connected only after the store
        // reported no error.
        store.emplace(database, folder.path());
        ASSERT_EQ(store->error(), "");
        db.emplace(store->Connect());
    }

    std::int64_t AddGroup(RuleKind kind, const std::string& name) {
        // g_type holds the kind's key, so each kind finds its own groups.
        db->Execute("insert into glist (g_name, g_type) values (?, ?)", name, RuleKindKey(kind));
        return db->LastInsertId();
    }

    // A rule with a distinct value in every column: texts with line breaks, quotes, characters
    // outside GBK and a length that takes several Base64 lines; both Yes/No values.
    std::int64_t AddFullRule(RuleKind kind, const std::string& name, std::int64_t group) {
        // The loop starts at column 3 because name and g_id are bound by name just before it and
        // id is left to the table.
        const auto columns = rule_text::TableColumns(*db, kind);
        std::string names = "name, g_id", marks = "?, ?";
        for (std::size_t i = 3; i < columns.size(); ++i) {
            names += ", \"" + columns[i].name + "\"";
            marks += ", ?";
        }
        std::vector<std::string> texts;
        // The reserve keeps push_back from reallocating, which would move the strings that the
        // earlier string_views point into.
        texts.reserve(columns.size());  // the values below view these texts
        std::vector<SqlValue> values{std::string_view(name), group};
        for (std::size_t i = 3; i < columns.size(); ++i) {
            switch (columns[i].type) {
                case ColumnType::Text:
                    // The length grows by 7 with each column, so later texts run past one Base64
                    // line.
                    texts.push_back("值 " + columns[i].name + "\r\n第二行 'q' \"d\" €😀 " + std::string(i * 7, 'z'));
                    values.emplace_back(std::string_view(texts.back()));
                    break;
                case ColumnType::Integer: values.emplace_back(static_cast<std::int64_t>(100 + i)); break;
                // Yes/No columns alternate between 0 and 1 by position, so both values appear.
                case ColumnType::YesNo: values.emplace_back(static_cast<std::int64_t>(i % 2)); break;
                case ColumnType::Double: values.emplace_back(0.25 + static_cast<double>(i)); break;
            }
        }
        db->ExecuteValues(std::string("insert into ") + RuleTable(kind) + " (" + names + ") values (" + marks + ")",
                          values);
        return db->LastInsertId();
    }

    // Every column of the row, with its storage type.
    std::map<std::string, std::string> Row(RuleKind kind, std::int64_t id) {
        // Each value gets a prefix naming its storage type, so two rows compare equal only when
        // both text and type match.
        auto query = db->Query(std::string("select * from ") + RuleTable(kind) + " where id=?", id);
        std::map<std::string, std::string> row;
        if (!query.Next()) return row;
        for (int i = 0; i < query.ColumnCount(); ++i) {
            // NULL is checked first, then real, then text; anything else counts as an integer.
            const std::string type = query.IsNull(i)   ? "null:"
                                     : query.IsReal(i) ? "real:"
                                     : query.IsText(i) ? "text:"
                                                       : "int:";
            row[query.ColumnName(i)] = type + query.Text(i);
        }
        return row;
    }

    int Count(RuleKind kind) {
        return gwtest::FirstInt(*db, std::string("select count(*) from ") + RuleTable(kind));
    }

    RuleTextImportResult Import(RuleKind kind, std::string_view text, std::int64_t group,
                                NameCollision answer = NameCollision::NewName) {
        RuleTextImportOptions options;
        options.group_id = group;
        // Every name collision gets the same fixed answer.
        options.on_collision = [answer](const std::string&) { return answer; };
        return ImportRuleText(*db, kind, text, options);
    }

    gwtest::TempFolder folder;
    std::optional<gwtest::TestStore> store;
    std::optional<Connection> db;
};

// Every kind of rule, on gw.db and on a PostgreSQL store.
class RuleTextRoundTrip : public RuleTextTest,
                          public ::testing::WithParamInterface<std::tuple<RuleKind, gwtest::StoreDatabase>> {
protected:
    void SetUp() override {
        // Skips when the chosen database cannot be used here.
        GW_SKIP_WITHOUT_STORE_DATABASE(std::get<1>(GetParam()));
        Open(std::get<1>(GetParam()));
    }

    RuleKind Kind() const { return std::get<0>(GetParam()); }
};

TEST_P(RuleTextRoundTrip, ANewRuleEqualsTheExportedOneInEverySetting) {
    const RuleKind kind = Kind();
    const std::int64_t from_group = AddGroup(kind, "来源组");
    const std::int64_t to_group = AddGroup(kind, "目标组");
    const std::int64_t id = AddFullRule(kind, "规则 甲", from_group);

    RuleTextExportOptions everything;
    everything.with_accounts = true;
    // with_accounts puts the account columns into the text as well, so every column takes part in
    // the round trip.
    const auto text = ExportRuleText(*db, kind, id, everything);
    ASSERT_TRUE(text);
    // Through a file as the Windows program would hold it.
    const auto result = Import(kind, ReadRuleTextFile(RuleTextFileBytes(*text)), to_group);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    // The exported rule still exists, so the import takes the first free suffix, "(1)".
    EXPECT_EQ(result.name, "规则 甲(1)");
    EXPECT_FALSE(result.overwritten);

    auto original = Row(kind, id);
    auto copy = Row(kind, result.id);
    EXPECT_EQ(copy["name"], "text:规则 甲(1)");
    // The copy goes into the import's target group, not the group named in the text.
    EXPECT_EQ(copy["g_id"], "int:" + std::to_string(to_group));
    for (const char* skip : {"id", "name", "g_id"}) {
        original.erase(skip);
        copy.erase(skip);
    }
    EXPECT_EQ(copy, original);
}

TEST_P(RuleTextRoundTrip, OverwritingKeepsIdAndGroupAndRestoresTheSettings) {
    const RuleKind kind = Kind();
    const std::int64_t group = AddGroup(kind, "组");
    const std::int64_t id = AddFullRule(kind, "乙", group);
    RuleTextExportOptions everything;
    everything.with_accounts = true;
    const std::string text = *ExportRuleText(*db, kind, id, everything);
    const auto before = Row(kind, id);

    const auto columns = rule_text::TableColumns(*db, kind);
    for (std::size_t i = 3; i < columns.size(); ++i) {
        // Every settings column gets "changed" or 7, so a restore that missed any of them shows in
        // the row.
        db->Execute(std::string("update ") + RuleTable(kind) + " set \"" + columns[i].name + "\"=? where id=?",
                    columns[i].type == ColumnType::Text ? "changed" : "7", id);
    }
    std::string asked;
    RuleTextImportOptions options;
    options.group_id = AddGroup(kind, "另一组");
    options.on_collision = [&asked](const std::string& name) {
        asked = name;
        return NameCollision::Overwrite;
    };
    // Overwriting keeps the rule's id and its group, even though options.group_id names another
    // group; the whole row, g_id included, must equal what it was.
    const auto result = ImportRuleText(*db, kind, text, options);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    EXPECT_EQ(asked, "乙");
    EXPECT_TRUE(result.overwritten);
    EXPECT_EQ(result.id, id);
    EXPECT_EQ(Count(kind), 1);
    EXPECT_EQ(Row(kind, id), before);
}

TEST_P(RuleTextRoundTrip, AccountsStayOutOfTheTextUnlessAskedFor) {
    const RuleKind kind = Kind();
    const std::int64_t id = AddFullRule(kind, "丙", AddGroup(kind, "组"));
    const std::string safe = *ExportRuleText(*db, kind, id);
    // One text leaves accounts out and the other puts them in, both read against the same stored
    // row.
    const std::string full = *ExportRuleText(*db, kind, id, RuleTextExportOptions{true});
    const auto row = Row(kind, id);
    // PostgreSQL names a result's columns in lower case.
    std::map<std::string, std::string> row_by_lower_name;
    // Section names are lower case, so the row is keyed by lower-case names to match them on
    // either database.
    for (const auto& [name, value] : row) row_by_lower_name[rules::AsciiLower(name)] = value;
    int accounts = 0;
    for (const auto& column : rule_text::TableColumns(*db, kind)) {
        const auto in_safe = rule_text::DecodeSection(safe, rules::AsciiLower(column.name));
        const auto in_full = rule_text::DecodeSection(full, rules::AsciiLower(column.name));
        // The id column never gets a section.
        if (column.name == "id") {
            EXPECT_EQ(in_full.state, SectionState::Absent);
            continue;
        }
        ASSERT_EQ(in_safe.state, SectionState::Decoded) << column.name;
        if (IsAccountColumn(kind, column.name)) {
            ++accounts;
            // Without accounts the section is there but empty; with them it holds the stored text.
            EXPECT_EQ(in_safe.value, "") << column.name;
            EXPECT_EQ("text:" + in_full.value, row_by_lower_name.at(rules::AsciiLower(column.name))) << column.name;
        } else {
            EXPECT_EQ(in_safe.value, in_full.value) << column.name;
        }
    }
    // Collection rules have one account column, publish rules four, intermediate rules none.
    EXPECT_EQ(accounts, kind == RuleKind::Collection ? 1 : kind == RuleKind::Publish ? 4 : 0);

    // A safe text imported over the rule leaves its accounts as they are.
    const auto result = Import(kind, safe, 0, NameCollision::Overwrite);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    EXPECT_EQ(Row(kind, id), row);
}

// Every kind on every database: six instances, named for example "CollectionOn" followed by the
// database's name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RuleTextRoundTrip,
    ::testing::Combine(::testing::Values(RuleKind::Collection, RuleKind::Intermediate, RuleKind::Publish),
                       ::testing::Values(gwtest::StoreDatabase::sqlite, gwtest::StoreDatabase::postgres)),
    [](const ::testing::TestParamInfo<std::tuple<RuleKind, gwtest::StoreDatabase>>& case_info) -> std::string {
        const RuleKind kind = std::get<0>(case_info.param);
        const std::string kind_name = kind == RuleKind::Collection     ? "Collection"
                                      : kind == RuleKind::Intermediate ? "Intermediate"
                                                                       : "Publish";
        return kind_name + "On" +
               gwtest::StoreDatabaseName(
                   ::testing::TestParamInfo<gwtest::StoreDatabase>(std::get<1>(case_info.param), case_info.index));
    });

TEST_F(RuleTextTest, ExportWritesTheFrameAndOneSectionPerColumnInTableOrder) {
    const std::int64_t group = AddGroup(RuleKind::Intermediate, "组");
    // synword is 100 bytes long so that it needs two Base64 lines, usenum is NULL, imgmark is 1
    // and logow is 0.5.
    db->Execute("insert into rule_key (name, g_id, synword, usenum, imgmark, logow) values (?, ?, ?, null, 1, 0.5)",
                "伪原创", group, std::string(100, 'w'));
    const std::string text = *ExportRuleText(*db, RuleKind::Intermediate, db->LastInsertId());

    EXPECT_TRUE(text.starts_with("# GW中间规则文本\r\n# 中间规则名称：伪原创\r\n# 版本号：2.6\r\n# 生成时间：")) << text;
    EXPECT_NE(text.find("\r\n#\r\n[name]\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("[/logoh]"));
    // Every line feed must follow a carriage return; p - 1 is always valid because the text starts
    // with '#'.
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) {
        ASSERT_EQ(text[p - 1], '\r') << "bare LF at " << p;
    }
    // The order of the table, id left out.
    std::size_t last = 0;
    for (const auto& column : rule_text::TableColumns(*db, RuleKind::Intermediate)) {
        // Each section must come after the one for the column before it, so the sections follow
        // the table's column order.
        const std::size_t at = text.find("[" + rules::AsciiLower(column.name) + "]");
        if (column.name == "id") {
            EXPECT_EQ(at, std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos) << column.name;
        EXPECT_GT(at, last) << column.name;
        last = at;
    }
    // 100 bytes make 136 characters: one full line of 76 and one of 60.
    EXPECT_NE(text.find("[synword]\r\n" + rules::Base64Encode(std::string(57, 'w')) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("[usenum]\r\n\r\n[/usenum]"), std::string::npos);  // NULL
    // imgmark's 1 is written as "True", while psortlevel and key_title, never set, carry the
    // table's defaults, 1 and an empty text.
    EXPECT_EQ(rule_text::DecodeSection(text, "imgmark").value, "True");
    EXPECT_EQ(rule_text::DecodeSection(text, "logow").value, "0.5");
    EXPECT_EQ(rule_text::DecodeSection(text, "psortlevel").value, "1");
    EXPECT_EQ(rule_text::DecodeSection(text, "key_title").value, "");
    // An id with no row gives no text.
    EXPECT_FALSE(ExportRuleText(*db, RuleKind::Intermediate, 999));
}

TEST_F(RuleTextTest, ARuleWithOnlyANameImportsAsANewRowWithTheTableDefaults) {
    const std::int64_t group = AddGroup(RuleKind::Collection, "组");
    // The reference row holds every default; a text whose sections are all empty except the name
    // must give the same row.
    db->Execute("insert into rule_c (name, g_id) values ('参照', ?)", group);
    auto reference = Row(RuleKind::Collection, db->LastInsertId());

    std::vector<std::pair<std::string, std::string>> sections;
    for (const auto& column : rule_text::TableColumns(*db, RuleKind::Collection)) {
        // Every column but id gets a section; all of them are empty except the name.
        if (column.name != "id") sections.emplace_back(column.name, column.name == "name" ? "空规则" : "");
    }
    const auto result = Import(RuleKind::Collection, TextOf("采集", "2.6", sections), group);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    auto row = Row(RuleKind::Collection, result.id);
    EXPECT_EQ(row["name"], "text:空规则");
    for (const char* skip : {"id", "name"}) {
        row.erase(skip);
        reference.erase(skip);
    }
    EXPECT_EQ(row, reference);
}

// ---------------------------------------------------------------------------------------------
// Texts written by the Windows program

TEST_F(RuleTextTest, ACurrentCollectionTextInGbkImportsColumnByColumn) {
    const std::int64_t group = AddGroup(RuleKind::Collection, "新闻");
    const std::string text = ReadRuleTextFile(ReadFixture("collection_2.6.txt"));
    // The kind comes from the text's header.
    EXPECT_EQ(RuleTextKind(text), RuleKind::Collection);
    const auto result = Import(RuleKind::Collection, text, group);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    EXPECT_EQ(result.name, "新浪新闻");
    // Of the Urllist lines, only the file path is reported back as a local list address.
    EXPECT_EQ(result.local_list_addresses, std::vector<std::string>{"/home/editor/list.html"});

    auto row = Row(RuleKind::Collection, result.id);
    const std::map<std::string, std::string> expected = {
        {"name", "text:新浪新闻"},
        {"g_id", "int:" + std::to_string(group)},  // the section is not used
        {"isurlencode", "int:0"},
        {"Compresspage", "int:1"},
        {"charset", "int:2"},
        {"getnum", "int:20"},
        {"len_t", "int:1"},  // empty section: the table's default
        {"Urllist", "text:http://news.example.com/list_1.html\r\n/home/editor/list.html"},
        {"RLlisttitle", "text:<li><a href=\"<%fileid%>\">[标题]<%title%></a></li>"},
        {"userparaname", "text:标题\r\n正文"},
        {"zhengliitem", "text:<@去广告@><%~%>广告<%=%><%~%>「推广」<%=%>（推荐）<%~%><@/去广告@>"},
        {"lgcookies", "text:sid=甲乙丙; path=/"},
        {"usessl", "int:0"},
        {"ljxzlw", "text:mailto:\r\njavascript:"},
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column;
}

TEST_F(RuleTextTest, APublishTextOfVersion23GetsTheCurrentParameterForm) {
    // A 2.3 publish text is turned into the current parameter form before it is stored.
    const auto result = Import(RuleKind::Publish, ReadRuleTextFile(ReadFixture("publish_2.3.txt")), 0);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    auto row = Row(RuleKind::Publish, result.id);
    const std::map<std::string, std::string> expected = {
        {"name", "text:旧版发布"},
        {"URLpost", "text:http://www.example.com/post.php?act=add"},
        {"paralist", "text:title\r\nbody\r\ntypeid\r\nsortid"},
        {"paralistvalue", "text:<@title@><[标题]><@/title@><@body@><[正文]><@/body@><@typeid@>2<@/typeid@>"
                          "<@sortid@><@/sortid@>"},
        {"para1", "text:typeid=2\r\nsortid="},
        {"replyfield", "text:"},  // "正文" meant the content parameter
        {"isreply", "int:1"},
        {"ftppasv", "int:1"},  // True was passive mode
        {"ymupdir", "int:0"},
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column;
}

TEST_F(RuleTextTest, ACollectionTextOfVersion23GetsPagingAndItsAutomaticList) {
    // A 2.3 collection text gains paging settings and an Urllist that includes its automatic list.
    const auto result = Import(RuleKind::Collection, ReadRuleTextFile(ReadFixture("collection_2.3.txt")), 0);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    auto row = Row(RuleKind::Collection, result.id);
    const std::map<std::string, std::string> expected = {
        {"spfrompage", "text:内容页"},
        {"subpageflag", "int:1"},
        {"userparaflag", "text:<@标题@>0,0,0, <@/标题@>\r\n<@正文@>-1,0,0,清理,0, ,-1<@/正文@>"},
        {"Urllist", "text:http://a.example.com/\r\nhttp://a.example.com/list_<%s=noloop,1,10,2,1%>.html"},
        {"usessl", "int:0"},  // older rules never forced SSL
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column;
}

TEST_F(RuleTextTest, AnIntermediateTextSavedAsUtf8WithABomImports) {
    const std::string bytes = ReadFixture("intermediate_utf8_bom.txt");
    // The fixture starts with the UTF-8 byte order mark, which ReadRuleTextFile must recognise.
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    const auto result = Import(RuleKind::Intermediate, ReadRuleTextFile(bytes), 0);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    auto row = Row(RuleKind::Intermediate, result.id);
    EXPECT_EQ(row["name"], "text:伪原创");
    EXPECT_EQ(row["synword"], "text:美丽=漂亮\r\n快速=迅速=飞快");
    EXPECT_EQ(row["imgmark"], "int:1");
    EXPECT_EQ(row["imgwz"], "int:5");
    EXPECT_EQ(row["logow"], "real:0.5");
    EXPECT_EQ(row["logoh"], "real:2.0");
}

TEST_F(RuleTextTest, OldTextConversions) {
    struct Case {
        const char* what;
        RuleKind kind;
        std::string version;
        std::vector<std::pair<std::string, std::string>> sections;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"reply parameter named by its item", RuleKind::Publish, "2.3",
         {{"name", "a"}, {"paralist", "标题=title"}, {"replyfield", " 回复 "}},
         {{"paralist", "text:title\r\ngwreply"},
          {"paralistvalue", "text:<@title@><[标题]><@/title@><@gwreply@><[回复]><@/gwreply@>"},
          {"replyfield", "text:gwreply"}}},
        {"2.4.3 still had the old parameter form", RuleKind::Publish, "2.4.3",
         {{"name", "b"}, {"paralist", "标题=title"}},
         {{"paralist", "text:title"}, {"paralistvalue", "text:<@title@><[标题]><@/title@>"}}},
        {"a publish text in the new form is left alone", RuleKind::Publish, "2.3",
         {{"name", "c"}, {"paralist", "t"}, {"paralistvalue", "<@t@><[标题]><@/t@>"}, {"replyfield", "正文"}},
         {{"paralist", "text:t"}, {"paralistvalue", "text:<@t@><[标题]><@/t@>"}, {"replyfield", "text:正文"}}},
        {"a current publish text is left alone", RuleKind::Publish, "2.4.5",
         {{"name", "d"}, {"paralist", "标题=title"}, {"replyfield", "正文"}},
         {{"paralist", "text:标题=title"}, {"paralistvalue", "text:"}, {"replyfield", "text:正文"}}},
        {"a page set already is kept; no paging keeps the options", RuleKind::Collection, "2.3",
         {{"name", "e"}, {"spfrompage", "甲"}, {"pagesitem", "<@乙@>正文<@/乙@>"}, {"subpageflag", "0"},
          {"userparaflag", "<@正文@>0,0,0, <@/正文@>"}},
         {{"spfrompage", "text:甲"}, {"userparaflag", "text:<@正文@>0,0,0, <@/正文@>"}}},
        {"an absent paging section counts as paging", RuleKind::Collection, "2.3",
         {{"name", "f"}, {"userparaflag", "<@正文@>0,0,0, ,0<@/正文@>"}},
         {{"userparaflag", "text:<@正文@>0,0,0, ,0, ,-1<@/正文@>"}}},
        {"a rule of 2.5 keeps its SSL setting", RuleKind::Collection, "2.5",
         {{"name", "g"}, {"usessl", "True"}},
         {{"usessl", "int:1"}}},
        {"a current collection text without usessl gets the default", RuleKind::Collection, "2.6",
         {{"name", "h"}},
         {{"usessl", "int:1"}}},
    };
    // Each case builds a text with its kind's word and version and checks only the columns it
    // lists.
    for (const Case& c : cases) {
        const auto result =
            Import(c.kind, TextOf(c.kind == RuleKind::Publish ? "发布" : "采集", c.version, c.sections), 0);
        ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << c.what << result.detail;
        auto row = Row(c.kind, result.id);
        for (const auto& [column, value] : c.expected) EXPECT_EQ(row[column], value) << c.what << ": " << column;
    }
    const std::string current = TextOf("采集", "2.6", {{"name", "x"}, {"subpageflag", "1"}});
    // A current text has nothing to convert and comes back unchanged.
    EXPECT_EQ(ConvertOldRuleText(RuleKind::Collection, current), current);
}

// ---------------------------------------------------------------------------------------------
// Names and refusals

TEST_F(RuleTextTest, ACollidingNameGetsTheFirstFreeSuffixUnlessOverwritten) {
    const std::string text = TextOf("中间", "2.6", {{"name", "同名"}, {"usenum", "3"}});
    std::vector<std::string> names;
    names.reserve(3);
    // Three imports of one name give the name, then "(1)", then "(2)".
    for (int i = 0; i < 3; ++i) names.push_back(Import(RuleKind::Intermediate, text, 0).name);
    EXPECT_EQ(names, (std::vector<std::string>{"同名", "同名(1)", "同名(2)"}));

    db->Execute("update rule_key set usenum=9 where name='同名'");
    const auto first = gwtest::FirstInt(*db, "select id from rule_key where name='同名'");
    // Overwriting replaces the row whose name matches exactly: the count stays 3 and usenum goes
    // back from 9 to the text's 3.
    const auto result = Import(RuleKind::Intermediate, text, 0, NameCollision::Overwrite);
    EXPECT_TRUE(result.overwritten);
    EXPECT_EQ(result.id, first);
    EXPECT_EQ(Count(RuleKind::Intermediate), 3);
    EXPECT_EQ(Row(RuleKind::Intermediate, first)["usenum"], "int:3");

    // Names compare without case, as the table's column does.
    const auto upper = Import(RuleKind::Intermediate, TextOf("中间", "2.6", {{"name", "ABC"}}), 0);
    const auto lower = Import(RuleKind::Intermediate, TextOf("中间", "2.6", {{"name", "abc"}}), 0);
    EXPECT_EQ(upper.name, "ABC");
    EXPECT_EQ(lower.name, "abc(1)");
}

TEST_F(RuleTextTest, DamagedTextsAreRefusedAndWriteNothing) {
    const std::string good = TextOf("采集", "2.6", {{"name", "好"}, {"getnum", "5"}, {"Urllist", "http://a/"}});
    // Replaces the first occurrence of from, and fails the check when it is missing.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string name_section = rule_text::EncodeSection("name", "好");
    auto damaged = [](const std::string& section) {
        // The message for a damaged section names it as the tag in the text writes it.
        return std::string(kInvalidRuleTextMessage) + "：[" + section + "] 段不完整或无法解码";
    };
    struct Case {
        const char* what;
        std::string text;
        RuleTextImportStatus status;
        std::string message;
    } cases[] = {
        {"no name section", replaced(name_section, ""), RuleTextImportStatus::Refused, kInvalidRuleTextMessage},
        {"a blank name", replaced(name_section, rule_text::EncodeSection("name", " \r\n")),
         RuleTextImportStatus::Refused, kInvalidRuleTextMessage},
        {"bad Base64 in the name", replaced(name_section, "[name]\r\nQ\r\n[/name]"), RuleTextImportStatus::Refused,
         damaged("name")},
        {"bad Base64 elsewhere", replaced(rule_text::EncodeSection("Urllist", "http://a/"), "[urllist]\r\nQUJD=\r\n[/urllist]"),
         RuleTextImportStatus::Refused, damaged("urllist")},
        {"bytes that are no GB18030",
         replaced(rule_text::EncodeSection("Urllist", "http://a/"), "[urllist]" + rules::Base64Encode("a\xFF") + "[/urllist]"),
         RuleTextImportStatus::Refused, damaged("urllist")},
        {"a text cut inside [urllist]", good.substr(0, good.find("[/urllist]") - 3), RuleTextImportStatus::Refused,
         damaged("urllist")},
        {"a text cut inside [name]", good.substr(0, good.find("[/name]") - 2), RuleTextImportStatus::Refused,
         damaged("name")},
        {"a number column holding words", replaced(rule_text::EncodeSection("getnum", "5"), rule_text::EncodeSection("getnum", "五")),
         RuleTextImportStatus::Refused, kInvalidRuleTextMessage},
        {"a name a rename would refuse", replaced(name_section, rule_text::EncodeSection("name", "a/b")),
         RuleTextImportStatus::Refused, kForbiddenNameMessage},
        {"another kind's text", replaced("GW采集规则文本", "GW中间规则文本"), RuleTextImportStatus::NotThisKind, ""},
        {"no text at all", " \r\n", RuleTextImportStatus::NotThisKind, ""},
    };
    // good is imported first so that row 1 exists; every refused case answers Overwrite, yet the
    // row and the count must stay as they were.
    Import(RuleKind::Collection, good, 0);
    const auto before = Row(RuleKind::Collection, 1);
    for (const Case& c : cases) {
        const auto result = Import(RuleKind::Collection, c.text, 0, NameCollision::Overwrite);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        EXPECT_EQ(Count(RuleKind::Collection), 1) << c.what;
        EXPECT_EQ(Row(RuleKind::Collection, 1), before) << c.what;
    }
}

TEST_F(RuleTextTest, NamesAndValuesAreDataNotSql) {
    // The name looks like SQL but must be stored exactly as written.
    const std::string name = "x'); drop table rule_post; --";
    const auto result = Import(RuleKind::Publish, TextOf("发布", "2.6", {{"name", name}, {"URLpost", "'\""}}), 0);
    ASSERT_EQ(result.status, RuleTextImportStatus::Imported) << result.detail;
    EXPECT_EQ(Row(RuleKind::Publish, result.id)["name"], "text:" + name);
    EXPECT_EQ(Row(RuleKind::Publish, result.id)["URLpost"], "text:'\"");
    // A section named after no column of the table is never written.
    EXPECT_EQ(Import(RuleKind::Publish, TextOf("发布", "2.6", {{"name", "y"}, {"nosuchcolumn", "1"}}), 0).status,
              RuleTextImportStatus::Imported);
}

TEST(RuleTextFiles, KindMarkersAndFileBytes) {
    // The collection marker later in the text does not change the kind read from the header.
    EXPECT_EQ(RuleTextKind("# GW发布规则文本\r\n# 发布规则名称：GW采集规则文本"), RuleKind::Publish);
    EXPECT_EQ(RuleTextKind("# GW规则文本"), std::nullopt);
    // File bytes are GBK with CR LF line ends.
    EXPECT_EQ(RuleTextFileBytes("# GW采集规则文本\n#"), "# GW" + Gbk("采集规则文本") + "\r\n#");
    EXPECT_EQ(ReadRuleTextFile(Gbk("# 版本号：2.6")), "# 版本号：2.6");
    // The byte order mark is removed from the text.
    EXPECT_EQ(ReadRuleTextFile("\xEF\xBB\xBF# 版本号"), "# 版本号");
}

// ---------------------------------------------------------------------------------------------
// Cleaning groups and parameter values

TEST(CleaningGroupText, ExportedAndImportedAgainGivesTheSamePairs) {
    // The pairs include an empty replacement and multi-line values.
    const std::vector<CleaningPair> pairs = {{"广告", ""}, {"a\r\nb", "c\r\nd"}, {"x", "y"}};
    const std::string zhengliitem = "<@甲@><%~%>q<%=%>r<%~%><@/甲@>\r\n<@去广告@>" + FormatCleaningPairs(pairs) + "<@/去广告@>";
    const std::string text = CleaningGroupText(zhengliitem, "去广告");
    // Each pair sits on its own lines between <%~%> marks, with <%=%> between the text and its
    // replacement.
    EXPECT_EQ(text, "<%~%>\r\n广告<%=%>\r\n<%~%>\r\na\r\nb<%=%>c\r\nd\r\n<%~%>\r\nx<%=%>y\r\n<%~%>");

    // The import adds a new group named 导入整理组 to the end of the names and keeps the existing
    // groups.
    const auto first = ImportCleaningGroupText("甲\r\n去广告", zhengliitem, text);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.name, "导入整理组");
    EXPECT_EQ(first.zhengliname, "甲\r\n去广告\r\n导入整理组");
    EXPECT_EQ(ReadCleaningGroup(first.zhengliitem, "导入整理组"), pairs);
    EXPECT_EQ(ReadCleaningGroup(first.zhengliitem, "甲"), (std::vector<CleaningPair>{{"q", "r"}}));

    // Pasted with bare line feeds, a second time.
    std::string pasted = text;
    // The carriage returns are removed so the text holds bare line feeds; the second import then
    // gets the name with suffix 1.
    for (std::size_t p; (p = pasted.find("\r\n")) != std::string::npos;) pasted.erase(p, 1);
    const auto second = ImportCleaningGroupText(first.zhengliname, first.zhengliitem, pasted);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.name, "导入整理组1");
    EXPECT_EQ(ReadCleaningGroup(second.zhengliitem, "导入整理组1"), pairs);

    // A block with no <%=%> is refused.
    const auto refused = ImportCleaningGroupText("", "", "<%~%>\r\n只有文字\r\n<%~%>");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "无效的规则数据，请重新输入");
}

TEST(ParameterValueText, ExportedAndImportedAgainGivesTheSameRows) {
    const std::vector<ParameterValue> rows = {
        {"title", "<[标题]>"}, {"body", "第一行\r\n第二行\r\n"}, {"typeid", "a=b"}, {"empty", ""}};
    // Rows are joined by <%~%> on a line of its own; a value that ends in CR LF keeps it.
    const std::string text = ParameterValueText(rows);
    EXPECT_EQ(text, "title=<[标题]>\r\n<%~%>\r\nbody=第一行\r\n第二行\r\n\r\n<%~%>\r\ntypeid=a=b\r\n<%~%>\r\nempty=");
    EXPECT_EQ(ParseParameterValueText(text), rows);

    // Plain lines, as users type them; lines without a name are skipped.
    EXPECT_EQ(ParseParameterValueText("a=1\r\n=2\r\nnothing\nb==3"),
              (std::vector<ParameterValue>{{"a", "1"}, {"b", "=3"}}));
}

}  // namespace
}  // namespace gw::store
