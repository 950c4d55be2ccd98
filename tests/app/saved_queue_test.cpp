// The queue a window program keeps between runs: what comes back, what is set aside, how often
// it is written, the one writer of a state folder's queue, and that the model writes every
// change.
#include "app/saved_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_model.h"
#include "encoder_fixture.h"
#include "engine/chunk_plan.h"
#include "engine/kept_pieces.h"
#include "engine/output_files.h"
#include "fake_view.h"
#include "saved_settings_sandbox.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"

namespace skellivar {
namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

// Every state a row can be saved in, with texts that need escaping.
std::vector<QueueRow> EveryKindOfRow() {
  return {
      {"/clips/ready \xC3\xBC.mp4", "1.5 KB", {RowState::Ready, "", {}, 0}},
      {"/clips/converted.mkv", "3 GB", {RowState::Converted, "", {}, 1}},
      {"/clips/in parts.mov", "4,5 GB", {RowState::Converted, "", {}, 3}},
      {"/clips/named.mov",
       "1 MB",
       {RowState::Converted,
        "",
        {},
        2,
        -1,
        "",
        {"/out/Converted-named part 1.avi", "/out/Converted-named\tpart 2.avi"}}},
      {"C:\\clips\\tab\there.avi",
       " bytes",
       {RowState::Failed,
        "Invalid data found when processing input",
        {},
        0,
        -1,
        "C:\\temp\\log\twith a tab\r\n and \\n.txt"}},
      {"/clips/stopped.webm", "-1 bytes", {RowState::Stopped, "", {}, 0}},
      {"/clips/interrupted.wmv", "1 MB", {RowState::Interrupted, "", {}, 0}},
      {"/clips/skipped.flv", "2 KB", {RowState::Skipped, "", {}, 0}},
  };
}

// AddKept takes whole rows with their results, so a test can have a queue in any state without
// converting anything.
FileQueue QueueOf(const std::vector<QueueRow>& rows) {
  FileQueue queue;
  queue.AddKept(rows);
  return queue;
}

TEST(SavedQueueTest, EveryKindOfResultComesBackAsItWasSaved) {
  ScratchFolder scratch;
  const SavedQueue saved(scratch / "queue.txt");
  const std::vector<QueueRow> rows = EveryKindOfRow();
  ASSERT_TRUE(saved.Save(QueueOf(rows)));
  const RestoredQueue restored = saved.Restore();
  EXPECT_EQ(restored.message, "");
  // An assertion, not an expectation, because the loop below indexes the restored rows by the
  // saved ones.
  ASSERT_EQ(restored.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].path);
    EXPECT_EQ(restored.rows[i].path, rows[i].path);
    EXPECT_EQ(restored.rows[i].size_text, rows[i].size_text);
    EXPECT_EQ(restored.rows[i].result, rows[i].result);
  }
  // An empty queue is saved too: the next start shows none.
  ASSERT_TRUE(saved.Save(FileQueue{}));
  EXPECT_TRUE(saved.Restore().rows.empty());
}

// The program ended while the row was converting: its conversion did not finish.
TEST(SavedQueueTest, ARowSavedAsConvertingComesBackInterrupted) {
  ScratchFolder scratch;
  const SavedQueue saved(scratch / "queue.txt");
  // The converted row beside it shows that only the unfinished state is changed on the way back.
  ASSERT_TRUE(saved.Save(QueueOf({{"/clips/a.mp4", "1 KB", {RowState::Converted, "", {}, 1}},
                                  {"/clips/b.mp4", "1 KB", {RowState::Converting, "", {}, 0}}})));
  const RestoredQueue restored = saved.Restore();
  ASSERT_EQ(restored.rows.size(), 2u);
  EXPECT_EQ(restored.rows[0].result.state, RowState::Converted);
  EXPECT_EQ(restored.rows[1].result.state, RowState::Interrupted);
  EXPECT_EQ(restored.rows[1].Status(), "Interrupted");
}

// A missing file is what a first start finds, so it must not be reported like an unreadable one.
TEST(SavedQueueTest, NoSavedQueueIsAnEmptyOneWithoutAMessage) {
  ScratchFolder scratch;
  const RestoredQueue restored = SavedQueue(scratch / "queue.txt").Restore();
  EXPECT_TRUE(restored.rows.empty());
  EXPECT_EQ(restored.message, "");
}

