// A window program killed as kill -9 does in the middle of a batch, with the real encoder, and
// started again over the queue and records it left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_model.h"
#include "app/saved_queue.h"
#include "encoder_fixture.h"
#include "running_programs.h"
#include "saved_settings_sandbox.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"
#include "test_child.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;
using test_support::U8Path;

// Generous: under Wine a start alone takes seconds.
constexpr auto kLimit = std::chrono::milliseconds(120s);

// Drops what the model shows and gives fixed answers, so that nothing but the test's folder and
// callback can affect the run. The folder stays as the test set it, because SetOutputFolderText is
// ignored.
class QuietView : public MainWindowView {
 public:
  void ShowRowsFrom(int) override {}
  void ShowRowResult(int row) override {
    if (on_result) on_result(row);
  }
  void ScrollRowIntoView(int) override {}
  std::string OutputFolderText() override { return output_folder; }
  void SetOutputFolderText(const std::string&) override {}
  int PresetIndex() override { return 0; }
  void SetPresetIndex(int) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
  void SetButtonEnabled(BatchButton, bool) override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  void ShowBatchStatus(const std::string&) override {}
  void ShowDesktopProgress(const DesktopProgress&) override {}
  void SetWindowTitle(const std::string&) override {}
  bool WindowActive() override { return true; }
  void NotifyBatchEnded(const std::string&) override {}
  // Always yes, so that no question the model puts can hold the batch back.
  bool AskToGoOn(const std::string&, const std::string&) override { return true; }
  void ProcessMessages() override {}
  bool Quitting() override { return false; }
  void ShowPowerOffCountdown(int) override {}
  bool PowerOffCountdownCancelled() override { return false; }
  void ClosePowerOffCountdown() override {}

  std::string output_folder;
  std::function<void(int row)> on_result;
};

// The places one program run uses, all in the test's own folder; the encoder is the build's own,
// linked (or copied) in, so that it is this test's alone to look for.
class ProgramPlaces {
 public:
  ProgramPlaces() {
    // The folders come first: neither the link nor the copy below creates the folder it writes
    // into.
    for (const std::string& folder : {EncoderFolder(), Sources(), Out(), State()}) {
      std::filesystem::create_directories(U8Path(folder));
    }
    const std::string build_encoder = EncoderPathIn(AppFolder());
    std::error_code error;
    // The overload with an error code does not throw, since a hard link can fail for ordinary
    // reasons, such as a scratch folder on another volume. The copy that follows has no such
    // overload, so its failure does throw and ends the test.
    std::filesystem::create_hard_link(U8Path(build_encoder), U8Path(Encoder()), error);
    if (error) std::filesystem::copy_file(U8Path(build_encoder), U8Path(Encoder()));
  }

  // A clip the build made (tests/support/sources.cmake), as the source `name`.
  std::string Source(const std::string& name, const std::string& clip) const {
    const std::string path = Sources() + name;
    // copy_file throws if the target exists, so each `name` can be used once per ProgramPlaces.
    std::filesystem::copy_file(U8Path(AppFolder() + "sources" + kPathDelimiter + clip),
                               U8Path(path));
    return path;
  }

  // The folders for the app, sources and output end in a delimiter, so a file name can be appended
  // directly. State() does not, and needs one first.
  std::string App() const { return scratch_ / "app" + kPathDelimiter; }
  std::string EncoderFolder() const { return EncoderFolderIn(App()); }
  std::string Encoder() const { return EncoderPathIn(App()); }
  std::string Sources() const { return scratch_ / "in" + kPathDelimiter; }
  std::string Out() const { return scratch_ / "out" + kPathDelimiter; }
  std::string State() const { return scratch_ / "state"; }
  std::string Lock() const { return scratch_ / "batch.lock"; }
  std::string Log() const { return scratch_ / "conversion.log"; }
  std::string SavedQueuePath() const { return scratch_ / "queue.txt"; }

  // Uses the same paths that the killed program is given as arguments, so that the model finds the
  // queue and records it left. The power-off seam answers false and does nothing.
  AppSeams Seams() const {
    AppSeams seams;
    seams.engine.power_off = [](unsigned) { return false; };
    seams.engine.play_sound = [](const std::string&) {};
    seams.config.app_folder = App();
    seams.config.state_folder = State();
    seams.config.lock_path = Lock();
    seams.config.log_path = Log();
    seams.saved_queue_path = SavedQueuePath();
    return seams;
  }

 private:
  test_support::ScratchFolder scratch_;
};

// Gives nullopt for a text that does not parse or has too few rows. An empty optional equals no
// state, so the caller's wait simply looks again.
std::optional<RowState> SavedState(const std::string& saved_queue, std::size_t row) {
  const auto rows = ParseSavedQueue(ReadFileText(saved_queue));
  if (!rows || rows->size() <= row) return std::nullopt;
  return (*rows)[row].result.state;
}

