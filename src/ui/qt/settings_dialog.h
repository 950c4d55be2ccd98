// The settings dialog: the two options that act when a batch ends and the two choices about how a
// batch converts. Its controls are the live settings of the run; the settings store is only their
// memory between runs.
#pragma once

#include <QDialog>

#include "settings/completion_options.h"
#include "settings/conversion_choices.h"
#include "ui/qt/error_report.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace skellivar::qt {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Made once at start-up, after the main window (`owner`), and kept hidden between showings.
  // Loads the stored states; from then on every change of a box is stored at once.
  SettingsDialog(QWidget* owner, MessageBoxShower show_message);

  // The boxes as they are ticked now.
  CompletionOptions Options() const;
  // The lists as they are chosen now.
  ConversionChoices Choices() const;

  // Settings: shows the dialog beside `owner`, which stays usable, and returns at once; the batch
  // goes on beneath it. A hidden dialog comes up centred over `owner`, the first box focused; an
  // open one is only raised.
  void ShowOver(const QWidget& owner);

 protected:
  // Enter closes only from the OK button; Escape does nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void StoreOnEveryChange();
  void LoadStoredSettings();

  MessageBoxShower show_message_;
  QCheckBox* power_off_box_ = nullptr;
  QCheckBox* play_sound_box_ = nullptr;
  QComboBox* files_at_once_list_ = nullptr;
  QComboBox* existing_output_list_ = nullptr;
  QPushButton* ok_button_ = nullptr;
};

}  // namespace skellivar::qt
