/*
 * Test helpers for the updater. They compute SHA-256 hashes as hex text, produce Ed25519 keys and
 * base64 signatures through OpenSSL's EVP interface, and serve the contents of a name-to-bytes map
 * over HTTP below /update/. FileElement builds one file entry of an update list, with the size and
 * hash of the given content.
 */
#pragma once
// A local update server and a publisher's signing key for the updater tests.
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "rules/base64.h"
#include "support/http_server.h"

namespace gwtest {

// Writes each digest byte as two lowercase hex digits, so the 32-byte SHA-256 digest becomes 64
// characters.
inline std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// An Ed25519 key pair as a publisher makes one.
class SigningKey {
public:
    // Generates a fresh Ed25519 key pair for each object. The context is freed on scope exit, and
    // key_ takes ownership of the key.
    SigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   &EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &made);
        key_.reset(made);
    }
    // An Ed25519 public key is 32 raw bytes, which are base64-encoded here the same way as the
    // signatures.
    std::string PublicBase64() const {
        unsigned char raw[32];
        std::size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
        return gw::rules::Base64Encode(std::string(reinterpret_cast<char*>(raw), length));
    }
    // Ed25519 signs the whole message in one call, so no separate digest is named. The signature
    // is 64 bytes.
    std::string Sign(const std::string& data) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(md.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return gw::rules::Base64Encode(std::string(reinterpret_cast<char*>(signature), length));
    }

private:
    // EVP_PKEY_free is the deleter, so the key is released when the SigningKey is destroyed.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_{nullptr, &EVP_PKEY_free};
};

// The update server: whatever the test puts in `files` is served under /update/.
class UpdateServer {
public:
    UpdateServer() {
        // Capture group 1 is the name after /update/ and is used as the key into files. Names not
        // in files get 404. The handler runs on the server's thread and takes mutex_ around its
        // lookup.
        server_.server().Get(R"(/update/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard lock(mutex_);
            const auto found = files.find(req.matches[1].str());
            if (found == files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        // The route is registered before Start, so the very first request already finds it.
        server_.Start();
    }
    // For example, Url("list.xml") is the test server's address for /update/list.xml.
    std::string Url(const std::string& name) const { return server_.Url("/update/" + name); }
    std::map<std::string, std::string> files;

private:
    gwtest::TestHttpServer server_;
    std::mutex mutex_;
};

// One file element of the list; the hash is that of `content` unless another is given.
inline std::string FileElement(const std::string& address, const std::string& attributes, const std::string& content) {
    // The attributes are inserted as given. The size is the byte count of content: "abc" gives
    // size="3" and the 64-hex-digit SHA-256 of "abc".
    return "<file " + attributes + " size=\"" + std::to_string(content.size()) + "\" sha256=\"" +
           Sha256Hex(content) + "\">" + address + "</file>";
}

}  // namespace gwtest
