/*
 * Runs the headless window system's one message loop. Windows, their queued items and their timers
 * all live in a shared Loop behind one mutex, with `changed` signalled to threads waiting on
 * results and `wake` used to rouse the loop. Items are popped from the front of the queue and
 * dispatched on the UI thread, where Dispatch turns each kind into the dialog messages real input
 * would give, and timers fire only once the queue is empty. RunModal, RunFor and ProcessPending
 * drive the same loop with different stop rules. Message box and folder chooser calls are recorded
 * and answered from values a test sets beforehand.
 */
#include "platform/headless/HeadlessWindowSystem.h"

#include <cstdio>
#include <functional>

#include "platform/Clock.h"
#include "platform/headless/HeadlessEditBox.h"
#include "platform/headless/HeadlessLoop.h"

namespace orvane::platform {

namespace headless {

namespace {

// A null send means the item was posted rather than sent, so no thread is waiting for its result.
void CompleteSend(HeadlessWindowSystem::Loop& loop, const std::shared_ptr<PendingSend>& send, LResult result) {
  if (!send) return;
  std::lock_guard<std::mutex> lock(loop.mutex);
  send->done = true;
  send->result = result;
  loop.changed.notify_all();
}

// A destroyed window answers 0 without reaching the procedure, which callers below read as
// "unhandled".
LResult Deliver(HeadlessWindow& window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!window.IsAlive()) return 0;
  return window.GetState().procedure.HandleMessage(window, message, wParam, lParam);
}

void DispatchMouse(HeadlessWindow& window, QueueItem& item) {
  HeadlessWindow::State& s = window.GetState();
  auto& loop = s.system.GetLoop();
  Point point = PointFromLParam(item.lParam);
  bool dragging;
  Point dragStart;
  Point dragOrigin;
  {
    std::lock_guard<std::mutex> lock(loop.mutex);
    dragging = s.dragging;
    dragStart = s.dragStart;
    dragOrigin = s.dragOrigin;
  }
  // While a move drag lasts the system moves the window and the dialog sees
  // neither the moves nor the release; points are taken against the window's
  // place when the drag began.
  if (dragging) {
    if (item.kind == ItemKind::kMouseMove) {
      Point screen{dragOrigin.x + point.x, dragOrigin.y + point.y};
      window.SetPosition({dragOrigin.x + screen.x - dragStart.x, dragOrigin.y + screen.y - dragStart.y});
    } else if (item.kind == ItemKind::kMouseUp) {
      // Clearing the button state means the next move after a drag is not reported as holding the
      // button.
      s.buttonDown = false;
      std::lock_guard<std::mutex> lock(loop.mutex);
      s.dragging = false;
    }
    return;
  }
  switch (item.kind) {
    case ItemKind::kMouseDown:
      s.buttonDown = true;
      Deliver(window, msg::kLButtonDown, kMkLButton, item.lParam);
      break;
    case ItemKind::kMouseUp:
      s.buttonDown = false;
      Deliver(window, msg::kLButtonUp, 0, item.lParam);
      break;
    default:
      // A move after a press and before its release carries kMkLButton, as a drag inside the
      // dialog would.
      Deliver(window, msg::kMouseMove, s.buttonDown ? kMkLButton : 0, item.lParam);
      break;
  }
}

}  // namespace

// Runs on the UI thread once the item has left the queue, so input aimed at a window with a
// running modal child is dropped here, not when it was injected.
void Dispatch(QueueItem& item) {
  HeadlessWindow& window = *item.window;
  HeadlessWindow::State& s = window.GetState();
  auto& loop = s.system.GetLoop();
  if (item.input && !window.TakesInput()) return;
  switch (item.kind) {
    case ItemKind::kMessage:
      // The result is stored only after the procedure returns, so a waiting sender reads the
      // procedure's answer, or 0 for a dead window.
      CompleteSend(loop, item.send, Deliver(window, item.message, item.wParam, item.lParam));
      break;
    case ItemKind::kPaint: {
      {
        std::lock_guard<std::mutex> lock(loop.mutex);
        // Cleared before painting, so an invalidation made during kPaint can queue a new paint
        // instead of being absorbed by this one.
        s.paintQueued = false;
      }
      Deliver(window, msg::kEraseBackground, 0, 0);
      Deliver(window, msg::kPaint, 0, 0);
      break;
    }
    case ItemKind::kMouseMove:
    case ItemKind::kMouseDown:
    case ItemKind::kMouseUp:
      DispatchMouse(window, item);
      break;
    case ItemKind::kClose:
      // A dialog that leaves kClose unhandled gets IDCANCEL, as the default
      // dialog handling gives it.
      if (Deliver(window, msg::kClose, 0, 0) == 0) Deliver(window, msg::kCommand, MakeWParam(kIdCancel, 0), 0);
      break;
    case ItemKind::kKey: {
      LParam flags = item.lParam;
      // The flag tells the dialog that the key arrived while the edit box had focus.
      if (EditBox* edit = window.GetEditBox(); edit != nullptr && static_cast<HeadlessEditBox*>(edit)->HasFocus()) {
        flags |= kKeyInEditBox;
      }
      // Unhandled, Enter and Escape are IDOK and IDCANCEL, as the default dialog handling gives them.
      if (Deliver(window, msg::kKeyDown, item.wParam, flags) != 0) break;
      if (item.wParam == vk::kReturn) Deliver(window, msg::kCommand, MakeWParam(kIdOk, 0), 0);
      if (item.wParam == vk::kEscape) Deliver(window, msg::kCommand, MakeWParam(kIdCancel, 0), 0);
      break;
    }
    case ItemKind::kDestroy:
      DestroyNow(window);
      break;
  }
}

// Calling it twice is harmless because of the alive check. kDestroy is delivered while the window
// still counts as alive, so the procedure can still use it. Queued items for this window are then
// removed, and their senders are released with done set but the result left untouched.
void DestroyNow(HeadlessWindow& window) {
  HeadlessWindow::State& s = window.GetState();
  if (!s.alive) return;
  Deliver(window, msg::kDestroy, 0, 0);
  auto& loop = s.system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  s.alive = false;
  s.visible = false;
  s.timers.clear();
  for (auto it = loop.queue.begin(); it != loop.queue.end();) {
    if (it->window != &window) {
      ++it;
      continue;
    }
    if (it->send) it->send->done = true;
    it = loop.queue.erase(it);
  }
  // `changed` releases threads waiting on the dropped sends, and `wake` lets an idle loop re-check
  // its stop condition.
  loop.changed.notify_all();
  loop.wake.notify_all();
}

}  // namespace headless

