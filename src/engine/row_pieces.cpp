/*
 * Splits a row's conversion into chunk pieces and one sound piece, then works out their arguments,
 * logs, progress and frame counts. The ranges from ChunksOf become pieces in PiecesOf;
 * CheckChunkFrames later picks the chunks whose frames fit, and JoinInputsOf gathers those for the
 * join. A piece without a chunk is the sound. A piece's number is its index in the row's pieces,
 * so their order must not change.
 */
#include "engine/row_pieces.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/encoder_args.h"
#include "engine/log_reading.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

namespace {

// The sound weighs a tenth of the row's output frames: for 600 seconds, as much as 60 seconds of
// picture.
constexpr int kSoundWorkShare = 10;

// The chunk's frames from its first on, the last one's up to the source's end.
int ChunkFramesOf(const ChunkRange& chunk, int duration_seconds) {
  // A chunk without a frame count is open-ended; a start beyond the whole-second duration gives 0,
  // not a negative count.
  return chunk.frames.value_or(
      std::max(duration_seconds * kOutputFramesPerSecond - chunk.first_frame, 0));
}

}  // namespace

// A kept count wins over the log. Otherwise the log's last report includes the preroll, which is
// taken off: 130 reported with 25 of preroll gives 105, and no report gives 0. Without a kept
// count the piece needs both a run and a chunk.
int OwnFramesWritten(const RowPiece& piece) {
  if (piece.kept_frames) return *piece.kept_frames;
  const std::optional<int> reported =
      LastReportedFrames(EncoderMessages(ReadFileText(piece.run->row.log_path)));
  return std::max(reported.value_or(0) - piece.chunk->preroll_frames, 0);
}

bool ChunkedRow::AnyRunning() const {
  return std::any_of(pieces.begin(), pieces.end(),
                     [](const RowPiece& piece) { return piece.stage == RowPiece::Stage::Running; });
}

// Also true for a row without pieces.
bool ChunkedRow::AllEnded() const {
  return std::all_of(pieces.begin(), pieces.end(),
                     [](const RowPiece& piece) { return piece.stage == RowPiece::Stage::Ended; });
}

// Empty when the row cannot be planned in chunks: unknown duration, fewer than two encoders, or no
// cuttable picture rate.
std::vector<ChunkRange> ChunksOf(const std::optional<int>& seconds, const std::string& description,
                                 int encoders) {
  if (!seconds || encoders < 2) return {};
  const std::optional<double> rate = CuttablePictureRate(description);
  if (!rate) return {};
  return PlanChunks(*seconds, *rate, encoders);
}

std::vector<RowPiece> PiecesOf(const std::vector<ChunkRange>& chunks) {
  std::vector<RowPiece> pieces;
  for (const ChunkRange& chunk : chunks) {
    RowPiece piece;
    piece.chunk = chunk;
    piece.number = static_cast<int>(pieces.size());
    pieces.push_back(std::move(piece));
  }
  // The sound goes last, so the chunks' numbers start at 0 in film order.
  RowPiece sound;
  sound.number = static_cast<int>(pieces.size());
  pieces.push_back(std::move(sound));
  return pieces;
}

int PieceWork(const RowPiece& piece, int duration_seconds) {
  if (!piece.chunk) return duration_seconds * kOutputFramesPerSecond / kSoundWorkShare;
  // Preroll frames are not the chunk's own but still cost encoding work.
  return ChunkFramesOf(*piece.chunk, duration_seconds) + piece.chunk->preroll_frames;
}

std::vector<std::string> PieceArguments(const RowPiece& piece, int preset,
                                        const std::string& source, const PieceFiles& files,
                                        int sound_part_seconds) {
  if (!piece.chunk && sound_part_seconds > 0) {
    return SoundWithPartsArgumentList(preset, source, files.SoundName(), files.SoundPartPattern(),
                                      sound_part_seconds);
  }
  if (!piece.chunk) return SoundEncoderArgumentList(preset, source, files.SoundName());
  return ChunkEncoderArgumentList(preset, source, *piece.chunk, files.ChunkPattern(piece.number));
}

// Number 0 gives ".piece1", set in before the extension.
std::string PieceLogPath(const std::string& row_log, int number) {
  const std::size_t at = ExtensionStart(row_log);
  return row_log.substr(0, at) + ".piece" + std::to_string(number + 1) + row_log.substr(at);
}

RowProgress ChunkedProgress(const ChunkedRow& row) {
  int converted = 0;
  int kept = 0;
  for (const RowPiece& piece : row.pieces) {
    if (!piece.chunk) continue;
    const int own_start = piece.chunk->preroll_frames / kOutputFramesPerSecond;
    const int own_seconds =
        ChunkFramesOf(*piece.chunk, row.duration_seconds) / kOutputFramesPerSecond;
    // With 2 seconds of preroll, position 12 counts as 10; during the preroll the clamp holds it
    // at 0. An ended chunk counts whole, whatever its last report said.
    converted += piece.stage == RowPiece::Stage::Ended
                     ? own_seconds
                     : std::clamp(piece.progress.position - own_start, 0, own_seconds);
    if (piece.kept_frames) kept += own_seconds;
  }
  return {row.duration_seconds, std::min(converted, row.duration_seconds),
          std::min(kept, row.duration_seconds)};
}

// The three lists run in parallel over the chunks alone, so one index serves them all.
ChunkFrames CheckChunkFrames(const ChunkedRow& row) {
  std::vector<ChunkRange> ranges;
  std::vector<int> own;
  std::vector<int> numbers;
  for (const RowPiece& piece : row.pieces) {
    if (!piece.chunk) continue;
    ranges.push_back(*piece.chunk);
    own.push_back(OwnFramesWritten(piece));
    numbers.push_back(piece.number);
  }
  ChunkFrames result;
  if (const std::optional<std::size_t> joined = ChunksToJoin(ranges, own)) {
    result.joined.assign(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(*joined));
    return result;
  }
  // Those whose count cannot be right: over their range, or short with frames after them; with
  // no frames at all, every one.
  for (std::size_t at = 0; at < ranges.size(); ++at) {
    const std::optional<int> range = ranges[at].frames;
    const bool frames_after = std::any_of(own.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                          own.end(), [](int frames) { return frames > 0; });
    // With ranges of 100 and counts of 100, 80 and 50, the second is wrong because frames follow
    // it; with 100, 80 and 0 it is not. An open-ended chunk is not judged.
    if (range && (own[at] > *range || (own[at] < *range && frames_after))) {
      result.wrong.push_back(numbers[at]);
    }
  }
  // No chunk could be singled out although the join was refused, so all are named.
  if (result.wrong.empty()) result.wrong = numbers;
  return result;
}

// Each joined number must be a chunk's, since its range is read unchecked.
JoinInputs JoinInputsOf(const ChunkedRow& row, const ChunkFrames& frames, const PieceFiles& files) {
  JoinInputs inputs;
  for (const int number : frames.joined) {
    const RowPiece& piece = row.pieces[static_cast<std::size_t>(number)];
    inputs.chunks.push_back(*piece.chunk);
    inputs.chunk_files.push_back(files.OwnFramesName(number));
    inputs.frames += OwnFramesWritten(piece);
  }
  return inputs;
}

}  // namespace skellivar