std::string ManyRows(std::size_t count) {
  std::string text = "Skellivar queue 2\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "/c/" + std::to_string(i) + "\t1 KB\tready\t0\t\t\n";
  }
  return text + "end\n";
}

// The name is only for the failure trace; the content is written to the file byte for byte.
struct BadFile {
  const char* name;
  std::string content;
};

// What another program, a disk fault or a later version may leave: set aside once, an empty
// queue, and the file kept for a person to look at.
TEST(SavedQueueTest, AFileThatIsNoQueueOfOursIsSetAsideOnceAndTheQueueStartsEmpty) {
  const std::string good = SavedQueueText(QueueOf(EveryKindOfRow()));
  const BadFile cases[] = {
      {"empty", ""},
      {"corrupt", "\x89PNG\r\n\x1a\n not a queue at all"},
      {"another version", "Skellivar queue 99\n/c/a.mp4\t1 KB\tready\t0\t\t\nend\n"},
      {"log lines in this version",
       "Skellivar queue 2\n/c/a.mp4\t1 KB\tfailed\t0\tBad\t/tmp/log\ta line\nend\n"},
      {"no log place in this version", "Skellivar queue 2\n/c/a.mp4\t1 KB\tready\t0\t\nend\n"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"without its last line", good.substr(0, good.size() - 4)},
      {"something after the end", good + "/c/late.mp4\t1 KB\tready\t0\t\n"},
      {"an unknown state", "Skellivar queue 1\n/c/a.mp4\t1 KB\tdone\t0\t\nend\n"},
      {"a broken escape", "Skellivar queue 1\n/c/a\\x.mp4\t1 KB\tready\t0\t\nend\n"},
      {"too few fields", "Skellivar queue 1\n/c/a.mp4\t1 KB\tready\nend\n"},
      {"a part count that is no number",
       "Skellivar queue 1\n/c/a.mp4\t1 KB\tconverted\t-1\t\nend\n"},
      {"an empty path", "Skellivar queue 1\n\t1 KB\tready\t0\t\nend\n"},
      {"more rows than any queue", ManyRows(kMostSavedQueueRows + 1)},
  };
  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    ScratchFolder scratch;
    const std::string path = scratch / "queue.txt";
    WriteBytes(path, bad.content);
    const SavedQueue saved(path);
    const RestoredQueue restored = saved.Restore();
    EXPECT_TRUE(restored.rows.empty());
    EXPECT_EQ(restored.message,
              "The saved queue could not be read and was set aside as " + path + ".bad.");
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ReadFileText(path + ".bad"), bad.content);
    const RestoredQueue again = saved.Restore();
    EXPECT_EQ(again.message, "") << "told once";
  }
}

// A queue the first version saved kept a failed row's last log lines: they come back, and the
// queue is written again without them.
TEST(SavedQueueTest, AQueueOfTheFirstVersionComesBackWithItsLogLines) {
  ScratchFolder scratch;
  const std::string path = scratch / "queue.txt";
  WriteBytes(path,
             "Skellivar queue 1\n/c/a.mp4\t1 KB\tfailed\t0\tBad input\tfirst\\tline\tlast\n"
             "/c/b.mp4\t2 KB\tconverted\t1\t\nend\n");
  const RestoredQueue restored = SavedQueue(path).Restore();
  EXPECT_EQ(restored.message, "");
  ASSERT_EQ(restored.rows.size(), 2u);
  EXPECT_EQ(restored.rows[0].result,
            (RowResult{RowState::Failed, "Bad input", {"first\tline", "last"}, 0}));
  EXPECT_EQ(restored.rows[1].result, (RowResult{RowState::Converted, "", {}, 1}));
  EXPECT_EQ(SavedQueueText(QueueOf(restored.rows)).find("first"), std::string::npos);
}

