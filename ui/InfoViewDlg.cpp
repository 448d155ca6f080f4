/*
 * Shows download segments in a list view and log lines in a list box, switched by two painted
 * buttons; the view opens only when a debug setting is 1. Refresh and AppendLogLine store rows or
 * lines under m_mutex and post one custom message, which the window thread handles by copying them
 * into the controls. m_shownOn is set at the end of initialisation and cleared under m_windowMutex
 * on destroy; it gates every post. The single instance lives in a function-local unique_ptr.
 */
#include "ui/InfoViewDlg.h"

#include <cstdio>
#include <memory>

#include "core/Log.h"
#include "core/Startup.h"
#include "download/IDownloader.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"

namespace orvane {
namespace {

namespace msg = platform::msg;

constexpr std::uint32_t kRefreshEveryMs = 1000;

// Dialog units of the template's 8-point dialog font in pixels at 96 DPI:
// 1.5 horizontally, 1.625 vertically (MapDialogRect maps each edge).
platform::Rect DialogUnits(int x, int y, int width, int height) {
  // Example: x 7 maps to MulDiv(7,3,2) = 11 (10.5 rounds away from zero). The right edge is mapped
  // from x + width, so the pixel width comes from rounding both edges.
  return {MulDiv(x, 3, 2), MulDiv(y, 13, 8), MulDiv(x + width, 3, 2), MulDiv(y + height, 13, 8)};
}

// The template's controls.
const platform::Rect kGroupBox = DialogUnits(7, 7, 789, 396);
const platform::Rect kInfoButton = DialogUnits(7, 24, 50, 14);
const platform::Rect kLogButton = DialogUnits(66, 24, 50, 14);
const platform::Rect kTableRect = DialogUnits(7, 45, 789, 358);
const platform::Rect kLogListRect = DialogUnits(7, 43, 789, 360);

// The system colours a plain dialog is drawn in (COLORREF values).
constexpr platform::ColorRef kFaceColor{0xF0F0F0};
constexpr platform::ColorRef kEtchColor{0xDCDCDC};
constexpr platform::ColorRef kButtonFace{0xE1E1E1};
constexpr platform::ColorRef kButtonBorder{0xADADAD};
constexpr platform::ColorRef kPressedFace{0xF7E4CC};
constexpr platform::ColorRef kFocusBorder{0xD77800};
constexpr platform::ColorRef kTextColor{0x000000};

// An unknown state gives an empty Status cell, which ShowRowsInTable then leaves unset.
const char* SegmentStatusName(int state) {
  switch (state) {
    case 0:
      return "E_Status_Runing";
    case 1:
      return "E_Status_StopByDispatch";
    case 2:
      return "E_Status_Fail";
    case 3:
      return "E_Status_Succeed";
    default:
      return "";
  }
}

// Column 3 is the bytes done since the segment's start and column 4 the percentage of its range,
// with two decimals. Start 0, end 2000 and position 500 give "500Byte" and "25.00".
InfoViewDlg::Row SegmentRow(const DownloadItem& item) {
  InfoViewDlg::Row row;
  char text[128];
  std::snprintf(text, sizeof text, "%d", item.id);
  row[0] = text;
  const std::uint32_t start = item.rangeStart;
  // end, position, speed and state are each loaded once, so one row uses a single reading of each
  // value even while they change.
  const std::uint32_t end = item.end.load();
  const std::uint32_t current = item.position.load();
  row[1] = FormatSize(start);
  row[2] = FormatSize(end);
  row[3] = FormatSize(current - start);
  const float rate = static_cast<float>(current - start) * 100.0f / static_cast<float>(end - start);
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(rate));
  row[4] = text;
  std::snprintf(text, sizeof text, "%s/s", FormatSize(item.speed.load()).c_str());
  row[5] = text;
  row[6] = SegmentStatusName(item.state.load());
  row[7] = item.url;
  return row;
}

// A push button as a plain dialog draws it; the focused one has a blue border.
void PaintButton(platform::Canvas& canvas, const platform::Rect& rect, const char* text, bool pressed,
                 bool focused) {
  canvas.FillSolidRect(rect, focused ? kFocusBorder : kButtonBorder);
  const platform::Rect face{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  canvas.FillSolidRect(face, pressed ? kPressedFace : kButtonFace);
  platform::Rect textRect = rect;
  canvas.DrawText(text, textRect,
                  platform::text_format::kCenter | platform::text_format::kVCenter | platform::text_format::kSingleLine);
}

// A group box: an etched frame whose top line starts half a text line down,
// broken by the title.
void PaintGroupBox(platform::Canvas& canvas, const platform::Rect& rect, const char* title) {
  const int top = rect.top + 6;
  canvas.FillSolidRect({rect.left, top, rect.right, top + 1}, kEtchColor);
  canvas.FillSolidRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, kEtchColor);
  canvas.FillSolidRect({rect.left, top, rect.left + 1, rect.bottom}, kEtchColor);
  canvas.FillSolidRect({rect.right - 1, top, rect.right, rect.bottom}, kEtchColor);
  platform::Rect titleRect{rect.left + 9, rect.top, rect.right, rect.top + 13};
  // The first DrawText only measures (kCalcRect) and fits titleRect to the text. The band 2 pixels
  // wider on each side is filled with the face colour to break the top line, then the title is
  // drawn.
  canvas.DrawText(title, titleRect, platform::text_format::kCalcRect | platform::text_format::kSingleLine);
  canvas.FillSolidRect({titleRect.left - 2, rect.top, titleRect.right + 2, rect.top + 13}, kFaceColor);
  canvas.DrawText(title, titleRect, platform::text_format::kSingleLine);
}

// One view per process, created by ShowInfoViewIfEnabled and reset only when its window fails to
// open.
std::unique_ptr<InfoViewDlg>& InfoViewInstance() {
  static std::unique_ptr<InfoViewDlg> view;
  return view;
}

}  // namespace

