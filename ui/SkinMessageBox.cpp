/*
 * Builds, runs and tears down the skinned message box. RunSkinMessageBox creates the box,
 * publishes it through g_currentBox and runs it modally. OnInitDialog builds the controls into
 * m_lists and starts a thread that calls OnPaint every kPaintEveryMs until m_closing is set. Mouse
 * messages go to m_lists, and commands carrying the box's ids record the result and close through
 * CloseBox. The paint thread uses the box until it is stopped, so OnClose, RunSkinMessageBox and
 * the destructor all stop it.
 */
#include "ui/SkinMessageBox.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/WindowSystem.h"

namespace orvane {

namespace msg = platform::msg;

namespace {

constexpr ColorRef kWhite(0xFFFFFF);
constexpr ColorRef kTitleBar(0xB5474A);
constexpr ColorRef kBottomBand(0xFDFBF7);
constexpr ColorRef kMessageColor(0x373737);
constexpr int kTitleBarHeight = 36;
constexpr int kBottomBandHeight = 54;

const platform::Bitmap* Bmp(int id) { return platform::LoadBitmapResource(id); }

// Atomic, so a read from another thread sees a whole pointer.
std::atomic<SkinMessageBox*> g_currentBox{nullptr};

}  // namespace

SkinMessageBox::SkinMessageBox() {
  useDesignSize = 1;
  designWidth = kWidth;
  designHeight = kHeight;
  closeFlags = kCloseOnCancel | kCloseOnOk;
}

SkinMessageBox::~SkinMessageBox() { StopPaintThread(); }

void SkinMessageBox::SetBoxTexts(const std::string& title, const std::string& message,
                                 const std::string& firstButton, const std::string& secondButton) {
  m_titleText = title;
  m_messageText = message;
  m_firstCaption = firstButton;
  m_secondCaption = secondButton;
}

template <typename T>
T* SkinMessageBox::Make(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  // The control belongs to m_owned and lives as long as the box. The raw pointer returned here
  // goes into the member fields and m_lists.
  auto control = std::make_unique<T>(this, left, top, right, bottom);
  T* raw = control.get();
  m_owned.push_back(std::move(control));
  return raw;
}

LResult SkinMessageBox::OnInitDialog(platform::Window& window) {
  CommonDlg::OnInitDialog(window);
  BuildControls();
  LayoutBoxButtons();
  // Cleared before the thread starts, because the loop exits as soon as m_closing is true.
  m_closing.store(false);
  // The thread captures `this`, so the box must stay alive until StopPaintThread has joined it.
  m_paintThread = std::thread([this] {
    while (!m_closing.load()) {
      OnPaint();
      platform::SleepMs(kPaintEveryMs);
    }
  });
  return 1;
}

void SkinMessageBox::BuildControls() {
  m_font = CreateUiFont(14, FontUnit::Pixels96, "微软雅黑");
  // Emptied first, so the lists hold only the controls built below.
  m_lists.Clear();

  m_title = Make<StaticCtrl>(10, 5, 320, 30);
  m_title->SetCaption(m_titleText);
  m_title->SetFont(&m_font);
  m_title->SetColor(kWhite);
  m_title->SetTextFormat(0x24);
  m_lists.AddPaint(m_title);

  // Sits at the top right: x 401 to 418 of the 420-wide box.
  m_closeButton = Make<ButtonCtrlEx>(401, 0, 418, 21);
  m_closeButton->SetId(kIdBoxClose);
  m_closeButton->SetBitmapMode(1);
  m_closeButton->SetBitmaps(Bmp(179), Bmp(178), Bmp(180));
  m_closeButton->SetTextColors(kWhite, kWhite, kWhite, kWhite);
  m_lists.AddMouse(m_closeButton);

  m_icon = Make<StaticCtrl>(32, 90, 62, 120);
  m_icon->SetBitmapMode(1);
  m_icon->SetBitmaps(Bmp(175), nullptr, nullptr);
  m_lists.AddPaint(m_icon);

  m_message = Make<StaticCtrl>(72, 36, 388, 156);
  m_message->SetCaption(m_messageText);
  m_message->SetFont(&m_font);
  m_message->SetColor(kMessageColor);
  m_message->SetTextFormat(platform::text_format::kWordBreak | platform::text_format::kEditControl);
  m_lists.AddPaint(m_message);

  // Both buttons are created with the same bounds and bitmaps; the second is then moved to the
  // right.
  auto button = [this](int id, const std::string& caption) {
    ButtonCtrlEx* b = Make<ButtonCtrlEx>(200, 167, 300, 199);
    b->SetId(id);
    b->SetBitmapMode(1);
    b->SetBitmaps(Bmp(176), Bmp(174), Bmp(177));
    b->SetTextColors(kWhite, kWhite, kWhite, kWhite);
    b->SetFont(&m_font);
    b->SetCaption(caption);
    m_lists.AddMouse(b);
    return b;
  };
  m_firstButton = button(kIdBoxFirstButton, m_firstCaption);
  m_secondButton = button(kIdBoxSecondButton, m_secondCaption);
  m_secondButton->SetBounds(310, 167, 410, 199);
  m_lists.AppendMouseToPaint();
}

// This overrides the placement from BuildControls and gives a one-button box. The first button is
// centred: (160 + 260) / 2 = 210, half of the 420-wide box.
void SkinMessageBox::LayoutBoxButtons() {
  if (m_firstButton != nullptr) {
    m_firstButton->SetBounds(160, 167, 260, 199);
    m_firstButton->SetVisible(true);
  }
  if (m_secondButton != nullptr) m_secondButton->SetVisible(false);
}

LResult SkinMessageBox::OnMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  // Decoded for every message, though only the mouse cases use it.
  const platform::Point point = platform::PointFromLParam(lParam);
  switch (message) {
    case msg::kClose:
      return OnClose();
    case msg::kEraseBackground:
      // Reported as handled; OnPaint fills the whole background itself on every frame.
      return 1;
    case msg::kMouseMove:
      // Tells the lists whether the left button is held during the move.
      m_lists.MouseMove(point.x, point.y, (wParam & platform::kMkLButton) != 0);
      return 0;
    case msg::kLButtonDown:
      return m_lists.LButtonDown(point.x, point.y);
    case msg::kLButtonUp:
      return m_lists.LButtonUp(point.x, point.y);
    default:
      return 0;
  }
}

