// The records of the state folder on their own: what a row's record names, what its clean-up
// deletes and keeps, and the history of kept outputs.
#include "engine/conversion_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch.h"
#include "engine/output_files.h"
#include "scratch.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"

namespace skellivar {
namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

// A second before the record: a file the row found in place rather than wrote.
constexpr std::int64_t kSecondOnLinux = 1'000'000'000;
constexpr std::int64_t kSecondOnWindows = 10'000'000;

class RecordsTest : public ::testing::Test {
 protected:
  std::string Folder() const { return scratch / "out" + kPathDelimiter; }
  std::string State() const { return scratch / "state"; }
  void SetUp() override { ForceDirectories(Folder()); }
  // Backdates `path` to before the row's record was written.
  void MakeOlderThanRecord(const std::string& path, const OutputFiles& output) const {
    const std::optional<std::int64_t> recorded = LastWriteTime(RecordPath(output));
    ASSERT_TRUE(recorded.has_value());
#ifdef _WIN32
    ASSERT_TRUE(SetLastWriteTime(path, *recorded - kSecondOnWindows));
#else
    ASSERT_TRUE(SetLastWriteTime(path, *recorded - kSecondOnLinux));
#endif
  }
  std::string RecordPath(const OutputFiles& output) const {
    return State() + kPathDelimiter + "converting" + kPathDelimiter + output.Temporary().Token() +
           ".record";
  }

  ScratchFolder scratch;
};

// The earlier output the row had not replaced yet, another row's files and a file the record
// does not name stay; what the row wrote goes, whatever time its file got, and so does the record.
TEST_F(RecordsTest, CleanUpDeletesWhatTheRecordNamesAndNothingOlderOrElse) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(3));
  const std::string source = "in/clip\nwith a line break\t.mp4";
  WriteBytes(output.Plain(), "earlier output");
  WriteBytes(output.Part(2), "earlier part");
  row_record::Begin(State(), source, output);
  MakeOlderThanRecord(output.Plain(), output);
  MakeOlderThanRecord(output.Part(2), output);
  WriteBytes(output.Temporary().Part(1), "written");
  WriteBytes(output.Temporary().Part(2), "written");
  // A file system with a coarse clock (FAT) can date the row's own file before its record.
  WriteBytes(output.Temporary().Part(3), "written");
  MakeOlderThanRecord(output.Temporary().Part(3), output);
  row_record::AddFinalNames(State(), output, output.Final(2));
  // The part it had renamed before it was cut short: newer than the record, since the record
  // keeps its first time.
  RenameReplacing(output.Temporary().Part(1), output.Part(1));
  const OutputFiles other_row(Folder(), "Converted-other", RowToken(4));
  WriteBytes(other_row.Temporary().Part(1), "another row's");
  WriteBytes(output.Part(3), "not named");

  EXPECT_EQ(CleanUpInterruptedRows(State()), std::vector<std::string>{source});

  EXPECT_FALSE(FileExists(output.Part(1)));
  EXPECT_FALSE(FileExists(output.Temporary().Part(2)));
  EXPECT_FALSE(FileExists(output.Temporary().Part(3)));
  EXPECT_EQ(ReadFileText(output.Plain()), "earlier output");
  EXPECT_EQ(ReadFileText(output.Part(2)), "earlier part");
  EXPECT_EQ(ReadFileText(other_row.Temporary().Part(1)), "another row's");
  EXPECT_EQ(ReadFileText(output.Part(3)), "not named");
  EXPECT_FALSE(FileExists(RecordPath(output)));
  EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());
}

// A record that is not one names nothing: it goes, and no file with it.
TEST_F(RecordsTest, CleanUpOfARecordThatCannotBeReadDeletesOnlyIt) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(3));
  row_record::Begin(State(), "clip.mp4", output);
  WriteBytes(output.Temporary().Part(1), "written");
  for (const std::string& text : {std::string(), std::string("Skellivar row record 1\nfolder \n"),
                                  std::string("garbage\ntoken 1\n")}) {
    WriteBytes(RecordPath(output), text);
    EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());
    EXPECT_FALSE(FileExists(RecordPath(output)));
    EXPECT_TRUE(FileExists(output.Temporary().Part(1)));
  }
}

// The row's record is its own until it is settled: running again keeps its time, and ending it
// leaves nothing to clean up.
TEST_F(RecordsTest, RowRecordLivesFromBeginToEnd) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(5));
  row_record::Begin(State(), "clip.mp4", output);
  const std::optional<std::int64_t> first = LastWriteTime(RecordPath(output));
  MakeOlderThanRecord(RecordPath(output), output);
  const std::optional<std::int64_t> backdated = LastWriteTime(RecordPath(output));
  row_record::Begin(State(), "clip.mp4", output);
  EXPECT_EQ(LastWriteTime(RecordPath(output)), backdated);
  row_record::AddFinalNames(State(), output, output.Final(1));
  EXPECT_EQ(LastWriteTime(RecordPath(output)), backdated);
  EXPECT_NE(first, backdated);
  row_record::End(State(), output);
  EXPECT_FALSE(FileExists(RecordPath(output)));
}

