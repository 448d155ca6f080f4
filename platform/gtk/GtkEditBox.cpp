/*
 * Mirrors a GTK entry from a Model behind a shared_ptr that queued closures keep alive. Setters
 * change the Model under its mutex and then Update runs Apply on the GTK thread, which pushes the
 * bounds, text, enabled state, visibility, CSS and accessible name onto the entry. Before Attach
 * makes the entry, Apply does nothing, and Attach then applies everything stored so far. Typed
 * text flows back through OnChanged into the model and out through notify as kEditChange.
 */
#include "platform/gtk/GtkEditBox.h"

#include <mutex>

#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

struct GtkEditBox::Model {
  std::mutex mutex;
  Rect rect;
  int id = 0;
  std::string text;
  std::string accessibleName;
  Font font;
  bool visible = false;
  bool enabled = true;
  Point textOffset;
  std::function<void(WParam, LParam)> notify;
  // GTK thread only.
  GtkWidget* container = nullptr;
  GtkWidget* entry = nullptr;
  GtkCssProvider* css = nullptr;
};

namespace {

using Model = GtkEditBox::Model;

// The string is quoted for CSS by escaping quote marks and backslashes: a"b becomes "a\"b".
std::string CssString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The entry's look: a thin border, no rounded corners or minimum height, the
// text at the model's offset, the model's font. Model mutex held.
std::string EntryCss(const Model& m) {
  // A font height of 0 or less falls back to 12 px and a weight of 600 or more gives bold. Padding
  // is top textOffset.y, right 2, bottom 0 and left textOffset.x.
  int px = m.font.pixelHeight > 0 ? m.font.pixelHeight : 12;
  std::string css = "entry { min-height: 0; min-width: 0; margin: 0; border: 1px solid #7a7a7a; border-radius: 0;"
                    " box-shadow: none; background-image: none; background-color: #ffffff; color: #000000;";
  css += " padding: " + std::to_string(m.textOffset.y) + "px 2px 0px " + std::to_string(m.textOffset.x) + "px;";
  css += " font-family: " + CssString(ResolveFontFace(m.font.face.empty() ? "MS Shell Dlg" : m.font.face)) + ";";
  css += " font-size: " + std::to_string(px) + "px;";
  css += m.font.weight >= 600 ? " font-weight: bold; }" : " font-weight: normal; }";
  css += " entry:disabled { background-color: #f0f0f0; color: #6d6d6d; }";
  return css;
}

// Brings the entry in line with the model (GTK thread).
void Apply(const std::shared_ptr<Model>& m) {
  // Values are copied under the lock and the lock is released before any GTK call.
  // gtk_entry_set_text emits "changed", and OnChanged takes the same non-recursive mutex.
  if (!m->entry) return;
  std::unique_lock<std::mutex> lock(m->mutex);
  Rect rect = m->rect;
  std::string text = m->text;
  bool visible = m->visible;
  bool enabled = m->enabled;
  std::string css = EntryCss(*m);
  std::string name = m->accessibleName;
  lock.unlock();
  // An empty name leaves the entry's current accessible name as it is.
  if (!name.empty()) atk_object_set_name(gtk_widget_get_accessible(m->entry), name.c_str());
  gtk_css_provider_load_from_data(m->css, css.c_str(), -1, nullptr);
  gtk_fixed_move(GTK_FIXED(m->container), m->entry, rect.left, rect.top);
  gtk_widget_set_size_request(m->entry, rect.Width(), rect.Height());
  // Text is set only when it differs, so an unchanged model does not fire "changed" and echo a
  // kEditChange.
  if (text != gtk_entry_get_text(GTK_ENTRY(m->entry))) gtk_entry_set_text(GTK_ENTRY(m->entry), text.c_str());
  gtk_widget_set_sensitive(m->entry, enabled);
  gtk_widget_set_visible(m->entry, visible);
}

void Update(const std::shared_ptr<Model>& m) {
  gtk_thread::Run([m] { Apply(m); });
}

// The id is read under the lock, and notify is called after the lock is released.
void OnChanged(GtkEditable* editable, gpointer data) {
  auto* m = static_cast<Model*>(data);
  int id;
  {
    std::lock_guard<std::mutex> lock(m->mutex);
    m->text = gtk_entry_get_text(GTK_ENTRY(editable));
    id = m->id;
  }
  if (m->notify) m->notify(MakeWParam(id, kEditChange), 0);
}

// When the container destroys the entry, both pointers are cleared so that later Apply calls
// return early.
void OnEntryDestroyed(GtkWidget*, gpointer data) {
  auto* m = static_cast<Model*>(data);
  m->entry = nullptr;
  m->container = nullptr;
}

}  // namespace

GtkEditBox::GtkEditBox(const Rect& rect, int id, std::function<void(WParam, LParam)> notify)
    : m_model(std::make_shared<Model>()) {
  m_model->rect = rect;
  m_model->id = id;
  m_model->notify = std::move(notify);
}

// notify is cleared and the handlers are disconnected before the entry is destroyed, so no signal
// reaches the model during teardown.
GtkEditBox::~GtkEditBox() {
  auto m = m_model;
  gtk_thread::Run([m] {
    m->notify = nullptr;
    if (m->entry) {
      g_signal_handlers_disconnect_by_data(m->entry, m.get());
      gtk_widget_destroy(m->entry);
      m->entry = nullptr;
    }
    if (m->css) g_object_unref(m->css);
    m->css = nullptr;
  });
}

// A second Attach does nothing. One width character lets the size request alone set the width, and
// the provider at application priority overrides the theme.
void GtkEditBox::Attach(GtkWidget* container) {
  auto& m = *m_model;
  if (m.entry) return;
  m.container = container;
  m.entry = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(m.entry), 1);
  gtk_entry_set_has_frame(GTK_ENTRY(m.entry), TRUE);
  m.css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(m.entry), GTK_STYLE_PROVIDER(m.css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_fixed_put(GTK_FIXED(container), m.entry, m.rect.left, m.rect.top);
  // Both handlers receive the raw Model pointer, and the destructor disconnects them by that
  // pointer.
  g_signal_connect(m.entry, "changed", G_CALLBACK(OnChanged), &m);
  g_signal_connect(m.entry, "destroy", G_CALLBACK(OnEntryDestroyed), &m);
  Apply(m_model);
}

void GtkEditBox::SetFont(const Font& font) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->font = font;
  }
  Update(m_model);
}

void GtkEditBox::SetText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->text = text;
  }
  Update(m_model);
}

std::string GtkEditBox::Text() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->text;
}

void GtkEditBox::SetAccessibleName(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->accessibleName = name;
  }
  Update(m_model);
}

void GtkEditBox::SetVisible(bool visible) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->visible = visible;
  }
  Update(m_model);
}

bool GtkEditBox::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->visible;
}

void GtkEditBox::SetEnabled(bool enabled) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->enabled = enabled;
  }
  Update(m_model);
}

bool GtkEditBox::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->enabled;
}

void GtkEditBox::SetBounds(const Rect& rect) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->rect = rect;
  }
  Update(m_model);
}

Rect GtkEditBox::Bounds() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->rect;
}

void GtkEditBox::SetTextOffset(int left, int top) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->textOffset = {left, top};
  }
  Update(m_model);
}

void GtkEditBox::Focus() {
  auto m = m_model;
  gtk_thread::Run([m] {
    if (m->entry) gtk_widget_grab_focus(m->entry);
  });
}

}  // namespace orvane::platform
