/*
 * Tests the headless window system. Dialogs are run with RunModal or made with CreateModeless on a
 * HeadlessWindowSystem. Their procedure is a Recorder, which logs each message and its thread and
 * answers through a handler the test can set. Input is injected with the Inject calls and reaches
 * the procedure when ProcessPending or a modal run delivers it; the test then filters the log by
 * message kind. Timers follow the program clock, which ScopedProgramClock swaps for a scaled clock
 * so that seconds pass in milliseconds. Other threads post, send and present to show where the
 * work lands, and controls, screenshots, message boxes and the folder chooser are checked through
 * the headless system's own state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "platform/headless/HeadlessListBox.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/platform/GeometryPrint.h"
#include "tests/support/TempHome.h"

namespace orvane::platform {
namespace {

// One delivered message compared field by field with the defaulted ==, so expected sequences can
// be written as brace lists.
struct Received {
  std::uint32_t message;
  WParam wParam;
  LParam lParam;
  friend bool operator==(const Received&, const Received&) = default;
};

// A dialog procedure that records what reaches it and answers through `handler`.
class Recorder : public DialogProcedure {
 public:
  // Optional; while it is empty every message is answered with 0.
  std::function<LResult(Window&, std::uint32_t, WParam, LParam)> handler;

  LResult HandleMessage(Window& window, std::uint32_t message, WParam wParam, LParam lParam) override {
    {
      // The loop thread may log while the test thread reads, so both vectors are updated together
      // under the mutex.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.push_back({message, wParam, lParam});
      m_threads.push_back(std::this_thread::get_id());
    }
    return handler ? handler(window, message, wParam, lParam) : 0;
  }

  // Returns a copy, so callers iterate without holding the lock.
  std::vector<Received> All() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }
  // The messages of the given kinds, in order.
  std::vector<Received> Of(std::initializer_list<std::uint32_t> kinds) const {
    std::vector<Received> out;
    // Keeps the order of arrival and only filters by kind.
    for (const Received& r : All())
      if (std::find(kinds.begin(), kinds.end(), r.message) != kinds.end()) out.push_back(r);
    return out;
  }
  std::vector<std::uint32_t> Messages() const {
    std::vector<std::uint32_t> out;
    for (const Received& r : All()) out.push_back(r.message);
    return out;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
  }
  // Called after setup so that only the messages of the step under test are compared.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_threads.clear();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Received> m_received;
  std::vector<std::thread::id> m_threads;
};

// Builds the kCommand message expected for a control id and notification code, with lParam 0, e.g.
// Command(1618, kEditChange).
Received Command(int id, int code = 0) { return {msg::kCommand, MakeWParam(id, code), 0}; }

class HeadlessWindowTest : public ::testing::Test {
 protected:
  // Each call makes a new modeless window run by the fixture's recorder; the static_cast relies on
  // the headless system handing out HeadlessWindow objects.
  HeadlessWindow& Modeless(Size size = {200, 100}) {
    Window* window = system.CreateModeless(proc, {size, "test", true});
    return *static_cast<HeadlessWindow*>(window);
  }

  HeadlessWindowSystem system;
  Recorder proc;
};

TEST_F(HeadlessWindowTest, ModalRunDeliversTheFirstMessagesAndEndsWithEndDialogsResult) {
  // Posting kUser from kInitDialog shows that the running loop dispatches posted messages; kUser
  // then ends the run with 42.
  proc.handler = [](Window& w, std::uint32_t m, WParam, LParam) -> LResult {
    if (m == msg::kInitDialog) w.PostMessage(msg::kUser, 0, 0);
    if (m == msg::kUser) w.EndDialog(42);
    return 0;
  };
  EXPECT_EQ(system.RunModal(proc, {{300, 200}, "Modal", true}), 42);
  std::vector<std::uint32_t> seen = proc.Messages();
  // At least kCreate, kInitDialog, kShowWindow and kDestroy, with kUser somewhere between them.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], msg::kCreate);
  EXPECT_EQ(seen[1], msg::kInitDialog);
  EXPECT_EQ(seen.back(), msg::kDestroy);
  EXPECT_THAT(seen, ::testing::Contains(msg::kShowWindow));
  EXPECT_EQ(system.TopWindow(), nullptr);
}

TEST_F(HeadlessWindowTest, EndDialogDuringInitDialogNeverShowsTheWindow) {
  proc.handler = [](Window& w, std::uint32_t m, WParam, LParam) -> LResult {
    // Ending inside kInitDialog makes the run return 5 with exactly create, init and destroy
    // logged, so kShowWindow never comes.
    if (m == msg::kInitDialog) w.EndDialog(5);
    return 0;
  };
  EXPECT_EQ(system.RunModal(proc, {{10, 10}, "", true}), 5);
  EXPECT_EQ(proc.Messages(), (std::vector<std::uint32_t>{msg::kCreate, msg::kInitDialog, msg::kDestroy}));
}

TEST_F(HeadlessWindowTest, NestedModalRunsReturnInTurn) {
  Recorder inner;
  inner.handler = [](Window& w, std::uint32_t m, WParam, LParam) -> LResult {
    if (m == msg::kInitDialog) w.PostMessage(msg::kUser, 0, 0);
    if (m == msg::kUser) w.EndDialog(2);
    return 0;
  };
  LResult innerResult = -1;
  proc.handler = [&](Window& w, std::uint32_t m, WParam, LParam) -> LResult {
    if (m == msg::kInitDialog) w.PostMessage(msg::kUser, 0, 0);
    if (m == msg::kUser) {
      // An inner modal loop runs inside the outer procedure and must return 2 before the outer run
      // can end with 1.
      innerResult = system.RunModal(inner, {{10, 10}, "inner", true});
      w.EndDialog(1);
    }
    return 0;
  };
  EXPECT_EQ(system.RunModal(proc, {{10, 10}, "outer", true}), 1);
  EXPECT_EQ(innerResult, 2);
}

TEST_F(HeadlessWindowTest, AnOwnerTakesNoInputWhileItsModalDialogRuns) {
  HeadlessWindow& owner = Modeless();
  // Pending creation messages are delivered and the log cleared, so only what happens during the
  // modal run counts.
  system.ProcessPending();
  proc.Clear();
  Recorder box;
  box.handler = [&](Window& w, std::uint32_t m, WParam, LParam) -> LResult {
    if (m == msg::kInitDialog) {
      // While the box runs, the owner refuses the injected click, key and close, but the posted
      // message still reaches it, so its log afterwards holds kUser alone.
      EXPECT_FALSE(owner.TakesInput());
      owner.InjectClick({5, 5});
      owner.InjectKey(HeadlessWindow::Key::kEscape);
      owner.InjectClose();
      owner.PostMessage(msg::kUser, 0, 0);  // messages still arrive
      w.PostMessage(msg::kUser, 0, 0);
    }
    if (m == msg::kUser) w.EndDialog(1628);
    return 0;
  };
  // The fourth field names the owner that the modal run takes input from.
  EXPECT_EQ(system.RunModal(box, {{420, 210}, "box", true, &owner}), 1628);
  EXPECT_EQ(proc.Messages(), (std::vector<std::uint32_t>{msg::kUser}));
  // Input comes back once the modal run ends, and the next click is delivered.
  EXPECT_TRUE(owner.TakesInput());
  owner.InjectClick({5, 5});
  system.ProcessPending();
  EXPECT_EQ(proc.Of({msg::kLButtonDown}).size(), 1u);
}

TEST_F(HeadlessWindowTest, EnterAndEscapeArriveAsCommandsOneAndTwo) {
  HeadlessWindow& w = Modeless();
  proc.Clear();
  // Enter and Escape become kIdOk and kIdCancel commands, in the order injected and ahead of the
  // injected command 1615.
  w.InjectKey(HeadlessWindow::Key::kEnter);
  w.InjectKey(HeadlessWindow::Key::kEscape);
  w.InjectCommand(1615);
  system.ProcessPending();
  EXPECT_EQ(proc.Of({msg::kCommand}), (std::vector<Received>{Command(kIdOk), Command(kIdCancel), Command(1615)}));
}

TEST_F(HeadlessWindowTest, CloseLeftUnhandledBecomesCancel) {
  struct Case {
    LResult closeResult;
    std::vector<Received> commands;
  };
  // A procedure that returns 0 for kClose leaves it unhandled, and a kIdCancel command follows;
  // returning 1 handles it and no command follows.
  for (const Case& c : {Case{0, {Command(kIdCancel)}}, Case{1, {}}}) {
    proc.handler = [&](Window&, std::uint32_t m, WParam, LParam) -> LResult { return m == msg::kClose ? c.closeResult : 0; };
    HeadlessWindow& w = Modeless();
    proc.Clear();
    w.InjectClose();
    system.ProcessPending();
    EXPECT_EQ(proc.Of({msg::kClose}).size(), 1u);
    EXPECT_EQ(proc.Of({msg::kCommand}), c.commands) << "close returned " << c.closeResult;
    // Destroyed so that the next case starts on a fresh window.
    w.Destroy();
  }
}

TEST_F(HeadlessWindowTest, InjectedMouseEventsCarryPointAndButtonState) {
  HeadlessWindow& w = Modeless();
  proc.Clear();
  w.InjectMouseMove({10, 20});
  w.InjectMouseDown({5, 6});
  // The x below zero and the y past the height must come back unchanged from PointFromLParam, as
  // the last check shows; wParam carries kMkLButton only while the button is down.
  w.InjectMouseMove({-3, 700});  // dragged outside: signed words
  w.InjectMouseUp({7, 8});
  w.InjectMouseMove({1, 2});
  system.ProcessPending();
  const std::vector<Received> expected = {
      {msg::kMouseMove, 0, MakeLParam(10, 20)},        {msg::kLButtonDown, kMkLButton, MakeLParam(5, 6)},
      {msg::kMouseMove, kMkLButton, MakeLParam(-3, 700)}, {msg::kLButtonUp, 0, MakeLParam(7, 8)},
      {msg::kMouseMove, 0, MakeLParam(1, 2)},
  };
  EXPECT_EQ(proc.Of({msg::kMouseMove, msg::kLButtonDown, msg::kLButtonUp}), expected);
  EXPECT_EQ(PointFromLParam(MakeLParam(-3, 700)), (Point{-3, 700}));
}

TEST_F(HeadlessWindowTest, AMoveDragMovesTheWindowAndHidesTheMouseFromTheDialog) {
  // Every press starts a move drag from its point in screen coordinates.
  proc.handler = [](Window& w, std::uint32_t m, WParam, LParam lp) -> LResult {
    if (m == msg::kLButtonDown) w.BeginMoveDrag(w.ClientToScreen(PointFromLParam(lp)));
    return 0;
  };
  HeadlessWindow& w = Modeless();
  // With the window at (100, 50), the press at client (10, 10) becomes screen (110, 60), the
  // recorded drag point.
  w.SetPosition({100, 50});
  system.ProcessPending();
  proc.Clear();
  w.InjectMouseDown({10, 10});
  // The move by (20, 5) during the drag moves the 200 x 100 window from (100, 50) to (120, 55);
  // the drag takes this move and the release, so only the later move to (40, 40) reaches the
  // procedure.
  w.InjectMouseMove({30, 15});
  w.InjectMouseUp({30, 15});
  w.InjectMouseMove({40, 40});
  system.ProcessPending();
  EXPECT_EQ(w.MoveDragsStarted(), 1);
  EXPECT_EQ(w.LastMoveDragPoint(), (Point{110, 60}));
  EXPECT_EQ(w.WindowRect(), (Rect{120, 55, 320, 155}));
  EXPECT_EQ(proc.Of({msg::kMouseMove, msg::kLButtonUp}),
            (std::vector<Received>{{msg::kMouseMove, 0, MakeLParam(40, 40)}}));
  // The last kMove reports the window's new position, (120, 55).
  EXPECT_EQ(proc.Of({msg::kMove}).back().lParam, MakeLParam(120, 55));
}

TEST_F(HeadlessWindowTest, TimersRunOnTheProgramClock) {
  // The program clock runs 1000 times as fast, so thirty 1000 ms intervals, 30 s of program time,
  // fit well within the 3 s real limit.
  ScaledClock fast(1000);
  ScopedProgramClock scoped(fast);
  int ticks = 0;
  std::uint32_t started = 0;
  proc.handler = [&](Window& w, std::uint32_t m, WParam wp, LParam) -> LResult {
    if (m == msg::kInitDialog) {
      started = GetTickCount32();
      w.SetTimer(1, 1000);
    }
    // Ends on the thirtieth tick of timer 1.
    if (m == msg::kTimer && wp == 1 && ++ticks == 30) w.EndDialog(0);
    return 0;
  };
  auto realStart = std::chrono::steady_clock::now();
  system.RunModal(proc, {{10, 10}, "countdown", true});
  auto real = std::chrono::steady_clock::now() - realStart;
  EXPECT_EQ(ticks, 30);
  EXPECT_GE(GetTickCount32() - started, 30000u);  // thirty seconds of the program clock ...
  EXPECT_LT(real, std::chrono::seconds(3));       // ... in a fraction of that
}

TEST_F(HeadlessWindowTest, KillTimerStopsOneTimerAndLeavesTheOthers) {
  // Slow enough that a loaded machine's wake-up latency stays below an interval.
  ScaledClock fast(20);
  ScopedProgramClock scoped(fast);
  HeadlessWindow& w = Modeless();
  // Two timers at 100 ms; timer 8 is killed before any run, so it never fires.
  w.SetTimer(7, 100);
  w.SetTimer(8, 100);
  w.KillTimer(8);
  // 1050 ms of program time holds at most ten full 100 ms intervals, hence the bound of 10; the
  // lower bound of 2 allows for a slow start.
  system.RunFor(1050);
  auto sevens = [&] {
    int n = 0;
    for (const Received& r : proc.Of({msg::kTimer})) n += r.wParam == 7;
    return n;
  };
  EXPECT_GE(sevens(), 2);
  EXPECT_LE(sevens(), 10);  // no catching up: at most one per interval
  for (const Received& r : proc.Of({msg::kTimer})) EXPECT_EQ(r.wParam, 7u);
  // After KillTimer(7) a further 500 ms brings no new tick.
  w.KillTimer(7);
  int before = sevens();
  system.RunFor(500);
  EXPECT_EQ(sevens(), before);
}

TEST_F(HeadlessWindowTest, SendMessageFromAnotherThreadRunsOnTheLoopThreadAndReturnsItsResult) {
  proc.handler = [](Window& w, std::uint32_t m, WParam wp, LParam) -> LResult {
    if (m == msg::kUser) return static_cast<LResult>(wp) * 2;
    if (m == msg::kUser + 1) w.EndDialog(9);
    return 0;
  };
  std::atomic<LResult> sent{-1};
  std::atomic<bool> direct{false};
  std::thread other([&] {
    // Waits, up to its 5000 limit, for the modal run's window before sending to it.
    HeadlessWindow* w = system.WaitForWindow(0, 5000);
    ASSERT_NE(w, nullptr);
    // Blocks until the loop thread has run the handler, which answers 21 * 2 = 42.
    sent = w->SendMessage(msg::kUser, 21, 0);
    // The posted kUser + 1 then ends the run with 9.
    w->PostMessage(msg::kUser + 1, 0, 0);
  });
  EXPECT_EQ(system.RunModal(proc, {{10, 10}, "", true}), 9);
  other.join();
  EXPECT_EQ(sent, 42);
  // Every message, the sent one included, was handled on the thread that ran RunModal.
  for (std::thread::id id : proc.Threads()) EXPECT_EQ(id, std::this_thread::get_id());
  // On the loop thread itself SendMessage calls the procedure at once.
  HeadlessWindow& w = Modeless();
  // On the loop thread SendMessage calls the procedure directly and gets 4 * 2 = 8.
  direct = w.SendMessage(msg::kUser, 4, 0) == 8;
  EXPECT_TRUE(direct);
}

TEST_F(HeadlessWindowTest, ASenderWaitingOnADestroyedWindowGetsZero) {
  HeadlessWindow& w = Modeless();
  std::atomic<bool> waiting{false};
  LResult result = -1;
  // No loop runs in this test, so the sender stays blocked in SendMessage until Destroy releases
  // it with 0.
  std::thread sender([&] {
    waiting = true;
    result = w.SendMessage(msg::kUser, 0, 0);
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let it queue its message
  w.Destroy();
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(w.IsAlive());
  // Once destroyed, SendMessage answers 0 and PostMessage reports failure with false.
  EXPECT_EQ(w.SendMessage(msg::kUser, 0, 0), 0);
  EXPECT_FALSE(w.PostMessage(msg::kUser, 0, 0));
}

TEST_F(HeadlessWindowTest, InvalidateRequestsMergeIntoOneEraseAndPaint) {
  HeadlessWindow& w = Modeless();
  system.ProcessPending();
  proc.Clear();
  // Three invalidations before processing merge into one erase and one paint.
  w.Invalidate();
  w.Invalidate();
  w.Invalidate();
  system.ProcessPending();
  EXPECT_EQ(proc.Messages(), (std::vector<std::uint32_t>{msg::kEraseBackground, msg::kPaint}));
}

TEST_F(HeadlessWindowTest, PresentedFramesAreKeptAndTheEditBoxIsDrawnOverThem) {
  // A scratch home for the PNG written below.
  test::TempHome home;
  HeadlessWindow& w = Modeless({40, 30});
  Canvas frame(40, 30);
  frame.Clear(0x00FF00);
  w.Present(frame);
  Canvas part(40, 30);
  part.Clear(0x0000FF);
  // Only the 10 x 10 rectangle at the origin is replaced: (5, 5) takes the blue part, (15, 5)
  // keeps the green frame.
  w.PresentRect(part, {0, 0, 10, 10});
  EXPECT_EQ(w.FramesPresented(), 2u);
  Canvas shown = w.Snapshot();
  EXPECT_EQ(shown.Pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(shown.Pixel(15, 5), 0x00FF00u);

  EditBox& edit = w.CreateEditBox({20, 10, 36, 26}, 77);
  // A second create with the same id returns the same box.
  EXPECT_EQ(&w.CreateEditBox({20, 10, 36, 26}, 77), &edit);
  // Screenshot draws visible controls over the frame, Snapshot only the frame; the hidden box
  // leaves the green at its corner (20, 10).
  EXPECT_EQ(w.Screenshot().Pixel(20, 10), 0x00FF00u) << "hidden box drawn";
  edit.SetVisible(true);
  Canvas screenshot = w.Screenshot();
  EXPECT_EQ(screenshot.Pixel(20, 10), 0x7A7A7Au);  // border
  EXPECT_EQ(screenshot.Pixel(30, 20), 0xFFFFFFu);  // field
  EXPECT_EQ(w.Snapshot().Pixel(30, 20), 0x00FF00u) << "the box is not part of the frame";
  ASSERT_TRUE(w.WriteScreenshotPng(home.Path("shot.png")));

  // Growing the window keeps what was shown and asks for a frame.
  system.ProcessPending();
  proc.Clear();
  // Growing to 60 x 40 keeps the old frame's pixels, widens the snapshot, asks for a paint and
  // sends one kSize with kSizeRestored and the new size.
  w.Resize({60, 40});
  system.ProcessPending();
  EXPECT_EQ(w.Snapshot().Pixel(15, 5), 0x00FF00u);
  EXPECT_EQ(w.Snapshot().Width(), 60);
  EXPECT_THAT(proc.Messages(), ::testing::Contains(msg::kPaint));
  EXPECT_EQ(proc.Of({msg::kSize}), (std::vector<Received>{{msg::kSize, kSizeRestored, MakeLParam(60, 40)}}));
}

TEST_F(HeadlessWindowTest, APaintThreadPresentsWhileTheUiThreadHandlesInput) {
  HeadlessWindow& w = Modeless({50, 20});
  std::atomic<bool> done{false};
  std::thread painter([&] {
    // Each of the 200 frames is filled with its own index, so the last one shown must read 200
    // everywhere.
    for (std::uint32_t i = 1; i <= 200; ++i) {
      Canvas frame(50, 20);
      frame.Clear(i);
      w.Present(frame);
    }
    done = true;
  });
  while (!done) {
    w.InjectMouseMove({1, 1});
    system.ProcessPending();
    Canvas shown = w.Snapshot();
    // Each snapshot must be one whole frame: opposite corners of a single-colour frame match
    // unless a copy was caught partway.
    EXPECT_EQ(shown.Pixel(0, 0), shown.Pixel(49, 19)) << "a frame shown half-copied";
  }
  painter.join();
  EXPECT_EQ(w.Snapshot().Pixel(10, 10), 200u);
  EXPECT_EQ(w.FramesPresented(), 200u);
}

TEST_F(HeadlessWindowTest, EditBoxKeepsItsTextAndNotifiesChanges) {
  HeadlessWindow& w = Modeless();
  EXPECT_EQ(w.GetEditBox(), nullptr);
  EditBox& edit = w.CreateEditBox({1, 2, 3, 4}, 1618);
  EXPECT_EQ(w.GetEditBox(), &edit);
  EXPECT_FALSE(edit.IsVisible());
  EXPECT_TRUE(edit.IsEnabled());
  proc.Clear();
  // Both the program's SetText and the injected user text report kEditChange from id 1618; the
  // injected text, coming later, is what stays.
  edit.SetText("/opt/Lumtar/Orvane");
  w.InjectEditText("/home/u/Orvane");
  system.ProcessPending();
  EXPECT_EQ(edit.Text(), "/home/u/Orvane");
  EXPECT_EQ(proc.Of({msg::kCommand}), (std::vector<Received>{Command(1618, kEditChange), Command(1618, kEditChange)}));
}

TEST_F(HeadlessWindowTest, ListViewRowsFollowTheListViewMessages) {
  HeadlessWindow& w = Modeless({300, 200});
  EXPECT_EQ(w.GetListView(1001), nullptr);
  ListView& list = w.CreateListView({10, 10, 290, 190}, 1001);
  EXPECT_EQ(&w.CreateListView({0, 0, 100, 100}, 1001), &list) << "one control per id";
  EXPECT_EQ(list.Bounds(), (Rect{0, 0, 100, 100})) << "moved by the second call";
  EXPECT_EQ(w.GetListView(1001), &list);
  EXPECT_EQ(w.GetListView(1002), nullptr);
  EXPECT_FALSE(list.IsVisible());

  // A row cannot be inserted before any column exists, so the answer is -1.
  EXPECT_EQ(list.InsertRow(0, "no columns"), -1);
  EXPECT_EQ(list.InsertColumn(0, "Num", 100), 0);
  EXPECT_EQ(list.InsertColumn(5, "Url", 450), 1) << "past the end: appended";
  // "b" goes to 0, "c" at 9 is appended at 1, and "a" at 0 pushes the others down, giving a, b, c.
  EXPECT_EQ(list.InsertRow(0, "b"), 0);
  EXPECT_EQ(list.InsertRow(9, "c"), 1);
  EXPECT_EQ(list.InsertRow(0, "a"), 0);
  // Row 2 is "c"; column 1 is still "Url" at this point.
  EXPECT_TRUE(list.SetText(2, 1, "http://c"));
  EXPECT_FALSE(list.SetText(3, 0, "no such row"));
  EXPECT_FALSE(list.SetText(0, 2, "no such column"));
  EXPECT_FALSE(list.SetText(-1, 0, "negative"));
  // A column inserted between the others is empty in every row.
  EXPECT_EQ(list.InsertColumn(1, "Start", 100), 1);
  EXPECT_EQ(list.Columns(), (std::vector<ListView::Column>{{"Num", 100}, {"Start", 100}, {"Url", 450}}));
  // Inserting "Start" at 1 moves the Url text of row "c" to column 2.
  EXPECT_EQ(list.Rows(), (std::vector<ListView::Row>{{"a", "", ""}, {"b", "", ""}, {"c", "", "http://c"}}));
  EXPECT_TRUE(list.DeleteRow(1));
  // After row 1 is deleted only rows 0 and 1 remain, so 2 is refused.
  EXPECT_FALSE(list.DeleteRow(2));
  EXPECT_EQ(list.Rows(), (std::vector<ListView::Row>{{"a", "", ""}, {"c", "", "http://c"}}));
  list.DeleteAllRows();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.Columns().size(), 3u) << "the columns stay";
}

TEST_F(HeadlessWindowTest, ListBoxKeepsItsLinesAndScrollsToTheLast) {
  HeadlessWindow& w = Modeless({200, 100});
  ListBox& list = w.CreateListBox({0, 0, 200, 41}, 1005);  // three 13-pixel lines inside the border
  EXPECT_EQ(w.GetListBox(1005), &list);
  EXPECT_EQ(w.GetListBox(1001), nullptr);
  // AddLine returns the index of the new line.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.AddLine("line " + std::to_string(i)), i);
  EXPECT_EQ(list.LineCount(), 5);
  auto& headless = static_cast<HeadlessListBox&>(list);
  EXPECT_EQ(headless.TopIndex(), 0) << "adding does not scroll";
  list.ScrollToLast();
  EXPECT_EQ(headless.TopIndex(), 2);
  list.Clear();
  EXPECT_TRUE(list.Lines().empty());
  // Clear also resets the scroll position, and indices start again at 0.
  EXPECT_EQ(headless.TopIndex(), 0);
  EXPECT_EQ(list.AddLine("again"), 0);
}

TEST_F(HeadlessWindowTest, VisibleListsAreDrawnOverTheFrames) {
  HeadlessWindow& w = Modeless({100, 60});
  Canvas frame(100, 60);
  frame.Clear(0x00FF00);
  w.Present(frame);
  ListView& view = w.CreateListView({0, 0, 50, 60}, 1);
  ListBox& box = w.CreateListBox({50, 0, 100, 60}, 2);
  view.InsertColumn(0, "Num", 40);
  box.AddLine("x");
  // (25, 40) lies inside the list view; while both lists are hidden the green frame shows there.
  EXPECT_EQ(w.Screenshot().Pixel(25, 40), 0x00FF00u) << "hidden lists drawn";
  view.SetVisible(true);
  box.SetVisible(true);
  Canvas shot = w.Screenshot();
  EXPECT_EQ(shot.Pixel(0, 30), 0x828790u);   // the list view's border
  EXPECT_EQ(shot.Pixel(25, 50), 0xFFFFFFu);  // its field
  EXPECT_EQ(shot.Pixel(98, 50), 0xFFFFFFu);  // the list box's field
  // Snapshot still holds only the presented frame.
  EXPECT_EQ(w.Snapshot().Pixel(25, 50), 0x00FF00u) << "the lists are not part of the frame";
}

TEST_F(HeadlessWindowTest, PlacementStateAndScreenAreWhatTheTestSets) {
  // The headless screen size and dpi are whatever the test sets, and windows report that dpi.
  system.SetScreenSize({1920, 1080});
  system.SetDpi(144);
  HeadlessWindow& w = Modeless({622, 405});
  EXPECT_EQ(w.GetDpi(), 144);
  EXPECT_EQ(system.ScreenSize(), (Size{1920, 1080}));
  // Move takes the outer rectangle; the client size follows as 933 x 607, and client (10, 20) maps
  // to screen (503, 256), so client and window origins coincide here.
  w.Move({493, 236, 493 + 933, 236 + 607});
  EXPECT_EQ(w.WindowRect(), (Rect{493, 236, 1426, 843}));
  EXPECT_EQ(w.ClientSize(), (Size{933, 607}));
  EXPECT_EQ(w.ClientToScreen({10, 20}), (Point{503, 256}));
  EXPECT_TRUE(w.IsVisible());
  w.Minimize();
  EXPECT_TRUE(w.IsMinimized());
  w.Show();
  EXPECT_FALSE(w.IsMinimized());
  w.Hide();
  EXPECT_FALSE(w.IsVisible());
  w.SetTitle("Lumtar Orvane Installer");
  EXPECT_EQ(w.Title(), "Lumtar Orvane Installer");
  w.SetCapture();
  EXPECT_TRUE(w.HasCapture());
  w.ReleaseCapture();
  EXPECT_FALSE(w.HasCapture());
}

TEST_F(HeadlessWindowTest, MessageBoxPrintsItsTextAndAnswersWithTheDefaultButton) {
  struct Case {
    unsigned type;
    int result;
  };
  // The answer is the default button: kDefButton2 and kDefButton3 pick the second and third
  // buttons, and kDefButton3 on a one-button box still gives OK.
  const Case cases[] = {{mb::kOk | mb::kIconError, mb::kIdOk},
                        {mb::kYesNo, mb::kIdYes},
                        {mb::kYesNo | mb::kDefButton2, mb::kIdNo},
                        {mb::kOkCancel | mb::kDefButton2, mb::kIdCancel},
                        {mb::kYesNoCancel | mb::kDefButton3, mb::kIdCancel},
                        {mb::kOk | mb::kDefButton3, mb::kIdOk}};
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(system.MessageBox(nullptr, "Disk full", "ERROR", c.type), c.result) << std::hex << c.type;
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("ERROR: Disk full"));
  }
  // Each call is recorded with its answer; the third, YesNo with the second button as default,
  // answered No.
  ASSERT_EQ(system.MessageBoxCalls().size(), std::size(cases));
  EXPECT_EQ(system.MessageBoxCalls()[2].result, mb::kIdNo);
}

TEST_F(HeadlessWindowTest, FolderChooserAnswersWhatTheTestSet) {
  // Without a preset choice the chooser answers as if cancelled; after SetFolderChoice it returns
  // that path, and both calls are recorded with their initial folder.
  EXPECT_EQ(system.ChooseFolder(nullptr, "Pick", "/opt", "OK"), std::nullopt);
  system.SetFolderChoice("/home/u/Programs");
  EXPECT_EQ(system.ChooseFolder(nullptr, "Pick", "/opt", "OK"), "/home/u/Programs");
  ASSERT_EQ(system.FolderChooserCalls().size(), 2u);
  EXPECT_EQ(system.FolderChooserCalls()[1].initialFolder, "/opt");
}

TEST(WindowSystemTest, ChoiceAndTheProgramsSystem) {
  test::TempHome home;
  home.UnsetEnv("DISPLAY");
  home.UnsetEnv("WAYLAND_DISPLAY");
  // With neither DISPLAY nor WAYLAND_DISPLAY set, the automatic choice falls to headless and an
  // explicit GTK choice gives null.
  EXPECT_EQ(CreateWindowSystem(WindowSystemChoice::kAutomatic)->Name(), "headless");
  EXPECT_EQ(CreateWindowSystem(WindowSystemChoice::kHeadless)->Name(), "headless");
  EXPECT_EQ(CreateWindowSystem(WindowSystemChoice::kGtk), nullptr);
  HeadlessWindowSystem mine;
  {
    // Windows() returns the given system only while the scoped object lives; afterwards it returns
    // another system again.
    ScopedWindowSystem scoped(mine);
    EXPECT_EQ(&Windows(), &mine);
  }
  EXPECT_NE(&Windows(), &mine);
}

}  // namespace
}  // namespace orvane::platform
