#pragma once
// The accessible side of the setup window's drawing area: the area is made of
// a GtkDrawingArea subclass whose ATK object has one child per item the dialog
// publishes (platform/Accessible.h). Each child is an AtkObject with the
// item's role, name and states, its extents (AtkComponent), its "click"
// action (AtkAction) and, for progress, its value (AtkValue). Names of live
// items and values are announced when they change.
//
// Threads: GTK thread only.
#include <gtk/gtk.h>

#include <vector>

#include "platform/Accessible.h"

namespace orvane::platform::gtk_access {

// A new drawing area (floating reference, like gtk_drawing_area_new) whose
// accessible is named `name`.
GtkWidget* NewAccessibleCanvas();
// Brings the area's accessible children in line with `items`.
void SetItems(GtkWidget* area, const std::vector<AccessibleItem>& items);
// The handler the children's actions call (later, from the main loop).
void SetActionHandler(GtkWidget* area, AccessibleActionHandler handler);

}  // namespace orvane::platform::gtk_access
