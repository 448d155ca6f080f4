/*
 * Implements a dialog window on GTK 3 around one shared State that the window object, queued GTK
 * closures, timer sources and the toplevel widget all hold, so queued work can outlive the object.
 * Calls from any thread update the model under State::mutex and then hand widget work to the GTK
 * thread through gtk_thread::Run or Post. GTK signal handlers turn input and window events into
 * messages that Deliver passes to the DialogProcedure. Presented frames are copied into a held
 * Canvas under frameMutex, and OnDraw paints it with cairo. Open must run before any widget
 * exists, and every teardown path goes through DestroyState.
 */
#include "platform/gtk/GtkDialogWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Clock.h"
#include "platform/gtk/GtkAccessibleCanvas.h"
#include "platform/gtk/GtkEditBox.h"
#include "platform/gtk/GtkListBox.h"
#include "platform/gtk/GtkListView.h"
#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

namespace {

// Win32's shortest timer interval.
constexpr std::uint32_t kMinimumTimerInterval = 10;

}  // namespace

// The fields fall into four groups by who may touch them: the model under mutex, widget pointers
// and timers on the GTK thread only, the frame under frameMutex, and atomics that are read without
// a lock.
struct GtkDialogWindow::State {
  State(DialogProcedure& p, GtkDialogWindow* w, bool m) : procedure(p), self(w), modal(m) {}

  DialogProcedure& procedure;
  std::atomic<GtkDialogWindow*> self;  // cleared when the window object goes
  const bool modal;
  // DestroyState sets this to false once, under mutex, after kDestroy; every entry point checks it
  // so that nothing is delivered or queued afterwards.
  std::atomic<bool> alive{true};

  // The model, guarded by `mutex`.
  std::mutex mutex;
  std::condition_variable changed;  // a sent message was handled, the window died
  // EndDialog sets both fields, only on its first call, and RunUntilEnded returns endResult; it
  // stays 0 if the window dies without EndDialog.
  bool ended = false;
  LResult endResult = 0;
  std::string title;
  bool visible = false;
  bool minimized = false;
  bool captured = false;
  Point origin;
  Size client;
  Window* owner = nullptr;
  bool caption = false;
  std::unique_ptr<GtkEditBox> edit;
  std::map<int, std::unique_ptr<GtkListView>> listViews;
  std::map<int, std::unique_ptr<GtkListBox>> listBoxes;
  std::vector<AccessibleItem> accessItems;
  AccessibleActionHandler accessAction;
  bool accessQueued = false;  // a sync of the accessible children is queued

  // GTK thread only.
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  GtkWidget* area = nullptr;
  std::map<int, guint> timers;
  // Before any press, BeginMoveDrag passes GDK_CURRENT_TIME and the origin point.
  guint32 lastPressTime = GDK_CURRENT_TIME;
  Point lastPressRoot;

  // The frames shown.
  std::mutex frameMutex;
  // The constructor replaces this 0×0 canvas with a white one at the client size; Resize and
  // OnScaleFactor remake it, keeping the old pixels.
  Canvas frame{0, 0};
  // Stays false until the first PresentRect; until then OnDraw asks the dialog to paint on every
  // draw.
  bool framePresented = false;
  Rect dirty;  // presented pixels not yet drawn by GTK (under frameMutex)
  std::atomic<int> scale{1};  // the widget's scale factor (1 or 2), as GTK last told it
  // These flags let at most one redraw closure and one paint closure wait at a time;
  // exchange(true) returning true means one is already queued.
  std::atomic<bool> redrawQueued{false};
  std::atomic<bool> paintQueued{false};
};

