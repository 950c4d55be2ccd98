#include "cli/console_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <utility>

namespace skellivar {

namespace {

constexpr int kBarWidth = 30;

std::string Clock(int seconds) {
  seconds = std::max(seconds, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

unsigned char Byte(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence that `text` starts with (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const unsigned char lead = Byte(text, 0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || Byte(text, 1) < second_low || Byte(text, 1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((Byte(text, i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// A C0 control, DEL, or a C1 control (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
bool IsControlCharacter(std::string_view character) {
  if (character.size() == 1) return Byte(character, 0) < 0x20 || Byte(character, 0) == 0x7F;
  return character.size() == 2 && Byte(character, 0) == 0xC2 && Byte(character, 1) < 0xA0;
}

void AppendEscaped(std::string& shown, std::string_view bytes) {
  if (bytes == "\n" || bytes == "\r" || bytes == "\t") {
    shown.append(1, '\\').append(1, bytes[0] == '\n' ? 'n' : bytes[0] == '\r' ? 'r' : 't');
    return;
  }
  constexpr const char* kHexDigits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    shown.append("\\x")
        .append(1, kHexDigits[Byte(bytes, i) >> 4])
        .append(1, kHexDigits[Byte(bytes, i) & 0xF]);
  }
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text.substr(at));
    // A byte that starts no character is escaped alone; the next one may start one.
    const std::string_view character = text.substr(at, std::max<std::size_t>(length, 1));
    if (length == 0 || IsControlCharacter(character)) {
      AppendEscaped(shown, character);
    } else {
      shown.append(character);
    }
    at += character.size();
  }
  return shown;
}

std::string ProgressLine(int position, int max, const std::string& time_left) {
  const long long done = std::clamp(position, 0, max);
  const int filled = max > 0 ? static_cast<int>(done * kBarWidth / max) : 0;
  std::string line = "  [" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                     Clock(position) + " / " + Clock(max);
  if (!time_left.empty()) line.append("  ").append(time_left);
  return line;
}

ConsoleView::ConsoleView(std::string output_folder, int preset, ConsoleOutput output,
                         std::function<InterruptCounts()> interrupts, InterruptWait wait)
    : output_folder_(std::move(output_folder)),
      preset_(preset),
      output_(std::move(output)),
      interrupts_(std::move(interrupts)),
      wait_(std::move(wait)) {
  if (!wait_) {
    wait_ = [](std::int32_t milliseconds, WaitObject object) {
      WaitForObject(object, milliseconds);
    };
  }
}

void ConsoleView::Connect(MainWindowModel& model) {
  model_ = &model;
  Show(model.Queue());
}

// The console shows rows only as their statuses change.
void ConsoleView::ShowRowsFrom(int /*first_row*/) {}

// A line as a row starts and as it ends; a running row's percent is for the windows, the
// progress line shows the batch.
void ConsoleView::ShowRowResult(int row) {
  const QueueRow& shown = queue_->Row(row);
  if (shown.result.state == RowState::Converting && shown.result.percent >= 0) return;
  EraseLiveLine();
  // A failure's reason comes from the encoder's log, which may hold such bytes as well.
  output_.out(PrintableText(shown.path + ": " + StatusDetail(shown.result)) + "\n");
  if (shown.result.state == RowState::Converting) {
    running_rows_.insert(row);
  } else {
    running_rows_.erase(row);
  }
  if (running_rows_.size() <= 1) {
    progress_max_ = 0;
    progress_position_ = 0;
  } else {
    DrawProgress();
  }
}

void ConsoleView::ScrollRowIntoView(int /*row*/) {}

std::string ConsoleView::OutputFolderText() { return output_folder_; }

void ConsoleView::SetOutputFolderText(const std::string& text) { output_folder_ = text; }

int ConsoleView::PresetIndex() { return preset_; }

void ConsoleView::SetPresetIndex(int index) { preset_ = index; }

// The position follows at once: drawn now, the new length would show with the old position,
// and the line would flick back each time the bar's length changes.
void ConsoleView::SetProgressMax(int max) { progress_max_ = max; }

void ConsoleView::SetProgressPosition(int position) {
  progress_position_ = position;
  DrawProgress();
}

void ConsoleView::SetButtonEnabled(BatchButton /*button*/, bool /*enabled*/) {}

void ReportError(const ConsoleOutput& output, const std::string& text) {
  output.err(std::string(kCliProgramName) + ": " + PrintableText(text) + "\n");
}

void ConsoleView::ShowMessage(const std::string& text, const std::string& /*caption*/) {
  EraseLiveLine();
  ReportError(output_, text);
}

// The progress line shows the time left alone: the files converted are the lines above it.
void ConsoleView::ShowBatchStatus(const std::string&) { DrawProgress(); }

void ConsoleView::ShowDesktopProgress(const DesktopProgress&) {}

void ConsoleView::SetWindowTitle(const std::string&) {}

// A console program never notifies the desktop.
bool ConsoleView::WindowActive() { return true; }

void ConsoleView::NotifyBatchEnded(const std::string&) {}

// A script has no one to answer: the question is printed with the answer taken, and the batch
// goes on.
bool ConsoleView::AskToGoOn(const std::string& text, const std::string& caption) {
  ShowMessage(text + " Yes.", caption);
  return true;
}

void ConsoleView::ProcessMessages() {
  if (model_ == nullptr) return;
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
    model_->Stop();
  }
  if (close && !close_sent_) {
    close_sent_ = true;
    model_->RequestClose();
  }
}

void ConsoleView::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  ProcessMessages();
  wait_(milliseconds, object);
  ProcessMessages();
}

// The batch must end its encoder before the program ends, so the supervision never gives up
// early; a close request ends the encoder at once all the same.
bool ConsoleView::Quitting() { return false; }

void ConsoleView::ShowPowerOffCountdown(int seconds_left) {
  if (!countdown_start_) countdown_start_ = InterruptsSoFar();
  const std::string text = PowerOffCountdownText(seconds_left) + " Press Ctrl+C to cancel.";
  if (output_.out_is_terminal) {
    DrawLiveLine(text);
  } else {
    output_.out(text + "\n");
  }
}

bool ConsoleView::PowerOffCountdownCancelled() {
  return countdown_start_ && InterruptsSoFar() != *countdown_start_;
}

void ConsoleView::ClosePowerOffCountdown() {
  EraseLiveLine();
  if (PowerOffCountdownCancelled()) output_.out("Power-off cancelled.\n");
  countdown_start_.reset();
}

unsigned ConsoleView::InterruptsSoFar() {
  const InterruptCounts now = interrupts_();
  return now.interrupts + now.terminations;
}

void ConsoleView::DrawProgress() {
  if (!output_.out_is_terminal || running_rows_.empty() || progress_max_ <= 0) return;
  DrawLiveLine(ProgressLine(progress_position_, progress_max_,
                            model_ != nullptr ? model_->BatchTimeLeftText() : std::string()));
}

void ConsoleView::DrawLiveLine(std::string line) {
  if (line == live_line_) return;
  // Blanks cover what is left of a longer line drawn before.
  std::string drawn = "\r" + line;
  if (line.size() < live_line_.size()) drawn += std::string(live_line_.size() - line.size(), ' ');
  output_.out(drawn);
  live_line_ = std::move(line);
}

void ConsoleView::EraseLiveLine() {
  if (live_line_.empty()) return;
  // Built by appending: GCC 12 warns falsely on "literal" + string here.
  std::string blank(1, '\r');
  blank.append(live_line_.size(), ' ');
  blank += '\r';
  output_.out(blank);
  live_line_.clear();
}

}  // namespace skellivar
