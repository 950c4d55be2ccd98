/*
 * Turns the design's table of controls into widgets, keeps the settings store in step with them,
 * and answers from them what is chosen now. The constructor's order matters: the controls must
 * exist before their change signals are connected, and those connections are already live when the
 * stored values are loaded, so loading has to silence the signals. Afterwards a user's change goes
 * from the widget's signal through one shared lambda to the store, while Options and Choices read
 * the widgets alone. Closing therefore carries no data.
 */
#include "ui/qt/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <string>
#include <utility>

#include "app/dialog_settings.h"
#include "app/window_design.h"
#include "ui/qt/design_scale.h"

namespace skellivar::qt {

namespace {

// The palette starts as a copy of the widget's own, so its other colours stay. A plain child
// widget lets its parent show through, so the colour appears only with autoFillBackground on.
void FillBackground(QWidget& widget, const Rgb& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, QColor(colour.red, colour.green, colour.blue));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

// An entry's position is the value stored and loaded for the list, so reordering the entries
// changes what stored values mean.
QComboBox* NewChoiceList(SettingsControl list, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (const char* entry : ListEntries(list)) combo->addItem(QString::fromUtf8(entry));
  return combo;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* owner, MessageBoxShower show_message)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      show_message_(std::move(show_message)) {
  setObjectName(QStringLiteral("SettingsDialog"));
  setWindowTitle(QLatin1String(kSettingsCaption));
  BuildControls();
  StoreOnEveryChange();
  LoadStoredSettings();
}

void SettingsDialog::BuildControls() {
  const DesignScale scale = DesignScale::For(*this);
  setFixedSize(scale(kSettingsClientWidth), scale(kSettingsClientHeight));
  FillBackground(*this, Rgb{255, 255, 255});

  // The button's parent: the design must list ButtonPanel before OkButton, or the button would be
  // made with no parent, as a window of its own.
  QWidget* panel = nullptr;
  for (const SettingsControlDesign& design : SettingsDialogDesign()) {
    const QString text = QString::fromStdString(MarkedCaption(design.id));
    QWidget* control = nullptr;
    bool sized_to_text = false;
    switch (design.id) {
      case SettingsControl::TopSeparator:
      case SettingsControl::BottomSeparator: {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        control = line;
        break;
      }
      case SettingsControl::PowerOffBox:
        control = power_off_box_ = new QCheckBox(text, this);
        break;
      case SettingsControl::PlaySoundBox:
        control = play_sound_box_ = new QCheckBox(text, this);
        // Ticked before StoreOnEveryChange connects the box, so this starting state is not written
        // to the store.
        play_sound_box_->setChecked(true);
        break;
      case SettingsControl::FilesAtOnceLabel:
      case SettingsControl::ExistingOutputLabel:
        control = new QLabel(text, this);
        sized_to_text = true;
        break;
      case SettingsControl::FilesAtOnceList:
        control = files_at_once_list_ = NewChoiceList(design.id, this);
        break;
      case SettingsControl::ExistingOutputList:
        control = existing_output_list_ = NewChoiceList(design.id, this);
        break;
      case SettingsControl::ButtonPanel:
        control = panel = new QWidget(this);
        FillBackground(*panel, kSettingsPanelColour);
        break;
      case SettingsControl::OkButton:
        control = ok_button_ = new QPushButton(text, panel);
        break;
    }
    // The passes below find the widgets again by this name, so each design name must be unique
    // within the dialog.
    control->setObjectName(QLatin1String(design.name));
    const DesignRect& place = design.place;
    if (sized_to_text) {
      PlaceLabelAt(*control, scale, place.left, place.top, place.width, place.height);
    } else {
      PlaceAt(*control, scale, place.left, place.top, place.width, place.height);
    }
  }
  // A label's access key moves the focus to its list.
  for (const SettingsControlDesign& design : SettingsDialogDesign()) {
    // A control that is its own target needs no buddy; any other is looked up as a QLabel and used
    // unchecked. This takes a second pass because a label's list may be built after it.
    const SettingsControl target = KeyTarget(design.id);
    if (target == design.id) continue;
    auto* label = findChild<QLabel*>(QLatin1String(design.name));
    label->setBuddy(findChild<QWidget*>(QLatin1String(DesignOf(target).name)));
  }
  // Neither default nor cancel button: Enter acts only while OK has the focus.
  ok_button_->setAutoDefault(false);
  ok_button_->setDefault(false);
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);

