#pragma once
// The list view of a GTK dialog window: a GtkTreeView over a GtkListStore of
// text columns, inside a scrolled window placed over the frames. The model
// (columns, rows, place, visibility) is kept here for any thread; the widgets
// follow on the GTK thread, changes made in one go reaching them together.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ListView.h"

namespace orvane::platform {

class GtkListView : public ListView {
 public:
  explicit GtkListView(const Rect& rect);
  ~GtkListView() override;

  // Creates the widgets inside `container` (a GtkFixed) (GTK thread).
  void Attach(GtkWidget* container);

  int InsertColumn(int index, const std::string& title, int width) override;
  std::vector<Column> Columns() const override;
  int InsertRow(int index, const std::string& text) override;
  bool SetText(int row, int column, const std::string& text) override;
  bool DeleteRow(int row) override;
  void DeleteAllRows() override;
  int RowCount() const override;
  std::vector<Row> Rows() const override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetBounds(const Rect& rect) override;
  Rect Bounds() const override;

  struct Model;

 private:
  std::shared_ptr<Model> m_model;
};

}  // namespace orvane::platform
