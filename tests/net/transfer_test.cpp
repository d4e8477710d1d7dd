// The running exchange: stop, watchdog, inactivity, flags, progress and status texts.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "net/active_requests.h"
#include "net/fetch.h"
#include "net/http_client.h"
#include "net_fixture.h"
#include "support/peer_process.h"

namespace {

using gw::net::FetchPage;

// Status text shown while the body arrives; several tests react to it to act in mid-transfer.
constexpr const char* kReceiving = "正在接收数据";

// The fixture is its own NetFlags, so tests set settings and flags directly and pass net() or
// control to the calls.
class TransferTest : public ::testing::Test, public gwtest::NetFlags {
protected:
    void SetUp() override {
        auto& s = http.server();
        // Ten pieces with a pause before each, announced with their length.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The length is announced as ten pieces, which lets progress be reported as a share of
            // the whole.
            res.set_content_provider(kPiece.size() * 10, "text/html",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // WaitReleased returns true once the test ends, which
                                         // ends the provider; otherwise each call waits 150 ms, so
                                         // the whole body takes about 1.5 seconds.
                                         if (http.WaitReleased(std::chrono::milliseconds(150))) return false;
                                         sink.write(kPiece.data(), kPiece.size());
                                         // Returns false only past the announced length: at offset
                                         // 900 the sum is exactly 1000, still true, and that tenth
                                         // piece completes the body.
                                         return offset + kPiece.size() <= kPiece.size() * 10;
                                     });
        });
        // A first piece, then silence until the test ends.
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/html", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("first piece", 11);
                    return true;
                }
                // Holds the stream silent for up to 30 seconds or until the server is released,
                // then returns false.
                http.WaitReleased(std::chrono::seconds(30));
                return false;
            });
        });
        s.Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            // Counts arrivals, so a test can show that no request reached the server.
            ++hits;
            res.set_content(std::string(50000, 'x'), "text/html");
        });
        s.Get("/moved", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(http.Url("/page")); });
        http.Start();
    }

    // The state every exchange must leave behind, whether it succeeded, failed or was aborted: no
    // busy or timed-out flag, an idle count of zero and no registered request.
    void ExpectFlagsAtRest() {
        EXPECT_FALSE(net_busy);
        EXPECT_FALSE(timed_out);
        EXPECT_EQ(idle, 0);
        EXPECT_EQ(gw::net::ActiveRequestCount(), 0u);
    }

    const std::string kPiece = std::string(100, 'p');
    gwtest::TestHttpServer http;
    std::atomic<int> hits{0};
};

TEST_F(TransferTest, AStopBeforeTheExchangeMakesNoRequest) {
    // Stop is set before the call, so the refusal callback fires once and nothing is sent.
    stop = true;
    int refusals = 0;
    control.refused_by_stop = [&] { ++refusals; };
    std::string address = http.Url("/page"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(gw::net::ActiveRequestCount(), 0u);
}

TEST_F(TransferTest, TheFlagsTellThatAnExchangeRuns) {
    bool busy_seen = false;
    std::size_t registered = 0;
    idle = 7;
    timed_out = true;  // left from an earlier abort: cleared when the next exchange begins
    // pump runs during the exchange, so it sees the busy flag and the request registry while the
    // transfer is live.
    control.pump = [&] {
        busy_seen = busy_seen || net_busy;
        registered = std::max(registered, gw::net::ActiveRequestCount());
    };
    std::vector<std::string> statuses;
    std::vector<int> positions;
    control.status = [&](const std::string& text) { statuses.push_back(text); };
    control.progress = [&](int position) { positions.push_back(position); };

    std::string address = http.Url("/slow"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(body, std::string(1000, 'p'));
    EXPECT_TRUE(busy_seen);
    // Exactly one request was registered at the peak.
    EXPECT_EQ(registered, 1u);
    ExpectFlagsAtRest();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), kReceiving), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "接收数据完成"), statuses.end());
    // The final status is empty, clearing the status line once the exchange ends.
    EXPECT_EQ(statuses.back(), "");
    // The announced length gives shares of the whole; the bar ends reset.
    EXPECT_NE(std::find(positions.begin(), positions.end(), 50), positions.end());
    // With 1000 bytes announced, 500 received reports 50 and all 1000 report 100; the last report
    // returns the bar to 0.
    EXPECT_NE(std::find(positions.begin(), positions.end(), 100), positions.end());
    EXPECT_EQ(positions.back(), 0);

    statuses.clear();
    address = http.Url("/moved");
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    // Following the redirect to /page reports its own status text on the way.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "网址重定向"), statuses.end());
}