namespace {

using State = GtkDialogWindow::State;

// Returns 0 once the state is dead or the window object has gone. OnKey and OnDelete read that 0
// as "not handled".
LResult Deliver(State& s, std::uint32_t message, WParam wParam, LParam lParam) {
  GtkDialogWindow* self = s.self;
  if (!s.alive || !self) return 0;
  return s.procedure.HandleMessage(*self, message, wParam, lParam);
}

// The closure holds the shared_ptr, so the State survives until the message runs. If the window
// has died by then, Deliver drops the message.
void Post(const std::shared_ptr<State>& s, std::uint32_t message, WParam wParam, LParam lParam) {
  gtk_thread::Post([s, message, wParam, lParam] { Deliver(*s, message, wParam, lParam); });
}

// The canvas is w×h logical pixels at `scale`, cleared to white, so any area not yet drawn shows
// white.
Canvas WhiteCanvas(Size size, int scale) {
  Canvas canvas(size.width, size.height, scale);
  canvas.Clear(0xFFFFFF);
  return canvas;
}

// Coordinates are floored rather than truncated, so (12.7, -0.5) becomes (12, -1) and not (12, 0).
LParam PointParam(double x, double y) {
  return MakeLParam(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// --- signal handlers (GTK thread); `data` is the State, which the window widget keeps alive

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* s = static_cast<State*>(data);
  bool first;
  {
    std::lock_guard<std::mutex> lock(s->frameMutex);
    // The flag is read under frameMutex, but Invalidate is called only after the lock is released.
    // Repeated draws before the first present coalesce through paintQueued.
    first = !s->framePresented;
    if (!s->frame.Empty()) {
      // The frame's device pixels, told their scale, map 1:1 onto the
      // window's device pixels when the two scales agree: nothing is stretched.
      const int scale = s->frame.Scale();
      // The surface wraps the frame's pixels without a copy and is sized in device pixels: a
      // 300×200 frame at scale 2 gives 600×400, with a byte stride of Stride()*4. Painting and
      // destroying it while frameMutex is held keeps PresentRect from writing pixels that cairo is
      // reading.
      cairo_surface_t* surface = cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(std::as_const(s->frame).Pixels())),
          CAIRO_FORMAT_RGB24, s->frame.Width() * scale, s->frame.Height() * scale, s->frame.Stride() * 4);
      cairo_surface_set_device_scale(surface, scale, scale);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_paint(cr);
      cairo_surface_destroy(surface);
    }
  }
  if (GtkDialogWindow* self = s->self; first && self) self->Invalidate();
  return TRUE;
}

// The window moved to a screen of another scale (or GDK_SCALE changed it):
// the shown frame is remade at the new scale and the dialog asked for a frame.
void OnScaleFactor(GtkWidget* widget, GParamSpec*, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Any factor of 2 or more is clamped to 2, so a factor of 3 draws at 2.
  const int scale = gtk_widget_get_scale_factor(widget) >= 2 ? 2 : 1;
  // exchange returns the old value, so an unchanged scale does nothing. This includes Open's first
  // direct call when the widget reports 1.
  if (s->scale.exchange(scale) == scale) return;
  {
    std::lock_guard<std::mutex> lock(s->frameMutex);
    // The logical size is kept and the old content is copied in at the new scale, so something
    // shows until the dialog repaints.
    Canvas remade = WhiteCanvas({s->frame.Width(), s->frame.Height()}, scale);
    remade.DrawCanvas(s->frame, s->frame.Bounds(), 0, 0);
    s->frame = std::move(remade);
  }
  gtk_widget_queue_draw(widget);
  if (GtkDialogWindow* self = s->self) self->Invalidate();
}

gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Double and triple presses (GDK_2BUTTON_PRESS and the like) and other buttons return FALSE and
  // go on to GTK. The root point and time are kept for BeginMoveDrag.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
  s->lastPressTime = event->time;
  s->lastPressRoot = {static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  Deliver(*s, msg::kLButtonDown, kMkLButton, PointParam(event->x, event->y));
  return TRUE;
}

gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* s = static_cast<State*>(data);
  if (event->button != 1) return FALSE;
  Deliver(*s, msg::kLButtonUp, 0, PointParam(event->x, event->y));
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Only button 1 is reported in wParam, matching what kLButtonDown sends.
  WParam buttons = (event->state & GDK_BUTTON1_MASK) ? kMkLButton : 0;
  Deliver(*s, msg::kMouseMove, buttons, PointParam(event->x, event->y));
  return TRUE;
}

// The pointer left the painted area (not while a press holds it).
gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* s = static_cast<State*>(data);
  // The handler always returns FALSE, so GTK's own crossing handling still runs.
  if (event->mode == GDK_CROSSING_GRAB || (event->state & GDK_BUTTON1_MASK)) return FALSE;
  Deliver(*s, msg::kMouseLeave, 0, 0);
  return FALSE;
}

