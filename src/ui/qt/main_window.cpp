#include "ui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "engine/encoder_args.h"
#include "engine/output_folder.h"
#include "engine/queue_rules.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"
#include "ui/qt/artwork.h"
#include "ui/qt/brand.h"
#include "ui/qt/clickable_label.h"
#include "ui/qt/design_scale.h"
#include "ui/qt/file_icons.h"
#include "ui/qt/settings_dialog.h"

namespace skellivar::qt {

namespace {

constexpr int kClientWidth = 730;
constexpr int kClientHeight = 583;

enum QueueColumn { kFileColumn = 0, kSizeColumn = 1, kStatusColumn = 2 };

constexpr const char* kReadyStatus = "Ready...";

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QFont WithBold(QFont font) {
  font.setBold(true);
  return font;
}

void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  widget.setPalette(palette);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(hint);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

void AddBevel(QWidget* parent, const char* name, const DesignScale& scale, int top, int width) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(QLatin1String(name));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  PlaceAt(*bevel, scale, 0, top, width, 2);
}

QTableWidgetItem* MakeCell(const QString& text) {
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return cell;
}

}  // namespace

bool MainWindow::AttachedSettings::PowerOffWhenDone() {
  return dialog ? dialog->PowerOffWhenDone() : CompletionSettings::PowerOffWhenDone();
}

bool MainWindow::AttachedSettings::PlaySoundWhenDone() {
  return dialog ? dialog->PlaySoundWhenDone() : CompletionSettings::PlaySoundWhenDone();
}

MainWindow::MainWindow(MainWindowSeams seams) : seams_(std::move(seams)) {
  driver_ = std::make_unique<BatchDriver>(*this, settings_, seams_.engine, seams_.config);
  BuildWindow();
  FillOutputFolder();
}

MainWindow::~MainWindow() = default;

void MainWindow::AttachSettings(SettingsDialog* settings) { settings_.dialog = settings; }

void MainWindow::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// --- Building ------------------------------------------------------------------------------

void MainWindow::BuildWindow() {
  setObjectName(QStringLiteral("Form1"));
  // Fixed size: no maximise button, and the frame gives no handles to resize with.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QLatin1String(kMainWindowCaption));
  const DesignScale scale = DesignScale::For(*this);
  setFixedSize(scale(kClientWidth), scale(kClientHeight));
  QFont window_font = font();
  window_font.setPointSize(8);
  setFont(window_font);

  BuildBanner();
  BuildQueue();
  BuildOutputFolder();
  BuildConversionControls();
  SetTabOrder();
  CentreOnScreen();
}

void MainWindow::BuildBanner() {
  const DesignScale scale = DesignScale::For(*this);
  const qreal density = devicePixelRatioF();

  QLabel* banner = MakeLabel(this, "Image1", QString());
  PlaceAt(*banner, scale, 0, 0, kClientWidth, 80);
  banner->setPixmap(BannerPicture(banner->size(), density));

  QLabel* logo = MakeLabel(this, "Image3", QString());
  PlaceAt(*logo, scale, 17, 10, 57, 50);
  logo->setPixmap(LogoPicture(logo->size(), density));

  QLabel* tagline =
      MakeLabel(this, "Label4", QStringLiteral("Convert video files to Wii compatible format"));
  tagline->setFont(WithBold(font()));
  SetTextColour(*tagline, QColor(180, 180, 180));
  PlaceLabelAt(*tagline, scale, 84, 54, 248, 13);

  auto* badge = new ClickableLabel(this);
  badge->setObjectName(QStringLiteral("Image2"));
  badge->setToolTip(QStringLiteral("Follow us on Facebook"));
  PlaceAt(*badge, scale, 485, 23, 61, 24);
  badge->setPixmap(SocialBadgePicture(badge->size(), density));
  connect(badge, &ClickableLabel::clicked, this,
          [this] { seams_.open_in_shell(kSocialPageAddress); });

  auto* link = new ClickableLabel(this);
  link->setObjectName(QStringLiteral("Label1"));
  link->setText(QLatin1String(kWebSiteCaption));
  link->setToolTip(QStringLiteral("Visit our website"));
  QFont link_font = WithBold(font());
  link_font.setUnderline(true);
  link->setFont(link_font);
  SetTextColour(*link, QColor(70, 109, 213));
  PlaceLabelAt(*link, scale, 568, 27, 124, 13);
  connect(link, &ClickableLabel::clicked, this, [this] { seams_.open_in_shell(kWebSiteAddress); });

  AddBevel(this, "Bevel1", scale, 80, kClientWidth);
}

