/*
 * Puts each host text through both sources, first the environment variable and then the registry,
 * reloading the settings after each change. An accepted text must come back unchanged and a
 * refused one must leave the default host. Captured standard error shows which source reports a
 * refusal.
 */
#include "feeds/service_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "coredll/registry.h"
#include "testing/scoped_device_root.h"

namespace {

class ServiceSettingsTest : public ::testing::Test {
 protected:
  // The settings outlive the test, so they are reloaded without the variable; this runs while
  // deviceRoot still exists.
  void TearDown() override {
    unsetenv("GLIMLINE_SERVICE_HOST");
    ReloadServiceSettings();
  }
  ScopedDeviceRoot deviceRoot;
};

// The hosts go into every address as they are: only HOST[:PORT] is taken, from the
// environment with a message when refused, from the registry silently.
TEST_F(ServiceSettingsTest, OnlyHostAndPortAreTaken) {
  struct Case {
    const char* host;
    bool taken;
  };
  // Port 65536 is one above the limit, and 99999999999 would overflow an int if the digits were
  // added up unchecked.
  const Case cases[] = {
      {"127.0.0.1:9000", true},
      {"localhost", true},
      {"news.example.com:80", true},
      {"[::1]:8650", true},
      {"127.0.0.1:9000/_control/fault?kind=close", false},
      {"127.0.0.1:9000?x=1", false},
      {"user:secret@127.0.0.1:9000", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:0", false},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:99999999999", false},
      {"exa mple.com", false},
      {"[::1", false},
      {"[]:80", false},
      {"http://127.0.0.1:9000", false},
      {"127.0.0.1:80#x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    setenv("GLIMLINE_SERVICE_HOST", c.host, 1);
    testing::internal::CaptureStderr();
    ReloadServiceSettings();
    std::string said = testing::internal::GetCapturedStderr();
    // Widening byte by byte is enough because the hosts in the table are plain ASCII.
    const std::u16string wanted(c.host, c.host + std::char_traits<char>::length(c.host));
    const ServiceSettings& settings = GetServiceSettings();
    for (const WCHAR* host :
         {settings.quoteServiceHost, settings.weatherServiceHost, settings.newsService1Host, settings.newsService2Host})
      EXPECT_EQ(std::u16string(host), c.taken ? wanted : std::u16string(DEFAULT_SERVICE_HOST));
    // The message must appear exactly when the host is refused.
    EXPECT_EQ(said.find("GLIMLINE_SERVICE_HOST is not HOST[:PORT] (" + std::string(c.host) + ")") != std::string::npos,
              !c.taken)
        << said;

    // The variable has to go first, since it would override the registry value tested next.
    unsetenv("GLIMLINE_SERVICE_HOST");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\glimLine\\Services", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "localhost" takes (9 + 1) * 2 = 20.
    ASSERT_EQ(RegSetValueExW(key, u"quoteServiceHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(wanted.c_str()),
                             static_cast<DWORD>((wanted.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    testing::internal::CaptureStderr();
    ReloadServiceSettings();
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::u16string(GetServiceSettings().quoteServiceHost),
              c.taken ? wanted : std::u16string(DEFAULT_SERVICE_HOST));
    EXPECT_TRUE(said.empty());
    // Left in place, the value would replace the default that the next refused environment host is
    // expected to leave.
    RegDeleteValueW(key, u"quoteServiceHost");
    RegCloseKey(key);
  }
}

}  // namespace
