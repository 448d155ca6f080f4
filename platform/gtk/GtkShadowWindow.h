#pragma once
// The drop-shadow window on GTK 3: an undecorated popup window with an RGBA
// visual and an empty input shape (clicks fall through to what lies below),
// painting the premultiplied pixels it was given and kept stacked just below
// its owner on X11. Made only where a compositor runs: without one an RGBA
// window shows black where it should be clear.
//
// Threads: the model is kept for any thread; the widget follows on the GTK thread.
#include <memory>

#include "platform/ShadowWindow.h"

namespace orvane::platform {

class GtkDialogWindow;

class GtkShadowWindow : public ShadowWindow {
 public:
  // `owner`: the window the shadow stays below (may be nullptr). GTK thread.
  explicit GtkShadowWindow(GtkDialogWindow* owner);
  ~GtkShadowWindow() override;

  void Update(const Rect& screenRect, std::vector<std::uint32_t> pixels) override;
  void Move(Point topLeft) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  Rect Bounds() const override;
  std::vector<std::uint32_t> Pixels() const override;
  int Updates() const override;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace orvane::platform
