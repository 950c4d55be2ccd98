#include <windows.h>

#include "app/file_queue.h"
#include "system/wide_text.h"

namespace skellivar {

// Ordinal comparison with the system's upper-case table is how NTFS itself matches names, so
// C:\Clips\Ä.mp4 and c:\clips\ä.MP4 are one file and queue once.
bool SameQueuedPath(const std::string& queued, const std::string& candidate) {
  const std::wstring a = Widen(queued);
  const std::wstring b = Widen(candidate);
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace skellivar
