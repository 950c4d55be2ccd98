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
#include "engine/files_at_once.h"
#include "engine/log_slots.h"
#include "engine/progress.h"
#include "engine/row_worker.h"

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

// A row running on its own thread, with the running row's log slot.
struct RunningRow {
  std::unique_ptr<RowOnItsThread> on_thread;
  int slot = 0;
  std::size_t place = 0;  // its place among the batch's rows
};

namespace {

// However ConvertAtOnce's loop is left, no row's thread outlives it: an error ends them as Stop
// does.
struct RowThreadsEnded {
  ConversionState& state;
  RowMailbox*& mailbox;
  std::vector<RunningRow>& on_threads;
  ~RowThreadsEnded() {
    if (!on_threads.empty()) {
      state.stop_requested = true;
      mailbox->EndBatch(false);
    }
    for (RunningRow& row : on_threads) row.on_thread->Join();
    mailbox = nullptr;
  }
};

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

using batch_detail::GuardRow;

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

// Rows start in queue order as soon as there is room, each on its own thread; the window thread
// keeps the window alive, shows what the rows tell and judges each row once it has ended. A row
// whose output could take a running row's name waits until that row has ended, so that the names
// are those a batch of one row at a time gives.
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
    if (!row_mailbox.ApplicationTerminating() && caller.ApplicationTerminating()) {
      row_mailbox.EndBatch(true);
    }
    while (next < rows.size() && on_threads.size() < static_cast<std::size_t>(at_once) &&
           !caller_context.BatchIsEnding() && !NamedLikeARunningRow(rows[next], on_threads)) {
      StartOnItsThread(row_mailbox, rows[next], next, on_threads);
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
                                         std::vector<RunningRow>& on_threads) {
  const int slot = FreeSlot(on_threads);
  RunningRow started{std::make_unique<RowOnItsThread>(state, config, row_mailbox), slot, place};
  ConversionRow& row = started.on_thread->row;
  row.index = index;
  row.log_path = SlotLogPath(caller_context.DefaultLogPath(), slot);
  StartRow(started.on_thread->context, row);
  started.on_thread->Start([this](EngineContext& context, ConversionRow& own) {
    GuardRow(own, [&] { RunRow(context, own); });
  });
  on_threads.push_back(std::move(started));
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
    if (news.ended) {
      it->on_thread->Join();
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
