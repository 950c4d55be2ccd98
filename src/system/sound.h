// The completion sound.
#pragma once

#include <string>

namespace skellivar {

// Plays a wave file and returns when it has ended. A missing file or no sound device is silent.
void PlaySoundFile(const std::string& path);

}  // namespace skellivar
