// The console program as a user runs it: a real process, copied beside a private encoder, with
// its own temporary folder (log and lock), settings and home, so nothing of the user's is used.
#include "cli_process.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../engine/avi_reading.h"
#include "cli_test_files.h"
#include "encoder_fixture.h"
#include "engine/batch.h"
#include "scratch.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;
using test_support::CliProcess;
using test_support::FsPath;
using test_support::ReadLines;
using test_support::TakeSummary;
using test_support::WriteBytes;

#ifdef _WIN32
constexpr const char* kCliName = "skellivar-cli.exe";
#else
constexpr const char* kCliName = "skellivar-cli";
#endif
// Generous: a cold Wine start alone takes seconds.
constexpr auto kRunTimeout = 120s;

bool WaitFor(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + kRunTimeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

struct Finished {
  int status = -1;
  std::string out;  // without the summary line
  std::string err;
  std::string summary;  // the batch's last line
};

class CliProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& folder :
         {Clips(), Out(), Private("tmp"), Private("config"), Private("home")}) {
      ASSERT_TRUE(ForceDirectories(folder)) << folder;
    }
    std::error_code error;
    std::filesystem::copy_file(FsPath(AppFolder() + kCliName), FsPath(Cli()), error);
    ASSERT_FALSE(error) << error.message();
#ifdef _WIN32
    environment_.Set("TMP", Private("tmp"));
    environment_.Set("TEMP", Private("tmp"));
#else
    std::filesystem::permissions(FsPath(Private("tmp")), std::filesystem::perms::owner_all);
    environment_.Set("XDG_RUNTIME_DIR", Private("tmp"));
    environment_.Set("XDG_CONFIG_HOME", Private("config"));
    environment_.Set("HOME", Private("home"));
#endif
  }

  std::string Private(const std::string& name) const {
    return fixture_.app_folder() + "private" + kPathDelimiter + name + kPathDelimiter;
  }
  std::string PrivateFile(const std::string& name) const {
    return fixture_.app_folder() + "private" + kPathDelimiter + name;
  }
  std::string Clips() const { return fixture_.app_folder() + "clips" + kPathDelimiter; }
  std::string Out() const { return fixture_.app_folder() + "out" + kPathDelimiter; }
  std::string Cli() const { return fixture_.app_folder() + kCliName; }

  // One file at a time unless a test asks for more (a later --jobs wins): what a test sees must not
  // depend on the machine's processors.
  CliProcess::Launch LaunchOf(const std::vector<std::string>& arguments) const {
    std::vector<std::string> with_jobs = {"--jobs", "1"};
    with_jobs.insert(with_jobs.end(), arguments.begin(), arguments.end());
    return {Cli(), with_jobs, "", PrivateFile("stdout.txt"), PrivateFile("stderr.txt")};
  }
  Finished Collect(CliProcess& process) const {
    Finished finished;
    const std::optional<int> status = process.Wait(kRunTimeout);
    EXPECT_TRUE(status.has_value()) << "skellivar-cli did not end";
    finished.status = status.value_or(-1);
    finished.out = ReadLines(PrivateFile("stdout.txt"));
    finished.summary = TakeSummary(finished.out);
    finished.err = ReadLines(PrivateFile("stderr.txt"));
    return finished;
  }
  Finished Run(const std::vector<std::string>& arguments, const std::string& working_folder = "") {
    CliProcess::Launch launch = LaunchOf(arguments);
    launch.working_folder = working_folder;
    CliProcess process(launch);
    return Collect(process);
  }

  test_support::EncoderFixture fixture_;
  test_support::ScopedEnvironment environment_;
};

TEST_F(CliProcessTest, UsageErrorExitsWithTwoAndAMessage) {
  const Finished finished = Run({"--preset", "3", Clips() + "a.mp4"});
  EXPECT_EQ(finished.status, 2);
  EXPECT_EQ(finished.err,
            "skellivar-cli: invalid preset '3': choose 0, 1 or 2\n"
            "Try 'skellivar-cli --help' for more information.\n");
  EXPECT_EQ(finished.out, "");
}

TEST_F(CliProcessTest, MissingDestinationIsTheWindowsGuardWithExitTwo) {
  WriteBytes(Clips() + "a.mp4", 100);
  const Finished finished = Run({"--output", Out() + "missing", Clips() + "a.mp4"});
  EXPECT_EQ(finished.status, 2);
  EXPECT_EQ(finished.err, "skellivar-cli: The destination folder does not exist!\n");
  EXPECT_EQ(finished.out, "");
  EXPECT_TRUE(fixture_.LastArguments().empty()) << "no encoder ran";
}

