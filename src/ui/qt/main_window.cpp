#include "ui/qt/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/brand.h"
#include "app/remembered_place.h"
#include "engine/encoder_args.h"
#include "ui/qt/artwork.h"
#include "ui/qt/clickable_label.h"
#include "ui/qt/design_scale.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/file_icons.h"
#include "ui/qt/path_text.h"
#include "ui/qt/settings_dialog.h"

namespace skellivar::qt {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QColor ToColour(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

QFont WithLook(QFont font, TextLook look) {
  font.setBold(look != TextLook::Normal);
  font.setUnderline(look == TextLook::Link);
  return font;
}

void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  widget.setPalette(palette);
}

QTableWidgetItem* MakeCell(const QString& text) {
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return cell;
}

// Rows are selected whole: a frame around the one focused cell would only confuse, so the
// frame goes around the whole current row while the list has the focus.
class WholeRowDelegate : public QStyledItemDelegate {
 public:
  explicit WholeRowDelegate(QTableWidget* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!list_->hasFocus() || index.row() != list_->currentIndex().row()) return;
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
    painter->drawLine(cell.topLeft(), cell.topRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (index.column() == 0) painter->drawLine(cell.topLeft(), cell.bottomLeft());
    if (index.column() == list_->columnCount() - 1) {
      painter->drawLine(cell.topRight(), cell.bottomRight());
    }
    painter->restore();
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    // A status is read from its start ("Error: Invalid data..."); the tip holds the rest.
    if (index.column() == kStatusColumn) option->textElideMode = Qt::ElideRight;
  }

