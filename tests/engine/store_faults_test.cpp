// Faults of the machine under the article and list steps: a store that refuses writes (full
// disk, I/O error, a second client holding the lock) and a target site that is down. Whatever
// the fault, an article is published at most once, never counted as done when its outcome is
// not written, the database stays intact, and the run after the fault finishes the work.
#include <SQLiteCpp/Database.h>

#include <functional>
#include <mutex>

#include "engine/article_outcome.h"
#include "engine/article_step.h"
#include "engine/list_step.h"
#include "engine/scheduler.h"
#include "engine/work_log.h"
#include "source_site.h"
#include "store/ini_file.h"
#include "store/list_codes.h"
#include "support/fault_vfs.h"

namespace gw::engine {
namespace {

using gwtest::FaultVfs;
using gwtest::StoreFault;

enum class Fault { full, ioerr, busy };

const char* Name(Fault fault) {
    switch (fault) {
        case Fault::full: return "full disk";
        case Fault::ioerr: return "I/O error";
        case Fault::busy: return "locked by another client";
    }
    return "";
}

// The cause SQLite gives for each fault, as the log must name it.
const char* Cause(Fault fault) {
    switch (fault) {
        case Fault::full: return "database or disk is full";
        case Fault::ioerr: return "disk I/O error";
        case Fault::busy: return "database is locked";
    }
    return "";
}

// The target's interface file: answers, statuses and a hook that runs when a post arrives.
class Target {
public:
    // A status that makes the answer never come (until the server stops).
    static constexpr int kHang = -1;
    Target() {
        server_.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex_);
                ++posts_[request.path];
                const auto answer = answers_.find(request.path);
                if (answer != answers_.end() && answer->second.first == kHang) {
                    hook = [this] { server_.WaitReleased(std::chrono::seconds(4)); };
                } else if (answer != answers_.end()) {
                    response.status = answer->second.first;
                    response.set_content(answer->second.second, "text/html");
                }
                if (!hook) hook = std::exchange(on_post_, nullptr);
            }
            if (hook) hook();
        });
        server_.Start();
    }
    void Answer(const std::string& path, int status, const std::string& body) {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, body};
    }
    void OnNextPost(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        on_post_ = std::move(hook);
    }
    int Posts(const std::string& path) {
        std::lock_guard lock(mutex_);
        return posts_[path];
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> answers_;
    std::map<std::string, int> posts_;
    std::function<void()> on_post_;
    gwtest::TestHttpServer server_;  // last: stops before the handler's state goes
};

class StoreFaultsTest : public gwtest::SourceSiteTest {
protected:
    static void SetUpTestSuite() { FaultVfs::Install(); }
    void SetUp() override {
        SourceSiteTest::SetUp();
        // The lock of a second client is felt at once rather than after the usual 5 s.
        db->SetBusyTimeout(100);
        state.CurrentPlanId = "1";
        state.BusyFlag = true;
        Set("rule_post", "URLpost", target.Url("/post.php"));
        target.Answer("/post.php", 200, "1");
        target.Answer("/chk.php", 200, "0");
    }
    void TearDown() override {
        FaultVfs::Disarm();
        locker.reset();
    }
    std::int64_t AddArticle(int n = 1) {
        db->Execute("insert into list (planid, cid, listlink, title, link) values (1, 1, ?, ?, ?)", Url("/list1.html"),
                    "标题" + std::to_string(n), Url("/a" + std::to_string(n) + ".html"));
        return db->LastInsertId();
    }
    // actionflag, errflag / chkflag, postflag, as the grid shows them.
    std::string Row(std::int64_t id) {
        return Value("select actionflag||errflag||'/'||chkflag||postflag from list where id=" + std::to_string(id));
    }
    bool Process(const std::string& id = "") {
        state.StopFlag = false;
        return ProcessArticle(Context(), id);
    }
    bool Logged(const std::string& start) const {
        for (const auto& line : host.lines)
            if (line.text.rfind(start, 0) == 0) return true;
        return false;
    }
    std::string Integrity() {
        SQLite::Database check((folder.path() / "gw.db").string(), SQLite::OPEN_READONLY);
        return check.execAndGet("pragma integrity_check").getString();
    }
    void Begin(Fault fault) {
        if (fault == Fault::busy) {
            locker.emplace((folder.path() / "gw.db").string(), SQLite::OPEN_READWRITE);
            locker->exec("begin immediate");
        } else {
            FaultVfs::Arm(fault == Fault::full ? StoreFault::full : StoreFault::ioerr);
        }
    }
    void End() {
        FaultVfs::Disarm();
        locker.reset();
    }

