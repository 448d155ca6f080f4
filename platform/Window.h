#pragma once
// A top-level dialog window of the window layer (see WindowSystem.h): what the
// dialogs ask of a Win32 dialog window. Messages keep the Win32 numbers and the
// Win32 packing of wParam and lParam, so a dialog procedure reads like its
// Windows counterpart.
//
// Threads: every window belongs to the window system's UI thread (the thread
// that runs RunModal, or the GTK thread); its dialog procedure runs there only.
// Unless a member says otherwise, members may be called from any thread: a call
// off the UI thread updates the window's state at once and has the native
// window follow it on the UI thread. A Window object stays valid until its
// window system is destroyed; once the window is destroyed (EndDialog of a modal
// dialog, Destroy) its calls do nothing and SendMessage returns 0.
#include <cstdint>
#include <string>

#include <vector>

#include "platform/Accessible.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Geometry.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"

namespace orvane::platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Message numbers (those of the Win32 messages they stand for).
namespace msg {
inline constexpr std::uint32_t kCreate = 0x0001;         // before kInitDialog
inline constexpr std::uint32_t kDestroy = 0x0002;        // the window is going away
inline constexpr std::uint32_t kMove = 0x0003;           // lParam: client origin on screen (x low, y high)
inline constexpr std::uint32_t kSize = 0x0005;           // wParam: kSizeRestored/...; lParam: width low, height high
inline constexpr std::uint32_t kPaint = 0x000F;          // the window wants a frame
inline constexpr std::uint32_t kClose = 0x0010;          // the user asked to close; 0 returned → command kIdCancel
inline constexpr std::uint32_t kEraseBackground = 0x0014;  // before each kPaint
inline constexpr std::uint32_t kKeyDown = 0x0100;        // wParam: virtual key (vk::); lParam: key flags; 1 = handled
inline constexpr std::uint32_t kShowWindow = 0x0018;     // wParam 1 shown, 0 hidden
inline constexpr std::uint32_t kInitDialog = 0x0110;
inline constexpr std::uint32_t kCommand = 0x0111;        // wParam: id low word, notification high word
inline constexpr std::uint32_t kTimer = 0x0113;          // wParam: timer id
inline constexpr std::uint32_t kMouseMove = 0x0200;      // wParam: button state; lParam: client point
inline constexpr std::uint32_t kLButtonDown = 0x0201;
inline constexpr std::uint32_t kLButtonUp = 0x0202;
inline constexpr std::uint32_t kMouseLeave = 0x02A3;     // the pointer left the client area
inline constexpr std::uint32_t kUser = 0x0400;           // first message number free for the program
}  // namespace msg

// The keys a dialog is told of (kKeyDown's wParam, the Win32 virtual key codes).
// A key the dialog leaves unhandled (0) gets the default handling: Enter and
// Escape become the commands kIdOk and kIdCancel, Tab moves the toolkit's focus.
namespace vk {
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
}  // namespace vk
// Flags in the lParam of kKeyDown.
inline constexpr LParam kKeyShift = 0x1;      // Shift was held
inline constexpr LParam kKeyInEditBox = 0x2;  // the edit box has the keyboard focus

// Button state bits in the wParam of mouse messages.
inline constexpr WParam kMkLButton = 0x0001;
inline constexpr WParam kMkRButton = 0x0002;
// wParam of kSize.
inline constexpr WParam kSizeRestored = 0;
inline constexpr WParam kSizeMinimized = 1;
// Command ids: Enter is delivered as kCommand kIdOk, Escape as kIdCancel.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// Notification (high word of a command's wParam) of the edit box: its text changed.
inline constexpr int kEditChange = 0x0300;

constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | static_cast<std::uint32_t>(low & 0xFFFF));
}
constexpr WParam MakeWParam(int low, int high) {
  return static_cast<WParam>(MakeLParam(low, high)) & 0xFFFFFFFFu;
}
constexpr int LowWord(std::uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int HighWord(std::uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
// The client point of a mouse message: x the low word, y the high word, both signed.
constexpr Point PointFromLParam(LParam lp) {
  return {static_cast<std::int16_t>(lp & 0xFFFF), static_cast<std::int16_t>((static_cast<std::uintptr_t>(lp) >> 16) & 0xFFFF)};
}

class Window;

// The receiver of a window's messages: the dialog procedure. Runs on the UI
// thread. Returns the dialog-procedure result (0 = not handled).
class DialogProcedure {
 public:
  virtual ~DialogProcedure() = default;
  virtual LResult HandleMessage(Window& window, std::uint32_t message, WParam wParam, LParam lParam) = 0;
};

// The one standard edit control a dialog may have (a single-line text box).
// Frames presented to the window never cover it: it is shown above them.
class EditBox {
 public:
  virtual ~EditBox() = default;
  virtual void SetFont(const Font& font) = 0;
  // Sets the text (UTF-8); the dialog gets kCommand (id, kEditChange).
  virtual void SetText(const std::string& text) = 0;
  // The text as it is now, typed changes included.
  virtual std::string Text() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  // Client rectangle of the box.
  virtual void SetBounds(const Rect& rect) = 0;
  virtual Rect Bounds() const = 0;
  // Where the text starts inside the box (EM_SETRECT's offset of the
  // formatting rectangle): `left` pixels right, `top` down.
  virtual void SetTextOffset(int left, int top) = 0;
  // Moves the keyboard focus into the box (UI thread).
  virtual void Focus() = 0;
  // What screen readers call the box.
  virtual void SetAccessibleName(const std::string& name) { (void)name; }
};

class Window {
 public:
  virtual ~Window() = default;

  // --- messages
  // Carries the message out on the UI thread and returns the procedure's
  // result: directly when called there, else queued and waited for (the caller
  // blocks until the UI thread has handled it; 0 if the window is destroyed first).
  virtual LResult SendMessage(std::uint32_t message, WParam wParam, LParam lParam) = 0;
  // Queues the message for the UI thread and returns at once; false when the
  // window is destroyed.
  virtual bool PostMessage(std::uint32_t message, WParam wParam, LParam lParam) = 0;
  // Ends a modal dialog: RunModal returns `result` once the current message is
  // handled. On a modeless dialog it destroys the window.
  virtual void EndDialog(LResult result) = 0;
  // Destroys a modeless window (kDestroy is delivered first).
  virtual void Destroy() = 0;
  virtual bool IsAlive() const = 0;

  // --- timers: kTimer with wParam = id every `intervalMs` of the program clock
  // (platform/Clock.h). Setting an id again restarts it with the new interval.
  virtual void SetTimer(int id, std::uint32_t intervalMs) = 0;
  virtual void KillTimer(int id) = 0;

  // --- appearance and placement (screen coordinates; the window has no frame,
  // so its window rectangle is its client area placed on the screen)
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  virtual void SetIcon(const Bitmap& icon) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual void Minimize() = 0;
  virtual bool IsMinimized() const = 0;
  // MoveWindow: places and sizes the window.
  virtual void Move(const Rect& windowRect) = 0;
  virtual void SetPosition(Point topLeft) = 0;
  virtual void Resize(Size clientSize) = 0;
  virtual Rect WindowRect() const = 0;
  virtual Size ClientSize() const = 0;
  virtual Point ClientToScreen(Point client) const = 0;

  // --- mouse
  // Starts dragging the window with the left button that is down (UI thread,
  // while handling kLButtonDown); the move ends when the button comes up.
  virtual void BeginMoveDrag(Point screenPoint) = 0;
  // SetCapture / ReleaseCapture: while captured, mouse moves and the release
  // reach this window even outside it.
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;

  // --- painting
  // Shows `frame` from the client origin (a frame smaller than the client area
  // leaves the rest as it was). Copies the pixels; any thread.
  virtual void Present(const Canvas& frame) = 0;
  // Shows only the part `rect` (client coordinates) of `frame`.
  virtual void PresentRect(const Canvas& frame, const Rect& rect) = 0;
  // A copy of what the window shows now (the last frames presented), client-sized.
  virtual Canvas Snapshot() const = 0;
  // Asks for a new frame: kEraseBackground then kPaint are delivered on the UI
  // thread (requests before the delivery are merged into one).
  virtual void Invalidate() = 0;

  // --- screen
  // LOGPIXELSX of the window's screen.
  virtual int GetDpi() const = 0;
  // Device pixels per logical pixel of the window's screen (1, or 2 on a
  // HiDPI screen): the scale at which frames for it are best composed
  // (Canvas(width, height, Scale())). Any thread; it may change while the
  // window lives, and the window then asks for a new frame.
  virtual int Scale() const { return 1; }

  // --- the edit box child: created on the first call (hidden, enabled, empty,
  // at `rect`), the same box afterwards; `id` is the command id of its
  // change notifications.
  virtual EditBox& CreateEditBox(const Rect& rect, int id) = 0;
  // The edit box, or nullptr before CreateEditBox.
  virtual EditBox* GetEditBox() = 0;
  // Takes the keyboard focus from the edit box back to the painted client
  // area, whose controls the dialog moves the focus through (UI thread).
  virtual void FocusClientArea() {}

  // --- accessibility of the painted client area (platform/Accessible.h)
  // Replaces the list of items the client area shows (any thread); the
  // window announces names and values that changed on live items.
  virtual void SetAccessibleItems(std::vector<AccessibleItem> items) { (void)items; }
  // The handler that carries out an item's action (called on the UI thread).
  virtual void SetAccessibleActionHandler(AccessibleActionHandler handler) { (void)handler; }

  // --- list children (the information view's table and log): created on the
  // first call for an `id` (hidden and empty, at `rect`), the same control
  // moved to `rect` afterwards.
  virtual ListView& CreateListView(const Rect& rect, int id) = 0;
  virtual ListBox& CreateListBox(const Rect& rect, int id) = 0;
  // The control made under `id`, or nullptr.
  virtual ListView* GetListView(int id) = 0;
  virtual ListBox* GetListBox(int id) = 0;
};

}  // namespace orvane::platform
