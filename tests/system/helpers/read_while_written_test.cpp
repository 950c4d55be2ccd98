// The encoder keeps its log open for writing while the program reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "log_writer_text.h"
#include "scratch.h"
#include "system/files.h"
#include "test_child.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;
using test_support::HelperProgram;
using test_support::ScratchFolder;
using test_support::TestChild;

// The helper makes the ready flag only after it has written the whole text, and then keeps the log
// open until the stop flag appears. Both reads therefore see complete content while the writer
// still holds the file.
TEST(ReadFileText, ReadsALogThatAnotherProcessHoldsOpenForWriting) {
  ScratchFolder scratch;
  const std::string log = scratch / "conversion_output1.txt";
  const std::string ready = scratch / "ready";
  const std::string stop = scratch / "stop";
  TestChild writer(HelperProgram("skellivar_log_writer"), {log, ready, stop});
  ASSERT_TRUE(test_support::WaitForFile(ready, 60s)) << "the log writer did not start";

  EXPECT_EQ(ReadFileText(log), test_support::kLogWriterText);
  EXPECT_EQ(FileSizeOf(log), static_cast<std::int64_t>(test_support::kLogWriterText.size()));

  // Lets the helper leave its waiting loop; exit code 0 confirms that none of its own steps
  // failed.
  test_support::WriteBytes(stop, "");
  EXPECT_EQ(writer.Wait(60s), 0);
}

}  // namespace
}  // namespace skellivar
