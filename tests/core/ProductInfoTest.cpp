/*
 * Checks the product profiles that CreateProductInfo builds for each variant number, plus shared
 * constants. Variant 1 yields the x64 profile and variants 0 and 2 the other one, while names,
 * version and GUID are common to all. GetProductInfo hands out one shared 64-bit profile. The
 * report URLs are built from the statsHost in the global startup settings, falling back to the
 * default host when it is empty.
 */
#include "core/ProductInfo.h"

#include <gtest/gtest.h>

#include "core/ProductConstants.h"
#include "core/StartupSettings.h"

namespace orvane {
namespace {

struct ProfileCase {
  int variant;
  const char* appId;
  const char* displayName;
  bool isX64;
  int logo;
  int altLogo;
};

// Lets gtest label each parameter by its variant number instead of dumping raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) { *out << "variant " << c.variant; }

class ProductInfoTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProductInfoTest, VariantValues) {
  const ProfileCase& c = GetParam();
  std::shared_ptr<IProductInfo> profile;
  // Creation reports S_OK and fills the shared pointer passed in.
  ASSERT_EQ(CreateProductInfo(profile, c.variant), S_OK);
  ASSERT_TRUE(profile);
  EXPECT_STREQ(profile->GetAppId(), c.appId);
  EXPECT_STREQ(profile->GetDisplayName(), c.displayName);
  EXPECT_EQ(profile->IsX64(), c.isX64);
  EXPECT_EQ(profile->GetLogoBitmapId(), c.logo);
  EXPECT_EQ(profile->GetAltLogoBitmapId(), c.altLogo);
  EXPECT_STREQ(profile->GetProductGuid(), "{7A3C19E4-52D0-4B8F-A6E1-0D94C2B7F315}");
  EXPECT_STREQ(profile->GetFullName(), "Lumtar Orvane");
  EXPECT_STREQ(profile->GetProductName(), "Lumtar Orvane");
  EXPECT_STREQ(profile->GetKeyName(), "Orvane");
  EXPECT_STREQ(profile->GetVersion(), "1.0.0.0");
  EXPECT_STRNE(profile->GetPublisher(), "");
  // Empty texts are empty strings, never null pointers.
  ASSERT_NE(profile->GetUrl(), nullptr);
  ASSERT_NE(profile->GetAuxText(), nullptr);
  ASSERT_NE(profile->GetVersionLabel(), nullptr);
  EXPECT_STREQ(profile->GetUrl(), "");
  EXPECT_STREQ(profile->GetAuxText(), "");
  EXPECT_STREQ(profile->GetVersionLabel(), "");
}

// Variant 2 is expected to match variant 0 in every field.
INSTANTIATE_TEST_SUITE_P(Variants, ProductInfoTest,
                         ::testing::Values(ProfileCase{1, "LumtarOrvane_x64", "Orvane (x64)", true, 187, 188},
                                           ProfileCase{0, "LumtarOrvane", "Orvane", false, 138, 139},
                                           ProfileCase{2, "LumtarOrvane", "Orvane", false, 138, 139}));

// Two calls return the same object, and it is the 64-bit profile.
TEST(ProductProfileTest, GetProductInfoIsOneSixtyFourBitObject) {
  IProductInfo* first = GetProductInfo().get();
  IProductInfo* second = GetProductInfo().get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->IsX64());
}

TEST(ProductProfileTest, ConstantsAndAddresses) {
  EXPECT_EQ(ProductFolderPath(), "Lumtar/Orvane");
  EXPECT_EQ(ProductProcessNames(), (std::vector<std::string>{"liveUpdate.exe", "Lumtar Orvane.exe"}));
  EXPECT_STREQ(kMainExeNameX64, "Lumtar Orvane.exe");
  const std::string finish = kFinishPageUrlX64;
  EXPECT_EQ(finish.rfind("https://", 0), 0u);
  EXPECT_NE(finish.find("/thankyou.htm?ad=orvane_client_thankyou&s=orvane_client&downloadmode=1&v="),
            std::string::npos);
  // The finish page address ends in an empty v= parameter.
  EXPECT_EQ(finish.substr(finish.size() - 2), "v=");
  EXPECT_EQ(std::string(kLicenceUrl).rfind("http://", 0), 0u);
  // The home page query must start right after the scheme and the web site host.
  EXPECT_EQ(std::string(kHomePageUrl).find("/?s=orvane_client&ad=orvane_client&v="),
            std::string("https://").size() + std::string(kWebSiteHost).size());
}

// The settings are process-wide. An empty statsHost gives the default host, and setting it changes
// both report URLs. It is cleared at the end so later tests see the default again.
TEST(ProductProfileTest, StatsHostFollowsStartupSettings) {
  EXPECT_EQ(StartReportUrl(), std::string("http://") + kDefaultStatsHost + "/api/install/online.php");
  MutableStartupSettings().statsHost = "127.0.0.1:8123";
  EXPECT_EQ(StartReportUrl(), "http://127.0.0.1:8123/api/install/online.php");
  EXPECT_EQ(LogReportUrl(), "http://127.0.0.1:8123/api/install/index_log.php");
  MutableStartupSettings().statsHost.clear();
}

}  // namespace
}  // namespace orvane
