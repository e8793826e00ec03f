// The window's refresh from an https ServiceHost in the settings file, with
// its pin, against the real nginx of the TLS tests: the address comes over
// TLS, and a certificate that fails opens its own box and leaves the memo.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "app/ErrorDisplay.h"
#include "app/ServiceHost.h"
#include "app/fMain.h"
#include "tests/support/TlsNginxServer.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using test::TlsNginxServer;

std::string PinOf(const std::string& name) {
    std::ifstream in(TlsNginxServer::Certificates() / (name + ".sha256"));
    std::string pin;
    in >> pin;
    return pin;
}

class SecureServiceWindowTest : public test::WindowExtrasFixture {
protected:
    static void SetUpTestSuite() { test::TrustForTlsTests(); }

    // One refresh of a window over the settings file; the box's text if it failed.
    std::optional<std::string> Refresh(TForm1& form) {
        try {
            form.Timer1Timer(nullptr);
            return std::nullopt;
        } catch (...) {
            return ErrorBoxTextOf(std::current_exception());
        }
    }

    TlsNginxServer nginx;
};

TEST_F(SecureServiceWindowTest, TheAddressComesOverTlsAndAnUntrustedCertificateLeavesTheMemo) {
    const auto service = [](std::uint16_t port) { return "https://localhost:" + std::to_string(port); };
    const struct {
        const char* name;
        std::string lines;
        std::optional<std::string> box;
    } cases[] = {
        {"trusted", "\"ServiceHost\"=\"" + service(nginx.Port().good) + "\"\r\n", std::nullopt},
        {"expired", "\"ServiceHost\"=\"" + service(nginx.Port().expired) + "\"\r\n",
         "The address service's certificate is not trusted: it has expired."},
        {"self-signed, pinned", "\"ServiceHost\"=\"" + service(nginx.Port().selfSigned) +
                                    "\"\r\n\"ServiceCertSha256\"=\"" + PinOf("selfsigned") + "\"\r\n",
         std::nullopt},
        {"trusted, pinned to another", "\"ServiceHost\"=\"" + service(nginx.Port().good) +
                                           "\"\r\n\"ServiceCertSha256\"=\"" + PinOf("selfsigned") + "\"\r\n",
         "The address service's certificate is not trusted: its SHA-256 hash is not the pinned one."},
        {"a pin that is no hash", "\"ServiceHost\"=\"" + service(nginx.Port().selfSigned) +
                                      "\"\r\n\"ServiceCertSha256\"=\"12:34\"\r\n",
         "ServiceCertSha256 is not a SHA-256 hash: it must be 64 hexadecimal digits, with or without colons."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteApplicationKey(c.lines);
        TForm1 form(ServiceHostFrom(Location(), "127.0.0.1:9"), Location());
        form.Memo.SetText("before");
        EXPECT_EQ(Refresh(form), c.box);
        EXPECT_EQ(form.Memo.Text(), c.box ? "before" : "127.0.0.1\n");
    }
}

}  // namespace
}  // namespace tovrin::app