// The virtual key of the keys a dialog is told of; 0 for the others.
int VirtualKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return vk::kTab;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return vk::kReturn;
    case GDK_KEY_Escape:
      return vk::kEscape;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return vk::kSpace;
    default:
      return 0;
  }
}

// Tab, Return, Escape and Space go to the dialog as kKeyDown first. Left to
// the default, Enter and Escape reach the dialog as IDOK and IDCANCEL, as a
// dialog's default key handling gives them (also while the edit box has the
// focus), and the rest goes on to the focused widget.
gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Shift is the only modifier passed on. kKeyInEditBox is set whenever a widget other than the
  // drawing area has the focus, such as the edit box or a list. A nonzero result from the
  // procedure consumes the key.
  if (int key = VirtualKey(event->keyval); key != 0) {
    LParam flags = (event->state & GDK_SHIFT_MASK) ? kKeyShift : 0;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    if (focus != nullptr && focus != s->area) flags |= kKeyInEditBox;
    if (Deliver(*s, msg::kKeyDown, static_cast<WParam>(key), flags) != 0) return TRUE;
  }
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      Deliver(*s, msg::kCommand, MakeWParam(kIdOk, 0), 0);
      return TRUE;
    case GDK_KEY_Escape:
      Deliver(*s, msg::kCommand, MakeWParam(kIdCancel, 0), 0);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* s = static_cast<State*>(data);
  // If kClose returns 0, the close becomes IDCANCEL. Returning TRUE stops GTK from destroying the
  // window, so it closes only through the dialog's own response.
  if (Deliver(*s, msg::kClose, 0, 0) == 0) Deliver(*s, msg::kCommand, MakeWParam(kIdCancel, 0), 0);
  return TRUE;
}

// The user (or the window manager) moved the window.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* s = static_cast<State*>(data);
  int x = 0;
  int y = 0;
  // The position is read from the window rather than the event. Because SetPosition has already
  // stored its origin, the echo of its own move sends no second kMove.
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  bool moved;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    moved = s->origin != Point{x, y};
    s->origin = {x, y};
  }
  if (moved) Deliver(*s, msg::kMove, 0, MakeLParam(x, y));
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Only iconify changes are handled; other state changes return FALSE untouched.
  if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  Size client;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->minimized = iconified;
    client = s->client;
  }
  if (iconified) {
    Deliver(*s, msg::kSize, kSizeMinimized, 0);
  } else {
    // On restore, the stored client size is sent with kSizeRestored and a repaint is requested,
    // since the frame may not have been drawn while minimized.
    Deliver(*s, msg::kSize, kSizeRestored, MakeLParam(client.width, client.height));
    if (GtkDialogWindow* self = s->self) self->Invalidate();
  }
  return FALSE;
}

// GLib owns each TimerData and frees it through DeleteTimerData when the source is removed. Its
// shared_ptr keeps the State alive for the timer's lifetime.
struct TimerData {
  std::shared_ptr<State> state;
  int id;
};

gboolean OnTimer(gpointer data) {
  auto* t = static_cast<TimerData*>(data);
  // Returning G_SOURCE_REMOVE ends any source still firing after the window died.
  if (!t->state->alive) return G_SOURCE_REMOVE;
  Deliver(*t->state, msg::kTimer, static_cast<WParam>(t->id), 0);
  return G_SOURCE_CONTINUE;
}

void DeleteTimerData(gpointer data) { delete static_cast<TimerData*>(data); }

// This frees the heap shared_ptr that Open attaches to the toplevel, once GLib drops that object
// data.
void DeleteStateRef(gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); }

// Retires the window: kDestroy, timers stopped, widgets destroyed, waiting
// senders released (GTK thread).
void DestroyState(const std::shared_ptr<State>& s) {
  // A second call returns at once. kDestroy is delivered before alive is cleared, because Deliver
  // drops everything afterwards.
  if (!s->alive) return;
  Deliver(*s, msg::kDestroy, 0, 0);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->alive = false;
    s->visible = false;
    // This wakes the SendMessage callers, whose wait predicate checks !alive.
    s->changed.notify_all();
  }
  for (auto& [id, source] : s->timers) g_source_remove(source);
  s->timers.clear();
  if (s->window) {
    GtkWidget* window = s->window;
    // The pointers are cleared before the destroy, so closures that run later see null and skip
    // their work.
    s->window = s->fixed = s->area = nullptr;
    gtk_widget_destroy(window);
  }
  // This wakes a blocking g_main_context_iteration so RunUntilEnded sees !alive and returns.
  g_main_context_wakeup(nullptr);
}

}  // namespace

