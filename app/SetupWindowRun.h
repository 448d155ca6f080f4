#pragma once
#include <functional>

// Runs the setup window: the window thread's part of the installer's start-up
// (the calling thread becomes the window's thread). On the display the window
// is the GTK one; with --headless it is the headless
// window, which nobody watches: the run then takes the button it is offered,
// prints its progress on stderr and ends with its action.
namespace orvane {

// Opens the window system, creates the process-wide SetupDlg, runs it modally
// until it closes and returns the exit status: the action's status for silent
// and headless runs, 0 for a person's run at the display, 130 or 143 after
// SIGINT or SIGTERM (which close the window, as its close button would,
// without asking). -1, with nothing shown, when the display cannot be opened.
// `startLog` opens the install log once the window system runs and the
// information view (when the debug settings ask for it) is open, so the view
// shows every log line.
int RunSetupWindow(bool headless, const std::function<void()>& startLog);

}  // namespace orvane
