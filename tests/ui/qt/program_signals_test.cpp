// SIGTERM and SIGHUP (a logout, a closed terminal) to the Linux program in the middle of a row:
// the row ends as Stop ends it, its encoder ended and its part deleted, and the program quits.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "cli_process.h"
#include "encoder_fixture.h"
#include "system/files.h"
#include "system/paths.h"
#include "ui_sandbox.h"

namespace skellivar::test_support {
namespace {

using namespace std::chrono_literals;

// Generous: an ASan build under load starts slowly.
constexpr auto kDeadline = 120s;
constexpr const char* kProgramName = "converting_program";
// Reads its source, writes the first part, then runs until it is ended.
constexpr const char* kEncoderThatRunsUntilEnded =
    "err Input #0, avi, from 'in':\\n  Duration: 00:01:00.00, start: 0.000000, bitrate: 1 kb/s\\n"
    "  Stream #0:0: Video: h264, 320x240\\n  Stream #0:1: Audio: aac, 48000 Hz\\n\n"
    "err Output #0, avi, to 'out':\\n\n"
    "err frame=   24 fps=0.0 q=2.0 size=     256kB time=00:00:01.00 bitrate=1.0kbits/s\\r\n"
    "output 20000\n"
    "hang\n";

bool WaitFor(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    ASSERT_TRUE(WaitFor([&] { return FileSizeOf(videos + "Converted-a part 1.avi") == 20000; }));
    const std::uint32_t encoder = fixture.LastProcessId();
    if (signal_number == SIGTERM) process.SendTermination();
    if (signal_number == SIGHUP) process.SendHangUp();

    const std::optional<int> status = process.Wait(kDeadline);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(ReadText(out), "Stopped\n");
    EXPECT_FALSE(ProcessRuns(encoder)) << "its encoder outlived it";
    EXPECT_TRUE(QDir(sandbox.DefaultVideos()).entryList(QDir::Files).isEmpty())
        << "no part or output is left";
  }
}

}  // namespace
}  // namespace skellivar::test_support
