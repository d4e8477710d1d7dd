#pragma once
// A private CA and a server certificate for 127.0.0.1 and localhost, made with the openssl tool.
#include <filesystem>
#include <optional>
#include <string>

namespace gwtest {

struct TestCertificates {
    std::string ca_file;           // the CA certificate (PEM)
    std::string certificate_file;  // the server's certificate, signed by the CA
    std::string key_file;          // the server's private key
};

// Writes the files into the folder; nothing when the openssl tool failed.
std::optional<TestCertificates> MakeTestCertificates(const std::filesystem::path& folder);

}  // namespace gwtest
