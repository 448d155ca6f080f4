// Picks the window system: GTK when a display can be opened and headless is
// not asked for, else headless.
#include <cstdlib>

#include "platform/WindowSystem.h"
#include "platform/gtk/GtkWindowSystem.h"
#include "platform/headless/HeadlessWindowSystem.h"

namespace orvane::platform {

namespace {

bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

std::unique_ptr<WindowSystem> CreateWindowSystem(WindowSystemChoice choice) {
  if (choice == WindowSystemChoice::kHeadless) return std::make_unique<HeadlessWindowSystem>();
  std::unique_ptr<WindowSystem> gtk;
  if (DisplayNamed()) gtk = GtkWindowSystem::Open();
  if (gtk || choice == WindowSystemChoice::kGtk) return gtk;
  return std::make_unique<HeadlessWindowSystem>();
}

}  // namespace orvane::platform
