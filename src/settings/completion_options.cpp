/*
 * Moves two on/off options between a CompletionOptions and the per-user settings store, loading
 * both together but writing each on its own.
 */
#include "settings/completion_options.h"

#include "settings/settings_store.h"

namespace skellivar {

namespace {

constexpr const char* kPlaySoundValue = "CheckBox1";
constexpr const char* kPowerOffValue = "CheckBox2";

// The existence check is needed because ReadBoolSetting answers false for an absent value, which
// would switch off play_sound, true by default.
void LoadOption(const char* name, bool& option) {
  if (SettingExists(SettingsRoot::CurrentUser, SettingsKey, name)) {
    option = ReadBoolSetting(SettingsRoot::CurrentUser, SettingsKey, name);
  }
}

}  // namespace

void LoadCompletionOptions(CompletionOptions& options) {
  LoadOption(kPlaySoundValue, options.play_sound);
  LoadOption(kPowerOffValue, options.power_off);
}

void StorePlaySound(bool play_sound) {
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, kPlaySoundValue, play_sound);
}

void StorePowerOff(bool power_off) {
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, kPowerOffValue, power_off);
}

}  // namespace skellivar
