#include "app/file_queue.h"

namespace skellivar {

// Linux file names are case-sensitive: a.mp4 and A.mp4 are two files.
bool SameQueuedPath(const std::string& queued, const std::string& candidate) {
  return queued == candidate;
}

}  // namespace skellivar
