// Stands in for an encoder whose output is redirected into a log: holds the log open for writing
// while a test reads it. Usage: skellivar_log_writer <log> <ready-flag> <stop-flag>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log_writer_text.h"

namespace {

bool Exists(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int log = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return 3;
  const auto& text = skellivar::test_support::kLogWriterText;
  if (write(log, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 4;
  const int ready = open(argv[2], O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (ready < 0) return 5;
  close(ready);
  // Never outlives a test that forgot it: gives up after a minute.
  for (int round = 0; round < 6000 && !Exists(argv[3]); ++round) usleep(10000);
  close(log);
  return 0;
}
