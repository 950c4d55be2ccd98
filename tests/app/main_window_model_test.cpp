// The main window model on a headless view: the close that waits for a running batch, files
// opened while a batch runs, the countdown before a power-off (through the power-off seam
// only, with a short countdown), the output folder box's commands, and what the window may do
// while a batch runs.
#include "app/main_window_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "encoder_fixture.h"
#include "fake_view.h"
#include "saved_settings_sandbox.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/power.h"

namespace skellivar {
namespace {

using std::chrono_literals::operator""ms;

// A model over the view, with a private encoder double (a quick successful conversion per row)
// and a power-off seam that only counts.
class ModelRig {
 public:
  explicit ModelRig(std::chrono::milliseconds countdown = kPowerOffCountdown)
      : model(
            view, [this] { return completion; }, [this] { return choices; }, QueueLife::InMemory,
            Seams(countdown)) {
    ForceDirectories(encoder.app_folder() + "out");
    view.output_folder = encoder.app_folder() + "out" + kPathDelimiter;
  }

  std::string Source(const std::string& name) const {
    const std::string path = encoder.app_folder() + name;
    if (!FileExists(path)) test_support::WriteBytes(path, "not really a video");
    return path;
  }
  std::vector<RowState> States() const {
    std::vector<RowState> states;
    for (int row = 0; row < model.Queue().Count(); ++row) {
      states.push_back(model.Queue().Row(row).result.state);
    }
    return states;
  }

  // A folder tree of `videos` video files (and as many that are none) in `name`.
  std::string Tree(const std::string& name, int videos) const {
    const std::string root = encoder.app_folder() + name + kPathDelimiter;
    for (int i = 0; i < videos; ++i) {
      const std::string sub = root + "sub" + std::to_string(i % 3) + kPathDelimiter;
      ForceDirectories(sub);
      test_support::WriteBytes(sub + "clip" + std::to_string(i) + ".mp4", "x");
      test_support::WriteBytes(sub + "notes" + std::to_string(i) + ".txt", "x");
    }
    return root;
  }

  test_support::EncoderFixture encoder;
  test_support::FakeView view;
  CompletionOptions completion{.play_sound = false};
  ConversionChoices choices;
  std::vector<unsigned> power_offs;
  // The model's clock moves on by `tick` each time it is read: by default every look finds two
  // seconds gone, so that the first seconds of a row pass quickly.
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds tick{std::chrono::seconds(2)};
  MainWindowModel model;

