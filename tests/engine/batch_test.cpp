// The batch driver through a headless window and the encoder double.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "batch_rig.h"
#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "engine/progress.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/power.h"
#include "system/process.h"
#ifdef _WIN32
#include "system/wide_text.h"
#endif

namespace skellivar {
namespace {

using test_support::BatchRig;
using test_support::kDescribesInput;
using test_support::kReportsProgress;
using test_support::kReportsWholeInput;
using test_support::Script;
using test_support::WriteBytes;

// The caller is told once that the batch runs, and once that it has ended.
const std::vector<bool> kRanOnce = {true, false};

TEST(BatchGuardTest, EmptyQueueOrMissingFolderShowsItsWarningAndChangesNothing) {
  {
    BatchRig rig;
    EXPECT_EQ(rig.driver.Convert(), BatchResult::NoFiles);
    EXPECT_EQ(rig.window.messages, std::vector<std::string>{"There are no files to convert!"});
    EXPECT_TRUE(rig.window.batch_running.empty());
  }
  {
    BatchRig rig;
    rig.AddSource("a.mp4");
    rig.window.output_folder = rig.output_folder + "missing";
    EXPECT_EQ(rig.driver.Convert(), BatchResult::NoDestination);
    EXPECT_EQ(rig.window.messages,
              std::vector<std::string>{"The destination folder does not exist!"});
    EXPECT_TRUE(rig.window.batch_running.empty());
    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Ready..."});
    EXPECT_TRUE(rig.sounds.empty());
  }
}

// The records are kept in the state folder, in "converting" and "outputs": when any of these is
// a file, no record can be written, and no batch starts until it can.
TEST(BatchGuardTest, StateFolderThatCannotHoldRecordsIsToldAndNothingChanges) {
  for (const char* blocked : {"", "converting", "outputs"}) {
    SCOPED_TRACE(blocked);
    BatchRig rig;
    rig.AddSource("a.mp4");
    const std::string obstacle =
        *blocked == '\0' ? rig.StateFolder() : rig.StateFolder() + kPathDelimiter + blocked;
    if (*blocked != '\0') ForceDirectories(rig.StateFolder());
    WriteBytes(obstacle, "in the way");

    EXPECT_EQ(rig.driver.Convert(), BatchResult::NoStateFolder);
    EXPECT_EQ(rig.window.messages,
              std::vector<std::string>{"Skellivar keeps the records of its conversions in the "
                                       "folder " +
                                       rig.StateFolder() +
                                       ", but it cannot write there. Nothing was converted."});
    EXPECT_TRUE(rig.window.batch_running.empty());
    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Ready..."});
    EXPECT_TRUE(FilesIn(rig.output_folder).empty());

    ForceDelete(obstacle);
    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  }
}

TEST(BatchGuardTest, AnotherCopyConvertingIsToldAndNothingChanges) {
  BatchRig rig;
  rig.AddSource("a.mp4");
  std::optional<BatchLock> other_copy =
      BatchLock::TryAcquire(rig.encoder.app_folder() + "batch.lock");
  ASSERT_TRUE(other_copy.has_value());
  EXPECT_EQ(rig.driver.Convert(), BatchResult::OtherCopyConverting);
  EXPECT_EQ(rig.window.messages, std::vector<std::string>{kOtherCopyMessage});
  EXPECT_TRUE(rig.window.batch_running.empty());
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Ready..."});
  other_copy.reset();
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
}

TEST(BatchTest, ConvertsEveryRowWithTheChosenPresetAndEndsWithTheSound) {
  BatchRig rig;
  rig.PutSoundInPlace();
  rig.window.preset = 2;
  rig.AddSource("first.mp4");
  const std::string second = rig.AddSource("second clip.part1.mkv");
  std::optional<BatchResult> second_convert;
  rig.window.on_pump = [&] {
    if (!second_convert) second_convert = rig.driver.Convert();
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Converted"}));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("first")), 10000);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("second clip.part1")), 10000);
  EXPECT_EQ(rig.encoder.LastArguments(), rig.ArgumentsFor(2, second, 1));
  // Each row: reset (the position, then the maximum), the duration as the maximum, the media
  // time, and back to 0.
  const std::vector<RowProgress> one_row = {{0, 0}, {0, 0}, {3, 0}, {3, 3}, {3, 0}};
  std::vector<RowProgress> expected = one_row;
  expected.insert(expected.end(), one_row.begin(), one_row.end());
  std::vector<RowProgress> seen;  // repeated looks at the same report collapse into one
  for (const RowProgress& change : rig.window.progress) {
    if (seen.empty() || !(seen.back() == change) || change.position == 0) seen.push_back(change);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(rig.window.progress_position, 0);
  // One row at a time: the bar is the row's, and the row tells the same as its own progress.
  std::vector<RowProgress> told = rig.window.rows_progress[0];
  told.insert(told.end(), rig.window.rows_progress[1].begin(), rig.window.rows_progress[1].end());
  EXPECT_EQ(told, rig.window.progress);
  EXPECT_EQ(rig.window.batch_running, kRanOnce);
  EXPECT_EQ(second_convert, BatchResult::AlreadyRunning);
  EXPECT_TRUE(rig.window.messages.empty());
  EXPECT_EQ(rig.sounds, std::vector<std::string>{rig.SoundPath()});
  EXPECT_TRUE(rig.power_offs.empty());
  EXPECT_FALSE(rig.driver.Running());
}

// The folder and the preset are the batch's: changed while the first row runs, they reach no
// later row.
TEST(BatchTest, EveryRowTakesTheFolderAndPresetTheBatchStartedWith) {
  BatchRig rig;
  rig.window.preset = 1;
  rig.AddSource("first.mp4");
  const std::string second = rig.AddSource("second.mp4");
  const std::string elsewhere = rig.encoder.app_folder() + "elsewhere" + kPathDelimiter;
  ASSERT_TRUE(ForceDirectories(elsewhere));
  rig.window.on_pump = [&] {
    rig.window.preset = 2;
    rig.window.output_folder = elsewhere;
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Converted"}));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("second")), 10000);
  EXPECT_EQ(rig.encoder.LastArguments(), rig.ArgumentsFor(1, second, 1));
  EXPECT_FALSE(FileExists(elsewhere + "Converted-second.avi"));
}

TEST(BatchTest, StopDuringTheSecondOfThreeRows) {
  BatchRig rig;
  rig.PutSoundInPlace();
  rig.AddSource("one.mp4");
  rig.AddSource("two.mp4", Script({kDescribesInput, kReportsProgress, "output 20000", "hang"}));
  rig.AddSource("three.mp4");
  bool stopped = false;
  rig.window.on_pump = [&] {
    if (!stopped && rig.window.statuses[1] == "Converting..." &&
        FileSizeOf(rig.FirstPartOf(1)) == 20000) {
      rig.driver.RequestStop();
      stopped = true;
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  ASSERT_TRUE(stopped);
  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Stopped", "Ready..."}));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("one")), 10000);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("two")), -1);
  EXPECT_EQ(FileSizeOf(rig.FirstPartOf(1)), -1);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("three")), -1);
  EXPECT_EQ(rig.sounds.size(), 1u);
  EXPECT_EQ(rig.window.progress_position, 0);
  EXPECT_EQ(rig.window.batch_running, kRanOnce);
}

// A close request that arrives while the encoder is getting going ends that encoder, finishes the
// row, starts no other and still runs the completion actions.
TEST(BatchTest, CloseRequestEndsTheBatchAfterTheRunningRow) {
  BatchRig rig;
  rig.PutSoundInPlace();
  rig.completion.power_off = true;
  rig.AddSource("one.mp4", Script({"err ffmpeg version double\\n", "sleep 3000", kDescribesInput,
                                   "output 20000"}));
  rig.AddSource("two.mp4");
  const auto start = std::chrono::steady_clock::now();
  rig.window.on_pump = [&] {
    if (!rig.window.terminating && rig.SecondsSince(start) > 0.8) {
      rig.driver.RequestClose();
      rig.window.terminating = true;  // what the window's own close handling does next
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Stopped", "Ready..."}));
  EXPECT_EQ(rig.power_offs, std::vector<unsigned>{kPowerOffFlags});
  EXPECT_EQ(rig.sounds.size(), 1u);
  EXPECT_EQ(rig.window.batch_running, kRanOnce);
  // Ended before it wrote its output, it will not write it later.
  EXPECT_FALSE(test_support::ProcessRuns(rig.encoder.LastProcessId()));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("one")), -1);
}

// The window stays until the row is finished, so the close request ends the encoder mid-file:
// its cut-short output must neither be kept nor pass for a converted file.
TEST(BatchTest, CloseRequestWhileEncodingLeavesNoCutShortOutput) {
  BatchRig rig;
  rig.PutSoundInPlace();
  rig.AddSource("one.mp4", Script({kDescribesInput, kReportsProgress, "output 20000", "hang"}));
  rig.AddSource("two.mp4");
  bool closed = false;
  rig.window.on_pump = [&] {
    if (!closed && FileSizeOf(rig.FirstPartOf(0)) == 20000) {
      closed = true;
      rig.driver.RequestClose();
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Stopped", "Ready..."}));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("one")), -1);
  EXPECT_EQ(FileSizeOf(rig.FirstPartOf(0)), -1);
  EXPECT_EQ(rig.sounds.size(), 1u);
}

// A close request that comes after the encoder has ended by itself spoils nothing.
TEST(BatchTest, CloseRequestAfterTheEncoderEndedKeepsTheConvertedFile) {
  BatchRig rig;
  rig.AddSource("one.mp4");
  rig.AddSource("two.mp4");
  bool closed = false;
  rig.window.on_pump = [&] {
    if (!closed && FileSizeOf(rig.FirstPartOf(0)) == 10000) {
      closed = true;
      // The double ends right after writing its output; the close request waits for that.
      EXPECT_TRUE(test_support::WaitUntil(
          [&] { return !test_support::ProcessRuns(rig.encoder.LastProcessId()); },
          std::chrono::seconds(30)));
      rig.driver.RequestClose();
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Ready..."}));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("one")), 10000);
}

// Convert converts what is not done: a later batch leaves converted rows and their outputs alone,
// and once every row is converted it converts them all again.
TEST(BatchTest, ConvertConvertsTheRowsNotConvertedYet) {
  BatchRig rig;
  rig.AddSource("done.mp4");
  const std::string failed = rig.AddSource("failed.mp4");
  ForceDelete(failed);
  rig.AddSource("stopped.mp4", Script({kDescribesInput, kReportsProgress, "output 20000", "hang"}));
  rig.AddSource("ready.mp4");
  bool stopped = false;
  rig.window.on_pump = [&] {
    if (!stopped && FileSizeOf(rig.FirstPartOf(2)) == 20000) {
      stopped = true;
      rig.driver.RequestStop();
    }
  };
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  ASSERT_EQ(rig.window.statuses,
            (std::vector<std::string>{"Converted", "Error: Cannot find the file", "Stopped",
                                      "Ready..."}));
  rig.window.on_pump = nullptr;
  test_support::WriteBytes(failed, "now it is there");
  BatchRig::SetScript(rig.window.sources[2], "");
  test_support::WriteBytes(rig.OutputOf("done"), std::string(6000, 'k'));
  std::vector<int> started;
  rig.window.on_status = [&](int row, const std::string& status) {
    if (status == "Converting...") started.push_back(row);
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>(4, "Converted"));
  EXPECT_EQ(ReadFileText(rig.OutputOf("done")), std::string(6000, 'k'));

  started.clear();
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(FileSizeOf(rig.OutputOf("done")), 10000);
}

struct RowCase {
  const char* name;
  std::string script;
  std::string status;
  std::int64_t output_size;  // -1: no output left
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class BatchRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(BatchRowTest, JudgesTheRowFromTheLogTheOutputAndTheExitStatus) {
  // An encoder that hangs after its failure is taken for hung after a short silence here.
  const bool hangs = GetParam().script.find("hang") != std::string::npos;
  BatchRig rig({.failed_encoder_silence_ms = hangs ? 300 : 0});
  rig.AddSource("clip.mp4", GetParam().script);
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{GetParam().status});
  EXPECT_EQ(FileSizeOf(rig.OutputOf("clip")), GetParam().output_size);
  EXPECT_EQ(rig.window.progress_position, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BatchRowTest,
    ::testing::Values(
        RowCase{"FailurePhraseAfterAFullOutput",
                Script({kDescribesInput, kReportsWholeInput, "output 20000",
                        "err Error initializing output stream: Invalid argument\\n"}),
                "Error: Invalid argument", 20000},
        RowCase{"FailureBeforeTheInputIsDescribed",
                Script({"err in.mp4: No such file or directory\\n", "exit 1"}),
                "Error: No such file or directory", -1},
        RowCase{"FailureWhileTheEncoderWouldGoOn",
                Script({kDescribesInput, "err Unknown encoder 'mjpeg'\\n", "hang"}),
                "Error: Unknown encoder", -1},
        RowCase{"FailureToldWellAfterTheDescriptionByAnEncoderThatHangs",
                Script({kDescribesInput, kReportsProgress, "sleep 300",
                        "err Unknown encoder 'mjpeg'\\n", "hang"}),
                "Error: Unknown encoder", -1},
        RowCase{"DurationNotKnown",
                Script({"err   Duration: N/A, start: 0.000000, bitrate: N/A\\n", "hang"}),
                "Error: DURATION_UNKNOWN", -1},
        RowCase{"DurationNotReadable", Script({"err   Duration:00:00:03.00, start: 0\\n", "hang"}),
                "Error: DURATION_EMPTY", -1},
        RowCase{"DurationThatIsNoClock", Script({"err   Duration: 3 s, start: 0\\n", "hang"}),
                "Error: DURATION_UNKNOWN", -1},
        // An unfinished output goes, whatever its size; the log's own words come first.
        RowCase{"FailureExitStatusWithAFullOutput",
                Script({kDescribesInput, kReportsProgress, "output 20000", "exit 1"}),
                "Error: Cannot convert this file", -1},
        RowCase{"FailureExitStatusWithAFailurePhrase",
                Script({kDescribesInput, kReportsProgress, "output 20000",
                        "err Error writing trailer of out.avi: Invalid argument\\n", "exit 1"}),
                "Error: Invalid argument", -1},
        RowCase{"FailureThatEndsAnEncoderWithALargeOutput",
                Script({kDescribesInput, "output 20000", "err Unknown encoder 'mjpeg'\\n", "hang"}),
                "Error: Unknown encoder", -1},
        RowCase{"OutputOfExactly5000Bytes", Script({kDescribesInput, "output 5000"}),
                "Error: Cannot convert this file", -1},
        RowCase{"OutputOf5001Bytes", Script({kDescribesInput, "output 5001"}), "Converted", 5001},
        RowCase{"NoOutput", Script({kDescribesInput, kReportsProgress}),
                "Error: Cannot convert this file", -1},
        RowCase{"EncoderThatEndsWithoutWritingAnything", Script({"exit 0"}),
                "Error: Cannot start FFMPEG", -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BatchTest, MissingSourceIsReportedAndTheNextRowConverts) {
  BatchRig rig;
  const std::string gone = rig.AddSource("gone.mp4");
  ForceDelete(gone);
  // An earlier batch's file stays as it was; the encoder never runs for this row.
  test_support::WriteBytes(rig.OutputOf("gone"), "leftover");
  const std::string present = rig.AddSource("present.mp4");
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.window.statuses,
            (std::vector<std::string>{"Error: Cannot find the file", "Converted"}));
  EXPECT_EQ(ReadFileText(rig.OutputOf("gone")), "leftover");
  EXPECT_EQ(rig.encoder.LastArguments(), rig.ArgumentsFor(0, present, 1));
}

// Camera cards repeat names across folders; every converted file must survive the batch. A file
// left by an earlier batch is replaced as before.
TEST(BatchTest, SameNamedSourcesGiveNumberedOutputs) {
  BatchRig rig;
  ForceDirectories(rig.input_folder + "100");
  ForceDirectories(rig.input_folder + "101");
  test_support::WriteBytes(rig.OutputOf("clip"), "from an earlier batch");
  rig.AddSource("100" + std::string(1, kPathDelimiter) + "clip.mp4");
  rig.AddSource("101" + std::string(1, kPathDelimiter) + "clip.mp4");
  rig.AddSource("other.mp4");
  const std::string third = rig.AddSource("clip.mkv");
#ifdef _WIN32
  rig.AddSource("CLIP.avi");  // one name to the file system
  const std::vector<std::string> names = {"clip", "clip (2)", "other", "clip (3)", "CLIP (4)"};
#else
  rig.AddSource("CLIP.avi");
  const std::vector<std::string> names = {"clip", "clip (2)", "other", "clip (3)", "CLIP"};
#endif
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileSizeOf(rig.OutputOf(name)), 10000);
  }
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>(names.size(), "Converted"));
  EXPECT_EQ(FreeOutputFiles(rig.output_folder, "clip", {rig.OutputOf("clip (2)")}).Plain(),
            rig.OutputOf("clip"));
}

// A pipe or a device would keep the encoder waiting for input that never comes.
TEST(BatchTest, OnlyPlainFilesAreConverted) {
  BatchRig rig;
  ForceDirectories(rig.input_folder + "folder.mp4");
  rig.window.AddRow(rig.input_folder + "folder.mp4");
#ifndef _WIN32
  ASSERT_EQ(mkfifo((rig.input_folder + "pipe.mp4").c_str(), 0600), 0);
  rig.window.AddRow(rig.input_folder + "pipe.mp4");
  rig.window.AddRow("/dev/zero");
#endif
  rig.AddSource("plain.mp4");
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  std::vector<std::string> expected(rig.window.statuses.size() - 1, "Error: Not a file");
  expected.push_back("Converted");
  EXPECT_EQ(rig.window.statuses, expected);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("pipe")), -1);
}

#ifdef _WIN32
// A device or a pipe is no file, even where the system describes it as one: the row reads as no
// file, not as a missing one, the encoder never runs for it, and the pipe is never connected to.
TEST(BatchTest, DevicesAndPipesAreNotFiles) {
  BatchRig rig;
  const std::string pipe =
      "\\\\.\\pipe\\skellivar-batch-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeW(Widen(pipe).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE,
                                         1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::vector<std::string> devices = {
      pipe, "\\\\?\\" + pipe.substr(4), "\\\\.\\CON", "\\\\?\\CON", "\\\\.\\NUL", "NUL"};
  for (const std::string& device : devices) rig.window.AddRow(device);
  rig.window.AddRow(pipe + "-missing");
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  std::vector<std::string> expected(devices.size(), "Error: Not a file");
  expected.push_back("Error: Cannot find the file");
  EXPECT_EQ(rig.window.statuses, expected);
  EXPECT_TRUE(rig.encoder.LastArguments().empty()) << "the encoder ran";
  // A client that had connected and gone would leave the one instance busy.
  EXPECT_TRUE(WaitNamedPipeW(Widen(pipe).c_str(), 1)) << GetLastError();
  CloseHandle(server);
}
#endif

TEST(BatchTest, MissingEncoderIsReportedForEveryRow) {
  BatchRig rig;
  ForceDelete(rig.encoder.encoder_path());
  rig.AddSource("a.mp4");
  rig.AddSource("b.mp4");
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.window.statuses,
            (std::vector<std::string>{"Error: Cannot start FFMPEG", "Error: Cannot start FFMPEG"}));
  EXPECT_EQ(rig.window.batch_running, kRanOnce);
}

// An error that nothing expects (here the window failing to give a row's path) fails that row only.
TEST(BatchTest, UnexpectedErrorFailsOnlyItsRow) {
  BatchRig rig;
  rig.PutSoundInPlace();
  rig.AddSource("a.mp4");
  rig.AddSource("b.mp4");
  rig.window.source_error_row = 0;
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.window.statuses,
            (std::vector<std::string>{"Error: The queue row cannot be read", "Converted"}));
  EXPECT_EQ(rig.sounds.size(), 1u);
  EXPECT_EQ(rig.window.batch_running, kRanOnce);
}

// Several rows at once: each on its own encoder and log, judged on its own; a row that ends
// lets the next start; output names as a batch of one row at a time gives them; the completion
// actions once, after the last row.
TEST(BatchAtOnceTest, RowsEndInAnyOrderEachWithItsOwnStatusAndName) {
  BatchRig rig;
  rig.PutSoundInPlace();
  rig.window.choices.files_at_once = 3;
  const std::string gate = rig.input_folder + "gate";
  ForceDirectories(rig.input_folder + "a");
  ForceDirectories(rig.input_folder + "b");
  const std::string sep(1, kPathDelimiter);
  rig.AddSource("a" + sep + "clip.mp4", Script({kDescribesInput, kReportsProgress,
                                                ("await " + gate).c_str(), "output 20000"}));
  rig.AddSource("failing.mp4",
                Script({kDescribesInput, "output 20000",
                        "err Error initializing output stream: Invalid argument\\n", "exit 1"}));
  rig.AddSource("quick.mp4");
  rig.AddSource("b" + sep + "clip.mp4");
  std::vector<int> ended;
  std::size_t most_at_once = 0;
  rig.window.on_status = [&](int row, const std::string& status) {
    const auto converting = static_cast<std::size_t>(
        std::count(rig.window.statuses.begin(), rig.window.statuses.end(), "Converting..."));
    most_at_once = std::max(most_at_once, converting);
    if (status == "Converting...") return;
    ended.push_back(row);
    // The first row ends only after the two behind it.
    if (ended.size() == 2) test_support::WriteBytes(gate, "go");
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Error: Invalid argument",
                                                           "Converted", "Converted"}));
  ASSERT_EQ(ended.size(), 4u);
  EXPECT_EQ((std::vector<int>{ended[2], ended[3]}), (std::vector<int>{0, 3}))
      << "the second clip waits for the first, whose name it may take";
  EXPECT_EQ(most_at_once, 3u);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("clip")), 20000);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("clip (2)")), 10000);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("quick")), 10000);
  EXPECT_EQ(FileSizeOf(rig.OutputOf("failing")), -1);
  EXPECT_FALSE(rig.window.rows_progress[0].empty()) << "each running row shows its own progress";
  EXPECT_EQ(rig.sounds.size(), 1u);
  EXPECT_EQ(rig.statuses_at_sound, rig.window.statuses);
  EXPECT_EQ(rig.window.progress_position, 0);
}