TEST_F(CliProcessTest, BatchPrintsEveryStatusAndExitsWithOneWhenARowFailed) {
  WriteBytes(Clips() + "a.mp4", 100);
  WriteBytes(Clips() + "b.mp4", 100);
  const std::string a = Clips() + "a.mp4";
  const std::string gone = Clips() + "gone.mp4";
  const std::string b = Clips() + "b.mp4";

  const Finished finished = Run({"--preset=2", "--output", Out(), a, gone, b, a});
  EXPECT_EQ(finished.status, 1);
  // The failed file is named again before the summary.
  EXPECT_EQ(finished.out, a + ": Converting...\n" + a + ": Converted to Converted-a.avi\n" +  //
                              gone + ": Converting...\n" + gone +
                              ": Error: Cannot find the file\n" +  //
                              b + ": Converting...\n" + b + ": Converted to Converted-b.avi\n" +
                              "Not converted:\n  " + gone + ": Error: Cannot find the file\n");
  EXPECT_EQ(finished.summary.rfind("Converted 2, failed 1, stopped 0 in ", 0), 0U)
      << finished.summary;
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(FileSizeOf(Out() + "Converted-a.avi"), 10000);
  EXPECT_EQ(FileSizeOf(Out() + "Converted-b.avi"), 10000);
  const std::vector<std::string> arguments = fixture_.LastArguments();
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "640x480"), arguments.end())
      << "preset 2 scales with -s 640x480";
}

TEST_F(CliProcessTest, RelativePathsAreTakenFromTheCurrentFolderAndAllConvertedExitsWithZero) {
  WriteBytes(Clips() + "a.mp4", 100);
  ASSERT_TRUE(ForceDirectories(Clips() + "done"));

  const Finished finished = Run({"--output=done", "a.mp4"}, Clips());
  EXPECT_EQ(finished.status, 0) << finished.err;
  const std::string a = Clips() + "a.mp4";
  EXPECT_EQ(finished.out, a + ": Converting...\n" + a + ": Converted to Converted-a.avi\n");
  EXPECT_EQ(FileSizeOf(Clips() + "done" + kPathDelimiter + "Converted-a.avi"), 10000);
}

TEST_F(CliProcessTest, EncoderFailureReadsAsTheWindowShowsIt) {
  WriteBytes(Clips() + "a.mp4", 100);
  fixture_.WriteScript("err a.mp4: Invalid data found when processing input\\n\nexit 1");
  const Finished finished = Run({"--output", Out(), Clips() + "a.mp4"});
  EXPECT_EQ(finished.status, 1);
  EXPECT_EQ(finished.out.substr(finished.out.find('\n') + 1),
            Clips() + "a.mp4: Error: Invalid data found when processing input\n");
}

TEST_F(CliProcessTest, AnotherCopyConvertingTurnsThisOneAwayWithStatusThree) {
  WriteBytes(Clips() + "a.mp4", 100);
  // The same per-user lock the program takes: this test's environment gives both the same
  // private temporary folder.
  std::optional<BatchLock> lock = BatchLock::TryAcquire(BatchLock::DefaultPath());
  ASSERT_TRUE(lock.has_value());

  const Finished finished = Run({"--output", Out(), Clips() + "a.mp4"});
  EXPECT_EQ(finished.status, 3);
  EXPECT_EQ(finished.err, std::string("skellivar-cli: ") + kOtherCopyMessage + "\n");
  EXPECT_EQ(finished.out, "");
}

// The program beside the build's real encoder, on a clip the build made (tests/support).
TEST_F(CliProcessTest, RealEncoderConvertsAShortClip) {
  const std::string encoder = EncoderPathIn(AppFolder());
  ASSERT_TRUE(FileExists(encoder)) << "the build places the encoder in bin/ffmpeg";
  const std::string clip = Clips() + "clip.mp4";
  std::error_code error;
  std::filesystem::copy_file(
      test_support::U8Path(AppFolder() + "sources" + kPathDelimiter + "clip-2.mp4"),
      test_support::U8Path(clip), error);
  ASSERT_FALSE(error) << error.message();

  CliProcess::Launch launch = LaunchOf({"--preset", "1", "--output", Out(), clip});
  launch.executable = AppFolder() + kCliName;
  CliProcess process(launch);
  const Finished finished = Collect(process);

  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(finished.out,
            clip + ": Converting...\n" + clip + ": Converted to Converted-clip.avi\n");
  const std::string avi = ReadFileText(Out() + "Converted-clip.avi");
  ASSERT_GT(avi.size(), 5000U);
  EXPECT_EQ(avi.substr(0, 4), "RIFF");
  EXPECT_EQ(avi.substr(8, 4), "AVI ");
}

