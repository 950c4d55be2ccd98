// Ending a started program: only that one, at once, and never later than this process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "double_runs.h"
#include "system/process.h"

namespace skellivar {
namespace {

using test_support::kHangingScript;
using test_support::StartDouble;
using test_support::WaitForLogText;

TEST(ChildProcessEnd, EndsThatProgramAndNoOtherOfTheSameFile) {
  test_support::EncoderFixture encoder;
  encoder.WriteScript(kHangingScript);
  auto first = StartDouble(encoder, encoder.app_folder() + "first.log");
  auto second = StartDouble(encoder, encoder.app_folder() + "second.log");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(WaitForLogText(encoder.app_folder() + "first.log", "ready"));

  int pumps = 0;
  first->End([&pumps] { ++pumps; });

  EXPECT_FALSE(first->Running());  // gone once End returns
  EXPECT_NE(first->ExitCode(), 0);
  EXPECT_TRUE(second->Running());
  EXPECT_NO_THROW(first->End());  // ended already: nothing to do
  second->End();
  EXPECT_FALSE(second->Running());
}

// The object going away ends the program with it: no encoder runs on unsupervised.
TEST(ChildProcessEnd, DestroyingTheObjectEndsTheProgram) {
  test_support::EncoderFixture encoder;
  encoder.WriteScript(kHangingScript);
  auto child = StartDouble(encoder, encoder.log_path());
  ASSERT_TRUE(child);
  ASSERT_TRUE(WaitForLogText(encoder.log_path(), "ready"));
  const std::uint32_t id = child->Id();
  child.reset();
  EXPECT_FALSE(test_support::ProcessRuns(id));
}

TEST(OsError, SaysTheCodeAndThenTheSystemsMessage) {
#ifdef _WIN32
  const std::string line_break = "\r\n";
#else
  const std::string line_break = "\n";
#endif
  const std::string prefix = "System Error.  Code: 5." + line_break;
  const OsError error(5);
  const std::string text = error.what();
  EXPECT_EQ(error.code(), 5u);
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_GT(text.size(), prefix.size());
  EXPECT_NE(text.back(), '\n');
  EXPECT_STREQ(OsError(0).what(), "A call to an OS function failed");
}

}  // namespace
}  // namespace skellivar