 private:
  AppSeams Seams(std::chrono::milliseconds countdown) {
    AppSeams seams;
    seams.engine.power_off = [this](unsigned flags) {
      power_offs.push_back(flags);
      return true;
    };
    seams.engine.play_sound = [](const std::string&) {};
    seams.config.app_folder = encoder.app_folder();
    seams.config.log_path = encoder.log_path();
    seams.config.lock_path = encoder.app_folder() + "batch.lock";
    seams.config.knobs.automatic_files_at_once = 1;
    seams.power_off_countdown = countdown;
    seams.clock = [this] { return now += tick; };
    return seams;
  }
};

// Convert on a queue that is all converted asks first: no converts nothing, yes converts all again.
TEST(MainWindowModelTest, ConvertingAConvertedQueueAgainAsksFirst) {
  ModelRig rig;
  rig.model.AddFiles({rig.Source("a.mp4"), rig.Source("b.mp4")});
  ASSERT_EQ(rig.model.Convert(), BatchResult::Finished);
  ASSERT_EQ(rig.States(), (std::vector<RowState>{RowState::Converted, RowState::Converted}));
  EXPECT_TRUE(rig.view.questions.empty());

  rig.view.go_on = false;
  const std::size_t titles = rig.view.titles.size();
  EXPECT_EQ(rig.model.Convert(), BatchResult::Declined);
  EXPECT_EQ(rig.view.questions,
            std::vector<std::string>{"All 2 files are already converted. Convert them again?"});
  EXPECT_EQ(rig.view.titles.size(), titles);  // no batch ran

  rig.view.go_on = true;
  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.view.questions.size(), 2u);
  EXPECT_GT(rig.view.titles.size(), titles);
  EXPECT_EQ(ConvertAgainQuestion(1), "The file is already converted. Convert it again?");
  // The batch's warning that its outputs will not fit is asked as a question of the same kind.
  EXPECT_EQ(
      GoOnQuestion("The converted files need about 7.2 GB, but the folder has 3.9 GB free."),
      "The converted files need about 7.2 GB, but the folder has 3.9 GB free. Convert anyway?");
}

struct MenuState {
  std::string retry_caption;
  std::vector<bool> enabled;  // in the menu's order
  bool operator==(const MenuState&) const = default;
};

void PrintTo(const MenuState& menu, std::ostream* out) {
  *out << menu.retry_caption << " {";
  for (const bool on : menu.enabled) *out << on << ' ';
  *out << '}';
}

MenuState MenuOf(const MainWindowModel& model, const std::vector<int>& rows) {
  MenuState state;
  const std::vector<RowMenuEntry> menu = model.RowMenu(rows);
  for (const RowMenuEntry& entry : menu) {
    state.enabled.push_back(entry.enabled);
    if (entry.command == RowCommand::Retry) state.retry_caption = entry.caption;
  }
  return state;
}

// The queue's context menu, in its order: Show in folder, Open log, Retry, Remove, Move up,
// Move down. What each row allows, Retry as a batch of its rows alone, and the moves kept off
// while a batch runs.
TEST(MainWindowModelTest, TheRowMenuOffersWhatEachRowAllowsAndRetryConvertsOnlyItsRows) {
  ModelRig rig;
  rig.model.AddFiles({rig.Source("a.mp4"), rig.Source("b.mp4")});
  ASSERT_EQ(rig.model.Convert(), BatchResult::Finished);
  rig.model.AddFiles({rig.Source("c.mp4")});
  rig.encoder.WriteScript("err broken.mp4: Invalid data found when processing input\\n\nexit 1\n");
  EXPECT_EQ(rig.model.ConvertRows({1}), BatchResult::Finished);
  ASSERT_EQ(rig.States(),
            (std::vector<RowState>{RowState::Converted, RowState::Failed, RowState::Ready}));
  EXPECT_TRUE(rig.view.questions.empty());

  EXPECT_EQ(MenuOf(rig.model, {0}), (MenuState{"&Retry", {true, false, true, true, false, true}}));
  EXPECT_EQ(rig.model.RowOutputFolder({0}), rig.view.output_folder);
  EXPECT_EQ(rig.model.Queue().Row(0).result.outputs,
            std::vector<std::string>{rig.view.output_folder + "Converted-a.avi"});
  EXPECT_EQ(MenuOf(rig.model, {1}), (MenuState{"&Retry", {false, true, true, true, true, true}}));
  EXPECT_EQ(MenuOf(rig.model, {2}),
            (MenuState{"&Convert", {false, false, true, true, true, false}}));
  // Several rows: no one folder or log to open; the moves slide them together.
  EXPECT_EQ(MenuOf(rig.model, {2, 0}),
            (MenuState{"&Retry", {false, false, true, true, true, true}}));
  EXPECT_EQ(MenuOf(rig.model, {}),
            (MenuState{"&Retry", {false, false, false, false, false, false}}));
  EXPECT_EQ(rig.model.RowOutputFolder({0, 1}), std::nullopt);

  // While a batch runs: what would change it is off; its finished rows may still be looked at.
  rig.encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
  std::optional<MenuState> while_running;
  std::vector<int> moved_while_running;
  rig.view.on_result = [&](int row) {
    if (row != 2 || rig.model.Queue().Row(2).result.state != RowState::Converting) return;
    while_running = MenuOf(rig.model, {0});
    moved_while_running = rig.model.MoveRows({2}, -1);
    rig.model.Stop();
  };
  EXPECT_EQ(rig.model.ConvertRows({2}), BatchResult::Finished);
  rig.view.on_result = nullptr;
  EXPECT_EQ(while_running, (MenuState{"&Retry", {true, false, false, false, false, false}}));
  EXPECT_EQ(moved_while_running, std::vector<int>{2});
  ASSERT_EQ(rig.States(),
            (std::vector<RowState>{RowState::Converted, RowState::Failed, RowState::Stopped}));

  // Move up: the row changes places with the one before it, which is redrawn from there.
  const std::string c = rig.model.Queue().Row(2).path;
  rig.view.shown_from.clear();
  EXPECT_EQ(rig.model.MoveRows({2}, -1), std::vector<int>{1});
  EXPECT_EQ(rig.model.Queue().Row(1).path, c);
  EXPECT_EQ(rig.view.shown_from, std::vector<int>{1});
  EXPECT_EQ(rig.model.MoveRows({0}, -1), std::vector<int>{0});  // at the top already
}

// A batch turns everything but Stop off, and back on however it ends; Stop hands Add and Convert
// back at once, while the stopped row is still ending.
TEST(MainWindowModelTest, ABatchTurnsTheButtonsOffAndStopTurnsAddAndConvertBackOn) {
  using B = BatchButton;
  ModelRig rig;
  rig.encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
  rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
  std::vector<bool> enabled_while_running;
  rig.view.on_result = [&](int row) {
    if (row != 0 || rig.model.Queue().Row(0).result.state != RowState::Converting) return;
    for (B button : {B::AddFiles, B::Convert, B::ClearAll, B::Remove, B::OutputChoices, B::Stop}) {
      enabled_while_running.push_back(rig.model.ButtonEnabled(button));
    }
    rig.model.Stop();
  };

  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);