// The durations learnt as the batch starts count from its first moment: the bar does not grow
// or shrink as the rows' logs tell theirs.
TEST(BatchAtOnceTest, TheBarIsAsLongAsTheLearntDurationsFromTheStart) {
  BatchRig rig;
  rig.window.choices.files_at_once = 2;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) rig.AddSource(name);

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  ASSERT_FALSE(rig.window.progress.empty());
  for (const RowProgress& bar : rig.window.progress) EXPECT_EQ(bar.max, 9) << bar.position;
}

enum class Ending { Stop, Close };

// Stop, or a close request, with three rows running: every encoder is ended, each of the three
// reads "Stopped" and leaves no output, no further row starts, and the completion actions run
// once.
TEST(BatchAtOnceTest, StopOrCloseEndsEveryRunningRow) {
  for (const Ending ending : {Ending::Stop, Ending::Close}) {
    SCOPED_TRACE(ending == Ending::Stop ? "Stop" : "close");
    BatchRig rig;
    rig.PutSoundInPlace();
    rig.window.choices.files_at_once = 3;
    std::vector<std::string> sources;
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4", "four.mp4"}) {
      sources.push_back(rig.AddSource(name, test_support::kEncoderThatRunsUntilEnded));
    }
    bool ended = false;
    rig.window.on_pump = [&] {
      if (ended) return;
      for (const int row : {0, 1, 2}) {
        if (FileSizeOf(rig.FirstPartOf(row)) != 20000) return;
      }
      ended = true;
      if (ending == Ending::Stop) {
        rig.driver.RequestStop();
      } else {
        rig.driver.RequestClose();
        rig.window.terminating = true;
      }
    };

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    ASSERT_TRUE(ended);
    EXPECT_EQ(rig.window.statuses,
              (std::vector<std::string>{"Stopped", "Stopped", "Stopped", "Ready..."}));
    for (std::size_t row = 0; row < 3; ++row) {
      EXPECT_FALSE(test_support::ProcessRuns(BatchRig::EncoderProcessOf(sources[row])));
    }
    int row = 0;
    for (const char* name : {"one", "two", "three", "four"}) {
      EXPECT_EQ(FileSizeOf(rig.FirstPartOf(row++)), -1) << name;
      EXPECT_EQ(FileSizeOf(rig.OutputOf(name)), -1) << name;
    }
    EXPECT_EQ(rig.sounds.size(), 1u);
    EXPECT_EQ(rig.window.batch_running, kRanOnce);
  }
}

