#pragma once
// A dialog window on GTK 3: a fixed-size GtkWindow (undecorated unless the
// dialog asks for a caption) holding a drawing area that shows the presented
// frames and, above it, the edit box and the list controls.
// The model (title, place, size, flags) is updated at once from any thread;
// the GTK widgets follow on the GTK thread.
#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WindowSystem.h"

namespace orvane::platform {

class GtkEditBox;

class GtkDialogWindow : public Window {
 public:
  GtkDialogWindow(DialogProcedure& procedure, const DialogSpec& spec, bool modal);
  ~GtkDialogWindow() override;

  // Makes the GTK widgets and delivers kCreate and kInitDialog (GTK thread).
  void Open();
  // Runs the GTK loop until EndDialog (GTK thread); returns its result.
  LResult RunUntilEnded();
  // Delivers kDestroy and destroys the widgets (GTK thread).
  void DestroyNow();
  GtkWindow* Widget() const;
  // EndDialog was called.
  bool Ended() const;

  LResult SendMessage(std::uint32_t message, WParam wParam, LParam lParam) override;
  bool PostMessage(std::uint32_t message, WParam wParam, LParam lParam) override;
  void EndDialog(LResult result) override;
  void Destroy() override;
  bool IsAlive() const override;
  void SetTimer(int id, std::uint32_t intervalMs) override;
  void KillTimer(int id) override;
  void SetTitle(const std::string& title) override;
  std::string Title() const override;
  void SetIcon(const Bitmap& icon) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Minimize() override;
  bool IsMinimized() const override;
  void Move(const Rect& windowRect) override;
  void SetPosition(Point topLeft) override;
  void Resize(Size clientSize) override;
  Rect WindowRect() const override;
  Size ClientSize() const override;
  Point ClientToScreen(Point client) const override;
  void BeginMoveDrag(Point screenPoint) override;
  void SetCapture() override;
  void ReleaseCapture() override;
  bool HasCapture() const override;
  void Present(const Canvas& frame) override;
  void PresentRect(const Canvas& frame, const Rect& rect) override;
  Canvas Snapshot() const override;
  void Invalidate() override;
  int GetDpi() const override { return 96; }
  int Scale() const override;
  EditBox& CreateEditBox(const Rect& rect, int id) override;
  EditBox* GetEditBox() override;
  void FocusClientArea() override;
  void SetAccessibleItems(std::vector<AccessibleItem> items) override;
  void SetAccessibleActionHandler(AccessibleActionHandler handler) override;
  ListView& CreateListView(const Rect& rect, int id) override;
  ListBox& CreateListBox(const Rect& rect, int id) override;
  ListView* GetListView(int id) override;
  ListBox* GetListBox(int id) override;

  // Shared with queued GTK work, which may outlive the window object.
  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace orvane::platform