  // The folder and the preset are off too: the batch took them as it started.
  EXPECT_EQ(enabled_while_running, (std::vector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(rig.view.button_changes, (std::vector<std::pair<B, bool>>{{B::AddFiles, false},
                                                                      {B::Convert, false},
                                                                      {B::ClearAll, false},
                                                                      {B::Remove, false},
                                                                      {B::OutputChoices, false},
                                                                      {B::Stop, true},
                                                                      {B::AddFiles, true},
                                                                      {B::Convert, true},
                                                                      {B::OutputChoices, true},
                                                                      {B::Stop, false},
                                                                      {B::AddFiles, true},
                                                                      {B::Convert, true},
                                                                      {B::ClearAll, true},
                                                                      {B::Remove, true},
                                                                      {B::OutputChoices, true},
                                                                      {B::Stop, false}}));
  EXPECT_EQ(rig.States(), (std::vector<RowState>{RowState::Stopped, RowState::Ready}));
  EXPECT_FALSE(test_support::ProcessRuns(rig.encoder.LastProcessId()));
}

// Each row is brought into view once, as it starts, and again when a later batch starts it.
TEST(MainWindowModelTest, EachRowIsScrolledIntoViewAsItStarts) {
  ModelRig rig;
  rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.view.scrolled_to, (std::vector<int>{0, 1}));
  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.view.scrolled_to, (std::vector<int>{0, 1, 0, 1}));
}

// With several rows at once each running row tells its progress in its status; it is still
// scrolled into view only as it starts.
TEST(MainWindowModelTest, RowsRunningAtOnceShowTheirPercentInTheStatus) {
  ModelRig rig;
  rig.choices.files_at_once = 2;
  rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
  std::vector<std::string> statuses;
  rig.view.on_result = [&](int row) { statuses.push_back(rig.model.Queue().Row(row).Status()); };

  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.States(), (std::vector<RowState>{RowState::Converted, RowState::Converted}));
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Converting... 0%"), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Converting... 100%"), statuses.end());
  EXPECT_EQ(rig.view.scrolled_to, (std::vector<int>{0, 1}));
}

// The line by the bar, the title and the taskbar follow the whole batch, whether its rows run one
// at a time or side by side: the taskbar's fraction never falls back as the next row starts, and
// turns to the error state once a row has failed. At the end all three are back to idle, and a
// converted row's tip tells what it took.
TEST(MainWindowModelTest, TheBatchsFeedbackFollowsTheWholeBatch) {
  for (const int at_once : {1, 2}) {
    SCOPED_TRACE(at_once);
    ModelRig rig;
    rig.choices.files_at_once = at_once;
    rig.model.AddFiles(
        {rig.Source("one.mp4"), rig.encoder.app_folder() + "gone.mp4", rig.Source("two.mp4")});

    EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);

    const std::vector<std::string>& status = rig.view.batch_status;
    ASSERT_GE(status.size(), 3U);
    EXPECT_EQ(status.front(), "0/3 converted");
    EXPECT_TRUE(std::any_of(status.begin(), status.end(), [](const std::string& line) {
      return line.find(" left \u00b7 ") != std::string::npos;
    })) << "the time left was never shown";
    const std::string last = status[status.size() - 2];
    EXPECT_NE(last.find(" left \u00b7 2/3 converted"), std::string::npos) << last;
    EXPECT_EQ(status.back(), "2 files converted, 1 failed") << "how it went stays in sight";

    const std::vector<DesktopProgress>& taskbar = rig.view.taskbar;
    ASSERT_GE(taskbar.size(), 3U);
    EXPECT_EQ(taskbar.front(), (DesktopProgress{TaskbarState::Normal, 0}));
    for (std::size_t i = 1; i + 1 < taskbar.size(); ++i) {
      EXPECT_GE(taskbar[i].fraction, taskbar[i - 1].fraction) << i;
      if (taskbar[i - 1].state == TaskbarState::Error) {
        EXPECT_EQ(taskbar[i].state, TaskbarState::Error) << i;
      }
    }
    EXPECT_EQ(taskbar[taskbar.size() - 2], (DesktopProgress{TaskbarState::Error, 1}));
    EXPECT_EQ(taskbar.back(), (DesktopProgress{TaskbarState::Hidden, 0}));

    EXPECT_EQ(rig.view.titles.front(), "0% - Skellivar v1.0");
    EXPECT_EQ(rig.view.titles[rig.view.titles.size() - 2], "100% - Skellivar v1.0");
    EXPECT_EQ(rig.view.titles.back(), "Skellivar v1.0");

    const std::string tip = RowTip(rig.model.Queue().Row(0));
    EXPECT_EQ(
        tip.rfind(rig.model.Queue().Row(0).path + "\nConverted to Converted-one.avi\nConverted in ",
                  0),
        0U)
        << tip;
    EXPECT_NE(tip.find("\u00d7 real time"), std::string::npos) << tip;
    EXPECT_EQ(RowTip(rig.model.Queue().Row(1)),
              rig.model.Queue().Row(1).path + "\nError: Cannot find the file");
  }
}

