#include <string>

#include "engine/batch_driver_impl.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/power.h"

namespace skellivar {

using batch_detail::IgnoringErrors;

// A refused power-off or a sound that cannot play is not reported.
void BatchDriver::Impl::FinishBatch() {
  IgnoringErrors([this] {
    if (completion().power_off && caller.AgreesToPowerOff()) seams.power_off(kPowerOffFlags);
  });
  IgnoringErrors([this] {
    if (!completion().play_sound) return;
    const std::string sound =
        caller_context.AppFolder() + "sound" + kPathDelimiter + "music-box-big-daddy.wav";
    if (FileExists(sound)) seams.play_sound(sound);
  });
}

}  // namespace skellivar
