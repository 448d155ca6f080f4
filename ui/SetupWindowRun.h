#pragma once
// Runs the setup window on the display: the window thread's part of the
// installer's start-up (the calling thread becomes the window's thread).
namespace orvane {

// Opens a window system on the display, creates the process-wide SetupDlg and
// runs it modally until it closes. False, with nothing shown, when no display
// can be opened.
bool RunSetupWindow();

}  // namespace orvane
