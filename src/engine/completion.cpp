#include <string>

#include "engine/batch_driver_impl.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/power.h"

namespace skellivar {

// A refused power-off or a sound that cannot play is not reported.
void BatchDriver::Impl::FinishBatch() {
  try {
    if (completion().power_off) seams.power_off(kPowerOffFlags);
  } catch (...) {
  }
  try {
    if (completion().play_sound) {
      const std::string sound =
          caller_context.AppFolder() + "sound" + kPathDelimiter + "music-box-big-daddy.wav";
      if (FileExists(sound)) seams.play_sound(sound);
    }
  } catch (...) {
  }
}

}  // namespace skellivar
