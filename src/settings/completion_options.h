// The settings dialog's two options and their memory between runs.
#pragma once

namespace skellivar {

struct CompletionOptions {
  bool play_sound = true;  // "CheckBox1": "Play a sound when done"
  bool power_off = false;  // "CheckBox2": "Shutdown computer when done (requires admin privileges)"
};

// Loads the stored states in the dialog's order ("CheckBox1", then "CheckBox2"); an absent value
// keeps its default. On a SettingsStoreError the values loaded so far stay and the error is thrown.
void LoadCompletionOptions(CompletionOptions& options);

// Stores one box at the moment it is clicked.
void StorePlaySound(bool play_sound);
void StorePowerOff(bool power_off);

}  // namespace skellivar
