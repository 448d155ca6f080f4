#include "ui/InfoViewDlg.h"

#include <cstdio>
#include <memory>

#include <filesystem>

#include "app/Log.h"
#include "download/IDownloader.h"
#include "platform/Clock.h"
#include "platform/IniReader.h"
#include "platform/KnownFolders.h"
#include "platform/WindowSystem.h"

namespace orvane {
namespace {

constexpr std::uint32_t kRefreshEveryMs = 1000;
// Template 189: 803 × 410 dialog units in an 8-point dialog font, whose
// dialog units are 1.5 × 1.625 pixels at 96 DPI.
constexpr platform::Size kTemplateSize{803 * 3 / 2, 410 * 13 / 8};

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

InfoViewDlg::Row SegmentRow(const DownloadItem& item) {
  InfoViewDlg::Row row;
  char text[128];
  std::snprintf(text, sizeof text, "%d", item.id);
  row[0] = text;
  const std::uint32_t start = item.rangeStart;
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

std::unique_ptr<InfoViewDlg>& InfoViewInstance() {
  static std::unique_ptr<InfoViewDlg> view;
  return view;
}

}  // namespace

LResult InfoViewDlg::OnInitDialog(platform::Window& window) {
  CommonDlg::OnInitDialog(window);
  window.SetTitle("Info View");
  {
    std::lock_guard lock(m_mutex);
    m_rows.clear();
  }
  ShowTable(true);
  return 1;
}

LResult InfoViewDlg::DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == platform::msg::kCommand) {
    if (wParam == static_cast<WParam>(kInfoButtonId)) ShowTable(true);
    if (wParam == static_cast<WParam>(kLogButtonId)) ShowTable(false);
  }
  return CommonDlg::DialogProc(window, message, wParam, lParam);
}

void InfoViewDlg::ShowTable(bool table) { m_tableShown.store(table); }

int InfoViewDlg::Refresh(const DownloadStatus* status) {
  const std::uint32_t now = platform::GetTickCount32();
  if (now - m_lastRefresh.load() < kRefreshEveryMs) return 1;
  if (status != nullptr) {
    std::vector<Row> rows;
    std::uint32_t total = 0;
    for (const auto& [id, item] : status->items) {  // ascending segment id
      rows.push_back(SegmentRow(item));
      if (item.state.load() == kItemRunning) total += item.speed.load();
    }
    Row totalRow;
    totalRow[0] = "Total Speed:";
    totalRow[1] = FormatSize(total);
    rows.push_back(totalRow);
    std::lock_guard lock(m_mutex);
    m_rows = std::move(rows);
  }
  m_lastRefresh.store(now);
  return 1;
}

int InfoViewDlg::AppendLogLine(const std::string& line) {
  std::lock_guard lock(m_mutex);
  m_lines.push_back(line);
  return 1;
}

std::vector<InfoViewDlg::Row> InfoViewDlg::SegmentRows() const {
  std::lock_guard lock(m_mutex);
  return m_rows;
}

std::vector<std::string> InfoViewDlg::LogLines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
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

int ShowInfoViewIfEnabled() {
  const std::string settings = platform::DocumentsFolder() + "/LumDebugConfig.ini";
  std::error_code error;
  if (!std::filesystem::exists(settings, error)) return 1;
  if (platform::ReadIniInt(settings, "root", "show_info_view", 0) != 1) return 1;
  if (InfoViewInstance() != nullptr) return 1;
  InfoViewInstance() = std::make_unique<InfoViewDlg>();
  platform::WindowSystem& windows = platform::Windows();
  platform::DialogSpec spec;
  spec.clientSize = kTemplateSize;
  spec.title = "Dialog";
  spec.visible = false;
  platform::Window* window = windows.CreateModeless(*InfoViewInstance(), spec);
  if (window == nullptr) return 1;
  const platform::Rect rect = window->WindowRect();
  const platform::Size screen = windows.ScreenSize();
  window->SetPosition({screen.width / 2 - rect.right / 2, screen.height / 2 - rect.bottom / 2});
  window->Show();
  GetLog().SetSink(&AddLogLine);
  return 1;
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