namespace {

using Loop = HeadlessWindowSystem::Loop;

// The buttons of a message box type, left to right.
std::vector<int> MessageBoxButtons(unsigned type) {
  // The low four bits choose the button set, while bits 8 to 11 choose the default button (see
  // MessageBox).
  switch (type & 0xF) {
    case mb::kOkCancel: return {mb::kIdOk, mb::kIdCancel};
    case 0x2: return {3, mb::kIdRetry, 5};  // abort, retry, ignore
    case mb::kYesNoCancel: return {mb::kIdYes, mb::kIdNo, mb::kIdCancel};
    case mb::kYesNo: return {mb::kIdYes, mb::kIdNo};
    case mb::kRetryCancel: return {mb::kIdRetry, mb::kIdCancel};
    default: return {mb::kIdOk};
  }
}

// Every entry point calls this, so whichever thread drives the loop becomes the UI thread.
void MarkUiThread(Loop& loop) { loop.uiThread = std::this_thread::get_id(); }

// Takes the next queued item, if any.
bool PopItem(Loop& loop, QueueItem& item) {
  std::lock_guard<std::mutex> lock(loop.mutex);
  if (loop.queue.empty()) return false;
  item = std::move(loop.queue.front());
  loop.queue.pop_front();
  return true;
}

// Delivers the timer that is most overdue, if one is due (and, with
// `notAfter`, was due by then). Its next due time counts from now, as Win32
// timers do not catch up.
bool FireDueTimer(Loop& loop, std::optional<std::uint32_t> notAfter) {
  HeadlessWindow* target = nullptr;
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(loop.mutex);
    std::uint32_t now = GetTickCount32();
    std::int32_t most = -1;
    Timer* chosen = nullptr;
    for (auto& window : loop.windows) {
      auto& s = window->GetState();
      if (!s.alive) continue;
      for (auto& [timerId, timer] : s.timers) {
        // The unsigned difference cast to signed survives tick wraparound: now 5 and due
        // 0xFFFFFFFB give overdue 10.
        auto overdue = static_cast<std::int32_t>(now - timer.due);
        // Because `most` starts at -1, a timer due exactly now (overdue 0) can still be chosen,
        // and on ties the first one found wins.
        if (overdue < 0 || overdue <= most) continue;
        // This keeps ProcessPending from chasing timers that fell due after it started, so a short
        // interval cannot keep it running forever.
        if (notAfter && static_cast<std::int32_t>(*notAfter - timer.due) < 0) continue;
        most = overdue;
        chosen = &timer;
        target = window.get();
        id = timerId;
      }
    }
    if (!chosen) return false;
    // The timer is rescheduled before its handler runs, so a SetTimer or KillTimer made by the
    // handler is not overwritten afterwards.
    chosen->due = now + chosen->interval;
  }
  // The handler runs without the lock, so it can call window methods that take the lock
  // themselves.
  if (target->IsAlive()) target->GetState().procedure.HandleMessage(*target, msg::kTimer, static_cast<WParam>(id), 0);
  return true;
}