// Tests both limits: exactly kMostSavedQueueRows rows are accepted here, while the table above has
// one row more refused. The size limit is passed by a single byte.
TEST(SavedQueueTest, AHugeFileIsSetAsideUnreadAndAQueueAtTheBoundsIsRead) {
  ScratchFolder scratch;
  const std::string path = scratch / "queue.txt";
  WriteBytes(path, ManyRows(kMostSavedQueueRows));
  EXPECT_EQ(SavedQueue(path).Restore().rows.size(), kMostSavedQueueRows);

  WriteBytes(path, "Skellivar queue 1\n");
  // Growing the file in place spares the test from building a text of that size in memory.
  std::filesystem::resize_file(test_support::U8Path(path),
                               static_cast<std::uintmax_t>(kMostSavedQueueBytes) + 1);
  const RestoredQueue restored = SavedQueue(path).Restore();
  EXPECT_TRUE(restored.rows.empty());
  EXPECT_NE(restored.message, "");
  EXPECT_TRUE(FileExists(path + ".bad"));
}

// The writes a keeper makes, counted, and the clock it goes by, moved by the test.
struct CountedWrites {
  int writes = 0;
  std::int64_t bytes = 0;
  std::string last;
  std::chrono::steady_clock::time_point now{};
  QueueFileWriter Writer() {
    return [this](const std::string& path, const std::string& text) {
      ++writes;
      bytes += static_cast<std::int64_t>(text.size());
      last = text;
      return WriteFileAtomically(path, text);
    };
  }
  QueueClock Clock() {
    return [this] { return now; };
  }
};

using std::chrono::milliseconds;

TEST(QueueKeeperTest, WritesAtMostOnceASecondAndFlushesWhatWaits) {
  ScratchFolder scratch;
  CountedWrites counted;
  QueueKeeper keeper(scratch / "queue.txt", counted.Writer(), counted.Clock());
  FileQueue queue;
  queue.Add({"/c/a.mp4"});
  EXPECT_EQ(keeper.Changed(queue), std::nullopt) << "the first change is written at once";
  EXPECT_EQ(counted.writes, 1);

  counted.now += milliseconds(100);
  queue.Add({"/c/b.mp4"});
  EXPECT_EQ(keeper.Changed(queue), milliseconds(900));
  queue.Add({"/c/c.mp4"});
  EXPECT_EQ(keeper.Changed(queue), std::nullopt) << "the wait is asked for once";
  counted.now += milliseconds(400);  // a timer that fires early
  EXPECT_EQ(keeper.WriteWhenDue(queue), milliseconds(500));
  EXPECT_EQ(counted.writes, 1);
  counted.now += milliseconds(500);
  EXPECT_EQ(keeper.WriteWhenDue(queue), std::nullopt);
  EXPECT_EQ(counted.writes, 2);
  EXPECT_EQ(ParseSavedQueue(counted.last)->size(), 3u);
  EXPECT_EQ(keeper.WriteWhenDue(queue), std::nullopt);
  keeper.Flush(queue);
  EXPECT_EQ(counted.writes, 2) << "nothing changed since";

  queue.Remove({0});
  EXPECT_NE(keeper.Changed(queue), std::nullopt);
  keeper.Flush(queue);
  EXPECT_EQ(counted.writes, 3);
  EXPECT_EQ(ParseSavedQueue(ReadFileText(keeper.Path()))->size(), 2u);
}

// A queue of many rows is written no faster than kQueueBytesPerSecond.
TEST(QueueKeeperTest, ALargeQueueWaitsLongerBetweenWrites) {
  ScratchFolder scratch;
  CountedWrites counted;
  QueueKeeper keeper(scratch / "queue.txt", counted.Writer(), counted.Clock());
  FileQueue queue;
  std::vector<std::string> paths;
  for (int i = 0; i < 20000; ++i) paths.push_back("/videos/holiday/clip " + std::to_string(i));
  queue.Add(paths);
  keeper.Changed(queue);
  const std::optional<milliseconds> wait = keeper.Changed(queue);
  ASSERT_NE(wait, std::nullopt);
  EXPECT_GE(*wait, milliseconds(counted.bytes * 1000 / kQueueBytesPerSecond - 1));
  EXPECT_GT(*wait, kQueueWriteSpacing);
}

QueueRow ReadyRow(const std::string& path) { return {path, "1 KB", {}}; }

std::vector<std::string> PathsOf(const std::vector<QueueRow>& rows) {
  std::vector<std::string> paths;
  for (const QueueRow& row : rows) paths.push_back(row.path);
  return paths;
}