    Target target;
    // The second client of the busy case; its open transaction holds the write lock.
    std::optional<SQLite::Database> locker;
};

TEST_F(StoreFaultsTest, AnOutcomeTheStoreRefusesNeverLeadsToASecondPost) {
    for (const Fault fault : {Fault::full, Fault::ioerr, Fault::busy}) {
        SCOPED_TRACE(Name(fault));
        host.lines.clear();
        const std::int64_t id = AddArticle();
        const int posts = target.Posts("/post.php");
        // The fault begins while the target takes the post: the mark is in, the outcome is not.
        target.OnNextPost([this, fault] { Begin(fault); });
        EXPECT_FALSE(Process());
        EXPECT_EQ(target.Posts("/post.php"), posts + 1);
        EXPECT_TRUE(Logged(std::string("错误：数据库gw.db无法写入，暂停工作60秒后重试（原因：") + Cause(fault)))
            << ::testing::PrintToString(host.lines);
        EXPECT_TRUE(Logged("错误：文章处理结果未能写入数据库"));
        EXPECT_EQ(state.StorePauseSeconds, kStorePauseSeconds);
        ASSERT_TRUE(state.PendingOutcome.has_value());

        // Taken again while the store still refuses: nothing is posted.
        EXPECT_FALSE(Process());
        EXPECT_EQ(target.Posts("/post.php"), posts + 1);
        End();
        EXPECT_EQ(Row(id), "0" + std::to_string(store::kErrPublishing) + "/00") << "the mark stays until then";

        // The store is back: the outcome is written first, and the article is not taken again.
        host.lines.clear();
        EXPECT_TRUE(Process());
        EXPECT_TRUE(Logged("状态：未写入的文章处理结果已补写"));
        EXPECT_TRUE(Logged("\r\n状态：没有待处理的文章"));
        EXPECT_EQ(Row(id), "10/01");
        EXPECT_EQ(target.Posts("/post.php"), posts + 1);
        EXPECT_FALSE(state.PendingOutcome.has_value());
        EXPECT_EQ(Integrity(), "ok");
    }
}

TEST_F(StoreFaultsTest, AMarkTheStoreRefusesStopsTheArticleBeforeThePost) {
    for (const Fault fault : {Fault::full, Fault::ioerr, Fault::busy}) {
        SCOPED_TRACE(Name(fault));
        host.lines.clear();
        const std::int64_t id = AddArticle();
        const int posts = target.Posts("/post.php");
        Begin(fault);
        EXPECT_FALSE(Process());
        End();
        EXPECT_EQ(target.Posts("/post.php"), posts);
        EXPECT_EQ(Row(id), "00/00");
        EXPECT_TRUE(Logged("错误：不能标记文章为发布中，文章未发布"));
        EXPECT_TRUE(Logged(std::string("错误：数据库gw.db无法写入，暂停工作60秒后重试（原因：") + Cause(fault)));
        EXPECT_TRUE(Process());
        EXPECT_EQ(Row(id), "10/01");
        EXPECT_EQ(target.Posts("/post.php"), posts + 1);
        EXPECT_EQ(Integrity(), "ok");
    }
}