// Only the model is filled here; no widget exists until Open. The frame starts at scale 1, and
// Open's OnScaleFactor call remakes it if the widget reports 2.
GtkDialogWindow::GtkDialogWindow(DialogProcedure& procedure, const DialogSpec& spec, bool modal)
    : m_state(std::make_shared<State>(procedure, this, modal)) {
  m_state->title = spec.title;
  m_state->client = spec.clientSize;
  m_state->owner = spec.owner;
  m_state->caption = spec.caption;
  m_state->frame = WhiteCanvas(spec.clientSize, 1);
}

// self is cleared first, so nothing is delivered to the object from here on; the copied State
// outlives it for the closure.
GtkDialogWindow::~GtkDialogWindow() {
  m_state->self = nullptr;
  auto s = m_state;
  gtk_thread::Run([s] { DestroyState(s); });
}

void GtkDialogWindow::Open() {
  State& s = *m_state;
  s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(s.window);
  // The toplevel holds a reference to the State, which keeps the raw &s given to every signal
  // handler below valid while the widget lives.
  g_object_set_data_full(G_OBJECT(s.window), "orvane-window-state", new std::shared_ptr<State>(m_state),
                         DeleteStateRef);
  gtk_window_set_decorated(window, s.caption);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_title(window, s.title.c_str());
  // Transient and modal are set only when the owner is an opened GtkDialogWindow; with any other
  // owner, the modal flag is not applied to GTK.
  if (auto* owner = dynamic_cast<GtkDialogWindow*>(s.owner); owner && owner->Widget()) {
    gtk_window_set_transient_for(window, owner->Widget());
    gtk_window_set_modal(window, s.modal);
  }
  s.fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(s.window), s.fixed);
  // The layout box only holds the children: a filler, not a panel, to screen readers.
  atk_object_set_role(gtk_widget_get_accessible(s.fixed), ATK_ROLE_FILLER);
  s.area = gtk_access::NewAccessibleCanvas();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // A handler and items set before Open are applied here, read under the lock.
    gtk_access::SetActionHandler(s.area, s.accessAction);
    gtk_access::SetItems(s.area, s.accessItems);
    atk_object_set_name(gtk_widget_get_accessible(s.area), s.title.c_str());
  }
  gtk_widget_set_size_request(s.area, s.client.width, s.client.height);
  gtk_widget_add_events(s.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK);
  gtk_widget_set_can_focus(s.area, TRUE);
  gtk_fixed_put(GTK_FIXED(s.fixed), s.area, 0, 0);
  g_signal_connect(s.area, "draw", G_CALLBACK(OnDraw), &s);
  g_signal_connect(s.area, "notify::scale-factor", G_CALLBACK(OnScaleFactor), &s);
  // This direct call reads the initial scale factor, because notify fires only on later changes.
  OnScaleFactor(s.area, nullptr, &s);
  g_signal_connect(s.area, "button-press-event", G_CALLBACK(OnPress), &s);
  g_signal_connect(s.area, "button-release-event", G_CALLBACK(OnRelease), &s);
  g_signal_connect(s.area, "motion-notify-event", G_CALLBACK(OnMotion), &s);
  g_signal_connect(s.area, "leave-notify-event", G_CALLBACK(OnLeave), &s);
  // Keys and window events are connected on the toplevel; pointer events are connected on the
  // drawing area.
  g_signal_connect(s.window, "key-press-event", G_CALLBACK(OnKey), &s);
  g_signal_connect(s.window, "delete-event", G_CALLBACK(OnDelete), &s);
  g_signal_connect(s.window, "configure-event", G_CALLBACK(OnConfigure), &s);
  g_signal_connect(s.window, "window-state-event", G_CALLBACK(OnWindowState), &s);
  gtk_widget_show(s.fixed);
  gtk_widget_show(s.area);
  GtkEditBox* edit;
  Point origin;
  std::vector<GtkListView*> views;
  std::vector<GtkListBox*> boxes;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    origin = s.origin;
    edit = s.edit.get();
    for (auto& [id, view] : s.listViews) views.push_back(view.get());
    for (auto& [id, box] : s.listBoxes) boxes.push_back(box.get());
  }
  gtk_window_move(window, origin.x, origin.y);
  if (edit) edit->Attach(s.fixed);
  for (GtkListView* view : views) view->Attach(s.fixed);
  for (GtkListBox* box : boxes) box->Attach(s.fixed);
  // kCreate and then kInitDialog are sent once all widgets and controls exist; the window is still
  // hidden until Show.
  Deliver(s, msg::kCreate, 0, 0);
  Deliver(s, msg::kInitDialog, 0, 0);
}