#ifndef _WIN32
// The folder the main window shows at the first start: the Videos folder, made when missing.
TEST_F(CliProcessTest, WithoutOutputOptionTheFilesGoToTheVideosFolder) {
  WriteBytes(Clips() + "a.mp4", 100);
  const Finished finished = Run({Clips() + "a.mp4"});
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(FileSizeOf(Private("home") + "Videos/Converted-a.avi"), 10000);
}

// The program's standard output as a terminal shows it (a pseudo-terminal whose other end this
// test reads) or as a pipe carries it (a FIFO).
class CaughtOutput {
 public:
  enum class Kind { Terminal, Pipe };

  CaughtOutput(Kind kind, const std::string& fifo_path) {
    if (kind == Kind::Pipe) {
      path_ = fifo_path;
      if (mkfifo(path_.c_str(), 0600) != 0) return;
      // Opened before the program starts, so that its open for writing finds a reader at once.
      reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      return;
    }
    reader_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (reader_ < 0 || grantpt(reader_) != 0 || unlockpt(reader_) != 0) return;
    path_ = ptsname(reader_);
    // Held open by the test too, so the terminal's output stays readable after the program ends.
    held_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(held_, &raw);
    cfmakeraw(&raw);  // no LF turned into CR LF on the way
    tcsetattr(held_, TCSANOW, &raw);
    fcntl(reader_, F_SETFL, O_NONBLOCK);
  }
  ~CaughtOutput() {
    if (held_ >= 0) close(held_);
    if (reader_ >= 0) close(reader_);
  }
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

  bool Ready() const { return reader_ >= 0 && (path_.find("/dev/") != 0 || held_ >= 0); }
  const std::string& Path() const { return path_; }

