#include "engine/log_slots.h"

#include <string>

#include "system/text.h"

namespace skellivar {

std::string SlotLogPath(const std::string& log, int slot) {
  return slot == 0 ? log : WithSuffixBeforeExtension(log, "-" + std::to_string(slot + 1));
}

std::string ProbeLogPath(const std::string& log, int slot) {
  return WithSuffixBeforeExtension(log, "-describe-" + std::to_string(slot + 1));
}

}  // namespace skellivar