// A copy converting with a batch lock of its own (another temporary folder) shares the state
// folder: its rows are not leftovers while it holds its records.
TEST_F(RecordsTest, CleanUpLeavesTheRowsOfACopyThatHoldsItsRecords) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(1));
  {
    const BatchLock converting = HoldRowRecords(State());
    row_record::Begin(State(), "clip.mp4", output);
    WriteBytes(output.Temporary().Part(1), "being written");
    EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());
    EXPECT_TRUE(FileExists(output.Temporary().Part(1)));
  }
  EXPECT_EQ(CleanUpInterruptedRows(State()), std::vector<std::string>{"clip.mp4"});
  EXPECT_FALSE(FileExists(output.Temporary().Part(1)));
}

// Each batch holds its records under a lock file named after its process; the file goes with the
// lock, and a copy that ended without letting go has its file cleared by the next clean-up, while
// a copy that still converts keeps its own.
TEST_F(RecordsTest, LockFilesOfCopiesThatAreGoneAreCleared) {
  const std::string converting = State() + kPathDelimiter + "converting" + kPathDelimiter;
  { const BatchLock own = HoldRowRecords(State()); }
  EXPECT_TRUE(FilesIn(converting).empty());

  const std::string gone = converting + "999999991.lock";
  const std::string live = converting + "999999992.lock";
  WriteBytes(gone, "");
  const std::optional<BatchLock> live_copy = BatchLock::TryAcquire(live);
  ASSERT_TRUE(live_copy.has_value());
  {
    const BatchLock own = HoldRowRecords(State());
    CleanUpInterruptedRows(State());
  }
  EXPECT_EQ(FilesIn(converting), std::vector<std::string>{live});
}

// At a program's start the clean-up waits for no one: while another copy converts it leaves that
// copy's rows alone.
TEST_F(RecordsTest, CleanUpAtStartLeavesAConvertingCopysRows) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(1));
  row_record::Begin(State(), "clip.mp4", output);
  WriteBytes(output.Temporary().Part(1), "being written");
  EngineConfig config;
  config.state_folder = State();
  config.lock_path = scratch / "batch.lock";
  {
    const std::optional<BatchLock> converting = BatchLock::TryAcquire(config.lock_path);
    ASSERT_TRUE(converting.has_value());
    EXPECT_TRUE(CleanUpInterruptedRowsWhenIdle(config).empty());
    EXPECT_TRUE(FileExists(output.Temporary().Part(1)));
  }
  EXPECT_EQ(CleanUpInterruptedRowsWhenIdle(config), std::vector<std::string>{"clip.mp4"});
  EXPECT_FALSE(FileExists(output.Temporary().Part(1)));
}

// What the history knows survives a new load, names and sources with line breaks, tabs and
// backslashes included, and forgets files that are gone.
TEST_F(RecordsTest, OutputHistoryRemembersWhichOutputMadeWhichFile) {
  const OutputFiles holiday(Folder(), "Converted-Holiday");
  const OutputFiles holiday_part_1(Folder(), "Converted-Holiday part 1");
  for (const std::string& file : {holiday.Part(2), holiday.Part(3), holiday_part_1.Plain()}) {
    WriteBytes(file, "kept");
  }
  OutputHistory history = OutputHistory::Load(State(), Folder());
  history.Record(holiday, {holiday.Part(2), holiday.Part(3)}, "a\\b\tc\nHoliday.mp4");
  history.Record(holiday_part_1, {holiday_part_1.Plain()}, "Holiday part 1.mp4");
  ForceDelete(holiday.Part(3));
  history.Save();

  const OutputHistory loaded = OutputHistory::Load(State(), Folder());
  EXPECT_EQ(loaded.StemOf(holiday.Part(2)), "Converted-Holiday");
  EXPECT_EQ(loaded.StemOf(holiday_part_1.Plain()), "Converted-Holiday part 1");
  EXPECT_EQ(loaded.StemOf(holiday.Part(3)), std::nullopt);
  EXPECT_EQ(loaded.FilesOf(holiday), std::vector<std::string>{holiday.Part(2)});
  EXPECT_TRUE(loaded.FilesOf(OutputFiles(Folder(), "Converted-Holiday part")).empty());
  EXPECT_EQ(OutputHistory::Load(State(), scratch / "elsewhere").StemOf(holiday.Part(2)),
            std::nullopt);
}

}  // namespace
}  // namespace skellivar
