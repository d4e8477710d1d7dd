// Addresses cut out of pages, made absolute: the cases rule authors meet, and the links a
// hostile page could use to reach local files.
#include "rules/address.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

struct Case {
    std::string in;
    std::string out;
};

// NormalizeUrlPath works only on the path, so the ../ in the query survives. A .. at the root is
// dropped, so /a/b/../../../c gives /c, and backslashes in drive paths become slashes.
TEST(NormalizeUrlPath, Cases) {
    const Case cases[] = {
        {"http://host/x/y/../z/./w.html?p=../q", "http://host/x/z/w.html?p=../q"},
        {"http://host/../x.html", "http://host/x.html"},
        {"http://host/./x.html", "http://host/x.html"},
        {"http://host/a/b/../../../c", "http://host/c"},
        {"http://host/a/./b/./c", "http://host/a/b/c"},
        // A dot segment that is no step ends the work; what follows stays.
        {"http://host/.well/../x", "http://host/.well/../x"},
        {"http://host/a/..", "http://host/a/.."},
        {"http://host/a/b/../.x/../y", "http://host/a/.x/../y"},
        {"http://host", "http://host"},
        {"F:\\a\\b\\..\\c.txt", "F:/a/c.txt"},
        {"/home/u/./a/../b", "/home/u/b"},
        {"file:///home/u/../v/x", "file:///home/v/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeUrlPath(c.in), c.out) << c.in;
}

TEST(NormalizeUrlPath, YieldsOncePerStep) {
    int yields = 0;
    MatchHooks hooks;
    hooks.yield = [&] { ++yields; };
    // The path holds two dot steps, one .. and one ., so the hook runs twice.
    EXPECT_EQ(NormalizeUrlPath("http://h/a/../b/./c", hooks), "http://h/b/c");
    EXPECT_EQ(yields, 2);
}

TEST(CleanUrlSlashes, Cases) {
    const Case cases[] = {
        {"http://h/a.php?x=1&amp;y=2", "http://h/a.php?x=1&y=2"},
        {"http:\\/\\/h\\/a\\/b.html", "http://h/a/b.html"},
        {"a\\b\\c.html?x=a\\b", "a/b/c.html?x=a\\b"},
        {"file://localhost/F:/a.txt", "F:/a.txt"},
        {"file://localhost/F:\\a.txt", "F:/a.txt"},
        {"file://localhost/home/u/a.txt", "/home/u/a.txt"},
        {"file:///F:/a.txt", "F:/a.txt"},
        {"file:///home/a.txt", "file:///home/a.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanUrlSlashes(c.in), c.out) << c.in;
}

TEST(SiteRootAndBaseDir, Cases) {
    struct RootCase { std::string address, root, base; } cases[] = {
        {"http://host/list/p1.html", "http://host", "http://host/list/"},
        {"https://h:8080/a/b?x=1", "https://h:8080", "https://h:8080/a/"},
        {"www.x.com/a/b.html", "http://www.x.com", "http://www.x.com/a/"},
        // The directory comes from the path, never from the query.
        {"http://h/list.php?path=a/b", "http://h", "http://h/"},
        {"http://h/a/list.php?u=http://o/x/y", "http://h", "http://h/a/"},
        {"http://h", "http://h", "http://h/"},
        {"http://h?x=1", "http://h", "http://h/"},
        {"http://h\\a\\b.html", "http://h", "http://h/a/"},
        {"F:\\x\\y.txt", "F:", "F:/x/"},
        {"file://localhost/F:/a.txt", "F:", "F:/"},
        {"/home/u/l.txt", "file://", "/home/u/"},
        {"file:///home/u/l.txt", "file://", "file:///home/u/"},
        {"file://localhost/home/u/l.txt", "file://", "/home/u/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiteRoot(c.address), c.root) << c.address;
        EXPECT_EQ(BaseDir(c.address), c.base) << c.address;
    }
    // Without a host there is no root; ResolveUrlList and FixItemUrls below refuse such a page.
    EXPECT_EQ(SiteRoot("http://"), "");
    EXPECT_EQ(SiteRoot(""), "");
}

TEST(ResolveLink, AgainstEachKindOfPage) {
    struct LinkCase { std::string page, link, out; } cases[] = {
        {"http://host/list/p1.html", "/t/1.html", "http://host/t/1.html"},
        {"http://host/list/p1.html", "../t/1.html", "http://host/t/1.html"},
        {"http://host/list/p1.html", "t/1.html", "http://host/list/t/1.html"},
        {"http://host/list/p1.html", "F:/x/y.txt", "F:/x/y.txt"},
        {"http://host/list/p1.html", "https://o/x", "https://o/x"},
        {"http://host/list/p1.html", "?page=2", "http://host/list/p1.html?page=2"},
        {"http://host/list/p1.html?page=1#a", "?page=2", "http://host/list/p1.html?page=2"},
        {"http://host/list/p1.html?page=1#a", "#top", "http://host/list/p1.html?page=1#top"},
        {"http://host", "?page=2", "http://host/?page=2"},
        {"https://host/list.php?dir=a/b", "x.html", "https://host/x.html"},
        {"https://host/list/p1.html", "//cdn.x/a.js", "https://cdn.x/a.js"},
        {"http://host/list/p1.html", "mailto:a@b.c", "mailto:a@b.c"},
        {"http://host/list/p1.html", "javascript:void(0)", "javascript:void(0)"},
        {"http://host/list/p1.html", "data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        // A page the user named on the disk: links stay on the disk, in its folder.
        {"F:\\dir\\list.txt", "a.txt", "F:/dir/a.txt"},
        {"F:/dir/list.txt", "/a.txt", "F:/a.txt"},
        {"F:/dir/list.txt", "../a.txt", "F:/a.txt"},
        {"/home/u/list.txt", "a.txt", "/home/u/a.txt"},
        {"/home/u/list.txt", "../b/a.txt", "/home/b/a.txt"},
        {"/home/u/list.txt", "/data/a.txt", "file:///data/a.txt"},
        {"file:///home/u/list.txt", "a.txt", "file:///home/u/a.txt"},
    };
    // ResolveLink can leave dot segments, as ../t/1.html shows, so its result is normalized before
    // comparing. A query-only link replaces the page's query and drops its fragment, while a
    // fragment-only link keeps the query. A protocol-relative link takes the page's scheme, and
    // links with a scheme of their own pass through.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeUrlPath(ResolveLink(c.page, c.link)), c.out) << c.page << " + " << c.link;
}

// A remote page may reach only links with a network scheme, compared without case; local paths,
// file:, javascript: and other schemes are refused. Even a.html is refused, so links must be
// resolved before this check. A page on the disk may lead both to the disk and to the network.
TEST(LocalFiles, OnlyAPageOnTheDiskMayLeadToTheDisk) {
    struct FetchCase { std::string page, link; bool fetchable; } cases[] = {
        {"http://host/a.html", "http://o/x", true},
        {"http://host/a.html", "HTTPS://o/x", true},
        {"http://host/a.html", "ftp://o/x", true},
        {"http://host/a.html", "file:///etc/passwd", false},
        {"http://host/a.html", "FILE:///etc/passwd", false},
        {"http://host/a.html", "C:\\x.txt", false},
        {"http://host/a.html", "/etc/passwd", false},
        {"http://host/a.html", "javascript:alert(1)", false},
        {"http://host/a.html", "thunder://QUFh", false},
        {"http://host/a.html", "a.html", false},
        {"/home/u/list.txt", "/home/u/a.txt", true},
        {"/home/u/list.txt", "file:///data/a.txt", true},
        {"F:/dir/list.txt", "F:/dir/a.txt", true},
        {"file:///home/u/list.txt", "http://o/x", true},
        {"file://localhost/F:/dir/list.txt", "F:/dir/a.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFetchableFromPage(c.page, c.link), c.fetchable) << c.page << " -> " << c.link;
}

TEST(LocalFiles, NoLinkOfARemotePageResolvesToALocalFile) {
    const std::string page = "http://host/list/p1.html";
    const std::string links[] = {
        "/etc/passwd", "\\etc\\passwd", "file:///etc/passwd", "FILE:///etc/passwd", "file://localhost/etc/passwd",
        "file://localhost/C:/x.txt", "file:///C:/x.txt", "C:\\x.txt", "c:/x.txt", "file:\\\\\\etc\\passwd",
        "../../../../etc/passwd", "&#47;etc&#47;passwd", "//localhost/etc/passwd",
    };
    for (const auto& link : links) {
        const std::string resolved = NormalizeUrlPath(ResolveLink(page, CleanUrlSlashes(link)));
        if (IsFetchableFromPage(page, resolved)) {
            EXPECT_TRUE(resolved.starts_with("http://")) << link << " -> " << resolved;
        }
        // Whatever the spelling, a resolved address is never both local and fetchable from this
        // remote page.
        EXPECT_FALSE(IsLocalAddress(resolved) && IsFetchableFromPage(page, resolved)) << link;
    }
}

TEST(ResolveUrlList, ResolvesEachLine) {
    // Lines split on CRLF or a bare LF, and each is trimmed, resolved and joined with #-0-#. The
    // blank line stays as an empty entry, giving #-0-##-0-#, while the final line break adds no
    // entry.
    std::string list = " /a.zip \r\n../b.zip\r\n\r\nc.zip\nhttp://o/d.zip \r\n";
    ASSERT_TRUE(ResolveUrlList("http://host/list/p1.html", list));
    EXPECT_EQ(list, "http://host/a.zip#-0-#http://host/b.zip#-0-##-0-#http://host/list/c.zip#-0-#http://o/d.zip");
}

// Each case returns false and leaves the list as it was: a blank page, a page without a host, or a
// list of only whitespace.
TEST(ResolveUrlList, LeavesTheListAloneWithoutPageOrList) {
    struct NoCase { std::string page, list; } cases[] = {
        {"", "a.zip"},
        {"  ", "a.zip"},
        {"http://host/p.html", " \r\n "},
        {"http://", "a.zip"},
    };
    for (const auto& c : cases) {
        std::string list = c.list;
        EXPECT_FALSE(ResolveUrlList(c.page, list)) << c.page;
        EXPECT_EQ(list, c.list);
    }
}

TEST(ResolveUrlList, DropsLocalFilesNamedByARemotePage) {
    const std::string lines =
        "file:///etc/passwd\r\nC:\\x.zip\r\na.zip\r\nthunder://QUFh\r\nfile://localhost/etc/x";
    std::string remote = lines;
    ASSERT_TRUE(ResolveUrlList("http://host/d/p.html", remote));
    EXPECT_EQ(remote, "http://host/d/a.zip#-0-#thunder://QUFh");

    std::string local = lines;
    ASSERT_TRUE(ResolveUrlList("/home/u/list.txt", local));
    EXPECT_EQ(local, "file:///etc/passwd#-0-#C:\\x.zip#-0-#/home/u/a.zip#-0-#thunder://QUFh#-0-#file://localhost/etc/x");
}

// Attribute values in double, single or no quotes are resolved against the page. Names match
// without case, spaces around = and inside quotes are dropped, and &amp; is decoded before the
// path is normalized.
TEST(FixItemUrls, ResolvesAttributeValues) {
    struct FixCase { std::string value, out; } cases[] = {
        {R"(<img src="../img/1.jpg"><a href='b.html'>x</a><a href=/c.html>y</a>)",
         R"(<img src="http://host/img/1.jpg"><a href='http://host/news/b.html'>x</a><a href=http://host/c.html>y</a>)"},
        {R"(<IMG SRC = " a.jpg ">)", R"(<IMG SRC = "http://host/news/a.jpg">)"},
        // Absolute, drive and non-path links stay.
        {R"(<img src="http://o/2.jpg"><a href="F:\x.html"><a href="mailto:a@b.c"><a href="file:///etc/x">)",
         R"(<img src="http://o/2.jpg"><a href="F:\x.html"><a href="mailto:a@b.c"><a href="file:///etc/x">)"},
        // The link's text also occurs in the attribute name; each copy is fixed once.
        {"<a href=h>", "<a href=http://host/news/h>"},
        {R"(<img src="a.jpg"><img src="a.jpg">)",
         R"(<img src="http://host/news/a.jpg"><img src="http://host/news/a.jpg">)"},
        {R"(<img src="img/../x&amp;y.jpg">)", R"(<img src="http://host/news/x&y.jpg">)"},
    };
    for (const auto& c : cases) {
        std::string value = c.value;
        // The third argument is an alternation of attribute names, the fourth a list of exception
        // lines.
        EXPECT_TRUE(FixItemUrls("http://host/news/a.html", value, "src|href", "")) << c.value;
        EXPECT_EQ(value, c.out);
    }
}

TEST(FixItemUrls, ExceptionsLeaveLinksRelative) {
    std::string value = R"(<img src="../IMG/1.jpg"><img src="2.jpg">)";
    // Exception lines are trimmed and blank ones skipped; a link matching one, here without regard
    // to case, stays relative.
    ASSERT_TRUE(FixItemUrls("http://host/news/a.html", value, "src", "  \r\nimg/\r\n"));
    EXPECT_EQ(value, R"(<img src="../IMG/1.jpg"><img src="http://host/news/2.jpg">)");
}

TEST(FixItemUrls, NothingToScan) {
    struct NoCase { std::string page, value, attrs; } cases[] = {
        {"http://host/a.html", "<img src=a.jpg>", ""},
        {"", "<img src=a.jpg>", "src"},
        {"http://host/a.html", "  ", "src"},
        {"http://", "<img src=a.jpg>", "src"},
    };
    for (const auto& c : cases) {
        std::string value = c.value;
        // No attribute names, an empty or hostless page, or a blank value give false with nothing
        // changed.
        EXPECT_FALSE(FixItemUrls(c.page, value, c.attrs, "")) << c.page << c.attrs;
        EXPECT_EQ(value, c.value);
    }
}

TEST(FixItemUrls, ABrokenAlternationWarnsAndChangesNothing) {
    std::string warning;
    MatchHooks hooks;
    hooks.warn = [&](const std::string& text) { warning = text; };
    std::string value = "<img src=a.jpg>";
    // The unbalanced ( makes the attribute list fail as a pattern: the warn hook gets a message
    // and the value is kept.
    EXPECT_FALSE(FixItemUrls("http://host/a.html", value, "src|(", "", hooks));
    EXPECT_EQ(value, "<img src=a.jpg>");
    EXPECT_FALSE(warning.empty());
}

TEST(FixItemUrls, YieldsWhileWorking) {
    int yields = 0;
    MatchHooks hooks;
    hooks.yield = [&] { ++yields; };
    std::string value = "<img src=a.jpg><img src=b.jpg>";
    ASSERT_TRUE(FixItemUrls("http://host/a.html", value, "src", "", hooks));
    EXPECT_EQ(value, "<img src=http://host/a.jpg><img src=http://host/b.jpg>");
    // Two links to fix lead to at least two calls of the yield hook.
    EXPECT_GE(yields, 2);
}

}  // namespace
}  // namespace gw::rules
