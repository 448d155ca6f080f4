#pragma once
// The download information view: a diagnostic window for the people who build
// and test the installer, opened at start-up only when the debug settings ask
// for it. A plain dialog with a caption: one page is a table with a row per
// download segment (and the total speed), refreshed at most once a second
// while the package downloads; the other lists every install-log line written
// since the view opened. Two buttons switch the pages.
//
// Threads: the view and its controls belong to the window thread.
// RefreshSegments runs on the setup window's paint thread and AddLogLine on
// whichever thread logs: both leave their rows or lines under the view's mutex
// and post a message, and the window thread writes them into the controls.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "ui/CommonDlg.h"

namespace orvane {

struct DownloadStatus;

class InfoViewDlg : public CommonDlg {
 public:
  static constexpr int kSegmentTableId = 1001;
  static constexpr int kLogListId = 1005;
  static constexpr int kInfoButtonId = 1006;
  static constexpr int kLogButtonId = 1007;
  static constexpr int kColumnCount = 8;
  // Posted to the view's window when new rows or lines wait for the controls.
  static constexpr std::uint32_t kShowRowsMessage = platform::msg::kUser + 1;
  static constexpr std::uint32_t kShowLinesMessage = platform::msg::kUser + 2;
  using Row = std::array<std::string, kColumnCount>;

  // The template's client size (803 × 410 dialog units) in pixels.
  static platform::Size TemplateSize();

  LResult OnInitDialog(platform::Window& window) override;
  LResult DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) override;
  LResult OnMessage(std::uint32_t message, WParam wParam, LParam lParam) override;
  void OnPaint() override;

  // Rebuilds the table from `status` unless the last refresh is less than
  // 1000 ms ago on the program clock (null: only the refresh time moves).
  // Any thread; the window thread shows the rows. 1.
  int Refresh(const DownloadStatus* status);
  // Appends one line to the log list once the view's window exists (any
  // thread; the window thread adds it). 1.
  int AppendLogLine(const std::string& line);

  // The rows of the last rebuild (any thread).
  std::vector<Row> SegmentRows() const;
  // The lines the log list shows (window thread).
  std::vector<std::string> LogLines() const;
  // Which page shows: true the segment table, false the log list.
  bool SegmentTableShown() const { return m_tableShown.load(); }

 private:
  void ShowTable(bool table);
  void PostOnce(std::atomic<bool>& posted, std::uint32_t message);
  void ShowRowsInTable();
  void ShowPendingLines();
  int ButtonAt(platform::Point point) const;

  mutable std::mutex m_mutex;  // guards the rows and the pending lines
  std::mutex m_windowMutex;    // held while posting to the window and while it goes
  std::vector<Row> m_rows;
  std::vector<std::string> m_pendingLines;
  std::atomic<std::uint32_t> m_lastRefresh{0};
  std::atomic<bool> m_tableShown{true};
  std::atomic<bool> m_rowsPosted{false};
  std::atomic<bool> m_linesPosted{false};
  // The window while it lives: set at the end of OnInitDialog, cleared on kDestroy.
  std::atomic<platform::Window*> m_shownOn{nullptr};
  // Window thread only.
  platform::ListView* m_table = nullptr;
  platform::ListBox* m_logList = nullptr;
  int m_pressedButton = 0;
};

// The column titles and widths (pixels) of the segment table.
const std::array<const char*, InfoViewDlg::kColumnCount>& SegmentColumnTitles();
const std::array<int, InfoViewDlg::kColumnCount>& SegmentColumnWidths();

// The process-wide view, or nullptr when it was never opened.
InfoViewDlg* GetInfoView();
// Opens the view when the debug settings file sets "show_info_view" to
// exactly 1, placed about the screen's middle, and makes AddLogLine the install
// log's line sink. Call once at start-up, on the window thread, after the
// window system has started and before the log is opened. Always 1.
int ShowInfoViewIfEnabled();
// Closes the view's window (window thread); call before the window system the
// view was opened on goes away. Later log lines and refreshes reach nothing,
// and the view is not opened again.
void CloseInfoView();
// The install log's line sink: appends `text` to the view's log list when the
// view exists (any thread). Always 1.
int AddLogLine(const char* text);
// The download page's hand-off: refreshes the view's segment table when the
// view exists. Always 1.
int RefreshSegments(const DownloadStatus* status);
// The table's size text: "1.00MB" above 1048576, "1.00KB" above 1024, else "1024Byte".
std::string FormatSize(std::uint32_t bytes);

}  // namespace orvane
