#pragma once
// Internal state of the headless window system: one message queue for all its
// windows, served by the loop that runs on the UI thread. Everything here is
// guarded by Loop::mutex except the frames (State::frameMutex).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/HeadlessEditBox.h"
#include "platform/headless/HeadlessListBox.h"
#include "platform/headless/HeadlessListView.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"

namespace orvane::platform {

// A SendMessage from another thread waiting for its result.
struct PendingSend {
  bool done = false;
  LResult result = 0;
};

// What the queue carries for a window.
enum class ItemKind {
  kMessage,     // a posted or sent message, delivered as it is
  kPaint,       // kEraseBackground then kPaint
  kMouseMove,   // injected input, client point in lParam
  kMouseDown,
  kMouseUp,
  kKey,         // injected key: virtual key in wParam, key flags in lParam
  kClose,       // kClose, then kIdCancel when unhandled
  kDestroy,     // Destroy asked off the UI thread
};

struct QueueItem {
  HeadlessWindow* window = nullptr;
  ItemKind kind = ItemKind::kMessage;
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::shared_ptr<PendingSend> send;  // set for a SendMessage from another thread
  bool input = false;                 // injected user input (dropped while the window is disabled)
};

struct HeadlessWindowSystem::Loop {
  std::mutex mutex;
  std::condition_variable wake;     // the loop: new items, timers changed, dialog ended
  std::condition_variable changed;  // senders and WaitForWindow: a send completed, a window came
  std::deque<QueueItem> queue;
  std::vector<std::unique_ptr<HeadlessWindow>> windows;
  std::atomic<std::thread::id> uiThread{};
  Size screen{1920, 1080};
  int dpi = 96;
  int scale = 1;
  std::optional<std::string> folderChoice;
  std::optional<int> messageBoxAnswer;
  std::vector<MessageBoxCall> messageBoxes;
  std::vector<FolderChooserCall> folderCalls;
  bool shuttingDown = false;

  void Push(QueueItem item) {
    queue.push_back(std::move(item));
    wake.notify_all();
  }
};

struct Timer {
  std::uint32_t interval = 0;
  std::uint32_t due = 0;
};

struct HeadlessWindow::State {
  State(HeadlessWindowSystem& s, DialogProcedure& p, bool m) : system(s), procedure(p), modal(m) {}

  HeadlessWindowSystem& system;
  DialogProcedure& procedure;
  const bool modal;
  std::atomic<bool> alive{true};
  std::atomic<int> modalChildren{0};  // modal dialogs running over this window: no input

  // Guarded by the loop's mutex.
  bool ended = false;
  LResult endResult = 0;
  std::string title;
  bool visible = false;
  bool minimized = false;
  bool hasIcon = false;
  Point origin;  // screen position of the client area
  Size client;
  std::map<int, Timer> timers;
  bool paintQueued = false;
  bool captured = false;
  int moveDrags = 0;
  Point lastMovePoint;
  // The move drag in progress (UI thread): screen point of the press and the
  // window's origin then.
  bool dragging = false;
  Point dragStart;
  Point dragOrigin;
  bool buttonDown = false;  // UI thread
  std::unique_ptr<HeadlessEditBox> edit;
  std::map<int, std::unique_ptr<HeadlessListView>> listViews;
  std::map<int, std::unique_ptr<HeadlessListBox>> listBoxes;

  // The frames shown.
  mutable std::mutex frameMutex;
  Canvas frame{0, 0};
  std::atomic<std::uint64_t> framesPresented{0};

  // What the client area tells assistive technology, and what was announced.
  mutable std::mutex accessMutex;
  std::vector<AccessibleItem> accessItems;
  AccessibleActionHandler accessAction;
  std::vector<std::string> announcements;
};

}  // namespace orvane::platform

namespace orvane::platform::headless {

// True on the thread that runs the system's loop.
inline bool OnUiThread(HeadlessWindowSystem::Loop& loop) { return loop.uiThread.load() == std::this_thread::get_id(); }
// Delivers one queued item (UI thread).
void Dispatch(QueueItem& item);
// Delivers kDestroy and retires the window: its queued items are dropped and
// waiting senders get 0 (UI thread).
void DestroyNow(HeadlessWindow& window);

}  // namespace orvane::platform::headless
