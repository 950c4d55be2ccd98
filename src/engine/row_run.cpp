#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/batch_driver_impl.h"
#include "engine/conversion_records.h"
#include "engine/encoder_args.h"
#include "engine/failure.h"
#include "engine/kept_pieces.h"
#include "engine/output_files.h"
#include "engine/progress.h"
#include "engine/row_pieces.h"
#include "engine/runner.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

using batch_detail::AnyLargerThan;
using batch_detail::DeleteAll;
using batch_detail::FailedResult;
using batch_detail::GuardRow;
using batch_detail::IgnoringErrors;
using batch_detail::ResultWithState;
using batch_detail::Skipped;

namespace {

// Whether a join's run ended well and the join goes on to its next run: a close request lets a
// running row finish its output, Stop and the application's end do not.
bool JoinGoesOn(RowContext& context, ConversionRow& row) {
  return row.failure.empty() && !row.OutputUnfinished() && row.FinishedLog().failure.empty() &&
         !context.state.stop_requested && !context.host.Quitting();
}

}  // namespace

// On the caller's thread: the row's source and output names, fixed as it starts.
void BatchDriver::Impl::StartRow(RowContext& context, ConversionRow& row) {
  GuardRow(row, [&] {
    context.StartRun(row);
    row.source = caller.RowSourcePath(row.index);
    if (!PathExists(row.source)) row.RecordFailure(kCannotFindFile);
    // A pipe or a device would keep the encoder waiting for input that may never come.
    if (!IsRegularFile(row.source)) row.RecordFailure(kNotAFile);
    row.output = OutputFilesFor(row);
    row.preset = batch_preset;
  });
  // A skipped row never converts: "Converting..." would show, and the console would print, a
  // conversion that does not happen.
  if (Skipped(row)) return;
  GuardRow(row, [&] { SetRowResult(row, ResultWithState(RowState::Converting)); });
}

// On the caller's thread, once the row's run has ended.
void BatchDriver::Impl::EndRow(RowContext& context, ConversionRow& row) {
  const bool settled = GuardRow(row, [&] {
    SettleRowResult(row);
    context.SetProgressPosition(row, 0);
  });
  // If the window cannot show the failure either, the batch goes on.
  if (!settled) IgnoringErrors([&] { SetRowResult(row, FailedResult(row)); });
  // Converted, failed or stopped, the row's kept pieces are of no more use: only a kill that
  // never gets here leaves them for the next run.
  IgnoringErrors([&] { KeptPieces(StateFolderOf(config)).Forget(row.source); });
}

// The output goes out in parts a FAT card holds, cut for the preset's own rate; one that fits in
// the first part takes the plain name afterwards. The fit is known only at the end: the log's
// duration may be wrong, and the picture decides the size too. A rare picture that outgrows a
// part is converted again, whole, in parts short enough for any picture (the bar starts over).
void BatchDriver::Impl::RunRow(RowContext& context, ConversionRow& row) {
  if (!row.failure.empty() || !row.output) return;
  const int preset = row.preset;
  ConvertInParts(
      context, row, [&](int part_seconds) { RunInParts(context, row, preset, part_seconds); },
      true);
}

// The length of the row's parts: as long as the preset's nominal rate allows or, for a second
// run once a part outgrew a card, as short as any picture needs; evened out over its duration.
int BatchDriver::Impl::PartSecondsOf(const ConversionRow& row, bool worst_case) const {
  const auto learnt = learnt_seconds.find(row.index);
  const int duration = learnt == learnt_seconds.end() ? 0 : learnt->second;
  if (worst_case) {
    return EvenPartSeconds(duration, config.knobs.worst_case_part_seconds > 0
                                         ? config.knobs.worst_case_part_seconds
                                         : WorstCasePartSeconds(row.preset));
  }
  return EvenPartSeconds(duration, config.knobs.part_seconds > 0 ? config.knobs.part_seconds
                                                                 : PartSeconds(row.preset));
}

// The parts a chunked row's sound run cuts its sound in: the first run's, when its duration
// gives it more than one; 0 for none.
int BatchDriver::Impl::SoundPartSeconds(const ConversionRow& row) const {
  const auto learnt = learnt_seconds.find(row.index);
  const int part_seconds = PartSecondsOf(row, false);
  return learnt != learnt_seconds.end() && learnt->second > part_seconds ? part_seconds : 0;
}

// `run` writes the row's output in parts of the seconds it is given: first as long as the preset's
// nominal rate allows, then, when a part outgrew a card, as short as any picture needs.
void BatchDriver::Impl::ConvertInParts(RowContext& context, ConversionRow& row,
                                       const std::function<void(int part_seconds)>& run,
                                       bool progress_restarts) {
  run(PartSecondsOf(row, false));
  if (!AnyLargerThan(row.output->Written(), LargestPart()) ||
      !RunLeftAConvertedOutput(context, row)) {
    return;
  }
  if (progress_restarts) {
    context.StartRun(row);
  } else {
    row.ResetLog();
  }
  run(PartSecondsOf(row, true));
}

// A row converted in chunks, once its pieces have ended well: their files copied into the row's
// output as one conversion would have written it, then deleted. The row's progress stays whole.
void BatchDriver::Impl::JoinPieces(RowContext& context, ConversionRow& row,
                                   const JoinInputs& inputs) {
  struct PiecesDeleted {
    const ConversionRow& row;
    ~PiecesDeleted() {
      IgnoringErrors([this] {
        DeleteAll(PieceFiles(row.output->Folder(), row.output->Temporary().Token()).Existing());
      });
    }
  } pieces_deleted{row};
  row.ResetLog();
  ConvertInParts(
      context, row, [&](int part_seconds) { RunJoinInParts(context, row, inputs, part_seconds); },
      false);
}

