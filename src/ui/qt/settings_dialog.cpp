#include "ui/qt/settings_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <exception>
#include <utility>

#include "engine/completion_options.h"
#include "ui/qt/design_scale.h"

namespace skellivar::qt {

namespace {

constexpr int kClientWidth = 524;
constexpr int kClientHeight = 240;
constexpr int kPanelGrey = 248;

void FillBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

QFrame* MakeBevel(QWidget* parent) {
  auto* bevel = new QFrame(parent);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* owner, MessageBoxShower show_message)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      show_message_(std::move(show_message)) {
  setObjectName(QStringLiteral("FrmSettings"));
  setWindowTitle(QStringLiteral("Settings"));
  BuildControls();
  StoreOnEveryChange();
  LoadStoredStates();
}

void SettingsDialog::BuildControls() {
  const DesignScale scale = DesignScale::For(*this);
  setFixedSize(scale(kClientWidth), scale(kClientHeight));
  FillBackground(*this, Qt::white);
  QFont dialog_font = font();
  dialog_font.setPointSize(8);
  setFont(dialog_font);

  QFrame* top_bevel = MakeBevel(this);
  top_bevel->setObjectName(QStringLiteral("Bevel2"));
  PlaceAt(*top_bevel, scale, 0, 0, kClientWidth, 2);

  power_off_box_ = new QCheckBox(
      QStringLiteral("Shutdown computer when done (requires admin privileges)"), this);
  power_off_box_->setObjectName(QStringLiteral("CheckBox2"));
  PlaceAt(*power_off_box_, scale, 24, 39, 479, 17);

  play_sound_box_ = new QCheckBox(QStringLiteral("Play a sound when done"), this);
  play_sound_box_->setObjectName(QStringLiteral("CheckBox1"));
  play_sound_box_->setChecked(true);
  PlaceAt(*play_sound_box_, scale, 24, 62, 479, 17);

  QFrame* bottom_bevel = MakeBevel(this);
  bottom_bevel->setObjectName(QStringLiteral("Bevel1"));
  PlaceAt(*bottom_bevel, scale, 0, 182, kClientWidth, 2);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  FillBackground(*panel, QColor(kPanelGrey, kPanelGrey, kPanelGrey));
  PlaceAt(*panel, scale, 0, 184, kClientWidth, 56);

  ok_button_ = new QPushButton(QStringLiteral("OK"), panel);
  ok_button_->setObjectName(QStringLiteral("btnOK"));
  // Neither default nor cancel button: Enter acts only while OK has the focus.
  ok_button_->setAutoDefault(false);
  ok_button_->setDefault(false);
  PlaceAt(*ok_button_, scale, 24, 14, 108, 28);
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);

  // The power-off box first, then the panel with OK, then the sound box.
  setTabOrder(power_off_box_, ok_button_);
  setTabOrder(ok_button_, play_sound_box_);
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

bool SettingsDialog::PowerOffWhenDone() { return power_off_box_->isChecked(); }

bool SettingsDialog::PlaySoundWhenDone() { return play_sound_box_->isChecked(); }

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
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
