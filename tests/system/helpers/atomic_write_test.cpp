// A file written atomically holds its old content or its new one, whatever ends the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "scratch.h"
#include "system/files.h"
#include "test_child.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;
using test_support::ScratchFolder;
using test_support::U8Path;
using test_support::WriteBytes;

TEST(WriteFileAtomically, CreatesAndReplacesAFileAndLeavesNothingBeside) {
  ScratchFolder scratch;
  const std::string file = scratch / "queue ü.txt";
  ASSERT_TRUE(WriteFileAtomically(file, "first"));
  EXPECT_EQ(ReadFileText(file), "first");
  ASSERT_TRUE(WriteFileAtomically(file, ""));
  EXPECT_EQ(ReadFileText(file), "");
  // A temporary file left by a writer that died is written over.
  WriteBytes(TemporaryNameFor(file), "a cut write from before");
  ASSERT_TRUE(WriteFileAtomically(file, "second\n"));
  EXPECT_EQ(ReadFileText(file), "second\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteFileAtomically, FailsIntoAMissingFolderAndLeavesTheOldFileWhenItCannotWrite) {
  ScratchFolder scratch;
  EXPECT_FALSE(WriteFileAtomically(scratch / "missing/queue.txt", "x"));
  // The temporary name is taken by a folder: nothing can be written, the old file stays.
  const std::string file = scratch / "queue.txt";
  WriteBytes(file, "old");
  std::filesystem::create_directory(U8Path(TemporaryNameFor(file)));
  EXPECT_FALSE(WriteFileAtomically(file, "new"));
  EXPECT_EQ(ReadFileText(file), "old");
}

// Someone else reading the file now and then (a virus scanner, an indexer, a test that watches
// it) makes no write fail: Windows refuses to replace a file while any reader has it open.
TEST(WriteFileAtomically, AReaderThatLooksAtTheFileMakesNoWriteFail) {
  ScratchFolder scratch;
  const std::string file = scratch / "queue.txt";
  ASSERT_TRUE(WriteFileAtomically(file, "0"));
  std::atomic<bool> writing{true};
  std::thread reader([&] {
    while (writing) {
      ReadFileText(file);
      std::this_thread::sleep_for(1ms);
    }
  });
  int failed = 0;
  for (int write = 1; write <= 200; ++write) {
    if (!WriteFileAtomically(file, std::to_string(write))) ++failed;
  }
  writing = false;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFileText(file), "200");
}

// Each write of the helper is one letter repeated kWriteSize times: anything else is a cut or
// mixed file.
constexpr std::size_t kWriteSize = 4 << 20;

bool WholeWrite(const std::string& content) {
  return content.size() == kWriteSize &&
         std::all_of(content.begin(), content.end(), [&](char c) { return c == content.front(); });
}

TEST(WriteFileAtomically, AKillDuringTheWriteLeavesTheOldOrTheNewContentWhole) {
  ScratchFolder scratch;
  const std::string file = scratch / "queue.txt";
  const std::string old_content = "the queue before";
  WriteBytes(file, old_content);
  for (int round = 0; round < 5; ++round) {
    const std::string before = ReadFileText(file);
    {
      test_support::TestChild writer(test_support::HelperProgram("skellivar_atomic_writer"),
                                     {file, std::to_string(kWriteSize)});
      // Killed (as the child leaves the scope) while a write is under way: its temporary file
      // is there from its creation until it takes the file's place.
      const std::string temporary = TemporaryNameFor(file);
      ASSERT_TRUE(test_support::WaitUntil([&] { return FileExists(temporary); }, 60s))
          << "the writer never was in the middle of a write";
    }
    const std::string after = ReadFileText(file);
    EXPECT_TRUE(after == before || WholeWrite(after))
        << "round " << round << ": " << after.size() << " bytes";
  }
}

}  // namespace
}  // namespace skellivar