struct BarCase {
  const char* name;
  std::vector<BatchRowProgress> rows;
  RowProgress bar;
};

TEST(BatchBarTest, CountsTheSourceTimeOfTheWholeBatch) {
  const BarCase cases[] = {
      {"nothing known yet: a second a row", {{{0, 0}, false}, {{0, 0}, false}}, {2, 0}},
      {"running rows at their positions", {{{100, 30}, false}, {{50, 50}, false}}, {150, 80}},
      {"an ended row counts whole", {{{100, 20}, true}, {{50, 0}, false}}, {150, 100}},
      {"unknown rows at the average of the known",
       {{{100, 10}, false}, {{300, 0}, false}, {{0, 0}, false}},
       {600, 10}},
      {"an ended row of unknown length at the average",
       {{{60, 60}, true}, {{0, 0}, true}, {{0, 0}, false}},
       {180, 120}},
      {"a position past the duration counts as the duration", {{{10, 12}, false}}, {10, 10}},
      {"a duration learnt before the batch counts, and sets the average",
       {{{0, 0}, false, 100}, {{0, 0}, false, 0}},
       {200, 0}},
      {"the row's log overrides the duration learnt before", {{{80, 40}, false, 100}}, {80, 40}},
  };
  for (const BarCase& c : cases) {
    EXPECT_EQ(BatchBar(c.rows), c.bar) << c.name;
  }
}

struct CompletionCase {
  bool power_off;
  bool play_sound;
  bool sound_file_present;
};

TEST(BatchCompletionTest, PowersOffAndPlaysAsTheOptionsSay) {
  for (const CompletionCase c :
       {CompletionCase{false, true, true}, CompletionCase{true, false, true},
        CompletionCase{true, true, false}, CompletionCase{false, false, true}}) {
    SCOPED_TRACE(std::to_string(c.power_off) + std::to_string(c.play_sound) +
                 std::to_string(c.sound_file_present));
    BatchRig rig;
    if (c.sound_file_present) rig.PutSoundInPlace();
    rig.completion.power_off = c.power_off;
    rig.completion.play_sound = c.play_sound;
    ForceDelete(rig.AddSource("quickly-failing.mp4"));
    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
    EXPECT_EQ(rig.power_offs,
              c.power_off ? std::vector<unsigned>{kPowerOffFlags} : std::vector<unsigned>{});
    EXPECT_EQ(rig.sounds, c.play_sound && c.sound_file_present
                              ? std::vector<std::string>{rig.SoundPath()}
                              : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace skellivar
