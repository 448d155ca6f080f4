#pragma once
// The start-up settings of a setup-window test: the statistics service is a
// closed loopback port and the descriptor a file that does not exist, so the
// controller's reports and any install it starts reach nothing outside the
// test (a started download fails at once). Restores the settings it found.
// Make it before the SetupDlg: the install worker takes the descriptor's source then.
#include "core/StartupSettings.h"
#include "tests/support/TempHome.h"

namespace orvane::test {

class OfflineSetup {
 public:
  explicit OfflineSetup(const TempHome& home) : saved_(GetStartupSettings()) {
    StartupSettings& settings = MutableStartupSettings();
    settings.statsHost = "127.0.0.1:9";
    settings.descriptorSource = home.Path("no-descriptor.xml");
  }
  ~OfflineSetup() { MutableStartupSettings() = saved_; }
  OfflineSetup(const OfflineSetup&) = delete;
  OfflineSetup& operator=(const OfflineSetup&) = delete;

 private:
  StartupSettings saved_;
};

}  // namespace orvane::test