TEST_F(TransferTest, AStopDuringTheTransferFailsItThoughPartOfTheBodyArrived) {
    control.status = [&](const std::string& text) {
        // Stopping as soon as reception begins leaves part of the body received.
        if (text == kReceiving) stop = true;
    };
    std::string address = http.Url("/slow"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_FALSE(body.empty());
    // Some pieces arrived, but fewer than the ten of the full body, and the address stays
    // unchanged.
    EXPECT_LT(body.size(), 1000u);
    EXPECT_EQ(address, http.Url("/slow"));
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, AbortAllRequestsEndsTheRunningExchange) {
    control.status = [&](const std::string& text) {
        // The abort is issued from inside the status callback, on the exchange's own thread.
        if (text == kReceiving) gw::net::AbortAllRequests();
    };
    std::string address = http.Url("/stall"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, TheWatchdogCutsAStalledAnswer) {
    // With a limit of 1, a tick fires the watchdog when it raises idle to 2, about two seconds
    // after the count last stood at zero.
    gwtest::TestWatchdog watchdog(*this, 1);
    control.pump = [&] { watchdog.Tick(); };
    std::string address = http.Url("/stall"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_TRUE(watchdog.fired());
    // What arrived before the abort is kept in the body.
    EXPECT_EQ(body, "first piece");
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, ASlowBodyKeepsTheWatchdogAway) {
    gwtest::TestWatchdog watchdog(*this, 1);
    control.pump = [&] { watchdog.Tick(); };
    std::string address = http.Url("/slow"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    // Pieces every 150 ms keep the watchdog from firing, although the whole transfer outlasts its
    // one-second limit.
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(body.size(), 1000u);
}

TEST_F(TransferTest, TheInactivityTimeOutCutsAStalledAnswer) {
    // One second without data ends the exchange, far sooner than the fixture's default of 30.
    settings.readtimeout = 1;
    std::string address = http.Url("/stall"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, AbortAllRequestsFromAnotherThreadReachesTheExchange) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> receiving{false};
    control.status = [&](const std::string& text) {
        if (text == kReceiving) receiving = true;
    };
    // The abort is sent only once the exchange runs; the stopper gives up (and says so) rather
    // than let a broken receive hang the suite.
    bool gave_up = false;
    std::size_t running_at_abort = 0;
    Clock::time_point aborted_at;
    std::thread stopper([&] {
        // Polls every 10 ms for up to about ten seconds.
        for (int i = 0; i < 1000 && !receiving; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gave_up = !receiving;
        // Read just before the abort, so it shows the exchange was registered when the abort came.
        running_at_abort = gw::net::ActiveRequestCount();
        aborted_at = Clock::now();
        gw::net::AbortAllRequests();
    });
    std::string address = http.Url("/stall"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    const Clock::time_point returned = Clock::now();
    stopper.join();
    ASSERT_FALSE(gave_up);
    EXPECT_EQ(running_at_abort, 1u);
    EXPECT_EQ(body, "first piece");
    // The stalled answer would hold the exchange for the whole read time-out (30 s).
    EXPECT_LT(returned - aborted_at, std::chrono::seconds(3));
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, AConnectionRefusedFailsQuietly) {
    // A port with no listener: the fetch fails with an empty body and every flag back at rest.
    const int closed_port = gwtest::FreeLoopbackPort();
    std::string address = "http://127.0.0.1:" + std::to_string(closed_port) + "/", body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(body, "");
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, PagesRideOnTheOpenConnectionAndEveryPostOnAFreshOne) {
    // A post sent again on a kept connection the server had closed would reach its handler twice.
    gwtest::TestHttpServer site;
    // The server keeps connections alive, so a GET may reuse the connection of the one before.
    site.KeepConnections();
    // Which connection each request came on, told apart by the client's port.
    std::mutex ports_mutex;
    std::vector<int> ports;
    const auto note_port = [&](const httplib::Request& req, httplib::Response& res) {
        const std::lock_guard lock(ports_mutex);
        // The client's port tells connections apart: the same port means the same connection.
        ports.push_back(req.remote_port);
        res.set_content("ok", "text/plain");
        // The last answer closes, so the server stops at once.
        if (req.has_param("last")) res.set_header("Connection", "close");
    };
    site.server().Get("/connection", note_port);
    site.server().Post("/connection", note_port);
    site.Start();
    const auto exchange = [&](gw::net::HttpMethod method, const std::string& query) {
        gw::net::HttpRequest request;
        request.method = method;
        request.url = site.Url("/connection" + query);
        request.body = "a=1";
        request.timeout_seconds = 10;
        const gw::net::HttpResponse response = gw::net::RunExchange(request, control);
        EXPECT_TRUE(response.completed) << response.error;
        EXPECT_EQ(response.body, "ok");
    };
    using enum gw::net::HttpMethod;
    // Two GETs, then two POSTs; the checks below expect the second GET on the first one's
    // connection and each POST on a new one.
    for (const gw::net::HttpMethod method : {Get, Get, Post, Post}) exchange(method, "");
    exchange(Get, "?last=1");
    const std::lock_guard lock(ports_mutex);
    ASSERT_EQ(ports.size(), 5u);
    // Request 1 reused connection 0, while requests 2 and 3, the posts, each came on a connection
    // of its own.
    EXPECT_EQ(ports[1], ports[0]);
    EXPECT_NE(ports[2], ports[0]);
    EXPECT_NE(ports[3], ports[0]);
    EXPECT_NE(ports[3], ports[2]);
    ExpectFlagsAtRest();
}

TEST_F(TransferTest, AnExchangeStartedWhileAnotherRunsOnTheThreadGetsItsOwnConnection) {
    // The pump runs the inner fetch once, while /slow is still being received on the same thread.
    int inner_fetches = 0;
    std::string inner_body;
    control.pump = [&] {
        if (inner_fetches > 0) return;
        ++inner_fetches;
        std::string address = http.Url("/page");
        EXPECT_TRUE(FetchPage(net(), address, "", "", {}, inner_body));
    };
    std::string address = http.Url("/slow"), body;
    EXPECT_TRUE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(body.size(), kPiece.size() * 10);
    EXPECT_EQ(inner_body.size(), 50000u);
    // With pump cleared, a further fetch shows the connection state still works after the nested
    // pair.
    control.pump = nullptr;
    std::string again;
    address = http.Url("/page");
    EXPECT_TRUE(FetchPage(net(), address, "", "", {}, again));
    EXPECT_EQ(again.size(), 50000u);
}

}  // namespace
