// SIGTERM and SIGHUP (a logout, a closed terminal) to the Linux program in the middle of a row:
// the row ends as Stop ends it, its encoder ended and its part deleted, and the program quits.
// Two copies of the program that cannot find each other keep both their queues.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/saved_queue.h"
#include "cli_process.h"
#include "encoder_fixture.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"
#include "ui_sandbox.h"

namespace skellivar::test_support {
namespace {

using namespace std::chrono_literals;

// Generous: an ASan build under load starts slowly.
constexpr auto kDeadline = 120s;
constexpr const char* kProgramName = "converting_program";

TEST(ProgramSignalsTest, EndTheRunningRowAsStopDoesAndQuit) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGHUP");
    UiSandbox sandbox;
    EncoderFixture fixture;
    fixture.WriteScript(kEncoderThatRunsUntilEnded);
    const std::string program = fixture.app_folder() + kProgramName;
    std::error_code error;
    std::filesystem::copy_file(AppFolder() + kProgramName, program, error);
    ASSERT_FALSE(error) << error.message();
    const std::string clip = sandbox.MakeFile(QStringLiteral("a.mp4")).toStdString();
    const std::string videos = sandbox.DefaultVideos().toStdString();
    const std::string out = fixture.app_folder() + "out.txt";

    CliProcess process({program, {clip}, "", out, fixture.app_folder() + "err.txt"});
    ASSERT_TRUE(WaitUntil([&] { return FirstPartsWritten(videos, 20000); }, kDeadline));
    const std::uint32_t encoder = fixture.LastProcessId();
    if (signal_number == SIGTERM) process.SendTermination();
    if (signal_number == SIGHUP) process.SendHangUp();

    const std::optional<int> status = process.Wait(kDeadline);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(ReadFileText(out), "Stopped\n");
    EXPECT_FALSE(ProcessRuns(encoder)) << "its encoder outlived it";
    EXPECT_TRUE(QDir(sandbox.DefaultVideos()).entryList(QDir::Files).isEmpty())
        << "no part or output is left";
  }
}

std::vector<std::string> PathsOf(const std::vector<QueueRow>& rows) {
  std::vector<std::string> paths;
  for (const QueueRow& row : rows) paths.push_back(row.path);
  return paths;
}

std::vector<std::string> SavedPaths(const std::string& saved_queue) {
  const auto rows = ParseSavedQueue(ReadFileText(saved_queue));
  return rows ? PathsOf(*rows) : std::vector<std::string>{};
}

// A second copy started with a runtime folder of its own (under su, or over a bare ssh login)
// cannot hand its files to the first and opens its own window: it saves its queue beside the
// first's, and neither copy's rows are lost whichever closes last.
TEST(ProgramSignalsTest, TwoCopiesWithTheirOwnRuntimeFoldersKeepBothQueues) {
  UiSandbox sandbox;
  const std::string scratch = sandbox.Scratch().toStdString();
  const std::string first_clip = sandbox.MakeFile(QStringLiteral("first.mp4")).toStdString();
  const std::string second_clip = sandbox.MakeFile(QStringLiteral("second.mp4")).toStdString();
  const std::string queue = sandbox.SavedQueueFile();
  const std::string slot = QueueSlotPath(queue, 2);
  ScopedEnvironment environment;
  const auto start = [&](const std::string& name, const std::string& clip) {
    const std::string runtime = scratch + name;
    EXPECT_TRUE(ForceDirectories(runtime));
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    environment.Set("XDG_RUNTIME_DIR", runtime);
    return std::make_unique<CliProcess>(CliProcess::Launch{
        AppFolder() + "skellivar", {clip}, "", scratch + name + ".out", scratch + name + ".err"});
  };
  auto first = start("first", first_clip);
  ASSERT_TRUE(WaitUntil([&] { return SavedPaths(queue).size() == 1; }, kDeadline));
  auto second = start("second", second_clip);
  ASSERT_TRUE(WaitUntil([&] { return SavedPaths(slot).size() == 1; }, kDeadline));

  for (CliProcess* copy : {second.get(), first.get()}) {
    copy->SendTermination();
    const std::optional<int> status = copy->Wait(kDeadline);
    ASSERT_TRUE(status.has_value()) << "a copy did not end";
    EXPECT_EQ(*status, 0);
  }
  EXPECT_EQ(SavedPaths(queue), std::vector<std::string>{first_clip});
  EXPECT_EQ(SavedPaths(slot), std::vector<std::string>{second_clip});
  // The next copy to hold the queue takes the slot's rows in.
  EXPECT_EQ(PathsOf(QueueKeeper(queue).Restore().rows),
            (std::vector<std::string>{first_clip, second_clip}));
  EXPECT_FALSE(FileExists(slot));
}

}  // namespace
}  // namespace skellivar::test_support