TEST_F(StoreFaultsTest, AnArticleFoundMarkedIsSettledNotPostedBlindly) {
    struct Case {
        const char* name;
        std::string check;  // URLchk
        std::string answer;
        std::string row;
        int posts;
    };
    const Case cases[] = {
        {"the target has it", target.Url("/chk.php?t=<%title%>"), "1", "11/01", 0},
        {"the target does not have it", target.Url("/chk.php?t=<%title%>"), "0", "10/01", 1},
        {"no duplicate check", "", "", "1" + std::to_string(store::kErrOutcomeUnknown) + "/00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.lines.clear();
        Set("rule_post", "URLchk", c.check);
        target.Answer("/chk.php", 200, c.answer);
        const std::int64_t id = AddArticle();
        db->Execute("update list set errflag=? where id=?", store::kErrPublishing, id);
        const int posts = target.Posts("/post.php");
        Process();
        EXPECT_EQ(Row(id), c.row);
        EXPECT_EQ(target.Posts("/post.php"), posts + c.posts);
    }
    EXPECT_TRUE(Logged("错误：该文章上次发布后未能记录结果，发布规则没有重复检查，请核对目标网站后手动处理"));
}

TEST_F(StoreFaultsTest, PassingTargetFailuresComeBackAfterTheirDelay) {
    struct Case {
        const char* name;
        std::string post_status_body;  // "status body" of the publish answer; "down": no server
        bool check;                    // a duplicate check that answers 503
        int errflag;
        bool retried;
    };
    const Case cases[] = {
        {"HTTP 500", "500 error", false, 9, true},
        {"HTTP 503 with a standard-looking body", "503 busy", false, 9, true},
        {"nobody listening", "down", false, 9, true},
        {"duplicate check answers 503", "200 1", true, 4, true},
        {"an answer that is a refusal", "200 junk", false, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string status = c.post_status_body.substr(0, c.post_status_body.find(' '));
        if (status == "down") {
            Set("rule_post", "URLpost", std::string("http://127.0.0.1:1/post.php"));
        } else {
            Set("rule_post", "URLpost", target.Url("/post.php"));
            target.Answer("/post.php", std::stoi(status), c.post_status_body.substr(c.post_status_body.find(' ') + 1));
        }
        Set("rule_post", "URLchk", c.check ? target.Url("/chk.php?t=<%title%>") : std::string());
        target.Answer("/chk.php", 503, "0");
        const std::int64_t id = AddArticle();
        EXPECT_FALSE(Process());
        const std::string where = " from list where id=" + std::to_string(id);
        EXPECT_EQ(Value("select actionflag" + where), c.retried ? "0" : "1");
        EXPECT_EQ(Value("select errflag" + where), std::to_string(c.errflag));
        EXPECT_EQ(Value("select tries" + where), c.retried ? "1" : "0");
        if (c.retried) {
            EXPECT_GT(Value("select retrytime" + where), store::Now());
            EXPECT_TRUE(Logged("提示：目标网站暂时无法访问，文章退回队列，"));
            // Not due yet: the next step does not take it.
            host.lines.clear();
            EXPECT_TRUE(Process());
            EXPECT_TRUE(Logged("\r\n状态：没有待处理的文章"));
        }
        db->Execute("update list set actionflag=1 where id=?", id);
    }
}

TEST_F(StoreFaultsTest, APostThatMayHaveLandedIsRetriedOnlyWithADuplicateCheck) {
    settings.readtimeout = 1;
    target.Answer("/post.php", Target::kHang, "");
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "with a duplicate check" : "without one");
        host.lines.clear();
        Set("rule_post", "URLchk", check ? target.Url("/chk.php?t=<%title%>") : std::string());
        const std::int64_t id = AddArticle();
        const int posts = target.Posts("/post.php");
        EXPECT_FALSE(Process());
        EXPECT_EQ(target.Posts("/post.php"), posts + 1);
        const std::string where = " from list where id=" + std::to_string(id);
        EXPECT_EQ(Value("select actionflag||errflag||'/'||tries" + where), check ? "09/1" : "19/0");
        EXPECT_EQ(Logged("提示：发布请求已发出但没有收到回应，目标网站可能已发布该文章；发布规则没有重复检查，不再重试"), !check);
    }
}

