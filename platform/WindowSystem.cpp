// The program's window system: the one started at start-up, or the one a test
// installed.
#include "platform/WindowSystem.h"

#include <mutex>

namespace orvane::platform {

namespace {

std::mutex g_mutex;
WindowSystem* g_current = nullptr;

// The started system lives until the process ends: threads that still paint or
// post to its windows at exit must not find it freed.
WindowSystem& Keep(std::unique_ptr<WindowSystem> system) { return *system.release(); }

}  // namespace

WindowSystem& Windows() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_current) g_current = &Keep(CreateWindowSystem(WindowSystemChoice::kAutomatic));
  return *g_current;
}

WindowSystem& StartWindowSystem(WindowSystemChoice choice) {
  std::unique_ptr<WindowSystem> system = CreateWindowSystem(choice);
  if (!system) system = CreateWindowSystem(WindowSystemChoice::kHeadless);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_current = &Keep(std::move(system));
  return *g_current;
}

ScopedWindowSystem::ScopedWindowSystem(WindowSystem& system) {
  std::lock_guard<std::mutex> lock(g_mutex);
  m_previous = g_current;
  g_current = &system;
}

ScopedWindowSystem::~ScopedWindowSystem() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_current = m_previous;
}

}  // namespace orvane::platform
