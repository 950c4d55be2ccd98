// What a row does with its output files: the encoder writes under the row's temporary names, the
// row keeps its output under the final names only once it is finished, an earlier batch's output
// is replaced, kept beside or skipped as the user chose, and another source's files stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "batch_rig.h"
#include "deletion_guard.h"
#include "encoder_fixture.h"
#include "engine/conversion_records.h"
#include "engine/output_files.h"
#include "scratch.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"
#include "test_child.h"

namespace skellivar {
namespace {

using test_support::BatchRig;
using test_support::kDescribesInput;
using test_support::kReportsProgress;
using test_support::kReportsWholeInput;
using test_support::Script;
using test_support::WriteBytes;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const std::string& path : FilesIn(folder)) names.insert(path.substr(folder.size()));
  return names;
}

// Makes the rig's queue hold only `names`, each converted with `script`.
void QueueAgain(BatchRig& rig, const std::vector<std::string>& names, const std::string& script) {
  rig.window.sources.clear();
  rig.window.statuses.clear();
  rig.window.results.clear();
  for (const std::string& name : names) rig.AddSource(name, script);
}

const std::string kEarlierOutput = Script({kDescribesInput, "output 6000"});
// A failure that the encoder tells but goes on after, to the input's end.
constexpr const char* kTellsInvalidArgument =
    "err Error initializing output stream: Invalid argument\\n";

struct ChoiceCase {
  ExistingOutput choice;
  std::vector<std::string> statuses;
  std::set<std::string> names;
  std::int64_t plain_size;              // of "Converted-clip.avi" afterwards
  std::vector<std::string> clip_shown;  // every status the earlier output's row showed
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << static_cast<int>(c.choice); }

class ExistingOutputTest : public ::testing::TestWithParam<ChoiceCase> {};

// A row whose output an earlier batch made; a row without one converts whatever the choice.
TEST_P(ExistingOutputTest, EarlierOutputIsReplacedKeptBesideOrSkipped) {
  BatchRig rig;
  rig.AddSource("clip.mp4", kEarlierOutput);
  ASSERT_EQ(rig.driver.Convert(), BatchResult::Finished);
  QueueAgain(rig, {"clip.mp4", "fresh.mp4"}, "");
  rig.window.choices.existing_output = GetParam().choice;
  std::vector<std::string> clip_shown;
  rig.window.on_status = [&](int row, const std::string& status) {
    if (row == 0) clip_shown.push_back(status);
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, GetParam().statuses);
  EXPECT_EQ(clip_shown, GetParam().clip_shown);
  EXPECT_EQ(NamesIn(rig.output_folder), GetParam().names);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("clip")), GetParam().plain_size);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("fresh")), 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ExistingOutputTest,
    ::testing::Values(ChoiceCase{ExistingOutput::Replace,
                                 {"Converted", "Converted"},
                                 {"Converted-clip.avi", "Converted-fresh.avi"},
                                 10000,
                                 {"Converting...", "Converted"}},
                      ChoiceCase{
                          ExistingOutput::KeepBoth,
                          {"Converted", "Converted"},
                          {"Converted-clip.avi", "Converted-clip (2).avi", "Converted-fresh.avi"},
                          6000,
                          {"Converting...", "Converted"}},
                      ChoiceCase{ExistingOutput::Skip,
                                 {"Skipped: already converted", "Converted"},
                                 {"Converted-clip.avi", "Converted-fresh.avi"},
                                 6000,
                                 {"Skipped: already converted"}}),
    [](const auto& param_info) {
      return std::string(param_info.param.choice == ExistingOutput::Replace    ? "Replace"
                         : param_info.param.choice == ExistingOutput::KeepBoth ? "KeepBoth"
                                                                               : "Skip");
    });

