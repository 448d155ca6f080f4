#pragma once
// The skinned message box: a modal 420 × 210 borderless window in the setup
// window's style (coloured title bar, warning icon, the message, one button and
// a close button), painted every 30 ms by a thread of its own. The install
// checks show it when a check behind the install button fails.
//
// Threads: the box runs on the window thread (ShowSkinMessageBox); its paint
// thread draws frames until the box closes. The box is freed only after its
// paint thread has ended.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/ButtonCtrlEx.h"
#include "ui/CommonDlg.h"
#include "ui/ControlLists.h"
#include "ui/StaticCtrl.h"

namespace orvane {

// Command ids of the box.
enum SkinMessageBoxId : int {
  kIdBoxClose = 1612,
  kIdBoxCancel = 1626,
  kIdBoxResult = 1628,  // the result a box starts with
  kIdBoxFirstButton = 1629,
  kIdBoxSecondButton = 1630,
};

class SkinMessageBox : public CommonDlg {
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 210;
  static constexpr std::uint32_t kPaintEveryMs = 30;

  SkinMessageBox();
  ~SkinMessageBox() override;

  void SetBoxTexts(const std::string& title, const std::string& message, const std::string& firstButton,
                   const std::string& secondButton);

  LResult OnInitDialog(platform::Window& window) override;
  LResult OnMessage(std::uint32_t message, WParam wParam, LParam lParam) override;
  LResult OnCommand(WParam wParam, LParam lParam) override;
  // Draws one frame of the box (paint thread, window thread on kPaint).
  void OnPaint() override;
  void OnCreate() override {}
  // Stops the paint thread (waits for it to end) and leaves the close to the
  // default handling (0: the window layer turns it into kIdCancel).
  virtual LResult OnClose();

  // Places the buttons: the first at (160, 167, 260, 199), shown; the second hidden.
  void LayoutBoxButtons();

  int Result() const { return m_result.load(); }
  std::uint64_t FramesPainted() const { return m_framesPainted.load(); }
  StaticCtrl* MessageLabel() const { return m_message; }
  ButtonCtrlEx* FirstButton() const { return m_firstButton; }
  ButtonCtrlEx* CloseButton() const { return m_closeButton; }
  // Ends the paint thread and waits for it, however long that takes.
  void StopPaintThread();

 private:
  template <typename T>
  T* Make(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  void BuildControls();
  void CloseBox();

  std::atomic<int> m_result{kIdBoxResult};
  StaticCtrl* m_title = nullptr;
  ButtonCtrlEx* m_closeButton = nullptr;
  StaticCtrl* m_icon = nullptr;
  StaticCtrl* m_message = nullptr;
  ButtonCtrlEx* m_firstButton = nullptr;
  ButtonCtrlEx* m_secondButton = nullptr;
  std::string m_titleText;
  std::string m_messageText;
  std::string m_firstCaption;
  std::string m_secondCaption;
  platform::Font m_font;
  std::vector<std::unique_ptr<CommonCtrl>> m_owned;
  ControlLists m_lists;
  std::mutex m_paintMutex;  // one frame at a time (paint thread and window thread)
  std::atomic<std::uint64_t> m_framesPainted{0};
  std::atomic<bool> m_closing{false};
  std::thread m_paintThread;
};

// Shows a skinned message box over `parent` and returns 1628 whatever the
// user did (window thread; blocks). Without a display (the headless window
// system) the box is not shown: the title and message go to stderr.
int ShowSkinMessageBox(platform::Window* parent, const std::string& title, const std::string& message,
                       const std::string& buttonCaption);
// Runs the box on the program's window system, headless included (tests).
int RunSkinMessageBox(platform::Window* parent, const std::string& title, const std::string& message,
                      const std::string& buttonCaption);
// The box running now, or nullptr.
SkinMessageBox* CurrentSkinMessageBox();

}  // namespace orvane