// The flags are checked under the lock before each blocking iteration. EndDialog and DestroyState
// call g_main_context_wakeup, so the iteration returns and the loop sees the change.
LResult GtkDialogWindow::RunUntilEnded() {
  State& s = *m_state;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.ended || !s.alive) return s.endResult;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
}

bool GtkDialogWindow::Ended() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->ended;
}

void GtkDialogWindow::DestroyNow() { DestroyState(m_state); }

GtkWindow* GtkDialogWindow::Widget() const { return m_state->window ? GTK_WINDOW(m_state->window) : nullptr; }

// On the GTK thread the message is delivered directly. From other threads it is posted at
// G_PRIORITY_HIGH and the caller blocks until it is handled or the window dies; in the second case
// 0 is returned. The Result is shared so a closure that runs after the caller returned still
// writes to live memory.
LResult GtkDialogWindow::SendMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  auto s = m_state;
  if (!s->alive) return 0;
  if (gtk_thread::IsCurrent()) return Deliver(*s, message, wParam, lParam);
  struct Result {
    bool done = false;
    LResult value = 0;
  };
  auto result = std::make_shared<Result>();
  gtk_thread::Post(
      [s, result, message, wParam, lParam] {
        LResult value = Deliver(*s, message, wParam, lParam);
        std::lock_guard<std::mutex> lock(s->mutex);
        result->value = value;
        result->done = true;
        s->changed.notify_all();
      },
      G_PRIORITY_HIGH);
  std::unique_lock<std::mutex> lock(s->mutex);
  s->changed.wait(lock, [&] { return result->done || !s->alive; });
  return result->value;
}

// Returns false once the window is dead; otherwise the message is queued and true is returned.
bool GtkDialogWindow::PostMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  if (!m_state->alive) return false;
  Post(m_state, message, wParam, lParam);
  return true;
}

// Only the first call counts. A modeless dialog is destroyed at once, while a modal one stays
// until its owner tears it down after RunUntilEnded.
void GtkDialogWindow::EndDialog(LResult result) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->alive || m_state->ended) return;
    m_state->ended = true;
    m_state->endResult = result;
  }
  g_main_context_wakeup(nullptr);
  if (!m_state->modal) Destroy();
}

void GtkDialogWindow::Destroy() {
  auto s = m_state;
  gtk_thread::Run([s] { DestroyState(s); });
}

bool GtkDialogWindow::IsAlive() const { return m_state->alive; }

void GtkDialogWindow::SetTimer(int id, std::uint32_t intervalMs) {
  auto s = m_state;
  // Intervals below 10 ms are raised, so 0 becomes 10.
  std::uint32_t interval = std::max(intervalMs, kMinimumTimerInterval);
  gtk_thread::Run([s, id, interval] {
    if (!s->alive) return;
    auto it = s->timers.find(id);
    // Setting an id again replaces its running source.
    if (it != s->timers.end()) g_source_remove(it->second);
    // The interval passes through ProgramClock's RealDuration, is rounded up to whole milliseconds
    // and is kept at least 1.
    auto real = std::chrono::ceil<std::chrono::milliseconds>(ProgramClock().RealDuration(interval)).count();
    auto ms = static_cast<guint>(std::max<long long>(1, real));
    s->timers[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, OnTimer, new TimerData{s, id}, DeleteTimerData);
  });
}

// Killing an unknown id does nothing.
void GtkDialogWindow::KillTimer(int id) {
  auto s = m_state;
  gtk_thread::Run([s, id] {
    auto it = s->timers.find(id);
    if (it == s->timers.end()) return;
    g_source_remove(it->second);
    s->timers.erase(it);
  });
}

