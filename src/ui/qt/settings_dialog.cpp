#include "ui/qt/settings_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <exception>
#include <utility>

#include "app/window_design.h"
#include "settings/completion_options.h"
#include "ui/qt/design_scale.h"

namespace skellivar::qt {

namespace {

void FillBackground(QWidget& widget, const Rgb& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, QColor(colour.red, colour.green, colour.blue));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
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
  LoadStoredStates();
}

void SettingsDialog::BuildControls() {
  const DesignScale scale = DesignScale::For(*this);
  setFixedSize(scale(kSettingsClientWidth), scale(kSettingsClientHeight));
  FillBackground(*this, Rgb{255, 255, 255});

  QWidget* panel = nullptr;
  for (const SettingsControlDesign& design : SettingsDialogDesign()) {
    const QString text = QString::fromStdString(MarkedCaption(design.id));
    QWidget* control = nullptr;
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
        play_sound_box_->setChecked(true);
        break;
      case SettingsControl::ButtonPanel:
        control = panel = new QWidget(this);
        FillBackground(*panel, kSettingsPanelColour);
        break;
      case SettingsControl::OkButton:
        control = ok_button_ = new QPushButton(text, panel);
        break;
    }
    control->setObjectName(QLatin1String(design.name));
    const DesignRect& place = design.place;
    PlaceAt(*control, scale, place.left, place.top, place.width, place.height);
  }
  // Neither default nor cancel button: Enter acts only while OK has the focus.
  ok_button_->setAutoDefault(false);
  ok_button_->setDefault(false);
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);

  QWidget* previous = nullptr;
  for (const SettingsControl control : SettingsDialogTabOrder()) {
    QWidget* next = findChild<QWidget*>(QLatin1String(DesignOf(control).name));
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }
}

void SettingsDialog::ShowCentredOver(const QWidget& owner) {
  // Placed by hand every time: left to the window system, the first showing (before the frame's
  // size is known) sat higher than the later ones.
  // The client area is placed: the frame's size is not known before the first showing.
  QRect placed(QPoint(), size());
  placed.moveCenter(owner.geometry().center());
  setGeometry(placed);
  power_off_box_->setFocus();
  exec();
}

void SettingsDialog::StoreOnEveryChange() {
  // A state set by loading is stored again too, as 0 or 1.
  connect(play_sound_box_, &QCheckBox::toggled, this, [this](bool ticked) {
    RunReportingErrors([ticked] { StorePlaySound(ticked); }, show_message_);
  });
  connect(power_off_box_, &QCheckBox::toggled, this, [this](bool ticked) {
    RunReportingErrors([ticked] { StorePowerOff(ticked); }, show_message_);
  });
}

void SettingsDialog::LoadStoredStates() {
  CompletionOptions options;
  std::exception_ptr failure;
  try {
    LoadCompletionOptions(options);
  } catch (...) {
    failure = std::current_exception();
  }
  // What was loaded before a failure still counts; a box not reached keeps its default.
  play_sound_box_->setChecked(options.play_sound);
  power_off_box_->setChecked(options.power_off);
  if (failure) RunReportingErrors([&] { std::rethrow_exception(failure); }, show_message_);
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
      if (ok_button_->hasFocus()) ok_button_->click();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace skellivar::qt
