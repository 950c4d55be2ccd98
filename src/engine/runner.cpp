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
void EndOwnEncoderQuietly(RowContext& context, ChildProcess& encoder) {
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

void Supervise(RowContext& context, ConversionRow& row, ChildProcess& encoder,
               const SupervisionSteps& steps) {
  bool running = true;
  do {
    if ((context.StopOrCloseRequested() || !row.failure.empty()) && encoder.Running()) {
      if (context.StopOrCloseRequested()) row.encoder_cut_short = true;
      if (steps.end_encoder) steps.end_encoder(encoder);
    }
    context.host.ProcessMessages();
    running = encoder.Running();
    if (steps.update_progress) steps.update_progress();
  } while (running && !context.host.Quitting());
}

// The encoder's own words where its log holds them: they tell the user more than the generic
// text.
void RecordFailureExit(ConversionRow& row) {
  const std::string& phrase = row.FinishedLog().failure;
  row.RecordFailure(phrase.empty() ? std::string(kCannotConvert) : phrase);
}

}  // namespace

SupervisionSteps SupervisionStepsFor(RowContext& context, ConversionRow& row) {
  SupervisionSteps steps;
  steps.end_encoder = [&context, &row](ChildProcess& encoder) {
    // Ended for a failure it has told, not for Stop, a close or the engine giving up on it: it may
    // be ending by itself.
    if (!context.StopOrCloseRequested() && !row.encoder_given_up) context.LetFailedEncoderEnd(row);
    encoder.End(context.Pump());
  };
  steps.update_progress = [&context, &row] { UpdateProgress(context, row); };
  steps.watch_encoder_start = [&context, &row](const EncoderRunningQuery& encoder_running,
                                               const EndEncoder& end_encoder) {
    WatchEncoderStart(context, row, encoder_running, end_encoder);
  };
  return steps;
}

void RunEncoder(RowContext& context, ConversionRow& row, const ChildProcess::Launch& launch,
                const SupervisionSteps& steps) {
  if (!row.failure.empty()) return;
  std::optional<ChildProcess> encoder = ChildProcess::Start(launch);
  if (!encoder) {
    row.RecordFailure(kCannotStartEncoder);
    return;
  }
  // The waits of the watch and the progress step end as soon as this encoder does.
  struct EncoderShown {
    ConversionRow& row;
    ~EncoderShown() { row.encoder = nullptr; }
  } encoder_shown{row};
  row.encoder = &*encoder;
  try {
    if (steps.watch_encoder_start) {
      steps.watch_encoder_start([&encoder] { return encoder->Running(); },
                                [&encoder, &steps] {
                                  if (steps.end_encoder) steps.end_encoder(*encoder);
                                });
    }
    Supervise(context, row, *encoder, steps);
  } catch (...) {
    EndOwnEncoderQuietly(context, *encoder);
    throw;
  }
  // The application is terminating: the encoder would end with the program anyway, leaving a
  // cut-short output behind.
  if (encoder->Running()) {
    row.encoder_cut_short = true;
    EndOwnEncoderQuietly(context, *encoder);
  }
  // With a full disk or a refused write the output may pass the size check: the exit status
  // tells.
  if (!EndedWithFailureStatus(*encoder)) return;
  row.encoder_failed = true;
  if (!context.StopOrCloseRequested()) RecordFailureExit(row);
}

}  // namespace skellivar
