/*
 * Implements a window of the headless window system. Changes made from any thread become items on
 * the loop's single queue, which the UI thread dispatches to the dialog procedure. Most state in
 * State is guarded by the loop mutex. The presented frame has frameMutex and the accessibility
 * data has accessMutex, so drawing and announcing do not wait on the queue. Injected input is
 * queued with its input flag set. On the UI thread, SendMessage and the show messages call the
 * procedure directly.
 */
#include "platform/headless/HeadlessWindow.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/headless/HeadlessEditBox.h"
#include "platform/headless/HeadlessLoop.h"

namespace orvane::platform {

namespace {

// Win32's shortest timer interval.
constexpr std::uint32_t kMinimumTimerInterval = 10;
// Fills any part of the frame that nothing has presented yet, such as the strip added when the
// window grows.
constexpr std::uint32_t kNewAreaPixel = 0xFFFFFF;

Canvas WhiteCanvas(Size size, int scale) {
  Canvas canvas(size.width, size.height, scale);
  canvas.Clear(kNewAreaPixel);
  return canvas;
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, DialogProcedure& procedure, const DialogSpec& spec,
                               bool modal)
    : m_state(std::make_unique<State>(system, procedure, modal)) {
  m_state->title = spec.title;
  m_state->client = spec.clientSize;
  // The frame starts white, at the client size and the system's scale.
  m_state->frame = WhiteCanvas(spec.clientSize, system.ScreenScale());
}

HeadlessWindow::~HeadlessWindow() = default;

LResult HeadlessWindow::SendMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  State& s = *m_state;
  auto& loop = s.system.GetLoop();
  // This unlocked check only returns early. The state is checked again under the lock, because the
  // window may die in between.
  if (!s.alive) return 0;
  // On the UI thread, the message goes straight to the procedure. Queueing and waiting there would
  // block the thread that serves the queue.
  if (headless::OnUiThread(loop)) return s.procedure.HandleMessage(*this, message, wParam, lParam);
  auto pending = std::make_shared<PendingSend>();
  std::unique_lock<std::mutex> lock(loop.mutex);
  if (!s.alive || loop.shuttingDown) return 0;
  loop.Push({this, ItemKind::kMessage, message, wParam, lParam, pending});
  // Blocks until the item is handled. DestroyNow also completes pending sends, with 0, so the wait
  // ends when the window dies first.
  loop.changed.wait(lock, [&] { return pending->done; });
  return pending->result;
}

bool HeadlessWindow::PostMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  if (!m_state->alive) return false;
  loop.Push({this, ItemKind::kMessage, message, wParam, lParam, nullptr});
  return true;
}

void HeadlessWindow::EndDialog(LResult result) {
  auto& loop = m_state->system.GetLoop();
  {
    std::lock_guard<std::mutex> lock(loop.mutex);
    // Only the first call records a result. Later calls, and calls on a dead window, are ignored.
    if (!m_state->alive || m_state->ended) return;
    m_state->endResult = result;
    m_state->ended = true;
    loop.wake.notify_all();
  }
  // Called after the lock is released because Destroy takes the loop mutex itself when off the UI
  // thread. A modal window is left for its runner to destroy.
  if (!m_state->modal) Destroy();
}

void HeadlessWindow::Destroy() {
  auto& loop = m_state->system.GetLoop();
  if (headless::OnUiThread(loop)) {
    headless::DestroyNow(*this);
    return;
  }
  std::lock_guard<std::mutex> lock(loop.mutex);
  // Off the UI thread, the loop destroys the window when it reaches this item. A window that is
  // already dead queues nothing.
  if (m_state->alive) loop.Push({this, ItemKind::kDestroy, 0, 0, 0, nullptr});
}

bool HeadlessWindow::IsAlive() const { return m_state->alive; }

void HeadlessWindow::SetTimer(int id, std::uint32_t intervalMs) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  if (!m_state->alive) return;
  // Clamps short intervals. For example, SetTimer(1, 0) fires every 10 ms. A timer with the same
  // id is replaced, and its due time starts again from now.
  std::uint32_t interval = std::max(intervalMs, kMinimumTimerInterval);
  m_state->timers[id] = {interval, GetTickCount32() + interval};
  // Wakes the loop so it can recompute how long to wait before the next timer.
  loop.wake.notify_all();
}

void HeadlessWindow::KillTimer(int id) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  // An unknown id does nothing.
  m_state->timers.erase(id);
}

void HeadlessWindow::SetTitle(const std::string& title) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  m_state->title = title;
}

std::string HeadlessWindow::Title() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->title;
}

void HeadlessWindow::SetIcon(const Bitmap& icon) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  // Only whether an icon was given is recorded. The image itself is not kept.
  m_state->hasIcon = !icon.Empty();
}