// How a batch ended is a desktop notification only for a user who is elsewhere, and not when
// the power-off countdown tells it instead.
TEST(MainWindowModelTest, TheEndIsNotifiedOnlyToAUserWhoIsElsewhere) {
  const struct {
    const char* name;
    bool active;
    bool power_off;
    bool stop;
    std::vector<std::string> notifications;
    const char* end_line;
  } cases[] = {
      {"at the window", true, false, false, {}, "2 files converted"},
      {"elsewhere", false, false, false, {"2 files converted"}, "2 files converted"},
      {"elsewhere, stopped",
       false,
       false,
       true,
       {"Stopped after 0 of 2 files"},
       "Stopped after 0 of 2 files"},
      {"elsewhere, with a power-off countdown", false, true, false, {}, "2 files converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelRig rig(100ms);
    rig.view.window_active = c.active;
    rig.completion.power_off = c.power_off;
    rig.view.cancel_countdown = true;
    if (c.stop) rig.encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
    rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
    rig.view.on_result = [&](int row) {
      if (c.stop && rig.model.Queue().Row(row).result.state == RowState::Converting) {
        rig.model.Stop();
      }
    };
    EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
    EXPECT_EQ(rig.view.notifications, c.notifications);
    EXPECT_EQ(rig.view.batch_status.back(), c.end_line) << "the same line, whoever was told";
  }
}

// A row skipped for its existing output ends without having started; the batch's end and its
// summary count it all the same.
TEST(MainWindowModelTest, SkippedRowsCountInTheBatchsEnd) {
  ModelRig rig;
  rig.view.window_active = false;
  rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
  ASSERT_EQ(rig.model.Convert(), BatchResult::Finished);
  ASSERT_TRUE(ForceDelete(rig.view.output_folder + "Converted-two.avi"));
  rig.choices.existing_output = ExistingOutput::Skip;

  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.States(), (std::vector<RowState>{RowState::Skipped, RowState::Converted}));
  EXPECT_EQ(rig.view.notifications.back(), "1 file converted, 1 skipped");
  EXPECT_EQ(
      rig.model.LastBatchSummary().rfind("Converted 1, failed 0, stopped 0, skipped 1 in ", 0), 0U)
      << rig.model.LastBatchSummary();
}

TEST(MainWindowModelTest, CloseWithoutABatchClosesAtOnce) {
  ModelRig rig;
  EXPECT_TRUE(rig.model.RequestClose());
  EXPECT_FALSE(rig.model.ClosePending());
}

// A later start's files are taken until the window is asked to close, idle or not: a window
// waiting for its batch to end would never convert them.
TEST(MainWindowModelTest, HandedOverFilesAreRefusedOnceACloseWasAsked) {
  {
    ModelRig rig;
    EXPECT_TRUE(rig.model.TakesHandedOverFiles());
    rig.model.RequestClose();
    EXPECT_FALSE(rig.model.TakesHandedOverFiles());
  }
  ModelRig rig;
  rig.model.AddFiles({rig.Source("one.mp4")});
  std::vector<bool> taken_during_batch;
  rig.view.on_result = [&](int row) {
    if (rig.model.Queue().Row(row).result.state != RowState::Converting) return;
    taken_during_batch.push_back(rig.model.TakesHandedOverFiles());
    rig.model.RequestClose();
    taken_during_batch.push_back(rig.model.TakesHandedOverFiles());
  };
  rig.model.Convert();
  EXPECT_EQ(taken_during_batch, (std::vector<bool>{true, false}));
  EXPECT_FALSE(rig.model.TakesHandedOverFiles());
}

// The window stays while the running row ends (the batch's driver decides how); the rows after
// it are left as they are, and only then does the model say the window should close.
// A close while a row converts asks first; No keeps the batch converting, Yes lets the close go
// on, and once a close is asked nothing asks again.
TEST(MainWindowModelTest, ACloseDuringABatchAsksFirst) {
  ModelRig rig;
  rig.encoder.WriteScript(test_support::kEncoderThatRunsUntilEnded);
  rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
  EXPECT_TRUE(rig.model.AgreesToClose());  // no batch: nothing to ask
  std::vector<bool> agreed;
  rig.view.on_result = [&](int row) {
    if (row != 0 || rig.model.Queue().Row(0).result.state != RowState::Converting ||
        !agreed.empty()) {
      return;
    }
    rig.view.go_on = false;
    agreed.push_back(rig.model.AgreesToClose());
    rig.view.go_on = true;
    agreed.push_back(rig.model.AgreesToClose());
    EXPECT_FALSE(rig.model.RequestClose());
    agreed.push_back(rig.model.AgreesToClose());
  };

  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);

  EXPECT_EQ(agreed, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(rig.view.questions,
            std::vector<std::string>(2, "1 file is converting. Stop it and quit?"));
  EXPECT_TRUE(rig.model.ClosePending());
  EXPECT_EQ(CloseDuringBatchQuestion(3, 60),
            "3 files are converting (about 1 min left). Stop them and quit?");
  EXPECT_EQ(CloseDuringBatchQuestion(2, 20),
            "2 files are converting (less than a minute left). Stop them and quit?");
}

