#pragma once
// What a painted window tells assistive technology (screen readers) about the
// controls it draws itself: one item per control, with its role, its text as
// the name, its rectangle in client coordinates, its states and, for progress,
// its value. The dialog publishes the whole list whenever it renders; the
// window layer turns it into the toolkit's accessible objects (ATK under GTK)
// and announces what changed. The headless window keeps the list for tests.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Geometry.h"

namespace orvane::platform {

enum class AccessibleRole {
  kPushButton,
  kCheckBox,
  kLink,
  kLabel,
  kProgressBar,
};

// State bits of an item.
namespace accessible_state {
inline constexpr unsigned kEnabled = 0x1;   // takes input (sensitive)
inline constexpr unsigned kChecked = 0x2;   // a ticked check box
inline constexpr unsigned kFocused = 0x4;   // holds the keyboard focus
inline constexpr unsigned kShowing = 0x8;   // drawn on the window now
inline constexpr unsigned kLive = 0x10;     // its changes are announced (status, countdown)
}  // namespace accessible_state

struct AccessibleItem {
  int id = 0;  // the control's command id: what the action handler is told
  AccessibleRole role = AccessibleRole::kLabel;
  std::string name;
  Rect rect{};  // client coordinates
  unsigned states = 0;
  bool hasAction = false;  // "click": what a click on the control does
  bool hasValue = false;   // progress: value between minimum and maximum
  double value = 0.0;
  double minimum = 0.0;
  double maximum = 100.0;

  bool Has(unsigned state) const { return (states & state) != 0; }
  bool operator==(const AccessibleItem&) const = default;
};

// Carries out an item's action (the id of the item); true when it did
// something. Runs on the window's UI thread.
using AccessibleActionHandler = std::function<bool(int id)>;

// The name of a role as assistive technology says it ("push button", ...).
const char* AccessibleRoleName(AccessibleRole role);

}  // namespace orvane::platform
