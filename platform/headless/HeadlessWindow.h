#pragma once
// A window of the headless window system. Besides the Window interface it lets
// a test inject input as a user would give it, and read what the window shows.
// Injected input is queued (any thread) and delivered by the UI thread's loop
// like real input: a press and a release become kLButtonDown / kLButtonUp with
// the button state, Enter and Escape become commands kIdOk / kIdCancel, a close
// request becomes kClose (and kIdCancel when the dialog leaves it unhandled).
// While a modal dialog it owns runs, a window takes no input (it is dropped).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "platform/WindowSystem.h"

namespace orvane::platform {

class HeadlessWindowSystem;

class HeadlessWindow : public Window {
 public:
  enum class Key { kEnter, kEscape };

  HeadlessWindow(HeadlessWindowSystem& system, DialogProcedure& procedure, const DialogSpec& spec, bool modal);
  ~HeadlessWindow() override;

  // --- Window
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
  int GetDpi() const override;
  // The screen's scale when the window was made (HeadlessWindowSystem::SetScale).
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

  // --- input a test injects (any thread; delivered by the UI thread's loop)
  void InjectMouseMove(Point client);
  void InjectMouseDown(Point client);
  void InjectMouseUp(Point client);
  // A press and a release at the same point.
  void InjectClick(Point client);
  // The pointer leaves the window.
  void InjectMouseLeave();
  void InjectKey(Key key);
  // A key pressed (vk:: code) as the keyboard gives it: kKeyDown first, the
  // default handling when the dialog leaves it.
  void InjectKeyDown(int virtualKey, bool shift = false);
  void InjectClose();
  void InjectCommand(int id);
  // Types into the edit box as a user would (replaces its text, notifies).
  void InjectEditText(const std::string& text);

  // --- what assistive technology would read (any thread)
  std::vector<AccessibleItem> AccessibleItems() const;
  // The item of that role and name, or nullptr-like empty optional.
  std::optional<AccessibleItem> FindAccessible(AccessibleRole role, const std::string& name) const;
  // Carries out the item's action as a screen reader would (UI thread); false
  // when no item has that id or action, or the handler did nothing.
  bool DoAccessibleAction(int id);
  // The new names and values of live items, in the order they were announced.
  std::vector<std::string> Announcements() const;

  // --- what the window did
  bool IsModal() const;
  // False while a modal dialog owned by this window runs: injected input is dropped.
  bool TakesInput() const;
  // Frames presented so far (Present and PresentRect calls).
  std::uint64_t FramesPresented() const;
  // Window moves started by BeginMoveDrag, and the screen point of the last one.
  int MoveDragsStarted() const;
  Point LastMoveDragPoint() const;
  bool HasIcon() const;
  // What a user would see: the last frames with the edit box and the list
  // controls drawn over them when they are visible. Written as PNG by WriteScreenshotPng.
  Canvas Screenshot() const;
  bool WriteScreenshotPng(const std::string& path) const;

  // Internal: the state the loop works on.
  struct State;
  State& GetState() const { return *m_state; }

 private:
  void SendOrQueue(std::uint32_t message, WParam wParam);

  std::unique_ptr<State> m_state;
};

}  // namespace orvane::platform
