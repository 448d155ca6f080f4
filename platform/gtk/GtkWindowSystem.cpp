/*
 * Shows GTK 3 dialogs, message boxes and folder choosers for the window layer, and reports the
 * display's backend and screen size. Open initialises GTK and marks the calling thread as the GTK
 * thread. RunModal, CreateModeless and CreateShadowWindow refuse to run on any other thread.
 * MessageBox and ChooseFolder hand their whole dialog to gtk_thread::Call instead. Every dialog
 * window that is created is owned by m_windows, under m_mutex, until the system is destroyed.
 */
#include "platform/gtk/GtkWindowSystem.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/gtk/GtkDialogWindow.h"
#include "platform/gtk/GtkShadowWindow.h"
#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

namespace {

// A null parent leaves the GTK dialog without a transient parent. That happens for a null owner,
// for an owner that is not a GtkDialogWindow, and for one that is no longer alive.
GtkWindow* OwnerWidget(Window* owner) {
  auto* window = dynamic_cast<GtkDialogWindow*>(owner);
  return window && window->IsAlive() ? window->Widget() : nullptr;
}

struct BoxButton {
  const char* label;
  int id;
};

// The low four bits of `type` pick the button set. Any value not listed gives a single OK. The
// list is never empty, so RunMessageBox can index it. The underscore marks each label's GTK
// mnemonic.
std::vector<BoxButton> BoxButtons(unsigned type) {
  switch (type & 0xF) {
    case mb::kOkCancel: return {{"_OK", mb::kIdOk}, {"_Cancel", mb::kIdCancel}};
    case 0x2: return {{"_Abort", 3}, {"_Retry", mb::kIdRetry}, {"_Ignore", 5}};
    case mb::kYesNoCancel: return {{"_Yes", mb::kIdYes}, {"_No", mb::kIdNo}, {"_Cancel", mb::kIdCancel}};
    case mb::kYesNo: return {{"_Yes", mb::kIdYes}, {"_No", mb::kIdNo}};
    case mb::kRetryCancel: return {{"_Retry", mb::kIdRetry}, {"_Cancel", mb::kIdCancel}};
    default: return {{"_OK", mb::kIdOk}};
  }
}

// Bits 4 to 7 of `type` pick the icon. Any other value shows no icon.
GtkMessageType BoxIcon(unsigned type) {
  switch (type & 0xF0) {
    case mb::kIconError: return GTK_MESSAGE_ERROR;
    case mb::kIconQuestion: return GTK_MESSAGE_QUESTION;
    case mb::kIconWarning: return GTK_MESSAGE_WARNING;
    case mb::kIconInformation: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
  }
}

// The message box on the GTK thread. Closing it without a button gives
// Cancel when it has one, else its only button, as Windows does.
int RunMessageBox(GtkWindow* parent, const std::string& text, const std::string& caption, unsigned type) {
  std::vector<BoxButton> buttons = BoxButtons(type);
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, BoxIcon(type), GTK_BUTTONS_NONE, "%s",
                                             text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  for (const BoxButton& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.id);
  // Bits 8 to 11 of `type` name the default button and are clamped to the last one. For example,
  // 0x200 on OK/Cancel asks for index 2, which is cut to 1, so Cancel is the default.
  std::size_t defaultIndex = std::min<std::size_t>((type >> 8) & 0xF, buttons.size() - 1);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons[defaultIndex].id);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // GTK's own responses, such as the window being closed, are negative. Only a positive value is a
  // button id.
  if (response > 0) return response;
  for (const BoxButton& b : buttons) {
    if (b.id == mb::kIdCancel) return mb::kIdCancel;
  }
  // Without a Cancel button, a single-button box returns that button's id. Yes/No falls through to
  // kIdCancel, because it has two buttons and neither is Cancel.
  return buttons.size() == 1 ? buttons[0].id : mb::kIdCancel;
}

// The nearest folder that exists, from `path` upwards.
std::string ExistingFolder(std::string path) {
  while (!path.empty() && !g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return path;
}

// Returns nullopt when the user cancels, and also when GTK returns no filename after an accept.
std::optional<std::string> RunFolderChooser(GtkWindow* parent, const std::string& title, const std::string& initial,
                                            const std::string& acceptLabel) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, acceptLabel.c_str(),
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  std::string start = ExistingFolder(initial);
  // An empty start, where no part of the path exists, leaves GTK's own starting folder in place.
  if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = name;
      // The name is copied into `chosen` first, so freeing GTK's allocation here is all that is
      // needed.
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace

std::unique_ptr<GtkWindowSystem> GtkWindowSystem::Open() {
  // X11 first (a Wayland client cannot place its own window), then any other.
  // One call: GDK keeps the text it is given and never frees an earlier one.
  gdk_set_allowed_backends("x11,*");
  // A false result means no display could be opened. No window system is returned then.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  // RunModal, CreateModeless and CreateShadowWindow later compare the current thread against the
  // one recorded here.
  gtk_thread::SetCurrent();
  return std::unique_ptr<GtkWindowSystem>(new GtkWindowSystem());
}

GtkWindowSystem::GtkWindowSystem() {
  GdkDisplay* display = gdk_display_get_default();
  // Holds the GObject type name of the display. Backend() later reduces it to a short name.
  m_backend = G_OBJECT_TYPE_NAME(display);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor when GDK reports no primary one. With no monitor at all,
  // m_screen keeps its default value.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    m_screen = {geometry.width, geometry.height};
  }
}

