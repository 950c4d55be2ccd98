/*
 * Runs the command-line program inside the test process through RunCli and checks its exit status,
 * its two output streams and its completion actions. CapturingEnvironment builds the surroundings
 * of a run: output is appended to strings, and a power-off or a sound throws. CliBatchTest::Run
 * puts recorders in place of those two, points log, lock and state at the fixture's folder, and
 * moves the summary line out of the captured output. Captured text piles up over the runs of one
 * test, so a test that compares whole output clears it between batches.
 */
#include "cli/cli_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli_test_files.h"
#include "encoder_fixture.h"
#include "engine/batch.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/power.h"

namespace skellivar {
namespace {

using test_support::kEncoderThatRunsUntilEnded;
using test_support::WriteBytes;

// Text is kept in order within a stream, but the order between the two streams is lost.
struct Captured {
  std::string out;
  std::string err;
};

// The callbacks hold a reference to `captured`, which must outlive the returned environment and
// its copies.
CliEnvironment CapturingEnvironment(Captured& captured) {
  CliEnvironment environment;
  environment.output = {[&captured](std::string_view text) { captured.out += text; },
                        [&captured](std::string_view text) { captured.err += text; }, false};
  // Nothing a test runs may power a machine off or make a sound.
  environment.seams.engine.power_off = [](unsigned) -> bool {
    throw std::logic_error("power-off");
  };
  environment.seams.engine.play_sound = [](const std::string&) { throw std::logic_error("sound"); };
  return environment;
}

// Log, lock and state paths are not redirected here as they are in CliBatchTest, so a case added
// to this table should end before a batch starts.
TEST(CliAppTest, UsageErrorsExitWithTwoAndExplainOnStandardError) {
  const struct {
    std::vector<std::string> arguments;
    std::string first_line;
  } cases[] = {
      {{"--bogus", "a.mp4"}, "skellivar-cli: unknown option '--bogus'\n"},
      {{"--preset", "7", "a.mp4"}, "skellivar-cli: invalid preset '7': choose 0, 1 or 2\n"},
      {{"--sound"}, "skellivar-cli: no files to convert were given\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    Captured captured;
    EXPECT_EQ(RunCli(c.arguments, CapturingEnvironment(captured)), kExitUsage);
    EXPECT_EQ(captured.err, c.first_line + "Try 'skellivar-cli --help' for more information.\n");
    EXPECT_EQ(captured.out, "");
  }
}

TEST(CliAppTest, HelpAndVersionGoToStandardOutput) {
  Captured help;
  EXPECT_EQ(RunCli({"--help"}, CapturingEnvironment(help)), kExitAllConverted);
  // rfind from position 0 can match only at the very start, so 0 means that the text begins with
  // this line.
  EXPECT_EQ(help.out.rfind("Usage: skellivar-cli [OPTION]... FILE...\n", 0), 0U);
  EXPECT_NE(help.out.find("Low Quality - Wii VGA"), std::string::npos);

  Captured version;
  EXPECT_EQ(RunCli({"--version"}, CapturingEnvironment(version)), kExitAllConverted);
  EXPECT_EQ(version.out, "skellivar-cli (Skellivar) 1.0\n");
  EXPECT_EQ(help.err + version.err, "");
}

// The batch in this process, against a private encoder double, log and lock.
class CliBatchTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no batch runs without its
  // folders.
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(Clips()));
    ASSERT_TRUE(ForceDirectories(Out()));
    ForceDirectories(fixture_.app_folder() + "sound");
    WriteBytes(Sound(), 100);
  }

  // Ends with the delimiter, so that tests can append a file name directly.
  std::string Clips() const { return fixture_.app_folder() + "clips" + kPathDelimiter; }
  std::string Out() const { return fixture_.app_folder() + "out" + kPathDelimiter; }
  std::string Sound() const {
    return fixture_.app_folder() + "sound" + kPathDelimiter + "music-box-big-daddy.wav";
  }

  // Runs one batch and returns its exit status. The environment is built anew from the members on
  // each call, so countdown_ms_, terminal_ and state_folder_ must be set beforehand. By default no
  // interrupt is ever reported. Recorded sounds and power-offs add up over calls, while summary_
  // is replaced.
  int Run(
      std::vector<std::string> arguments,
      std::function<InterruptCounts()> interrupts = [] { return InterruptCounts{}; }) {
    CliEnvironment environment = CapturingEnvironment(captured_);
    environment.seams.engine.power_off = [this](unsigned flags) {
      power_off_flags_.push_back(flags);
      return true;
    };
    environment.seams.engine.play_sound = [this](const std::string& wav) {
      sounds_.push_back(wav);
    };
    environment.seams.power_off_countdown = std::chrono::milliseconds(countdown_ms_);
    environment.interrupts = std::move(interrupts);
    environment.seams.config.app_folder = fixture_.app_folder();
    environment.seams.config.log_path = fixture_.log_path();
    environment.seams.config.lock_path = fixture_.app_folder() + "batch.lock";
    // With one row at a time the status lines come in a fixed order, which the tests that compare
    // whole output rely on.
    environment.seams.config.knobs.automatic_files_at_once = 1;
    environment.seams.config.state_folder = state_folder_;
    environment.output.out_is_terminal = terminal_;
    // Goes in front so that it is read as an option even when a test's own arguments contain "--".
    arguments.insert(arguments.begin(), {"--output", Out()});
    const int status = RunCli(arguments, std::move(environment));
    // The summary holds a duration that differs from run to run. With it taken off, the rest can
    // be compared exactly, and the summary by its beginning.
    summary_ = test_support::TakeSummary(captured_.out);
    return status;
  }

