#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/batch_driver_impl.h"
#include "engine/conversion_records.h"
#include "engine/encoder_args.h"
#include "engine/files_at_once.h"
#include "engine/kept_pieces.h"
#include "engine/log_slots.h"
#include "engine/progress.h"
#include "engine/row_pieces.h"
#include "engine/row_worker.h"
#include "engine/runner.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

namespace {

// How long the window thread waits for news of its rows before it looks again whether the
// application is ending.
constexpr std::int32_t kRowNewsWaitMs = 250;

// The output's name without ".avi", in lower case: names compared as loosely as any file system
// compares them.
std::string LooseStem(const OutputFiles& files) {
  std::string stem = files.Plain();
  if (stem.size() >= 4) stem.resize(stem.size() - 4);
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem;
}

// Whether one output's names could be numbered differently once the other has ended: when either
// name begins with the other ("clip" and "clip (2)", "clip" and "clip part 1").
bool NamesMayMeet(const OutputFiles& first, const OutputFiles& second) {
  const std::string a = LooseStem(first);
  const std::string b = LooseStem(second);
  return a.rfind(b, 0) == 0 || b.rfind(a, 0) == 0;
}

}  // namespace

// A row running on its own thread, with the running row's log slot. A row converted in chunks
// runs its pieces on threads of their own first, and its own thread only for the join.
struct RunningRow {
  std::unique_ptr<RowOnItsThread> on_thread;
  int slot = 0;
  std::size_t place = 0;  // its place among the batch's rows
  std::unique_ptr<ChunkedRow> chunked;

  // How many encoders the row runs, or is about to: its own, or its running pieces and join.
  int Encoders() const {
    if (!chunked) return 1;
    int running = chunked->join == ChunkedRow::Join::Running ? 1 : 0;
    for (const RowPiece& piece : chunked->pieces) {
      if (piece.stage == RowPiece::Stage::Running) ++running;
    }
    return running;
  }
};

namespace {

// However ConvertAtOnce's loop is left, no row's thread outlives it: an error ends them as Stop
// does.
struct RowThreadsEnded {
  EndRequests& state;
  RowMailbox*& mailbox;
  std::vector<RunningRow>& on_threads;
  ~RowThreadsEnded() {
    if (!on_threads.empty()) {
      state.stop_requested = true;
      mailbox->EndBatch(false);
    }
    for (RunningRow& row : on_threads) {
      if (row.chunked) {
        row.chunked->ending.signal.Raise();
        for (RowPiece& piece : row.chunked->pieces) {
          if (piece.run) piece.run->Join();
        }
      }
      row.on_thread->Join();
    }
    mailbox = nullptr;
  }
};

int EncodersRunning(const std::vector<RunningRow>& on_threads) {
  int running = 0;
  for (const RunningRow& row : on_threads) running += row.Encoders();
  return running;
}

// The waiting piece the next free encoder takes: a join first (it ends its row and frees the
// disk of the chunks), else the longest piece of work; none when nothing waits.
std::optional<std::pair<RunningRow*, RowPiece*>> NextWaitingPiece(
    std::vector<RunningRow>& on_threads) {
  std::optional<std::pair<RunningRow*, RowPiece*>> next;
  int longest = -1;
  for (RunningRow& row : on_threads) {
    // A joining row belongs to its thread; a failed one starts nothing more.
    if (!row.chunked || row.chunked->join == ChunkedRow::Join::Running ||
        !row.on_thread->row.failure.empty()) {
      continue;
    }
    if (row.chunked->join == ChunkedRow::Join::Waiting) return std::pair{&row, nullptr};
    for (RowPiece& piece : row.chunked->pieces) {
      const int work = PieceWork(piece, row.chunked->duration_seconds);
      if (piece.stage == RowPiece::Stage::Waiting && work > longest) {
        longest = work;
        next = std::pair{&row, &piece};
      }
    }
  }
  return next;
}

// Deletes the files of the row's pieces: the chunks, the sound and the join's list.
void DeletePieceFiles(const ConversionRow& row) {
  if (!row.output) return;
  batch_detail::DeleteAll(
      PieceFiles(row.output->Folder(), row.output->Temporary().Token()).Existing());
}

void DeletePieceLogs(const ChunkedRow& chunked) {
  for (const RowPiece& piece : chunked.pieces) {
    if (piece.run) ForceDelete(piece.run->row.log_path);
  }
}

// The batch's bar, one entry for each row, with the durations learnt as the batch started.
std::vector<BatchRowProgress> BarOfRows(std::size_t rows,
                                        const std::vector<std::optional<int>>& learnt_durations) {
  std::vector<BatchRowProgress> bar(rows);
  for (std::size_t place = 0; place < bar.size() && place < learnt_durations.size(); ++place) {
    bar[place].learnt_duration = learnt_durations[place].value_or(0);
  }
  return bar;
}

}  // namespace

