// Rules of the file queue that every front-end shares.
#pragma once

#include <string>

namespace skellivar {

// Whether `candidate` is already queued as `queued`: the whole paths are equal, compared the way
// the platform's file system names files. Windows: letters without regard to case (the system's
// own case mapping, not only a-z); Linux: exactly, byte for byte. A path that is only the
// beginning of the other is never the same.
bool SameQueuedPath(const std::string& queued, const std::string& candidate);

}  // namespace skellivar