// A second copy of the program saves beside the queue, in the first slot no copy holds; the next
// copy to hold the queue takes in the slots no copy holds, and only those.
TEST(QueueKeeperTest, ACopyThatCannotHoldTheQueueSavesASlotThatTheNextHolderTakesIn) {
  ScratchFolder scratch;
  const std::string path = scratch / "queue.txt";
  auto first = std::make_unique<QueueKeeper>(path);
  auto second = std::make_unique<QueueKeeper>(path);
  auto third = std::make_unique<QueueKeeper>(path);
  EXPECT_EQ(first->Path(), path);
  EXPECT_EQ(second->Path(), scratch / "queue-2.txt");
  EXPECT_EQ(third->Path(), scratch / "queue-3.txt");
  for (auto* keeper : {first.get(), second.get(), third.get()}) {
    EXPECT_TRUE(keeper->Restore().rows.empty());
    keeper->Changed(QueueOf({ReadyRow(keeper->Path() + ".mp4"), ReadyRow("/c/both.mp4")}));
  }
  first.reset();
  second.reset();

  // The second's slot is free again: a new copy takes it over, rows and all.
  auto fourth = std::make_unique<QueueKeeper>(path);
  EXPECT_EQ(fourth->Path(), path);
  const RestoredQueue restored = fourth->Restore();
  EXPECT_EQ(restored.message, "");
  EXPECT_EQ(PathsOf(restored.rows),
            (std::vector<std::string>{path + ".mp4", "/c/both.mp4", scratch / "queue-2.txt.mp4"}));
  EXPECT_FALSE(FileExists(scratch / "queue-2.txt"));
  EXPECT_EQ(PathsOf(*ParseSavedQueue(ReadFileText(path))), PathsOf(restored.rows));
  EXPECT_TRUE(FileExists(scratch / "queue-3.txt")) << "its copy still runs";

  third.reset();
  fourth.reset();
  const RestoredQueue last = QueueKeeper(path).Restore();
  EXPECT_EQ(last.rows.size(), 4u);
  EXPECT_FALSE(FileExists(scratch / "queue-3.txt"));
}

TEST(QueueKeeperTest, AFolderAtTheQueuesPathIsToldAndNeverWritten) {
  ScratchFolder scratch;
  const std::string path = scratch / "queue.txt";
  ASSERT_TRUE(ForceDirectories(path));
  CountedWrites counted;
  QueueKeeper keeper(path, counted.Writer(), counted.Clock());
  const RestoredQueue restored = keeper.Restore();
  EXPECT_TRUE(restored.rows.empty());
  EXPECT_EQ(restored.message, "The queue cannot be saved: " + path + " is not a file.");
  keeper.Changed(QueueOf({ReadyRow("/c/a.mp4")}));
  keeper.Flush(QueueOf({ReadyRow("/c/a.mp4")}));
  EXPECT_EQ(counted.writes, 0);
  EXPECT_TRUE(DirectoryExists(path));
}

// One run of a window program: a model keeping its queue in `saved_queue` (empty: in memory
// only, as the console program's), converting with the encoder double.
class ProgramRun {
 public:
  ProgramRun(const test_support::EncoderFixture& encoder, const std::string& saved_queue,
             QueueClock clock = {}, QueueFileWriter write = {}, int at_once = 1)
      : model(
            view, [] { return CompletionOptions{.play_sound = false}; }, nullptr,
            saved_queue.empty() ? QueueLife::InMemory : QueueLife::KeptBetweenRuns,
            Seams(encoder, saved_queue, std::move(clock), std::move(write), at_once)) {
    view.output_folder = encoder.app_folder();
  }

  // Reads the file afresh instead of asking the model, so it shows what a program started at this
  // moment would find. A text that does not parse gives an empty list, as an empty queue does.
  std::vector<RowState> SavedStates(const std::string& saved_queue) const {
    std::vector<RowState> states;
    const auto rows = ParseSavedQueue(ReadFileText(saved_queue));
    if (!rows) return {};
    for (const QueueRow& row : *rows) states.push_back(row.result.state);
    return states;
  }

  // Must stay above the model: members are built in the order of their declaration, and the
  // model's constructor is handed this view.
  test_support::FakeView view;
  MainWindowModel model;

