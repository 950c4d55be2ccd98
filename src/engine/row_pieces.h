// A row converted in chunks: its picture cut into ranges of the output's frames, each converted
// by an encoder of its own, and its sound by one more; once all have ended well the row's output
// is joined from them by stream copy. The window thread schedules the pieces with the batch's
// other encoders (row_scheduling.cpp); what is decided about them without threads is here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch.h"
#include "engine/chunk_plan.h"
#include "engine/kept_pieces.h"
#include "engine/output_files.h"
#include "engine/row_worker.h"

namespace skellivar {

// One encoder's share of a row converted in chunks: a chunk of its picture, or its whole sound.
struct RowPiece {
  enum class Stage { Waiting, Running, Ended };

  std::optional<ChunkRange> chunk;  // none: the row's sound
  int number = 0;                   // the chunk's number, from 0; the sound's is the last
  Stage stage = Stage::Waiting;
  int runs = 0;
  // A chunk that failed without a frame of its own: past the picture's end that is no failure of
  // the row (the encoder cannot open without a frame), so it is judged with the other chunks.
  bool failed_without_frames = false;
  // The frames of a chunk an earlier run finished and kept (kept_pieces.h): it is not converted.
  std::optional<int> kept_frames;
  // Its run, from the piece's start on; its row is the piece's (its log, failure and progress).
  std::unique_ptr<RowOnItsThread> run;
  RowProgress progress;
};

// What a row's join copies its picture from: the chunks whose own frames make it up, in order.
struct JoinInputs {
  std::vector<ChunkRange> chunks;
  std::vector<std::string> chunk_files;  // each one's own frames, as PieceFiles names them
  int frames = 0;                        // the picture's frames in them together
};

struct ChunkedRow {
  enum class Join { NotYet, Waiting, Running };

  int duration_seconds = 0;      // as learnt when the batch started
  std::vector<RowPiece> pieces;  // the chunks in order, then the sound
  PiecesEnding ending;
  Join join = Join::NotYet;
  JoinInputs join_inputs;  // once every piece has ended well
  // The key its pieces are kept under as they finish; none when they are not kept.
  std::optional<KeptRowKey> kept_key;

  bool AnyRunning() const;
  bool AllEnded() const;
};

// The chunks a source is converted in with `encoders` at once, from its duration and the
// encoder's description of it (SourceOutline): none when its duration is not known, when
// CuttablePictureRate gives no rate (its container or its picture's rate), or when it is too
// short to gain.
std::vector<ChunkRange> ChunksOf(const std::optional<int>& seconds, const std::string& description,
                                 int encoders);

// The pieces of a row with these chunks, all waiting.
std::vector<RowPiece> PiecesOf(const std::vector<ChunkRange>& chunks);

// How much encoding the piece is, in output frames of the picture: what the scheduler starts the
// longest of first. The sound, decoded and written as it is, weighs a tenth of its length.
int PieceWork(const RowPiece& piece, int duration_seconds);

// The encoder's arguments of the piece, writing under `files`' names; the sound also in card parts
// of `sound_part_seconds` when that is not 0.
std::vector<std::string> PieceArguments(const RowPiece& piece, int preset,
                                        const std::string& source, const PieceFiles& files,
                                        int sound_part_seconds);

// The log of piece `number` of the row whose log is `row_log`: beside it, with the piece's
// number before the extension.
std::string PieceLogPath(const std::string& row_log, int number);

// The row's progress: its chunks' own frames converted together, out of its duration, those of
// the kept chunks among them. The preroll before a chunk's range and the sound count nothing.
RowProgress ChunkedProgress(const ChunkedRow& row);

// The frames the chunk wrote of its own range, as its log's last report counts them, or as its
// kept record tells.
int OwnFramesWritten(const RowPiece& piece);

// What each chunk's log tells of its frames once every piece has ended: a chunk other than the
// last must have converted exactly its range, unless the picture ended in it and every chunk
// after it is empty (the sound runs longer than the picture): ChunksToJoin.
struct ChunkFrames {
  std::vector<int> wrong;   // the chunks to convert again: none when `joined` holds
  std::vector<int> joined;  // the chunks whose own frames make up the picture, in order
};
ChunkFrames CheckChunkFrames(const ChunkedRow& row);

// What the join of `frames.joined` copies, with the files named by `files`.
JoinInputs JoinInputsOf(const ChunkedRow& row, const ChunkFrames& frames, const PieceFiles& files);

}  // namespace skellivar
