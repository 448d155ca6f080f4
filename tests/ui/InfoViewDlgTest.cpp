// The download information view: the size texts, the segment table built from
// a status snapshot at most once a second and shown in the window's list view,
// the total speed row, the two pages, log lines from any thread reaching the
// log list on the window thread, and opening the view from the debug settings.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "download/IDownloader.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/TempHome.h"
#include "ui/InfoViewDlg.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::ListView;

std::atomic<std::uint32_t> g_now{0};
std::uint32_t Now() { return g_now.load(); }

// Three segments: two running (1025 and 1048577 bytes/s), one failed.
DownloadStatus Snapshot(std::uint32_t firstPosition) {
  DownloadStatus status;
  auto add = [&](int id, std::uint32_t start, std::uint32_t position, std::uint32_t end, std::uint32_t speed,
                 int state, const char* url) {
    DownloadItem& item = status.items[id];
    item.id = id;
    item.rangeStart = start;
    item.position = position;
    item.end = end;
    item.speed = speed;
    item.state = state;
    item.url = url;
  };
  add(2, 2097152, 2097152 + 1024, 4194303, 1048577, kItemRunning, "http://m2.example/pkg.exe");
  add(1, 0, firstPosition, 2097151, 1025, kItemRunning, "http://m1.example/pkg.exe");
  add(3, 4194304, 4194304 + 4000, 6291455, 99999, kItemFailed, "http://m3.example/pkg.exe");
  return status;
}

ListView::Row AsListRow(const InfoViewDlg::Row& row) { return ListView::Row(row.begin(), row.end()); }

// The view in a headless window of its own, on the program clock's tick source.
class InfoViewTest : public ::testing::Test {
 protected:
  InfoViewTest() { platform::SetTickSource(&Now); }
  ~InfoViewTest() override {
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    platform::SetTickSource(nullptr);
  }

  void Open() {
    platform::DialogSpec spec;
    spec.clientSize = InfoViewDlg::TemplateSize();
    spec.caption = true;
    window = static_cast<HeadlessWindow*>(system.CreateModeless(view, spec));
    ASSERT_NE(window, nullptr);
    system.ProcessPending();
    table = window->GetListView(InfoViewDlg::kSegmentTableId);
    logList = window->GetListBox(InfoViewDlg::kLogListId);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(logList, nullptr);
  }

  test::TempHome home;
  platform::HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  InfoViewDlg view;
  HeadlessWindow* window = nullptr;
  ListView* table = nullptr;
  platform::ListBox* logList = nullptr;
};

TEST(FormatSize, Table) {
  const struct {
    std::uint32_t bytes;
    const char* text;
  } rows[] = {{0, "0Byte"},          {1024, "1024Byte"},        {1025, "1.00KB"},
              {1048576, "1024.00KB"}, {1048577, "1.00MB"},        {20377688, "19.43MB"},
              {4294967295u, "4096.00MB"}};
  for (const auto& r : rows) EXPECT_EQ(FormatSize(r.bytes), r.text) << r.bytes;
}

TEST_F(InfoViewTest, OpensWithTheEightColumnsAndTheTablePage) {
  Open();
  EXPECT_EQ(window->Title(), "Info View");
  EXPECT_EQ(window->ClientSize(), (platform::Size{1205, 666}));
  const std::vector<ListView::Column> expected{{"Num", 100},    {"Start", 100}, {"End", 100},    {"Current", 100},
                                               {"Rate", 50},    {"Speed", 100}, {"Status", 150}, {"Url", 450}};
  EXPECT_EQ(table->Columns(), expected);
  EXPECT_EQ(table->RowCount(), 0);
  EXPECT_EQ(table->Bounds(), (platform::Rect{11, 73, 1194, 655}));
  EXPECT_EQ(logList->Bounds(), (platform::Rect{11, 70, 1194, 655}));
  EXPECT_TRUE(table->IsVisible());
  EXPECT_FALSE(logList->IsVisible());
}

TEST_F(InfoViewTest, SegmentRowsInIdOrderWithTheTotalOfRunningSegments) {
  Open();
  g_now = 5000;
  const DownloadStatus status = Snapshot(1048576);
  view.Refresh(&status);
  const std::vector<InfoViewDlg::Row> rows = view.SegmentRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (InfoViewDlg::Row{"1", "0Byte", "2.00MB", "1024.00KB", "50.00", "1.00KB/s", "E_Status_Runing",
                                       "http://m1.example/pkg.exe"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][3], "1024Byte");
  EXPECT_EQ(rows[1][5], "1.00MB/s");
  EXPECT_EQ(rows[2][0], "3");
  EXPECT_EQ(rows[2][6], "E_Status_Fail");
  // Running segments only: 1025 + 1048577 bytes per second.
  EXPECT_EQ(rows[3], (InfoViewDlg::Row{"Total Speed:", "1.00MB", "", "", "", "", "", ""}));

  // The window thread writes them into the list view.
  EXPECT_EQ(table->RowCount(), 0);
  system.ProcessPending();
  std::vector<ListView::Row> expected;
  for (const auto& row : rows) expected.push_back(AsListRow(row));
  EXPECT_EQ(table->Rows(), expected);
}

TEST_F(InfoViewTest, TwoRefreshesHalfASecondApartChangeTheTableOnce) {
  Open();
  g_now = 10000;
  const DownloadStatus first = Snapshot(1000);
  view.Refresh(&first);
  system.ProcessPending();
  const std::vector<ListView::Row> shown = table->Rows();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0][3], "1000Byte");

  g_now = 10500;  // 500 ms later: unchanged
  const DownloadStatus later = Snapshot(900000);
  view.Refresh(&later);
  system.ProcessPending();
  EXPECT_EQ(table->Rows(), shown);

  g_now = 11000;  // a second after the first: rebuilt
  view.Refresh(&later);
  system.ProcessPending();
  ASSERT_EQ(table->RowCount(), 4);
  EXPECT_EQ(table->Rows()[0][3], "878.91KB");
}