 private:
  static AppSeams Seams(const test_support::EncoderFixture& encoder, const std::string& saved_queue,
                        QueueClock clock, QueueFileWriter write, int at_once) {
    AppSeams seams;
    seams.engine.power_off = [](unsigned) { return false; };
    seams.engine.play_sound = [](const std::string&) {};
    seams.config.app_folder = encoder.app_folder();
    seams.config.log_path = encoder.log_path();
    seams.config.lock_path = encoder.app_folder() + "batch.lock";
    seams.config.knobs.automatic_files_at_once = at_once;
    seams.config.state_folder = encoder.app_folder() + "state";
    seams.saved_queue_path = saved_queue;
    seams.clock = std::move(clock);
    seams.write_queue = std::move(write);
    return seams;
  }
};

// A row the last run left converting whose source still has pieces kept (as a killed run of a
// film cut in chunks leaves them) reads how much of it is kept; one without reads "Interrupted".
// Removing the row forgets its pieces: their files and their record go.
TEST(SavedQueueModelTest, AnInterruptedRowWithKeptPiecesReadsTheKeptShareUntilRemoved) {
  test_support::SavedSettingsSandbox settings;
  test_support::EncoderFixture encoder;
  const std::string saved_queue = encoder.app_folder() + "queue.txt";
  const std::string kept_source = encoder.app_folder() + "film.mp4";
  const std::string other_source = encoder.app_folder() + "other.mp4";
  WriteBytes(kept_source, "not really a video");
  WriteBytes(other_source, "not really a video");
  ASSERT_TRUE(WriteFileAtomically(
      saved_queue,
      SavedQueueText(QueueOf({{kept_source, "1 KB", {RowState::Converting, "", {}, 0}},
                              {other_source, "1 KB", {RowState::Converting, "", {}, 0}}}))));
  KeptPieces store(encoder.app_folder() + "state");
  const std::vector<ChunkRange> plan = PlanChunks(60, 24.0, 2);
  const std::optional<KeptRowKey> key =
      KeyOfRow(kept_source, 0, encoder.encoder_path(), encoder.app_folder());
  ASSERT_TRUE(key);
  ASSERT_TRUE(store.Resume(*key, plan, 60 * kOutputFramesPerSecond));
  const std::string token = RowToken(0, 3);
  const std::string chunk =
      encoder.app_folder() + PieceFiles(encoder.app_folder(), token).OwnFramesName(0);
  WriteBytes(chunk, "frames");
  ASSERT_TRUE(store.KeepChunk(*key, 0, *plan[0].frames, chunk, token));

  ProgramRun run(encoder, saved_queue);
  EXPECT_EQ(run.model.RestoreQueue(), "");

  ASSERT_EQ(run.model.Queue().Count(), 2);
  EXPECT_EQ(run.model.Queue().Row(0).Status(), InterruptedKeptText(0.5));
  EXPECT_EQ(run.model.Queue().Row(1).Status(), "Interrupted");
  EXPECT_TRUE(FileExists(chunk)) << "the start's clean-up took the kept chunk";
  run.model.RemoveRows({0});
  EXPECT_FALSE(FileExists(chunk));
  EXPECT_EQ(store.ShareKept(kept_source), std::nullopt);
}

// A clock on which every look is a second after the one before.
QueueClock ASecondEachLook() {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  return [now] { return *now += std::chrono::seconds(1); };
}

// With a second between them, every change is written as it happens.
TEST(SavedQueueModelTest, EveryChangeIsSavedAndTheNextRunRestoresIt) {
  test_support::SavedSettingsSandbox settings;
  test_support::EncoderFixture encoder;
  const std::string saved_queue = encoder.app_folder() + "queue.txt";
  std::vector<std::string> sources;
  for (const char* name : {"a.mp4", "b.mkv", "c.avi"}) {
    sources.push_back(encoder.app_folder() + name);
    WriteBytes(sources.back(), "not really a video");
  }
  {
    ProgramRun first(encoder, saved_queue, ASecondEachLook());
    EXPECT_EQ(first.model.RestoreQueue(), "");
    first.model.AddFiles(sources);
    EXPECT_EQ(first.SavedStates(saved_queue).size(), 3u);
    first.model.RemoveRows({1});
    EXPECT_EQ(first.SavedStates(saved_queue).size(), 2u);
    // The row being converted is on the disk as such while it runs.
    std::vector<std::vector<RowState>> saved_while_converting;
    first.view.on_result = [&](int row) {
      if (first.model.Queue().Row(row).result.state == RowState::Converting) {
        saved_while_converting.push_back(first.SavedStates(saved_queue));
      }
    };
    EXPECT_EQ(first.model.Convert(), BatchResult::Finished);
    ASSERT_EQ(saved_while_converting.size(), 2u);
    EXPECT_EQ(saved_while_converting[0],
              (std::vector<RowState>{RowState::Converting, RowState::Ready}));
    EXPECT_EQ(first.SavedStates(saved_queue),
              (std::vector<RowState>{RowState::Converted, RowState::Converted}));
  }
  ProgramRun next(encoder, saved_queue, ASecondEachLook());
  next.model.AddFiles({sources[0]});  // queued before the restore: kept once
  EXPECT_EQ(next.model.RestoreQueue(), "");
  ASSERT_EQ(next.model.Queue().Count(), 2);
  EXPECT_EQ(next.model.Queue().Row(1).path, sources[2]);
  EXPECT_EQ(next.model.Queue().Row(1).Status(), "Converted");
  EXPECT_EQ(next.view.shown_from.back(), 1);
  next.model.ClearAll();
  EXPECT_TRUE(next.SavedStates(saved_queue).empty());
  EXPECT_TRUE(FileExists(saved_queue));
}

