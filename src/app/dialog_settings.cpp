/*
 * Fills a DialogSettings from the settings store in two separate steps, so a failure with the
 * options still lets the choices load. Load failures end up as text in the result, while a failed
 * single change reaches the caller as an exception.
 */
#include "app/dialog_settings.h"

#include <exception>

namespace skellivar {

namespace {

void LoadOptions(DialogSettings& loaded) {
  const CompletionOptions defaults;
  try {
    LoadCompletionOptions(loaded.options);
  } catch (const std::exception& e) {
    loaded.options_failure = e.what();
  }
  // Runs even when the load above threw, so whatever was read before the failure is still compared
  // with its default.
  try {
    if (loaded.options.play_sound != defaults.play_sound) {
      StorePlaySound(loaded.options.play_sound);
    }
    if (loaded.options.power_off != defaults.power_off) StorePowerOff(loaded.options.power_off);
  } catch (const std::exception& e) {
    // The load's own message wins over a later one from storing.
    if (loaded.options_failure.empty()) loaded.options_failure = e.what();
  }
}

void LoadChoices(DialogSettings& loaded) {
  try {
    LoadConversionChoices(loaded.choices);
  } catch (const std::exception& e) {
    loaded.choices_failure = e.what();
  }
}

}  // namespace

DialogSettings LoadDialogSettings() {
  DialogSettings loaded;
  LoadOptions(loaded);
  LoadChoices(loaded);
  return loaded;
}

void StoreDialogSetting(SettingsControl control, int value) {
  switch (control) {
    case SettingsControl::PlaySoundBox:
      StorePlaySound(value != 0);
      break;
    case SettingsControl::PowerOffBox:
      StorePowerOff(value != 0);
      break;
    case SettingsControl::FilesAtOnceList:
      StoreFilesAtOnce(value);
      break;
    case SettingsControl::ExistingOutputList:
      // The index is cast unchecked, so the list's order must match the enumerators' values.
      StoreExistingOutput(static_cast<ExistingOutput>(value));
      break;
    default:
      break;
  }
}

SettingsShowing ShowingOnSettingsClick(bool dialog_open) {
  return dialog_open ? SettingsShowing::BroughtToFront : SettingsShowing::CentredFirstBoxFocused;
}

}  // namespace skellivar
