// The completion sound through the multimedia library.
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include "system/sound.h"
#include "system/wide_text.h"

namespace skellivar {

// SND_NODEFAULT: a missing file stays silent instead of playing the system's default sound.
void PlaySoundFile(const std::string& path) {
  PlaySoundW(Widen(path).c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
}

}  // namespace skellivar
