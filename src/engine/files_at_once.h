// How many files a batch converts at once.
#pragma once

namespace skellivar {

// The count for the settings dialog's choice (kAutomaticFilesAtOnce or 1 to kMostFilesAtOnce)
// and the preset, on this machine; at least 1.
int FilesAtOnce(int choice, int preset);

}  // namespace skellivar
