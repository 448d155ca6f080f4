/*
 * Starts programs with fork and execve, optionally under another user and group, in another
 * folder, with a given environment and with output captured through a pipe. A close-on-exec status
 * pipe carries the child's errno back if setup or exec fails, so Start can report failure at once.
 * A detached start forks twice and reaps the intermediate at once. After a start, Wait and Poll
 * cache the exit code, signals go out only until it is cached, and Release forgets the child
 * without waiting.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <chrono>

#include "platform/Clock.h"
#include "platform/PathUtil.h"

extern char** environ;

namespace orvane::platform {
namespace {

// The pointers alias the strings' buffers, so texts must outlive the vector and must not change
// while it is used. The trailing nullptr ends the list, as execve requires.
std::vector<char*> PointerVector(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* program, char* const* argv, char* const* envp, const ChildOptions& options,
                            const std::vector<gid_t>& groups, const char* workingFolder, int outputWrite,
                            int errorWrite) {
  // If the second fork fails, the intermediate exits 127, which makes Start report failure.
  if (options.detached) {
    const pid_t program = ::fork();
    if (program != 0) ::_exit(program < 0 ? 127 : 0);  // the intermediate ends; the program runs on
  }
  // Standard input reads from /dev/null, so the program sees end of input rather than the caller's
  // input.
  const int nullFd = ::open("/dev/null", O_RDONLY);
  if (nullFd >= 0) ::dup2(nullFd, 0);
  // dup2 clears close-on-exec on the copy, so the pipe's write end survives exec as standard
  // output. It also becomes standard error unless keepErrorOutput leaves that inherited.
  if (outputWrite >= 0) {
    ::dup2(outputWrite, 1);
    if (!options.keepErrorOutput) ::dup2(outputWrite, 2);
  }
  // Groups are set first, then the group id, then the user id, since giving up the user id first
  // would remove the right to change the others.
  if (options.gid && options.uid) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(*options.gid) != 0 ||
        ::setuid(*options.uid) != 0) {
      // The errno goes down the status pipe; any bytes there tell Start that the child failed
      // before running the program.
      const int error = errno;
      (void)!::write(errorWrite, &error, sizeof error);
      ::_exit(127);
    }
  }
  if (workingFolder != nullptr && ::chdir(workingFolder) != 0) {
    const int error = errno;
    (void)!::write(errorWrite, &error, sizeof error);
    ::_exit(127);
  }
  // Clears any signal mask inherited from the forking thread, so the program starts with every
  // signal unblocked.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, envp);
  const int error = errno;
  (void)!::write(errorWrite, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::string FindProgramOnPath(const std::string& name) {
  // A name containing a slash is used as given, relative or absolute, without searching.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // Using <= also visits the piece after the last colon. Example: "/usr/bin::/bin" yields
  // "/usr/bin", then "" (skipped), then "/bin".
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string folder = list.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = platform::PathAppend(folder, name);
      // Folders are rejected even though they pass X_OK, since for a folder that bit means search.
      if (::access(candidate.c_str(), X_OK) == 0 && !platform::PathIsFolder(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// Quotes toggle quoting and are dropped, and a quoted empty pair still counts as an argument.
// Example: a "b c" "" gives a, b c and an empty string, while runs of blanks give no empty
// arguments.
std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false;
  bool any = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) arguments.push_back(current);
  return arguments;
}

ChildProcess::~ChildProcess() {
  CloseFd(outputFd_);
  // Reaps an unfinished child so it does not remain a zombie; this blocks until the child exits.
  if (pid_ > 0 && !exitCode_) Wait();
}

bool ChildProcess::Start(const std::vector<std::string>& args, const ChildOptions& options) {
  // A second Start on an object that still holds a child is refused.
  if (args.empty() || pid_ > 0) return false;
  const std::string program = FindProgramOnPath(args[0]);
  if (program.empty()) return false;
  std::vector<std::string> argTexts = args;
  std::vector<std::string> envTexts = options.environment;
  std::vector<char*> argv = PointerVector(argTexts);
  std::vector<char*> envp = PointerVector(envTexts);
  // An empty environment option means the program inherits this process's environment.
  char* const* envPointer = options.environment.empty() ? environ : envp.data();

  int output[2] = {-1, -1};
  int status[2] = {-1, -1};
  // Both pipes are close-on-exec, so only the descriptors copied in the child reach the program.
  if (options.captureOutput && ::pipe2(output, O_CLOEXEC) != 0) return false;
  if (::pipe2(status, O_CLOEXEC) != 0) {
    CloseFd(output[0]);
    CloseFd(output[1]);
    return false;
  }
  const char* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
  // The group list is looked up before the fork: the child may only make system calls.
  std::vector<gid_t> groups;
  if (options.gid) {
    groups.push_back(*options.gid);
    if (!options.userName.empty()) {
      // getgrouplist fails when the user is in more than count groups and sets count to the size
      // needed, so the list is resized and the call retried.
      int count = 64;
      groups.resize(static_cast<std::size_t>(count));
      if (::getgrouplist(options.userName.c_str(), *options.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        ::getgrouplist(options.userName.c_str(), *options.gid, groups.data(), &count);
      }
      // The primary group stays in the list even if the lookup reports nothing.
      groups.resize(static_cast<std::size_t>(std::max(count, 1)));
    }
  }
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(program.c_str(), argv.data(), envPointer, options, groups, folder, output[1], status[1]);
  // The parent closes its write ends at once; otherwise the read below would never see
  // end-of-file.
  CloseFd(output[1]);
  CloseFd(status[1]);
  if (pid < 0) {
    CloseFd(output[0]);
    CloseFd(status[0]);
    return false;
  }
  int childError = 0;
  ssize_t got;
  do {
    // Blocks until every copy of the status write end closes. A successful exec closes it and the
    // read returns 0, while any setup or exec failure writes an errno first. In a detached start
    // the grandchild holds the pipe, so this also covers the real program's exec.
    got = ::read(status[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  CloseFd(status[0]);
  pid_ = pid;
  exitCode_.reset();
  outputFd_ = output[0];
  if (got > 0 || options.detached) {
    // exec failed (the child has already ended), or the intermediate of a detached start ends now
    const int code = Wait();
    CloseFd(outputFd_);
    pid_ = -1;
    exitCode_.reset();
    // Succeeds only when no errno arrived and the reaped child exited 0; in a detached start that
    // child is the intermediate.
    return got <= 0 && code == 0;
  }
  return true;
}

void ChildProcess::ReadOutput(const std::function<void(const char*, std::size_t)>& sink) {
  char buffer[4096];
  // Reads until end-of-file, which comes once every process holding the write end has closed it.
  while (outputFd_ >= 0) {
    const ssize_t got = ::read(outputFd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    sink(buffer, static_cast<std::size_t>(got));
  }
  CloseFd(outputFd_);
}

std::string ChildProcess::ReadOutputFor(std::uint32_t milliseconds, bool& ended) {
  ended = outputFd_ < 0;
  if (ended) return "";
  // The wait is given in program-clock milliseconds and turned into real time, so a scaled clock
  // shortens it.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(ProgramClock().RealDuration(milliseconds));
  pollfd waiting{outputFd_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
  } while (ready < 0 && errno == EINTR);
  // A time-out or poll error returns empty text with ended still false, so the caller may try
  // again.
  if (ready <= 0) return "";
  char buffer[4096];
  ssize_t got;
  do {
    got = ::read(outputFd_, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  // End-of-file or a read error closes the pipe and sets ended.
  if (got <= 0) {
    CloseFd(outputFd_);
    ended = true;
    return "";
  }
  return std::string(buffer, static_cast<std::size_t>(got));
}

void ChildProcess::CloseOutput() { CloseFd(outputFd_); }

int ChildProcess::StatusToCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137. Stopped or
  // other states give -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int ChildProcess::Wait() {
  if (exitCode_) return *exitCode_;
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  // A failing waitpid caches -1, so later calls return at once instead of waiting again.
  exitCode_ = done == pid_ ? StatusToCode(status) : -1;
  return *exitCode_;
}

std::optional<int> ChildProcess::Poll() {
  if (exitCode_) return exitCode_;
  // With no child this reports -1, as if the child had ended, rather than nullopt.
  if (pid_ <= 0) return -1;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return std::nullopt;
  exitCode_ = done == pid_ ? StatusToCode(status) : -1;
  return exitCode_;
}

std::optional<int> ChildProcess::WaitFor(std::uint32_t milliseconds) {
  constexpr std::uint32_t kPollStepMs = 5;
  const std::uint32_t start = GetTickCount32();
  for (;;) {
    if (const auto code = Poll()) return code;
    // Unsigned subtraction stays correct across a wrap of the 32-bit tick count.
    const std::uint32_t waited = GetTickCount32() - start;
    if (waited >= milliseconds) return std::nullopt;
    // Sleeps in steps of at most 5 ms and never past the deadline; a 12 ms wait, for example,
    // sleeps 5, 5, then 2.
    SleepMs(std::min(kPollStepMs, milliseconds - waited));
  }
}

void ChildProcess::Terminate() {
  // Once the exit code is cached the child has been reaped and its pid may belong to another
  // process, so no signal is sent.
  if (pid_ > 0 && !exitCode_) ::kill(pid_, SIGTERM);
}

void ChildProcess::Interrupt() {
  if (pid_ > 0 && !exitCode_) ::kill(pid_, SIGINT);
}

void ChildProcess::Kill() {
  if (pid_ > 0 && !exitCode_) ::kill(pid_, SIGKILL);
}

// The child is left running and unreaped, and the destructor will not wait for it.
void ChildProcess::Release() {
  CloseFd(outputFd_);
  pid_ = -1;
  exitCode_.reset();
}

}  // namespace orvane::platform