// Quick-failing rows several at once: the queue is written far less often than rows change, at
// most once a second after the first write, and small: a failed row keeps its reason and where its
// log is, never the log's lines.
TEST(SavedQueueModelTest, ALargeBatchWritesTheQueueSeldomAndWithoutLogLines) {
  test_support::SavedSettingsSandbox settings;
  test_support::EncoderFixture encoder;
  encoder.WriteScript(
      "err some encoder chatter\\n\nerr in.mp4: Invalid data found when processing input\\n\n"
      "exit 1");
  const std::string saved_queue = encoder.app_folder() + "queue.txt";
  constexpr int kRows = 120;
  std::vector<std::string> sources;
  for (int i = 0; i < kRows; ++i) {
    sources.push_back(encoder.app_folder() + "clip " + std::to_string(i) + ".mp4");
    WriteBytes(sources.back(), "");
  }
  CountedWrites counted;
  std::int64_t largest_write = 0;
  const QueueFileWriter count_writes = [&](const std::string& path, const std::string& text) {
    largest_write = std::max(largest_write, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(text.find("chatter"), std::string::npos);
    return counted.Writer()(path, text);
  };
  const auto started = std::chrono::steady_clock::now();
  {
    ProgramRun run(encoder, saved_queue, {}, count_writes, 4);
    EXPECT_EQ(run.model.RestoreQueue(), "");
    run.model.AddFiles(sources);
    int changes = 0;  // each row starts and ends, at least
    run.view.on_result = [&](int) { ++changes; };
    EXPECT_EQ(run.model.Convert(), BatchResult::Finished);
    EXPECT_GE(changes, 2 * kRows);
    EXPECT_EQ(run.model.Queue().Row(0).result.log_tail.empty(), false) << "shown while it runs";
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The restore, one a second, the timer's last and the batch's end.
  EXPECT_LE(counted.writes, static_cast<int>(seconds) + 3) << seconds << " s";
  const std::optional<std::vector<QueueRow>> saved = ParseSavedQueue(ReadFileText(saved_queue));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), static_cast<std::size_t>(kRows));
  // A row is its two paths and a few short fields, whatever the platform's paths are like.
  const std::size_t row_bytes = sources.back().size() + saved->back().result.log_path.size() + 100;
  EXPECT_LT(static_cast<std::size_t>(largest_write), kRows * row_bytes);
  for (const QueueRow& row : *saved) {
    EXPECT_EQ(row.Status(), "Error: Invalid data found when processing input");
    EXPECT_NE(row.result.log_path, "");
    EXPECT_TRUE(row.result.log_tail.empty());
  }
}

// The console program and most tests keep the queue in memory only.
TEST(SavedQueueModelTest, InMemoryNothingIsWrittenOrRestored) {
  test_support::EncoderFixture encoder;
  ProgramRun run(encoder, "");
  run.model.AddFiles({encoder.app_folder() + "a.mp4"});
  EXPECT_EQ(run.model.RestoreQueue(), "");
  EXPECT_EQ(run.model.Queue().Count(), 1);
  EXPECT_FALSE(std::filesystem::exists(test_support::U8Path(encoder.app_folder() + "state") /
                                       kSavedQueueFileName));
}

}  // namespace
}  // namespace skellivar
