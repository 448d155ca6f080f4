#pragma once
// The download information view: a diagnostic window for the people who build
// and test the installer, opened at start-up only when the debug settings ask
// for it. One page is a table with a row per download segment (and the total
// speed), refreshed at most once a second while the package downloads; the
// other lists every install-log line written since the view opened. Two
// buttons switch the pages.
//
// Threads: the view belongs to the window thread; RefreshSegments runs on the
// setup window's paint thread and AddLogLine on whichever thread logs. Both
// keep the rows under the view's mutex and have the window thread show them.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
  using Row = std::array<std::string, kColumnCount>;

  LResult OnInitDialog(platform::Window& window) override;
  LResult DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) override;

  // Rebuilds the table from `status` unless the last refresh is less than
  // 1000 ms ago on the program clock (null: only the refresh time moves). 1.
  int Refresh(const DownloadStatus* status);
  // Appends one line to the log list (any thread). 1.
  int AppendLogLine(const std::string& line);

  // What the pages hold now (any thread).
  std::vector<Row> SegmentRows() const;
  std::vector<std::string> LogLines() const;
  // Which page shows: true the segment table, false the log list.
  bool SegmentTableShown() const { return m_tableShown.load(); }

 private:
  void ShowTable(bool table);

  mutable std::mutex m_mutex;  // guards the rows and lines
  std::vector<Row> m_rows;
  std::vector<std::string> m_lines;
  std::atomic<std::uint32_t> m_lastRefresh{0};
  std::atomic<bool> m_tableShown{true};
};

// The column titles and widths (pixels) of the segment table.
const std::array<const char*, InfoViewDlg::kColumnCount>& SegmentColumnTitles();
const std::array<int, InfoViewDlg::kColumnCount>& SegmentColumnWidths();

// The process-wide view, or nullptr when it was never opened.
InfoViewDlg* GetInfoView();
// Opens the view beside the setup window when the debug settings file sets
// "show_info_view" to 1 (window thread, at start-up). Always 1.
int ShowInfoViewIfEnabled();
// The install log's line sink: appends `text` to the view's log list when the
// view exists. Always 1.
int AddLogLine(const char* text);
// The download page's hand-off: refreshes the view's segment table when the
// view exists. Always 1.
int RefreshSegments(const DownloadStatus* status);
// The table's size text: "1.00MB" above 1048576, "1.00KB" above 1024, else "1024Byte".
std::string FormatSize(std::uint32_t bytes);

}  // namespace orvane
