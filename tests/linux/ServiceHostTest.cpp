// The address service named in the settings file, read at each refresh: a
// file that breaks, or a value of the wrong type, must not stop the fetches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AddressPage.h"
#include "app/ServiceHost.h"
#include "base/Exception.h"
#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using settings::ForTesting::StoreProbe;

constexpr const char* kKey = "Software\\tovrin";
constexpr const char* kBuiltIn = "built.in.example";

class ServiceHostTest : public ::testing::Test {
protected:
    [[nodiscard]] fs::path File() const { return folder_ / "registry.reg"; }
    [[nodiscard]] settings::SettingsStore Store() const { return settings::SettingsStore(File(), kKey); }
    [[nodiscard]] ServiceHostSource Source() const { return ServiceHostFrom(SettingsLocation{File(), kKey}, kBuiltIn); }

    void WriteHost(const std::string& host) {
        settings::SettingsStore store = Store();
        store.OpenApplicationKey();
        StoreProbe::WriteString(store, "", kServiceHostValue, host);
    }
    void WriteHostAsDword() {
        settings::SettingsStore store = Store();
        store.OpenApplicationKey();
        store.WriteValue("", kServiceHostValue, settings::DwordData(7));
    }
    void WriteRaw(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }

private:
    test::ScratchFolder folder_{"service-host"};
};

TEST_F(ServiceHostTest, NoFileOrEmptyValueGivesTheBuiltInService) {
    ServiceHostSource source = Source();
    EXPECT_EQ(source().host, kBuiltIn);
    WriteHost("");
    EXPECT_EQ(source().host, kBuiltIn);
    WriteHost("ip.example.net:8080");
    EXPECT_EQ(source().host, "ip.example.net:8080");
}

// The line that names a service, saved alone as the whole file: no header, so
// the file cannot be parsed. The fetch goes on, and nothing is raised at each
// refresh; the window's restore reports the damage.
TEST_F(ServiceHostTest, DamagedFileKeepsTheServiceReadLastOrTheBuiltInOne) {
    const std::string headerless = "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"ServiceHost\"=\"ip.example.net:8080\"\r\n";
    {
        SCOPED_TRACE("damaged from the start");
        WriteRaw(headerless);
        ServiceHostSource source = Source();
        for (int refresh = 0; refresh < 3; ++refresh) {
            const ServiceHostChoice choice = source();
            EXPECT_EQ(choice.host, kBuiltIn);
            EXPECT_FALSE(choice.failure);
        }
    }
    {
        SCOPED_TRACE("damaged after a good read");
        fs::remove(File());
        WriteHost("good.example:81");
        ServiceHostSource source = Source();
        EXPECT_EQ(source().host, "good.example:81");
        WriteRaw(headerless);
        for (int refresh = 0; refresh < 3; ++refresh) {
            const ServiceHostChoice choice = source();
            EXPECT_EQ(choice.host, "good.example:81");
            EXPECT_FALSE(choice.failure);
        }
    }
}

TEST_F(ServiceHostTest, UnreadableFileKeepsTheServiceQuietly) {
    fs::create_directories(File());  // a folder where the file should be
    ServiceHostSource source = Source();
    const ServiceHostChoice choice = source();
    EXPECT_EQ(choice.host, kBuiltIn);
    EXPECT_FALSE(choice.failure);
}

// A value of the wrong type is reported by the first refresh that meets it,
// not by every refresh, and again once it has been fixed and broken anew.
TEST_F(ServiceHostTest, WrongTypeIsReportedOnceAndTheFetchStillHappens) {
    WriteHost("good.example:81");
    ServiceHostSource source = Source();
    EXPECT_EQ(source().host, "good.example:81");

    WriteHostAsDword();
    const ServiceHostChoice first = source();
    EXPECT_EQ(first.host, "good.example:81");
    ASSERT_TRUE(first.failure);
    EXPECT_EQ(test::RaisedBy(first.failure).message, "Invalid data type for 'ServiceHost'");
    for (int refresh = 0; refresh < 3; ++refresh) {
        const ServiceHostChoice later = source();
        EXPECT_EQ(later.host, "good.example:81");
        EXPECT_FALSE(later.failure);
    }

    WriteHost("other.example");
    EXPECT_EQ(source().host, "other.example");
    WriteHostAsDword();
    const ServiceHostChoice again = source();
    EXPECT_EQ(again.host, "other.example");
    EXPECT_TRUE(again.failure);
}

// A value that names no service is never passed over for another service:
// each fetch fails, naming the value and why, until the value is mended.
TEST_F(ServiceHostTest, AValueThatIsNoAddressServiceFailsEachFetchNamingIt) {
    ServiceHostSource source = Source();
    WriteHost("good.example:http");
    for (int refresh = 0; refresh < 2; ++refresh) {
        const ServiceHostChoice choice = source();
        EXPECT_EQ(choice.host, "good.example:http");
        EXPECT_FALSE(choice.failure);
        EXPECT_EQ(test::RaisedBy([&] { (void)AddressPageUrl(choice.host, kServiceHostValue); }),
                  (test::Raised{"ENotAnAddressService", "ServiceHost: \"good.example:http\" is not an address "
                                                        "service: the port must be a number from 1 to 65535"}));
    }
    WriteHost("  http://good.example:81/ip  ");
    EXPECT_EQ(AddressPageUrl(source().host, kServiceHostValue), "http://good.example:81/ip");
}

// The pin is read with the service and kept with it: a file that breaks keeps
// the pair read last, and a pin of the wrong type does not part them.
TEST_F(ServiceHostTest, PinComesWithItsService) {
    const auto writePin = [&](const std::string& pin) {
        settings::SettingsStore store = Store();
        store.OpenApplicationKey();
        StoreProbe::WriteString(store, "", kServiceCertSha256Value, pin);
    };
    const auto writePinAsDword = [&] {
        settings::SettingsStore store = Store();
        store.OpenApplicationKey();
        store.WriteValue("", kServiceCertSha256Value, settings::DwordData(1));
    };
    WriteHost("https://self.example:8443");
    writePin("ab:cd");
    ServiceHostSource source = Source();
    ServiceHostChoice choice = source();
    EXPECT_EQ(choice.host, "https://self.example:8443");
    EXPECT_EQ(choice.certificatePin, "ab:cd");
    EXPECT_STREQ(choice.pinValueName, kServiceCertSha256Value);

    writePinAsDword();
    WriteHost("https://other.example");
    choice = source();
    EXPECT_EQ(choice.host, "https://self.example:8443");
    EXPECT_EQ(choice.certificatePin, "ab:cd");
    ASSERT_TRUE(choice.failure);
    EXPECT_EQ(test::RaisedBy(choice.failure).message, "Invalid data type for 'ServiceCertSha256'");

    writePin("");
    WriteHost("");
    choice = source();
    EXPECT_EQ(choice.host, kBuiltIn);
    EXPECT_EQ(choice.certificatePin, "");

    // Only an https service is checked against a pin, which must then read as one.
    choice.certificatePin = "not a hash";
    EXPECT_FALSE(PinFor(choice));
    choice.host = "https://self.example";
    EXPECT_THROW((void)PinFor(choice), EConvertError);
}

TEST_F(ServiceHostTest, WrongTypeFromTheStartUsesTheBuiltInService) {
    WriteHostAsDword();
    const ServiceHostChoice choice = Source()();
    EXPECT_EQ(choice.host, kBuiltIn);
    EXPECT_TRUE(choice.failure);
}

}  // namespace
}  // namespace tovrin::app