  // Once the program has ended: all it wrote, up to and with its summary line. A terminal may
  // hand the last bytes over a moment after the program has gone, so they are waited for.
  std::string ReadAfterTheEnd() const {
    std::string shown;
    WaitFor([&] {
      char buffer[4096];
      for (ssize_t got; (got = read(reader_, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, got);
      std::string lines = shown;
      return !TakeSummary(lines).empty();
    });
    return shown;
  }

 private:
  std::string path_;
  int reader_ = -1;
  int held_ = -1;
};

// On a terminal the running row's progress bar is drawn in place, and wiped before the next
// status line.
TEST_F(CliProcessTest, OnATerminalTheProgressBarIsDrawnInPlace) {
  WriteBytes(Clips() + "a.mp4", 100);
  const CaughtOutput terminal(CaughtOutput::Kind::Terminal, "");
  ASSERT_TRUE(terminal.Ready());

  CliProcess::Launch launch = LaunchOf({"--output", Out(), Clips() + "a.mp4"});
  launch.stdout_path = terminal.Path();
  CliProcess process(launch);
  ASSERT_EQ(process.Wait(kRunTimeout), std::optional<int>(0));
  const std::string shown = terminal.ReadAfterTheEnd();

  // The double reports a 3-second input and ends at its third second.
  const std::string bar = "\r  [" + std::string(30, '#') + "] 00:00:03 / 00:00:03";
  std::string wipe(1, '\r');
  wipe.append(bar.size() - 1, ' ');
  wipe += '\r';
  const std::string a = Clips() + "a.mp4";
  EXPECT_EQ(shown.substr(0, a.size() + 16), a + ": Converting...\n");
  EXPECT_NE(shown.find(bar + wipe + a + ": Converted to Converted-a.avi\n"), std::string::npos)
      << shown;
}

// A name may hold any byte but '/'. Neither a terminal nor a pipe gets its control bytes: the
// terminal would act on them (ESC [31m turns its text red), and a line break would split the
// file's line in two.
TEST_F(CliProcessTest, ControlBytesOfANameAreWrittenOutOnATerminalAndInAPipe) {
  const std::string name = Clips() + "ctl\x01\x1b[31m\nred.mp4";
  WriteBytes(name, 100);
  const std::string printed = Clips() + "ctl\\x01\\x1b[31m\\nred.mp4";
  for (const CaughtOutput::Kind kind : {CaughtOutput::Kind::Terminal, CaughtOutput::Kind::Pipe}) {
    SCOPED_TRACE(kind == CaughtOutput::Kind::Terminal ? "terminal" : "pipe");
    std::filesystem::remove(FsPath(PrivateFile("fifo")));
    std::filesystem::remove(FsPath(Out() + "Converted-ctl\x01\x1b[31m\nred.avi"));
    const CaughtOutput caught(kind, PrivateFile("fifo"));
    ASSERT_TRUE(caught.Ready());

    CliProcess::Launch launch = LaunchOf({"--output", Out(), name});
    launch.stdout_path = caught.Path();
    CliProcess process(launch);
    ASSERT_EQ(process.Wait(kRunTimeout), std::optional<int>(0));
    std::string shown = caught.ReadAfterTheEnd();

    EXPECT_EQ(shown.find_first_of("\x01\x1b"), std::string::npos) << shown;
    EXPECT_EQ(TakeSummary(shown).rfind("Converted 1, failed 0, stopped 0 in ", 0), 0U);
    // On a terminal the progress line stood between the two, drawn and wiped with CRs.
    EXPECT_EQ(shown.rfind(printed + ": Converting...\n", 0), 0U) << shown;
    const std::string last = printed + ": Converted to Converted-ctl\\x01\\x1b[31m\\nred.avi\n";
    ASSERT_GE(shown.size(), last.size());
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
  }
}

// Sending Ctrl+C to a detached Windows console program is not possible from a test; the
// in-process tests cover what the program does with it on both platforms.
TEST_F(CliProcessTest, SignalsStopTheRunningRowAndNoLaterRowStarts) {
  fixture_.WriteScript(test_support::kEncoderThatRunsUntilEnded);
  WriteBytes(Clips() + "a.mp4", 100);
  WriteBytes(Clips() + "b.mp4", 100);
  const std::string a = Clips() + "a.mp4";
  for (const int signal_number : {SIGINT, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    CliProcess process(LaunchOf({"--output", Out(), a, Clips() + "b.mp4"}));
    const auto give_up = std::chrono::steady_clock::now() + kRunTimeout;
    while (!test_support::FirstPartsWritten(Out(), 20000) &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(20ms);
    }
    if (signal_number == SIGINT) process.SendInterrupt();
    if (signal_number == SIGTERM) process.SendTermination();
    if (signal_number == SIGQUIT) process.SendQuit();

    const Finished finished = Collect(process);
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.out, a + ": Converting...\n" + a + ": Stopped\n" + "Not converted:\n  " + a +
                                ": Stopped\n");
    EXPECT_FALSE(FileExists(Out() + "Converted-a.avi"));
    EXPECT_TRUE(test_support::FirstPartsBeingWritten(Out()).empty());
  }
}
#endif

// However the program ends, every encoder it runs goes with it and writes on into no output:
// with one row at a time and with several rows converting at once.
class KilledProgramTest : public CliProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledProgramTest, LeavesNoEncoderRunning) {
  const int jobs = GetParam();
  std::vector<std::string> arguments = {"--jobs", std::to_string(jobs), "--output", Out()};
  std::vector<std::string> sources;
  for (int row = 0; row < jobs; ++row) {
    const std::string source = Clips() + "clip" + std::to_string(row) + ".mp4";
    WriteBytes(source, 100);
    // Each row's encoder runs on its own script, which has it say its process id beside the source.
    ASSERT_TRUE(WriteFileAtomically(source + ".script", test_support::kEncoderThatRunsUntilEnded));
    sources.push_back(source);
    arguments.push_back(source);
  }
  CliProcess process(LaunchOf(arguments));
  ASSERT_TRUE(WaitFor([&] {
    return test_support::FirstPartsWritten(Out(), 20000, static_cast<std::size_t>(jobs));
  })) << "not every encoder got under way";
  std::vector<std::uint32_t> encoders;
  for (const std::string& source : sources) {
    encoders.push_back(static_cast<std::uint32_t>(std::stoul(ReadFileText(source + ".pid"))));
    ASSERT_TRUE(test_support::ProcessRuns(encoders.back())) << source;
  }