TEST(InterruptedBatchTest, NextStartShowsTheRowInterruptedAndConvertsOnlyWhatIsNotDone) {
  // Declared first and so destroyed last, after the model and the places that are used under it.
  test_support::SavedSettingsSandbox settings;
  const ProgramPlaces places;
  const std::vector<std::string> sources = {places.Source("a.mp4", "clip-1.mp4"),
                                            places.Source("b.mp4", "clip-120.mp4"),
                                            places.Source("c.mp4", "clip-1.mp4")};
  const std::string first_output = places.Out() + "Converted-a.avi";
  std::string second_rows_file;
  std::int64_t seen_size = 0;
  {
    // The child takes these by position: app folder, output folder, state, lock, log and saved
    // queue, then the sources in row order. The first two go without their trailing delimiter.
    std::vector<std::string> arguments = {places.App().substr(0, places.App().size() - 1),
                                          places.Out().substr(0, places.Out().size() - 1),
                                          places.State(),
                                          places.Lock(),
                                          places.Log(),
                                          places.SavedQueuePath()};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    test_support::TestChild program(test_support::HelperProgram("app_queue_child"), arguments);
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
          // Both states are needed for the kill to land between a finished row and an unfinished
          // one.
          if (SavedState(places.SavedQueuePath(), 0) != RowState::Converted ||
              SavedState(places.SavedQueuePath(), 1) != RowState::Converting) {
            return false;
          }
          const auto parts = test_support::FirstPartsBeingWritten(places.Out());
          if (parts.size() != 1) return false;
          // Growth takes at least two looks at the same file, the earlier with a size above zero.
          // Sizes of 0, 4096 and 8192 give no, no and yes: on the second look the size remembered
          // is still 0. This proves that the encoder is really writing, not just that a file was
          // created.
          const bool grew =
              parts[0].first == second_rows_file && parts[0].second > seen_size && seen_size > 0;
          // Stored after the comparison, or each look would compare the file with itself. The name
          // outlives the block, and is used later to check that the partial file is gone.
          second_rows_file = parts[0].first;
          seen_size = parts[0].second;
          return grew;
        },
        kLimit))
        << "the second row's output was not seen growing after the first row";
  }  // killed through its own handle, as kill -9 does
  // The encoder is a process of its own and may outlast the program for a moment. The checks below
  // need it gone, as it could still be writing to the output folder.
  ASSERT_TRUE(test_support::WaitUntil(
      [&] { return !test_support::ProgramRunsFrom(places.Encoder()); }, kLimit))
      << "the encoder outlived the program";
  ASSERT_TRUE(FileExists(first_output));
  // Time and size are taken before the second run starts; converting the first row again would
  // change the time even if the size came out the same.
  const auto first_output_time = std::filesystem::last_write_time(U8Path(first_output));
  const std::int64_t first_output_size = FileSizeOf(first_output);

  QuietView view;
  view.output_folder = places.Out();
  // KeptBetweenRuns goes with the saved queue path in the seams. One file at a time makes the
  // order of the rows predictable for the check on `converted_rows`.
  MainWindowModel model(
      view, [] { return CompletionOptions{.play_sound = false}; },
      [] { return ConversionChoices{.files_at_once = 1}; }, QueueLife::KeptBetweenRuns,
      places.Seams());
  EXPECT_EQ(model.RestoreQueue(), "");

  ASSERT_EQ(model.Queue().Count(), 3);
  EXPECT_EQ(model.Queue().Row(0).Status(), "Converted");
  // The saved queue said Converting for this row. Restoring turns that into Interrupted and takes
  // the partial output away before any new batch starts.
  EXPECT_EQ(model.Queue().Row(1).Status(), "Interrupted");
  EXPECT_FALSE(FileExists(second_rows_file)) << "the cut-short output is left";
  EXPECT_TRUE(FileExists(first_output));
  std::vector<int> converted_rows;
  // Set only after the restore, so that it sees the new batch alone. A row is reported for its
  // other states too, and the test on Converting keeps just the starts.
  view.on_result = [&](int row) {
    if (model.Queue().Row(row).result.state == RowState::Converting) converted_rows.push_back(row);
  };
  EXPECT_EQ(model.Convert(), BatchResult::Finished);

  // Rows count from 0, so these are b and c: the interrupted row is done again from the start and
  // the waiting one for the first time.
  EXPECT_EQ(converted_rows, (std::vector<int>{1, 2}));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(model.Queue().Row(row).Status(), "Converted") << row;
  EXPECT_EQ(std::filesystem::last_write_time(U8Path(first_output)), first_output_time);
  EXPECT_EQ(FileSizeOf(first_output), first_output_size);
  EXPECT_GT(FileSizeOf(places.Out() + "Converted-b.avi"), 0);
  EXPECT_GT(FileSizeOf(places.Out() + "Converted-c.avi"), 0);
  // Finished outputs have their final names, so nothing may still look like a part being written.
  EXPECT_TRUE(test_support::FirstPartsBeingWritten(places.Out()).empty());
}

}  // namespace
}  // namespace skellivar
