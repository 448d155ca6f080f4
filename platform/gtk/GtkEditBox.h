#pragma once
// The edit box of a GTK dialog window: a GtkEntry placed over the frames. The
// model (text, font, flags, place) is kept here for any thread; the entry
// follows on the GTK thread, and typing updates the model there.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Window.h"

namespace orvane::platform {

class GtkEditBox : public EditBox {
 public:
  // `notify` delivers a change notification (wParam, lParam) to the owner on
  // the GTK thread.
  GtkEditBox(const Rect& rect, int id, std::function<void(WParam, LParam)> notify);
  ~GtkEditBox() override;

  // Creates the entry inside `container` (a GtkFixed) (GTK thread).
  void Attach(GtkWidget* container);

  void SetFont(const Font& font) override;
  void SetText(const std::string& text) override;
  std::string Text() const override;
  void SetAccessibleName(const std::string& name) override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetBounds(const Rect& rect) override;
  Rect Bounds() const override;
  void SetTextOffset(int left, int top) override;
  void Focus() override;

  struct Model;

 private:
  std::shared_ptr<Model> m_model;
};

}  // namespace orvane::platform
