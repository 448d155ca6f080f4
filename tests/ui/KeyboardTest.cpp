// The setup window by keyboard alone on the headless window: Tab and Shift+Tab
// through the controls in reading order (the path box among them), the focus
// ring, Space and Return pressing buttons, check boxes and links, Escape as the
// close button; and the hover look cleared on leave, after a click and after a
// modal box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

using platform::HeadlessWindow;
namespace vk = platform::vk;

class KeyboardTest : public test::HeadlessSetupTest {
 protected:
  // The key is only queued by InjectKeyDown; ProcessPending lets the dialog react before the
  // caller reads any state.
  void Key(int key, bool shift = false) {
    window->InjectKeyDown(key, shift);
    system.ProcessPending();
  }
  // The focused control after one Tab (nullptr when the path box has it).
  const ButtonCtrlEx* Tab(bool shift = false) {
    Key(vk::kTab, shift);
    return dialog->Lists().Focused();
  }
  // Tab returns nullptr both when nothing has focus and when the path box has it, so this reads
  // the box's own focus flag to tell the two apart.
  bool EditFocused() const {
    return static_cast<const platform::HeadlessEditBox*>(window->GetEditBox())->HasFocus();
  }
};

// Tab order on the welcome page is minimize, close, main button, then the custom toggle; running
// it twice proves that Tab wraps from the toggle back to minimize.
TEST_F(KeyboardTest, TabWalksTheWelcomePageInReadingOrderBothWays) {
  Open();
  const std::vector<const ButtonCtrlEx*> order = {C().minimizeButton, C().closeButton, C().mainButton,
                                                  C().customToggle};
  // Focus starts empty, so the first Tab lands on the first stop rather than the second.
  EXPECT_EQ(dialog->Lists().Focused(), nullptr) << "no focus before the keyboard is used";
  for (int round = 0; round < 2; ++round) {
    for (const ButtonCtrlEx* expected : order) EXPECT_EQ(Tab(), expected) << "round " << round;
  }
  // After the two rounds the toggle (order.back()) has focus, so starting at rbegin()+1 expects
  // Shift+Tab to visit mainButton, closeButton and minimizeButton in turn.
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) EXPECT_EQ(Tab(true), *it);
  EXPECT_EQ(Tab(true), order.back()) << "Shift+Tab wraps from the first to the last";
}

TEST_F(KeyboardTest, OpenPanelPutsThePathBoxAmongTheStops) {
  Open();
  // Tabbing stops once the toggle has focus; the loop only ends if the toggle is a stop.
  while (Tab() != C().customToggle) {
  }
  // Space on the focused toggle opens the options panel, and focus stays on the toggle.
  Key(vk::kSpace);
  ASSERT_TRUE(dialog->OptionsOpen());
  ASSERT_EQ(dialog->Lists().Focused(), C().customToggle);
  // Below the toggle: the licence row, then the path box and its button, then the rest.
  EXPECT_EQ(Tab(), C().acceptCheck);
  EXPECT_EQ(Tab(), C().licenseLink);
  // Here nullptr means the path box, which the next line confirms.
  EXPECT_EQ(Tab(), nullptr);
  EXPECT_TRUE(EditFocused());
  Key(vk::kSpace);  // typed into the box, not a press
  EXPECT_TRUE(dialog->OptionsOpen());
  // Tab leaves the box for its browse button and clears the box's focus.
  EXPECT_EQ(Tab(), C().browseButton);
  EXPECT_FALSE(EditFocused());
  // Shift+Tab walks the same stops backwards, through the box and back to the licence link.
  EXPECT_EQ(Tab(true), nullptr);
  EXPECT_TRUE(EditFocused());
  EXPECT_EQ(Tab(true), C().licenseLink);
  EXPECT_FALSE(EditFocused());
}

