// Running the console program as a real process from a test, with its standard output and
// standard error kept apart in files of the test's own.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skellivar::test_support {

class CliProcess {
 public:
  struct Launch {
    std::string executable;
    std::vector<std::string> arguments;
    std::string working_folder;  // empty: the test's own
    std::string stdout_path;
    std::string stderr_path;
  };

  // Throws std::runtime_error when the program cannot be started.
  explicit CliProcess(const Launch& launch);
  // Ends the program if it still runs: it is this test's own child.
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // The exit status once the program has ended within `timeout`; nullopt while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  // POSIX only: SIGINT (what Ctrl+C sends), SIGTERM, SIGQUIT (Ctrl+\) and SIGHUP (a closed
  // terminal, a logout) to this one process.
  void SendInterrupt();
  void SendTermination();
  void SendQuit();
  void SendHangUp();
  // Ends the program at once, as a crash or kill -9 would, and waits until it has gone.
  void Kill();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Sets environment variables of the test process (children inherit them) and puts the old
// values back on destruction.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace skellivar::test_support