using batch_detail::DeleteAll;
using batch_detail::GuardRow;
using batch_detail::IgnoringErrors;

// The user's choice, or Automatic's count (which tests fix through the configuration).
int BatchDriver::Impl::RowsAtOnce() const {
  return choices.files_at_once == kAutomaticFilesAtOnce && config.knobs.automatic_files_at_once > 0
             ? config.knobs.automatic_files_at_once
             : FilesAtOnce(choices.files_at_once);
}

// On the window thread, in queue order, until Stop or a close request.
void BatchDriver::Impl::ConvertOneAtATime(const std::vector<int>& rows) {
  for (int row : rows) {
    if (state.close_requested || state.stop_requested) break;
    ConvertRow(row);
  }
}

void BatchDriver::Impl::ConvertRow(int index) {
  ConversionRow row;
  row.index = index;
  row.log_path = caller_context.DefaultLogPath();
  StartRow(caller_context, row);
  GuardRow(row, [&] { RunRow(caller_context, row); });
  EndRow(caller_context, row);
}

// One pool of `at_once` encoders for the whole batch: a whole row's, or a chunked row's pieces
// and join, each on its own thread. A free encoder goes to a started row's waiting join or piece
// first (the longest), then to the next row in queue order; the news of an ending wakes the
// window thread, which keeps the window alive, shows what the rows tell and judges each row once
// it has ended. A row whose output could take a running row's name waits until that row has
// ended, so that the names are those a batch of one row at a time gives.
void BatchDriver::Impl::ConvertAtOnce(const std::vector<int>& rows,
                                      const std::vector<std::optional<int>>& learnt_durations,
                                      int at_once) {
  RowMailbox row_mailbox;
  mailbox = &row_mailbox;
  std::vector<BatchRowProgress> bar = BarOfRows(rows.size(), learnt_durations);
  std::vector<RunningRow> on_threads;
  const RowThreadsEnded rows_ended{state, mailbox, on_threads};
  std::size_t next = 0;
  for (;;) {
    if (!row_mailbox.Quitting() && caller.Quitting()) {
      row_mailbox.EndBatch(true);
    }
    if (caller_context.BatchIsEnding()) EndEveryPiece(on_threads);
    while (EncodersRunning(on_threads) < at_once && !caller_context.BatchIsEnding()) {
      if (const auto waiting = NextWaitingPiece(on_threads)) {
        StartPiece(row_mailbox, *waiting->first, waiting->second);
        continue;
      }
      if (next >= rows.size() || NamedLikeARunningRow(rows[next], on_threads)) break;
      StartOnItsThread(row_mailbox, rows[next], next, on_threads, at_once);
      ++next;
    }
    if (on_threads.empty()) break;
    if (!TakeNews(row_mailbox, on_threads, bar)) {
      caller.WaitForMessages(kRowNewsWaitMs, row_mailbox.Arrived());
    }
  }
  caller.ShowProgress({BatchBar(bar).max, 0});
}

bool BatchDriver::Impl::NamedLikeARunningRow(int index, const std::vector<RunningRow>& on_threads) {
  if (on_threads.empty()) return false;
  try {
    ConversionRow probe;
    probe.index = index;
    probe.source = caller.RowSourcePath(index);
    const std::optional<OutputFiles> output = OutputFilesFor(probe);
    if (!output) return false;
    return std::any_of(on_threads.begin(), on_threads.end(), [&output](const RunningRow& other) {
      return other.on_thread->row.output && NamesMayMeet(*output, *other.on_thread->row.output);
    });
  } catch (...) {
    return false;  // the row's own start records what went wrong
  }
}

void BatchDriver::Impl::StartOnItsThread(RowMailbox& row_mailbox, int index, std::size_t place,
                                         std::vector<RunningRow>& on_threads, int at_once) {
  const int slot = FreeSlot(on_threads);
  RunningRow started{std::make_unique<RowOnItsThread>(state, config, row_mailbox), slot, place,
                     nullptr};
  ConversionRow& row = started.on_thread->row;
  row.index = index;
  row.log_path = SlotLogPath(caller_context.DefaultLogPath(), slot);
  StartRow(started.on_thread->context, row);
  started.chunked = PlanPieces(started.on_thread->context, row, at_once);
  if (!started.chunked) {
    started.on_thread->Start([this](RowContext& context, ConversionRow& own) {
      GuardRow(own, [&] { RunRow(context, own); });
    });
  }
  on_threads.push_back(std::move(started));
  // Every piece kept by an earlier run: only the join is left.
  if (on_threads.back().chunked && on_threads.back().chunked->AllEnded() &&
      PiecesEnded(on_threads.back())) {
    on_threads.pop_back();
  }
}