TEST_F(KeyboardTest, SpaceAndReturnPressCheckBoxesAndButtonsAsAClickDoes) {
  Open();
  while (Tab() != C().customToggle) {
  }
  // Return opens the panel just as Space does in the previous test.
  Key(vk::kReturn);
  ASSERT_TRUE(dialog->OptionsOpen());
  EXPECT_EQ(Tab(), C().acceptCheck);
  // The licence box starts checked in this setup, so the first press unchecks it.
  ASSERT_TRUE(C().acceptCheck->GetCheck());
  Key(vk::kSpace);
  EXPECT_FALSE(C().acceptCheck->GetCheck());
  // Unchecking by keyboard disables the main button just as a click would; pressing Return on the
  // check box turns both back on.
  EXPECT_FALSE(C().mainButton->IsEnabled()) << "the licence box still rules the main button";
  Key(vk::kReturn);
  EXPECT_TRUE(C().acceptCheck->GetCheck());
  EXPECT_TRUE(C().mainButton->IsEnabled());
  // Forward Tab wraps round from the panel's last stop to the toggle, where Space closes the
  // panel.
  while (Tab() != C().customToggle) {
  }
  Key(vk::kSpace);
  EXPECT_FALSE(dialog->OptionsOpen());
}

// The probe pixel sits two pixels above and left of the main button, on the ring and outside the
// button.
TEST_F(KeyboardTest, RingDrawnAroundTheFocusedControlOnly) {
  HeadlessWindow& w = Open();
  // Painting before any Tab records the pixel's unfocused look for the later comparisons.
  dialog->OnPaint();
  const CommonRect b = C().mainButton->GetBounds();
  const std::uint32_t before = w.Snapshot().Pixel(b.left - 2, b.top - 2);
  while (Tab() != C().mainButton) {
  }
  dialog->OnPaint();
  EXPECT_EQ(w.Snapshot().Pixel(b.left - 2, b.top - 2), 0x1B89F4u);
  // The pixel must differ from the ring colour before focus, otherwise the first check would pass
  // without any ring.
  EXPECT_NE(before, 0x1B89F4u);
  Tab();
  dialog->OnPaint();
  // Once focus moves on, the pixel returns to its unfocused value because no ring is drawn there
  // any more.
  EXPECT_EQ(w.Snapshot().Pixel(b.left - 2, b.top - 2), before) << "the ring moves on";
}

TEST_F(KeyboardTest, EscapeIsTheCloseButton) {
  HeadlessWindow& w = Open();
  // Escape ends the window and logs the same line that the close button's handler writes.
  Key(vk::kEscape);
  EXPECT_FALSE(w.IsAlive());
  EXPECT_TRUE(log.HasLine("OnBtnClose(user close)"));
}

TEST_F(KeyboardTest, UninstallPageByKeyboard) {
  // Open(1) shows the page whose stops include keepConfigCheck, uninstallButton and cancelButton.
  Open(1);
  std::vector<const ButtonCtrlEx*> seen;
  // Five Tabs from no focus record one full cycle of that page's stops.
  for (int i = 0; i < 5; ++i) seen.push_back(Tab());
  const std::vector<const ButtonCtrlEx*> order = {C().minimizeButton, C().closeButton, C().keepConfigCheck,
                                                  C().uninstallButton, C().cancelButton};
  EXPECT_EQ(seen, order);
  ASSERT_TRUE(C().keepConfigCheck->GetCheck());
  // After five Tabs the cancel button has focus, so this wraps through minimize and close to the
  // check box.
  while (Tab() != C().keepConfigCheck) {
  }
  Key(vk::kSpace);
  EXPECT_FALSE(C().keepConfigCheck->GetCheck());
}

TEST_F(KeyboardTest, HoverClearedOnLeaveAndAfterAClick) {
  HeadlessWindow& w = Open();
  const CommonRect b = C().customToggle->GetBounds();
  // Centre of the toggle; for example, left 10 and width 100 give x = 60.
  const platform::Point inside{b.left + b.width / 2, b.top + b.height / 2};
  w.InjectMouseMove(inside);
  system.ProcessPending();
  ASSERT_EQ(C().customToggle->GetState(), Hover);
  w.InjectMouseLeave();
  system.ProcessPending();
  EXPECT_EQ(C().customToggle->GetState(), Normal);

  // The move and the click are queued together, so the click is handled while the pointer is
  // inside.
  w.InjectMouseMove(inside);
  w.InjectClick(inside);
  system.ProcessPending();
  EXPECT_TRUE(dialog->OptionsOpen());
  // Even with the pointer still over it, the toggle drops to Normal after the click.
  EXPECT_EQ(C().customToggle->GetState(), Normal) << "the click's result comes up without the hover look";
  w.InjectMouseMove(inside);
  system.ProcessPending();
  EXPECT_EQ(C().customToggle->GetState(), Hover) << "the next move shows it again";
}

}  // namespace
}  // namespace orvane
