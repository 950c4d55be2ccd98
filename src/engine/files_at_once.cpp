#include "engine/files_at_once.h"

#include <algorithm>

#include "settings/conversion_choices.h"

namespace skellivar {

int FilesAtOnce(int choice, int /*preset*/) {
  if (choice == kAutomaticFilesAtOnce) return 1;
  return std::clamp(choice, 1, kMostFilesAtOnce);
}

}  // namespace skellivar
