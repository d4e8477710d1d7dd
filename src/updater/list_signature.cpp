/*
 * Finds the configured Ed25519 public key and checks a detached Base64 signature over the list
 * data with OpenSSL. ConfiguredPublicKey prefers the INI value and falls back to the key file
 * beside it, returning the raw 32 bytes that VerifyListSignature expects.
 */
#include "updater/list_signature.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "rules/base64.h"
#include "rules/text.h"
#include "store/ini_file.h"

namespace gw::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

// Reads at most the first 4096 bytes; a file that cannot be opened gives an empty string, since
// gcount is then 0.
std::string ReadSmallFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

std::optional<std::string> ConfiguredPublicKey(const fs::path& folder, std::string& error) {
    std::string text = rules::TrimBlanks(store::IniReadString(store::IniPath(folder), "update", "public_key", ""));
    // origin names where the key text came from, for the error message.
    std::string origin = "Gleanwright.ini [update] public_key";
    if (text.empty()) {
        std::error_code ec;
        const fs::path file = folder / kPublicKeyFileName;
        // A missing key file is no error: no key is configured.
        if (!fs::is_regular_file(file, ec)) return std::nullopt;
        text = rules::TrimBlanks(ReadSmallFile(file));
        origin = file.string();
    }
    const auto key = rules::Base64Decode(text);
    // The decoded key must be exactly 32 bytes; text from either source that fails is an error,
    // not "no key".
    if (!key || key->size() != kKeyBytes) {
        error = origin + " is not a Base64 Ed25519 public key";
        return std::nullopt;
    }
    return key;
}

bool VerifyListSignature(std::string_view data, std::string_view signature_text, std::string_view public_key) {
    const auto signature = rules::Base64Decode(signature_text);
    // Any length mismatch fails before OpenSSL is involved.
    if (!signature || signature->size() != kSignatureBytes || public_key.size() != kKeyBytes) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()),
                                    public_key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null and the check is one-shot;
    // EVP_DigestVerify returns 1 only for a valid signature.
    if (!key || !md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace gw::updater
