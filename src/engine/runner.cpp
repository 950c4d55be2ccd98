#include "engine/runner.h"

#include <optional>

#include "engine/progress.h"
#include "engine/start_watch.h"
#include "system/wait.h"

namespace skellivar {

namespace {

// After an error has cut the supervision short, the encoder this runner started must not run
// on unsupervised into the next row's log.
void EndOwnEncoderQuietly(EngineContext& context, ChildProcess& encoder) {
  constexpr int kMostWaits = 500;
  try {
    if (!encoder.Running()) return;
    KillProcessById(encoder.Id());
    for (int i = 0; i < kMostWaits && encoder.Running(); ++i) WaitPumping(10, context.Pump());
  } catch (...) {
    // The first error is the one the row reports.
  }
}

bool EndedWithFailureStatus(ChildProcess& encoder) {
  const std::optional<int> code = encoder.ExitCode();
  return code.has_value() && *code != 0;
}

void Supervise(EngineContext& context, ChildProcess& encoder,
               const RunnerAttachments& attachments) {
  bool running = true;
  do {
    if (context.StopOrCloseRequested() || !context.state.EncoderError.empty()) {
      if (context.StopOrCloseRequested() && encoder.Running()) context.encoder_cut_short = true;
      if (attachments.kill_encoder) attachments.kill_encoder(context.EncoderImagePath());
    }
    context.window.ProcessMessages();
    running = encoder.Running();
    if (attachments.update_progress) attachments.update_progress();
  } while (running && !context.window.ApplicationTerminating());
}

}  // namespace

RunnerAttachments StandardAttachments(EngineContext& context) {
  RunnerAttachments attachments;
  attachments.kill_encoder = [](const std::string& image_path) { KillEncoder(image_path); };
  attachments.update_progress = [&context] { UpdateProgress(context); };
  attachments.watch_encoder_start =
      [&context, kill = attachments.kill_encoder](const EncoderRunning& encoder_running) {
        WatchEncoderStart(context, encoder_running, kill);
      };
  return attachments;
}

void RunEncoder(EngineContext& context, const ChildProcess::Launch& launch,
                const RunnerAttachments& attachments) {
  if (!context.state.EncoderError.empty()) return;
  std::optional<ChildProcess> encoder = ChildProcess::Start(launch);
  if (!encoder) {
    context.RecordFailure(kCannotStartEncoder);
    return;
  }
  try {
    if (attachments.watch_encoder_start) {
      attachments.watch_encoder_start([&encoder] { return encoder->Running(); });
    }
    Supervise(context, *encoder, attachments);
  } catch (...) {
    EndOwnEncoderQuietly(context, *encoder);
    throw;
  }
  // With a full disk or a refused write the encoder says so only in text that no failure
  // phrase catches, and the partial output may pass the size check: its exit status tells.
  if (!context.StopOrCloseRequested() && EndedWithFailureStatus(*encoder)) {
    context.RecordFailure(kCannotConvert);
  }
}

}  // namespace skellivar
