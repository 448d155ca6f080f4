/*
 * Maps each accessible role to the name assistive technology speaks for it; a value outside the
 * enumeration falls through the switch to "unknown".
 */
#include "platform/Accessible.h"

namespace orvane::platform {

const char* AccessibleRoleName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kPushButton:
      return "push button";
    case AccessibleRole::kCheckBox:
      return "check box";
    case AccessibleRole::kLink:
      return "link";
    case AccessibleRole::kLabel:
      return "label";
    case AccessibleRole::kProgressBar:
      return "progress bar";
  }
  return "unknown";
}

}  // namespace orvane::platform
