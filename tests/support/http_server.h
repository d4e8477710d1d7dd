#pragma once
// An HTTP or HTTPS server inside the test process, on 127.0.0.1 and an ephemeral port.
// Register handlers on server() before Start(); handlers that hold an answer back wait with
// WaitReleased, so the server always stops promptly.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace gwtest {

class TestHttpServer {
public:
    TestHttpServer();
    // HTTPS with a certificate and key in PEM files.
    TestHttpServer(const std::string& certificate_file, const std::string& key_file);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& server() { return *server_; }
    // Binds and starts listening; throws when the server cannot start.
    void Start();
    // Before Start(): answers leave their connection open for the next request, as most sites do
    // (by default every answer closes it).
    void KeepConnections();
    int port() const { return port_; }
    // scheme://127.0.0.1:port + path (path begins with /).
    std::string Url(const std::string& path) const;

    // Blocks a handler until the server is being stopped or the time is up; true when released.
    bool WaitReleased(std::chrono::milliseconds at_most);
    void Release();

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_changed_;
    bool released_ = false;
};

}  // namespace gwtest
