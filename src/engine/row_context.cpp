#include "engine/row_context.h"

#include <algorithm>

#include "engine/conversion_records.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

// How often an encoder whose end the system cannot signal is asked whether it still runs.
constexpr std::int32_t kEncoderPollStepMs = 20;
// As long as the encoder may take to write anything at its start: an encoder that writes
// nothing for that long has hung.
constexpr std::int32_t kFailedEncoderSilenceMs = 30000;
// Far longer than a working encoder goes without a report, even on a loaded machine.
constexpr std::int32_t kHungEncoderSilenceMs = 60000;

}  // namespace

std::string RowContext::AppFolder() const {
  if (config.app_folder.empty()) return skellivar::AppFolder();
  return IncludeTrailingPathDelimiter(config.app_folder);
}

std::string RowContext::EncoderPath() const { return EncoderPathIn(AppFolder()); }

std::string RowContext::DefaultLogPath() const {
  return config.log_path.empty() ? LogFilePath() : config.log_path;
}

std::string RowContext::LockPath() const { return BatchLockPathOf(config); }

void CallerThreadHost::ShowProgress(int row, const RowProgress& progress) {
  caller_.ShowRowProgress(row, progress);
  caller_.ShowProgress(progress);
}

void CallerThreadHost::ProcessMessages() { caller_.ProcessMessages(); }

void CallerThreadHost::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  caller_.WaitForMessages(milliseconds, object);
}

bool CallerThreadHost::Quitting() { return caller_.Quitting(); }

MessagePump RowContext::Pump() const {
  return [this] { host.ProcessMessages(); };
}

bool RowContext::StopOrCloseRequested() const {
  return state.close_requested || state.stop_requested;
}

bool RowContext::BatchIsEnding() const { return StopOrCloseRequested() || host.Quitting(); }

void RowContext::SetProgressMax(ConversionRow& row, int max) {
  row.progress.max = max;
  host.ShowProgress(row.index, row.progress);
}

void RowContext::SetProgressPosition(ConversionRow& row, int position) {
  row.progress.position = position;
  host.ShowProgress(row.index, row.progress);
}

void RowContext::StartRun(ConversionRow& row) {
  row.ResetLog();
  SetProgressPosition(row, 0);
  SetProgressMax(row, 0);
}

bool RowContext::EncoderRunning(const ConversionRow& row) {
  return row.encoder == nullptr || row.encoder->Running();
}

void RowContext::WaitForWindowOrEncoder(const ConversionRow& row, std::int32_t milliseconds) {
  const ChildProcess* encoder = row.encoder;
  const WaitObject ended = encoder != nullptr ? encoder->EndedSignal() : kNoWaitObject;
  // Without a signal of its end the encoder is asked again in short steps.
  if (encoder != nullptr && ended == kNoWaitObject) {
    milliseconds = std::min(milliseconds, kEncoderPollStepMs);
  }
  host.WaitForMessages(milliseconds, ended);
}

bool RowContext::WaitWhileEncoderRuns(const ConversionRow& row, std::int32_t milliseconds) {
  const std::uint32_t start = TickCount();
  for (;;) {
    if (!EncoderRunning(row)) return true;
    // The unsigned difference survives the tick count's wrap.
    const std::int64_t elapsed = static_cast<std::uint32_t>(TickCount() - start);
    if (elapsed >= milliseconds || BatchIsEnding()) return false;
    WaitForWindowOrEncoder(row, static_cast<std::int32_t>(milliseconds - elapsed));
  }
}

void RowContext::LetFailedEncoderEnd(const ConversionRow& row) {
  const std::int32_t silence_ms = config.knobs.failed_encoder_silence_ms > 0
                                      ? config.knobs.failed_encoder_silence_ms
                                      : kFailedEncoderSilenceMs;
  std::int64_t written = WrittenSize(row.log_path);
  while (!WaitWhileEncoderRuns(row, silence_ms) && !BatchIsEnding()) {
    const std::int64_t now_written = WrittenSize(row.log_path);
    if (now_written == written) return;
    written = now_written;
  }
}

bool RowContext::LogStoodStill(ConversionRow& row, std::int64_t size) const {
  const std::uint32_t now = TickCount();
  if (size != row.log_size_seen) {
    row.log_size_seen = size;
    row.log_grew_at = now;
    return false;
  }
  const std::int32_t bound_ms = config.knobs.hung_encoder_silence_ms > 0
                                    ? config.knobs.hung_encoder_silence_ms
                                    : kHungEncoderSilenceMs;
  // The unsigned difference survives the tick count's wrap.
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(now - row.log_grew_at)) >= bound_ms;
}

std::string CutAtFirstDot(std::string clock) {
  const std::size_t dot = clock.find('.');
  if (dot != std::string::npos) clock.resize(dot);
  return clock;
}

}  // namespace skellivar
