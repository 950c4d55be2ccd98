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
#include "engine/row_context.h"
#include "system/wait.h"

namespace skellivar {

// What a running row tells the batch, in the order it happened.
struct RowNews {
  int row = 0;
  bool ended = false;  // the row's thread has finished its run; else a progress change
  RowProgress progress;
  int piece = -1;  // which piece of a row converted in chunks tells it; -1: the row itself
};

// How the window thread ends the pieces of one row converted in chunks at once: when one of them
// has failed (`given_up`), or the batch is ending; raised only once one of them holds.
struct PiecesEnding {
  WakeSignal signal;
  std::atomic<bool> given_up = false;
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
  void EndBatch(bool quitting);
  WaitObject Ending() const { return ending_.Object(); }
  bool Quitting() const { return terminating_; }

 private:
  std::mutex mutex_;
  std::vector<RowNews> news_;
  WakeSignal arrived_;
  WakeSignal ending_;
  std::atomic<bool> terminating_ = false;
};

// A row's host on its own thread.
// A piece of a row converted in chunks tells its news as that piece, and its waits end when its
// row's pieces are ended (for it, a row that gives up its pieces is an application that ends).
class WorkerThreadHost : public RowHost {
 public:
  explicit WorkerThreadHost(RowMailbox& mailbox, int piece = -1,
                            const PiecesEnding* pieces_ending = nullptr)
      : mailbox_(mailbox), piece_(piece), pieces_ending_(pieces_ending) {}
  void ShowProgress(int row, const RowProgress& progress) override;
  // The thread has no window to keep alive.
  void ProcessMessages() override {}
  void WaitForMessages(std::int32_t milliseconds, WaitObject object) override;
  bool Quitting() override;
  int Piece() const { return piece_; }

 private:
  RowMailbox& mailbox_;
  int piece_;
  const PiecesEnding* pieces_ending_;
};

// One running row: its state, its host and its thread. The window thread prepares the
// row, Start hands it to the thread, and once the thread has posted that it ended (or Join has
// returned) the row is the window thread's again.
class RowOnItsThread {
 public:
  RowOnItsThread(EndRequests& state, const EngineConfig& config, RowMailbox& mailbox,
                 int piece = -1, const PiecesEnding* pieces_ending = nullptr);
  // Ends nothing: Join must have been called.
  ~RowOnItsThread();
  RowOnItsThread(const RowOnItsThread&) = delete;
  RowOnItsThread& operator=(const RowOnItsThread&) = delete;

  // Runs `run` on the row's thread, then posts the row's end. `run` must not throw.
  void Start(std::function<void(RowContext&, ConversionRow&)> run);
  void Join();

  ConversionRow row;
  WorkerThreadHost host;
  RowContext context;

 private:
  RowMailbox& mailbox_;
  std::thread thread_;
};

}  // namespace skellivar