void MainWindow::BuildQueue() {
  const DesignScale scale = DesignScale::For(*this);
  queue_ = new QTableWidget(0, 3, this);
  queue_->setObjectName(QStringLiteral("Lv"));
  PlaceAt(*queue_, scale, 16, 99, 697, 161);
  queue_->setHorizontalHeaderLabels(
      {QStringLiteral("File"), QStringLiteral("Size"), QStringLiteral("Status")});
  queue_->verticalHeader()->hide();
  queue_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  queue_->verticalHeader()->setDefaultSectionSize(
      std::max(scale(18), queue_->fontMetrics().height() + scale(4)));
  QHeaderView* header = queue_->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  queue_->setColumnWidth(kFileColumn, scale(420));
  queue_->setColumnWidth(kSizeColumn, scale(110));
  queue_->setColumnWidth(kStatusColumn, scale(163));
  queue_->setSelectionBehavior(QAbstractItemView::SelectRows);
  queue_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  queue_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  queue_->setShowGrid(true);
  queue_->setWordWrap(false);
  queue_->setSortingEnabled(false);
  queue_->setIconSize(QSize(scale(16), scale(16)));
  // Tab leaves the list for the next control instead of walking its cells.
  queue_->setTabKeyNavigation(false);

  add_button_ =
      MakeButton(this, "btnAddFiles", QStringLiteral("Add"), QStringLiteral("Add new files"));
  PlaceAt(*add_button_, scale, 16, 275, 136, 28);
  connect(add_button_, &QPushButton::clicked, this, &MainWindow::AddFiles);

  remove_button_ = MakeButton(this, "btnRemove", QStringLiteral("Remove"),
                              QStringLiteral("Remove selected items"));
  PlaceAt(*remove_button_, scale, 160, 275, 136, 28);
  connect(remove_button_, &QPushButton::clicked, this, &MainWindow::RemoveSelectedRows);

  clear_all_button_ = MakeButton(this, "btnClearAll", QStringLiteral("Clear All"),
                                 QStringLiteral("Clear all items"));
  PlaceAt(*clear_all_button_, scale, 304, 275, 136, 28);
  connect(clear_all_button_, &QPushButton::clicked, this, &MainWindow::ClearAllRows);

  AddBevel(this, "Bevel2", scale, 322, 734);
}

void MainWindow::BuildOutputFolder() {
  const DesignScale scale = DesignScale::For(*this);
  PlaceLabelAt(*MakeLabel(this, "Label2", QStringLiteral("Save video files in this folder:")),
               scale, 16, 339, 137, 13);

  output_folder_ = new QLineEdit(this);
  output_folder_->setObjectName(QStringLiteral("edOutputDir"));
  PlaceAt(*output_folder_, scale, 16, 361, 516, 28);

  browse_button_ = MakeButton(this, "Button3", QStringLiteral("..."), QStringLiteral("Browse..."));
  PlaceAt(*browse_button_, scale, 538, 361, 33, 28);
  connect(browse_button_, &QPushButton::clicked, this, &MainWindow::BrowseForOutputFolder);

  open_button_ = MakeButton(this, "Button4", QStringLiteral("Open"), QString());
  PlaceAt(*open_button_, scale, 576, 361, 136, 28);
  connect(open_button_, &QPushButton::clicked, this, &MainWindow::OpenOutputFolder);

  AddBevel(this, "Bevel3", scale, 407, 734);
}