TEST(MainWindowModelTest, CloseDuringABatchWaitsForTheRunningRow) {
  ModelRig rig;
  rig.model.AddFiles({rig.Source("one.mp4"), rig.Source("two.mp4")});
  bool closed_at_once = true;
  bool pending_while_running = true;
  rig.view.on_result = [&](int row) {
    if (row != 0 || rig.model.Queue().Row(0).result.state != RowState::Converting) return;
    closed_at_once = rig.model.RequestClose();
    pending_while_running = rig.model.ClosePending();
  };
  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_FALSE(closed_at_once);
  EXPECT_FALSE(pending_while_running) << "the window must not close under a running batch";
  EXPECT_TRUE(rig.model.ClosePending());
  const std::vector<RowState> states = rig.States();
  EXPECT_NE(states[0], RowState::Converting);
  EXPECT_EQ(states[1], RowState::Ready);
}

// Add is off while a batch runs: files handed over then are queued once it has ended, so the
// batch's rows stay as they were; a file already queued is not queued twice.
TEST(MainWindowModelTest, FilesOpenedDuringABatchAreQueuedWhenItEnds) {
  ModelRig rig;
  const std::string one = rig.Source("one.mp4");
  const std::string later = rig.Source("later.mkv");
  rig.model.AddOpenedFiles({one});
  int rows_while_running = -1;
  rig.view.on_pump = [&] {
    if (rows_while_running >= 0) return;
    rig.model.AddOpenedFiles({later, one, later});
    rows_while_running = rig.model.Queue().Count();
  };
  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_EQ(rows_while_running, 1);
  ASSERT_EQ(rig.model.Queue().Count(), 2);
  EXPECT_EQ(rig.model.Queue().Row(1).path, later);
  EXPECT_EQ(rig.States(), (std::vector<RowState>{RowState::Converted, RowState::Ready}));

  rig.model.AddOpenedFiles({later});
  EXPECT_EQ(rig.model.Queue().Count(), 2) << "without a batch they are added at once, once";
}

TEST(PowerOffCountdownTest, EndsInThePowerOffUnlessCancelled) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "left to run");
    ModelRig rig(1500ms);
    rig.completion.power_off = true;
    rig.view.cancel_countdown = cancel;
    rig.model.AddFiles({rig.Source("one.mp4")});
    EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);

    ASSERT_FALSE(rig.view.countdown.empty());
    EXPECT_EQ(rig.view.countdown.front(), 2) << "whole seconds, rounded up";
    EXPECT_TRUE(std::is_sorted(rig.view.countdown.rbegin(), rig.view.countdown.rend()));
    EXPECT_GE(rig.view.countdown.back(), 1) << "the last second reads 1, never 0";
    EXPECT_EQ(rig.view.countdown_closes, 1);
    EXPECT_EQ(rig.power_offs,
              cancel ? std::vector<unsigned>{} : std::vector<unsigned>{kPowerOffFlags});
  }
}

TEST(PowerOffCountdownTest, NoCountdownWithoutPowerOff) {
  ModelRig rig(1500ms);
  rig.model.AddFiles({rig.Source("one.mp4")});
  EXPECT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_TRUE(rig.view.countdown.empty());
  EXPECT_TRUE(rig.power_offs.empty());
}

TEST(PowerOffCountdownTest, TextCountsTheSecondsLeft) {
  EXPECT_EQ(PowerOffCountdownText(60), "The computer will power off in 60 seconds.");
  EXPECT_EQ(PowerOffCountdownText(1), "The computer will power off in 1 second.");
}

