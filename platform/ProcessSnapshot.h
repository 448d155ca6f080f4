#pragma once
// The running processes, looked up by executable file name, and ending one.
// Callable from any thread.
#include <string>

#include "platform/ChildProcess.h"

namespace orvane::platform {

// True and the id of the first process (by id) whose executable file name
// (else its argument 0) equals `name` without regard to case.
bool FindProcessByName(const std::string& name, ProcessId& pid);
// Ends the first such process at once; true when one matched, even if it could not be ended.
bool KillProcessByName(const std::string& name);

}  // namespace orvane::platform
