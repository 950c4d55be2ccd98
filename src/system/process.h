// Starting, watching and ending encoder processes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/wait.h"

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
//
// The program never outlives this process, however this process ends (Windows: a job object
// that ends its processes when its last handle closes; Linux: a parent-death signal). On Linux
// that signal follows the thread that started the program: start it from a thread that lives as
// long as the program may run (the window thread, which is the main thread in every front-end).
class ChildProcess {
 public:
  // How the system shares the processors between the program and the user's own programs.
  // Encoders run below them (Linux: ten steps nicer than this process; Windows: below normal),
  // so that the desktop stays responsive while every core converts; on an otherwise idle
  // machine they get the same processor time.
  enum class Priority { kBelowNormal, kNormal };

  struct Launch {
    std::string executable;              // full path
    std::vector<std::string> arguments;  // without the program name
    std::string working_folder;
    std::string log_path;
    // Every program the engine starts is an encoder, so this is the default: the rows' runs
    // (engine/row_run.cpp) and the sources' descriptions (engine/source_durations.cpp) keep it.
    Priority priority = Priority::kBelowNormal;
  };

  // Starts the program; nullopt when it cannot be started (missing, not executable, log not
  // creatable).
  static std::optional<ChildProcess> Start(const Launch& launch);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // Ends the program if it still runs and waits until it is gone.
  ~ChildProcess();

  std::uint32_t Id() const;
  // Signalled once the program has ended, for blocking waits (see system/wait.h); owned by this
  // object. kNoWaitObject where the system offers none (Linux before 5.3): poll Running() then.
  WaitObject EndedSignal() const;
  // True while the program runs. Polls without waiting.
  bool Running();
  // The exit status once the program has ended (a signal counts as a failure status, and so
  // does being ended by End).
  std::optional<int> ExitCode();
  // Ends this program (on Linux with whatever it started in its process group) and waits until
  // it is gone, calling `pump` while it waits. Nothing else is ended. Does nothing once it has
  // ended. Throws OsError when the system refuses to end it.
  void End(const std::function<void()>& pump = {});

 private:
  struct Impl;
  explicit ChildProcess(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace skellivar