// kShowWindow goes to the dialog at once on the UI thread (as ShowWindow sends
// it), else through the queue.
void HeadlessWindow::Show() {
  auto& loop = m_state->system.GetLoop();
  bool shown;
  {
    std::lock_guard<std::mutex> lock(loop.mutex);
    // Returns when the window is already visible and not minimized. A visible, minimized window is
    // restored without a second kShowWindow, but it still gets a repaint.
    if (!m_state->alive || (m_state->visible && !m_state->minimized)) return;
    m_state->minimized = false;
    shown = !m_state->visible;
    m_state->visible = true;
  }
  // Sent outside the lock because, on the UI thread, the procedure runs at once and may call back
  // into methods that take the loop mutex.
  if (shown) SendOrQueue(msg::kShowWindow, 1);
  Invalidate();
}

void HeadlessWindow::Hide() {
  {
    std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
    if (!m_state->alive || !m_state->visible) return;
    m_state->visible = false;
  }
  // Queued only for a real change from visible to hidden.
  SendOrQueue(msg::kShowWindow, 0);
}

void HeadlessWindow::SendOrQueue(std::uint32_t message, WParam wParam) {
  // The show state travels in wParam (1 or 0). lParam is always 0.
  if (headless::OnUiThread(m_state->system.GetLoop())) m_state->procedure.HandleMessage(*this, message, wParam, 0);
  else PostMessage(message, wParam, 0);
}

bool HeadlessWindow::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->visible;
}

void HeadlessWindow::Minimize() {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  if (!m_state->alive || m_state->minimized) return;
  // The flag stays set until Show clears it. Repeated calls queue only one kSize message.
  m_state->minimized = true;
  loop.Push({this, ItemKind::kMessage, msg::kSize, kSizeMinimized, 0, nullptr});
}

bool HeadlessWindow::IsMinimized() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->minimized;
}

// The window rect equals the client rect here, so its width and height become the client size.
// Each half queues its own message, and only when its value changed.
void HeadlessWindow::Move(const Rect& windowRect) {
  SetPosition({windowRect.left, windowRect.top});
  Resize({windowRect.Width(), windowRect.Height()});
}

void HeadlessWindow::SetPosition(Point topLeft) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  // An unchanged position queues no kMove.
  if (!m_state->alive || m_state->origin == topLeft) return;
  m_state->origin = topLeft;
  loop.Push({this, ItemKind::kMessage, msg::kMove, 0, MakeLParam(topLeft.x, topLeft.y), nullptr});
}

void HeadlessWindow::Resize(Size clientSize) {
  auto& loop = m_state->system.GetLoop();
  {
    std::lock_guard<std::mutex> lock(loop.mutex);
    if (!m_state->alive || m_state->client == clientSize) return;
    m_state->client = clientSize;
    loop.Push({this, ItemKind::kMessage, msg::kSize, kSizeRestored, MakeLParam(clientSize.width, clientSize.height),
               nullptr});
  }
  {
    // The frame lock is taken only after the loop lock is released, so the two are never held
    // together.
    std::lock_guard<std::mutex> lock(m_state->frameMutex);
    Canvas resized = WhiteCanvas(clientSize, m_state->frame.Scale());
    // The old picture is kept at the top-left. Growing from 100x50 to 120x60 adds white strips,
    // and shrinking crops the right and bottom.
    resized.DrawCanvas(m_state->frame, m_state->frame.Bounds(), 0, 0);
    m_state->frame = std::move(resized);
  }
  Invalidate();
}

Rect HeadlessWindow::WindowRect() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  // The window has no border, so this is the client area at its screen origin.
  return Rect::FromSize(m_state->origin.x, m_state->origin.y, m_state->client.width, m_state->client.height);
}

Size HeadlessWindow::ClientSize() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->client;
}

Point HeadlessWindow::ClientToScreen(Point client) const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return {m_state->origin.x + client.x, m_state->origin.y + client.y};
}

void HeadlessWindow::BeginMoveDrag(Point screenPoint) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  m_state->moveDrags++;
  m_state->lastMovePoint = screenPoint;
  m_state->dragging = true;
  m_state->dragStart = screenPoint;
  // Records where the press happened and where the window was at that moment, so a later drag
  // offset can be applied. The count and last point are there for tests.
  m_state->dragOrigin = m_state->origin;
}

void HeadlessWindow::SetCapture() {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  m_state->captured = true;
}

void HeadlessWindow::ReleaseCapture() {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  m_state->captured = false;
}

bool HeadlessWindow::HasCapture() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->captured;
}

void HeadlessWindow::Present(const Canvas& frame) { PresentRect(frame, frame.Bounds()); }

