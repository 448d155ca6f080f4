#pragma once
// A child program started without a shell from an argument vector, owned by
// this object: the destructor waits for it unless it was released, so no
// zombie is left. Used by one thread at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

// A process id of the system.
using ProcessId = std::int32_t;

struct ChildOptions {
  // Working folder of the child; empty keeps ours.
  std::string workingFolder;
  // Standard output and error go to a pipe read with ReadOutput; else they are inherited.
  bool captureOutput = false;
  // With captureOutput: standard error stays ours, only standard output is captured.
  bool keepErrorOutput = false;
  // Run as this user (root only): groups, gid and uid are dropped before the program starts.
  std::optional<std::uint32_t> uid;
  std::optional<std::uint32_t> gid;
  std::string userName;  // for the supplementary groups
  // Complete environment of the child; empty keeps ours.
  std::vector<std::string> environment;
  // The program is not our child (started through an intermediate process that
  // ends at once), so it never lingers as a zombie; it cannot be waited for.
  bool detached = false;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `args[0]` (a path, or a name looked up on PATH) with `args`; standard
  // input is /dev/null. False when the program could not be executed.
  bool Start(const std::vector<std::string>& args, const ChildOptions& options = {});
  // Hands every piece of output to `sink` until the child closes its output.
  void ReadOutput(const std::function<void(const char* data, std::size_t size)>& sink);
  // What the child has written to its captured output, waiting at most
  // `milliseconds` of the program clock for the first bytes; "" when nothing
  // came. `ended` turns true once the child has closed its output.
  std::string ReadOutputFor(std::uint32_t milliseconds, bool& ended);
  // Stops reading the captured output (the child's further writes to it fail).
  void CloseOutput();
  // Waits for the end; the exit status, 128 + signal for a killed child, -1 when none runs.
  int Wait();
  // Non-blocking: the exit status once the child has ended, nothing while it runs.
  std::optional<int> Poll();
  // Waits at most `milliseconds` of the program clock for the end: the exit
  // status as Wait gives it, nothing when the child still runs then.
  std::optional<int> WaitFor(std::uint32_t milliseconds);
  // Asks the child to end (SIGTERM); it may finish its work first.
  void Terminate();
  // Interrupts the child as Ctrl+C at a terminal would (SIGINT).
  void Interrupt();
  // Ends the child at once (SIGKILL) (it is still reaped by Wait or the destructor).
  void Kill();
  // Forgets the child without waiting (a started program the user keeps).
  void Release();
  ProcessId Pid() const { return pid_; }

 private:
  static int StatusToCode(int status);

  ProcessId pid_ = -1;
  int outputFd_ = -1;
  std::optional<int> exitCode_;
};

// Splits a command-line text at blanks; double quotes keep blanks inside an argument.
std::vector<std::string> SplitCommandLine(const std::string& text);

// The full path of `name` found on PATH (a name with "/" is returned as is); empty when absent.
std::string FindProgramOnPath(const std::string& name);

}  // namespace orvane::platform