// The row's pieces, when it converts in chunks: its duration known, its picture's rate steady and
// more than one encoder allowed. Its record owns the pieces' files from before the first starts.
std::unique_ptr<ChunkedRow> BatchDriver::Impl::PlanPieces(RowContext& context, ConversionRow& row,
                                                          int at_once) {
  if (!row.failure.empty() || !row.output || !FitsAsFilePath(row.output->Plain())) return nullptr;
  const auto seconds = learnt_seconds.find(row.index);
  const auto description = learnt_descriptions.find(row.index);
  if (seconds == learnt_seconds.end() || description == learnt_descriptions.end()) return nullptr;
  const std::vector<ChunkRange> chunks = ChunksOf(seconds->second, description->second, at_once);
  if (chunks.empty()) return nullptr;
  auto chunked = std::make_unique<ChunkedRow>();
  chunked->duration_seconds = seconds->second;
  chunked->pieces = PiecesOf(chunks);
  // A row whose record cannot be begun fails as its own run would.
  const bool begun = GuardRow(row, [&] {
    row_record::Begin(StateFolderOf(config), row.source, *row.output);
    row.encoder_writes_output = true;
    DeleteAll(row.output->Written());
    context.SetProgressMax(row, chunked->duration_seconds);
  });
  if (!begun) return nullptr;
  // Without its kept pieces the row converts whole, as it would anyway.
  IgnoringErrors([&] { ResumeKeptPieces(context, row, *chunked, chunks); });
  return chunked;
}

// The pieces an earlier run of the row finished and kept take this run's names, so that the
// join and the clean-up treat them as this run's own; the record names them under those from
// then on. The row then follows the kept plan and converts only the rest, its progress starting
// at the kept share. A piece that cannot be taken over is converted again.
void BatchDriver::Impl::ResumeKeptPieces(RowContext& context, ConversionRow& row,
                                         ChunkedRow& chunked, const std::vector<ChunkRange>& plan) {
  const std::optional<KeptRowKey> key =
      KeyOfRow(row.source, row.preset, caller_context.EncoderPath(), row.output->Folder());
  if (!key) return;
  KeptPieces store(StateFolderOf(config));
  const std::optional<KeptRow> kept =
      store.Resume(*key, plan, chunked.duration_seconds * kOutputFramesPerSecond);
  if (!kept) return;
  chunked.kept_key = key;
  chunked.pieces = PiecesOf(kept->plan);
  const std::string& token = row.output->Temporary().Token();
  const PieceFiles files(row.output->Folder(), token);
  const auto take_over = [&](const KeptFile& file, const std::string& name) {
    const std::string path = files.Folder() + name;
    return kept->PathOf(file) == path || RenameReplacing(kept->PathOf(file), path);
  };
  for (const KeptChunk& chunk : kept->chunks) {
    if (chunk.index < 0 || static_cast<std::size_t>(chunk.index) >= kept->plan.size()) continue;
    RowPiece& piece = chunked.pieces[static_cast<std::size_t>(chunk.index)];
    const std::string name = files.OwnFramesName(chunk.index);
    if (take_over(chunk.file, name) &&
        store.KeepChunk(*key, chunk.index, chunk.frames, files.Folder() + name, token)) {
      piece.kept_frames = chunk.frames;
      piece.stage = RowPiece::Stage::Ended;
    }
  }
  RowPiece& sound = chunked.pieces.back();
  if (kept->sound && take_over(*kept->sound, files.SoundName()) &&
      store.KeepSound(*key, files.Folder() + files.SoundName(), token)) {
    sound.stage = RowPiece::Stage::Ended;
  }
  context.SetProgressPosition(row, ChunkedProgress(chunked).position);
}

// A piece that ended well: its file is kept for the row's next run should this one be cut short.
// One not kept is only converted again then.
void BatchDriver::Impl::KeepPiece(const ConversionRow& row, const ChunkedRow& chunked,
                                  const RowPiece& piece) {
  if (!chunked.kept_key) return;
  IgnoringErrors([&] {
    const std::string& token = row.output->Temporary().Token();
    const PieceFiles files(row.output->Folder(), token);
    KeptPieces store(StateFolderOf(config));
    if (piece.chunk) {
      store.KeepChunk(*chunked.kept_key, piece.number, OwnFramesWritten(piece),
                      files.Folder() + files.OwnFramesName(piece.number), token);
    } else {
      store.KeepSound(*chunked.kept_key, files.Folder() + files.SoundName(), token);
    }
  });
}