void HeadlessWindow::PresentRect(const Canvas& frame, const Rect& rect) {
  if (!m_state->alive) return;
  std::lock_guard<std::mutex> lock(m_state->frameMutex);
  // Copies `rect` from the frame to the same place in the stored frame. Parts outside both are
  // limited by DrawCanvas. A dead window ignores frames.
  m_state->frame.DrawCanvas(frame, rect, rect.left, rect.top);
  m_state->framesPresented++;
}

Canvas HeadlessWindow::Snapshot() const {
  std::lock_guard<std::mutex> lock(m_state->frameMutex);
  Canvas copy(m_state->frame.Width(), m_state->frame.Height(), m_state->frame.Scale());
  // A deep copy, so the caller gets a stable picture while presenting goes on.
  copy.DrawCanvas(m_state->frame, m_state->frame.Bounds(), 0, 0);
  return copy;
}

void HeadlessWindow::Invalidate() {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  // While paintQueued is set, further calls add nothing. Many invalidations become one paint item.
  if (!m_state->alive || m_state->paintQueued) return;
  m_state->paintQueued = true;
  loop.Push({this, ItemKind::kPaint, 0, 0, 0, nullptr});
}

int HeadlessWindow::GetDpi() const { return m_state->system.ScreenDpi(); }

int HeadlessWindow::Scale() const {
  std::lock_guard<std::mutex> lock(m_state->frameMutex);
  return m_state->frame.Scale();
}

EditBox& HeadlessWindow::CreateEditBox(const Rect& rect, int id) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  // A window has at most one edit box. A later call only moves it and keeps the first id, so
  // CreateEditBox(r, 5) then (r2, 7) gives box 5 at r2.
  if (!m_state->edit) m_state->edit = std::make_unique<HeadlessEditBox>(*this, rect, id);
  else m_state->edit->SetBounds(rect);
  return *m_state->edit;
}

EditBox* HeadlessWindow::GetEditBox() {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->edit.get();
}

void HeadlessWindow::FocusClientArea() {
  // GetEditBox releases the loop lock before Blur takes the box's own mutex.
  if (EditBox* edit = GetEditBox()) static_cast<HeadlessEditBox*>(edit)->Blur();
}

ListView& HeadlessWindow::CreateListView(const Rect& rect, int id) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  // Keyed by id. Calling again with the same id moves the existing view instead of creating a new
  // one.
  auto& list = m_state->listViews[id];
  if (!list) list = std::make_unique<HeadlessListView>(rect);
  else list->SetBounds(rect);
  return *list;
}

ListBox& HeadlessWindow::CreateListBox(const Rect& rect, int id) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  // Keyed by id, as with list views. A repeated id only changes the bounds.
  auto& list = m_state->listBoxes[id];
  if (!list) list = std::make_unique<HeadlessListBox>(rect);
  else list->SetBounds(rect);
  return *list;
}

ListView* HeadlessWindow::GetListView(int id) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  auto it = m_state->listViews.find(id);
  return it == m_state->listViews.end() ? nullptr : it->second.get();
}

ListBox* HeadlessWindow::GetListBox(int id) {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  auto it = m_state->listBoxes.find(id);
  return it == m_state->listBoxes.end() ? nullptr : it->second.get();
}

void HeadlessWindow::InjectMouseMove(Point client) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  // The input flag marks these items as user input, which the queue drops while the window is
  // disabled.
  loop.Push({this, ItemKind::kMouseMove, 0, 0, MakeLParam(client.x, client.y), nullptr, true});
}

void HeadlessWindow::InjectMouseDown(Point client) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  loop.Push({this, ItemKind::kMouseDown, 0, 0, MakeLParam(client.x, client.y), nullptr, true});
}

void HeadlessWindow::InjectMouseUp(Point client) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  loop.Push({this, ItemKind::kMouseUp, 0, 0, MakeLParam(client.x, client.y), nullptr, true});
}

void HeadlessWindow::InjectMouseLeave() {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  loop.Push({this, ItemKind::kMessage, msg::kMouseLeave, 0, 0, nullptr, true});
}

void HeadlessWindow::InjectClick(Point client) {
  // The press and the release take the lock separately, so other items can be queued between them.
  InjectMouseDown(client);
  InjectMouseUp(client);
}

// Enter becomes an OK command. Every other key becomes Cancel.
void HeadlessWindow::InjectKey(Key key) { InjectCommand(key == Key::kEnter ? kIdOk : kIdCancel); }

void HeadlessWindow::InjectKeyDown(int virtualKey, bool shift) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  // The shift state travels in lParam as kKeyShift.
  loop.Push({this, ItemKind::kKey, 0, static_cast<WParam>(virtualKey), shift ? kKeyShift : 0, nullptr, true});
}

