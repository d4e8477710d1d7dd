/*
 * Makes a test CA and a server certificate signed by it, by running the openssl tool three times.
 * The steps are a self-signed P-256 CA, a P-256 key with a signing request for the server, and
 * that request signed by the CA with the extensions file. All of them share one log in the folder.
 * Every certificate is valid for 2 days.
 */
#include "support/test_certificates.h"

#include <fstream>

#include "support/peer_process.h"

namespace gwtest {

std::optional<TestCertificates> MakeTestCertificates(const std::filesystem::path& folder) {
    const auto file = [&](const char* name) { return (folder / name).string(); };
    const std::string log = file("openssl.log");
    std::ofstream(file("server.ext")) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                         "basicConstraints=CA:FALSE\n"
                                         "extendedKeyUsage=serverAuth\n";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2", "-subj", "/CN=Test CA"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         file("server.key"), "-out", file("server.csr"), "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
         "-CAcreateserial", "-out", file("server.pem"), "-days", "2", "-extfile", file("server.ext")},
    };
    for (const auto& step : steps)
        if (RunCommand(step, log) != 0) return std::nullopt;
    return TestCertificates{file("ca.pem"), file("server.pem"), file("server.key")};
}

}  // namespace gwtest