  test_support::EncoderFixture fixture_;
  Captured captured_;
  std::vector<unsigned> power_off_flags_;
  int countdown_ms_ = 0;
  std::vector<std::string> sounds_;
  // Must stay declared after fixture_, since members are initialised in the order of declaration.
  std::string state_folder_ = fixture_.app_folder() + "state";
  bool terminal_ = false;
  std::string summary_;  // the batch's last line, taken off captured_.out
};

// A row skipped for its existing output prints its skipped line alone: it never converts. A batch
// with nothing failed or stopped succeeds, and its summary counts the skipped rows.
TEST_F(CliBatchTest, SkippedRowsPrintTheirLineAloneCountInTheSummaryAndExitWithZero) {
  WriteBytes(Clips() + "a.mp4", 100);
  WriteBytes(Clips() + "b.mp4", 100);
  // Leaves the output that the two later runs find existing; without it they would have nothing to
  // skip.
  ASSERT_EQ(Run({Clips() + "a.mp4"}), kExitAllConverted) << captured_.err;
  captured_.out.clear();

  EXPECT_EQ(Run({"--existing", "skip", Clips() + "a.mp4"}), kExitAllConverted);
  EXPECT_EQ(captured_.out, Clips() + "a.mp4: Skipped: already converted\n");
  EXPECT_EQ(summary_.rfind("Converted 0, failed 0, stopped 0, skipped 1 in ", 0), 0U) << summary_;
  captured_.out.clear();

  EXPECT_EQ(Run({"--existing=skip", Clips() + "a.mp4", Clips() + "b.mp4"}), kExitAllConverted);
  EXPECT_EQ(captured_.out, Clips() + "a.mp4: Skipped: already converted\n" + Clips() +
                               "b.mp4: Converting...\n" + Clips() +
                               "b.mp4: Converted to Converted-b.avi\n");
  EXPECT_EQ(summary_.rfind("Converted 1, failed 0, stopped 0, skipped 1 in ", 0), 0U) << summary_;
  EXPECT_EQ(captured_.err, "");
}

// Without a state folder to keep its records in, nothing converts and the set-up is blamed.
TEST_F(CliBatchTest, AStateFolderThatCannotBeWrittenConvertsNothing) {
  WriteBytes(Clips() + "a.mp4", 100);
  // A plain file at this path keeps a folder from being made there, even for a user with full
  // rights.
  WriteBytes(state_folder_, "a file where the folder should be");

  EXPECT_EQ(Run({Clips() + "a.mp4"}), kExitUsage);

  // The streams are joined because the test leaves open which of them carries the message.
  EXPECT_NE((captured_.out + captured_.err).find(NoStateFolderMessage(state_folder_)),
            std::string::npos)
      << captured_.out << captured_.err;
  EXPECT_TRUE(FilesIn(Out()).empty());
}

TEST_F(CliBatchTest, CompletionActionsRunOnlyWhenTheirFlagsAskForThem) {
  WriteBytes(Clips() + "a.mp4", 100);
  const struct {
    std::vector<std::string> flags;
    bool sound;
    bool power_off;
  } cases[] = {
      {{}, false, false},
      {{"--sound"}, true, false},
      {{"--power-off"}, false, true},
      {{"--power-off", "--sound"}, true, true},
  };
  // The same clip converts in each pass, because without --existing the earlier output is
  // replaced, not skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.flags));
    power_off_flags_.clear();
    sounds_.clear();
    std::vector<std::string> arguments = c.flags;
    arguments.push_back(Clips() + "a.mp4");

    EXPECT_EQ(Run(arguments), kExitAllConverted) << captured_.err;
    // Comparing whole lists also proves the number of calls: one when asked for, none otherwise.
    EXPECT_EQ(sounds_, c.sound ? std::vector<std::string>{Sound()} : std::vector<std::string>{});
    EXPECT_EQ(power_off_flags_,
              c.power_off ? std::vector<unsigned>{kPowerOffFlags} : std::vector<unsigned>{});
  }
}

