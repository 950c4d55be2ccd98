#include "cli/console_window.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/queue_rules.h"

namespace skellivar {

namespace {

constexpr const char* kConverting = "Converting...";
constexpr const char* kConverted = "Converted";
constexpr int kBarWidth = 30;

std::string Clock(int seconds) {
  seconds = std::max(seconds, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace

std::string ProgressLine(int position, int max) {
  const long long done = std::clamp(position, 0, max);
  const int filled = max > 0 ? static_cast<int>(done * kBarWidth / max) : 0;
  return "  [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + Clock(position) +
         " / " + Clock(max);
}

ConsoleWindow::ConsoleWindow(const std::vector<std::string>& files, std::string output_folder,
                             int preset, ConsoleOutput output,
                             std::function<InterruptCounts()> interrupts)
    : output_folder_(std::move(output_folder)),
      preset_(preset),
      output_(std::move(output)),
      interrupts_(std::move(interrupts)) {
  for (const std::string& file : files) {
    const bool queued = std::any_of(rows_.begin(), rows_.end(),
                                    [&](const Row& row) { return SameQueuedPath(row.path, file); });
    if (!queued) rows_.push_back({file, "Ready..."});
  }
}

bool ConsoleWindow::AllConverted() const {
  return std::all_of(rows_.begin(), rows_.end(),
                     [](const Row& row) { return row.status == kConverted; });
}

int ConsoleWindow::RowCount() { return static_cast<int>(rows_.size()); }

std::string ConsoleWindow::RowSourcePath(int row) {
  return rows_.at(static_cast<std::size_t>(row)).path;
}

void ConsoleWindow::SetRowStatus(int row, const std::string& status) {
  Row& target = rows_.at(static_cast<std::size_t>(row));
  target.status = status;
  EraseProgress();
  output_.out(target.path + ": " + status + "\n");
  running_row_ = status == kConverting ? row : -1;
  progress_max_ = 0;
  progress_position_ = 0;
}

std::string ConsoleWindow::OutputFolderText() { return output_folder_; }

int ConsoleWindow::PresetIndex() { return preset_; }

void ConsoleWindow::SetProgressMax(int max) {
  progress_max_ = max;
  DrawProgress();
}

void ConsoleWindow::SetProgressPosition(int position) {
  progress_position_ = position;
  DrawProgress();
}

void ConsoleWindow::SetButtonEnabled(BatchButton /*button*/, bool /*enabled*/) {}

std::string ConsoleWindow::ApplicationTitle() { return "Skellivar"; }

void ConsoleWindow::ShowMessage(const std::string& text, const std::string& /*caption*/) {
  EraseProgress();
  output_.err(text + "\n");
}

void ConsoleWindow::ProcessMessages() {
  if (driver_ == nullptr) return;
  const InterruptCounts now = interrupts_();
  const unsigned new_interrupts = now.interrupts - handled_.interrupts;
  const bool new_termination = now.terminations != handled_.terminations;
  handled_ = now;
  // The first Ctrl+C is Stop; a second one, or a termination request, is the close request.
  const bool close = new_termination || new_interrupts > (stop_sent_ ? 0U : 1U);
  // A close stops the running row as well: the encoder is ended either way, and a cut-off
  // output must read "Stopped" and be deleted rather than be judged like a finished one.
  if ((new_interrupts > 0 || close) && !stop_sent_) {
    stop_sent_ = true;
    driver_->RequestStop();
  }
  if (close && !close_sent_) {
    close_sent_ = true;
    driver_->RequestClose();
  }
}

// The batch must end its encoder before the program ends, so the supervision never gives up
// early; a close request ends the encoder at once all the same.
bool ConsoleWindow::ApplicationTerminating() { return false; }

void ConsoleWindow::DrawProgress() {
  if (!output_.out_is_terminal || running_row_ < 0 || progress_max_ <= 0) return;
  std::string line = ProgressLine(progress_position_, progress_max_);
  if (line == progress_line_) return;
  // Blanks cover what is left of a longer line drawn before.
  std::string drawn = "\r" + line;
  if (line.size() < progress_line_.size())
    drawn += std::string(progress_line_.size() - line.size(), ' ');
  output_.out(drawn);
  progress_line_ = std::move(line);
}

void ConsoleWindow::EraseProgress() {
  if (progress_line_.empty()) return;
  // Built by appending: GCC 12 warns falsely on "literal" + string here.
  std::string blank(1, '\r');
  blank.append(progress_line_.size(), ' ');
  blank += '\r';
  output_.out(blank);
  progress_line_.clear();
}

}  // namespace skellivar