platform::Size InfoViewDlg::TemplateSize() {
  // 803 by 410 dialog units give a 96-DPI client size of 1205 by 666 pixels.
  const platform::Rect rect = DialogUnits(0, 0, 803, 410);
  return {rect.Width(), rect.Height()};
}

LResult InfoViewDlg::OnInitDialog(platform::Window& window) {
  // The base runs first because it stores m_window, which ShowTable needs in order to invalidate.
  CommonDlg::OnInitDialog(window);
  window.SetTitle("Info View");
  m_table = &window.CreateListView(kTableRect, kSegmentTableId);
  m_logList = &window.CreateListBox(kLogListRect, kLogListId);
  const auto& titles = SegmentColumnTitles();
  const auto& widths = SegmentColumnWidths();
  for (int i = 0; i < kColumnCount; ++i) m_table->InsertColumn(i, titles[i], widths[i]);
  m_table->DeleteAllRows();
  ShowTable(true);
  // Published last, so no other thread posts rows or lines before both controls exist.
  m_shownOn.store(&window);
  return 1;
}

LResult InfoViewDlg::DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case msg::kCommand:
      // wParam is compared whole; SendCommand puts the id in the low word with a zero high word.
      if (wParam == static_cast<WParam>(kInfoButtonId)) ShowTable(true);
      if (wParam == static_cast<WParam>(kLogButtonId)) ShowTable(false);
      break;
    case kShowRowsMessage:
      ShowRowsInTable();
      return 1;
    case kShowLinesMessage:
      ShowPendingLines();
      return 1;
    case msg::kDestroy: {
      // Once this holds, no other thread posts to the window any more.
      std::lock_guard lock(m_windowMutex);
      m_shownOn.store(nullptr);
      // With the controls cleared, a show message that is still queued finds nullptr and does
      // nothing.
      m_table = nullptr;
      m_logList = nullptr;
      break;
    }
    default:
      break;
  }
  return CommonDlg::DialogProc(window, message, wParam, lParam);
}

// The two buttons: a press takes the mouse (the view is not moved by its
// body, having a caption); the release over the pressed button clicks it.
LResult InfoViewDlg::OnMessage(std::uint32_t message, WParam, LParam lParam) {
  if (message == msg::kLButtonDown) {
    m_pressedButton = ButtonAt(platform::PointFromLParam(lParam));
    if (m_window != nullptr) m_window->Invalidate();
    return 1;
  }
  if (message == msg::kLButtonUp) {
    const int pressed = m_pressedButton;
    m_pressedButton = 0;
    if (m_window != nullptr) m_window->Invalidate();
    // Clicks only when the release lands on the button that was pressed; a release elsewhere only
    // clears the pressed look.
    if (pressed != 0 && ButtonAt(platform::PointFromLParam(lParam)) == pressed) SendCommand(pressed);
    return 1;
  }
  return 0;
}