GtkWindowSystem::~GtkWindowSystem() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Destroys every dialog window the system still owns.
  m_windows.clear();
}

std::string GtkWindowSystem::Backend() const {
  if (m_backend.find("X11") != std::string::npos) return "x11";
  if (m_backend.find("Wayland") != std::string::npos) return "wayland";
  // Any other backend is reported by its full GDK type name.
  return m_backend;
}

GtkDialogWindow* GtkWindowSystem::Create(DialogProcedure& procedure, const DialogSpec& spec, bool modal) {
  auto window = std::make_unique<GtkDialogWindow>(procedure, spec, modal);
  GtkDialogWindow* raw = window.get();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The system takes ownership before Open runs, so the raw pointer it returns stays valid for
    // the system's lifetime.
    m_windows.push_back(std::move(window));
  }
  raw->Open();
  return raw;
}

LResult GtkWindowSystem::RunModal(DialogProcedure& procedure, const DialogSpec& spec) {
  if (!gtk_thread::IsCurrent()) {
    std::fprintf(stderr, "window layer: RunModal called off the GTK thread\n");
    return -1;
  }
  GtkDialogWindow* window = Create(procedure, spec, true);
  // Open may have ended or destroyed the window already. In that case it is not shown, and
  // RunUntilEnded is still called to collect the result.
  if (window->IsAlive() && !window->Ended()) window->Show();
  LResult result = window->RunUntilEnded();
  // The window is destroyed straight away on the GTK thread once the dialog has ended.
  window->DestroyNow();
  return result;
}

Window* GtkWindowSystem::CreateModeless(DialogProcedure& procedure, const DialogSpec& spec) {
  if (!gtk_thread::IsCurrent()) {
    std::fprintf(stderr, "window layer: CreateModeless called off the GTK thread\n");
    return nullptr;
  }
  GtkDialogWindow* window = Create(procedure, spec, false);
  // A modeless window appears only if the spec asks for it to be visible. Otherwise the caller
  // shows it later.
  if (spec.visible && window->IsAlive() && !window->Ended()) window->Show();
  return window;
}

Size GtkWindowSystem::ScreenSize() const { return m_screen; }

int GtkWindowSystem::MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type) {
  // The owner is looked up inside the lambda, so it is read on the thread that runs the dialog.
  return gtk_thread::Call<int>([&] { return RunMessageBox(OwnerWidget(owner), text, caption, type); });
}

std::optional<std::string> GtkWindowSystem::ChooseFolder(Window* owner, const std::string& title,
                                                         const std::string& initialFolder,
                                                         const std::string& acceptLabel) {
  return gtk_thread::Call<std::optional<std::string>>(
      [&] { return RunFolderChooser(OwnerWidget(owner), title, initialFolder, acceptLabel); });
}

// The setup window's drop shadow. Deviation from the Windows rule, where the
// program draws its own shadow only while desktop composition is off (the
// system then draws none): on Linux the window manager gives an undecorated
// window no shadow at all, and a translucent window shows only where a
// compositor blends it. So the shadow window is made where a compositor runs
// and left out (nullptr) where none runs.
std::unique_ptr<ShadowWindow> GtkWindowSystem::CreateShadowWindow(Window* owner) {
  if (!gtk_thread::IsCurrent()) {
    std::fprintf(stderr, "window layer: CreateShadowWindow called off the GTK thread\n");
    return nullptr;
  }
  GdkScreen* screen = gdk_screen_get_default();
  // All three checks must pass. A screen that is not composited, or one with no RGBA visual, gets
  // no shadow window.
  if (screen == nullptr || !gdk_screen_is_composited(screen) || gdk_screen_get_rgba_visual(screen) == nullptr) {
    return nullptr;
  }
  // An owner that is not a GtkDialogWindow is passed on as nullptr.
  return std::make_unique<GtkShadowWindow>(dynamic_cast<GtkDialogWindow*>(owner));
}

}  // namespace orvane::platform
