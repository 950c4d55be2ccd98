// Starting, watching and ending encoder processes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace skellivar {

// An operating-system call that failed where the caller checks it. The text is
// "System Error.  Code: <n>." followed by a line break and the system's message for the code.
class OsError : public std::runtime_error {
 public:
  explicit OsError(unsigned long code);
  unsigned long code() const { return code_; }

 private:
  unsigned long code_;
};

// One started program. Hidden (no console window), in a process group of its own, standard
// input from the null device, standard output and standard error both into one log file that
// is created anew and that others can read while the program writes it. No shell or command
// interpreter is involved: every argument reaches the program as exactly one argument.
class ChildProcess {
 public:
  struct Launch {
    std::string executable;              // full path
    std::vector<std::string> arguments;  // without the program name
    std::string working_folder;
    std::string log_path;
  };

  // Starts the program; nullopt when it cannot be started (missing, not executable, log not
  // creatable).
  static std::optional<ChildProcess> Start(const Launch& launch);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();  // closes its handles; does not end the program

  std::uint32_t Id() const;
  // True while the program runs. Polls without waiting.
  bool Running();
  // The exit status once the program has ended (a signal counts as a failure status).
  std::optional<int> ExitCode();

 private:
  struct Impl;
  explicit ChildProcess(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Image paths are compared with only the ASCII letters folded to upper case (Windows: paths
// longer than 260 characters never match).
bool SameImagePath(const std::string& a, const std::string& b);

// Ends every running process whose executable's full path equals `image_path`. Processes that
// cannot be read or opened are skipped silently.
void KillEncoder(const std::string& image_path);

// Ends one process at once. False when it cannot be opened for termination or has ended
// already; throws OsError when the termination call itself fails.
bool KillProcessById(std::uint32_t process_id);

}  // namespace skellivar
