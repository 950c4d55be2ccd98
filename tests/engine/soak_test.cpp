// A bounded randomized soak of the batch driver with the encoder double: Stop, close requests,
// encoders killed from outside, full disks and phrase-only failures at random moments. After
// every batch no process of ours is left, every row reached has a final status, no output is
// left for a row that did not convert (but for a phrase-only failure of the whole input, which
// keeps it), and no source has changed.
//
// It runs beside a few busy processes of its own, as on a loaded machine, where an encoder takes
// longer to end: what a row leaves must not depend on that.
//
// It prints its seed; SKELLIVAR_SOAK_SEED replays one, SKELLIVAR_SOAK_BATCHES sets how many
// batches run (timing still varies, so a replay takes the same decisions, not the same moments).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch_rig.h"
#include "busy_processes.h"
#include "scratch.h"
#include "system/files.h"

namespace skellivar {
namespace {

using test_support::BatchRig;
using test_support::kDescribesInput;
using test_support::kReportsProgress;
using test_support::kReportsWholeInput;

// The driver's pauses (the start watch's and the progress look's) make a row last two seconds or
// so, nearly all of it asleep: several batches run side by side, each on a thread of its own.
constexpr int kDefaultBatches = 200;
constexpr int kWorkers = 8;
constexpr int kBusyProcesses = 3;

enum class RowKind { Converts, DiskFull, PhraseOnly, Hangs };
enum class Event { None, Stop, Close, KillEncoder };

struct PlannedRow {
  RowKind kind;
  Event event;
  int event_after_pumps;  // counted from the row's start; Hangs waits for its output instead
  std::string name;
};

std::uint64_t EnvironmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string ScriptOf(RowKind kind, std::mt19937_64& random) {
  const std::string describe = std::string(kDescribesInput) + "\n";
  const std::string progress = std::string(kReportsProgress) + "\n";
  const std::string wait = "sleep " + std::to_string(random() % 400) + "\n";
  switch (kind) {
    case RowKind::Converts:
      return describe + progress + wait + "output 8000\n";
    case RowKind::DiskFull:
      return describe + progress + wait +
             "output 6000\nerr av_interleaved_write_frame(): No space left on device\\n\nexit 1\n";
    case RowKind::PhraseOnly:
      return describe + wait + kReportsWholeInput +
             "\noutput 8000\nerr Error writing trailer of out.avi: Invalid argument\\n\n";
    case RowKind::Hangs:
      return describe + progress + "output 7000\nhang\n";
  }
  return {};
}

// This thread's children: the driver starts the encoder from the thread that runs the batch.
std::vector<pid_t> ChildrenOfThisThread() {
  // Read as a stream: /proc reports a size of 0, which ReadFileText would trust.
  std::ifstream text("/proc/thread-self/children");
  std::vector<pid_t> children;
  for (pid_t pid = 0; text >> pid;) children.push_back(pid);
  return children;
}

std::vector<PlannedRow> PlanBatch(std::mt19937_64& random) {
  std::vector<PlannedRow> rows(1 + random() % 3);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PlannedRow& row = rows[i];
    row.kind = static_cast<RowKind>(random() % 4);
    row.event = static_cast<Event>(random() % 4);
    if (row.kind == RowKind::Hangs && row.event == Event::None) row.event = Event::KillEncoder;
    row.event_after_pumps = static_cast<int>(random() % 3000);
    // Now and then a name an earlier row of the batch has had: the outputs get numbers.
    row.name = (i > 0 && random() % 3 == 0) ? rows[0].name : "clip" + std::to_string(i);
  }
  return rows;
}

class SoakBatch {
 public:
  SoakBatch(BatchRig& rig, std::uint64_t seed) : rig_(rig), random_(seed) {}

  void Run() {
    const std::vector<PlannedRow> rows = PlanBatch(random_);
    // Several rows at once too, but only where no encoder hangs: the kill reaches the children
    // of this thread, and a hanging row is watched through the log of one row at a time.
    const bool hangs = std::any_of(rows.begin(), rows.end(), [](const PlannedRow& row) {
      return row.kind == RowKind::Hangs || row.event == Event::KillEncoder;
    });
    rig_.window.choices.files_at_once = hangs ? 1 : 1 + static_cast<int>(random_() % 3);
    Queue(rows);
    killed_rows_.clear();
    int row_pumps = 0;
    int running_row = -1;
    bool acted = false;
    rig_.window.on_pump = [&] {
      const int row = RunningRow();
      if (row != running_row) {
        running_row = row;
        row_pumps = 0;
        acted = false;
      }
      if (row < 0 || acted) return;
      const PlannedRow& plan = rows[static_cast<std::size_t>(row)];
      ++row_pumps;
      // A hanging row waits until its encoder is past the description (the log is the row's own).
      const bool due =
          plan.kind == RowKind::Hangs
              ? ReadFileText(rig_.encoder.log_path()).find("frame=") != std::string::npos
              : plan.event != Event::None && row_pumps >= plan.event_after_pumps;
      if (!due) return;
      acted = true;
      if (plan.event == Event::KillEncoder) killed_rows_.insert(row);
      Act(plan.event);
    };
    ASSERT_EQ(rig_.driver.Convert(), BatchResult::Finished);
    rig_.window.on_pump = nullptr;
    Check(rows);
  }