void MainWindow::BuildConversionControls() {
  const DesignScale scale = DesignScale::For(*this);
  PlaceLabelAt(*MakeLabel(this, "Label3", QStringLiteral("Video conversion parameters:")), scale,
               16, 421, 140, 13);

  preset_ = new QComboBox(this);
  preset_->setObjectName(QStringLiteral("ComboBox1"));
  for (const char* name : kPresetNames) preset_->addItem(QLatin1String(name));
  preset_->setCurrentIndex(0);
  PlaceAt(*preset_, scale, 16, 442, 697, 21);

  AddBevel(this, "Bevel4", scale, 482, 734);

  progress_bar_ = new QProgressBar(this);
  progress_bar_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_bar_->setTextVisible(false);
  progress_bar_->setFocusPolicy(Qt::NoFocus);
  PlaceAt(*progress_bar_, scale, 16, 499, 697, 28);
  ShowProgress();

  convert_button_ = MakeButton(this, "btnConvert", QStringLiteral("Convert"), QString());
  convert_button_->setFont(WithBold(font()));
  PlaceAt(*convert_button_, scale, 16, 540, 136, 28);
  connect(convert_button_, &QPushButton::clicked, this, &MainWindow::Convert);

  stop_button_ = MakeButton(this, "btnStop", QStringLiteral("Stop"), QString());
  stop_button_->setEnabled(false);
  PlaceAt(*stop_button_, scale, 160, 540, 136, 28);
  connect(stop_button_, &QPushButton::clicked, this,
          [this] { ReportErrors([this] { driver_->RequestStop(); }); });

  settings_button_ = MakeButton(this, "btnSettings", QStringLiteral("Settings"), QString());
  PlaceAt(*settings_button_, scale, 577, 540, 136, 28);
  connect(settings_button_, &QPushButton::clicked, this, &MainWindow::ShowSettings);
}

