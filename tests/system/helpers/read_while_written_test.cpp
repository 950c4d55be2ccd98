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
using testing::HelperProgram;
using testing::ScratchFolder;
using testing::TestChild;

TEST(ReadFileText, ReadsALogThatAnotherProcessHoldsOpenForWriting) {
  ScratchFolder scratch;
  const std::string log = scratch / "conversion_output1.txt";
  const std::string ready = scratch / "ready";
  const std::string stop = scratch / "stop";
  TestChild writer(HelperProgram("skellivar_log_writer"), {log, ready, stop});
  ASSERT_TRUE(testing::WaitForFile(ready, 60s)) << "the log writer did not start";

  EXPECT_EQ(ReadFileText(log), testing::kLogWriterText);
  EXPECT_EQ(FileSizeOf(log), static_cast<std::int64_t>(testing::kLogWriterText.size()));

  testing::WriteBytes(stop, "");
  EXPECT_EQ(writer.Wait(60s), 0);
}

}  // namespace
}  // namespace skellivar
