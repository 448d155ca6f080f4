// The download information view: the size texts, the segment table built from
// a status snapshot at most once a second, the total speed row, the two pages,
// and opening the view from the debug settings with the log's lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Log.h"
#include "download/IDownloader.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/TempHome.h"
#include "ui/InfoViewDlg.h"

namespace orvane {
namespace {

std::atomic<std::uint32_t> g_now{0};
std::uint32_t Now() { return g_now.load(); }

class InfoViewTest : public ::testing::Test {
 protected:
  InfoViewTest() { platform::SetTickSource(&Now); }
  ~InfoViewTest() override { platform::SetTickSource(nullptr); }

  static DownloadStatus Snapshot(std::uint32_t firstPosition) {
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

  test::TempHome home;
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

TEST_F(InfoViewTest, SegmentRowsInIdOrderWithTheTotalOfRunningSegments) {
  InfoViewDlg view;
  g_now = 5000;
  const DownloadStatus s1 = Snapshot(1048576);
  view.Refresh(&s1);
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
}

TEST_F(InfoViewTest, RefreshesAtMostOnceASecond) {
  InfoViewDlg view;
  g_now = 10000;
  const DownloadStatus s2 = Snapshot(1000);
  view.Refresh(&s2);
  const auto first = view.SegmentRows();
  g_now = 10500;  // 500 ms later: unchanged
  const DownloadStatus s3 = Snapshot(900000);
  view.Refresh(&s3);
  EXPECT_EQ(view.SegmentRows(), first);
  g_now = 11000;  // a second after the first: rebuilt
  const DownloadStatus s4 = Snapshot(900000);
  view.Refresh(&s4);
  EXPECT_NE(view.SegmentRows(), first);
  EXPECT_EQ(view.SegmentRows()[0][3], "878.91KB");
}

TEST_F(InfoViewTest, NoSegmentsLeaveOnlyTheTotalRow) {
  InfoViewDlg view;
  g_now = 2000;
  DownloadStatus empty;
  view.Refresh(&empty);
  ASSERT_EQ(view.SegmentRows().size(), 1u);
  EXPECT_EQ(view.SegmentRows()[0][0], "Total Speed:");
  EXPECT_EQ(view.SegmentRows()[0][1], "0Byte");
  // Without a snapshot only the refresh time moves.
  g_now = 4000;
  view.Refresh(nullptr);
  g_now = 4500;
  view.Refresh(&empty);
  EXPECT_EQ(view.SegmentRows().size(), 1u);
}

TEST_F(InfoViewTest, OpensFromTheDebugSettingsAndListsLogLines) {
  platform::HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope(system);
  const std::string documents = platform::DocumentsFolder();
  std::filesystem::create_directories(documents);
  const std::string ini = documents + "/LumDebugConfig.ini";
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);  // no settings file
  EXPECT_EQ(GetInfoView(), nullptr);
  std::ofstream(ini) << "[root]\nshow_info_view=2\n";
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);
  EXPECT_EQ(GetInfoView(), nullptr);
  EXPECT_EQ(AddLogLine("before"), 1);  // no view: nothing happens
  std::ofstream(ini) << "[root]\nshow_info_view=1\n";
  EXPECT_EQ(ShowInfoViewIfEnabled(), 1);
  InfoViewDlg* view = GetInfoView();
  ASSERT_NE(view, nullptr);
  platform::HeadlessWindow* window = system.TopWindow();
  ASSERT_NE(window, nullptr);
  system.ProcessPending();
  EXPECT_EQ(window->Title(), "Info View");
  EXPECT_TRUE(window->IsVisible());
  EXPECT_TRUE(view->SegmentTableShown());

  // Log lines from any thread, in order.
  std::thread writer([] { AddLogLine("from a worker"); });
  writer.join();
  AddLogLine("from the window thread");
  EXPECT_EQ(view->LogLines(), (std::vector<std::string>{"from a worker", "from the window thread"}));

  window->InjectCommand(InfoViewDlg::kLogButtonId);
  system.ProcessPending();
  EXPECT_FALSE(view->SegmentTableShown());
  window->InjectCommand(InfoViewDlg::kInfoButtonId);
  system.ProcessPending();
  EXPECT_TRUE(view->SegmentTableShown());
  GetLog().SetSink(nullptr);
}

}  // namespace
}  // namespace orvane
