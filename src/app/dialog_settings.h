// The settings dialog's memory: what it shows as it is made, and what a change of one of its
// boxes or lists stores. Both front-ends' dialogs read and store through these alone.
#pragma once

#include <string>

#include "app/window_design.h"
#include "settings/completion_options.h"
#include "settings/conversion_choices.h"

namespace skellivar {

struct DialogSettings {
  CompletionOptions options;
  ConversionChoices choices;
  // Why the options, or the choices, could not all be read or stored again: one message each,
  // empty when nothing failed.
  std::string options_failure;
  std::string choices_failure;
};

// The stored states and choices; a value not reached before a failure keeps its default. A box
// that loading changed from its default is stored again as it now shows, as a click would store
// it (a stored number other than 0 and 1 becomes 1). The lists are not stored again: the store
// already holds what they load, or nothing.
DialogSettings LoadDialogSettings();

// Stores a box's new state (0 or 1) or a list's new index (its choice, see ListEntries) at once.
// Throws SettingsStoreError when the store refuses it; the control keeps its new state all the
// same.
void StoreDialogSetting(SettingsControl control, int value);

// How the Settings button shows the one dialog. It holds nothing while it is open: the batch
// goes on beneath it and the main window stays usable, and each change counts at once. A hidden
// dialog comes up centred over the main window with its first box focused; one already open is
// only brought to the front, where and as the user left it.
enum class SettingsShowing { CentredFirstBoxFocused, BroughtToFront };
SettingsShowing ShowingOnSettingsClick(bool dialog_open);

}  // namespace skellivar
