#pragma once
// A pyftpdlib server on 127.0.0.1 serving a temporary folder, for the FTP tests.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/peer_process.h"

namespace gwtest {

// The server binds a port of its own choice and reports it through a file in the temporary
// folder, so two tests never race for one port.
struct FtpPeer {
    PortFile port_file{PortFilePath()};
    PeerProcess process;
    int port;
    // extra: --user NAME:PASSWORD:PERM, --anonymous PERM, --no-size, --stall.
    FtpPeer(const std::string& root, const std::vector<std::string>& extra, const std::string& log_file = "/dev/null")
        : process(Arguments(root, extra, port_file), port_file, log_file), port(process.port()) {}
    ~FtpPeer() {
        std::error_code ec;
        std::filesystem::remove(port_file.path, ec);
    }
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;
    std::string Url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port) + path; }

private:
    static std::string PortFilePath() {
        static std::atomic<int> counter{0};
        return (std::filesystem::temp_directory_path() /
                ("gw-ftp-port-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
            .string();
    }
    static std::vector<std::string> Arguments(const std::string& root, const std::vector<std::string>& extra,
                                              const PortFile& port_file) {
        std::vector<std::string> argv{"/usr/bin/python3", GW_FTP_SERVER, "0", root, "--port-file", port_file.path};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
};

}  // namespace gwtest