TEST_F(StoreFaultsTest, AttemptsRunOutAndZeroAttemptsKeepsTheOldBehaviour) {
    target.Answer("/post.php", 500, "error");
    const auto ini = store::IniPath(folder.path());
    ASSERT_TRUE(store::IniWriteString(ini, "retry", "attempts", "2"));
    ASSERT_TRUE(store::IniWriteString(ini, "retry", "delays", "1, 5"));
    const std::int64_t id = AddArticle();
    const std::string where = " from list where id=" + std::to_string(id);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        db->Execute("update list set retrytime='' where id=?", id);
        EXPECT_FALSE(Process());
        EXPECT_EQ(Value("select tries" + where), std::to_string(attempt));
        EXPECT_EQ(Value("select actionflag" + where), attempt < 3 ? "0" : "1") << attempt;
    }
    EXPECT_EQ(target.Posts("/post.php"), 3);
    EXPECT_TRUE(Logged("错误：目标网站仍无法访问，已尝试3次，不再重试"));

    ASSERT_TRUE(store::IniWriteString(ini, "retry", "attempts", "0"));
    const std::int64_t once = AddArticle(2);
    EXPECT_FALSE(Process());
    EXPECT_EQ(Row(once), "19/00");
}

TEST_F(StoreFaultsTest, AListStepTheStoreRefusesStoresNothingAndTheNextOneStoresAll) {
    for (const Fault fault : {Fault::full, Fault::ioerr, Fault::busy}) {
        SCOPED_TRACE(Name(fault));
        db->Execute("delete from list");
        Set("rule_c", "Urllist", Url("/list1.html"));
        host.lines.clear();
        state.StorePauseSeconds = 0;
        Begin(fault);
        state.StopFlag = false;
        CollectList(Context());
        End();
        EXPECT_EQ(Value("select count(*) from list"), "0");
        EXPECT_TRUE(Logged(std::string("警告：") + Cause(fault)));
        EXPECT_EQ(state.StorePauseSeconds, kStorePauseSeconds);
        EXPECT_EQ(Integrity(), "ok");
        state.StopFlag = false;
        CollectList(Context());
        EXPECT_EQ(Value("select count(*) from list"), "3");
    }
}

TEST_F(StoreFaultsTest, TheLoopTakesNothingWhileTheStorePauses) {
    int articles = 0;
    SchedulerHooks hooks;
    hooks.process_article = [&articles](StepContext&, const std::string&) {
        ++articles;
        return true;
    };
    hooks.collect_list = [](StepContext&) { return true; };
    Automation automation(Context(), settings, store::IniPath(folder.path()), hooks);
    state.BusyFlag = false;
    state.AutoMode = true;
    state.ListStepDue = false;
    state.ArticleInterval = 0;
    state.StorePauseSeconds = kStorePauseSeconds;
    for (int tick = 0; tick < kStorePauseSeconds; ++tick) automation.SchedulerTick();
    EXPECT_EQ(articles, 0);
    EXPECT_EQ(state.StorePauseSeconds, 0);
    automation.SchedulerTick();
    automation.SchedulerTick();
    EXPECT_GE(articles, 1);
}

TEST(HideAddressPasswords, OnlyThePasswordOfAnAddressIsHidden) {
    const std::pair<std::string, std::string> cases[] = {
        {"执行：开始下载文件：ftp://user:se%3Dcret@127.0.0.1:21/a.jpg", "执行：开始下载文件：ftp://user:******@127.0.0.1:21/a.jpg"},
        {"http://a:b@h/x?y=1 and https://c:d@e", "http://a:******@h/x?y=1 and https://c:******@e"},
        {"<img src=\"http://u:p@h/p.png\">", "<img src=\"http://u:******@h/p.png\">"},
        {"http://user@h/ keeps a name without a password", "http://user@h/ keeps a name without a password"},
        {"http://h/path?mail=a@b:c", "http://h/path?mail=a@b:c"},
        {"no address at all: a:b@c", "no address at all: a:b@c"},
        {"http://h:8080/x", "http://h:8080/x"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(HideAddressPasswords(text), shown) << text;
}

}  // namespace
}  // namespace gw::engine
