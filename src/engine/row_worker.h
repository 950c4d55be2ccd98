// A row converted on a thread of its own, beside others: what it tells the batch goes through a
// mailbox that the window thread empties, and its waits wait on its own encoder and on the
// batch's end, never on the window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/conversion_row.h"
#include "engine/engine_context.h"
#include "system/wait.h"

namespace skellivar {

// What a running row tells the batch, in the order it happened.
struct RowNews {
  int row = 0;
  bool ended = false;  // the row's thread has finished its run; else a progress change
  RowProgress progress;
};

// Where the rows' threads post their news for the window thread, and how the window thread
// tells them that the batch is ending.
class RowMailbox {
 public:
  void Post(const RowNews& news);
  // Everything posted so far, oldest first. The arrival signal is cleared first, so news posted
  // after the take raises it again.
  std::vector<RowNews> Take();
  // Signalled while news waits to be taken.
  WaitObject Arrived() const { return arrived_.Object(); }

  // Stop, a close request or the application's end: every row's wait returns at once from now.
  void EndBatch(bool application_terminating);
  WaitObject Ending() const { return ending_.Object(); }
  bool ApplicationTerminating() const { return terminating_; }

 private:
  std::mutex mutex_;
  std::vector<RowNews> news_;
  WakeSignal arrived_;
  WakeSignal ending_;
  std::atomic<bool> terminating_ = false;
};

// A row's surroundings on its own thread.
class WorkerThreadRow : public RowSurroundings {
 public:
  explicit WorkerThreadRow(RowMailbox& mailbox) : mailbox_(mailbox) {}
  void ShowProgress(int row, const RowProgress& progress) override;
  // The thread has no window to keep alive.
  void ProcessMessages() override {}
  void WaitForMessages(std::int32_t milliseconds, WaitObject object) override;
  bool ApplicationTerminating() override { return mailbox_.ApplicationTerminating(); }

 private:
  RowMailbox& mailbox_;
};

// One running row: its state, its surroundings and its thread. The window thread prepares the
// row, Start hands it to the thread, and once the thread has posted that it ended (or Join has
// returned) the row is the window thread's again.
class RowOnItsThread {
 public:
  RowOnItsThread(ConversionState& state, const EngineConfig& config, RowMailbox& mailbox);
  // Ends nothing: Join must have been called.
  ~RowOnItsThread();
  RowOnItsThread(const RowOnItsThread&) = delete;
  RowOnItsThread& operator=(const RowOnItsThread&) = delete;

  // Runs `run` on the row's thread, then posts the row's end. `run` must not throw.
  void Start(std::function<void(EngineContext&, ConversionRow&)> run);
  void Join();

  ConversionRow row;
  WorkerThreadRow surroundings;
  EngineContext context;

 private:
  RowMailbox& mailbox_;
  std::thread thread_;
};

}  // namespace skellivar