LResult SkinMessageBox::OnCommand(WParam wParam, LParam lParam) {
  const int id = platform::LowWord(wParam);
  switch (id) {
    // The clicked id becomes the result. Because kIdBoxResult is also the starting value, that
    // case leaves Result() unchanged.
    case kIdBoxResult:
    case kIdBoxFirstButton:
    case kIdBoxSecondButton:
      m_result.store(id);
      CloseBox();
      return 1;
    // Closing or cancelling keeps whatever result was stored before.
    case kIdBoxClose:
    case kIdBoxCancel:
      CloseBox();
      return 1;
    default:
      return CommonDlg::OnCommand(wParam, lParam);
  }
}

// Closing is a close request to the box; left unhandled (OnClose answers 0)
// it becomes the cancel command that ends the dialog, as a dialog's default
// handling of a close request does.
void SkinMessageBox::CloseBox() {
  // Before the box has a window there is nothing to send the close to.
  if (m_window == nullptr) return;
  if (m_window->SendMessage(msg::kClose, 0, 0) == 0) {
    // Posted rather than sent, so the cancel is handled after the current command handler has
    // returned.
    m_window->PostMessage(msg::kCommand, platform::MakeWParam(platform::kIdCancel, 0), 0);
  }
}

LResult SkinMessageBox::OnClose() {
  StopPaintThread();
  return 0;
}

void SkinMessageBox::StopPaintThread() {
  m_closing.store(true);
  // A thread joining itself throws std::system_error. OnPaint and OnClose can run on the paint
  // thread, so in that case only the flag is set.
  if (m_paintThread.joinable() && m_paintThread.get_id() != std::this_thread::get_id()) m_paintThread.join();
}

void SkinMessageBox::OnPaint() {
  std::lock_guard lock(m_paintMutex);
  // The paint thread can run on after the window is gone, so a frame for a dead window is skipped.
  if (m_window == nullptr || !m_window->IsAlive()) return;
  const platform::Size client = m_window->ClientSize();
  // A window with no client area has nothing to draw.
  if (client.width <= 0 || client.height <= 0) return;
  platform::Canvas frame(kWidth, client.height, m_window->Scale());
  // Layers are drawn in order: white body, a 36-row title bar, then a 54-row bottom band. With a
  // 210-high client, the band covers rows 156 to 210.
  frame.FillSolidRect({0, 0, client.width, client.height}, kWhite);
  frame.FillSolidRect({0, 0, client.width, kTitleBarHeight}, kTitleBar);
  frame.FillSolidRect({0, client.height - kBottomBandHeight, client.width, client.height}, kBottomBand);
  // Controls are drawn over the background bands.
  m_lists.DrawAll(&frame);
  m_window->PresentRect(frame, {0, 0, kWidth, kHeight});
  m_framesPainted.fetch_add(1);
}

SkinMessageBox* CurrentSkinMessageBox() { return g_currentBox.load(); }

int RunSkinMessageBox(platform::Window* parent, const std::string& title, const std::string& message,
                      const std::string& buttonCaption) {
  auto box = std::make_unique<SkinMessageBox>();
  box->SetBoxTexts(title, message, buttonCaption, "");
  // Published before RunModal, so CurrentSkinMessageBox returns this box while it runs.
  g_currentBox.store(box.get());
  platform::DialogSpec spec;
  spec.clientSize = {SkinMessageBox::kWidth, SkinMessageBox::kHeight};
  spec.owner = parent;
  platform::Windows().RunModal(*box, spec);
  // Enter and Escape end the box without a close: its thread may still run.
  box->StopPaintThread();
  // Cleared before the box is freed.
  g_currentBox.store(nullptr);
  box.reset();
  // Returns kIdBoxResult, not box->Result().
  return kIdBoxResult;
}

int ShowSkinMessageBox(platform::Window* parent, const std::string& title, const std::string& message,
                       const std::string& buttonCaption) {
  // The headless system shows nothing, so the text goes to stderr. The caller gets the same value
  // a shown box returns.
  if (platform::Windows().Name() == "headless") {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return kIdBoxResult;
  }
  return RunSkinMessageBox(parent, title, message, buttonCaption);
}

}  // namespace orvane
