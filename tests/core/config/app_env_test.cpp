#include <gtest/gtest.h>

#include "core/config/app_env.h"
#include "core/config/build_config.h"

namespace {

using ivrelt::AppEnv;
using ivrelt::Flavor;

TEST(Flavor, NamesAndSelection) {
  EXPECT_EQ(ivrelt::toString(Flavor::prod), "Flavor.prod");
  EXPECT_EQ(ivrelt::toString(Flavor::staging), "Flavor.staging");
  EXPECT_EQ(ivrelt::toString(Flavor::dev), "Flavor.dev");
  struct Case {
    const char* name;
    Flavor expected;
  };
  const Case cases[] = {
      {"dev", Flavor::dev},  {"staging", Flavor::staging},  {"prod", Flavor::prod}, {"", Flavor::prod},
      {"Dev", Flavor::prod}, {"development", Flavor::prod}, {" dev", Flavor::prod},
  };
  for (const auto& c : cases) EXPECT_EQ(ivrelt::flavorFromName(c.name), c.expected) << c.name;
}

TEST(AppEnv, DefaultApiBaseUrlIsTheBuildSettingForEveryFlavour) {
  for (Flavor f : {Flavor::dev, Flavor::staging, Flavor::prod})
    EXPECT_EQ(AppEnv::defaultApiBaseUrl(f), QString::fromUtf8(ivrelt::build::kApiBaseUrl));
  EXPECT_TRUE(AppEnv::isAcceptableApiBaseUrl(AppEnv::defaultApiBaseUrl(Flavor::prod)));
}

TEST(AppEnv, UserAgentKeepsItsParenthesisedPartIntact) {
  struct Case {
    const char* os;
    const char* machine;
    const char* expected;
  };
  const Case cases[] = {
      {"Windows 11 Pro", "FRONT-DESK (2)", "IvreltPOS/1.1.5 (Windows 11 Pro; FRONT-DESK 2)"},
      {"Win;dows\r\n", "PC", "IvreltPOS/1.1.5 (Win dows; PC)"},
      {"  Windows\t10  ", "a;b(c)d", "IvreltPOS/1.1.5 (Windows 10; a b c d)"},
      {"", "", "IvreltPOS/1.1.5 (; )"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppEnv::buildUserAgent(c.os, c.machine, "1.1.5"), c.expected) << c.os << " / " << c.machine;
  // The version goes in as given.
  EXPECT_EQ(AppEnv::buildUserAgent("OS", "M", "2.0.0-beta+7"), "IvreltPOS/2.0.0-beta+7 (OS; M)");
}

TEST(AppEnv, AcceptsOnlySafeApiBaseUrls) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://api.example.com", true},
      {"https://api.example.com:8443", true},
      {"http://127.0.0.1:18080", true},
      {"http://127.1.2.3", true},
      {"http://localhost:8080", true},
      {"http://[::1]:8080", true},
      {"https://api.example.com/", false},
      {"https://api.example.com/api", false},
      {"https://api.example.com?x=1", false},
      {"https://api.example.com#top", false},
      {"https://user:secret@api.example.com", false},
      {"http://api.example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://10.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"https://", false},
      {"api.example.com", false},
      {"", false},
      {" https://api.example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AppEnv::isAcceptableApiBaseUrl(c.url), c.ok) << c.url;
}

// The spellings the network stack's address class reads as loopback, and near misses.
TEST(AppEnv, LoopbackHostsAreTheAddressesOfThisMachine) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"127.0.0.1", true},
      {"127.255.255.255", true},
      {"127.1", true},
      {"127.0.1", true},
      {"2130706433", true},
      {"0x7f.1", true},
      {"127.0.0.01", true},
      {" 127.0.0.1", true},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::1%lo", true},
      {"::ffff:127.0.0.1", true},
      {"::FFFF:127.0.0.2", true},
      {"::ffff:7f00:1", true},
      {"128.0.0.1", false},
      {"126.255.255.255", false},
      {"127.0.0.256", false},
      {"127.0.0.1.", false},
      {"127.0.0.-1", false},
      {"1.2.3.4.5", false},
      {"127.0.0.1:80", false},
      {"127.0.0.1.example.com", false},
      {"0.0.0.0", false},
      {"::", false},
      {"::2", false},
      {"[::1]", false},
      {"::127.0.0.1", false},
      {"::ffff:128.0.0.1", false},
      {"fe80::1", false},
      {"localhost.", false},
      {"example.com", false},
      {"", false},
      {"\uff11\uff12\uff17.0.0.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ivrelt::isLoopbackHost(QString::fromUtf8(c.host)), c.loopback) << c.host;
}

TEST(AppEnv, PlatformNamesTheBuild) {
#ifdef Q_OS_WIN
  EXPECT_EQ(AppEnv::currentPlatform(), "windows");
#else
  EXPECT_EQ(AppEnv::currentPlatform(), "linux");
#endif
}

}  // namespace
