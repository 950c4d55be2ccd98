// How many files a batch converts at once.
#pragma once

#include "system/machine.h"

namespace skellivar {

// The count for the settings dialog's choice (kAutomaticFilesAtOnce or 1 to kMostFilesAtOnce)
// on this machine; at least 1.
int FilesAtOnce(int choice);

// The same for a machine with the given figures. A count chosen by the user is kept as chosen;
// Automatic keeps every logical processor busy, as far as half the available memory holds the
// encoders.
int FilesAtOnce(int choice, const MachineFigures& machine);

}  // namespace skellivar
