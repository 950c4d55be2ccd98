#include "engine/runner.h"

#include <optional>

#include "engine/failure.h"
#include "engine/progress.h"
#include "engine/start_watch.h"
#include "system/files.h"
#include "system/wait.h"

namespace skellivar {

namespace {

// After an error has cut the supervision short, the encoder this runner started must not run
// on unsupervised into the next row's log.
void EndOwnEncoderQuietly(EngineContext& context, ChildProcess& encoder) {
  try {
    encoder.End(context.Pump());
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
    if ((context.StopOrCloseRequested() || !context.state.EncoderError.empty()) &&
        encoder.Running()) {
      if (context.StopOrCloseRequested()) context.encoder_cut_short = true;
      if (attachments.end_encoder) attachments.end_encoder(encoder);
    }
    context.window.ProcessMessages();
    running = encoder.Running();
    if (attachments.update_progress) attachments.update_progress();
  } while (running && !context.window.ApplicationTerminating());
}

// The encoder's own words where its log holds them: they tell the user more than the generic
// text.
void RecordFailureExit(EngineContext& context) {
  const std::string phrase = FindEncoderFailure(ReadFileText(context.LogPath()));
  context.RecordFailure(phrase.empty() ? std::string(kCannotConvert) : phrase);
}

}  // namespace

RunnerAttachments StandardAttachments(EngineContext& context) {
  RunnerAttachments attachments;
  attachments.end_encoder = [&context](ChildProcess& encoder) {
    // Ended for a failure it has told, not for Stop, a close or the engine giving up on it: it may
    // be ending by itself.
    if (!context.StopOrCloseRequested() && !context.encoder_given_up) context.LetFailedEncoderEnd();
    encoder.End(context.Pump());
  };
  attachments.update_progress = [&context] { UpdateProgress(context); };
  attachments.watch_encoder_start = [&context](const EncoderRunning& encoder_running,
                                               const EndEncoder& end_encoder) {
    WatchEncoderStart(context, encoder_running, end_encoder);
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
  // The waits of the watch and the progress step end as soon as this encoder does.
  struct EncoderShown {
    EngineContext& context;
    ~EncoderShown() { context.encoder = nullptr; }
  } encoder_shown{context};
  context.encoder = &*encoder;
  try {
    if (attachments.watch_encoder_start) {
      attachments.watch_encoder_start([&encoder] { return encoder->Running(); },
                                      [&encoder, &attachments] {
                                        if (attachments.end_encoder) {
                                          attachments.end_encoder(*encoder);
                                        }
                                      });
    }
    Supervise(context, *encoder, attachments);
  } catch (...) {
    EndOwnEncoderQuietly(context, *encoder);
    throw;
  }
  // The application is terminating: the encoder would end with the program anyway, leaving a
  // cut-short output behind.
  if (encoder->Running()) {
    context.encoder_cut_short = true;
    EndOwnEncoderQuietly(context, *encoder);
  }
  // With a full disk or a refused write the output may pass the size check: the exit status
  // tells.
  if (!EndedWithFailureStatus(*encoder)) return;
  context.encoder_failed = true;
  if (!context.StopOrCloseRequested()) RecordFailureExit(context);
}

}  // namespace skellivar