// Starts the piece, or with none the row's join, on a thread of its own.
void BatchDriver::Impl::StartPiece(RowMailbox& row_mailbox, RunningRow& chunked_row,
                                   RowPiece* piece) {
  ConversionRow& row = chunked_row.on_thread->row;
  ChunkedRow& chunked = *chunked_row.chunked;
  if (piece == nullptr) {
    chunked.join = ChunkedRow::Join::Running;
    chunked_row.on_thread->Start(
        [this, inputs = chunked.join_inputs](RowContext& context, ConversionRow& own) {
          GuardRow(own, [&] { JoinPieces(context, own, inputs); });
        });
    return;
  }
  piece->stage = RowPiece::Stage::Running;
  piece->kept_frames.reset();  // a kept chunk the check found wrong converts again
  piece->progress = {};
  ++piece->runs;
  piece->run =
      std::make_unique<RowOnItsThread>(state, config, row_mailbox, piece->number, &chunked.ending);
  ConversionRow& own = piece->run->row;
  own.index = row.index;
  own.source = row.source;
  own.preset = row.preset;
  own.log_path = PieceLogPath(row.log_path, piece->number);
  ChildProcess::Launch launch;
  launch.executable = caller_context.EncoderPath();
  launch.arguments = PieceArguments(
      *piece, row.preset, row.source,
      PieceFiles(row.output->Folder(), row.output->Temporary().Token()), SoundPartSeconds(row));
  launch.working_folder = row.output->Folder();
  launch.log_path = own.log_path;
  piece->run->Start([launch](RowContext& context, ConversionRow& piece_row) {
    GuardRow(piece_row, [&] {
      context.StartRun(piece_row);
      // Nothing of a failed piece is kept, unlike a whole row's output that a damaged source
      // left whole: it is ended at once, and its row's other pieces with it.
      SupervisionSteps steps = SupervisionStepsFor(context, piece_row);
      steps.end_encoder = [&context](ChildProcess& encoder) { encoder.End(context.Pump()); };
      RunEncoder(context, piece_row, launch, steps);
    });
  });
}

// Stop, a close request or the application's end: every piece's wait returns, and a row whose
// pieces have all ended, or never started, is settled.
void BatchDriver::Impl::EndEveryPiece(std::vector<RunningRow>& on_threads) {
  for (std::size_t at = 0; at < on_threads.size();) {
    RunningRow& chunked_row = on_threads[at];
    if (chunked_row.chunked) chunked_row.chunked->ending.signal.Raise();
    if (chunked_row.chunked && chunked_row.chunked->join != ChunkedRow::Join::Running &&
        !chunked_row.chunked->AnyRunning()) {
      SettleChunkedRow(chunked_row);
      on_threads.erase(on_threads.begin() + static_cast<std::ptrdiff_t>(at));
      continue;
    }
    ++at;
  }
}

// The piece's failure is the row's, with its log as the row's; the row's other pieces end at once.
void BatchDriver::Impl::GiveUpPieces(RunningRow& chunked_row, RowPiece& failed) {
  ConversionRow& row = chunked_row.on_thread->row;
  row.RecordFailure(failed.run->row.failure);
  RenameReplacing(failed.run->row.log_path, row.log_path);
  chunked_row.chunked->ending.given_up = true;
  chunked_row.chunked->ending.signal.Raise();
}

// A row converted in chunks whose join never runs: its pieces' files go, and it is judged.
void BatchDriver::Impl::SettleChunkedRow(RunningRow& chunked_row) {
  ConversionRow& row = chunked_row.on_thread->row;
  // Its pieces were ended as a whole row's encoder is: what they left is cut short.
  if (caller_context.BatchIsEnding()) row.encoder_cut_short = true;
  DeletePieceFiles(row);
  DeletePieceLogs(*chunked_row.chunked);
  EndRow(chunked_row.on_thread->context, row);
}

