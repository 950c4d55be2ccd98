// Process control on Linux: posix_spawn for starting, /proc for finding the encoder, SIGKILL for
// ending it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <system_error>

#include "system/process.h"
#include "system/text.h"

extern char** environ;

namespace skellivar {

namespace {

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
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class SpawnFileActions {
 public:
  SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnFileActions() {
    if (ok_) {
      posix_spawn_file_actions_destroy(&actions_);
    }
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) {
      posix_spawnattr_destroy(&attributes_);
    }
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool ok_ = false;
};

// Standard input from the null device, output and errors into the log, the working folder, and
// nothing else of ours: descriptors other threads opened without close-on-exec stay behind.
bool PrepareFileActions(SpawnFileActions& actions, int log_fd, const std::string& working_folder) {
  if (!actions.ok()) {
    return false;
  }
  posix_spawn_file_actions_t* a = actions.get();
  if (posix_spawn_file_actions_addopen(a, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(a, log_fd, STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(a, log_fd, STDERR_FILENO) != 0 ||
      posix_spawn_file_actions_addclosefrom_np(a, STDERR_FILENO + 1) != 0) {
    return false;
  }
  return working_folder.empty() ||
         posix_spawn_file_actions_addchdir_np(a, working_folder.c_str()) == 0;
}

// A process group of its own, so that nothing sent to ours (a terminal's Ctrl+C) reaches it, and
// default signal handling whatever this process has changed.
bool PrepareAttributes(SpawnAttributes& attributes) {
  if (!attributes.ok()) {
    return false;
  }
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_t* a = attributes.get();
  return posix_spawnattr_setpgroup(a, 0) == 0 && posix_spawnattr_setsigmask(a, &none) == 0 &&
         posix_spawnattr_setsigdefault(a, &all) == 0 &&
         posix_spawnattr_setflags(
             a, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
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

std::string ExecutableOf(std::string_view pid_text) {
  std::string link = "/proc/";
  link += pid_text;
  link += "/exe";
  char buffer[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof(buffer));
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
    return {};
  }
  return std::string(buffer, static_cast<size_t>(length));
}

bool ParseProcessId(std::string_view text, std::uint32_t& id) {
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, id);
  return error == std::errc() && rest == end && id != 0;
}

}  // namespace

OsError::OsError(unsigned long code) : std::runtime_error(OsErrorText(code)), code_(code) {}

struct ChildProcess::Impl {
  pid_t pid = 0;
  std::optional<int> exit_code;

  void Poll() {
    if (exit_code) {
      return;
    }
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      exit_code = StatusToExitCode(status);
    } else if (result < 0 && errno != EINTR) {
      exit_code = -1;  // nothing left to wait for: it has ended, status unknown
    }
  }
};

std::optional<ChildProcess> ChildProcess::Start(const Launch& launch) {
  const UniqueFd log(
      open(launch.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
  if (log.get() < 0) {
    return std::nullopt;
  }
  SpawnFileActions actions;
  SpawnAttributes attributes;
  if (!PrepareFileActions(actions, log.get(), launch.working_folder) ||
      !PrepareAttributes(attributes)) {
    return std::nullopt;
  }

  std::vector<char*> argv;
  argv.reserve(launch.arguments.size() + 2);
  argv.push_back(const_cast<char*>(launch.executable.c_str()));
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // glibc's posix_spawn waits until the exec has happened and reports its failure here, so a
  // missing or unusable program is known at once.
  pid_t pid = 0;
  if (posix_spawn(&pid, launch.executable.c_str(), actions.get(), attributes.get(), argv.data(),
                  environ) != 0) {
    return std::nullopt;
  }
  auto impl = std::make_unique<Impl>();
  impl->pid = pid;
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

// A child that has ended is collected now so that it leaves no zombie; one that still runs is
// left alone.
ChildProcess::~ChildProcess() {
  if (impl_) {
    impl_->Poll();
  }
}

std::uint32_t ChildProcess::Id() const {
  return impl_ ? static_cast<std::uint32_t>(impl_->pid) : 0;
}

bool ChildProcess::Running() {
  if (!impl_) {
    return false;
  }
  impl_->Poll();
  return !impl_->exit_code;
}

std::optional<int> ChildProcess::ExitCode() {
  if (!impl_) {
    return std::nullopt;
  }
  impl_->Poll();
  return impl_->exit_code;
}

bool SameImagePath(const std::string& a, const std::string& b) {
  return !a.empty() && EqualIgnoringAsciiCase(a, b);
}

void KillEncoder(const std::string& image_path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) {
    return;
  }
  const auto own_id = static_cast<std::uint32_t>(getpid());
  while (const dirent* entry = readdir(proc.get())) {
    std::uint32_t id = 0;
    if (!ParseProcessId(entry->d_name, id) || id == own_id) {
      continue;
    }
    if (SameImagePath(ExecutableOf(entry->d_name), image_path)) {
      KillProcessById(id);
    }
  }
}

bool KillProcessById(std::uint32_t process_id) {
  // Zero and the numbers that turn negative as a pid_t would signal whole process groups.
  if (process_id == 0 || process_id > static_cast<std::uint32_t>(INT_MAX)) {
    return false;
  }
  if (kill(static_cast<pid_t>(process_id), SIGKILL) == 0) {
    return true;
  }
  const int error = errno;
  if (error == ESRCH || error == EPERM) {
    return false;  // ended already, or not ours to end
  }
  throw OsError(static_cast<unsigned long>(error));
}

}  // namespace skellivar