 private:
  void Queue(const std::vector<PlannedRow>& rows) {
    rig_.window.sources.clear();
    rig_.window.statuses.clear();
    rig_.window.results.clear();
    rig_.window.terminating = false;
    sources_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string here.
      const std::string folder = std::string("d").append(std::to_string(i));
      ForceDirectories(rig_.input_folder + folder);
      const std::string path =
          rig_.AddSource(folder + "/" + rows[i].name + ".mp4", ScriptOf(rows[i].kind, random_));
      sources_.push_back(ReadFileText(path));
    }
  }

  int RunningRow() const {
    for (std::size_t i = 0; i < rig_.window.statuses.size(); ++i) {
      if (rig_.window.statuses[i] == "Converting...") return static_cast<int>(i);
    }
    return -1;
  }

  void Act(Event event) {
    switch (event) {
      case Event::Stop:
        rig_.driver.RequestStop();
        break;
      case Event::Close:
        rig_.driver.RequestClose();
        rig_.window.terminating = true;
        break;
      case Event::KillEncoder:
        // Only our own, not yet collected children: their ids cannot belong to anyone else.
        for (const pid_t child : ChildrenOfThisThread()) kill(child, SIGKILL);
        break;
      case Event::None:
        break;
    }
  }

  void Check(const std::vector<PlannedRow>& rows) {
    EXPECT_TRUE(ChildrenOfThisThread().empty()) << "a process of ours is left";
    std::size_t kept = 0;
    std::size_t may_be_kept = 0;
    bool ended_early = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string& status = rig_.window.statuses[i];
      SCOPED_TRACE("row " + std::to_string(i) + ": " + status);
      if (status == "Ready...") {
        EXPECT_TRUE(ended_early) << "a row was skipped";
      } else {
        EXPECT_TRUE(status == "Converted" || status == "Stopped" ||
                    status.rfind("Error: ", 0) == 0);
      }
      ended_early = ended_early || status == "Stopped" || rig_.window.terminating;
      if (status == "Converted") ++kept;
      // A kill that came after the phrase is written either failed the exit (no output) or
      // found the encoder already ended (output kept): both are right.
      if (status == "Error: Invalid argument" && rows[i].kind == RowKind::PhraseOnly) {
        ++(killed_rows_.count(static_cast<int>(i)) == 0 ? kept : may_be_kept);
      }
      EXPECT_EQ(ReadFileText(rig_.window.sources[i]), sources_[i]) << "a source changed";
    }
    std::size_t outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig_.output_folder)) {
      ++outputs;
      EXPECT_GT(entry.file_size(), 5000u) << entry.path();
      std::filesystem::remove(entry.path());
    }
    EXPECT_GE(outputs, kept) << "converted outputs lost";
    EXPECT_LE(outputs, kept + may_be_kept) << "outputs left for rows that did not convert";
  }

  BatchRig& rig_;
  std::mt19937_64 random_;
  std::vector<std::string> sources_;
  std::set<int> killed_rows_;
};

TEST(SoakTest, RandomBatchesLeaveNothingBehind) {
  const std::uint64_t seed = EnvironmentNumber("SKELLIVAR_SOAK_SEED", std::random_device()());
  const auto batches =
      static_cast<int>(EnvironmentNumber("SKELLIVAR_SOAK_BATCHES", kDefaultBatches));
  std::cout << "soak seed " << seed << " (replay with SKELLIVAR_SOAK_SEED=" << seed << "), "
            << batches << " batches\n";
  const test_support::ScratchFolder busy_folder;
  test_support::BusyProcesses busy(kBusyProcesses, {"/bin/sh",
                                                    {"-c", "while :; do :; done"},
                                                    test_support::Utf8(busy_folder.path()),
                                                    busy_folder / "busy.log"});
  ASSERT_EQ(busy.Running(), kBusyProcesses);
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      BatchRig rig;
      for (int batch = next++; batch < batches; batch = next++) {
        SCOPED_TRACE("batch " + std::to_string(batch) + " of seed " + std::to_string(seed));
        SoakBatch(rig, seed + static_cast<std::uint64_t>(batch)).Run();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace
}  // namespace skellivar