// A picture of one card part is joined with the whole sound in one run. One of more parts is
// joined part by part with the sound's own parts, so that each part's sound is the one-piece
// part's byte for byte; where the sound's parts are not one for each part of the picture (a
// sound that ends a part or more before the picture, or runs on past its last part's start)
// the one run joins it, with each part's sound a packet's tail off at most.
void BatchDriver::Impl::RunJoinInParts(RowContext& context, ConversionRow& row,
                                       const JoinInputs& inputs, int part_seconds) {
  const OutputFiles& output = *row.output;
  const PieceFiles pieces(output.Folder(), output.Temporary().Token());
  DeleteAll(output.Written());
  const int part_frames = part_seconds * kOutputFramesPerSecond;
  const int parts = part_frames > 0 ? (inputs.frames + part_frames - 1) / part_frames : 1;
  if (parts > 1 && SoundInParts(context, row, part_seconds, parts)) {
    JoinPartByPart(context, row, inputs, part_seconds, parts);
    return;
  }
  if (!row.failure.empty() || row.OutputUnfinished()) return;
  RunJoin(context, row,
          JoinArgumentList(pieces.ListName(), pieces.SoundName(), output.Temporary().PartPattern(),
                           part_seconds));
}

// Whether the sound is in `parts` card parts of `part_seconds`: as the sound run cut it, or, for
// other parts (a second join in shorter ones), cut now from the source.
bool BatchDriver::Impl::SoundInParts(RowContext& context, ConversionRow& row, int part_seconds,
                                     int parts) {
  const PieceFiles pieces(row.output->Folder(), row.output->Temporary().Token());
  const auto sound_parts = [&] {
    int existing = 0;
    while (PathExists(pieces.Folder() + pieces.SoundPartName(existing + 1))) ++existing;
    return existing;
  };
  if (SoundPartSeconds(row) != part_seconds || sound_parts() == 0) {
    for (int part = sound_parts(); part >= 1; --part) {
      ForceDelete(pieces.Folder() + pieces.SoundPartName(part));
    }
    RunJoin(
        context, row,
        SoundPartsArgumentList(row.preset, row.source, pieces.SoundPartPattern(), part_seconds));
    if (!JoinGoesOn(context, row)) return false;
    row.ResetLog();
  }
  return sound_parts() == parts;
}

// Each card part's frames, cut from the chunks at whole frames, copied with its sound part.
void BatchDriver::Impl::JoinPartByPart(RowContext& context, ConversionRow& row,
                                       const JoinInputs& inputs, int part_seconds, int parts) {
  const OutputFiles& output = *row.output;
  const PieceFiles pieces(output.Folder(), output.Temporary().Token());
  const int part_frames = part_seconds * kOutputFramesPerSecond;
  for (int part = 1; part <= parts; ++part) {
    const std::string list = pieces.PartListName(part);
    const std::optional<int> frames = part < parts ? std::optional<int>(part_frames) : std::nullopt;
    if (!WriteFileAtomically(
            pieces.Folder() + list,
            PartListText(inputs.chunks, inputs.chunk_files, (part - 1) * part_frames, frames))) {
      row.RecordFailure(kCannotConvert);
      return;
    }
    if (part > 1) row.ResetLog();
    RunJoin(context, row,
            JoinPartArgumentList(list, pieces.SoundPartName(part),
                                 output.Temporary().Part(part).substr(output.Folder().size())));
    ForceDelete(pieces.Folder() + list);
    if (!JoinGoesOn(context, row)) return;
  }
}

// One run of the join's, in the output folder: its input has no duration to follow, so its
// failure and a hang are watched alone.
void BatchDriver::Impl::RunJoin(RowContext& context, ConversionRow& row,
                                std::vector<std::string> arguments) {
  ChildProcess::Launch launch;
  launch.executable = context.EncoderPath();
  launch.arguments = std::move(arguments);
  launch.working_folder = row.output->Folder();
  launch.log_path = row.log_path;
  SupervisionSteps steps = SupervisionStepsFor(context, row);
  steps.watch_encoder_start = nullptr;
  steps.update_progress = [&context, &row] { WatchRunWithoutProgress(context, row); };
  RunEncoder(context, row, launch, steps);
}

// The encoder writes under the row's temporary names, in the output folder so that the final
// names are a rename away; an earlier output stays as it is until the row keeps its own.
void BatchDriver::Impl::RunInParts(RowContext& context, ConversionRow& row, int preset,
                                   int part_seconds) {
  const OutputFiles& output = *row.output;
  // Better told now than after the whole conversion.
  if (!FitsAsFilePath(output.Plain())) {
    row.RecordFailure(kOutputNameTooLong);
    return;
  }
  ChildProcess::Launch launch;
  launch.executable = context.EncoderPath();
  launch.arguments =
      PartedEncoderArgumentList(preset, row.source, output.Temporary().PartPattern(), part_seconds);
  launch.working_folder = output.Folder();
  launch.log_path = row.log_path;
  row_record::Begin(StateFolderOf(config), row.source, output);
  row.encoder_writes_output = true;
  // The first run's, when the row converts again in shorter parts.
  DeleteAll(output.Written());
  RunEncoder(context, row, launch, SupervisionStepsFor(context, row));
}

std::int64_t BatchDriver::Impl::LargestPart() const {
  return config.knobs.largest_part > 0 ? config.knobs.largest_part : kLargestCardFile;
}

}  // namespace skellivar