  process.Kill();

  for (const std::uint32_t encoder : encoders) {
    EXPECT_TRUE(WaitFor([&] { return !test_support::ProcessRuns(encoder); }))
        << "the encoder " << encoder << " outlived it";
  }
}

INSTANTIATE_TEST_SUITE_P(FilesAtOnce, KilledProgramTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& jobs) {
                           return "Jobs" + std::to_string(jobs.param);
                         });

// Each copy ends only its own encoder: a stopped copy leaves the other's row converting.
TEST_F(CliProcessTest, TwoCopiesWithTheirOwnTemporaryFoldersConvertSideBySide) {
  fixture_.WriteScript(
      "err Input #0, avi, from 'in':\\n  Duration: 00:00:03.00, start: 0.000000\\n\n"
      "output 20000\nsleep 3000\n");
  WriteBytes(Clips() + "a.mp4", 100);
  WriteBytes(Clips() + "b.mp4", 100);
  const std::string a = Clips() + "a.mp4";
  const std::string b = Clips() + "b.mp4";
  CliProcess first(LaunchOf({"--output", Out(), a}));
  ASSERT_TRUE(ForceDirectories(Private("tmp2")));
#ifdef _WIN32
  environment_.Set("TMP", Private("tmp2"));
  environment_.Set("TEMP", Private("tmp2"));
#else
  std::filesystem::permissions(FsPath(Private("tmp2")), std::filesystem::perms::owner_all);
  environment_.Set("XDG_RUNTIME_DIR", Private("tmp2"));
#endif
  CliProcess::Launch second_launch = LaunchOf({"--output", Out(), b});
  second_launch.stdout_path = PrivateFile("stdout2.txt");
  second_launch.stderr_path = PrivateFile("stderr2.txt");
  CliProcess second(second_launch);
  const auto second_out = [this] {
    std::string out = ReadLines(PrivateFile("stdout2.txt"));
    TakeSummary(out);
    return out;
  };
  ASSERT_TRUE(WaitFor([&] { return test_support::FirstPartsWritten(Out(), 20000, 2); }));
#ifndef _WIN32
  second.SendInterrupt();
  EXPECT_EQ(second.Wait(kRunTimeout), std::optional<int>(1));
  EXPECT_EQ(second_out(), b + ": Converting...\n" + b + ": Stopped\n");
#else
  EXPECT_EQ(second.Wait(kRunTimeout), std::optional<int>(0));
  EXPECT_EQ(second_out(), b + ": Converting...\n" + b + ": Converted to Converted-b.avi\n");
#endif
  const Finished finished = Collect(first);
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(finished.out, a + ": Converting...\n" + a + ": Converted to Converted-a.avi\n");
}

#ifndef _WIN32
// The log and the lock cannot be kept anywhere: the set-up is at fault, not the file.
TEST_F(CliProcessTest, UnusableTemporaryFolderExitsWithTwoAndNamesIt) {
  WriteBytes(Clips() + "a.mp4", 100);
  // Not private: XDG_RUNTIME_DIR is refused, and the fallback under TMPDIR is a plain file.
  environment_.Set("XDG_RUNTIME_DIR", "");
  environment_.Set("TMPDIR", Private("tmp"));
  WriteBytes(Private("tmp") + "skellivar-" + std::to_string(getuid()), 10);  // not a folder
  const Finished finished = Run({"--output", Out(), Clips() + "a.mp4"});
  EXPECT_EQ(finished.status, 2);
  EXPECT_NE(finished.err.find(Private("tmp") + "skellivar-"), std::string::npos) << finished.err;
  EXPECT_TRUE(fixture_.LastArguments().empty()) << "no encoder ran";
}
#endif

// The kept pieces' store of the program's state folder: the record of its one source.
std::string KeptRecordText(const std::string& state) {
#ifdef _WIN32
  const std::string store = state + "Skellivar\\kept\\";
#else
  const std::string store = state + "skellivar/kept/";
#endif
  for (const std::string& path : FilesIn(store)) {
    if (path.ends_with(".kept")) return ReadFileText(path);
  }
  return "";
}

// The files the record names as kept chunks, in the output folder.
std::vector<std::string> KeptChunkFiles(const std::string& record, const std::string& folder) {
  std::vector<std::string> files;
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("chunk ")) continue;
    const std::size_t start = line.find(".skellivar-");
    // The record escapes the tabs between its values.
    files.push_back(folder + line.substr(start, line.find("\\t", start) - start));
  }
  return files;
}

