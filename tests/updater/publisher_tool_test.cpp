// The publishers' tool makes keys and signatures that gwrs accepts.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "updater/list_signature.h"

namespace {

namespace fs = std::filesystem;

// The script is located relative to GW_FIXTURES, two folders up, so this test depends on the
// layout of the source tree.
const std::string kTool = (fs::path(GW_FIXTURES) / ".." / ".." / "scripts" / "update-publisher.sh").string();

TEST(PublisherTool, SignsListsThatTheKeyFileBesideTheIniVerifies) {
    gwtest::TempFolder folder;
    // keygen writes its key files into the folder. Signing then uses update_key.pem from there,
    // and ConfiguredPublicKey reads the public half from the same folder.
    const auto keygen = gwtest::RunProgram("/bin/bash", {kTool, "keygen", folder.path().string()});
    ASSERT_EQ(keygen.exit_code, 0) << keygen.err;
    const std::string list = "<?xml version=\"1.0\"?>\n<main><update ver=\"2\"/></main>\n";
    const fs::path list_file = folder.Write("list.xml", list);
    // sign leaves its signature beside the list as list.xml.sig, where it is read below.
    const auto sign = gwtest::RunProgram("/bin/bash", {kTool, "sign", (folder.path() / "update_key.pem").string(),
                                                       list_file.string()});
    ASSERT_EQ(sign.exit_code, 0) << sign.err;

    std::string error;
    const auto key = gw::updater::ConfiguredPublicKey(folder.path(), error);
    ASSERT_TRUE(key) << error;
    const std::string signature = gwtest::ReadFile(folder.path() / "list.xml.sig");
    EXPECT_TRUE(gw::updater::VerifyListSignature(list, signature, *key));
    // A single appended space must fail verification, which shows that the signature covers every
    // byte of the list.
    EXPECT_FALSE(gw::updater::VerifyListSignature(list + " ", signature, *key));

    const auto hash = gwtest::RunProgram("/bin/bash", {kTool, "hash", list_file.string()});
    // hash must report the list's byte count as a size attribute.
    EXPECT_NE(hash.out.find("size=\"" + std::to_string(list.size()) + "\""), std::string::npos) << hash.out;
}

TEST(PublisherTool, AKeyThatIsNotOneIsReported) {
    gwtest::TempFolder folder;
    // A file that does not parse as a key must be refused, with an error that names
    // update_key.pub.
    folder.Write("update_key.pub", "not a key\n");
    std::string error;
    EXPECT_FALSE(gw::updater::ConfiguredPublicKey(folder.path(), error));
    EXPECT_NE(error.find("update_key.pub"), std::string::npos) << error;
}

}  // namespace
