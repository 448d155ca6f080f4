#pragma once
// The base of every skinned window (setup window, message box, information
// view): a borderless dialog whose procedure dispatches to virtual handlers,
// sized from a design size scaled to the screen's DPI and centred, moved by
// dragging anywhere outside a control, and the rule its fonts are made by.
//
// Threads: everything here runs on the window's UI thread, except OnPaint and
// FillSolidRect, which the setup window also calls from its paint thread, and
// PaintOnWindow (any thread).
#include <cstdint>

#include "platform/Canvas.h"
#include "platform/Window.h"
#include "ui/ControlParent.h"

namespace orvane {

using platform::LParam;
using platform::LResult;
using platform::WParam;

// closeFlags bits: which of the Enter/Escape commands end the dialog.
inline constexpr std::uint32_t kCloseOnCancel = 0x1;  // command 2 (Escape)
inline constexpr std::uint32_t kCloseOnOk = 0x2;      // command 1 (Enter)

// The unit a font size is given in (each font of the windows states its own).
enum class FontUnit { Points, Pixels96 };

class CommonDlg : public platform::DialogProcedure, public ControlParent {
 public:
  CommonDlg() = default;
  virtual ~CommonDlg();
  CommonDlg(const CommonDlg&) = delete;
  CommonDlg& operator=(const CommonDlg&) = delete;

  // Stores the window, gives it the design size scaled by DPI (when asked) and
  // centres it on the primary screen. TRUE.
  virtual LResult OnInitDialog(platform::Window& window);
  // Dispatches one message: OnMessage first for every message, then by message.
  virtual LResult DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam);
  // Hook called first for every message; the base returns 0.
  virtual LResult OnMessage(std::uint32_t message, WParam wParam, LParam lParam);
  virtual LResult OnCommand(WParam wParam, LParam lParam);
  virtual void OnPaint();
  virtual void OnCreate();
  // LOGPIXELSX of the window's screen (the primary screen's before the window exists).
  virtual int GetDpi();
  // length × DPI / 96, truncated.
  virtual int ScaleByDpi(int length);
  virtual void FillSolidRect(platform::Canvas* canvas, const platform::Rect& rect, platform::ColorRef color);

  // The font rule of the skinned windows: `size` in points (× DPI / 72) or in
  // pixels at 96 DPI (× DPI / 96), rounded as MulDiv; the face cut to 32 characters.
  platform::Font CreateUiFont(int size, FontUnit unit, const char* face, bool underline = false);

  // platform::DialogProcedure: the window layer's entry, forwarded to DialogProc.
  LResult HandleMessage(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) override;
  // ControlParent: a click of a control, as WM_COMMAND(id, 0) sent to the window.
  void SendCommand(int id) override;
  void PaintOnWindow(const std::function<void(platform::Canvas&)>& paint) override;

  platform::Window* GetWindow() const { return m_window; }
  std::uint32_t CloseFlags() const { return closeFlags; }

 protected:
  platform::Window* m_window = nullptr;  // set by OnInitDialog
  int useDesignSize = 0;
  std::int32_t designWidth = 0;
  std::int32_t designHeight = 0;
  std::uint32_t closeFlags = kCloseOnCancel | kCloseOnOk;
};

// MulDiv: a × b / c rounded to the nearest integer (halves away from zero); 0 for c = 0.
int MulDiv(int a, int b, int c);

}  // namespace orvane