TEST_F(InfoViewTest, NoSegmentsLeaveOnlyTheTotalRow) {
  Open();
  g_now = 2000;
  DownloadStatus empty;
  view.Refresh(&empty);
  system.ProcessPending();
  EXPECT_EQ(table->Rows(), (std::vector<ListView::Row>{{"Total Speed:", "0Byte", "", "", "", "", "", ""}}));
  // Without a snapshot only the refresh time moves.
  g_now = 4000;
  view.Refresh(nullptr);
  g_now = 4500;
  const DownloadStatus status = Snapshot(1000);
  view.Refresh(&status);
  system.ProcessPending();
  EXPECT_EQ(table->RowCount(), 1);
}

TEST_F(InfoViewTest, TheButtonsSwitchBetweenTheTableAndTheLog) {
  Open();
  window->InjectClick({130, 50});  // "Log": (99, 39)-(174, 62)
  system.ProcessPending();
  EXPECT_FALSE(view.SegmentTableShown());
  EXPECT_FALSE(table->IsVisible());
  EXPECT_TRUE(logList->IsVisible());
  // A press on "Info" released elsewhere clicks nothing.
  window->InjectMouseDown({40, 50});
  window->InjectMouseUp({300, 300});
  system.ProcessPending();
  EXPECT_FALSE(view.SegmentTableShown());
  window->InjectClick({40, 50});  // "Info": (11, 39)-(86, 62)
  system.ProcessPending();
  EXPECT_TRUE(view.SegmentTableShown());
  EXPECT_TRUE(table->IsVisible());
  EXPECT_FALSE(logList->IsVisible());
  EXPECT_EQ(window->MoveDragsStarted(), 0) << "a plain dialog does not move by its body";
}

TEST_F(InfoViewTest, LogLinesFromOtherThreadsReachTheListOnTheWindowThread) {
  Open();
  std::thread first([&] {
    for (int i = 0; i < 50; ++i) view.AppendLogLine("first " + std::to_string(i));
  });
  std::thread second([&] {
    for (int i = 0; i < 50; ++i) view.AppendLogLine("second " + std::to_string(i));
  });
  first.join();
  second.join();
  // Nothing is in the list until the window's loop has run.
  EXPECT_EQ(logList->LineCount(), 0);
  system.ProcessPending();
  const std::vector<std::string> lines = logList->Lines();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(view.LogLines(), lines);
  // Each thread's lines in the order it wrote them.
  int nextFirst = 0;
  int nextSecond = 0;
  for (const std::string& line : lines) {
    if (line.rfind("first ", 0) == 0) EXPECT_EQ(line, "first " + std::to_string(nextFirst++));
    else EXPECT_EQ(line, "second " + std::to_string(nextSecond++));
  }
  EXPECT_EQ(nextFirst, 50);
}

TEST_F(InfoViewTest, NothingReachesAClosedView) {
  Open();
  window->InjectKey(HeadlessWindow::Key::kEscape);  // Escape ends the view
  system.ProcessPending();
  EXPECT_FALSE(window->IsAlive());
  view.AppendLogLine("after the close");
  g_now = 3000;
  const DownloadStatus status = Snapshot(1000);
  view.Refresh(&status);
  system.ProcessPending();
  EXPECT_EQ(logList->LineCount(), 0);
  EXPECT_EQ(table->RowCount(), 0);
  EXPECT_EQ(view.SegmentRows().size(), 4u);
}

TEST(InfoViewStartup, OpensFromTheDebugSettingsAndListsLaterLogLines) {
  test::TempHome home;
  platform::HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope(system);
  const std::string ini = platform::DocumentsFolder() + "/LumDebugConfig.ini";
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);  // no settings file
  EXPECT_EQ(GetInfoView(), nullptr);
  test::WriteWholeFile(ini, "[root]\nshow_info_view=2\n");
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);
  EXPECT_EQ(GetInfoView(), nullptr);
  EXPECT_EQ(AddLogLine("before"), 1);  // no view: nothing happens

  test::WriteWholeFile(ini, "[root]\nshow_info_view=1\n");
  WriteLog("logged before the view opened");
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);
  InfoViewDlg* view = GetInfoView();
  ASSERT_NE(view, nullptr);
  HeadlessWindow* window = system.TopWindow();
  ASSERT_NE(window, nullptr);
  system.ProcessPending();
  EXPECT_EQ(window->Title(), "Info View");
  EXPECT_TRUE(window->IsVisible());
  EXPECT_TRUE(view->SegmentTableShown());
  // Centred at initialisation, then placed with its right edge taken for its
  // width: x = 1920 / 2 - 1562 / 2, y = 1080 / 2 - 873 / 2.
  EXPECT_EQ(window->WindowRect(), platform::Rect::FromSize(179, 104, 1205, 666));

  // The log's lines from now on, from any thread, through the log's sink.
  std::thread writer([] { WriteLog("from a worker"); });
  writer.join();
  WriteLog("from the window thread");
  system.ProcessPending();
  EXPECT_EQ(view->LogLines(), (std::vector<std::string>{"from a worker", "from the window thread"}));
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);  // never a second view
  EXPECT_EQ(GetInfoView(), view);

  // Closed before its window system goes: later lines reach nothing.
  CloseInfoView();
  EXPECT_FALSE(window->IsAlive());
  WriteLog("after the close");
  system.ProcessPending();
  EXPECT_TRUE(view->LogLines().empty());
  GetLog().SetSink(nullptr);
}

}  // namespace
}  // namespace orvane
