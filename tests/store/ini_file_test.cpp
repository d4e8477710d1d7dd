#include "store/ini_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace gw::store {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    std::string Contents() {
        std::ifstream in(ini, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }

    gwtest::TempFolder folder;
    std::filesystem::path ini = IniPath(folder.path());
};

TEST_F(IniFileTest, LivesInTheProgramFolder) { EXPECT_EQ(ini, folder.path() / "Gleanwright.ini"); }

TEST_F(IniFileTest, MissingFileGivesTheDefaults) {
    EXPECT_EQ(IniReadString(ini, "base", "curplanid", "none"), "none");
    EXPECT_EQ(IniReadInteger(ini, "show", "Top", -1), -1);
    EXPECT_EQ(IniReadDateTime(ini, "planday", PlanTimeKey(3)), "");
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(IniFileTest, ValuesRoundTrip) {
    ASSERT_TRUE(IniWriteString(ini, "product", "softname", "gleanwright"));
    ASSERT_TRUE(IniWriteString(ini, "base", "curplanid", "方案12"));
    ASSERT_TRUE(IniWriteInteger(ini, "show", "Width", 1024));
    ASSERT_TRUE(IniWriteInteger(ini, "planday", PlanDayKey(12), -1));
    ASSERT_TRUE(IniWriteDateTime(ini, "planday", PlanTimeKey(12), "2024-03-01 08:05:09"));
    EXPECT_EQ(IniReadString(ini, "product", "softname", ""), "gleanwright");
    EXPECT_EQ(IniReadString(ini, "base", "curplanid", ""), "方案12");
    EXPECT_EQ(IniReadInteger(ini, "show", "Width", 0), 1024);
    EXPECT_EQ(IniReadInteger(ini, "planday", "plan12", 0), -1);
    EXPECT_EQ(IniReadDateTime(ini, "planday", "plantime12"), "2024-03-01 08:05:09");
}

TEST_F(IniFileTest, EmptyTextIsAValueNotAMissingKey) {
    ASSERT_TRUE(IniWriteString(ini, "base", "curplanid", ""));
    EXPECT_EQ(IniReadString(ini, "base", "curplanid", "fallback"), "");
}

TEST_F(IniFileTest, SectionsAndKeysCompareWithoutCase) {
    ASSERT_TRUE(IniWriteInteger(ini, "show", "height", 600));
    ASSERT_TRUE(IniWriteInteger(ini, "SHOW", "Height", 700));
    EXPECT_EQ(IniReadInteger(ini, "Show", "HEIGHT", 0), 700);
    std::string text = Contents();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text, "[show]\nheight=700\n");
}

TEST_F(IniFileTest, ReadsAWindowsWrittenFile) {
    Write("\xEF\xBB\xBF[Product]\r\nSoftName=Gleanwright.exe\r\nVer = 20315\r\n\r\n[Show]\r\nTop=-1\r\n");
    EXPECT_EQ(IniReadString(ini, "product", "softname", ""), "Gleanwright.exe");
    EXPECT_EQ(IniReadInteger(ini, "product", "ver", 0), 20315);
    EXPECT_EQ(IniReadInteger(ini, "show", "top", 0), -1);
}

TEST_F(IniFileTest, WritingKeepsTheOtherKeysAndWritesPlainUtf8) {
    Write("[product]\nver=20000\ntype=stable\n");
    ASSERT_TRUE(IniWriteString(ini, "base", "curplanid", "中文"));
    EXPECT_EQ(IniReadInteger(ini, "product", "ver", 0), 20000);
    EXPECT_EQ(IniReadString(ini, "product", "type", ""), "stable");
    const std::string text = Contents();
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte order mark";
    EXPECT_NE(text.find("curplanid=中文"), std::string::npos) << text;
}

TEST_F(IniFileTest, NumbersAndDatesThatDoNotParseGiveTheFallback) {
    Write("[base]\naccerr=12abc\nreboot= 24 \n[planday]\nplan3=\nplantime3=0\nplantime4=2024-13\n");
    EXPECT_EQ(IniReadInteger(ini, "base", "accerr", 0), 0);
    EXPECT_EQ(IniReadInteger(ini, "base", "reboot", 0), 24);
    EXPECT_EQ(IniReadInteger(ini, "planday", "plan3", -1), -1);
    EXPECT_EQ(IniReadDateTime(ini, "planday", "plantime3"), "");
    EXPECT_EQ(IniReadDateTime(ini, "planday", "plantime4"), "");
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNotReplaced) {
    std::filesystem::create_directory(ini);  // a folder where the file should be
    EXPECT_EQ(IniReadInteger(ini, "base", "accerr", 5), 5);
    EXPECT_FALSE(IniWriteInteger(ini, "base", "accerr", 1));
    EXPECT_TRUE(std::filesystem::is_directory(ini));
}

TEST_F(IniFileTest, WritersOfOneFolderAtOnceLoseNoKey) {
    // Workers of one folder write their own keys at the same time; every key must survive.
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    const auto key = [](int w, int k) { return "w" + std::to_string(w) + "k" + std::to_string(k); };
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w, &key] {
            for (int k = 0; k < kKeys; ++k) IniWriteInteger(ini, "planday", key(w, k), k);
        });
    }
    for (std::thread& writer : writers) writer.join();
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) EXPECT_EQ(IniReadInteger(ini, "planday", key(w, k), -1), k) << key(w, k);
    }
}

TEST_F(IniFileTest, ValueStaysOnOneLine) {
    ASSERT_TRUE(IniWriteString(ini, "base", "curplanid", "1\r\n[evil]\r\nx=y"));
    EXPECT_EQ(IniReadString(ini, "evil", "x", "absent"), "absent");
}

}  // namespace
}  // namespace gw::store
