// HTTPS: the server's certificate is verified; a private CA is trusted only when given.
#include "net_fixture.h"
#include "support/temp_folder.h"
#include "support/test_certificates.h"

namespace {

// Without a CA file the self-signed chain fails verification and the body stays empty; once
// control.ca_file names the private authority that signed it, the same address is fetched.
TEST(Tls, TheCertificateMustChainToATrustedCa) {
    gwtest::TempFolder folder;
    const auto certificates = gwtest::MakeTestCertificates(folder.path());
    // MakeTestCertificates runs an external tool, and an empty result ends the test here.
    ASSERT_TRUE(certificates) << "the openssl tool could not make the test certificates";
    gwtest::TestHttpServer https(certificates->certificate_file, certificates->key_file);
    https.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("over tls", "text/html");
    });
    https.Start();

    gwtest::NetFlags flags;
    std::string address = https.Url("/secure"), body;
    EXPECT_FALSE(gw::net::FetchPage(flags.net(), address, "", "", {}, body));
    EXPECT_EQ(body, "");

    flags.control.ca_file = certificates->ca_file;
    ASSERT_TRUE(gw::net::FetchPage(flags.net(), address, "", "", {}, body));
    EXPECT_EQ(body, "over tls");
}

}  // namespace