// "..." starts on the box's folder; its pick is shown with a trailing delimiter and is what the
// box shows at the next start. A remembered folder that has gone gives way to the videos folder.
TEST(MainWindowModelTest, PickedFolderIsShownRememberedAndFillsTheBoxAtTheNextStart) {
  test_support::SavedSettingsSandbox sandbox;
  const std::string picked = sandbox.Scratch() + "picked";
  ASSERT_TRUE(ForceDirectories(picked));
  {
    ModelRig rig;
    EXPECT_EQ(rig.model.BrowseStartFolder(), rig.view.output_folder);
    rig.model.TakePickedFolder(picked);
    EXPECT_EQ(rig.view.output_folder, picked + kPathDelimiter);
  }
  ModelRig next_start;
  next_start.model.FillRememberedChoices();
  EXPECT_EQ(next_start.view.output_folder, picked + kPathDelimiter);

  ASSERT_TRUE(std::filesystem::remove(picked));
  next_start.model.FillRememberedChoices();
  EXPECT_EQ(next_start.view.output_folder, VideosFolder());
}

// A batch started with a typed folder and another preset leaves both for the next start; a
// typed folder that does not exist is not remembered.
TEST(MainWindowModelTest, ABatchsFolderAndPresetFillTheWindowAtTheNextStart) {
  test_support::SavedSettingsSandbox sandbox;
  const std::string typed = sandbox.Scratch() + "typed" + kPathDelimiter;
  ASSERT_TRUE(ForceDirectories(typed));
  {
    ModelRig rig;
    rig.view.output_folder = typed;
    rig.view.preset = 2;
    rig.model.RememberBatchChoices();
  }
  ModelRig next_start;
  next_start.model.FillRememberedChoices();
  EXPECT_EQ(next_start.view.output_folder, typed);
  EXPECT_EQ(next_start.view.preset, 2);

  next_start.view.output_folder = sandbox.Scratch() + "missing" + kPathDelimiter;
  next_start.view.preset = 1;
  next_start.model.RememberBatchChoices();
  ModelRig third_start;
  third_start.model.FillRememberedChoices();
  EXPECT_EQ(third_start.view.output_folder, typed);
  EXPECT_EQ(third_start.view.preset, 1);
}

// Add and Add Folder open their dialogs where the last of them picked, in a later run too, and
// where they would have opened once that folder is gone.
TEST(MainWindowModelTest, TheAddDialogsOpenWhereTheLastOnePicked) {
  test_support::SavedSettingsSandbox sandbox;
  const std::string files_folder = sandbox.Scratch() + "clips" + kPathDelimiter;
  ASSERT_TRUE(ForceDirectories(files_folder));
  const std::string source = files_folder + "a.mp4";
  test_support::WriteBytes(source, "not really a video");
  {
    ModelRig rig;
    EXPECT_EQ(rig.model.AddStartFolder(), "");
    rig.model.AddPickedFiles({source});
    EXPECT_EQ(rig.model.Queue().Count(), 1);
    EXPECT_EQ(rig.model.AddStartFolder(), files_folder);
    rig.model.AddPickedFiles({});  // cancelled: the folder stays
    EXPECT_EQ(rig.model.AddStartFolder(), files_folder);
  }
  ModelRig next_start;
  EXPECT_EQ(next_start.model.AddStartFolder(), files_folder);
  const std::string tree = next_start.Tree("tree", 2);
  next_start.model.AddPickedFolder(tree);
  EXPECT_EQ(next_start.model.Queue().Count(), 2);
  EXPECT_EQ(next_start.model.AddStartFolder(), tree);  // the tree's root, as picked

  std::filesystem::remove_all(tree);
  EXPECT_EQ(next_start.model.AddStartFolder(), "");
}

// Open folder opens the box's folder as typed, and nothing for a folder that does not exist.
TEST(MainWindowModelTest, OpenFolderOpensOnlyAnExistingFolder) {
  ModelRig rig;
  EXPECT_EQ(rig.model.FolderToOpen(), rig.view.output_folder);
  for (const std::string& text : {rig.encoder.app_folder() + "missing", std::string()}) {
    SCOPED_TRACE(text);
    rig.view.output_folder = text;
    EXPECT_EQ(rig.model.FolderToOpen(), std::nullopt);
  }
}

// A drop joins the queue only while Add is on: not during a batch, and again once it ended. A
// focused button that a batch turns off hands the focus to Convert while that is on, else to the
// queue, never along the Tab order into the folder box.
TEST(MainWindowModelTest, DropsAndTheFocusFollowTheBatchButtons) {
  ModelRig rig;
  rig.model.AddFiles({rig.Source("one.mp4")});
  EXPECT_TRUE(rig.model.AcceptsDrop());
  bool drop_during_batch = true;
  MainControl focus_during_batch = MainControl::ConvertButton;
  rig.view.on_result = [&](int) {
    drop_during_batch = rig.model.AcceptsDrop();
    focus_during_batch = rig.model.FocusAfterDisabling(BatchButton::AddFiles);
  };

  rig.model.Convert();

  EXPECT_FALSE(drop_during_batch);
  EXPECT_EQ(focus_during_batch, MainControl::QueueList);
  EXPECT_TRUE(rig.model.AcceptsDrop());
  EXPECT_FALSE(rig.model.ButtonEnabled(BatchButton::Stop));
  EXPECT_EQ(rig.model.FocusAfterDisabling(BatchButton::Stop), MainControl::ConvertButton);
  EXPECT_EQ(rig.model.FocusAfterDisabling(BatchButton::Convert), MainControl::QueueList);
}

