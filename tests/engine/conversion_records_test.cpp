// The records of the state folder on their own: what a row's record names, what its clean-up
// deletes and keeps, and the history of kept outputs.
#include "engine/conversion_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "deletion_guard.h"
#include "engine/batch.h"
#include "engine/output_files.h"
#include "scratch.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {
namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

// A value as a record's line holds it.
std::string Field(const std::string& value) { return EscapedField(value); }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& path : FilesIn(folder)) names.push_back(path.substr(folder.size()));
  return names;
}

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

// The earlier output the row had not replaced yet, another row's files, a file made since under
// the output's name and a file the record does not name stay; what the row wrote goes, whatever
// time its file got, and so does the record.
TEST_F(RecordsTest, CleanUpDeletesWhatTheRowOwnsAndNothingElse) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(3));
  const std::string source = "in/clip\nwith a line break\t.mp4";
  WriteBytes(output.Part(2), "earlier");
  row_record::Begin(State(), source, output);
  MakeOlderThanRecord(output.Part(2), output);
  // Put there by the user while the row converted, before it reached its rename.
  WriteBytes(output.Plain(), "the user's own");
  WriteBytes(output.Temporary().Part(1), "written");
  WriteBytes(output.Temporary().Part(2), "written");
  // A file system with a coarse clock (FAT) can date the row's own file before its record.
  WriteBytes(output.Temporary().Part(3), "written");
  MakeOlderThanRecord(output.Temporary().Part(3), output);
  // Cut short after its first rename, just before its second.
  row_record::AddFinalName(State(), output, output.Temporary().Part(1), output.Part(1));
  RenameReplacing(output.Temporary().Part(1), output.Part(1));
  row_record::AddFinalName(State(), output, output.Temporary().Part(2), output.Part(2));
  const OutputFiles other_row(Folder(), "Converted-other", RowToken(4));
  WriteBytes(other_row.Temporary().Part(1), "another row's");
  WriteBytes(output.Part(3), "not named");

  EXPECT_EQ(CleanUpInterruptedRows(State()), std::vector<std::string>{source});

  EXPECT_FALSE(FileExists(output.Part(1)));
  EXPECT_FALSE(FileExists(output.Temporary().Part(2)));
  EXPECT_FALSE(FileExists(output.Temporary().Part(3)));
  EXPECT_EQ(ReadFileText(output.Plain()), "the user's own");
  EXPECT_EQ(ReadFileText(output.Part(2)), "earlier");
  EXPECT_EQ(ReadFileText(other_row.Temporary().Part(1)), "another row's");
  EXPECT_EQ(ReadFileText(output.Part(3)), "not named");
  EXPECT_FALSE(FileExists(RecordPath(output)));
  EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());
}

// A final name the row had renamed its file to holds someone else's file by the next start: a
// file of the same name, and one of the same size too, stay.
TEST_F(RecordsTest, RenamedFileReplacedSinceStays) {
  for (const std::string& since : {std::string("another file"), std::string("written")}) {
    SCOPED_TRACE(since);
    const OutputFiles output(Folder(), "Converted-clip", RowToken(3));
    row_record::Begin(State(), "clip.mp4", output);
    WriteBytes(output.Temporary().Part(1), "written");
    MakeOlderThanRecord(output.Temporary().Part(1), output);
    row_record::AddFinalName(State(), output, output.Temporary().Part(1), output.Plain());
    RenameReplacing(output.Temporary().Part(1), output.Plain());
    WriteBytes(output.Plain(), since);

    EXPECT_EQ(CleanUpInterruptedRows(State()), std::vector<std::string>{"clip.mp4"});

    EXPECT_EQ(ReadFileText(output.Plain()), since);
    EXPECT_FALSE(FileExists(RecordPath(output)));
  }
}

