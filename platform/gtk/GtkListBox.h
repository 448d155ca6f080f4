#pragma once
// The list box of a GTK dialog window: a one-column GtkTreeView without a
// header inside a scrolled window placed over the frames. The lines are kept
// here for any thread; the widget follows on the GTK thread, taking only the
// lines added since it last caught up.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ListBox.h"

namespace orvane::platform {

class GtkListBox : public ListBox {
 public:
  explicit GtkListBox(const Rect& rect);
  ~GtkListBox() override;

  // Creates the widgets inside `container` (a GtkFixed) (GTK thread).
  void Attach(GtkWidget* container);

  int AddLine(const std::string& text) override;
  void Clear() override;
  int LineCount() const override;
  std::vector<std::string> Lines() const override;
  void ScrollToLast() override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetBounds(const Rect& rect) override;
  Rect Bounds() const override;

  struct Model;

 private:
  std::shared_ptr<Model> m_model;
};

}  // namespace orvane::platform