// A window just built shows Stop off and the other batch buttons on: no batch runs yet.
TEST(MainWindowModelTest, AWindowStartsWithOnlyStopOff) {
  using B = BatchButton;
  ModelRig rig;
  rig.model.ShowButtons();
  EXPECT_EQ(rig.view.button_changes, (std::vector<std::pair<B, bool>>{{B::AddFiles, true},
                                                                      {B::Convert, true},
                                                                      {B::ClearAll, true},
                                                                      {B::Remove, true},
                                                                      {B::Stop, false},
                                                                      {B::OutputChoices, true}}));
}

// Delete is Remove: off while a batch runs, as a long folder walk turns it off too, and on again
// once the batch has ended.
TEST(MainWindowModelTest, DeleteRemovesOnlyWhileRemoveIsOn) {
  ModelRig rig;
  rig.model.AddFiles({rig.Source("one.mp4")});
  EXPECT_TRUE(rig.model.DeleteRemoves());
  bool delete_during_batch = true;
  rig.view.on_result = [&](int) { delete_during_batch = rig.model.DeleteRemoves(); };
  rig.model.Convert();
  EXPECT_FALSE(delete_during_batch);
  EXPECT_TRUE(rig.model.DeleteRemoves());

  const std::string tree = rig.Tree("tree", 2);
  rig.tick = kQuietFolderWalk / 2;
  std::vector<bool> delete_during_walk;
  rig.view.on_pump = [&] { delete_during_walk.push_back(rig.model.DeleteRemoves()); };
  rig.model.AddDropped({tree});
  EXPECT_FALSE(delete_during_walk.empty());
  EXPECT_EQ(std::count(delete_during_walk.begin(), delete_during_walk.end(), true), 0);
  EXPECT_TRUE(rig.model.DeleteRemoves());
}

// Add Folder is a second way to Add, Retry Failed a narrower Convert and Clear Converted a
// narrower Clear All: each turns on and off with the command it narrows, and with nothing else.
TEST(MainWindowModelTest, TheNarrowerCommandsFollowTheirButtons) {
  using C = MainControl;
  EXPECT_EQ(ControlsOf(BatchButton::AddFiles), (std::vector<C>{C::AddButton, C::AddFolderButton}));
  EXPECT_EQ(ControlsOf(BatchButton::Convert),
            (std::vector<C>{C::ConvertButton, C::RetryFailedButton}));
  EXPECT_EQ(ControlsOf(BatchButton::ClearAll),
            (std::vector<C>{C::ClearAllButton, C::ClearConvertedButton}));
  for (BatchButton button : {BatchButton::Remove, BatchButton::Stop}) {
    EXPECT_EQ(ControlsOf(button), std::vector<C>{ControlOf(button)});
  }
}

// After a batch its end line stays beside Stop; Retry Failed converts the failed row alone (a
// batch of one), does nothing once none is left to do again, and Clear Converted leaves only what
// still needs the user; a changed queue takes the stale end line away.
TEST(MainWindowModelTest, TheEndLineStaysAndTheTidyingCommandsActOnTheirRows) {
  ModelRig rig;
  const std::string late = rig.encoder.app_folder() + "late.mp4";
  rig.model.AddFiles({rig.Source("one.mp4"), late, rig.Source("two.mp4")});
  ASSERT_EQ(rig.model.Convert(), BatchResult::Finished);
  EXPECT_EQ(rig.view.batch_status.back(), "2 files converted, 1 failed");
  EXPECT_EQ(rig.model.RetryFailed(), BatchResult::Finished) << "it fails again, the file is gone";
  EXPECT_EQ(rig.view.batch_status.back(), "0 files converted, 1 failed");

  rig.Source("late.mp4");
  EXPECT_EQ(rig.model.RetryFailed(), BatchResult::Finished);
  EXPECT_EQ(rig.States(), std::vector<RowState>(3, RowState::Converted));
  EXPECT_EQ(rig.view.batch_status.back(), "1 file converted");
  const std::size_t lines = rig.view.batch_status.size();
  EXPECT_EQ(rig.model.RetryFailed(), BatchResult::NoFiles);
  EXPECT_TRUE(rig.view.questions.empty()) << "not the question of converting all again";
  EXPECT_EQ(rig.view.batch_status.size(), lines) << "no batch ran";

  rig.model.AddFiles({rig.Source("three.mp4")});
  EXPECT_EQ(rig.view.batch_status.back(), "");
  rig.model.ClearConverted();
  ASSERT_EQ(rig.model.Queue().Count(), 1);
  EXPECT_EQ(rig.model.Queue().Row(0).path, rig.Source("three.mp4"));
}

