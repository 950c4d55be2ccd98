#include "settings/completion_options.h"

#include "settings/settings_store.h"

namespace skellivar {

namespace {

constexpr const char* kPlaySoundValue = "CheckBox1";
constexpr const char* kPowerOffValue = "CheckBox2";

void LoadOption(const char* name, bool& option) {
  if (RegValueExists(RegistryRoot::CurrentUser, SettingsKey, name)) {
    option = RegReadBool(RegistryRoot::CurrentUser, SettingsKey, name);
  }
}

}  // namespace

void LoadCompletionOptions(CompletionOptions& options) {
  LoadOption(kPlaySoundValue, options.play_sound);
  LoadOption(kPowerOffValue, options.power_off);
}

void StorePlaySound(bool play_sound) {
  RegWriteBool(RegistryRoot::CurrentUser, SettingsKey, kPlaySoundValue, play_sound);
}

void StorePowerOff(bool power_off) {
  RegWriteBool(RegistryRoot::CurrentUser, SettingsKey, kPowerOffValue, power_off);
}

}  // namespace skellivar