// A two-minute film at four encoders at once (four chunks and its sound), the program killed as
// kill -9 does once a chunk has finished while others still run, and started again on the same
// film, folder and preset: the film resumes from the kept chunks (its row says how much is kept)
// and its output has the frames and the sound bytes of an uninterrupted run. A source touched
// since, or a kept chunk cut short on disk, is not reused: the film converts whole, to the same.
TEST_F(CliProcessTest, AKilledFilmResumesFromItsKeptChunksToTheUninterruptedOutput) {
#ifdef _WIN32
  environment_.Set("LOCALAPPDATA", Private("state"));
#else
  environment_.Set("XDG_STATE_HOME", Private("state"));
#endif
  const std::string clip = Clips() + "film.mp4";
  std::filesystem::copy_file(
      test_support::U8Path(AppFolder() + "sources" + kPathDelimiter + "clip-120.mp4"),
      test_support::U8Path(clip));
  const auto launch_into = [&](const std::string& out) {
    CliProcess::Launch launch = LaunchOf({"--jobs", "4", "--preset", "1", "--output", out, clip});
    launch.executable = AppFolder() + kCliName;
    return launch;
  };
  const std::string reference_folder = Private("reference");
  ASSERT_TRUE(ForceDirectories(reference_folder));
  {
    CliProcess whole(launch_into(reference_folder));
    ASSERT_EQ(Collect(whole).status, 0);
  }
  const test_support::AviContents reference =
      test_support::ReadAvi(ReadFileText(reference_folder + "Converted-film.avi"));
  ASSERT_GT(reference.frames.size(), 2000u);

  enum class Since { Nothing, SourceTouched, ChunkCutShort };
  for (const Since since : {Since::Nothing, Since::SourceTouched, Since::ChunkCutShort}) {
    SCOPED_TRACE(static_cast<int>(since));
    std::vector<std::string> kept;
    {
      CliProcess killed(launch_into(Out()));
      ASSERT_TRUE(WaitFor([&] {
        kept = KeptChunkFiles(KeptRecordText(Private("state")), Out());
        return !kept.empty() && kept.size() < 4;
      })) << "no chunk was kept while others ran";
      killed.Kill();
    }
    ASSERT_FALSE(FileExists(Out() + "Converted-film.avi")) << "the film ended before the kill";
    // A chunk may have ended since it was looked at.
    kept = KeptChunkFiles(KeptRecordText(Private("state")), Out());
    ASSERT_FALSE(kept.empty());
    if (since == Since::SourceTouched) {
      std::filesystem::last_write_time(
          test_support::U8Path(clip),
          std::filesystem::last_write_time(test_support::U8Path(clip)) + 1h);
    }
    if (since == Since::ChunkCutShort) {
      std::filesystem::resize_file(test_support::U8Path(kept.front()),
                                   FileSizeOf(kept.front()) / 2);
    }

    CliProcess again(launch_into(Out()));
    const Finished finished = Collect(again);

    EXPECT_EQ(finished.status, 0) << finished.err;
    // A chunk cut short leaves the other kept chunks kept.
    const bool any_kept =
        since == Since::Nothing || (since == Since::ChunkCutShort && kept.size() > 1);
    const std::string first_line = finished.out.substr(0, finished.out.find('\n'));
    if (any_kept) {
      EXPECT_TRUE(first_line.starts_with(clip + ": Interrupted: ") &&
                  first_line.ends_with("% kept"))
          << finished.out;
    } else {
      EXPECT_EQ(first_line, clip + ": Converting...") << finished.out;
    }
    const test_support::AviContents resumed =
        test_support::ReadAvi(ReadFileText(Out() + "Converted-film.avi"));
    EXPECT_EQ(resumed.streams, reference.streams);
    EXPECT_EQ(resumed.frames.size(), reference.frames.size());
    EXPECT_TRUE(resumed.sound == reference.sound) << "the sound's bytes differ";
    EXPECT_EQ(KeptRecordText(Private("state")), "") << "the record outlived the film";
    for (const std::string& file : FilesIn(Out())) {
      EXPECT_EQ(FileNameOf(file), "Converted-film.avi") << "left behind";
    }
    ForceDelete(Out() + "Converted-film.avi");
  }
}

}  // namespace
}  // namespace skellivar