// Ctrl+C arrives while the first of two rows converts, after the encoder has written output.
// A termination request (or a second Ctrl+C) ends the running row the same way.
TEST_F(CliBatchTest, InterruptsEndTheRunningRowAsStoppedAndStartNoOtherRow) {
  fixture_.WriteScript(kEncoderThatRunsUntilEnded);
  WriteBytes(Clips() + "a.mp4", 100);
  WriteBytes(Clips() + "b.mp4", 100);
  // Each pair is interrupts, then terminations: one Ctrl+C, two of them, and one termination
  // request.
  const InterruptCounts kinds[] = {{1, 0}, {2, 0}, {0, 1}};
  for (const InterruptCounts& sent : kinds) {
    SCOPED_TRACE(testing::Message()
                 << sent.interrupts << " interrupts, " << sent.terminations << " terminations");
    captured_.out.clear();
    bool output_written = false;
    const auto interrupts = [&] {
      // Once true, this stays true. The partial output is gone after the row ends, so asking
      // afresh could make the reported counts fall back to zero.
      output_written = output_written || test_support::FirstPartsWritten(Out(), 20000);
      return output_written ? sent : InterruptCounts{};
    };

    EXPECT_EQ(Run({"--sound", Clips() + "a.mp4", Clips() + "b.mp4"}, interrupts),
              kExitSomeNotConverted);
    // b.mp4 appears nowhere, neither as started nor under "Not converted", and the summary counts
    // one stopped row, not two.
    EXPECT_EQ(captured_.out, Clips() + "a.mp4: Converting...\n" + Clips() + "a.mp4: Stopped\n" +
                                 "Not converted:\n  " + Clips() + "a.mp4: Stopped\n");
    EXPECT_EQ(summary_.rfind("Converted 0, failed 0, stopped 1 in ", 0), 0U) << summary_;
    EXPECT_TRUE(test_support::FirstPartsBeingWritten(Out()).empty());
    EXPECT_EQ(sounds_.size(), 1U) << "the completion actions still run";
    sounds_.clear();
  }
}

// On a terminal the progress line tells the batch's time left once the row has run a few
// seconds; the batch ends with one line of what it converted, in how long, at what speed.
TEST_F(CliBatchTest, TheProgressLineTellsTheTimeLeftAndTheBatchEndsWithItsSummary) {
  fixture_.WriteScript(test_support::TenMinutesAtTenTimesRealTime());
  for (const char* name : {"a.mp4", "b.mp4"}) {
    WriteBytes(Clips() + name, 100);
    WriteBytes(Clips() + name + ".describe", test_support::kDescribedAsTenMinutes);
  }
  terminal_ = true;
  // The captured output itself triggers the interrupt: the batch is stopped once a time left has
  // been drawn, which spares the test the full two minutes.
  const auto interrupts = [&] {
    return InterruptCounts{captured_.out.find(" left") != std::string::npos ? 1U : 0U, 0};
  };

  EXPECT_EQ(Run({Clips() + "a.mp4", Clips() + "b.mp4"}, interrupts), kExitSomeNotConverted);

  // Two rows of ten minutes at ten times real time: about two minutes.
  const std::size_t shown = captured_.out.find(" / 00:10:00  About ");
  ASSERT_NE(shown, std::string::npos) << captured_.out;
  // The text searched for is 19 characters long: 3 for " / ", 8 for the time, 2 spaces and 6 for
  // "About ". The next 10 hold "2 min left"; a two-digit count would be cut short and fail.
  const std::string left = captured_.out.substr(shown + 19, 10);
  EXPECT_TRUE(left == "1 min left" || left == "2 min left" || left == "3 min left") << left;
  EXPECT_EQ(summary_.rfind("Converted 0, failed 0, stopped 1 in ", 0), 0U) << summary_;
  EXPECT_NE(summary_.find("\u00d7 real time on average"), std::string::npos) << summary_;
}

// Ctrl+C during the countdown keeps the machine on; without it the machine goes off.
TEST_F(CliBatchTest, PowerOffCountsDownAndCtrlCCancelsIt) {
  WriteBytes(Clips() + "a.mp4", 100);
  // 1500 ms is announced as 2 seconds, rounded up, and later as 1 second, so this short wait
  // covers both the plural and the singular wording.
  countdown_ms_ = 1500;
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "left alone");
    // Text left from the first pass would already contain "power off in", and the second pass
    // would then interrupt the conversion instead of the countdown.
    captured_.out.clear();
    power_off_flags_.clear();
    const auto interrupts = [&] {
      const bool counting = captured_.out.find("power off in") != std::string::npos;
      return InterruptCounts{interrupted && counting ? 1U : 0U, 0};
    };

    // The status is the same in both passes: cancelling the power-off does not undo a batch that
    // converted everything.
    EXPECT_EQ(Run({"--power-off", Clips() + "a.mp4"}, interrupts), kExitAllConverted);
    EXPECT_NE(
        captured_.out.find(Clips() + "a.mp4: Converted to Converted-a.avi\n"
                                     "The computer will power off in 2 seconds. Press Ctrl+C to "
                                     "cancel.\n"),
        std::string::npos)
        << captured_.out;
    if (interrupted) {
      EXPECT_EQ(power_off_flags_, std::vector<unsigned>{});
      EXPECT_NE(captured_.out.find("Power-off cancelled.\n"), std::string::npos);
    } else {
      EXPECT_NE(captured_.out.find("power off in 1 second."), std::string::npos);
      EXPECT_EQ(power_off_flags_, std::vector<unsigned>{kPowerOffFlags});
    }
  }
}

}  // namespace
}  // namespace skellivar
