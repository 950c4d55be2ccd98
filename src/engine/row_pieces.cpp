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

constexpr int kSoundWorkShare = 10;

// The chunk's frames from its first on, the last one's up to the source's end.
int ChunkFramesOf(const ChunkRange& chunk, int duration_seconds) {
  return chunk.frames.value_or(
      std::max(duration_seconds * kOutputFramesPerSecond - chunk.first_frame, 0));
}

// The frames the chunk wrote of its own range, as its log's last report counts them.
int OwnFramesWritten(const RowPiece& piece) {
  const std::optional<int> reported =
      LastReportedFrames(EncoderMessages(ReadFileText(piece.run->row.log_path)));
  return std::max(reported.value_or(0) - piece.chunk->preroll_frames, 0);
}

}  // namespace

bool ChunkedRow::AnyRunning() const {
  return std::any_of(pieces.begin(), pieces.end(),
                     [](const RowPiece& piece) { return piece.stage == RowPiece::Stage::Running; });
}

bool ChunkedRow::AllEnded() const {
  return std::all_of(pieces.begin(), pieces.end(),
                     [](const RowPiece& piece) { return piece.stage == RowPiece::Stage::Ended; });
}

std::vector<ChunkRange> ChunksOf(const std::optional<int>& seconds, const std::string& picture,
                                 int encoders) {
  if (!seconds || encoders < 2) return {};
  const std::optional<double> rate = SteadyPictureRate(picture);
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
  RowPiece sound;
  sound.number = static_cast<int>(pieces.size());
  pieces.push_back(std::move(sound));
  return pieces;
}

int PieceWork(const RowPiece& piece, int duration_seconds) {
  if (!piece.chunk) return duration_seconds * kOutputFramesPerSecond / kSoundWorkShare;
  return ChunkFramesOf(*piece.chunk, duration_seconds) + piece.chunk->preroll_frames;
}

std::vector<std::string> PieceArguments(const RowPiece& piece, int preset,
                                        const std::string& source, const PieceFiles& files) {
  if (!piece.chunk) return SoundEncoderArgumentList(preset, source, files.SoundName());
  return ChunkEncoderArgumentList(preset, source, *piece.chunk, files.ChunkPattern(piece.number));
}

std::string PieceLogPath(const std::string& row_log, int number) {
  const std::size_t at = ExtensionStart(row_log);
  return row_log.substr(0, at) + ".piece" + std::to_string(number + 1) + row_log.substr(at);
}

RowProgress ChunkedProgress(const ChunkedRow& row) {
  int converted = 0;
  for (const RowPiece& piece : row.pieces) {
    if (!piece.chunk) continue;
    const int own_start = piece.chunk->preroll_frames / kOutputFramesPerSecond;
    const int own_seconds =
        ChunkFramesOf(*piece.chunk, row.duration_seconds) / kOutputFramesPerSecond;
    converted += piece.stage == RowPiece::Stage::Ended
                     ? own_seconds
                     : std::clamp(piece.progress.position - own_start, 0, own_seconds);
  }
  return {row.duration_seconds, std::min(converted, row.duration_seconds)};
}

ChunkFrames CheckChunkFrames(const ChunkedRow& row) {
  std::vector<int> own;
  std::vector<const RowPiece*> chunks;
  for (const RowPiece& piece : row.pieces) {
    if (!piece.chunk) continue;
    chunks.push_back(&piece);
    own.push_back(OwnFramesWritten(piece));
  }
  ChunkFrames result;
  for (std::size_t at = 0; at < chunks.size(); ++at) {
    if (own[at] > 0) result.joined.push_back(chunks[at]->number);
    const std::optional<int> range = chunks[at]->chunk->frames;
    if (!range || own[at] == *range) continue;
    const bool picture_ended_here =
        own[at] < *range && std::all_of(own.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                        own.end(), [](int frames) { return frames == 0; });
    if (!picture_ended_here) result.wrong.push_back(chunks[at]->number);
  }
  return result;
}

}  // namespace skellivar
