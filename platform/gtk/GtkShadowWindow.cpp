#include "platform/gtk/GtkShadowWindow.h"

#include <gtk/gtk.h>

#include <mutex>

#include "platform/gtk/GtkDialogWindow.h"
#include "platform/gtk/GtkThread.h"

// Last: Xlib's macros (Status, None, Below, ...) must not meet the headers above.
#include <gdk/gdkx.h>

namespace orvane::platform {

struct GtkShadowWindow::State {
  std::mutex mutex;  // guards the model below
  Rect bounds;
  std::vector<std::uint32_t> pixels;
  bool visible = false;
  int updates = 0;
  // GTK thread only.
  GtkWidget* owner = nullptr;  // weak: nulled when the owner's widget goes
  GtkWidget* window = nullptr;
};

namespace {

using State = GtkShadowWindow::State;

// The ancestor of `window` that is a child of the root window: the window
// manager's frame round it, or the window itself when it has none.
::Window TopLevelAncestor(Display* display, ::Window window) {
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
}

// Puts the shadow right below its owner's frame in the X stacking order, so
// other windows stay above it as they are above the owner (GTK thread).
void StackBelowOwner(State& s) {
  if (s.window == nullptr || s.owner == nullptr) return;
  GdkWindow* shadow = gtk_widget_get_window(s.window);
  GdkWindow* above = gtk_widget_get_window(s.owner);
  if (shadow == nullptr || above == nullptr || !GDK_IS_X11_WINDOW(shadow) || !GDK_IS_X11_WINDOW(above)) return;
  Display* display = GDK_WINDOW_XDISPLAY(shadow);
  GdkDisplay* gdkDisplay = gdk_window_get_display(shadow);
  gdk_x11_display_error_trap_push(gdkDisplay);
  XWindowChanges changes{};
  changes.sibling = TopLevelAncestor(display, GDK_WINDOW_XID(above));
  changes.stack_mode = Below;
  XConfigureWindow(display, GDK_WINDOW_XID(shadow), CWSibling | CWStackMode, &changes);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

// Paints the picture as it is, alpha included (GTK thread).
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* s = static_cast<State*>(data);
  std::lock_guard<std::mutex> lock(s->mutex);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  const int width = s->bounds.Width();
  const int height = s->bounds.Height();
  if (width <= 0 || height <= 0 || s->pixels.size() != static_cast<std::size_t>(width) * height) return TRUE;
  // The pixels are premultiplied 0xAARRGGBB words: cairo's ARGB32 as it is.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s->pixels.data()),
                                                                 CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(surface);
  return TRUE;
}

void OnDestroyed(GtkWidget*, gpointer data) { static_cast<State*>(data)->window = nullptr; }

// Brings the widget's place, size and visibility in line with the model (GTK thread).
void Apply(const std::shared_ptr<State>& s) {
  if (s->window == nullptr) return;
  Rect bounds;
  bool visible;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    bounds = s->bounds;
    visible = s->visible;
  }
  GtkWindow* window = GTK_WINDOW(s->window);
  gtk_window_move(window, bounds.left, bounds.top);
  if (!bounds.Empty()) {
    gtk_widget_set_size_request(s->window, bounds.Width(), bounds.Height());
    gtk_window_resize(window, bounds.Width(), bounds.Height());
  }
  if (visible && !bounds.Empty()) {
    gtk_widget_show(s->window);
    StackBelowOwner(*s);
    gtk_widget_queue_draw(s->window);
  } else {
    gtk_widget_hide(s->window);
  }
}

void Sync(const std::shared_ptr<State>& s) {
  gtk_thread::Run([s] { Apply(s); });
}

}  // namespace

GtkShadowWindow::GtkShadowWindow(GtkDialogWindow* owner) : m_state(std::make_shared<State>()) {
  State& s = *m_state;
  if (GtkWindow* widget = owner != nullptr ? owner->Widget() : nullptr) {
    s.owner = GTK_WIDGET(widget);
    g_object_add_weak_pointer(G_OBJECT(s.owner), reinterpret_cast<gpointer*>(&s.owner));
  }
  s.window = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWindow* window = GTK_WINDOW(s.window);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_title(window, "Shadow");
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(s.window))) {
    gtk_widget_set_visual(s.window, rgba);
  }
  gtk_widget_set_app_paintable(s.window, TRUE);
  g_signal_connect(s.window, "draw", G_CALLBACK(OnDraw), &s);
  g_signal_connect(s.window, "destroy", G_CALLBACK(OnDestroyed), &s);
  gtk_widget_realize(s.window);
  // Click-through: no part of the window takes input.
  cairo_region_t* none = cairo_region_create();
  gtk_widget_input_shape_combine_region(s.window, none);
  cairo_region_destroy(none);
}

GtkShadowWindow::~GtkShadowWindow() {
  auto s = m_state;
  gtk_thread::Run([s] {
    if (s->owner != nullptr) g_object_remove_weak_pointer(G_OBJECT(s->owner), reinterpret_cast<gpointer*>(&s->owner));
    s->owner = nullptr;
    if (s->window == nullptr) return;
    g_signal_handlers_disconnect_by_data(s->window, s.get());
    gtk_widget_destroy(s->window);
    s->window = nullptr;
  });
}

void GtkShadowWindow::Update(const Rect& screenRect, std::vector<std::uint32_t> pixels) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->bounds = screenRect;
    m_state->pixels = std::move(pixels);
    m_state->updates++;
  }
  Sync(m_state);
}

void GtkShadowWindow::Move(Point topLeft) {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const Rect& b = m_state->bounds;
    m_state->bounds = Rect::FromSize(topLeft.x, topLeft.y, b.Width(), b.Height());
  }
  Sync(m_state);
}

void GtkShadowWindow::Show() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->visible = true;
  }
  Sync(m_state);
}

void GtkShadowWindow::Hide() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->visible = false;
  }
  Sync(m_state);
}

bool GtkShadowWindow::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->visible;
}

Rect GtkShadowWindow::Bounds() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->bounds;
}

std::vector<std::uint32_t> GtkShadowWindow::Pixels() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->pixels;
}

int GtkShadowWindow::Updates() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->updates;
}

}  // namespace orvane::platform
