/*
 * Runs real child processes and checks what a caller of ChildProcess relies on: log, exit status,
 * end signal, arguments, working folder, priority and refusal to start. The tests that run a
 * program write a script into a fresh EncoderFixture first, start the double with it, wait on its
 * log or its end, and only then look at results. Those waits poll up to a deadline, so a slow
 * start does not fail a test. Priority is read back from the system rather than from ChildProcess,
 * by one pair of helpers per platform.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "double_runs.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/process.h"
#include "system/wait.h"

namespace skellivar {
namespace {

using test_support::StartDouble;
using test_support::WaitForEnd;
using test_support::WaitForLogText;

#ifdef _WIN32
// The priority class the system gives the running program, read through a handle of our own.
unsigned long ObservedPriority(const ChildProcess& child) {
  // Limited query rights are enough for GetPriorityClass. Returning 0 on failure matches no
  // priority class, so the comparison in the test then fails.
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.Id());
  if (process == nullptr) return 0;
  const DWORD priority = GetPriorityClass(process);
  CloseHandle(process);
  return priority;
}

// An absolute class, unlike the niceness below: it does not depend on the priority of the test
// process.
unsigned long ExpectedPriority(ChildProcess::Priority priority) {
  return priority == ChildProcess::Priority::kBelowNormal ? BELOW_NORMAL_PRIORITY_CLASS
                                                          : NORMAL_PRIORITY_CLASS;
}
#else
// The program's niceness as the kernel reports it: the 19th field of /proc/<pid>/stat, counted
// after the parenthesised command name, which may hold spaces.
long ObservedPriority(const ChildProcess& child) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(child.Id()) + "/stat"), stat);
  // Cuts after the last parenthesis, since the name may hold one itself. If the file could not be
  // read, rfind gives npos, adding 1 wraps to 0, and the empty text is kept whole.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  // The state, field 3, is the first one after the name, so 17 reads leave field 19 in `field`.
  for (int number = 3; number <= 19 && fields >> field; ++number) {
  }
  // Throws when nothing was read, which fails the test instead of passing off a made-up niceness.
  return std::stol(field);
}

// Ten steps nicer than this thread, which started it, as far as niceness goes.
long ExpectedPriority(ChildProcess::Priority priority) {
  // The cap is the highest niceness Linux has: from 0 the child is expected at 10, from 12 at 19
  // and not 22.
  const int own = getpriority(PRIO_PROCESS, 0);
  return priority == ChildProcess::Priority::kBelowNormal ? std::min(own + 10, 19) : own;
}
#endif

TEST(ChildProcess, OutputAndErrorsGoIntoANewLogThatCanBeReadWhileItRuns) {
  test_support::EncoderFixture encoder;
  { std::ofstream(encoder.log_path()) << "the previous run's log, which must not be kept"; }
  // The hang at the end keeps the program alive, so the log is read while it is still being held
  // open for writing.
  encoder.WriteScript("log to output\\n\nerr to errors\\n\nhang\n");

  auto child = StartDouble(encoder, encoder.log_path());
  ASSERT_TRUE(child);
  // The errors line is written second, so once it shows, the output line is there too.
  ASSERT_TRUE(WaitForLogText(encoder.log_path(), "to errors"));
  EXPECT_TRUE(child->Running());
  EXPECT_FALSE(child->ExitCode());
  EXPECT_EQ(ReadFileText(encoder.log_path()), "to output\nto errors\n");

  child->End();
  EXPECT_NE(child->ExitCode(), 0);  // being ended is a failure status
}

TEST(ChildProcess, GivesTheExitStatusOnceEnded) {
  test_support::EncoderFixture encoder;
  for (const int status : {0, 7, 1}) {
    encoder.WriteScript("exit " + std::to_string(status));
    auto child = StartDouble(encoder, encoder.log_path());
    ASSERT_TRUE(child);
    ASSERT_TRUE(WaitForEnd(*child));
    EXPECT_EQ(child->ExitCode(), status);
    EXPECT_FALSE(child->Running());
  }
}

// What the engine's waits block on instead of asking again and again.
TEST(ChildProcess, ItsEndSignalIsSignalledOnceItHasEnded) {
  test_support::EncoderFixture encoder;
  encoder.WriteScript("sleep 300\n");
  auto child = StartDouble(encoder, encoder.log_path());
  ASSERT_TRUE(child);
  // Without a wait object there is nothing for the waits below to block on.
  if (child->EndedSignal() == kNoWaitObject) GTEST_SKIP() << "no pidfd before Linux 5.3";
  // A timeout of 0 only asks. The script's sleep keeps the program running past this check.
  EXPECT_FALSE(WaitForObject(child->EndedSignal(), 0));
  EXPECT_TRUE(WaitForObject(child->EndedSignal(), 60000));
  EXPECT_FALSE(child->Running());
  EXPECT_EQ(child->ExitCode(), 0);
  EXPECT_TRUE(WaitForObject(child->EndedSignal(), 0)) << "it stays signalled";
}

// No shell or command interpreter may split, expand or unquote any of these.
TEST(ChildProcess, EveryArgumentArrivesWholeAndUnchanged) {
  // Each entry is a trap for some way of quoting. The empty one must not vanish, and a trailing
  // backslash must not escape a closing quote. By the usual Windows rules, two backslashes before
  // a quote have to be written as five to arrive as two and the quote.
  const std::vector<std::string> arguments = {
      "plain",
      "two words",
      "",
      "say \"cheese\"",
      "\"quoted\"",
      "ends with a backslash\\",
      "C:\\Program Files\\x y\\",
      "back\\slash",
      "back\\\\\"slashes and a quote",
      "$HOME ${PATH} $(true) `true`",
      "%PATH% 100%",
      "a & b | c < d > e ^ f",
      "'single' ; semicolon",
      "Ünïcødé 日本語 ✓",
      "tab\there",
      "-i",
  };
  test_support::EncoderFixture encoder;
  encoder.WriteScript("");
  auto child = StartDouble(encoder, encoder.log_path(), arguments);
  ASSERT_TRUE(child);
  // The arguments are read back only after the end, when the double has finished recording them.
  ASSERT_TRUE(WaitForEnd(*child));
  EXPECT_EQ(encoder.LastArguments(), arguments);
}

TEST(ChildProcess, RunsInTheGivenWorkingFolder) {
  test_support::EncoderFixture encoder;
  encoder.WriteScript("output 5");
  // Started directly because StartDouble passes the encoder's folder as the working folder. The
  // relative name can only turn up in the app folder if the child really runs there.
  auto child = ChildProcess::Start(
      {encoder.encoder_path(), {"relative.avi"}, encoder.app_folder(), encoder.log_path()});
  ASSERT_TRUE(child);
  ASSERT_TRUE(WaitForEnd(*child));
  EXPECT_EQ(FileSizeOf(encoder.app_folder() + "relative.avi"), 5);
}

// Encoders run below the user's own programs, from their first instruction on; a launch may ask
// for this process's own priority instead.
TEST(ChildProcess, RunsAtTheLaunchsPriority) {
  test_support::EncoderFixture encoder;
  encoder.WriteScript(test_support::kHangingScript);
  // The priority is left out here so that the next check sees the default.
  ChildProcess::Launch launch{
      encoder.encoder_path(), {}, encoder.encoder_folder(), encoder.log_path()};
  EXPECT_EQ(launch.priority, ChildProcess::Priority::kBelowNormal) << "the encoders' default";
  for (const ChildProcess::Priority priority :
       {ChildProcess::Priority::kBelowNormal, ChildProcess::Priority::kNormal}) {
    SCOPED_TRACE(priority == ChildProcess::Priority::kNormal ? "normal" : "below normal");
    launch.priority = priority;
    auto child = ChildProcess::Start(launch);
    ASSERT_TRUE(child);
    // Waits until the program's own code runs, so the priority measured is that of the started
    // program. Each start makes a new log, so the second round cannot match the first one's text.
    ASSERT_TRUE(WaitForLogText(encoder.log_path(), "ready"));
    EXPECT_EQ(ObservedPriority(*child), ExpectedPriority(priority));
    child->End();
  }
}

TEST(ChildProcess, FailsToStartWhatCannotRun) {
  test_support::EncoderFixture encoder;
  const std::string not_a_program = encoder.app_folder() + "notes.txt";
  { std::ofstream(not_a_program) << "just text\n"; }
  struct Case {
    const char* what;
    std::string executable;
    std::string log_path;
  };
  // Each case spoils one thing and keeps the rest usable, so a refusal can be put down to that one
  // thing.
  const Case cases[] = {
      {"missing program", encoder.encoder_folder() + "missing" + kEncoderFileName,
       encoder.log_path()},
      {"not a program", not_a_program, encoder.log_path()},
      {"log folder missing", encoder.encoder_path(),
       encoder.app_folder() + "missing" + kPathDelimiter + "log.txt"},
  };
#ifndef _WIN32
  // Text marked as a program must not be handed to a shell instead.
  const std::string marked_text = encoder.app_folder() + "marked.txt";
  { std::ofstream(marked_text) << "echo this text was run\n"; }
  // Without the execute bit the start would already fail on permissions. With it, the system
  // rejects the format, the point at which execvp-style calls fall back to a shell.
  std::filesystem::permissions(marked_text, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(
      ChildProcess::Start({marked_text, {}, encoder.encoder_folder(), encoder.log_path()}));
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ChildProcess::Start({c.executable, {}, encoder.encoder_folder(), c.log_path}));
  }
}

}  // namespace
}  // namespace skellivar