void HeadlessWindow::InjectClose() {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  loop.Push({this, ItemKind::kClose, 0, 0, 0, nullptr, true});
}

void HeadlessWindow::InjectCommand(int id) {
  auto& loop = m_state->system.GetLoop();
  std::lock_guard<std::mutex> lock(loop.mutex);
  loop.Push({this, ItemKind::kMessage, msg::kCommand, MakeWParam(id, 0), 0, nullptr, true});
}

void HeadlessWindow::InjectEditText(const std::string& text) {
  // Does nothing without an edit box. SetText posts the change notification as typing would.
  if (EditBox* edit = GetEditBox()) edit->SetText(text);
}

bool HeadlessWindow::IsModal() const { return m_state->modal; }

// No input while any modal dialog runs over this window.
bool HeadlessWindow::TakesInput() const { return m_state->modalChildren == 0; }

std::uint64_t HeadlessWindow::FramesPresented() const { return m_state->framesPresented; }

int HeadlessWindow::MoveDragsStarted() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->moveDrags;
}

Point HeadlessWindow::LastMoveDragPoint() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->lastMovePoint;
}

bool HeadlessWindow::HasIcon() const {
  std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
  return m_state->hasIcon;
}

Canvas HeadlessWindow::Screenshot() const {
  Canvas shot = Snapshot();
  HeadlessEditBox* edit = nullptr;
  std::vector<const HeadlessListView*> views;
  std::vector<const HeadlessListBox*> boxes;
  {
    // The controls live as long as the window; only the maps need the lock.
    std::lock_guard<std::mutex> lock(m_state->system.GetLoop().mutex);
    edit = m_state->edit.get();
    for (const auto& [id, view] : m_state->listViews) views.push_back(view.get());
    for (const auto& [id, box] : m_state->listBoxes) boxes.push_back(box.get());
  }
  // Controls are painted over the presented frame: list views first, then list boxes, and the edit
  // box last so it is on top.
  for (const HeadlessListView* view : views) view->Paint(shot);
  for (const HeadlessListBox* box : boxes) box->Paint(shot);
  if (edit) edit->Paint(shot);
  return shot;
}

bool HeadlessWindow::WriteScreenshotPng(const std::string& path) const { return Screenshot().WritePng(path); }

}  // namespace orvane::platform

namespace orvane::platform {

void HeadlessWindow::SetAccessibleItems(std::vector<AccessibleItem> items) {
  std::lock_guard<std::mutex> lock(m_state->accessMutex);
  for (const AccessibleItem& item : items) {
    // Only live items are announced. Others just replace the stored list.
    if (!item.Has(accessible_state::kLive)) continue;
    const AccessibleItem* before = nullptr;
    for (const AccessibleItem& old : m_state->accessItems) {
      // If the old list has several items with one id, the last one is compared.
      if (old.id == item.id) before = &old;
    }
    // A live item is announced when its id is new or its name changed. For example, id 3 going
    // from "Copying" to "Done" adds "Done", and sending "Done" again adds nothing.
    if (before == nullptr || before->name != item.name) m_state->announcements.push_back(item.name);
  }
  m_state->accessItems = std::move(items);
}

void HeadlessWindow::SetAccessibleActionHandler(AccessibleActionHandler handler) {
  std::lock_guard<std::mutex> lock(m_state->accessMutex);
  m_state->accessAction = std::move(handler);
}

std::vector<AccessibleItem> HeadlessWindow::AccessibleItems() const {
  std::lock_guard<std::mutex> lock(m_state->accessMutex);
  return m_state->accessItems;
}

std::optional<AccessibleItem> HeadlessWindow::FindAccessible(AccessibleRole role, const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_state->accessMutex);
  for (const AccessibleItem& item : m_state->accessItems) {
    // Returns the first item matching both role and name.
    if (item.role == role && item.name == name) return item;
  }
  return std::nullopt;
}

bool HeadlessWindow::DoAccessibleAction(int id) {
  AccessibleActionHandler handler;
  {
    std::lock_guard<std::mutex> lock(m_state->accessMutex);
    bool found = false;
    // The id must belong to an item that has an action, and a handler must be set, or the result
    // is false.
    for (const AccessibleItem& item : m_state->accessItems) found = found || (item.id == id && item.hasAction);
    if (!found || !m_state->accessAction) return false;
    handler = m_state->accessAction;
  }
  // The handler is copied and run outside accessMutex, so it may call back into SetAccessibleItems
  // without deadlocking.
  return handler(id);
}

std::vector<std::string> HeadlessWindow::Announcements() const {
  std::lock_guard<std::mutex> lock(m_state->accessMutex);
  return m_state->announcements;
}

}  // namespace orvane::platform