// Milliseconds of the program clock until the next timer is due (0 when one
// is overdue), or nothing without timers. Loop mutex held.
std::optional<std::uint32_t> UntilNextTimer(Loop& loop) {
  std::optional<std::uint32_t> next;
  std::uint32_t now = GetTickCount32();
  for (auto& window : loop.windows) {
    auto& s = window->GetState();
    if (!s.alive) continue;
    for (auto& entry : s.timers) {
      // For example, due 1000 and now 1200 give left -200, so the wait is 0.
      auto left = static_cast<std::int32_t>(entry.second.due - now);
      std::uint32_t wait = left > 0 ? static_cast<std::uint32_t>(left) : 0;
      if (!next || wait < *next) next = wait;
    }
  }
  return next;
}

// Runs the loop until `done` holds (evaluated with the loop mutex held) or the
// program clock reaches `untilTick`.
void RunUntil(Loop& loop, const std::function<bool()>& done, std::optional<std::uint32_t> untilTick) {
  for (;;) {
    QueueItem item;
    {
      std::lock_guard<std::mutex> lock(loop.mutex);
      // Checking first means a modal dialog that ended during kInitDialog never dispatches
      // anything.
      if (done()) return;
    }
    if (PopItem(loop, item)) {
      headless::Dispatch(item);
      continue;
    }
    // Timers are served only once the queue is empty.
    if (FireDueTimer(loop, std::nullopt)) continue;
    std::unique_lock<std::mutex> lock(loop.mutex);
    // The stop condition and the queue are re-checked under the lock that the wait then releases,
    // so work that arrived after PopItem is not slept through.
    if (done() || !loop.queue.empty()) continue;
    std::optional<std::uint32_t> wait = UntilNextTimer(loop);
    if (untilTick) {
      auto left = static_cast<std::int32_t>(*untilTick - GetTickCount32());
      if (left <= 0) return;
      if (!wait || static_cast<std::uint32_t>(left) < *wait) wait = static_cast<std::uint32_t>(left);
    }
    // With neither timers nor a deadline the loop waits until woken, and a wait of 0 loops again
    // at once. ProgramClock converts program milliseconds into real time.
    if (!wait) loop.wake.wait(lock);
    else if (*wait > 0) loop.wake.wait_for(lock, ProgramClock().RealDuration(*wait));
  }
}

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem() : m_loop(std::make_unique<Loop>()) { MarkUiThread(*m_loop); }

// Waiting senders are released, and windows are marked dead so Deliver drops any later message,
// while the window objects stay in the list.
HeadlessWindowSystem::~HeadlessWindowSystem() {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  m_loop->shuttingDown = true;
  for (auto& item : m_loop->queue) {
    if (item.send) item.send->done = true;
  }
  m_loop->queue.clear();
  for (auto& window : m_loop->windows) window->GetState().alive = false;
  m_loop->changed.notify_all();
}

// The loop's window list owns the window, and the returned raw pointer stays valid while the list
// holds it.
HeadlessWindow* HeadlessWindowSystem::Create(DialogProcedure& procedure, const DialogSpec& spec, bool modal) {
  auto window = std::make_unique<HeadlessWindow>(*this, procedure, spec, modal);
  HeadlessWindow* raw = window.get();
  {
    std::lock_guard<std::mutex> lock(m_loop->mutex);
    m_loop->windows.push_back(std::move(window));
    m_loop->changed.notify_all();
  }
  // The dialog's first messages, then the window shows (modal dialogs always,
  // as DialogBoxParam shows them), unless the dialog ended already.
  raw->GetState().procedure.HandleMessage(*raw, msg::kCreate, 0, 0);
  // kInitDialog is skipped when the procedure destroyed the window during kCreate.
  if (raw->IsAlive()) raw->GetState().procedure.HandleMessage(*raw, msg::kInitDialog, 0, 0);
  bool ended;
  {
    std::lock_guard<std::mutex> lock(m_loop->mutex);
    ended = raw->GetState().ended;
  }
  // A dialog that called EndDialog during kInitDialog is never shown.
  if (raw->IsAlive() && !ended && (modal || spec.visible)) raw->Show();
  return raw;
}

