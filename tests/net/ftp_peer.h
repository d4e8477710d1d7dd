#pragma once
// A pyftpdlib server on 127.0.0.1 serving a temporary folder, for the FTP tests.
#include <string>
#include <vector>

#include "support/peer_process.h"

namespace gwtest {

struct FtpPeer {
    int port = FreeLoopbackPort();
    PeerProcess process;
    // extra: --user NAME:PASSWORD:PERM, --anonymous PERM, --no-size, --stall.
    FtpPeer(const std::string& root, const std::vector<std::string>& extra, const std::string& log_file = "/dev/null")
        : process(Arguments(root, extra, port), port, log_file) {}
    std::string Url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port) + path; }

private:
    static std::vector<std::string> Arguments(const std::string& root, const std::vector<std::string>& extra, int port) {
        std::vector<std::string> argv{"/usr/bin/python3", GW_FTP_SERVER, std::to_string(port), root};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
};

}  // namespace gwtest
