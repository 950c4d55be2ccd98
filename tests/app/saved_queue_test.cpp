// The queue a window program keeps between runs: what comes back, what is set aside, and that
// the model writes every change at once.
#include "app/saved_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window_model.h"
#include "encoder_fixture.h"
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
  // The last number of a result is its part count: 3 for the file converted in parts, 0 for rows
  // that were not converted. The log lines hold a backslash, an empty line and real line breaks;
  // the last one is a backslash followed by the letter n, which must come back as those two
  // characters.
  return {
      {"/clips/ready \xC3\xBC.mp4", "1.5 KB", {RowState::Ready, "", {}, 0}},
      {"/clips/converted.mkv", "3 GB", {RowState::Converted, "", {}, 1}},
      {"/clips/in parts.mov", "4,5 GB", {RowState::Converted, "", {}, 3}},
      {"C:\\clips\\tab\there.avi",
       " bytes",
       {RowState::Failed,
        "Invalid data found when processing input",
        {"line with a \\ backslash", "", "cr\r and lf\n and tab\t", "\\n is not a break"},
        0}},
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

// Builds the file format by hand: a header with the version, one line for each row, and "end". A
// row has five fields parted by tabs, here path, size, state, part count and an empty last field,
// which is why the line ends in a tab. A count of 0 gives just the header and "end".
std::string ManyRows(std::size_t count) {
  std::string text = "Skellivar queue 1\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "/c/" + std::to_string(i) + "\t1 KB\tready\t0\t\n";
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
  // A valid text to damage. Taking off its last 4 characters removes "end" and its line break, so
  // every row is still whole and only the missing end shows that the file was cut.
  const std::string good = SavedQueueText(QueueOf(EveryKindOfRow()));
  const BadFile cases[] = {
      {"empty", ""},
      {"corrupt", "\x89PNG\r\n\x1a\n not a queue at all"},
      {"another version", "Skellivar queue 2\n/c/a.mp4\t1 KB\tready\t0\t\nend\n"},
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
    // A new folder for each case, so that a .bad file from the case before cannot satisfy the
    // checks.
    ScratchFolder scratch;
    const std::string path = scratch / "queue.txt";
    WriteBytes(path, bad.content);
    const SavedQueue saved(path);
    const RestoredQueue restored = saved.Restore();
    EXPECT_TRUE(restored.rows.empty());
    EXPECT_EQ(restored.message,
              "The saved queue could not be read and was set aside as " + path + ".bad.");
    EXPECT_FALSE(FileExists(path));
    // Setting aside must keep the bytes as they were, whatever they are.
    EXPECT_EQ(ReadFileText(path + ".bad"), bad.content);
    // The first restore moved the file away, so this one finds none and behaves like a first
    // start.
    const RestoredQueue again = saved.Restore();
    EXPECT_EQ(again.message, "") << "told once";
  }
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

// One run of a window program: a model keeping its queue in `saved_queue`, converting with the
// encoder double.
class ProgramRun {
 public:
  // The view's output folder is set after the model is built, which is early enough because no
  // test converts before the constructor has returned. Converted files go to the folder that also
  // holds the sources.
  ProgramRun(const test_support::EncoderFixture& encoder, const std::string& saved_queue)
      : model(
            view, [] { return CompletionOptions{.play_sound = false}; }, nullptr,
            Seams(encoder, saved_queue)) {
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
  // Static because it runs in the initializer list, before the model exists.
  static AppSeams Seams(const test_support::EncoderFixture& encoder,
                        const std::string& saved_queue) {
    AppSeams seams;
    // A finished batch must neither switch off the machine that runs the tests nor play a sound.
    seams.engine.power_off = [](unsigned) { return false; };
    seams.engine.play_sound = [](const std::string&) {};
    seams.config.app_folder = encoder.app_folder();
    seams.config.log_path = encoder.log_path();
    seams.config.lock_path = encoder.app_folder() + "batch.lock";
    // One conversion at a time makes the saved states predictable: while the first row converts,
    // the second is still ready.
    seams.config.automatic_files_at_once = 1;
    seams.config.state_folder = encoder.app_folder() + "state";
    seams.saved_queue = saved_queue;
    return seams;
  }
};

// Two runs share one file. The first adds three sources, removes one and converts the rest; the
// second restores what the first left behind.
TEST(SavedQueueModelTest, EveryChangeIsSavedAtOnceAndTheNextRunRestoresIt) {
  test_support::SavedSettingsSandbox settings;
  test_support::EncoderFixture encoder;
  const std::string saved_queue = encoder.app_folder() + "queue.txt";
  std::vector<std::string> sources;
  for (const char* name : {"a.mp4", "b.mkv", "c.avi"}) {
    sources.push_back(encoder.app_folder() + name);
    WriteBytes(sources.back(), "not really a video");
  }
  {
    ProgramRun first(encoder, saved_queue);
    EXPECT_EQ(first.model.RestoreQueue(), "");
    first.model.AddFiles(sources);
    EXPECT_EQ(first.SavedStates(saved_queue).size(), 3u);
    // Takes out b.mkv, so a.mp4 and c.avi remain, and c.avi moves up to row 1.
    first.model.RemoveRows({1});
    EXPECT_EQ(first.SavedStates(saved_queue).size(), 2u);
    // The row being converted is on the disk as such while it runs.
    std::vector<std::vector<RowState>> saved_while_converting;
    // Called by the view during the batch. Reading the file at this point proves that the
    // Converting state was written before the view was told of it.
    first.view.on_result = [&](int row) {
      if (first.model.Queue().Row(row).result.state == RowState::Converting) {
        saved_while_converting.push_back(first.SavedStates(saved_queue));
      }
    };
    EXPECT_EQ(first.model.Convert(), BatchResult::Finished);
    // One entry for each of the two rows. The assertion also guards the index used next.
    ASSERT_EQ(saved_while_converting.size(), 2u);
    EXPECT_EQ(saved_while_converting[0],
              (std::vector<RowState>{RowState::Converting, RowState::Ready}));
    EXPECT_EQ(first.SavedStates(saved_queue),
              (std::vector<RowState>{RowState::Converted, RowState::Converted}));
  }
  // The first run has left its scope, so its model is gone before this one starts, as with two
  // programs run one after the other.
  ProgramRun next(encoder, saved_queue);
  next.model.AddFiles({sources[0]});  // queued before the restore: kept once
  EXPECT_EQ(next.model.RestoreQueue(), "");
  // The file holds a.mp4 and c.avi, and a.mp4 is queued already: 1 row plus 1 new one makes 2,
  // with c.avi at row 1.
  ASSERT_EQ(next.model.Queue().Count(), 2);
  EXPECT_EQ(next.model.Queue().Row(1).path, sources[2]);
  EXPECT_EQ(next.model.Queue().Row(1).Status(), "Converted");
  // The view is told to show from row 1, the first row the restore added.
  EXPECT_EQ(next.view.shown_from.back(), 1);
  next.model.ClearAll();
  EXPECT_TRUE(next.SavedStates(saved_queue).empty());
  // Clearing writes an empty queue and does not delete the file.
  EXPECT_TRUE(FileExists(saved_queue));
}

// The console program and most tests keep the queue in memory only.
TEST(SavedQueueModelTest, WithoutAFileNothingIsWrittenOrRestored) {
  test_support::EncoderFixture encoder;
  // An empty path for the saved queue turns saving off.
  ProgramRun run(encoder, "");
  run.model.AddFiles({encoder.app_folder() + "a.mp4"});
  EXPECT_EQ(run.model.RestoreQueue(), "");
  EXPECT_EQ(run.model.Queue().Count(), 1);
  // Nor may the model fall back to the usual file name in the state folder.
  EXPECT_FALSE(std::filesystem::exists(test_support::U8Path(encoder.app_folder() + "state") /
                                       kSavedQueueFileName));
}

}  // namespace
}  // namespace skellivar
