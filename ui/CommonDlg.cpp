/*
 * Implements the dialog base. DialogProc passes every message to OnMessage first, then handles
 * init, create, paint, command and left-button messages itself, calling the virtual hooks. Where
 * it has no answer of its own, it returns OnMessage's result. OnInitDialog records the window,
 * which GetDpi, SendCommand and PaintOnWindow depend on; before that they fall back to the screen
 * DPI or do nothing.
 */
#include "ui/CommonDlg.h"

#include <cmath>

#include "platform/DebugOutput.h"
#include "platform/WindowSystem.h"

namespace orvane {

namespace msg = platform::msg;

CommonDlg::~CommonDlg() = default;

// Computes in double so a × b cannot overflow an int, rounding half away from zero; a zero divisor
// gives 0. For example, MulDiv(9, 120, 72) = 15.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const double value = static_cast<double>(a) * b / c;
  return static_cast<int>(std::lround(value));
}

LResult CommonDlg::HandleMessage(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) {
  return DialogProc(window, message, wParam, lParam);
}

LResult CommonDlg::DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) {
  const LResult r = OnMessage(message, wParam, lParam);
  switch (message) {
    case msg::kInitDialog:
      OnInitDialog(window);
      return 1;
    case msg::kCreate:
      OnCreate();
      return 1;
    case msg::kPaint:
      OnPaint();
      return r;
    case msg::kCommand: {
      const int id = platform::LowWord(wParam);
      // Ok and Cancel close the dialog only when closeFlags allows it, and then OnCommand never
      // sees them.
      if ((id == platform::kIdOk && (closeFlags & kCloseOnOk) != 0) ||
          (id == platform::kIdCancel && (closeFlags & kCloseOnCancel) != 0)) {
        window.EndDialog(0);
        return 1;
      }
      return OnCommand(wParam, lParam);
    }
    case msg::kLButtonDown:
      // A press that OnMessage claimed captures the mouse, so the release arrives even outside the
      // window.
      if (r != 0) {
        platform::OutputDebugText("WM_LBUTTONDOWN  SetCapture\n");
        window.SetCapture();
      } else {
        // Nothing took the press: the borderless window moves with the mouse.
        window.BeginMoveDrag(window.ClientToScreen(platform::PointFromLParam(lParam)));
      }
      return r;
    case msg::kLButtonUp:
      platform::OutputDebugText("WM_LBUTTONDOWN  ReleaseCapture\n");
      window.ReleaseCapture();
      return r;
    default:
      return r;
  }
}

LResult CommonDlg::OnInitDialog(platform::Window& window) {
  // Set before ScaleByDpi below, so the design size is scaled by the window's DPI. For example,
  // 600 at 144 DPI becomes 900, which on a 1920-wide screen starts at x = 510.
  m_window = &window;
  const platform::Size screen = platform::Windows().ScreenSize();
  platform::Rect rect = window.WindowRect();
  if (useDesignSize == 1) rect = {0, 0, ScaleByDpi(designWidth), ScaleByDpi(designHeight)};
  const int width = rect.Width();
  const int height = rect.Height();
  window.Move(platform::Rect::FromSize((screen.width - width) / 2, (screen.height - height) / 2, width, height));
  return 1;
}

LResult CommonDlg::OnMessage(std::uint32_t, WParam, LParam) { return 0; }

LResult CommonDlg::OnCommand(WParam, LParam) { return 0; }

void CommonDlg::OnPaint() {}

void CommonDlg::OnCreate() {}

int CommonDlg::GetDpi() {
  if (m_window != nullptr) return m_window->GetDpi();
  return platform::Windows().ScreenDpi();
}

// Integer scaling from 96 DPI that truncates: 100 at 120 DPI gives 125.
int CommonDlg::ScaleByDpi(int length) { return length * GetDpi() / 96; }

void CommonDlg::FillSolidRect(platform::Canvas* canvas, const platform::Rect& rect, platform::ColorRef color) {
  if (canvas != nullptr) canvas->FillSolidRect(rect, color);
}

platform::Font CommonDlg::CreateUiFont(int size, FontUnit unit, const char* face, bool underline) {
  platform::Font font;
  const int dpi = GetDpi();
  // Points are 1/72 inch, so 9 points at 96 DPI is 12 pixels.
  font.pixelHeight = unit == FontUnit::Points ? MulDiv(size, dpi, 72) : MulDiv(size, dpi, 96);
  // LOGFONTW keeps at most 32 characters of the face (counted as code points here).
  std::string name = face != nullptr ? face : "";
  std::size_t cut = 0;
  int characters = 0;
  while (cut < name.size() && characters < 32) {
    ++cut;
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
    ++characters;
  }
  font.face = name.substr(0, cut);
  font.underline = underline;
  return font;
}

void CommonDlg::SendCommand(int id) {
  // The id goes in the low word, where DialogProc reads it with LowWord.
  if (m_window != nullptr) m_window->SendMessage(msg::kCommand, platform::MakeWParam(id, 0), 0);
}

void CommonDlg::PaintOnWindow(const std::function<void(platform::Canvas&)>& paint) {
  if (m_window == nullptr || !m_window->IsAlive()) return;
  // Paints over a copy of the frame already shown and presents that copy.
  platform::Canvas shown = m_window->Snapshot();
  if (shown.Empty()) return;
  paint(shown);
  m_window->Present(shown);
}

}  // namespace orvane