// On the window thread, as a piece's end is taken. The first piece that fails makes the row's
// failure, with its log as the row's; the others are ended at once. Once every piece has ended
// well the chunks' frames are checked (a wrong chunk converts once more) and the join waits for
// an encoder. True when the row has been settled.
bool BatchDriver::Impl::PieceEnded(RunningRow& chunked_row, RowPiece& piece) {
  ConversionRow& row = chunked_row.on_thread->row;
  ChunkedRow& chunked = *chunked_row.chunked;
  piece.run->Join();
  piece.stage = RowPiece::Stage::Ended;
  ConversionRow& own = piece.run->row;
  piece.failed_without_frames = false;
  if (own.failure.empty() && !caller_context.BatchIsEnding()) KeepPiece(row, chunked, piece);
  if (!own.failure.empty() && !chunked.ending.given_up && !caller_context.BatchIsEnding()) {
    if (piece.chunk && piece.number > 0 && OwnFramesWritten(piece) == 0) {
      piece.failed_without_frames = true;
    } else {
      GiveUpPieces(chunked_row, piece);
    }
  }
  return PiecesEnded(chunked_row);
}

// Once no piece runs: a row that failed or is ending is settled; one whose pieces have all ended
// well has its chunks checked and waits for its join. True when the row has been settled.
bool BatchDriver::Impl::PiecesEnded(RunningRow& chunked_row) {
  ConversionRow& row = chunked_row.on_thread->row;
  ChunkedRow& chunked = *chunked_row.chunked;
  if (chunked.AnyRunning()) return false;
  if (!row.failure.empty() || caller_context.BatchIsEnding()) {
    SettleChunkedRow(chunked_row);
    return true;
  }
  if (!chunked.AllEnded()) return false;
  const ChunkFrames frames = CheckChunkFrames(chunked);
  // A chunk that failed without frames fails the row unless the picture ended before it: its
  // own failure is then the row's.
  for (RowPiece& failed : chunked.pieces) {
    if (failed.failed_without_frames && frames.joined.empty()) {
      GiveUpPieces(chunked_row, failed);
      SettleChunkedRow(chunked_row);
      return true;
    }
  }
  for (const int number : frames.wrong) {
    RowPiece& wrong = chunked.pieces[static_cast<std::size_t>(number)];
    if (wrong.runs >= 2) {
      row.RecordFailure(kPiecesDoNotFit);
      SettleChunkedRow(chunked_row);
      return true;
    }
    wrong.stage = RowPiece::Stage::Waiting;
  }
  if (!frames.wrong.empty()) return false;
  const PieceFiles files(row.output->Folder(), row.output->Temporary().Token());
  std::vector<std::string> own_frames;
  for (const int number : frames.joined) own_frames.push_back(files.OwnFramesName(number));
  GuardRow(row, [&] {
    if (!WriteFileAtomically(files.Folder() + files.ListName(), ChunkListText(own_frames))) {
      row.RecordFailure(kCannotConvert);
    }
  });
  if (!row.failure.empty()) {
    SettleChunkedRow(chunked_row);
    return true;
  }
  chunked.join_inputs = JoinInputsOf(chunked, frames, files);
  DeletePieceLogs(chunked);
  chunked_row.on_thread->context.SetProgressPosition(row, chunked.duration_seconds);
  chunked.join = ChunkedRow::Join::Waiting;
  return false;
}

// Shows the news in the order it came. True when a row has ended: there is room for the next.
bool BatchDriver::Impl::TakeNews(RowMailbox& row_mailbox, std::vector<RunningRow>& on_threads,
                                 std::vector<BatchRowProgress>& bar) {
  bool ended = false;
  for (const RowNews& news : row_mailbox.Take()) {
    const auto it = std::find_if(
        on_threads.begin(), on_threads.end(),
        [&news](const RunningRow& row) { return row.on_thread->row.index == news.row; });
    // What an ended row's judging still posted counts no more.
    if (it == on_threads.end()) continue;
    BatchRowProgress& counted = bar[it->place];
    if (news.piece >= 0 && it->chunked &&
        static_cast<std::size_t>(news.piece) < it->chunked->pieces.size()) {
      RowPiece& piece = it->chunked->pieces[static_cast<std::size_t>(news.piece)];
      if (news.ended) {
        ended = true;
        if (PieceEnded(*it, piece)) {
          counted.ended = true;
          on_threads.erase(it);
        }
      } else {
        piece.progress = news.progress;
        counted.progress = ChunkedProgress(*it->chunked);
        caller.ShowRowProgress(news.row, counted.progress);
      }
    } else if (news.piece >= 0) {
      continue;
    } else if (news.ended) {
      it->on_thread->Join();
      if (it->chunked) {
        DeletePieceFiles(it->on_thread->row);
        DeletePieceLogs(*it->chunked);
      }
      EndRow(it->on_thread->context, it->on_thread->row);
      counted.ended = true;
      on_threads.erase(it);
      ended = true;
    } else {
      counted.progress = news.progress;
      caller.ShowRowProgress(news.row, news.progress);
    }
    caller.ShowProgress(BatchBar(bar));
  }
  return ended;
}

}  // namespace skellivar
