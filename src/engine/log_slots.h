// The logs of encoders that run at once, each in a slot of its own beside the batch's log.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace skellivar {

// A converting row's log: slot 0 keeps `log` itself, so that one row at a time writes where it
// always has; slot 1 on: "conversion_output1-2.txt".
std::string SlotLogPath(const std::string& log, int slot);
// A source's description: "conversion_output1-describe-2.txt"; the batch's own log stays as the
// last conversion left it.
std::string ProbeLogPath(const std::string& log, int slot);

// The lowest slot no element of `running` (anything with an int `slot`) holds.
template <typename Running>
int FreeSlot(const std::vector<Running>& running) {
  int slot = 0;
  while (std::any_of(running.begin(), running.end(),
                     [slot](const Running& held) { return held.slot == slot; })) {
    ++slot;
  }
  return slot;
}

}  // namespace skellivar