// The model is updated at once, so Title() reflects the change before the widget does. The
// accessible name of the area follows the title.
void GtkDialogWindow::SetTitle(const std::string& title) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->title = title;
  }
  auto s = m_state;
  gtk_thread::Run([s, title] {
    if (s->window) gtk_window_set_title(GTK_WINDOW(s->window), title.c_str());
    if (s->area) atk_object_set_name(gtk_widget_get_accessible(s->area), title.c_str());
  });
}

std::string GtkDialogWindow::Title() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->title;
}

// An empty icon is ignored. The copy gives the closure its own pixels. Each 0xRRGGBB value is
// unpacked into three bytes, so 0x336699 becomes 0x33, 0x66, 0x99. Rows are addressed by
// rowstride, which may exceed width*3.
void GtkDialogWindow::SetIcon(const Bitmap& icon) {
  if (icon.Empty()) return;
  auto s = m_state;
  Bitmap copy = icon;
  gtk_thread::Run([s, copy] {
    if (!s->window) return;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, copy.width, copy.height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < copy.height; ++y) {
      for (int x = 0; x < copy.width; ++x) {
        std::uint32_t p = copy.At(x, y);
        guchar* d = pixels + y * rowstride + x * 3;
        d[0] = (p >> 16) & 0xFF;
        d[1] = (p >> 8) & 0xFF;
        d[2] = p & 0xFF;
      }
    }
    gtk_window_set_icon(GTK_WINDOW(s->window), pixbuf);
    g_object_unref(pixbuf);
  });
}

// The model becomes visible and unminimized at once. The window is moved to the model origin
// before it is shown. kShowWindow(1) is sent only when the window was hidden.
void GtkDialogWindow::Show() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->alive) return;
    m_state->visible = true;
    m_state->minimized = false;
  }
  auto s = m_state;
  gtk_thread::Run([s] {
    if (!s->window) return;
    bool wasShown = gtk_widget_get_visible(s->window);
    Point origin;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      origin = s->origin;
    }
    gtk_window_move(GTK_WINDOW(s->window), origin.x, origin.y);
    gtk_widget_show(s->window);
    gtk_window_deiconify(GTK_WINDOW(s->window));
    if (!wasShown) Deliver(*s, msg::kShowWindow, 1, 0);
  });
  Invalidate();
}

// kShowWindow(0) is sent only when the widget was actually visible.
void GtkDialogWindow::Hide() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->alive) return;
    m_state->visible = false;
  }
  auto s = m_state;
  gtk_thread::Run([s] {
    if (!s->window || !gtk_widget_get_visible(s->window)) return;
    gtk_widget_hide(s->window);
    Deliver(*s, msg::kShowWindow, 0, 0);
  });
}

bool GtkDialogWindow::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->visible;
}

// Only the model is set here; OnWindowState later updates it from GTK and sends kSize.
void GtkDialogWindow::Minimize() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->minimized = true;
  }
  auto s = m_state;
  gtk_thread::Run([s] {
    if (s->window) gtk_window_iconify(GTK_WINDOW(s->window));
  });
}

bool GtkDialogWindow::IsMinimized() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->minimized;
}

// The rectangle is taken as the client area at its origin, matching WindowRect, which counts no
// frame or caption.
void GtkDialogWindow::Move(const Rect& windowRect) {
  SetPosition({windowRect.left, windowRect.top});
  Resize({windowRect.Width(), windowRect.Height()});
}

// An unchanged position is a no-op. kMove is posted, so it arrives from the main loop rather than
// inside this call.
void GtkDialogWindow::SetPosition(Point topLeft) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->alive || m_state->origin == topLeft) return;
    m_state->origin = topLeft;
  }
  auto s = m_state;
  gtk_thread::Run([s, topLeft] {
    if (s->window) gtk_window_move(GTK_WINDOW(s->window), topLeft.x, topLeft.y);
  });
  Post(m_state, msg::kMove, 0, MakeLParam(topLeft.x, topLeft.y));
}

