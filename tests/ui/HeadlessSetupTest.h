/*
 * Opens a SetupDlg on a headless window system with the English locale, silent off and a chosen
 * run mode, and restores the global startup settings when the test ends. Call Open before C(),
 * because C() reads the dialog that Open creates.
 */
#pragma once
// A test fixture with the setup window open on the headless window system, in
// English, offline, its paint thread off (the test paints when it wants a frame).
#include <gtest/gtest.h>

#include <memory>

#include "core/StartupSettings.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/ui/OfflineSetup.h"
#include "ui/SetupDlg.h"

namespace orvane::test {

class HeadlessSetupTest : public ::testing::Test {
 protected:
  // Destroys a still-open window and pumps the queue so its teardown runs while the dialog still
  // exists. It then frees the dialog and puts back the settings copied at construction.
  ~HeadlessSetupTest() override {
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    dialog.reset();
    MutableStartupSettings() = saved;
  }

  platform::HeadlessWindow& Open(int runMode = 0) {
    home.SetEnv("LC_ALL", "en_US.UTF-8");
    MutableStartupSettings().silent = 0;
    MutableStartupSettings().runMode = runMode;
    dialog = std::make_unique<SetupDlg>();
    // This is switched off before the window exists, so frames come only from the test.
    dialog->SetPaintThreadEnabled(false);
    platform::DialogSpec spec;
    spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
    window = static_cast<platform::HeadlessWindow*>(system.CreateModeless(*dialog, spec));
    EXPECT_NE(window, nullptr);
    system.ProcessPending();
    return *window;
  }

  const SetupControls& C() const { return dialog->Controls(); }

  // This is initialised first, before any test changes the global startup settings.
  StartupSettings saved = GetStartupSettings();
  TempHome home;
  OfflineSetup offline{home};
  LogCapture log;
  platform::HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  std::unique_ptr<SetupDlg> dialog;
  platform::HeadlessWindow* window = nullptr;
};

}  // namespace orvane::test
