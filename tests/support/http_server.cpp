#include "support/http_server.h"

#include <stdexcept>

namespace gwtest {

namespace {

// A connection the client keeps open holds one of the server's threads until the keep-alive
// time-out, and stopping the server waits for it: every answer closes its connection unless a
// test asks for kept connections.
void CloseEveryConnection(httplib::Server& server) { server.set_default_headers({{"Connection", "close"}}); }

}  // namespace

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {
    CloseEveryConnection(*server_);
}

TestHttpServer::TestHttpServer(const std::string& certificate_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(certificate_file.c_str(), key_file.c_str())), scheme_("https") {
    if (!server_->is_valid()) throw std::runtime_error("the test certificate cannot be loaded");
    CloseEveryConnection(*server_);
}

void TestHttpServer::KeepConnections() {
    server_->set_default_headers({});
    server_->set_keep_alive_max_count(1000);
    // Short, so stopping the server waits at most this long for the connections left open.
    server_->set_keep_alive_timeout(1);
}

TestHttpServer::~TestHttpServer() {
    Release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void TestHttpServer::Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the listening loop has begun would be lost, and the loop would never end.
    for (int i = 0; i < 1000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string TestHttpServer::Url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool TestHttpServer::WaitReleased(std::chrono::milliseconds at_most) {
    std::unique_lock lock(mutex_);
    return released_changed_.wait_for(lock, at_most, [this] { return released_; });
}

void TestHttpServer::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    released_changed_.notify_all();
}

}  // namespace gwtest
