// The settings dialog's choices about how a batch converts, and their memory between runs.
#pragma once

namespace skellivar {

// What becomes of an output that an earlier batch left under the name a row would write.
enum class ExistingOutput {
  Replace,   // "Replace it": the new output takes its place once it is finished
  KeepBoth,  // "Keep both": the new output gets the next free " (2)" name
  Skip,      // "Skip the file": the row is not converted
};

// "Automatic": the engine picks how many files it converts at once for the machine.
inline constexpr int kAutomaticFilesAtOnce = 0;
inline constexpr int kMostFilesAtOnce = 16;

struct ConversionChoices {
  int files_at_once = kAutomaticFilesAtOnce;                 // "FilesAtOnce": Automatic, or 1 to 16
  ExistingOutput existing_output = ExistingOutput::Replace;  // "ExistingOutputs"
};

// Loads the stored choices; an absent value, or one outside the choices offered, keeps its
// default. On a SettingsStoreError the values loaded so far stay and the error is thrown.
void LoadConversionChoices(ConversionChoices& choices);

// Stores one choice at the moment it is made.
void StoreFilesAtOnce(int files_at_once);
void StoreExistingOutput(ExistingOutput existing_output);

}  // namespace skellivar