int InfoViewDlg::ButtonAt(platform::Point point) const {
  if (kInfoButton.Contains(point)) return kInfoButtonId;
  if (kLogButton.Contains(point)) return kLogButtonId;
  return 0;
}

void InfoViewDlg::OnPaint() {
  if (m_window == nullptr) return;
  const platform::Size size = m_window->ClientSize();
  platform::Canvas frame(size.width, size.height, m_window->Scale());
  frame.Clear(kFaceColor.ToPixel());
  frame.SetFont(CreateUiFont(8, FontUnit::Points, "MS Shell Dlg"));
  frame.SetTextColor(kTextColor);
  PaintGroupBox(frame, kGroupBox, "Info :");
  const bool table = m_tableShown.load();
  // The focused border marks the page shown: Info while the table is visible, Log otherwise.
  PaintButton(frame, kInfoButton, "Info", m_pressedButton == kInfoButtonId, table);
  PaintButton(frame, kLogButton, "Log", m_pressedButton == kLogButtonId, !table);
  m_window->Present(frame);
}

void InfoViewDlg::ShowTable(bool table) {
  m_tableShown.store(table);
  if (m_table != nullptr) m_table->SetVisible(table);
  if (m_logList != nullptr) m_logList->SetVisible(!table);
  if (m_window != nullptr) m_window->Invalidate();
}

// posted stays true from a successful post until the handler clears it, so a burst of calls posts
// at most one message. A failed post resets it so the next call retries. m_windowMutex makes the
// load and the post one step against the destroy handler.
void InfoViewDlg::PostOnce(std::atomic<bool>& posted, std::uint32_t message) {
  std::lock_guard lock(m_windowMutex);
  platform::Window* window = m_shownOn.load();
  if (window == nullptr || posted.exchange(true)) return;
  if (!window->PostMessage(message, 0, 0)) posted.store(false);
}

int InfoViewDlg::Refresh(const DownloadStatus* status) {
  const std::uint32_t now = platform::GetTickCount32();
  // Unsigned subtraction keeps the 1000 ms throttle correct across the tick counter's wrap.
  if (now - m_lastRefresh.load() < kRefreshEveryMs) return 1;
  if (status != nullptr) {
    std::vector<Row> rows;
    std::uint32_t total = 0;
    for (const auto& [id, item] : status->items) {  // ascending segment id
      rows.push_back(SegmentRow(item));
      if (item.state.load() == kItemRunning) total += item.speed.load();
    }
    Row totalRow;
    // The total row fills only columns 0 and 1; ShowRowsInTable skips the empty cells.
    totalRow[0] = "Total Speed:";
    totalRow[1] = FormatSize(total);
    rows.push_back(totalRow);
    {
      std::lock_guard lock(m_mutex);
      m_rows = std::move(rows);
    }
    PostOnce(m_rowsPosted, kShowRowsMessage);
  }
  // The time is recorded even when status is null, so a null call also delays the next refresh by
  // a second.
  m_lastRefresh.store(now);
  return 1;
}

// Rows are written as the list-view messages write them: the first column
// with the insert, the others one text at a time (window thread).
void InfoViewDlg::ShowRowsInTable() {
  // Cleared before the rows are read, so rows stored after this point post a fresh message instead
  // of being missed.
  m_rowsPosted.store(false);
  if (m_table == nullptr) return;
  const std::vector<Row> rows = SegmentRows();
  // The table is rebuilt from scratch, showing only the latest rows stored by Refresh.
  m_table->DeleteAllRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = m_table->InsertRow(static_cast<int>(i), rows[i][0]);
    for (int column = 1; column < kColumnCount; ++column) {
      if (!rows[i][column].empty()) m_table->SetText(row, column, rows[i][column]);
    }
  }
}

int InfoViewDlg::AppendLogLine(const std::string& line) {
  // Lines that arrive before the window is shown or after it is destroyed are dropped, not queued.
  if (m_shownOn.load() == nullptr) return 1;
  {
    std::lock_guard lock(m_mutex);
    m_pendingLines.push_back(line);
  }
  PostOnce(m_linesPosted, kShowLinesMessage);
  return 1;
}

