// What a screen reader reads of the setup window, on the headless window: the
// painted controls as items with roles, names and states, states following a
// toggled box, actions doing what a click does, and live texts announced.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LanguageService.h"
#include "core/StartupSettings.h"
#include "platform/headless/HeadlessEditBox.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/ui/HeadlessSetupTest.h"
#include "tests/ui/OfflineSetup.h"
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

using platform::AccessibleItem;
using platform::AccessibleRole;
using platform::HeadlessWindow;
namespace as = platform::accessible_state;

// Builds one line per item with its role name, quoted name and the states bitmask as a plain
// number, so a failed expectation shows everything the window exposes.
std::string Describe(const std::vector<AccessibleItem>& items) {
  std::string out;
  for (const AccessibleItem& item : items) {
    out += std::string(platform::AccessibleRoleName(item.role)) + " '" + item.name + "' states " +
           std::to_string(item.states) + "\n";
  }
  return out;
}

// Adds a lookup and an action helper to the headless setup fixture; every check goes through the
// window's accessible items, not the controls themselves.
class AccessibilityTest : public test::HeadlessSetupTest {
 protected:
  // The item a screen reader finds by role and name, after a frame.
  std::optional<AccessibleItem> Find(AccessibleRole role, const std::string& name) {
    // A frame is painted first so the lookup sees the controls as they are now rather than as they
    // were at the last paint.
    dialog->OnPaint();
    std::optional<AccessibleItem> item = window->FindAccessible(role, name);
    EXPECT_TRUE(item.has_value()) << "no " << platform::AccessibleRoleName(role) << " '" << name << "' in\n"
                                  << Describe(window->AccessibleItems());
    return item;
  }
  bool Act(const std::optional<AccessibleItem>& item) {
    // An empty optional short-circuits, so no action is tried and false comes back; pending
    // messages are still processed so the effects of a real action are visible to the next check.
    const bool done = item && window->DoAccessibleAction(item->id);
    system.ProcessPending();
    return done;
  }
};

TEST_F(AccessibilityTest, WelcomePageListsItsControlsWithRolesNamesAndStates) {
  Open();
  struct Expected {
    AccessibleRole role;
    std::string name;
  };
  // Close and Minimize have fixed names; the other names are taken from the controls' captions, so
  // the check holds in any language.
  const std::vector<Expected> expected = {
      {AccessibleRole::kPushButton, C().mainButton->GetCaption()},
      {AccessibleRole::kCheckBox, C().customToggle->GetCaption()},
      {AccessibleRole::kPushButton, "Close"},
      {AccessibleRole::kPushButton, "Minimize"},
      {AccessibleRole::kLabel, C().versionLabel->GetCaption()},
  };
  for (const Expected& e : expected) {
    ASSERT_FALSE(e.name.empty());
    const std::optional<AccessibleItem> item = Find(e.role, e.name);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->Has(as::kShowing)) << e.name;
    EXPECT_TRUE(item->Has(as::kEnabled)) << e.name;
    // Labels are the only role expected to have no action; buttons and the check box must each
    // have one.
    EXPECT_EQ(item->hasAction, e.role != AccessibleRole::kLabel) << e.name;
    EXPECT_GT(item->rect.Width(), 0) << e.name;
  }
  const std::vector<AccessibleItem> items = window->AccessibleItems();
  for (const AccessibleItem& item : items) EXPECT_FALSE(item.name.empty()) << Describe(items);
  // The accept box sits in the options panel, which is still closed, so it must not be exposed
  // yet.
  EXPECT_FALSE(window->FindAccessible(AccessibleRole::kCheckBox, C().acceptCheck->GetCaption()))
      << "the closed panel's boxes are not shown";
  EXPECT_EQ(static_cast<const platform::HeadlessEditBox*>(window->GetEditBox())->AccessibleName(), "Install folder");
}