 private:
  QTableWidget* list_;
};

QRect ToQRect(const DesignRect& rect) {
  return QRect(rect.left, rect.top, rect.width, rect.height);
}

DesignRect ToDesignRect(const QRect& rect) {
  return DesignRect{rect.left(), rect.top(), rect.width(), rect.height()};
}

// The size of the program's text in all of its windows, as Windows' dialogs have it.
constexpr int kProgramFontPoints = 8;

void UseProgramFont() {
  QFont program_font = QApplication::font();
  program_font.setPointSize(kProgramFontPoints);
  QApplication::setFont(program_font);
}

std::vector<std::string> LocalPaths(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (std::optional<std::string> path = LocalFilePath(url)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace

MainWindow::MainWindow(MainWindowSeams seams)
    : seams_(std::move(seams)),
      model_(
          *this, [this] { return settings_ ? settings_->Options() : CompletionOptions{}; },
          [this] { return settings_ ? settings_->Choices() : ConversionChoices{}; },
          QueueLife::KeptBetweenRuns, seams_.app) {
  // Set before any window of the program is made, so that every one of them (the dialogs and
  // the message boxes too) shows one size of text.
  UseProgramFont();
  BuildWindow();
  FillRememberedChoices();
  set_aside_queue_message_ = model_.RestoreQueue();
}

MainWindow::~MainWindow() = default;

void MainWindow::AttachSettings(SettingsDialog* settings) { settings_ = settings; }

void MainWindow::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void MainWindow::AddOpenedFiles(const std::vector<std::string>& paths) {
  ReportErrors([&] { model_.AddOpenedFiles(paths); });
}

QWidget* MainWindow::Control(MainControl control) const {
  return findChild<QWidget*>(QLatin1String(DesignOf(control).name));
}

// --- Building ------------------------------------------------------------------------------

void MainWindow::BuildWindow() {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QLatin1String(kMainWindowCaption));
  const DesignScale scale = DesignScale::For(*this);
  designed_size_ = QSize(scale(kMainClientWidth), scale(kMainClientHeight));
  resize(designed_size_);

  for (const MainControlDesign& design : MainWindowDesign()) BuildControl(design);
  for (const MainControlDesign& design : MainWindowDesign()) {
    designed_places_.push_back(ToDesignRect(Control(design.id)->geometry()));
  }
  MarkAccessKeys();
  // The pictures and texts on the banner lie over it.
  Control(MainControl::Banner)->lower();
  DrawBanner();
  SetUpQueue();
  ConnectCommands();
  SetTabOrder();
  FitOnScreen();
  Control(MainControl::ConvertButton)->setFocus();
}

void MainWindow::MarkAccessKeys() {
  for (const AccessKey& key : MainWindowAccessKeys()) {
    const QString caption = FromUtf8(MarkedCaption(key.control));
    if (auto* button = qobject_cast<QPushButton*>(Control(key.control))) button->setText(caption);
    if (auto* label = qobject_cast<QLabel*>(Control(key.control))) {
      label->setText(caption);
      label->setBuddy(Control(key.target));
    }
  }
}

QWidget* MainWindow::BuildControl(const MainControlDesign& design) {
  const DesignScale scale = DesignScale::For(*this);
  const QString text = QString::fromUtf8(design.text);
  QWidget* control = nullptr;
  bool sized_to_text = false;
  switch (design.kind) {
    case ControlKind::Picture:
      control = new QLabel(this);
      break;
    case ControlKind::Label:
      if (design.id == MainControl::BatchStatusLabel) {
        control = new ElidedLabel(this);
      } else {
        control = new QLabel(text, this);
        sized_to_text = true;
      }
      break;
    case ControlKind::Link: {
      auto* link = new ClickableLabel(this);
      link->setText(text);
      SetTextColour(*link, ToColour(kLinkColour));
      control = link;
      sized_to_text = !text.isEmpty();
      break;
    }
    case ControlKind::Separator: {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      control = line;
      break;
    }
    case ControlKind::QueueList:
      control = queue_ = new QTableWidget(0, 3, this);
      break;
    case ControlKind::Button:
      control = new QPushButton(text, this);
      break;
    case ControlKind::EditBox:
      control = output_folder_ = new QLineEdit(this);
      break;
    case ControlKind::DropDownList:
      control = preset_ = new QComboBox(this);
      break;
    case ControlKind::ProgressBar:
      control = progress_bar_ = new QProgressBar(this);
      progress_bar_->setTextVisible(false);
      progress_bar_->setFocusPolicy(Qt::NoFocus);
      break;
    case ControlKind::CheckBox:
    case ControlKind::Panel:
      control = new QWidget(this);
      break;
  }
  control->setObjectName(QLatin1String(design.name));
  if (*design.hint != '\0') control->setToolTip(QString::fromUtf8(design.hint));
  if (design.look != TextLook::Normal) control->setFont(WithLook(font(), design.look));
  if (design.look == TextLook::Tagline) SetTextColour(*control, ToColour(kTaglineColour));
  const DesignRect& place = design.place;
  if (sized_to_text) {
    PlaceLabelAt(*control, scale, place.left, place.top, place.width, place.height);
  } else {
    PlaceAt(*control, scale, place.left, place.top, place.width, place.height);
  }
  return control;
}

void MainWindow::DrawBanner() {
  const qreal density = devicePixelRatioF();
  auto* banner = static_cast<QLabel*>(Control(MainControl::Banner));
  // The picture is drawn at its designed width; a wider window extends its right end.
  const QSize designed = QSize(designed_size_.width(), banner->height()).boundedTo(banner->size());
  QPixmap picture = BannerPicture(designed, density);
  if (banner->width() > designed.width()) {
    const QImage art = picture.toImage();
    QPixmap wide(banner->size() * density);
    wide.setDevicePixelRatio(density);
    wide.fill(art.pixelColor(art.width() - 1, art.height() / 2));
    QPainter painter(&wide);
    painter.drawPixmap(0, 0, picture);
    painter.end();
    picture = wide;
  }
  banner->setPixmap(picture);
  auto* logo = static_cast<QLabel*>(Control(MainControl::Logo));
  logo->setPixmap(LogoPicture(logo->size(), density));
  auto* badge = static_cast<QLabel*>(Control(MainControl::SocialBadge));
  badge->setPixmap(SocialBadgePicture(badge->size(), density));
}

void MainWindow::SetUpQueue() {
  const DesignScale scale = DesignScale::For(*this);
  QStringList titles;
  for (const QueueColumnDesign& column : QueueColumns()) titles.append(column.title);
  queue_->setHorizontalHeaderLabels(titles);
  queue_->verticalHeader()->hide();
  queue_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  queue_->verticalHeader()->setDefaultSectionSize(
      std::max(scale(18), queue_->fontMetrics().height() + scale(4)));
  QHeaderView* header = queue_->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  for (int column = 0; column < static_cast<int>(QueueColumns().size()); ++column) {
    queue_->setColumnWidth(column, scale(QueueColumns()[static_cast<std::size_t>(column)].width));
  }
  queue_->setSelectionBehavior(QAbstractItemView::SelectRows);
  queue_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  queue_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  queue_->setItemDelegate(new WholeRowDelegate(queue_));
  queue_->setShowGrid(true);
  queue_->setWordWrap(false);
  queue_->setSortingEnabled(false);
  // The file name at the end of a long path stays in sight.
  queue_->setTextElideMode(Qt::ElideMiddle);
  queue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  queue_->setIconSize(QSize(scale(16), scale(16)));
  // Tab leaves the list for the next control instead of walking its cells.
  queue_->setTabKeyNavigation(false);
  // Double-click or Enter on a failed row shows why it failed.
  connect(queue_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { ShowFailureLog(index.row()); });
  queue_->viewport()->setAcceptDrops(true);
  queue_->viewport()->installEventFilter(this);
  queue_->installEventFilter(this);  // Delete
  queue_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(queue_, &QWidget::customContextMenuRequested, this, &MainWindow::ShowRowMenu);

  for (const char* name : kPresetNames) preset_->addItem(QLatin1String(name));
  preset_->setCurrentIndex(0);
  model_.ShowButtons();
  ShowProgress();
}

void MainWindow::ConnectCommands() {
  const auto on_click = [this](MainControl control, void (MainWindow::*command)()) {
    connect(static_cast<QPushButton*>(Control(control)), &QPushButton::clicked, this, command);
  };
  on_click(MainControl::AddButton, &MainWindow::AddFiles);
  on_click(MainControl::AddFolderButton, &MainWindow::AddFolder);
  on_click(MainControl::RemoveButton, &MainWindow::RemoveSelectedRows);
  on_click(MainControl::ClearAllButton, &MainWindow::ClearAll);
  on_click(MainControl::RetryFailedButton, &MainWindow::RetryFailed);
  on_click(MainControl::ClearConvertedButton, &MainWindow::ClearConverted);
  on_click(MainControl::BrowseButton, &MainWindow::BrowseForOutputFolder);
  on_click(MainControl::OpenFolderButton, &MainWindow::OpenOutputFolder);
  on_click(MainControl::ConvertButton, &MainWindow::Convert);
  on_click(MainControl::StopButton, &MainWindow::Stop);
  on_click(MainControl::SettingsButton, &MainWindow::ShowSettings);
  connect(static_cast<ClickableLabel*>(Control(MainControl::SocialBadge)), &ClickableLabel::clicked,
          this, [this] { seams_.open_in_shell(kSocialPageAddress); });
  connect(static_cast<ClickableLabel*>(Control(MainControl::WebsiteLink)), &ClickableLabel::clicked,
          this, [this] { seams_.open_in_shell(kWebsiteAddress); });
}

void MainWindow::SetTabOrder() {
  QWidget* previous = nullptr;
  for (const MainControl control : MainWindowTabOrder()) {
    if (previous != nullptr) setTabOrder(previous, Control(control));
    previous = Control(control);
  }
}

// The designed size is the smallest the window becomes, unless the screen is smaller still.
void MainWindow::FitOnScreen() {
  const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) return;
  const QRect available = target->availableGeometry();
  setMinimumSize(designed_size_.boundedTo(available.size()));
  std::vector<ScreenRect> work_areas;
  for (const QScreen* each : QGuiApplication::screens()) {
    const QRect area = each->availableGeometry();
    work_areas.push_back({area.left(), area.top(), area.width(), area.height()});
  }
  const ScreenRect place =
      StartingPlace(StoredWindowPlace(), work_areas,
                    {available.left(), available.top(), available.width(), available.height()},
                    minimumWidth(), minimumHeight());
  setGeometry(place.left, place.top, place.width, place.height);
}

void MainWindow::KeepFrameOnScreen(const QMargins& frame) {
  const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) return;
  const QRect available = target->availableGeometry();
  setMinimumSize(designed_size_.boundedTo(available.size().shrunkBy(frame)));
  const QRect now = geometry();
  const ScreenRect placed =
      ClientWithFrameOn({now.left(), now.top(), now.width(), now.height()},
                        {frame.left(), frame.top(), frame.right(), frame.bottom()},
                        {available.left(), available.top(), available.width(), available.height()});
  const QRect wanted(placed.left, placed.top, placed.width, placed.height);
  if (wanted != now) setGeometry(wanted);
}