// Records put in the state folder by someone else, an earlier version's among them: whatever
// they name outside the row's own temporary names and its output's names in its folder stays,
// and so does a file of those names that the row never wrote, or that is a link.
TEST_F(RecordsTest, CraftedRecordDeletesNothingButItsOwnNames) {
  const std::string converting = State() + kPathDelimiter + "converting" + kPathDelimiter;
  ForceDirectories(converting);
  const std::string important = scratch / "important.txt";
  ForceDirectories(scratch / "sub");
  const std::string notes = scratch / "notes.avi";
  const OutputFiles naming(Folder(), "Converted-clip", "99997-0");
  const std::vector<std::string> kept = {
      important,      notes,          Folder() + "notes.avi",
      naming.Plain(), naming.Part(1), TemporaryFiles(Folder(), "99990-0").Part(1)};
  for (const std::string& file : kept) WriteBytes(file, "keep");
  const std::string up = std::string("..") + kPathDelimiter;
  const std::string folder = Field(Folder());
  const std::vector<std::pair<std::string, std::string>> records = {
      {"99999-0",
       "Skellivar row record 1\nsource x\nfolder " + folder + "\ntoken 99999-0\nfinal " +
           Field(important) + "\nfinal " +
           Field(scratch / "sub" + kPathDelimiter + ".." + kPathDelimiter + "notes.avi") +
           "\nfinal " + Field(naming.Plain()) + "\n"},
      {"99998-0", "Skellivar row record 2\nsource x\nfolder " + folder + "\ntoken 99998-0\nstem " +
                      Field(up + "notes") + "\nfinal " + Field(Field(up + "notes.avi") + "\t4\t0") +
                      "\n"},
      {"99997-0", "Skellivar row record 2\nsource x\nfolder " + folder +
                      "\ntoken 99997-0\nstem Converted-clip\nfinal " +
                      Field(Field("Converted-clip.avi") + "\t4\t0") + "\nfinal " +
                      Field(Field(up + "out" + kPathDelimiter + "Converted-clip part 1.avi") +
                            "\t4\t" + std::to_string(*LastWriteTime(naming.Part(1)))) +
                      "\n"},
      // A file of the right size and time, but of no output's naming.
      {"99995-0", "Skellivar row record 2\nsource x\nfolder " + folder +
                      "\ntoken 99995-0\nstem notes\nfinal " +
                      Field(Field("notes.avi") + "\t4\t" +
                            std::to_string(*LastWriteTime(Folder() + "notes.avi"))) +
                      "\n"},
      // Another row's token: its files are not this record's.
      {"99996-0", "Skellivar row record 2\nsource x\nfolder " + folder +
                      "\ntoken 99990-0\nstem Converted-clip\n"},
  };
  for (const auto& [token, text] : records) {
    WriteBytes(converting + token + ".record", text);
    // Dated well before the files, so that no rule of time spares them.
    ASSERT_TRUE(SetLastWriteTime(converting + token + ".record", 0));
  }
#ifndef _WIN32
  // A link under a temporary name of the record's own, and one under its output's name.
  const std::string outside = scratch / "outside.avi";
  WriteBytes(outside, "keep");
  std::filesystem::create_symlink(outside, TemporaryFiles(Folder(), "99997-0").Part(2));
  std::filesystem::create_symlink(outside, naming.Part(2));
#endif

  CleanUpInterruptedRows(State());

  for (const std::string& file : kept) EXPECT_EQ(ReadFileText(file), "keep") << file;
#ifndef _WIN32
  EXPECT_EQ(ReadFileText(outside), "keep");
  EXPECT_TRUE(IsLink(TemporaryFiles(Folder(), "99997-0").Part(2)));
#endif
  EXPECT_TRUE(FilesIn(converting).empty());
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

// The row's record is its own until it is settled: running again keeps it, and ending it leaves
// nothing to clean up.
TEST_F(RecordsTest, RowRecordLivesFromBeginToEnd) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(5));
  row_record::Begin(State(), "clip.mp4", output);
  WriteBytes(output.Temporary().Part(1), "written");
  row_record::AddFinalName(State(), output, output.Temporary().Part(1), output.Plain());
  const std::string recorded = ReadFileText(RecordPath(output));
  row_record::Begin(State(), "clip.mp4", output);
  EXPECT_EQ(ReadFileText(RecordPath(output)), recorded);
  RenameReplacing(output.Temporary().Part(1), output.Plain());
  row_record::End(State(), output);
  EXPECT_FALSE(FileExists(RecordPath(output)));
  EXPECT_EQ(ReadFileText(output.Plain()), "written");
}

