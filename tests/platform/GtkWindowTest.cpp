// The GTK window system on a real X display (run under xvfb-run); skipped
// without a display. Input comes from xdotool, as a user's would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/WindowSystem.h"
#include "platform/gtk/GtkDialogWindow.h"
#include "platform/gtk/GtkWindowSystem.h"
#include "tests/platform/GeometryPrint.h"

// Last: Xlib's macros must not meet the headers above.
#include <gdk/gdkx.h>

namespace orvane::platform {
namespace {

// Output of a shell command ("" on failure).
std::string Shell(const std::string& command) {
  std::string out;
  // If popen fails, out stays empty and the function returns "", which callers treat as "not
  // installed" or "window not found".
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A DISPLAY that is unset and one set to the empty string both count as no display, and each GTK
// test then skips.
bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// One GTK window system for the process (GTK is initialised once).
GtkWindowSystem* Gtk() {
  // The function-local static runs the lambda once, on the first call, so every test shares one
  // window system; if Open gives null, the stored pointer stays null and each test's ASSERT_NE
  // fails.
  static std::unique_ptr<GtkWindowSystem> system = [] {
    // No accessibility bridge on the test display: it asks D-Bus for a bus that
    // is not there and keeps what it allocated (the leak checker would see it).
    setenv("NO_AT_BRIDGE", "1", 0);
    return GtkWindowSystem::Open();
  }();
  return system.get();
}

// Timer id for each dialog's watchdog: when it fires, the dialog ends with -1 instead of the test
// hanging.
constexpr int kWatchdogTimer = 99;

// A dialog that shows a red frame, takes a click, a key and a message sent from
// another thread, and ends when it has seen them all (or when its watchdog fires).
class ProbeDialog : public DialogProcedure {
 public:
  // The counters are atomics because the procedure writes them on the loop thread, the user thread
  // polls paints and shown meanwhile, and the test reads them all after the run.
  std::atomic<int> clicks{0};
  std::atomic<int> cancels{0};
  std::atomic<int> paints{0};
  std::atomic<int> timerTicks{0};
  std::atomic<bool> sentOnGtkThread{false};
  std::atomic<int> clickX{-1};
  std::atomic<int> clickY{-1};
  std::atomic<int> editChanges{0};
  std::atomic<Window*> shown{nullptr};
  // Set at construction on the test's main thread, which also runs RunModal; the kUser case
  // compares against it to show that a message sent from another thread was handled there.
  std::thread::id gtkThread = std::this_thread::get_id();

  LResult HandleMessage(Window& window, std::uint32_t message, WParam wParam, LParam lParam) override {
    switch (message) {
      case msg::kInitDialog:
        // Places a 200 x 120 window at (40, 30), the size of the canvas painted below, so a click
        // at client (50, 40) lands inside the red frame.
        window.Move({40, 30, 40 + 200, 30 + 120});
        // Timer 1 at 20 ms supplies the ticks the end condition needs; the watchdog at 15000 ms
        // ends the dialog with -1 if any input never arrives.
        window.SetTimer(1, 20);
        window.SetTimer(kWatchdogTimer, 15000);
        // Edit box id 500 at client (10, 80)-(150, 106): the screen pixel read at (100, 95) lies
        // inside it and must be white, and the worker's SetText must come back as a kEditChange
        // command from id 500.
        window.CreateEditBox({10, 80, 150, 106}, 500).SetVisible(true);
        // Published after the edit box exists, so the user thread's later GetEditBox finds it.
        shown = &window;
        return 1;
      case msg::kPaint: {
        // Fills the whole client area with 0xFF0000, which the screen grab must read back as
        // "FF0000" at (5, 5), outside the edit box.
        Canvas frame(200, 120);
        frame.Clear(0xFF0000);
        window.Present(frame);
        paints++;
        return 0;
      }
      case msg::kLButtonDown: {
        Point p = PointFromLParam(lParam);
        clickX = p.x;
        clickY = p.y;
        clicks++;
        break;
      }
      case msg::kCommand:
        // The Escape pressed by xdotool is counted through its kIdCancel command; the edit box's
        // change is recognised by control id 500 in the low word and kEditChange in the high word.
        if (LowWord(wParam) == kIdCancel) cancels++;
        if (LowWord(wParam) == 500 && HighWord(wParam) == kEditChange) editChanges++;
        break;
      case msg::kTimer:
        // The watchdog ends the dialog with -1, which the test reports as inputs not all seen; any
        // other timer id counts as a tick.
        if (wParam == kWatchdogTimer) window.EndDialog(-1);
        else timerTicks++;
        break;
      case msg::kUser:
        // Records whether the SendMessage from the user thread ran on the thread that built the
        // probe; the 77 returned here is what that SendMessage must give back.
        sentOnGtkThread = std::this_thread::get_id() == gtkThread;
        return 77;
      default:
        break;
    }
    // Checked after each message that leaves the switch by break: the dialog ends with 1 only once
    // a click, a cancel, a sent message on the right thread, a timer tick and an edit change have
    // all been seen, whatever their order.
    if (clicks > 0 && cancels > 0 && sentOnGtkThread && timerTicks > 0 && editChanges > 0) window.EndDialog(1);
    return 0;
  }
};

TEST(GtkWindowTest, RealWindowTakesClicksKeysTimersAndSentMessages) {
  if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: the GTK window test runs under xvfb-run";
#if defined(__SANITIZE_THREAD__)
  // GLib's locks are invisible to ThreadSanitizer in the system's uninstrumented
  // build, which then reports GTK's own start-up and stops.
  GTEST_SKIP() << "GTK runs only in plain and AddressSanitizer builds";
#endif
  // `command -v` prints nothing when the tool is absent, so an empty answer skips the test.
  if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  GtkWindowSystem* gtk = Gtk();
  ASSERT_NE(gtk, nullptr) << "GTK could not open the display " << std::getenv("DISPLAY");
  EXPECT_EQ(gtk->Backend(), "x11");
  EXPECT_EQ(gtk->ScreenDpi(), 96);
  EXPECT_GT(gtk->ScreenSize().width, 0);

  ProbeDialog probe;
  std::atomic<LResult> sent{0};
  std::string frameColour;
  std::string entryColour;
  std::thread user([&] {
    std::string id;
    // Up to 100 tries at 50 ms, about five seconds, for a visible window named exactly as the
    // dialog; the ^ and $ anchors keep out windows whose names merely contain the title.
    for (int i = 0; i < 100 && id.empty(); ++i) {
      id = Shell("xdotool search --onlyvisible --name '^Window layer probe$' 2>/dev/null | head -1");
      if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Without a window this thread returns without sending any input, so the dialog runs until its
    // watchdog and the test fails on result -1.
    if (id.empty()) return;
    // What the screen shows: the presented frame, and the entry over it.
    std::string shot = (std::filesystem::temp_directory_path() / ("orvane-gtk-" + id + ".png")).string();
    // Waits up to about one second for the first paint and then 200 ms more, so the frame has
    // reached the screen before import grabs it.
    for (int i = 0; i < 50 && probe.paints == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Shell("import -window " + id + " " + shot);
    // Single pixels of the grab are read as hex: (5, 5) in the red frame, and (100, 95) inside the
    // edit box.
    frameColour = Shell("convert " + shot + " -format '%[hex:p{5,5}]' info:");
    entryColour = Shell("convert " + shot + " -format '%[hex:p{100,95}]' info:");
    std::filesystem::remove(shot);
    // Clicks at client (50, 40), which the probe must report as clickX 50 and clickY 40.
    Shell("xdotool mousemove --window " + id + " 50 40 click 1");
    // --sync waits until the window has focus, so the Escape key goes to it.
    Shell("xdotool windowfocus --sync " + id + " key Escape");
    // Off the GTK thread: a sent message waits for the GTK thread's answer.
    Window* window = probe.shown.load();
    // Blocks this thread until the loop thread has run the procedure for kUser, which answers 77.
    sent = window->SendMessage(msg::kUser, 0, 0);
    // The entry follows on the GTK thread and reports the change from there.
    window->GetEditBox()->SetText("from a worker");
  });
  // Runs the dialog's loop on this thread until EndDialog: 1 when every input arrived, -1 from the
  // watchdog.
  LResult result = gtk->RunModal(probe, {{200, 120}, "Window layer probe", true});
  user.join();
  EXPECT_EQ(result, 1) << "the dialog did not see every input before its watchdog";
  EXPECT_GE(probe.paints, 1);
  EXPECT_EQ(probe.clickX, 50);
  EXPECT_EQ(probe.clickY, 40);
  EXPECT_GE(probe.cancels, 1);
  EXPECT_EQ(sent, 77);
  EXPECT_GE(probe.editChanges, 1);
  EXPECT_EQ(frameColour, "FF0000") << "the presented frame is not on the screen";
  EXPECT_EQ(entryColour, "FFFFFF") << "the entry is not shown over the frame";
}

}  // namespace
}  // namespace orvane::platform

namespace orvane::platform {
namespace {

// A dialog that only waits: it ends on kUser or when its watchdog fires.
class WaitingDialog : public DialogProcedure {
 public:
  std::atomic<Window*> shown{nullptr};

  LResult HandleMessage(Window& window, std::uint32_t message, WParam wParam, LParam) override {
    if (message == msg::kInitDialog) {
      // A 20-second watchdog ends the run with -1 if the kUser that the test's other thread posts
      // never comes.
      window.SetTimer(kWatchdogTimer, 20000);
      shown = &window;
    }
    if (message == msg::kTimer && wParam == kWatchdogTimer) window.EndDialog(-1);
    // kUser ends the run with 1, so a result of 1 means the other thread got through all its
    // steps.
    if (message == msg::kUser) window.EndDialog(1);
    return 0;
  }
};

// Presses `key` in the window titled `title` once it shows.
std::thread PressIn(const std::string& title, const std::string& key) {
  // Title and key are copied into the thread, so the caller's strings may go away before it runs.
  return std::thread([title, key] {
    std::string id;
    // Up to 200 tries at 50 ms, about ten seconds, for the window to appear.
    for (int i = 0; i < 200 && id.empty(); ++i) {
      id = Shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
      if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (id.empty()) return;
    // Gives the newly shown window 300 ms to become ready for input before the key is pressed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool windowfocus --sync " + id + " key " + key);
  });
}

TEST(GtkWindowTest, MessageBoxAndFolderChooserRunForAnotherThread) {
  if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: the GTK window test runs under xvfb-run";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "GTK runs only in plain and AddressSanitizer builds";
#endif
  if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  GtkWindowSystem* gtk = Gtk();
  ASSERT_NE(gtk, nullptr);
  WaitingDialog dialog;
  std::atomic<int> boxResult{0};
  std::atomic<bool> folderCancelled{false};
  std::thread worker([&] {
    while (!dialog.shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Window* window = dialog.shown;
    // The presser thread is started before MessageBox, because MessageBox blocks this thread until
    // the box is answered.
    std::thread enter = PressIn("Probe box", "Return");
    // Called off the loop thread while RunModal drives the loop on the main thread; Return picks
    // the default button, expected to be OK.
    boxResult = gtk->MessageBox(window, "Disk full", "Probe box", mb::kOkCancel | mb::kIconError);
    enter.join();
    std::thread escape = PressIn("Probe folder", "Escape");
    // Escape cancels the chooser, which then gives no value.
    folderCancelled = !gtk->ChooseFolder(window, "Probe folder", "/tmp/no/such/folder", "OK").has_value();
    escape.join();
    // The owner dialog ends with 1 only after both boxes were answered.
    window->PostMessage(msg::kUser, 0, 0);
  });
  LResult result = gtk->RunModal(dialog, {{120, 80}, "Probe owner", true});
  worker.join();
  EXPECT_EQ(result, 1) << "the watchdog ended the dialog";
  EXPECT_EQ(boxResult, mb::kIdOk) << "Enter presses the default button";
  EXPECT_TRUE(folderCancelled);
}

}  // namespace
}  // namespace orvane::platform

namespace orvane::platform {
namespace {

// A dialog that starts a window move on every press, as a skinned window does
// outside its controls.
class DraggedDialog : public WaitingDialog {
 public:
  LResult HandleMessage(Window& window, std::uint32_t message, WParam wParam, LParam lParam) override {
    // Places the 200 x 100 window at (100, 100), so the press at screen (150, 150) lands inside
    // it.
    if (message == msg::kInitDialog) window.Move({100, 100, 300, 200});
    // Turns each left press into a window move that starts at the pressed point in screen
    // coordinates.
    if (message == msg::kLButtonDown) window.BeginMoveDrag(window.ClientToScreen(PointFromLParam(lParam)));
    // Delegates so that WaitingDialog still sets the watchdog, publishes shown and ends on kUser.
    return WaitingDialog::HandleMessage(window, message, wParam, lParam);
  }
};

TEST(GtkWindowTest, PressAndDragMovesTheBorderlessWindow) {
  if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: the GTK window test runs under xvfb-run";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "GTK runs only in plain and AddressSanitizer builds";
#endif
  if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  GtkWindowSystem* gtk = Gtk();
  ASSERT_NE(gtk, nullptr);
  DraggedDialog dialog;
  Rect moved;
  std::thread user([&] {
    while (!dialog.shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Presses at screen (150, 150), client (50, 50), which starts the move drag.
    Shell("xdotool mousemove 150 150 mousedown 1");
    // Ten steps of (10, 5) end the pointer at (250, 200), a drag of (100, 50) that should move the
    // window from (100, 100) to (200, 150).
    for (int step = 1; step <= 10; ++step) {
      Shell("xdotool mousemove " + std::to_string(150 + step * 10) + " " + std::to_string(150 + step * 5));
    }
    Shell("xdotool mouseup 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Read once the button is released and 300 ms have passed for the move to settle.
    moved = dialog.shown.load()->WindowRect();
    dialog.shown.load()->PostMessage(msg::kUser, 0, 0);
  });
  EXPECT_EQ(gtk->RunModal(dialog, {{200, 100}, "Probe drag", true}), 1);
  user.join();
  EXPECT_EQ(moved, (Rect{200, 150, 400, 250})) << "moved by the drag of (100, 50)";
}

}  // namespace
}  // namespace orvane::platform

namespace orvane::platform {
namespace {

// A red frame with a list view (visible) and a list box (hidden) over it,
// filled from another thread.
class ListsDialog : public WaitingDialog {
 public:
  // Atomic pointers published in kInitDialog and used by the worker thread, which fills and shows
  // the controls from off the loop thread.
  std::atomic<ListView*> table{nullptr};
  std::atomic<ListBox*> log{nullptr};

  LResult HandleMessage(Window& window, std::uint32_t message, WParam wParam, LParam lParam) override {
    if (message == msg::kInitDialog) {
      window.Move({40, 30, 40 + 300, 30 + 200});
      // List view id 1001 at client (10, 10)-(290, 120) is shown; list box id 1005 at (10,
      // 130)-(290, 190) stays hidden until the worker shows it.
      ListView& view = window.CreateListView({10, 10, 290, 120}, 1001);
      view.InsertColumn(0, "Num", 60);
      view.InsertColumn(1, "Url", 200);
      view.SetVisible(true);
      log = &window.CreateListBox({10, 130, 290, 190}, 1005);
      table = &view;
    }
    if (message == msg::kPaint) {
      Canvas frame(300, 200);
      frame.Clear(0xFF0000);
      window.Present(frame);
    }
    // Called after the controls are created, so shown, which the worker waits on, is published
    // only once table and log are set.
    return WaitingDialog::HandleMessage(window, message, wParam, lParam);
  }
};

TEST(GtkWindowTest, ListControlsShowOverTheFrameAndTakeRowsFromAnyThread) {
  if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: the GTK window test runs under xvfb-run";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "GTK runs only in plain and AddressSanitizer builds";
#endif
  // The test reads the screen with ImageMagick's import and skips when it is absent.
  if (Shell("command -v import").empty()) GTEST_SKIP() << "imagemagick is not installed";
  GtkWindowSystem* gtk = Gtk();
  ASSERT_NE(gtk, nullptr);
  ListsDialog dialog;
  std::string tableColour;
  std::string hiddenColour;
  std::string shownColour;
  std::vector<ListView::Row> rows;
  std::thread worker([&] {
    while (!dialog.shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ListView* table = dialog.table;
    for (int i = 0; i < 20; ++i) {
      // Inserting at i appends each row, so row i holds number i + 1 and a second-column text
      // ending in i; rows[19] is checked for that.
      const int row = table->InsertRow(i, std::to_string(i + 1));
      table->SetText(row, 1, "http://mirror.example/" + std::to_string(i));
    }
    dialog.log.load()->AddLine("first line");
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
      id = Shell("xdotool search --onlyvisible --name '^Probe lists$' 2>/dev/null | head -1");
      if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Gives the rows and the frame 500 ms to reach the screen before the grab.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string shot = (std::filesystem::temp_directory_path() / ("orvane-lists-" + id + ".png")).string();
    Shell("import -window " + id + " " + shot);
    // (150, 100) lies inside the list view, which must cover the red frame; (150, 160) lies inside
    // the still hidden list box, where the red must show through.
    tableColour = Shell("convert " + shot + " -format '%[hex:p{150,100}]' info:");
    hiddenColour = Shell("convert " + shot + " -format '%[hex:p{150,160}]' info:");
    // Shown from the worker thread; the second grab's pixel (280, 185), inside the list box, must
    // then differ from the frame's red.
    dialog.log.load()->SetVisible(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shell("import -window " + id + " " + shot);
    shownColour = Shell("convert " + shot + " -format '%[hex:p{280,185}]' info:");
    std::filesystem::remove(shot);
    // Rows read back on the worker after both grabs, for the checks after the run.
    rows = table->Rows();
    dialog.shown.load()->PostMessage(msg::kUser, 0, 0);
  });
  EXPECT_EQ(gtk->RunModal(dialog, {{300, 200}, "Probe lists", true}), 1);
  worker.join();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[19], (ListView::Row{"20", "http://mirror.example/19"}));
  EXPECT_NE(tableColour, "FF0000") << "the list view is not shown over the frame";
  EXPECT_EQ(hiddenColour, "FF0000") << "the hidden list box shows";
  EXPECT_NE(shownColour, "FF0000") << "the list box is not shown once made visible";
}

// A dialog that stays open while the test drives the GTK loop itself.
class OpenDialog : public DialogProcedure {
 public:
  LResult HandleMessage(Window& window, std::uint32_t message, WParam, LParam) override {
    // Only places the window; without EndDialog the modeless dialog stays until the test destroys
    // it.
    if (message == msg::kInitDialog) window.Move({200, 150, 200 + 120, 150 + 80});
    return 0;
  }
};

// Runs the GTK loop until `done` holds or about two seconds have passed.
bool Iterate(const std::function<bool()>& done) {
  // Up to 200 rounds, each draining every pending GLib event without blocking and then sleeping 10
  // ms: about two seconds in all.
  for (int i = 0; i < 200; ++i) {
    // FALSE makes each iteration non-blocking; the inner loop repeats while an iteration still
    // dispatched something.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last check after the rounds, so a condition that turned true during the final sleep still
  // counts.
  return done();
}

// The child of the root window holding `window` (its frame, or itself).
::Window TopLevel(Display* display, ::Window window) {
  // Walks up the parent chain, because under a reparenting window manager the client window sits
  // inside a frame, and only the root's direct children appear in its stacking order.
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    // Only parent and root are used, so the child list is freed at once.
    if (children != nullptr) XFree(children);
    // Stops at the window whose parent is the root, or when the query gives no parent.
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
}

// Position of `window` in the root's stacking order, bottom first (-1: not there).
int StackIndex(Display* display, ::Window window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  // XQueryTree lists the root's children from bottom to top of the stacking order, so a child's
  // index is its stacking position.
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  int index = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == window) index = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  return index;
}

// The X window of the shadow: the top-level window other than `owner` at the
// shadow's place and size.
::Window FindShadow(Display* display, ::Window owner, const Rect& bounds) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  ::Window found = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Skips the owner and any window whose attributes cannot be read.
    if (children[i] == owner || !XGetWindowAttributes(display, children[i], &attributes)) continue;
    // Matches exact place, size and a depth of 32, which a translucent ARGB shadow needs; the last
    // match in stacking order wins.
    if (attributes.x == bounds.left && attributes.y == bounds.top && attributes.width == bounds.Width() &&
        attributes.height == bounds.Height() && attributes.depth == 32) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST(GtkWindowTest, ShadowWindowOnlyWhereACompositorRunsAndBelowItsOwner) {
  if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: the GTK window test runs under xvfb-run";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "GTK runs only in plain and AddressSanitizer builds";
#endif
  GtkWindowSystem* gtk = Gtk();
  ASSERT_NE(gtk, nullptr);
  GdkScreen* screen = gdk_screen_get_default();
  // The test provides its own compositing manager below; with a real one already running, the
  // no-compositor step could not be checked, so it skips.
  if (gdk_screen_is_composited(screen)) GTEST_SKIP() << "a compositor runs on this display";
  OpenDialog dialog;
  Window* owner = gtk->CreateModeless(dialog, {{120, 80}, "Probe shadow owner", true});
  ASSERT_NE(owner, nullptr);
  // Without a compositing manager no shadow window may be made.
  EXPECT_EQ(gtk->CreateShadowWindow(owner), nullptr) << "made without a compositor";

  // Stand in for a compositor: own the compositing manager selection.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const ::Window holder = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(other, XInternAtom(other, "_NET_WM_CM_S0", False), holder, CurrentTime);
  XSync(other, False);
  // GDK learns of the new owner through X events, so the loop must run before
  // gdk_screen_is_composited reports it.
  ASSERT_TRUE(Iterate([&] { return gdk_screen_is_composited(screen) != FALSE; }))
      << "GDK did not see the compositing manager";

  std::unique_ptr<ShadowWindow> shadow = gtk->CreateShadowWindow(owner);
  ASSERT_NE(shadow, nullptr);
  const Rect bounds = Rect::FromSize(170, 120, 180, 140);
  // The pixel buffer holds one value per pixel, 180 * 140 = 25200 of them, matching the bounds.
  shadow->Update(bounds, std::vector<std::uint32_t>(180 * 140, 0x1E0A0A0Au));
  shadow->Show();
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // The owner's X window is taken up to its top-level ancestor, because stacking is compared among
  // the root's children.
  const ::Window ownerWindow = TopLevel(
      display, GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(static_cast<GtkDialogWindow*>(owner)->Widget()))));
  ::Window shadowWindow = 0;
  // Polls, since the shadow is mapped only as the loop processes its requests.
  EXPECT_TRUE(Iterate([&] {
    shadowWindow = FindShadow(display, ownerWindow, bounds);
    return shadowWindow != 0;
  })) << "no 32-bit window at the shadow's place";
  if (shadowWindow != 0) {
    // The shadow must sit directly below its owner: its stacking index is one less than the
    // owner's.
    EXPECT_EQ(StackIndex(display, shadowWindow) + 1, StackIndex(display, ownerWindow))
        << "the shadow is not right below its owner";
    // Moving to (175, 125) shifts the bounds by (5, 5); the same X window must then be found at
    // the new place.
    shadow->Move({175, 125});
    EXPECT_TRUE(Iterate([&] { return FindShadow(display, ownerWindow, bounds.Offset(5, 5)) == shadowWindow; }))
        << "the shadow did not follow";
    shadow->Hide();
    EXPECT_TRUE(Iterate([&] {
      XWindowAttributes attributes;
      // After Hide the X window still exists but must report IsUnmapped.
      return XGetWindowAttributes(display, shadowWindow, &attributes) && attributes.map_state == IsUnmapped;
    })) << "the hidden shadow is still mapped";
  }
  // Checked even when no X window was found: the bounds moved from (170, 120, 350, 260) to (175,
  // 125, 355, 265).
  EXPECT_EQ(shadow->Bounds(), bounds.Offset(5, 5));
  shadow.reset();
  owner->Destroy();
  XDestroyWindow(other, holder);
  XCloseDisplay(other);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
}  // namespace orvane::platform
