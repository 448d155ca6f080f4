#pragma once
// The headless window system: windows without a display, for tests and for
// machines without one. Messages run on the thread that runs RunModal or
// ProcessPending; timers run on the program clock (platform/Clock.h), so a
// ScaledClock runs a 30-second countdown in milliseconds. Tests set the
// screen, the DPI and the folder chooser's answer, inject input into a window
// (HeadlessWindow) and read the last frame it showed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

namespace orvane::platform {

class HeadlessWindow;

class HeadlessWindowSystem : public WindowSystem {
 public:
  HeadlessWindowSystem();
  ~HeadlessWindowSystem() override;

  std::string Name() const override { return "headless"; }
  LResult RunModal(DialogProcedure& procedure, const DialogSpec& spec) override;
  Window* CreateModeless(DialogProcedure& procedure, const DialogSpec& spec) override;
  Size ScreenSize() const override;
  int ScreenDpi() const override;
  int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type) override;
  std::optional<std::string> ChooseFolder(Window* owner, const std::string& title,
                                          const std::string& initialFolder, const std::string& acceptLabel) override;
  // Always made: the headless shadow keeps its pixels and placement for tests.
  std::unique_ptr<ShadowWindow> CreateShadowWindow(Window* owner) override;

  // --- settings a test gives (defaults: 1920 × 1080 at 96 DPI, chooser cancels)
  void SetScreenSize(Size size);
  void SetDpi(int dpi);
  // The screen's device scale (1 or 2) for windows made after the call.
  void SetScale(int scale);
  int ScreenScale() const;
  // What the next folder choices return (nothing = the user cancels).
  void SetFolderChoice(std::optional<std::string> folder);
  // The button the next message boxes return (nothing = their default button,
  // as an unattended run takes it).
  void SetMessageBoxAnswer(std::optional<int> button);

  // --- what happened
  struct MessageBoxCall {
    std::string text;
    std::string caption;
    unsigned type = 0;
    int result = 0;
  };
  std::vector<MessageBoxCall> MessageBoxCalls() const;
  struct FolderChooserCall {
    std::string title;
    std::string initialFolder;
    std::string acceptLabel;
  };
  std::vector<FolderChooserCall> FolderChooserCalls() const;

  // --- driving the loop from a test's own thread (the UI thread)
  // Handles every message and due timer now queued, then returns (UI thread).
  void ProcessPending();
  // Runs the loop for `milliseconds` of the program clock (UI thread).
  void RunFor(std::uint32_t milliseconds);
  // The newest window created and not destroyed, or nullptr.
  HeadlessWindow* TopWindow() const;
  // Waits (real time, at most `timeoutMs`) until a window exists that was
  // created after `count` windows; for tests that drive a modal run from another
  // thread. Returns it, or nullptr on time-out.
  HeadlessWindow* WaitForWindow(std::size_t count, std::uint32_t timeoutMs);
  // Number of windows created so far.
  std::size_t WindowsCreated() const;

  // Internal: the loop's shared state, used by HeadlessWindow.
  struct Loop;
  Loop& GetLoop() const { return *m_loop; }

 private:
  HeadlessWindow* Create(DialogProcedure& procedure, const DialogSpec& spec, bool modal);

  std::unique_ptr<Loop> m_loop;
};

}  // namespace orvane::platform