  QWidget* previous = nullptr;
  for (const SettingsControl control : SettingsDialogTabOrder()) {
    QWidget* next = findChild<QWidget*>(QLatin1String(DesignOf(control).name));
    // Links neighbours pair by pair: for A, B, C it sets A to B, then B to C.
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }
}

void SettingsDialog::ShowOver(const QWidget& owner) {
  if (ShowingOnSettingsClick(isVisible()) == SettingsShowing::BroughtToFront) {
    raise();
    activateWindow();
    return;
  }
  // Placed by hand, the client area: left to the window system, the first showing (before the
  // frame's size is known) sat higher than the later ones.
  QRect placed(QPoint(), size());
  // Both rectangles are client areas in screen coordinates. With an owner 801 wide at x = 100 the
  // centre is 500, so a dialog 401 wide starts at x = 300.
  placed.moveCenter(owner.geometry().center());
  setGeometry(placed);
  power_off_box_->setFocus();
  show();
  raise();
  activateWindow();
}

void SettingsDialog::StoreOnEveryChange() {
  // The connections below each keep a copy of this lambda, as the local is gone when a signal
  // fires. Nothing here sets a control back after a failed store: its new value still counts for
  // this run.
  const auto store = [this](SettingsControl control, int value) {
    RunReportingErrors([control, value] { StoreDialogSetting(control, value); }, show_message_);
  };
  connect(play_sound_box_, &QCheckBox::toggled, this,
          [store](bool ticked) { store(SettingsControl::PlaySoundBox, ticked ? 1 : 0); });
  connect(power_off_box_, &QCheckBox::toggled, this,
          [store](bool ticked) { store(SettingsControl::PowerOffBox, ticked ? 1 : 0); });
  connect(files_at_once_list_, &QComboBox::currentIndexChanged, this,
          [store](int index) { store(SettingsControl::FilesAtOnceList, index); });
  connect(existing_output_list_, &QComboBox::currentIndexChanged, this,
          [store](int index) { store(SettingsControl::ExistingOutputList, index); });
}

void SettingsDialog::LoadStoredSettings() {
  const DialogSettings loaded = LoadDialogSettings();
  {
    // Shown, not stored again: loading has stored what it had to.
    const QSignalBlocker play_sound_quiet(play_sound_box_);
    // One blocker for each connected control, all released at the end of this scope; a new stored
    // control needs its own here.
    const QSignalBlocker power_off_quiet(power_off_box_);
    const QSignalBlocker files_at_once_quiet(files_at_once_list_);
    const QSignalBlocker existing_output_quiet(existing_output_list_);
    play_sound_box_->setChecked(loaded.options.play_sound);
    power_off_box_->setChecked(loaded.options.power_off);
    files_at_once_list_->setCurrentIndex(loaded.choices.files_at_once);
    // The enumerators must follow the order of the list's entries, since Choices casts the index
    // straight back.
    existing_output_list_->setCurrentIndex(static_cast<int>(loaded.choices.existing_output));
  }
  // An empty string means no failure. The two are reported separately, after the controls have
  // taken the loaded values.
  for (const std::string& failure : {loaded.options_failure, loaded.choices_failure}) {
    if (!failure.empty()) ReportError(failure, show_message_);
  }
}

// A snapshot: later changes in the lists do not reach a value already returned. It works while the
// dialog is hidden, as the widgets live on.
ConversionChoices SettingsDialog::Choices() const {
  return {.files_at_once = files_at_once_list_->currentIndex(),
          .existing_output = static_cast<ExistingOutput>(existing_output_list_->currentIndex())};
}

CompletionOptions SettingsDialog::Options() const {
  return {.play_sound = play_sound_box_->isChecked(), .power_off = power_off_box_->isChecked()};
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // As OK: the boxes were stored as they changed, there is nothing to cancel.
      accept();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // click() takes the same path as the mouse, through the clicked connection. With the focus
      // elsewhere the key is swallowed, so it never reaches QDialog's own handling.
      if (ok_button_->hasFocus()) ok_button_->click();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace skellivar::qt
