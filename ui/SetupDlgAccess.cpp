// SetupDlg: what the window tells screen readers. The painters publish the
// list of the page's items after each frame; the window layer makes the
// toolkit's accessible objects of it and carries out their actions here.
#include <cstdio>

#include "core/LanguageService.h"
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

using platform::AccessibleItem;
using platform::AccessibleRole;
namespace as = platform::accessible_state;

// Ids for items that are not controls; they sit above the controls' command ids (1612 to 1627), so
// the two sets never clash.
constexpr int kIdStatusText = 1700;     // the download page's status line, the failure text
constexpr int kIdDownloadRing = 1701;   // the ring around the logo
constexpr int kIdInstallPercent = 1702;  // the install page's percentage
// Labels with a negative id get consecutive ids from 1800 in paint order, so a label's id shifts
// when labels before it appear, hide or are reordered.
constexpr int kIdLabelBase = 1800;      // labels without an id of their own
constexpr int W = SetupDlg::kDesignWidth;
constexpr int H = SetupDlg::kDesignHeight;

// The first cast that matches wins, so a control that is more than one of these kinds takes the
// earlier role; anything else counts as a label.
AccessibleRole RoleOf(const CommonCtrl& control) {
  if (dynamic_cast<const CheckButtonCtrl*>(&control) != nullptr) return AccessibleRole::kCheckBox;
  if (dynamic_cast<const HyLinkCtrlEx*>(&control) != nullptr) return AccessibleRole::kLink;
  if (dynamic_cast<const ButtonCtrlEx*>(&control) != nullptr) return AccessibleRole::kPushButton;
  if (dynamic_cast<const ProcessCtrl*>(&control) != nullptr) return AccessibleRole::kProgressBar;
  return AccessibleRole::kLabel;
}

}  // namespace

std::vector<AccessibleItem> SetupDlg::AccessibleItems() const {
  std::vector<AccessibleItem> items;
  const int page = State().eInstall.load();
  // The download view is stage 1 before the download finishes with the main button absent or
  // hidden; the same stage with the main button shown counts as a failure view, as do both failed
  // stages.
  const bool downloadView = page == 1 && !State().downloadFinished.load() &&
                            (m_controls.mainButton == nullptr || !m_controls.mainButton->IsVisible());
  const bool failedView = (page == 1 && !State().downloadFinished.load() && !downloadView) ||
                          page == kStageDownloadFailed || page == kStageInstallFailed;
  // The download view draws no controls: its ring and status line only; the
  // failure views draw the main and close buttons over their text.
  if (!downloadView) {
    const ButtonCtrlEx* focused = m_lists.Focused();
    int labelId = kIdLabelBase;
    for (const CommonCtrl* control : m_lists.PaintList()) {
      if (control == nullptr || !control->IsVisible()) continue;
      // In a failure view only the main and close buttons are listed, matching what that view
      // draws.
      if (failedView && control != m_controls.mainButton && control != m_controls.closeButton) continue;
      AccessibleItem item;
      item.role = RoleOf(*control);
      item.name = control->GetCaption();
      item.id = control->GetId() >= 0 ? control->GetId() : labelId++;
      item.rect = ToRect(control->GetBounds());
      item.states = as::kShowing | (control->IsEnabled() ? as::kEnabled : 0);
      if (control == focused) item.states |= as::kFocused;
      if (const auto* check = dynamic_cast<const CheckButtonCtrl*>(control); check != nullptr && check->GetCheck()) {
        item.states |= as::kChecked;
      }
      // The close and minimize buttons always get these fixed names, whatever their caption says.
      if (control == m_controls.closeButton) item.name = "Close";
      if (control == m_controls.minimizeButton) item.name = "Minimize";
      if (control == m_controls.browseButton && item.name.empty()) item.name = "Browse";
      // The keep-configuration check box is named by its separate label's text.
      if (control == m_controls.keepConfigCheck && m_controls.keepConfigLabel != nullptr) {
        item.name = m_controls.keepConfigLabel->GetCaption();
      }
      if (control == m_controls.countdownLabel) item.states |= as::kLive;
      if (control == m_controls.uninstallQuestion) item.states |= as::kLive;
      if (const auto* bar = dynamic_cast<const ProcessCtrl*>(control)) {
        item.hasValue = true;
        item.value = bar->GetPos();
        // A bar with no caption is named by its position, e.g. 37 gives "37%".
        if (item.name.empty()) item.name = std::to_string(bar->GetPos()) + "%";
      }
      item.hasAction = item.role == AccessibleRole::kPushButton || item.role == AccessibleRole::kCheckBox ||
                       item.role == AccessibleRole::kLink;
      // Pictures (labels without text) say nothing.
      if (item.role == AccessibleRole::kLabel && item.name.empty()) continue;
      items.push_back(std::move(item));
    }
  }
  // The ring item takes the logo picture's size at the geometry's logo position.
  const platform::Rect logo = platform::Rect::FromSize(m_geometry.logoX, m_geometry.logoY,
                                                       m_pictures[kPictureLogo].Width(), m_pictures[kPictureLogo].Height());
  if (downloadView) {
    AccessibleItem ring{kIdDownloadRing, AccessibleRole::kProgressBar, GetText(50), logo, as::kShowing | as::kEnabled};
    ring.hasValue = true;
    ring.value = State().downloadPercent.load();
    items.push_back(ring);
  }
  // installProgress counts tenths of a percent: 735 becomes value 73 and name "73%", truncated by
  // integer division.
  if (page == 1 && State().downloadFinished.load() && State().animationMode.load() == 1) {
    AccessibleItem bar{kIdInstallPercent, AccessibleRole::kProgressBar, "", {W / 2 - 50, H - 80, W / 2 + 50, H - 20},
                       as::kShowing | as::kEnabled};
    bar.hasValue = true;
    bar.value = State().installProgress.load() / 10;
    bar.name = std::to_string(static_cast<int>(bar.value)) + "%";
    items.push_back(bar);
  }
  // m_statusText is left empty on pages without a status line, so this item appears only in the
  // download and failure views.
  if (!m_statusText.empty()) {
    items.push_back({kIdStatusText, AccessibleRole::kLabel, m_statusText, {40, H - 47, W - 40, H - 27},
                     as::kShowing | as::kEnabled | as::kLive});
  }
  return items;
}

// Called by the painters under the paint lock, which keeps m_statusText steady while it is read;
// does nothing until the window is set.
void SetupDlg::PublishAccessible() {
  if (m_window != nullptr) m_window->SetAccessibleItems(AccessibleItems());
}

// Only controls in the mouse list can act, so the ids made up above (1700 and up) find nothing and
// give false. The first matching control is pressed, and the window is invalidated whether or not
// the press took.
bool SetupDlg::DoAccessibleAction(int id) {
  for (ButtonCtrlEx* control : m_lists.MouseList()) {
    if (control == nullptr || control->GetId() != id) continue;
    const bool pressed = control->PressByKey() != 0;
    if (m_window != nullptr) m_window->Invalidate();
    return pressed;
  }
  return false;
}

}  // namespace orvane
