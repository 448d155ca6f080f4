#pragma once
// The window layer: creates dialog windows and runs their messages, and offers
// the screen, the system message box and the folder chooser. Two
// implementations: GTK 3 (a display is there) and headless (tests, machines
// without a display); the program picks one at start with StartWindowSystem.
//
// Threads: the UI thread is the thread that runs the dialogs (RunModal); on GTK
// it is the thread that started the window system. Members marked "UI thread"
// must be called there; the others from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/ShadowWindow.h"
#include "platform/Window.h"

namespace orvane::platform {

// What a dialog template says about its window.
struct DialogSpec {
  Size clientSize;     // initial client size in pixels (OnInitDialog may change it)
  std::string title;   // UTF-8
  bool visible = true;  // modeless dialogs only: shown after kInitDialog
  // The owner: a modal dialog stays above it and the owner takes no input
  // while the dialog runs (DialogBoxParam's parent).
  Window* owner = nullptr;
  // A plain dialog: the system's caption and frame round the client area
  // (the skinned windows draw their own and have none).
  bool caption = false;
};

// System message box types and results: the Win32 MB_ and ID values.
namespace mb {
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNoCancel = 0x3;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kRetryCancel = 0x5;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
inline constexpr unsigned kDefButton2 = 0x100;
inline constexpr unsigned kDefButton3 = 0x200;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace mb

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // "gtk" or "headless".
  virtual std::string Name() const = 0;

  // DialogBoxParam (UI thread): creates the window, delivers kCreate and
  // kInitDialog, shows it, and handles the messages of every window on this
  // thread until the dialog's EndDialog; then delivers kDestroy, destroys the
  // window and returns EndDialog's result. May be nested.
  virtual LResult RunModal(DialogProcedure& procedure, const DialogSpec& spec) = 0;
  // CreateDialogParam (UI thread): creates the window, delivers kCreate and
  // kInitDialog and shows it when spec.visible; its messages are handled by
  // whatever loop runs on the UI thread. nullptr on failure.
  virtual Window* CreateModeless(DialogProcedure& procedure, const DialogSpec& spec) = 0;

  // SM_CXSCREEN / SM_CYSCREEN: the primary screen in the layer's pixels.
  virtual Size ScreenSize() const = 0;
  // LOGPIXELSX of the primary screen (96 on GTK, which works in logical pixels).
  virtual int ScreenDpi() const = 0;

  // MessageBoxW: shows `text` with `caption`, `type` a set of mb:: flags;
  // returns the mb::kId of the button pressed (any thread; blocks).
  virtual int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type) = 0;
  // The folder chooser: the folder picked (absolute, UTF-8) or nothing when the
  // user cancelled (any thread; blocks). `acceptLabel` is the caption of the
  // button that takes the folder (the one the title tells the person to press).
  virtual std::optional<std::string> ChooseFolder(Window* owner, const std::string& title,
                                                  const std::string& initialFolder,
                                                  const std::string& acceptLabel) = 0;
  // A drop-shadow window behind `owner` (UI thread), hidden and empty; nullptr
  // where translucent windows cannot be shown (no compositor).
  virtual std::unique_ptr<ShadowWindow> CreateShadowWindow(Window* owner) {
    (void)owner;
    return nullptr;
  }
};

enum class WindowSystemChoice {
  kAutomatic,  // GTK when a display can be opened, else headless
  kHeadless,
  kGtk,        // GTK or nothing
};

// Makes a window system; nullptr when the choice cannot be met (kGtk without a
// display). Call on the thread that will run the dialogs.
std::unique_ptr<WindowSystem> CreateWindowSystem(WindowSystemChoice choice);

// The program's window system: the one StartWindowSystem made or a test
// installed. Made with kAutomatic on first use when none was started.
WindowSystem& Windows();
// Makes and installs the program's window system (call once at start, on the
// UI thread); returns it.
WindowSystem& StartWindowSystem(WindowSystemChoice choice);
// Installs `system` as the program's window system for a scope (tests).
class ScopedWindowSystem {
 public:
  explicit ScopedWindowSystem(WindowSystem& system);
  ~ScopedWindowSystem();
  ScopedWindowSystem(const ScopedWindowSystem&) = delete;
  ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;

 private:
  WindowSystem* m_previous;
};

}  // namespace orvane::platform
