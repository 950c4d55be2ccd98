// SIGTERM and SIGHUP (a logout, a closed terminal) to the Linux program in the middle of a row:
// the row ends as Stop ends it, its encoder ended and its part deleted, and the program quits.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace skellivar::test_support
