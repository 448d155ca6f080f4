// The child process service: waits with time-out on the program clock, reading
// captured output with a time-out, and the two ways of ending a child.
#include <gtest/gtest.h>

#include <string>

#include "platform/ChildProcess.h"
#include "platform/Clock.h"

namespace orvane::platform {
namespace {

TEST(ChildProcessTest, WaitForGivesTheStatusOrNothingWhenTheTimeRunsOut) {
  ScaledClock fast(100);
  ScopedProgramClock useFast(fast);
  ChildProcess quick;
  ASSERT_TRUE(quick.Start({"/bin/sh", "-c", "exit 3"}));
  EXPECT_EQ(quick.WaitFor(60000), 3);

  ChildProcess slow;
  ASSERT_TRUE(slow.Start({"/bin/sleep", "30"}));
  const std::uint32_t start = GetTickCount32();
  EXPECT_EQ(slow.WaitFor(1000), std::nullopt);
  EXPECT_GE(GetTickCount32() - start, 1000u);
  slow.Terminate();  // SIGTERM
  EXPECT_EQ(slow.Wait(), 128 + 15);
}

TEST(ChildProcessTest, ReadOutputForReturnsWhatCameAndSaysWhenItEnds) {
  ChildProcess child;
  ChildOptions options;
  options.captureOutput = true;
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", "echo ready; exec sleep 30"}, options));
  bool ended = false;
  std::string text;
  for (int i = 0; i < 100 && text.find('\n') == std::string::npos && !ended; ++i) text += child.ReadOutputFor(100, ended);
  EXPECT_EQ(text, "ready\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(child.ReadOutputFor(10, ended), "");  // nothing more within the time
  child.Kill();  // SIGKILL
  EXPECT_EQ(child.Wait(), 128 + 9);
  for (int i = 0; i < 100 && !ended; ++i) child.ReadOutputFor(100, ended);
  EXPECT_TRUE(ended);
}

TEST(ChildProcessTest, AProgramThatCannotStartIsRefused) {
  ChildProcess child;
  EXPECT_FALSE(child.Start({"/nonexistent/program"}));
  EXPECT_FALSE(child.Start({}));
  EXPECT_EQ(child.Wait(), -1);
}

}  // namespace
}  // namespace orvane::platform