void MainWindow::KeepKnownFrameOnScreen() {
  if (frame_kept_on_screen_ || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;  // not framed yet
  frame_kept_on_screen_ = true;
  KeepFrameOnScreen(frame);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (isVisible()) KeepKnownFrameOnScreen();
}

// Told once, over the window: a box before the window would show over nothing.
void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  KeepKnownFrameOnScreen();
  if (set_aside_queue_message_.empty()) return;
  QTimer::singleShot(0, this, [this, message = std::exchange(set_aside_queue_message_, {})] {
    ShowMessage(message, kApplicationTitle);
  });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (designed_places_.empty()) return;
  const int extra_width = width() - designed_size_.width();
  const int extra_height = height() - designed_size_.height();
  const auto designs = MainWindowDesign();
  for (std::size_t i = 0; i < designs.size(); ++i) {
    Control(designs[i].id)
        ->setGeometry(
            ToQRect(Grown(designed_places_[i], designs[i].id, extra_width, extra_height)));
  }
  DrawBanner();
}

void MainWindow::FillColumns() {
  const auto columns = QueueColumns();
  const DesignScale scale = DesignScale::For(*this);
  const std::array<int, 3> widths =
      FilledColumnWidths(queue_->viewport()->width(), scale(columns[kSizeColumn].width),
                         scale(columns[kStatusColumn].width));
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    queue_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
  }
}

