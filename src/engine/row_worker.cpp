/*
 * Rows' threads queue their news under a lock and raise a signal, and the window thread takes the
 * whole queue at once; the batch's end travels the other way, as a signal that cuts waits short
 * and a flag that Quitting reads.
 */
#include "engine/row_worker.h"

#include <utility>

namespace skellivar {

void RowMailbox::Post(const RowNews& news) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    news_.push_back(news);
  }
  // Raised after the push, so a woken taker finds the news; a Take that slips in between leaves
  // the signal up over an empty queue.
  arrived_.Raise();
}

std::vector<RowNews> RowMailbox::Take() {
  arrived_.Clear();
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(news_, {});
}

void RowMailbox::EndBatch(bool quitting) {
  // Set before the signal, so a wait it wakes already sees Quitting; a later call with false does
  // not reset it.
  if (quitting) terminating_ = true;
  ending_.Raise();
}

void WorkerThreadHost::ShowProgress(int row, const RowProgress& progress) {
  mailbox_.Post({row, false, progress, piece_});
}

void WorkerThreadHost::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  // A piece waits on its own row's signal instead of the mailbox's, so a batch that ends must
  // raise that one too.
  WaitForEitherObject(
      object, pieces_ending_ != nullptr ? pieces_ending_->signal.Object() : mailbox_.Ending(),
      milliseconds);
}

bool WorkerThreadHost::Quitting() {
  return mailbox_.Quitting() || (pieces_ending_ != nullptr && pieces_ending_->given_up);
}

RowOnItsThread::RowOnItsThread(EndRequests& state, const EngineConfig& config, RowMailbox& mailbox,
                               int piece, const PiecesEnding* pieces_ending)
    : host(mailbox, piece, pieces_ending), context{state, host, config}, mailbox_(mailbox) {}

RowOnItsThread::~RowOnItsThread() = default;

void RowOnItsThread::Start(std::function<void(RowContext&, ConversionRow&)> run) {
  thread_ = std::thread([this, run = std::move(run)] {
    run(context, row);
    // Must stay last: once this is posted, the window thread may use the row.
    mailbox_.Post({row.index, true, {}, host.Piece()});
  });
}

void RowOnItsThread::Join() {
  // Does nothing when the thread was not started or is already joined.
  if (thread_.joinable()) thread_.join();
}

}  // namespace skellivar