// Every row that ended shows a mark by its status, a row cut short the same whichever way;
// Clear Converted takes away exactly the rows that are done.
TEST(MainWindowModelTest, EachEndedStateHasItsMark) {
  const struct {
    RowState state;
    StatusIcon icon;
    bool retried;
    bool done;
  } cases[] = {
      {RowState::Ready, StatusIcon::None, false, false},
      {RowState::Converting, StatusIcon::None, false, false},
      {RowState::Converted, StatusIcon::Converted, false, true},
      {RowState::Failed, StatusIcon::Failed, true, false},
      {RowState::Stopped, StatusIcon::Stopped, true, false},
      {RowState::Interrupted, StatusIcon::Stopped, true, false},
      {RowState::Skipped, StatusIcon::Skipped, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    EXPECT_EQ(StatusIconOf(c.state), c.icon);
    EXPECT_EQ(NeedsRetry(c.state), c.retried);
    EXPECT_EQ(IsDone(c.state), c.done);
  }
}

// A walk quicker than a second shows no count and leaves the buttons and the window's messages
// alone; a longer one shows its count by the progress bar and handles the window's messages,
// with the buttons that would change the queue off, until it has added its files. Either ends
// with one line of what the folders gave, kept until the queue changes.
TEST(FolderWalkTest, OnlyALongWalkShowsItsCountWithTheQueueButtonsOff) {
  {
    ModelRig rig;
    const std::string tree = rig.Tree("tree", 6);
    rig.tick = std::chrono::milliseconds(0);
    int pumps = 0;
    rig.view.on_pump = [&] { ++pumps; };
    rig.model.AddDropped({tree});
    EXPECT_EQ(rig.model.Queue().Count(), 6);
    EXPECT_EQ(rig.view.batch_status,
              std::vector<std::string>{"6 videos added, 6 other files skipped"});
    EXPECT_TRUE(rig.view.button_changes.empty());
    EXPECT_EQ(pumps, 0);

    rig.model.AddPickedFolder(tree + "sub1");  // queued already
    EXPECT_EQ(rig.view.batch_status.back(), "No new videos added, 2 other files skipped");
    rig.model.AddDropped({rig.Source("plain.mp4")});  // no folder: no line of its own
    EXPECT_EQ(rig.view.batch_status.back(), "");
    EXPECT_EQ(FolderWalkSummaryText(1, 0), "1 video added");
  }
  ModelRig rig;
  const std::string tree = rig.Tree("tree", 6);
  rig.tick = kQuietFolderWalk / 2;
  std::vector<bool> drop_accepted_while_pumping;
  rig.view.on_pump = [&] { drop_accepted_while_pumping.push_back(rig.model.AcceptsDrop()); };

  rig.model.AddDropped({tree});

  EXPECT_EQ(rig.model.Queue().Count(), 6);
  ASSERT_GE(rig.view.batch_status.size(), 3u);
  EXPECT_EQ(rig.view.batch_status.back(), "6 videos added, 6 other files skipped");
  EXPECT_EQ(rig.view.batch_status[rig.view.batch_status.size() - 3],
            "Looking for videos... 6 found");
  EXPECT_FALSE(drop_accepted_while_pumping.empty());
  EXPECT_EQ(
      std::count(drop_accepted_while_pumping.begin(), drop_accepted_while_pumping.end(), true), 0);
  for (BatchButton button :
       {BatchButton::AddFiles, BatchButton::Convert, BatchButton::ClearAll, BatchButton::Remove}) {
    EXPECT_TRUE(rig.model.ButtonEnabled(button));
  }
  EXPECT_FALSE(rig.model.ButtonEnabled(BatchButton::Stop));
}

// A close asked for during a long walk ends it with nothing added; the window closes once the
// walk has returned, never under it.
TEST(FolderWalkTest, CloseDuringALongWalkEndsItWithNothingAdded) {
  ModelRig rig;
  const std::string tree = rig.Tree("tree", 6);
  rig.tick = kQuietFolderWalk;
  std::optional<bool> closed_at_once;
  bool pending_during_walk = true;
  rig.view.on_pump = [&] {
    if (closed_at_once) return;
    closed_at_once = rig.model.RequestClose();
    pending_during_walk = rig.model.ClosePending();
  };

  rig.model.AddDropped({tree});

  EXPECT_EQ(closed_at_once, false);
  EXPECT_FALSE(pending_during_walk);
  EXPECT_TRUE(rig.model.ClosePending());
  EXPECT_EQ(rig.model.Queue().Count(), 0);
  EXPECT_TRUE(rig.model.RequestClose());
}

}  // namespace
}  // namespace skellivar