void MainWindow::FillRememberedChoices() {
  ReportErrors([this] { model_.FillRememberedChoices(); });
}

// --- Queue ---------------------------------------------------------------------------------

void MainWindow::AddFiles() {
  ReportErrors(
      [this] { model_.AddPickedFiles(seams_.pick_video_files(this, model_.AddStartFolder())); });
}

void MainWindow::AddFolder() {
  const std::optional<std::string> picked =
      seams_.pick_folder_to_add(this, model_.AddStartFolder());
  if (!picked) return;
  ReportErrors([&] { model_.AddPickedFolder(*picked); });
  // A close asked for during a long folder walk has ended it.
  if (model_.ClosePending()) close();
}

void MainWindow::RemoveSelectedRows() {
  const std::vector<int> rows = SelectedRows();
  model_.RemoveRows(rows);
  const int next = RowSelectedAfterRemove(rows, model_.Queue().Count());
  if (next >= 0) {
    queue_->setCurrentCell(next, kFileColumn);
    queue_->selectRow(next);
  }
}

void MainWindow::ClearAll() { model_.ClearAll(); }

void MainWindow::ClearConverted() { model_.ClearConverted(); }

void MainWindow::ShowStatusIcon(int row) {
  const StatusIcon icon = StatusIconOf(model_.Queue().Row(row).result.state);
  queue_->item(row, kStatusColumn)->setIcon(StatusPicture(icon, *style()));
}

void MainWindow::ShowRowsFrom(int first_row) {
  // One redraw for the whole change, however long the queue is.
  queue_->setUpdatesEnabled(false);
  const int rows = model_.Queue().Count();
  queue_->setRowCount(std::min(first_row, rows));
  queue_->setRowCount(rows);
  for (int row = first_row; row < rows; ++row) ShowRow(row);
  queue_->setUpdatesEnabled(true);
}