// The frame is remade at the new size with the old pixels at the top left and the rest white.
// kSize is posted before the repaint is requested.
void GtkDialogWindow::Resize(Size clientSize) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->alive || m_state->client == clientSize) return;
    m_state->client = clientSize;
  }
  {
    std::lock_guard<std::mutex> lock(m_state->frameMutex);
    Canvas resized = WhiteCanvas(clientSize, m_state->frame.Scale());
    resized.DrawCanvas(m_state->frame, m_state->frame.Bounds(), 0, 0);
    m_state->frame = std::move(resized);
  }
  auto s = m_state;
  gtk_thread::Run([s, clientSize] {
    if (!s->window) return;
    gtk_widget_set_size_request(s->area, clientSize.width, clientSize.height);
    gtk_window_resize(GTK_WINDOW(s->window), clientSize.width, clientSize.height);
  });
  Post(m_state, msg::kSize, kSizeRestored, MakeLParam(clientSize.width, clientSize.height));
  Invalidate();
}

Rect GtkDialogWindow::WindowRect() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return Rect::FromSize(m_state->origin.x, m_state->origin.y, m_state->client.width, m_state->client.height);
}

Size GtkDialogWindow::ClientSize() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->client;
}

Point GtkDialogWindow::ClientToScreen(Point client) const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return {m_state->origin.x + client.x, m_state->origin.y + client.y};
}

// The point argument is unused; the drag uses button 1 and the last press recorded by OnPress.
void GtkDialogWindow::BeginMoveDrag(Point) {
  // The drag starts where the press was on the screen, as GDK saw it (the
  // model's origin may lag behind a window manager's placement).
  auto s = m_state;
  gtk_thread::Run([s] {
    if (s->window) {
      gtk_window_begin_move_drag(GTK_WINDOW(s->window), 1, s->lastPressRoot.x, s->lastPressRoot.y, s->lastPressTime);
    }
  });
}

void GtkDialogWindow::SetCapture() {
  // GTK grabs the pointer for the widget while the button is down, which is
  // what the dialogs capture for; the flag is kept for HasCapture.
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->captured = true;
}

void GtkDialogWindow::ReleaseCapture() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->captured = false;
}

bool GtkDialogWindow::HasCapture() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->captured;
}

void GtkDialogWindow::Present(const Canvas& frame) { PresentRect(frame, frame.Bounds()); }

// Once the window is dead, presents are dropped. The dirty rectangle grows to cover each changed
// area: dirty (0,0,10,10) plus changed (5,5,20,8) gives (0,0,20,10).
void GtkDialogWindow::PresentRect(const Canvas& frame, const Rect& rect) {
  if (!m_state->alive) return;
  {
    // Only the pixels that changed are taken and drawn again: a still page costs nothing.
    std::lock_guard<std::mutex> lock(m_state->frameMutex);
    m_state->framePresented = true;
    const Rect changed = m_state->frame.ChangedArea(frame, rect);
    if (changed.Empty()) return;
    m_state->frame.DrawCanvas(frame, changed, changed.left, changed.top);
    Rect& d = m_state->dirty;
    d = d.Empty() ? changed
                  : Rect{std::min(d.left, changed.left), std::min(d.top, changed.top), std::max(d.right, changed.right),
                         std::max(d.bottom, changed.bottom)};
  }
  // Only one redraw closure waits at a time; later presents widen dirty and are picked up by it.
  // The flag is cleared before dirty is taken, so a present made after the take queues a new
  // closure.
  if (m_state->redrawQueued.exchange(true)) return;
  auto s = m_state;
  gtk_thread::Post([s] {
    s->redrawQueued = false;
    Rect dirty;
    {
      std::lock_guard<std::mutex> lock(s->frameMutex);
      dirty = std::exchange(s->dirty, Rect{});
    }
    if (s->area && !dirty.Empty()) {
      gtk_widget_queue_draw_area(s->area, dirty.left, dirty.top, dirty.Width(), dirty.Height());
    }
  });
}

int GtkDialogWindow::Scale() const { return m_state->scale.load(); }

// The returned copy is a separate canvas at the same size and scale, taken under frameMutex.
Canvas GtkDialogWindow::Snapshot() const {
  std::lock_guard<std::mutex> lock(m_state->frameMutex);
  Canvas copy(m_state->frame.Width(), m_state->frame.Height(), m_state->frame.Scale());
  copy.DrawCanvas(m_state->frame, m_state->frame.Bounds(), 0, 0);
  return copy;
}

