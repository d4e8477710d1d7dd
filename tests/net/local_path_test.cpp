// Local files and folders where an address is expected.
#include "net/local_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "net/fetch.h"
#include "net_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using gw::net::ListLocalPath;

// 2021-03-04 05:06:07 local time.
void SetKnownTime(const fs::path& path) {
    // The tm fields count years from 1900 and months from zero; the Time lines the listing test
    // expects are built from exactly these values.
    std::tm local{};
    local.tm_year = 121;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    // A value of -1 lets mktime decide whether daylight saving applies, so the wall-clock fields
    // are kept as given rather than shifted by an hour.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // file_clock::from_sys converts the system-clock instant to the clock that last_write_time
    // works in.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

// Each test gets a fresh temporary folder holding a folder whose name contains a space, with two
// files and one subfolder, all stamped with the same time.
class LocalPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept with its trailing slash, so the tests can append names directly and strip the slash
        // to name the folder without it.
        dir = folder.path().string() + "/my data/";
        SetKnownTime(folder.Write("my data/a.htm", "<p>a</p>"));
        // Built from a pointer and a length so the embedded NUL byte is kept; the test below
        // expects all three bytes back.
        SetKnownTime(folder.Write("my data/b.txt", std::string("b\0b", 3)));
        fs::create_directory(dir + "sub");
        SetKnownTime(dir + "sub");
    }
    gwtest::TempFolder folder;
    std::string dir;
};

TEST_F(LocalPathTest, AFileGivesItsBytes) {
    for (const std::string& path : {dir + "b.txt", "file://" + dir + "b.txt", "file://" + folder.path().string() + "/my%20data/b.txt"}) {
        std::string text;
        ASSERT_TRUE(ListLocalPath(path, text)) << path;
        EXPECT_EQ(text, std::string("b\0b", 3)) << path;
    }
}

TEST_F(LocalPathTest, AFolderIsListedInNumberedBlocks) {
    // Entries come in name order, numbered from 1, with CRLF line ends; a folder gets a [Dir]
    // block without a Size line. a.htm holds 8 bytes of markup and b.txt 3.
    const std::string listing = "1.\r\n[File]\r\nName:  a.htm\r\nPath:  " + dir + "a.htm\r\nSize:  8\r\n"
                                "Time:  2021-03-04 05:06:07\r\n\r\n"
                                "2.\r\n[File]\r\nName:  b.txt\r\nPath:  " + dir + "b.txt\r\nSize:  3\r\n"
                                "Time:  2021-03-04 05:06:07\r\n\r\n"
                                "3.\r\n[Dir]\r\nName:  sub\r\nPath:  " + dir + "sub\r\n"
                                "Time:  2021-03-04 05:06:07\r\n\r\n";
    const std::string only_htm = "1.\r\n[File]\r\nName:  a.htm\r\nPath:  " + dir + "a.htm\r\nSize:  8\r\n"
                                 "Time:  2021-03-04 05:06:07\r\n\r\n";
    struct Case {
        std::string path, text;
    } cases[] = {
        {dir, listing},
        {dir.substr(0, dir.size() - 1), listing},  // a folder named without its slash
        {dir + "*", listing},
        {dir + "*.htm", only_htm},
        {dir + "?.htm", only_htm},
        {"file://" + dir + "*.htm", only_htm},
    };
    for (const auto& c : cases) {
        // Seeded with other text to show that the listing replaces what was there instead of being
        // appended.
        std::string text = "left over";
        ASSERT_TRUE(ListLocalPath(c.path, text)) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
}

TEST_F(LocalPathTest, NothingFoundLeavesTheTextAsItWas) {
    // Paths that match nothing, including drive-letter paths, still return true and leave the text
    // alone.
    for (const std::string& path : {dir + "missing/", dir + "*.none", dir + "missing.htm", std::string("C:/data/"),
                                    std::string("C:\\data\\a.txt")}) {
        std::string text = "as it was";
        EXPECT_TRUE(ListLocalPath(path, text)) << path;
        EXPECT_EQ(text, "as it was") << path;
    }
}

TEST_F(LocalPathTest, FetchPageReadsTypedLocalAddressesWithoutHttp) {
    gwtest::NetFlags flags;
    std::string address = "file://" + dir + "*.htm", body;
    ASSERT_TRUE(gw::net::FetchPage(flags.net(), address, "", "", {}, body));
    EXPECT_TRUE(body.starts_with("1.\r\n[File]\r\nName:  a.htm\r\n")) << body;
    // Reading a local path does not rewrite the address.
    EXPECT_EQ(address, "file://" + dir + "*.htm");

    address = dir + "a.htm";
    ASSERT_TRUE(gw::net::FetchPageMixed(flags.net(), address, "", "", {}, "", body));
    EXPECT_EQ(body, "<p>a</p>");
}

}  // namespace