void MainWindow::ShowRow(int row) {
  const QueueRow& shown = model_.Queue().Row(row);
  const QString path = PathText(shown.path);
  QTableWidgetItem* file_cell = MakeCell(path);
  file_cell->setIcon(FileTypeIcon(path, *style()));
  queue_->setItem(row, kFileColumn, file_cell);
  queue_->setItem(row, kSizeColumn, MakeCell(FromUtf8(shown.size_text)));
  queue_->setItem(row, kStatusColumn, MakeCell(QString()));
  ShowRowResult(row);
}

void MainWindow::ShowRowResult(int row) {
  const QueueRow& shown = model_.Queue().Row(row);
  const QString status = FromUtf8(shown.Status());
  queue_->item(row, kStatusColumn)->setText(status);
  ShowStatusIcon(row);
  // The status column is too narrow for most failure reasons and tells no part count: the whole
  // row's tip does.
  const QString tip = FromUtf8(RowTip(shown));
  for (int column = 0; column < queue_->columnCount(); ++column) {
    queue_->item(row, column)->setToolTip(tip);
  }
}

// The list with the focus marks a row as the current one, the first when none is yet, so that a
// user who tabs into it sees where the arrow keys and Delete will act; the whole row is redrawn.
void MainWindow::ShowQueueFocus() {
  if (queue_->hasFocus() && !queue_->currentIndex().isValid() && queue_->rowCount() > 0) {
    queue_->selectionModel()->setCurrentIndex(queue_->model()->index(0, kFileColumn),
                                              QItemSelectionModel::NoUpdate);
  }
  queue_->viewport()->update();
}

// A user who is dragging the scroll bar as the row starts is not overruled.
void MainWindow::ScrollRowIntoView(int row) {
  if (queue_->verticalScrollBar()->isSliderDown()) return;
  queue_->scrollToItem(queue_->item(row, kFileColumn), QAbstractItemView::EnsureVisible);
}