// A record under the row's token that another row wrote, or that is no record at all, stays as
// it is: the row refuses to begin.
TEST_F(RecordsTest, ARowNeverReplacesARecordItDidNotWrite) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(8));
  for (const std::string& source : {std::string("other.mp4"), std::string()}) {
    SCOPED_TRACE(source);
    if (source.empty()) {
      WriteBytes(RecordPath(output), "not a record");
    } else {
      row_record::Begin(State(), source, output);
    }
    const std::string theirs = ReadFileText(RecordPath(output));
    EXPECT_THROW(row_record::Begin(State(), "clip.mp4", output), std::runtime_error);
    EXPECT_EQ(ReadFileText(RecordPath(output)), theirs);
  }
}

// A row's file that cannot be deleted (a folder made read-only, a file held open on Windows)
// keeps the record, at the row's end and at every clean-up, until the file is gone; the output
// the row kept is never taken for a leftover meanwhile. A row is told of as interrupted once, and
// not at all when it ended.
TEST_F(RecordsTest, RecordStaysUntilItsFilesAreGone) {
  for (const bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "the row ended" : "the program ended mid-row");
    const OutputFiles output(Folder(), "Converted-clip", RowToken(6));
    row_record::Begin(State(), "clip.mp4", output);
    WriteBytes(output.Temporary().Part(1), "kept");
    WriteBytes(output.Temporary().Part(2), "left");
    row_record::AddFinalName(State(), output, output.Temporary().Part(1), output.Part(1));
    RenameReplacing(output.Temporary().Part(1), output.Part(1));
    test_support::DeletionGuard guard(output.Temporary().Part(2));
    if (!guard.Holds()) GTEST_SKIP() << "no file can be kept from deletion here";
    const std::vector<std::string> interrupted =
        ended ? std::vector<std::string>{} : std::vector<std::string>{"clip.mp4"};
    if (ended) {
      ForceDelete(output.Temporary().Part(2));
      row_record::End(State(), output);
      EXPECT_TRUE(FileExists(RecordPath(output)));
    }

    EXPECT_EQ(CleanUpInterruptedRows(State()), interrupted);
    EXPECT_TRUE(FileExists(RecordPath(output)));
    EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());
    guard.Release();
    EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());

    const std::vector<std::string> left =
        ended ? std::vector<std::string>{"Converted-clip part 1.avi"} : std::vector<std::string>{};
    EXPECT_EQ(NamesIn(Folder()), left);
    EXPECT_FALSE(FileExists(RecordPath(output)));
    ForceDelete(output.Part(1));
  }
}

