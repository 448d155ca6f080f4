#pragma once
// The GTK 3 window system. Works in GDK's logical pixels and reports 96 DPI;
// GDK scales for the screen when it presents. Prefers the X11 backend (XWayland
// on a Wayland session), because only there a window can place itself; falls
// back to any backend GDK has. The thread that opens it is the GTK thread.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WindowSystem.h"

namespace orvane::platform {

class GtkDialogWindow;

class GtkWindowSystem : public WindowSystem {
 public:
  // Initialises GTK on the calling thread; nullptr when no display opens.
  static std::unique_ptr<GtkWindowSystem> Open();
  ~GtkWindowSystem() override;

  std::string Name() const override { return "gtk"; }
  LResult RunModal(DialogProcedure& procedure, const DialogSpec& spec) override;
  Window* CreateModeless(DialogProcedure& procedure, const DialogSpec& spec) override;
  Size ScreenSize() const override;
  int ScreenDpi() const override { return 96; }
  int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type) override;
  std::optional<std::string> ChooseFolder(Window* owner, const std::string& title,
                                          const std::string& initialFolder, const std::string& acceptLabel) override;
  // A shadow window only where a compositor runs (see GtkShadowWindow.h).
  std::unique_ptr<ShadowWindow> CreateShadowWindow(Window* owner) override;

  // The GDK backend in use ("x11", "wayland", ...).
  std::string Backend() const;

 private:
  GtkWindowSystem();
  GtkDialogWindow* Create(DialogProcedure& procedure, const DialogSpec& spec, bool modal);

  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<GtkDialogWindow>> m_windows;
  Size m_screen;
  std::string m_backend;
};

}  // namespace orvane::platform