void MainWindow::ShowFailureLog(int row) {
  const QueueRow* failed = RowWithFailureLog(model_.Queue(), row);
  if (failed == nullptr) return;
  const QueueRow& shown = *failed;
  if (log_window_ == nullptr) {
    log_window_ = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    log_window_->setObjectName(QStringLiteral("FailureLogWindow"));
    log_window_->setAttribute(Qt::WA_DeleteOnClose);
    const DesignScale scale = DesignScale::For(*this);
    log_window_->resize(scale(kLogClientWidth), scale(kLogClientHeight));
    auto* layout = new QVBoxLayout(log_window_);
    layout->setContentsMargins(scale(kLogMargin), scale(kLogMargin), scale(kLogMargin),
                               scale(kLogMargin));
    layout->setSpacing(scale(kLogMargin));
    auto* text = new QPlainTextEdit(log_window_);
    text->setObjectName(QStringLiteral("FailureLogText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The encoder aligns its stream descriptions in columns.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(font().pointSize());
    text->setFont(fixed);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(scale(kLogMargin));
    buttons->addStretch();
    auto* copy = new QPushButton(QStringLiteral("&Copy"), log_window_);
    copy->setObjectName(QStringLiteral("CopyButton"));
    copy->setAutoDefault(false);
    copy->setFixedSize(scale(kLogButtonWidth), scale(kLogButtonHeight));
    connect(copy, &QPushButton::clicked, log_window_,
            [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
    buttons->addWidget(copy);
    auto* close = new QPushButton(QStringLiteral("Close"), log_window_);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    close->setFixedSize(scale(kLogButtonWidth), scale(kLogButtonHeight));
    connect(close, &QPushButton::clicked, log_window_, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
  }
  log_window_->setWindowTitle(FromUtf8(FailureLogTitle(shown)));
  auto* text = log_window_->findChild<QPlainTextEdit*>();
  text->setPlainText(FromUtf8(FailureLogText(shown)));
  log_window_->show();
  log_window_->raise();
  log_window_->activateWindow();
  // The last lines tell why the row failed. Scrolled once the window is laid out, so that the
  // scroll bars it shows are counted and the last line lies above the horizontal one.
  text->moveCursor(QTextCursor::End);
  text->moveCursor(QTextCursor::StartOfLine);
  QCoreApplication::sendPostedEvents(log_window_);
  text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
}

// Home and End, with Ctrl or without, select the first or the last row and bring it into view,
// as in a list of files: the table alone would move along the row, or move the focus frame
// without the selection that Delete removes.
bool MainWindow::SelectEndRow(int key) {
  if ((key != Qt::Key_Home && key != Qt::Key_End) || queue_->rowCount() == 0) return false;
  const int row = key == Qt::Key_Home ? 0 : queue_->rowCount() - 1;
  queue_->setCurrentCell(row, kFileColumn,
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  queue_->scrollToItem(queue_->item(row, kFileColumn));
  return true;
}

namespace {

// The menu key, and Shift+F10 as on every desktop.
bool OpensRowMenu(const QKeyEvent& key) {
  return key.key() == Qt::Key_Menu ||
         (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == queue_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
    if (model_.DeleteRemoves()) RemoveSelectedRows();
    return true;
  }
  if (watched == queue_ && event->type() == QEvent::KeyPress &&
      SelectEndRow(static_cast<QKeyEvent*>(event)->key())) {
    return true;
  }
  if (watched == queue_ && event->type() == QEvent::KeyPress &&
      OpensRowMenu(*static_cast<QKeyEvent*>(event))) {
    ShowRowMenu(KeyboardMenuPlace());
    return true;
  }
  if (watched == queue_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    ShowQueueFocus();
    return false;
  }
  if (watched != queue_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      // The vertical scroll bar came or went, or the window changed its size.
      FillColumns();
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // Nothing joins the queue while a batch reads it.
      if (drag->mimeData()->hasUrls() && model_.AcceptsDrop()) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!model_.AcceptsDrop()) return true;
      const std::vector<std::string> paths = LocalPaths(*drop->mimeData());
      ReportErrors([&] { model_.AddDropped(paths); });
      drop->acceptProposedAction();
      // A close asked for during a long folder walk has ended it; the drop ends first.
      if (model_.ClosePending())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// --- The queue's context menu -------------------------------------------------------------

std::vector<int> MainWindow::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : queue_->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void MainWindow::SelectRows(const std::vector<int>& rows) {
  if (rows.empty()) return;
  queue_->setCurrentCell(rows.front(), kFileColumn,
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (const int row : rows) {
    queue_->selectionModel()->select(queue_->model()->index(row, kFileColumn),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  queue_->scrollToItem(queue_->item(rows.front(), kFileColumn));
}

QPoint MainWindow::KeyboardMenuPlace() const {
  const QModelIndex current = queue_->currentIndex();
  if (!current.isValid()) return {0, 0};
  return queue_->visualRect(current).bottomLeft();
}

void MainWindow::ShowRowMenu(const QPoint& at) {
  const std::vector<int> rows = SelectedRows();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("QueueRowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const RowMenuEntry& entry : model_.RowMenu(rows)) {
    if (entry.separator_before) menu->addSeparator();
    QAction* action = menu->addAction(FromUtf8(entry.caption));
    action->setEnabled(entry.enabled);
    const RowCommand command = entry.command;
    // Queued: the menu has closed before a command that runs a batch or opens a window.
    connect(action, &QAction::triggered, this, [this, command, rows] {
      QMetaObject::invokeMethod(
          this, [this, command, rows] { RunRowCommand(command, rows); }, Qt::QueuedConnection);
    });
  }
  menu->popup(queue_->viewport()->mapToGlobal(at));
}

void MainWindow::RunRowCommand(RowCommand command, const std::vector<int>& rows) {
  switch (command) {
    case RowCommand::ShowInFolder:
      if (const std::optional<std::string> folder = model_.RowOutputFolder(rows)) {
        seams_.open_in_shell(*folder);
      }
      return;
    case RowCommand::OpenLog:
      if (rows.size() == 1) ShowFailureLog(rows.front());
      return;
    case RowCommand::Retry:
      RunBatch([this, &rows] { model_.ConvertRows(rows); });
      return;
    case RowCommand::Remove:
      if (model_.DeleteRemoves()) RemoveSelectedRows();
      return;
    case RowCommand::MoveUp:
    case RowCommand::MoveDown:
      SelectRows(model_.MoveRows(rows, command == RowCommand::MoveUp ? -1 : 1));
      return;
  }
}

// --- Output folder -------------------------------------------------------------------------

void MainWindow::BrowseForOutputFolder() {
  const std::optional<std::string> picked = seams_.pick_folder(this, model_.BrowseStartFolder());
  if (!picked) return;
  ReportErrors([&] { model_.TakePickedFolder(*picked); });
}

void MainWindow::OpenOutputFolder() {
  if (const std::optional<std::string> folder = model_.FolderToOpen()) {
    seams_.open_in_shell(*folder);
  }
}

// --- Commands ------------------------------------------------------------------------------

void MainWindow::Convert() {
  RunBatch([this] { model_.Convert(); });
}

void MainWindow::RunBatch(const std::function<void()>& convert) {
  ReportErrors([this, &convert] {
    model_.RememberBatchChoices();
    convert();
  });
  // A close asked for during the batch has waited for it to end.
  if (model_.ClosePending()) close();
}

void MainWindow::RetryFailed() {
  ReportErrors([this] {
    model_.RememberBatchChoices();
    model_.RetryFailed();
  });
  if (model_.ClosePending()) close();
}

void MainWindow::Stop() {
  ReportErrors([this] { model_.Stop(); });
}

void MainWindow::ShowSettings() {
  if (settings_ != nullptr) settings_->ShowOver(*this);
}

void MainWindow::ReportErrors(const std::function<void()>& action) {
  RunReportingErrors(action, seams_.show_message);
}

void MainWindow::EndProgram() {
  ending_program_ = true;
  // A close alone would let the running row finish first; an end request does not wait for it.
  if (model_.BatchRunning()) Stop();
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A signal or the session's end does not ask.
  if (!ending_program_ && !model_.AgreesToClose()) {
    event->ignore();
    return;
  }
  emit CloseRequested();
  if (model_.RequestClose()) {
    if (!isMinimized() && !isMaximized()) {
      const QRect place = geometry();
      RememberWindowPlace({place.left(), place.top(), place.width(), place.height()});
    }
    event->accept();
    // The settings dialog, open beside the window, goes with it.
    if (settings_ != nullptr) settings_->hide();
    // Open dialogs of this window would otherwise keep the program running.
    if (ending_program_) QCoreApplication::quit();
  } else {
    // The running row and the completion actions are finished first; Convert then closes.
    event->ignore();
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (enter && button != nullptr && button->isEnabled()) {
    button->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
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

// --- MainWindowView ------------------------------------------------------------------------

// The box shows the folder as text; while that text stands as it was shown, the folder is the
// bytes it was shown for, so that a folder whose name is not UTF-8 still names itself.
std::string MainWindow::OutputFolderText() {
  const QString text = output_folder_->text();
  return text == PathText(output_folder_bytes_) ? output_folder_bytes_ : PathBytes(text);
}

void MainWindow::SetOutputFolderText(const std::string& text) {
  output_folder_bytes_ = text;
  output_folder_->setText(PathText(text));
}

int MainWindow::PresetIndex() { return preset_->currentIndex(); }

void MainWindow::SetPresetIndex(int index) { preset_->setCurrentIndex(index); }

void MainWindow::SetProgressMax(int max) {
  progress_max_ = max;
  ShowProgress();
}

void MainWindow::SetProgressPosition(int position) {
  progress_position_ = position;
  ShowProgress();
}

void MainWindow::SetButtonEnabled(BatchButton button, bool enabled) {
  for (const MainControl control : ControlsOf(button)) {
    QWidget* target = Control(control);
    // The window's own focus, active or not: Qt moves that one on as well.
    if (!enabled && focusWidget() == target) {
      // Qt would hand the focus on along the Tab order, into the folder box: the model names
      // the control that takes it instead.
      Control(model_.FocusAfterDisabling(button))->setFocus();
    }
    target->setEnabled(enabled);
  }
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  seams_.show_message(FromUtf8(caption), FromUtf8(text), QMessageBox::Warning);
}

void MainWindow::ShowBatchStatus(const std::string& text) {
  static_cast<QLabel*>(Control(MainControl::BatchStatusLabel))->setText(FromUtf8(text));
}

void MainWindow::ShowDesktopProgress(const DesktopProgress& progress) {
  desktop_feedback_.ShowProgress(progress);
}

void MainWindow::SetWindowTitle(const std::string& title) { setWindowTitle(FromUtf8(title)); }

bool MainWindow::WindowActive() { return isActiveWindow(); }

void MainWindow::NotifyBatchEnded(const std::string& text) { desktop_feedback_.Notify(text); }

bool MainWindow::AskToGoOn(const std::string& text, const std::string& caption) {
  return seams_.ask_to_go_on(FromUtf8(caption), FromUtf8(text));
}

void MainWindow::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Blocks in Qt's own event wait, which a click ends as at once as the outer loop would: a
// one-shot timer bounds it, and a notifier on the object (a descriptor that turns readable, the
// encoder's pidfd) ends it when that has happened.
void MainWindow::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  QTimer bound;
  bound.setSingleShot(true);
  bound.setTimerType(Qt::PreciseTimer);
  bound.start(std::max(milliseconds, std::int32_t{0}));
  std::unique_ptr<QSocketNotifier> signalled;
  if (object != kNoWaitObject) {
    signalled =
        std::make_unique<QSocketNotifier>(static_cast<qintptr>(object), QSocketNotifier::Read);
  }
  ProcessMessages();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A close asked for during a batch does not count here: the driver sees it as close_requested,
// and the runner then ends the encoder and waits for it, instead of leaving it running
// unsupervised while the program exits.
bool MainWindow::Quitting() { return QCoreApplication::closingDown(); }

void MainWindow::ShowPowerOffCountdown(int seconds_left) {
  if (countdown_window_ == nullptr) {
    countdown_cancelled_ = false;
    countdown_window_ =
        new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    countdown_window_->setObjectName(QStringLiteral("PowerOffCountdownWindow"));
    countdown_window_->setWindowTitle(QLatin1String(kApplicationTitle));
    countdown_window_->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(countdown_window_);
    // Cancel clear of the window's edges, as the designed countdown has it.
    const DesignScale scale = DesignScale::For(*this);
    layout->setContentsMargins(scale(kCountdownMargin), scale(kCountdownMargin),
                               scale(kCountdownMargin), scale(kCountdownMargin));
    layout->setSpacing(scale(12));
    countdown_text_ = new QLabel(countdown_window_);
    countdown_text_->setObjectName(QStringLiteral("CountdownText"));
    layout->addWidget(countdown_text_);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), countdown_window_);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setMinimumSize(scale(kCountdownButtonWidth), scale(kCountdownButtonHeight));
    connect(cancel, &QPushButton::clicked, this, [this] { countdown_cancelled_ = true; });
    // Escape, or closing the window some other way, cancels as well.
    connect(countdown_window_, &QDialog::rejected, this, [this] { countdown_cancelled_ = true; });
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    countdown_window_->setWindowModality(Qt::WindowModal);
    countdown_window_->show();
    cancel->setFocus();
  }
  countdown_text_->setText(FromUtf8(PowerOffCountdownText(seconds_left)));
}

bool MainWindow::PowerOffCountdownCancelled() { return countdown_cancelled_; }

void MainWindow::ClosePowerOffCountdown() {
  if (countdown_window_ == nullptr) return;
  countdown_window_->disconnect(this);
  countdown_window_->close();
  countdown_window_ = nullptr;
  countdown_text_ = nullptr;
}

void MainWindow::StartQueueWriteTimer(std::chrono::milliseconds wait) {
  QTimer::singleShot(wait, this, [this] { model_.WriteQueueWhenDue(); });
}

}  // namespace skellivar::qt