void MainWindow::SetTabOrder() {
  // The progress bar takes no focus and is passed over between Convert and the list.
  QWidget* const order[] = {convert_button_,  queue_,         add_button_,
                            stop_button_,     remove_button_, clear_all_button_,
                            output_folder_,   browse_button_, open_button_,
                            settings_button_, preset_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void MainWindow::CentreOnScreen() {
  const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) return;
  QRect placed(QPoint(), size());
  placed.moveCenter(target->availableGeometry().center());
  move(placed.topLeft());
}

void MainWindow::FillOutputFolder() {
  ReportErrors([this] { output_folder_->setText(FromUtf8(InitialOutputFolder(VideosFolder()))); });
}

// --- Queue ---------------------------------------------------------------------------------

void MainWindow::AddFiles() {
  ReportErrors([this] { AppendQueueRows(seams_.pick_video_files(this)); });
}

void MainWindow::AppendQueueRows(const QStringList& paths) {
  // Rows appended earlier in the same pick count as queued too.
  for (const QString& path : paths) {
    if (!IsQueued(path)) AppendQueueRow(path);
  }
}

bool MainWindow::IsQueued(const QString& path) const {
  const std::string candidate = path.toStdString();
  for (int row = 0; row < queue_->rowCount(); ++row) {
    if (SameQueuedPath(queue_->item(row, kFileColumn)->text().toStdString(), candidate)) {
      return true;
    }
  }
  return false;
}

void MainWindow::AppendQueueRow(const QString& path) {
  const int row = queue_->rowCount();
  queue_->insertRow(row);
  QTableWidgetItem* file_cell = MakeCell(path);
  file_cell->setIcon(FileTypeIcon(path, *style()));
  queue_->setItem(row, kFileColumn, file_cell);
  queue_->setItem(row, kSizeColumn, MakeCell(FromUtf8(SizeToText(FileSizeOf(path.toStdString())))));
  queue_->setItem(row, kStatusColumn, MakeCell(QLatin1String(kReadyStatus)));
}

void MainWindow::RemoveSelectedRows() {
  QList<int> rows;
  for (const QModelIndex& index : queue_->selectionModel()->selectedRows()) {
    rows.append(index.row());
  }
  // From the last row up, so that the rows still to delete keep their numbers.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  for (const int row : rows) queue_->removeRow(row);
}

void MainWindow::ClearAllRows() {
  // One redraw for the whole queue, however long it is.
  queue_->setUpdatesEnabled(false);
  queue_->setRowCount(0);
  queue_->setUpdatesEnabled(true);
}

// --- Output folder -------------------------------------------------------------------------

void MainWindow::BrowseForOutputFolder() {
  const QString picked = seams_.pick_folder(this);
  if (picked.isEmpty()) return;
  ReportErrors([&] {
    // The box shows the pick even when the store then refuses to remember it.
    output_folder_->setText(FromUtf8(IncludeTrailingPathDelimiter(picked.toStdString())));
    RememberOutputFolder(picked.toStdString());
  });
}

void MainWindow::OpenOutputFolder() {
  const std::string folder = OutputFolderText();
  if (DirectoryExists(folder)) seams_.open_in_shell(folder);
}

// --- Commands ------------------------------------------------------------------------------

void MainWindow::Convert() {
  ReportErrors([this] { driver_->Convert(); });
  // A close asked for during the batch has waited for it to end.
  if (close_pending_ && !driver_->Running()) close();
}

void MainWindow::ShowSettings() {
  if (settings_.dialog != nullptr) settings_.dialog->exec();
}

void MainWindow::ReportErrors(const std::function<void()>& action) {
  RunReportingErrors(action, seams_.show_message);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  driver_->RequestClose();
  if (driver_->Running()) {
    // The running row and the completion actions are finished first; Convert then closes.
    close_pending_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

// --- Progress ------------------------------------------------------------------------------

void MainWindow::ShowProgress() {
  // Qt's bar shows a busy animation for an empty range and ignores a value outside its range:
  // no length yet shows an empty bar, a position past the end (the encoder's last report often
  // lies a little past the duration) a full one.
  const int max = std::max(progress_max_, 0);
  progress_bar_->setRange(0, std::max(max, 1));
  progress_bar_->setValue(max == 0 ? 0 : std::clamp(progress_position_, 0, max));
}

// --- BatchWindow ---------------------------------------------------------------------------

int MainWindow::RowCount() { return queue_->rowCount(); }

std::string MainWindow::RowSourcePath(int row) {
  return queue_->item(row, kFileColumn)->text().toStdString();
}

void MainWindow::SetRowStatus(int row, const std::string& status) {
  queue_->item(row, kStatusColumn)->setText(FromUtf8(status));
}

std::string MainWindow::OutputFolderText() { return output_folder_->text().toStdString(); }

int MainWindow::PresetIndex() { return preset_->currentIndex(); }

void MainWindow::SetProgressMax(int max) {
  progress_max_ = max;
  ShowProgress();
}

void MainWindow::SetProgressPosition(int position) {
  progress_position_ = position;
  ShowProgress();
}

void MainWindow::SetButtonEnabled(BatchButton button, bool enabled) {
  switch (button) {
    case BatchButton::AddFiles:
      add_button_->setEnabled(enabled);
      return;
    case BatchButton::Convert:
      convert_button_->setEnabled(enabled);
      return;
    case BatchButton::ClearAll:
      clear_all_button_->setEnabled(enabled);
      return;
    case BatchButton::Remove:
      remove_button_->setEnabled(enabled);
      return;
    case BatchButton::Stop:
      stop_button_->setEnabled(enabled);
      return;
  }
}

std::string MainWindow::ApplicationTitle() { return kApplicationTitle; }

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  seams_.show_message(FromUtf8(caption), FromUtf8(text), QMessageBox::Warning);
}

void MainWindow::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// A close asked for during a batch does not count here: the driver sees it as CloseRequested,
// and the runner then ends the encoder and waits for it, instead of leaving it running
// unsupervised while the program exits.
bool MainWindow::ApplicationTerminating() { return QCoreApplication::closingDown(); }

}  // namespace skellivar::qt