void InfoViewDlg::ShowPendingLines() {
  // Cleared before the swap, as in ShowRowsInTable; the swap empties the queue, and AddLine then
  // runs without the lock.
  m_linesPosted.store(false);
  std::vector<std::string> lines;
  {
    std::lock_guard lock(m_mutex);
    lines.swap(m_pendingLines);
  }
  if (m_logList == nullptr) return;
  for (const std::string& line : lines) m_logList->AddLine(line);
}

std::vector<InfoViewDlg::Row> InfoViewDlg::SegmentRows() const {
  std::lock_guard lock(m_mutex);
  return m_rows;
}

std::vector<std::string> InfoViewDlg::LogLines() const {
  platform::Window* window = m_shownOn.load();
  platform::ListBox* list = window != nullptr ? window->GetListBox(kLogListId) : nullptr;
  return list != nullptr ? list->Lines() : std::vector<std::string>();
}

const std::array<const char*, InfoViewDlg::kColumnCount>& SegmentColumnTitles() {
  static const std::array<const char*, InfoViewDlg::kColumnCount> titles{"Num",   "Start",  "End",    "Current",
                                                                        "Rate", "Speed", "Status", "Url"};
  return titles;
}

const std::array<int, InfoViewDlg::kColumnCount>& SegmentColumnWidths() {
  static const std::array<int, InfoViewDlg::kColumnCount> widths{100, 100, 100, 100, 50, 100, 150, 450};
  return widths;
}

InfoViewDlg* GetInfoView() { return InfoViewInstance().get(); }

// The placement takes the window's right edge for its width, as the view has
// always done: the view sits about the middle of the screen, a little left
// of it once the window has been centred at initialisation.
int ShowInfoViewIfEnabled() {
  // A second call while a view instance exists does nothing; every path returns 1.
  if (ReadDebugSetting("show_info_view") != 1) return 1;
  if (InfoViewInstance() != nullptr) return 1;
  InfoViewInstance() = std::make_unique<InfoViewDlg>();
  platform::WindowSystem& windows = platform::Windows();
  platform::DialogSpec spec;
  spec.clientSize = InfoViewDlg::TemplateSize();
  spec.title = "Dialog";
  spec.visible = false;
  spec.caption = true;
  platform::Window* window = windows.CreateModeless(*InfoViewInstance(), spec);
  if (window == nullptr) {
    // Dropping the instance lets a later call try again.
    InfoViewInstance().reset();
    return 1;
  }
  const platform::Rect rect = window->WindowRect();
  const platform::Size screen = windows.ScreenSize();
  // Example: a 1920-pixel-wide screen and rect.right 1500 give x = 960 − 750 = 210.
  window->SetPosition({screen.width / 2 - rect.right / 2, screen.height / 2 - rect.bottom / 2});
  window->Show();
  // The log is routed to AddLogLine only once the window is shown.
  GetLog().SetSink(&AddLogLine);
  return 1;
}

void CloseInfoView() {
  InfoViewDlg* view = GetInfoView();
  platform::Window* window = view != nullptr ? view->GetWindow() : nullptr;
  // The instance is kept, so ShowInfoViewIfEnabled will not open another view.
  if (window != nullptr && window->IsAlive()) window->Destroy();
}

int AddLogLine(const char* text) {
  InfoViewDlg* view = GetInfoView();
  if (view != nullptr && text != nullptr) view->AppendLogLine(text);
  return 1;
}

int RefreshSegments(const DownloadStatus* status) {
  if (InfoViewDlg* view = GetInfoView()) view->Refresh(status);
  return 1;
}

// The thresholds are strict: 1024 prints "1024Byte", 1048576 prints "1024.00KB", and 1536 gives
// "1.50KB".
std::string FormatSize(std::uint32_t bytes) {
  char text[64];
  if (bytes > 1048576u) {
    std::snprintf(text, sizeof text, "%.2fMB", bytes / 1048576.0);
  } else if (bytes > 1024u) {
    std::snprintf(text, sizeof text, "%.2fKB", bytes / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%uByte", bytes);
  }
  return text;
}

}  // namespace orvane