// Raising the owner's modalChildren makes the owner drop input while this dialog runs. Nested
// modals add to the count, and DestroyNow afterwards also covers a dialog that ended but is still
// alive.
LResult HeadlessWindowSystem::RunModal(DialogProcedure& procedure, const DialogSpec& spec) {
  MarkUiThread(*m_loop);
  auto* owner = dynamic_cast<HeadlessWindow*>(spec.owner);
  if (owner) owner->GetState().modalChildren++;
  HeadlessWindow* window = Create(procedure, spec, true);
  HeadlessWindow::State& s = window->GetState();
  RunUntil(*m_loop, [&] { return s.ended || !s.alive; }, std::nullopt);
  headless::DestroyNow(*window);
  if (owner) owner->GetState().modalChildren--;
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return s.endResult;
}

Window* HeadlessWindowSystem::CreateModeless(DialogProcedure& procedure, const DialogSpec& spec) {
  MarkUiThread(*m_loop);
  return Create(procedure, spec, false);
}

Size HeadlessWindowSystem::ScreenSize() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return m_loop->screen;
}

int HeadlessWindowSystem::ScreenDpi() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return m_loop->dpi;
}

int HeadlessWindowSystem::MessageBox(Window*, const std::string& text, const std::string& caption, unsigned type) {
  std::vector<int> buttons = MessageBoxButtons(type);
  // The default index is clamped to the last button: kYesNo with 0x300 gives index 3, which
  // becomes 1, so the result is kIdNo.
  std::size_t defaultIndex = std::min<std::size_t>((type >> 8) & 0xF, buttons.size() - 1);
  int result = buttons[defaultIndex];
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  // A preset answer replaces the default even when it is not one of this box's buttons.
  if (m_loop->messageBoxAnswer) result = *m_loop->messageBoxAnswer;
  m_loop->messageBoxes.push_back({text, caption, type, result});
  return result;
}

void HeadlessWindowSystem::SetMessageBoxAnswer(std::optional<int> button) {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  m_loop->messageBoxAnswer = button;
}

std::optional<std::string> HeadlessWindowSystem::ChooseFolder(Window*, const std::string& title,
                                                              const std::string& initialFolder,
                                                              const std::string& acceptLabel) {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  m_loop->folderCalls.push_back({title, initialFolder, acceptLabel});
  // Every call returns the same preset choice.
  return m_loop->folderChoice;
}

void HeadlessWindowSystem::SetScreenSize(Size size) {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  m_loop->screen = size;
}

void HeadlessWindowSystem::SetDpi(int dpi) {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  m_loop->dpi = dpi;
}

void HeadlessWindowSystem::SetScale(int scale) {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  // Any value other than 2 is stored as 1.
  m_loop->scale = scale == 2 ? 2 : 1;
}

int HeadlessWindowSystem::ScreenScale() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return m_loop->scale;
}

void HeadlessWindowSystem::SetFolderChoice(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  m_loop->folderChoice = std::move(folder);
}

std::vector<HeadlessWindowSystem::MessageBoxCall> HeadlessWindowSystem::MessageBoxCalls() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return m_loop->messageBoxes;
}

std::vector<HeadlessWindowSystem::FolderChooserCall> HeadlessWindowSystem::FolderChooserCalls() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return m_loop->folderCalls;
}

// Drains the queue, including items posted during dispatch, and fires the timers that were due at
// the start, without ever waiting.
void HeadlessWindowSystem::ProcessPending() {
  MarkUiThread(*m_loop);
  std::uint32_t start = GetTickCount32();
  QueueItem item;
  for (;;) {
    if (PopItem(*m_loop, item)) {
      headless::Dispatch(item);
      continue;
    }
    if (!FireDueTimer(*m_loop, start)) return;
  }
}

void HeadlessWindowSystem::RunFor(std::uint32_t milliseconds) {
  MarkUiThread(*m_loop);
  // The condition never holds, so the loop runs until the program clock reaches the deadline.
  RunUntil(*m_loop, [] { return false; }, GetTickCount32() + milliseconds);
}

HeadlessWindow* HeadlessWindowSystem::TopWindow() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  // The search runs from the newest window backwards, so the result is the most recently created
  // window that is still alive.
  for (auto it = m_loop->windows.rbegin(); it != m_loop->windows.rend(); ++it) {
    if ((*it)->GetState().alive) return it->get();
  }
  return nullptr;
}

HeadlessWindow* HeadlessWindowSystem::WaitForWindow(std::size_t count, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_loop->mutex);
  // `count` is a zero-based index: count 0 waits for the first window created and returns it, or
  // null on timeout.
  m_loop->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_loop->windows.size() > count; });
  return m_loop->windows.size() > count ? m_loop->windows[count].get() : nullptr;
}

std::size_t HeadlessWindowSystem::WindowsCreated() const {
  std::lock_guard<std::mutex> lock(m_loop->mutex);
  return m_loop->windows.size();
}

}  // namespace orvane::platform