// Repeated calls collapse into one kEraseBackground and kPaint pair. The flag is cleared when the
// closure starts, so an invalidate during painting queues another pair.
void GtkDialogWindow::Invalidate() {
  if (!m_state->alive || m_state->paintQueued.exchange(true)) return;
  auto s = m_state;
  gtk_thread::Post([s] {
    s->paintQueued = false;
    Deliver(*s, msg::kEraseBackground, 0, 0);
    Deliver(*s, msg::kPaint, 0, 0);
  });
}

// A window has at most one edit box. A later call only moves the existing box and ignores the new
// id. The box's notify delivers kCommand to the procedure. The box is attached here only when Open
// has already made the container; otherwise Open attaches it.
EditBox& GtkDialogWindow::CreateEditBox(const Rect& rect, int id) {
  GtkEditBox* edit;
  bool made = false;
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->edit) {
      State* raw = m_state.get();  // the box belongs to the state, so the state outlives it
      m_state->edit = std::make_unique<GtkEditBox>(rect, id, [raw](WParam wParam, LParam lParam) {
        Deliver(*raw, msg::kCommand, wParam, lParam);
      });
      made = true;
    }
    edit = m_state->edit.get();
  }
  if (!made) {
    edit->SetBounds(rect);
    return *edit;
  }
  auto s = m_state;
  gtk_thread::Run([s, edit] {
    if (s->fixed) edit->Attach(s->fixed);
  });
  return *edit;
}

EditBox* GtkDialogWindow::GetEditBox() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->edit.get();
}

// An equal list is ignored. At most one sync waits at a time, and it reads the newest list when it
// runs.
void GtkDialogWindow::SetAccessibleItems(std::vector<AccessibleItem> items) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (items == m_state->accessItems) return;
    m_state->accessItems = std::move(items);
    if (m_state->accessQueued) return;
    m_state->accessQueued = true;
  }
  auto s = m_state;
  gtk_thread::Post([s] {
    std::vector<AccessibleItem> now;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->accessQueued = false;
      now = s->accessItems;
    }
    if (s->area) gtk_access::SetItems(s->area, now);
  });
}

// The handler is stored for a later Open and also posted to an area that already exists.
void GtkDialogWindow::SetAccessibleActionHandler(AccessibleActionHandler handler) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->accessAction = handler;
  }
  auto s = m_state;
  gtk_thread::Post([s, handler] {
    if (s->area) gtk_access::SetActionHandler(s->area, handler);
  });
}

void GtkDialogWindow::FocusClientArea() {
  auto s = m_state;
  gtk_thread::Run([s] {
    if (s->area) gtk_widget_grab_focus(s->area);
  });
}

namespace {

// The list control made under `id` in `lists`, or a new one at `rect` put into
// the window's container on the GTK thread.
template <typename List>
List& CreateList(const std::shared_ptr<State>& s, std::map<int, std::unique_ptr<List>>& lists, const Rect& rect,
                 int id) {
  // lists[id] inserts an empty slot when the id is new. An existing list is only rebounded, and
  // attaching happens outside the lock, as in CreateEditBox.
  List* list;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    auto& slot = lists[id];
    if (slot) {
      list = slot.get();
      list->SetBounds(rect);
      return *list;
    }
    slot = std::make_unique<List>(rect);
    list = slot.get();
  }
  gtk_thread::Run([s, list] {
    if (s->fixed) list->Attach(s->fixed);
  });
  return *list;
}

// Returns null for an id that was never created.
template <typename List>
List* FindList(State& s, std::map<int, std::unique_ptr<List>>& lists, int id) {
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = lists.find(id);
  return it == lists.end() ? nullptr : it->second.get();
}

}  // namespace

ListView& GtkDialogWindow::CreateListView(const Rect& rect, int id) {
  return CreateList(m_state, m_state->listViews, rect, id);
}

ListBox& GtkDialogWindow::CreateListBox(const Rect& rect, int id) {
  return CreateList(m_state, m_state->listBoxes, rect, id);
}

ListView* GtkDialogWindow::GetListView(int id) { return FindList(*m_state, m_state->listViews, id); }

ListBox* GtkDialogWindow::GetListBox(int id) { return FindList(*m_state, m_state->listBoxes, id); }

}  // namespace orvane::platform