TEST_F(AccessibilityTest, StatesFollowTogglesAndFocus) {
  Open();
  // Acting on the toggle must open the options panel, the same result a click gives.
  Act(Find(AccessibleRole::kCheckBox, C().customToggle->GetCaption()));
  ASSERT_TRUE(dialog->OptionsOpen()) << "the toggle's action opens the panel as a click does";
  std::optional<AccessibleItem> accept = Find(AccessibleRole::kCheckBox, C().acceptCheck->GetCaption());
  ASSERT_TRUE(accept);
  EXPECT_TRUE(accept->Has(as::kChecked));
  EXPECT_TRUE(Find(AccessibleRole::kLink, C().licenseLink->GetCaption()));

  EXPECT_TRUE(Act(accept));
  // Unchecking the licence box must also disable the main button, and acting on a disabled button
  // returns false without reaching the install handler.
  EXPECT_FALSE(Find(AccessibleRole::kCheckBox, C().acceptCheck->GetCaption())->Has(as::kChecked));
  const std::optional<AccessibleItem> main = Find(AccessibleRole::kPushButton, C().mainButton->GetCaption());
  EXPECT_FALSE(main->Has(as::kEnabled)) << "the licence box rules the main button";
  EXPECT_FALSE(Act(main)) << "a disabled button does nothing";
  EXPECT_FALSE(log.Contains("SetupDlg::OnBtnInstall"));

  window->InjectKeyDown(platform::vk::kTab);
  system.ProcessPending();
  int focused = 0;
  // The comma operator paints a frame before the items are read; after one Tab, exactly one item
  // may carry the focused state.
  for (const AccessibleItem& item : (dialog->OnPaint(), window->AccessibleItems())) focused += item.Has(as::kFocused);
  EXPECT_EQ(focused, 1) << Describe(window->AccessibleItems());
}

TEST_F(AccessibilityTest, InstallActionStartsTheInstallAsAClickDoes) {
  Open();
  EXPECT_TRUE(Act(Find(AccessibleRole::kPushButton, C().mainButton->GetCaption())));
  EXPECT_TRUE(log.HasLine("SetupDlg::OnBtnInstall, eInstall(0).\n"));
  // An id that matches no item, such as -5, must report that no action was done.
  EXPECT_FALSE(window->DoAccessibleAction(-5)) << "no item, no action";
}

TEST_F(AccessibilityTest, CountdownChangesAreAnnounced) {
  Open();
  ASSERT_NE(C().countdownLabel, nullptr);
  // The label is made visible so it is painted. Each new caption is followed by a paint, and the
  // third paint with the caption unchanged must add no announcement, so the last two announcements
  // are the two captions.
  C().countdownLabel->SetVisible(true);
  C().countdownLabel->SetCaption("Installing in 5 seconds");
  dialog->OnPaint();
  C().countdownLabel->SetCaption("Installing in 4 seconds");
  dialog->OnPaint();
  dialog->OnPaint();
  const std::vector<std::string> said = window->Announcements();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[said.size() - 2], "Installing in 5 seconds");
  EXPECT_EQ(said.back(), "Installing in 4 seconds") << "each change once, no repeat for an unchanged frame";
}

TEST_F(AccessibilityTest, DownloadViewShowsItsRingAndStatus) {
  Open();
  // Install state 1 with the main button hidden gives the download view; a percent of 42 must
  // reach the ring as the value 42.0.
  dialog->SetInstallState(1);
  C().mainButton->SetVisible(false);
  dialog->State().downloadPercent.store(42);
  dialog->OnPaint();
  const std::vector<AccessibleItem> items = window->AccessibleItems();
  bool ring = false;
  bool status = false;
  for (const AccessibleItem& item : items) {
    // Each assignment overwrites the previous one, so the result comes from the last progress bar
    // and the last live label in the list.
    if (item.role == AccessibleRole::kProgressBar) ring = item.hasValue && item.value == 42.0;
    if (item.role == AccessibleRole::kLabel && item.Has(as::kLive)) status = !item.name.empty();
  }
  EXPECT_TRUE(ring) << Describe(items);
  EXPECT_TRUE(status) << Describe(items);

  // Showing the main button again stands for the failed download, which must expose exactly three
  // items: its text and two buttons.
  C().mainButton->SetVisible(true);  // the download failed: its text and two buttons
  dialog->OnPaint();
  const std::vector<AccessibleItem> failed = window->AccessibleItems();
  EXPECT_EQ(failed.size(), 3u) << Describe(failed);
  EXPECT_TRUE(window->FindAccessible(AccessibleRole::kPushButton, "Close"));
}

TEST_F(AccessibilityTest, UninstallPageNamesItsCheckBoxByItsLabel) {
  // The check box has no caption of its own and is found by the caption of the keep-config label;
  // it starts checked, and acting on it clears the checked state.
  Open(1);
  const std::optional<AccessibleItem> keep = Find(AccessibleRole::kCheckBox, C().keepConfigLabel->GetCaption());
  ASSERT_TRUE(keep);
  EXPECT_TRUE(keep->Has(as::kChecked));
  EXPECT_TRUE(Act(keep));
  EXPECT_FALSE(Find(AccessibleRole::kCheckBox, C().keepConfigLabel->GetCaption())->Has(as::kChecked));
  EXPECT_TRUE(Find(AccessibleRole::kPushButton, C().uninstallButton->GetCaption()));
}

}  // namespace
}  // namespace orvane