// Kept both, the output after a numbered one takes the next free number; the same-named rows of
// one batch are numbered as ever.
TEST(ExistingOutputTest, KeepBothCountsEveryFileOnDiskAsTaken) {
  BatchRig rig;
  rig.window.choices.existing_output = ExistingOutput::KeepBoth;
  WriteBytes(rig.OutputOf("clip"), "earlier");
  WriteBytes(rig.output_folder + "Converted-clip (2) part 1.avi", "earlier");
  rig.AddSource("clip.mp4");
  rig.AddSource("clip.mkv");
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(NamesIn(rig.output_folder),
            (std::set<std::string>{"Converted-clip.avi", "Converted-clip (2) part 1.avi",
                                   "Converted-clip (3).avi", "Converted-clip (4).avi"}));
}

struct UnkeptCase {
  const char* name;
  std::string script;
  std::string status;
  bool stop;  // Stop once the encoder has written its first part
  bool kept;  // the row keeps its output, replacing the earlier one
};

void PrintTo(const UnkeptCase& c, std::ostream* out) { *out << c.name; }

class EarlierOutputTest : public ::testing::TestWithParam<UnkeptCase> {};

// While the encoder runs the earlier output is still there, and only its temporary file is new;
// the earlier files are replaced only by an output the row keeps, and nothing temporary is left.
TEST_P(EarlierOutputTest, StaysUntilAKeptOutputReplacesIt) {
  BatchRig rig({.failed_encoder_silence_ms = 300});
  const std::set<std::string> earlier = {"Converted-clip.avi", "Converted-clip part 2.avi"};
  for (const std::string& name : earlier) WriteBytes(rig.output_folder + name, "earlier");
  rig.AddSource("clip.mp4", GetParam().script);
  bool seen_running = false;
  rig.window.on_pump = [&] {
    if (seen_running || FileSizeOf(rig.FirstPartOf(0)) != 20000) return;
    seen_running = true;
    std::set<std::string> expected = earlier;
    expected.insert(rig.FirstPartOf(0).substr(rig.output_folder.size()));
    EXPECT_EQ(NamesIn(rig.output_folder), expected);
    EXPECT_EQ(ReadFileText(rig.OutputOf("clip")), "earlier");
    if (GetParam().stop) rig.driver.RequestStop();
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_TRUE(seen_running);
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{GetParam().status});
  EXPECT_EQ(NamesIn(rig.output_folder), earlier);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("clip")), GetParam().kept ? 20000 : 7);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EarlierOutputTest,
    ::testing::Values(
        UnkeptCase{"Stop", Script({kDescribesInput, kReportsProgress, "output 20000", "hang"}),
                   "Stopped", true, false},
        UnkeptCase{"FailureExitStatus",
                   Script({kDescribesInput, "output 20000", "sleep 2000", "exit 1"}),
                   "Error: Cannot convert this file", false, false},
        UnkeptCase{"FailureThatEndsTheEncoder",
                   Script({kDescribesInput, "output 20000", "sleep 2000",
                           "err Unknown encoder 'mjpeg'\\n", "hang"}),
                   "Error: Unknown encoder", false, false},
        // A failed row never replaces an earlier output, however whole its own is.
        UnkeptCase{"PhraseOnlyFailureOfAWholeOutput",
                   Script({kDescribesInput, "output 20000", "sleep 2000", kReportsWholeInput,
                           kTellsInvalidArgument}),
                   "Error: Invalid argument", false, false},
        UnkeptCase{"Converted", Script({kDescribesInput, "output 20000", "sleep 2000"}),
                   "Converted", false, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct FailedRowCase {
  const char* name;
  const char* last_report;  // nullptr: none
  bool kept;
};

void PrintTo(const FailedRowCase& c, std::ostream* out) { *out << c.name; }

class FailedRowOutputTest : public ::testing::TestWithParam<FailedRowCase> {};

// With its name free, a failed row keeps an output that holds the whole input (its last report
// within a second of the duration) and leaves none of one cut short: nothing temporary either.
TEST_P(FailedRowOutputTest, KeepsOnlyAWholeOutput) {
  BatchRig rig;
  std::vector<const char*> lines = {kDescribesInput, "output 20000"};
  if (GetParam().last_report != nullptr) lines.push_back(GetParam().last_report);
  lines.push_back(kTellsInvalidArgument);
  rig.AddSource("clip.mp4", Script(lines));

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Error: Invalid argument"});
  EXPECT_EQ(NamesIn(rig.output_folder), GetParam().kept
                                            ? std::set<std::string>{"Converted-clip.avi"}
                                            : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FailedRowOutputTest,
    ::testing::Values(FailedRowCase{"Whole", kReportsWholeInput, true},
                      FailedRowCase{"WithinASecond",
                                    "err frame=   50 fps=0.0 q=2.0 size=   512kB time=00:00:02.01 "
                                    "bitrate=2097.2kbits/s\\r",
                                    true},
                      FailedRowCase{"MoreThanASecondShort",
                                    "err frame=   47 fps=0.0 q=2.0 size=   512kB time=00:00:01.99 "
                                    "bitrate=2097.2kbits/s\\r",
                                    false},
                      FailedRowCase{
                          "TimeNotTold",
                          "err frame=   47 fps=0.0 q=2.0 size=N/A time=N/A bitrate=N/A\\r", false},
                      FailedRowCase{"NoReport", nullptr, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A long name fits as the plain file, where the parts' names of old would not; one the file
// system would not take is told plainly, before the encoder runs.
TEST(OutputNameTest, LongestNameThatFitsConvertsAndALongerOneIsTold) {
  BatchRig rig;
#ifdef _WIN32
  // The program's file calls take paths up to MAX_PATH.
  const std::size_t fitting = 259 - rig.output_folder.size() - std::string("Converted-.avi").size();
#else
  const std::size_t fitting = 241;  // "Converted-" + 241 + ".avi": 255 bytes
  ASSERT_GE(fitting, 240u);
#endif
  rig.AddSource(std::string(fitting, 's') + ".mp4");
  rig.AddSource(std::string(fitting + 1, 't') + ".mp4");

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses,
            (std::vector<std::string>{"Converted", "Error: The output file name is too long"}));
  EXPECT_EQ(NamesIn(rig.output_folder),
            std::set<std::string>{"Converted-" + std::string(fitting, 's') + ".avi"});
}

// "Converted-Holiday part 1.avi" is the whole output of "Holiday part 1.mp4", not a part of
// "Holiday.mp4"'s: whatever the choice, converting "Holiday.mp4" leaves it.
TEST(OutputNameTest, AnotherSourcesOutputIsNeverTaken) {
  for (const ExistingOutput choice :
       {ExistingOutput::Replace, ExistingOutput::KeepBoth, ExistingOutput::Skip}) {
    SCOPED_TRACE(static_cast<int>(choice));
    BatchRig rig;
    QueueAgain(rig, {"Holiday part 1.mp4", "Holiday part 2.mp4"}, kEarlierOutput);
    ASSERT_EQ(rig.driver.Convert(), BatchResult::Finished);
    rig.window.choices.existing_output = choice;
    QueueAgain(rig, {"Holiday.mp4"}, "");

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
    EXPECT_EQ(FileSizeOf(rig.OutputOf("Holiday part 1")), 6000);
    EXPECT_EQ(FileSizeOf(rig.OutputOf("Holiday part 2")), 6000);
    EXPECT_EQ(FileSizeOf(rig.OutputOf("Holiday")), 10000);
  }
}

// A program converting one source of a scratch folder through engine_row_child, and the places
// it converts in.
struct RowChildPlaces {
  test_support::ScratchFolder scratch;
  std::string output_folder = scratch / "out" + kPathDelimiter;
  std::string state_folder = scratch / "state";
  std::string source = scratch / "clip.mp4";

  RowChildPlaces() {
    ForceDirectories(output_folder);
    WriteBytes(source, "not really a video");
  }
  std::vector<std::string> Arguments(const test_support::EncoderFixture& encoder) const {
    // Folders without their trailing delimiter, which a quoted argument would end with.
    return {encoder.app_folder().substr(0, encoder.app_folder().size() - 1),
            scratch / "out",
            state_folder,
            LockPath(),
            scratch / "conversion.log",
            source};
  }
  std::string LockPath() const { return scratch / "batch.lock"; }
  EngineConfig Config() const {
    EngineConfig config;
    config.state_folder = state_folder;
    config.lock_path = LockPath();
    return config;
  }
  std::string Converting() const {
    return state_folder + kPathDelimiter + "converting" + kPathDelimiter;
  }
  // The row's first part once its encoder has written it whole, as kEncoderThatRunsUntilEnded
  // does; "" until then.
  std::string WrittenPart() const {
    for (const std::string& path : FilesIn(output_folder)) {
      if (path.ends_with(".partial") && FileSizeOf(path) == 20000) return path;
    }
    return "";
  }
  bool PartWritten() const { return !WrittenPart().empty(); }
};

// The program is killed while a row converts, its encoder with it: the next start deletes the
// row's file and nothing else: not the earlier output of its name, nor a file the user put under
// that name since (the row never reached its rename), nor another file made since.
TEST(InterruptedRowTest, NextStartClearsTheKilledRowsFilesOnly) {
  for (const bool put_there_since : {false, true}) {
    SCOPED_TRACE(put_there_since ? "the user's file put there since" : "an earlier output");
    test_support::EncoderFixture encoder;
    encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
    const RowChildPlaces places;
    const std::string earlier = places.output_folder + "Converted-clip.avi";
    if (!put_there_since) WriteBytes(earlier, "kept");
    std::uint32_t encoder_id = 0;
    {
      test_support::TestChild program(test_support::HelperProgram("engine_row_child"),
                                      places.Arguments(encoder));
      ASSERT_TRUE(
          test_support::WaitUntil([&] { return places.PartWritten(); }, std::chrono::seconds(30)));
      encoder_id = encoder.LastProcessId();
      ASSERT_NE(encoder_id, 0u);
    }  // killed as kill -9 does, and its encoder goes with it
    ASSERT_TRUE(test_support::WaitUntil([&] { return !test_support::ProcessRuns(encoder_id); },
                                        std::chrono::seconds(30)));
    if (put_there_since) WriteBytes(earlier, "kept");
    WriteBytes(places.output_folder + "Converted-other.avi", "made since");

    EXPECT_EQ(CleanUpInterruptedRowsWhenIdle(places.Config()),
              std::vector<std::string>{places.source});

    EXPECT_EQ(NamesIn(places.output_folder),
              (std::set<std::string>{"Converted-clip.avi", "Converted-other.avi"}));
    EXPECT_EQ(ReadFileText(earlier), "kept");
    EXPECT_TRUE(CleanUpInterruptedRowsWhenIdle(places.Config()).empty());
  }
}

// Killed while a row converts in chunks, the program leaves its pieces' files: the next start
// clears every one of them through the row's record.
TEST(InterruptedRowTest, NextStartClearsTheKilledRowsChunkFiles) {
  test_support::EncoderFixture encoder;
  encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
  const RowChildPlaces places;
  WriteBytes(places.source + ".describe",
             Script({"err Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\\n  Duration: "
                     "00:01:00.00, start: "
                     "0.000000, bitrate: 1000 kb/s\\n  Stream #0:0: Video: h264, yuv420p, "
                     "640x480, 24 fps, 24 tbr, 12288 tbn\\n",
                     "exit 1"}));
  std::vector<std::string> arguments = places.Arguments(encoder);
  arguments.push_back("2");
  {
    test_support::TestChild program(test_support::HelperProgram("engine_row_child"), arguments);
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
          const std::vector<std::string> files = FilesIn(places.output_folder);
          return std::count_if(files.begin(), files.end(), [](const std::string& file) {
                   return FileSizeOf(file) == 20000;
                 }) >= 2;
        },
        std::chrono::seconds(30)));
  }  // killed as kill -9 does, and its encoders go with it

  EXPECT_EQ(CleanUpInterruptedRowsWhenIdle(places.Config()),
            std::vector<std::string>{places.source});

  EXPECT_TRUE(NamesIn(places.output_folder).empty());
  EXPECT_TRUE(FilesIn(places.Converting()).empty());
}

// The output folder turns read-only mid-batch (here: the row's file is kept from deletion) and
// the row fails: its file stays, and so does its record, so that the next start deletes the file
// once the folder takes changes again.
TEST(InterruptedRowTest, FilesAFailedRowCouldNotDeleteGoAtTheNextStart) {
  test_support::EncoderFixture encoder;
  const RowChildPlaces places;
  const std::string go = places.scratch / "go";
  std::string script = test_support::kEncoderThatRunsUntilEnded;
  script.replace(script.find("hang\n"), std::string::npos, "await " + go + "\nexit 1\n");
  encoder.WriteScript(script);
  test_support::TestChild program(test_support::HelperProgram("engine_row_child"),
                                  places.Arguments(encoder));
  ASSERT_TRUE(
      test_support::WaitUntil([&] { return places.PartWritten(); }, std::chrono::seconds(30)));
  const std::string part = places.WrittenPart();
  test_support::DeletionGuard guard(part);
  if (!guard.Holds()) GTEST_SKIP() << "no file can be kept from deletion here";
  WriteBytes(go, "");
  ASSERT_EQ(program.Wait(std::chrono::seconds(60)), 0);
  ASSERT_TRUE(FileExists(part));
  ASSERT_EQ(FilesIn(places.Converting()).size(), 1u);

  guard.Release();
  // The row told its failure: it is no interrupted row.
  EXPECT_TRUE(CleanUpInterruptedRowsWhenIdle(places.Config()).empty());

  EXPECT_TRUE(NamesIn(places.output_folder).empty());
  EXPECT_TRUE(FilesIn(places.Converting()).empty());
}

#ifndef _WIN32
constexpr const char* kUnshare = "/usr/bin/unshare";

// `program` with `arguments` as process 1 of a PID namespace of its own; the namespace and all in
// it end with the unshare process.
std::vector<std::string> InNewPidNamespace(const std::string& program,
                                           std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-p", "-f", "--mount-proc", "--kill-child", program});
  return arguments;
}

bool PidNamespacesCanBeMade() {
  if (!FileExists(kUnshare)) return false;
  test_support::TestChild probe(kUnshare, InNewPidNamespace("/bin/true", {}));
  return probe.Wait(std::chrono::seconds(30)) == 0;
}

// A copy killed mid-row and the next copy both run as process 1 (as in containers; under Wine the
// ids repeat too): the next copy takes the killed one's rows for leftovers, not for its own, and
// clears them as its batch starts.
TEST(InterruptedRowTest, ACopyWithTheProcessIdOfAKilledOneClearsItsRows) {
  if (!PidNamespacesCanBeMade()) GTEST_SKIP() << "no PID namespace can be made here";
  test_support::EncoderFixture encoder;
  encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
  const RowChildPlaces places;
  const std::string row_child = test_support::HelperProgram("engine_row_child");
  {
    test_support::TestChild killed(kUnshare,
                                   InNewPidNamespace(row_child, places.Arguments(encoder)));
    ASSERT_TRUE(
        test_support::WaitUntil([&] { return places.PartWritten(); }, std::chrono::seconds(30)));
  }
  std::vector<std::string> records = FilesIn(places.Converting());
  std::erase_if(records, [](const std::string& path) { return !path.ends_with(".record"); });
  ASSERT_EQ(records.size(), 1u);
  const std::string record = records.front().substr(places.Converting().size());
  ASSERT_TRUE(record.starts_with("1_")) << record;
  // Its locks go free once the namespace's processes are gone.
  const std::string process_lock =
      places.Converting() + record.substr(0, record.find('-')) + ".lock";
  ASSERT_TRUE(test_support::WaitUntil(
      [&] {
        return BatchLock::TryAcquire(process_lock).has_value() &&
               BatchLock::TryAcquire(places.LockPath()).has_value();
      },
      std::chrono::seconds(30)));
  // The next copy's own row fails before it converts: only its start clears the killed row's file.
  ForceDelete(places.source);

  test_support::TestChild next(kUnshare, InNewPidNamespace(row_child, places.Arguments(encoder)));
  ASSERT_EQ(next.Wait(std::chrono::seconds(60)), 0);

  EXPECT_TRUE(NamesIn(places.output_folder).empty());
  EXPECT_TRUE(FilesIn(places.Converting()).empty());
}
#endif

}  // namespace
}  // namespace skellivar
