// Process control on Linux: vfork and exec for starting (the child must set its parent-death
// signal itself, which posix_spawn cannot do), SIGKILL to the child's own process group for
// ending it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "system/process.h"

extern char** environ;

namespace skellivar {

namespace {

constexpr int kHighestFdClosedOneByOne = 65535;
constexpr int kEndWaitSliceMs = 5;
// A program below normal priority is this much nicer than this process, as `nice` starts one.
constexpr int kBelowNormalNicenessStep = 10;
constexpr int kNicest = 19;

std::string OsErrorText(unsigned long code) {
  if (code == 0) {
    return "A call to an OS function failed";
  }
  return "System Error.  Code: " + std::to_string(code) + ".\n" +
         std::system_category().message(static_cast<int>(code));
}

// Closes a file descriptor when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = fd;
  }

 private:
  int fd_;
};

// Every signal blocked in this thread while it lives: a handler of ours must not run in the
// child between fork and exec.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t saved_{};
};

// Everything the child needs, made before the fork: between fork and exec the child may only
// make async-signal-safe calls, so it allocates nothing.
struct ExecPlan {
  const char* executable;
  char** argv;
  const char* working_folder;  // nullptr: stay
  int log_fd;
  int error_fd;  // the write end of the close-on-exec pipe that reports a failed exec
  pid_t parent;
  bool below_normal;
};

// Descriptors other threads opened without close-on-exec stay behind; only the error pipe
// (close-on-exec itself) is kept until the exec.
void CloseOtherDescriptors(int keep) {
  const auto first = static_cast<unsigned>(STDERR_FILENO + 1);
  const auto kept = static_cast<unsigned>(keep);
  if ((kept <= first || close_range(first, kept - 1, 0) == 0) &&
      close_range(kept + 1, ~0U, 0) == 0) {
    return;
  }
  for (int fd = STDERR_FILENO + 1; fd <= kHighestFdClosedOneByOne; ++fd) {
    if (fd != keep) {
      close(fd);
    }
  }
}

[[noreturn]] void FailInChild(int error_fd) {
  const int error = errno;
  ssize_t written;
  do {
    written = write(error_fd, &error, sizeof(error));
  } while (written < 0 && errno == EINTR);
  _exit(127);
}

// In the child, before its exec, so that the program never runs at this process's priority, nor
// do the threads it starts. Making oneself nicer needs no privilege; should it fail all the same,
// the program runs as it always did rather than not at all. Two plain system calls.
void BecomeNicerInChild() {
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, 0);
  if (current == -1 && errno != 0) {
    return;
  }
  setpriority(
      PRIO_PROCESS, 0,
      current + kBelowNormalNicenessStep < kNicest ? current + kBelowNormalNicenessStep : kNicest);
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecInChild(const ExecPlan& plan) {
  // Killed with us, however we end. The parent may have died before this line: then the signal
  // would never come, so the child gives up instead.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != plan.parent) {
    _exit(127);
  }
  // A process group of its own, so that nothing sent to ours (a terminal's Ctrl+C) reaches it.
  setpgid(0, 0);
  if (plan.below_normal) {
    BecomeNicerInChild();
  }
  // Default handling of every signal, whatever this process has changed, then none blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(plan.log_fd, STDOUT_FILENO) < 0 ||
      dup2(plan.log_fd, STDERR_FILENO) < 0) {
    FailInChild(plan.error_fd);
  }
  if (plan.working_folder != nullptr && chdir(plan.working_folder) != 0) {
    FailInChild(plan.error_fd);
  }
  CloseOtherDescriptors(plan.error_fd);
  // execve, not execvp: a file that is no program is never handed to a shell instead.
  execve(plan.executable, plan.argv, environ);
  FailInChild(plan.error_fd);
}

// vfork, not fork: the child borrows our memory until its exec, so a start costs the same however
// large this process is (a fork copies the page tables of a window holding thousands of rows, and
// every later write of ours then copies a page). The child makes only async-signal-safe calls on
// the plan's data and never returns; a function of its own, so that no local of the caller lives
// across the vfork.
[[gnu::noinline]] pid_t VforkAndExec(const ExecPlan& plan) {
  const pid_t pid = vfork();
  if (pid == 0) {
    ExecInChild(plan);
  }
  return pid;
}