// A copy with the process id of one that ended (a PID namespace, Wine) is another copy: its
// tokens differ, and the ended one's rows are cleared while the new one holds its records. A row
// of a later batch of the one copy never takes a record an earlier batch's row left.
TEST_F(RecordsTest, TokensTellCopiesOfOneProcessIdAndBatchesApart) {
  EXPECT_NE(ProcessTokenOf(32, 1000), ProcessTokenOf(32, 1001));
  EXPECT_NE(ProcessTokenOf(32, 1000), ProcessTokenOf(3, 21000));
  for (const std::string& token : {ProcessToken(), ProcessTokenOf(4194304, ~0ull)}) {
    EXPECT_EQ(token.find_first_of("-./\\"), std::string::npos) << token;
  }
  const std::string process = ProcessToken();
  const std::string id = process.substr(0, process.find('_'));
  const OutputFiles ended(Folder(), "Converted-clip", ProcessTokenOf(std::stoull(id), 1) + "-0_0");
  row_record::Begin(State(), "ended.mp4", ended);
  WriteBytes(ended.Temporary().Part(1), "left");
  const BatchLock own = HoldRowRecords(State());
  EXPECT_EQ(CleanUpInterruptedRows(State()), std::vector<std::string>{"ended.mp4"});
  EXPECT_FALSE(FileExists(ended.Temporary().Part(1)));

  EXPECT_EQ(row_record::FirstFreeBatch(State()), 0);
  const OutputFiles left(Folder(), "Converted-clip", RowToken(0, 0));
  row_record::Begin(State(), "clip.mp4", left);
  row_record::Begin(State(), "clip.mp4", OutputFiles(Folder(), "Converted-x", RowToken(3, 1)));
  EXPECT_EQ(row_record::FirstFreeBatch(State()), 2);
  EXPECT_NE(RowToken(0, 2), RowToken(0, 0));
}

// Folders of the state folder that are links lead elsewhere: they are not used, and nothing in
// them is deleted or replaced.
TEST_F(RecordsTest, LinkedFoldersOfTheStateFolderAreNotUsed) {
  const std::string elsewhere = scratch / "elsewhere" + kPathDelimiter;
  ForceDirectories(elsewhere);
  const std::vector<std::string> names = {"999999991.lock", "999999991-0.record",
                                          "999999991-1.record.new", "1234567890abcdef.record"};
  for (const std::string& name : names) WriteBytes(elsewhere + name, "keep");
  for (const char* folder : {"converting", "outputs"}) {
    SCOPED_TRACE(folder);
    const std::string state = scratch / (std::string("state-") + folder);
    ForceDirectories(state);
    std::error_code error;
    std::filesystem::create_directory_symlink(test_support::U8Path(elsewhere),
                                              test_support::U8Path(state + kPathDelimiter + folder),
                                              error);
    if (error) GTEST_SKIP() << "no link to a folder can be made here: " << error.message();

    EXPECT_THROW(HoldRowRecords(state), std::runtime_error);
    if (std::string(folder) == "converting") {
      EXPECT_THROW(CleanUpInterruptedRows(state), std::runtime_error);
      EXPECT_THROW(row_record::Begin(state, "clip.mp4", OutputFiles(Folder(), "Converted-clip")),
                   std::runtime_error);
    } else {
      EXPECT_THROW(OutputHistory::Load(state, Folder()), std::runtime_error);
    }

    EXPECT_EQ(FilesIn(elsewhere).size(), names.size());
    for (const std::string& name : names) EXPECT_EQ(ReadFileText(elsewhere + name), "keep");
  }
}

// A record or history far larger than any this program writes is none of its own: it is not
// read, and names nothing.
TEST_F(RecordsTest, OversizedRecordsAreNotRead) {
  const OutputFiles output(Folder(), "Converted-clip", RowToken(7));
  row_record::Begin(State(), "clip.mp4", output);
  WriteBytes(output.Temporary().Part(1), "written");
  WriteBytes(RecordPath(output), ReadFileText(RecordPath(output)) + std::string(2 << 20, '\n'));
  EXPECT_TRUE(CleanUpInterruptedRows(State()).empty());
  EXPECT_TRUE(FileExists(output.Temporary().Part(1)));
  EXPECT_FALSE(FileExists(RecordPath(output)));

  WriteBytes(output.Plain(), "kept");
  OutputHistory history = OutputHistory::Load(State(), Folder());
  history.Record(output, {output.Plain()}, "clip.mp4");
  history.Save();
  const std::string histories = State() + kPathDelimiter + "outputs" + kPathDelimiter;
  const std::string path = FilesIn(histories).front();
  WriteBytes(path, ReadFileText(path) + std::string((64 << 20) + 1, '\n'));
  EXPECT_EQ(OutputHistory::Load(State(), Folder()).StemOf(output.Plain()), std::nullopt);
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
