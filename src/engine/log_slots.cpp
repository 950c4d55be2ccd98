#include "engine/log_slots.h"

#include <string>

#include "system/text.h"

namespace skellivar {

namespace {

// `prefix` and the slot's number, counted from 1.
std::string SlotSuffix(std::string prefix, int slot) {
  // Appended, not "-" + ...: GCC 12's -O3 takes an insert at the front for an overlapping copy.
  prefix.append(std::to_string(slot + 1));
  return prefix;
}

}  // namespace

std::string SlotLogPath(const std::string& log, int slot) {
  return slot == 0 ? log : WithSuffixBeforeExtension(log, SlotSuffix("-", slot));
}

std::string ProbeLogPath(const std::string& log, int slot) {
  return WithSuffixBeforeExtension(log, SlotSuffix("-describe-", slot));
}

}  // namespace skellivar