// The exec's outcome as the child reported it: 0 once the exec has happened (the pipe closed
// without a word), else the child's errno.
int ReadExecOutcome(int read_fd) {
  int error = 0;
  ssize_t got;
  do {
    got = read(read_fd, &error, sizeof(error));
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof(error)) ? (error != 0 ? error : EIO) : 0;
}

// A descriptor that turns readable once the process has ended, or -1 where the kernel has none
// (before Linux 5.3). Asked through syscall(): older C libraries have no wrapper for it.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

int StatusToExitCode(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);  // the shells' convention: never 0
  }
  return -1;
}

}  // namespace

OsError::OsError(unsigned long code) : std::runtime_error(OsErrorText(code)), code_(code) {}

struct ChildProcess::Impl {
  pid_t pid = 0;
  UniqueFd ended_signal;
  std::optional<int> exit_code;

  void Poll(int options = WNOHANG) {
    if (exit_code) {
      return;
    }
    int status = 0;
    pid_t result;
    do {
      result = waitpid(pid, &status, options);
    } while (result < 0 && errno == EINTR);
    if (result == pid) {
      exit_code = StatusToExitCode(status);
    } else if (result < 0) {
      exit_code = -1;  // nothing left to wait for: it has ended, status unknown
    }
  }

  // The child is not collected yet, so its id, and the id of the group it leads, still belong
  // to it: nothing else can be reached this way.
  void SendKill() {
    if (kill(-pid, SIGKILL) == 0) {
      return;
    }
    // Before the child has made its group there is none of that number yet.
    if (kill(pid, SIGKILL) != 0 && errno != ESRCH) {
      throw OsError(static_cast<unsigned long>(errno));
    }
  }
};

std::optional<ChildProcess> ChildProcess::Start(const Launch& launch) {
  const UniqueFd log(
      open(launch.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
  int pipe_fds[2];
  if (log.get() < 0 || pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  const UniqueFd error_read(pipe_fds[0]);
  UniqueFd error_write(pipe_fds[1]);

  std::vector<char*> argv;
  argv.reserve(launch.arguments.size() + 2);
  argv.push_back(const_cast<char*>(launch.executable.c_str()));
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const ExecPlan plan{launch.executable.c_str(),
                      argv.data(),
                      launch.working_folder.empty() ? nullptr : launch.working_folder.c_str(),
                      log.get(),
                      error_write.get(),
                      getpid(),
                      launch.priority == Priority::kBelowNormal};

  pid_t pid = -1;
  {
    const AllSignalsBlocked blocked;
    pid = VforkAndExec(plan);
  }
  if (pid < 0) {
    return std::nullopt;
  }
  // Also here, so that the group exists before End may need it, whoever runs first.
  setpgid(pid, pid);
  error_write.Reset();
  auto impl = std::make_unique<Impl>();
  impl->pid = pid;
  impl->ended_signal.Reset(OpenProcessDescriptor(pid));
  if (ReadExecOutcome(error_read.get()) != 0) {
    impl->Poll(0);  // collected at once: the child has already given up
    return std::nullopt;
  }
  return ChildProcess(std::move(impl));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    ChildProcess old(std::move(*this));
    impl_ = std::move(other.impl_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  try {
    End();
  } catch (const OsError&) {
    // Not ours to end after all; it goes when this process does.
  }
}

std::uint32_t ChildProcess::Id() const {
  return impl_ ? static_cast<std::uint32_t>(impl_->pid) : 0;
}

WaitObject ChildProcess::EndedSignal() const {
  return impl_ && impl_->ended_signal.get() >= 0 ? impl_->ended_signal.get() : kNoWaitObject;
}

std::optional<int> ChildProcess::ExitCode() {
  if (!impl_) {
    return std::nullopt;
  }
  impl_->Poll();
  return impl_->exit_code;
}

void ChildProcess::End(const std::function<void()>& pump) {
  if (!Running()) {
    return;
  }
  impl_->SendKill();
  if (!pump) {
    impl_->Poll(0);
    return;
  }
  while (Running()) {
    pump();
    WaitForObject(EndedSignal(), kEndWaitSliceMs);
  }
}

}  // namespace skellivar
