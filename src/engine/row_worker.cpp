#include "engine/row_worker.h"

#include <utility>

namespace skellivar {

void RowMailbox::Post(const RowNews& news) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    news_.push_back(news);
  }
  arrived_.Raise();
}

std::vector<RowNews> RowMailbox::Take() {
  arrived_.Clear();
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(news_, {});
}

void RowMailbox::EndBatch(bool application_terminating) {
  if (application_terminating) terminating_ = true;
  ending_.Raise();
}

void WorkerThreadRow::ShowProgress(int row, const RowProgress& progress) {
  mailbox_.Post({row, false, progress, piece_});
}

void WorkerThreadRow::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  WaitForEitherObject(
      object, pieces_ending_ != nullptr ? pieces_ending_->signal.Object() : mailbox_.Ending(),
      milliseconds);
}

bool WorkerThreadRow::ApplicationTerminating() {
  return mailbox_.ApplicationTerminating() ||
         (pieces_ending_ != nullptr && pieces_ending_->given_up);
}

RowOnItsThread::RowOnItsThread(ConversionState& state, const EngineConfig& config,
                               RowMailbox& mailbox, int piece, const PiecesEnding* pieces_ending)
    : surroundings(mailbox, piece, pieces_ending),
      context{state, surroundings, config},
      mailbox_(mailbox) {}

RowOnItsThread::~RowOnItsThread() = default;

void RowOnItsThread::Start(std::function<void(EngineContext&, ConversionRow&)> run) {
  thread_ = std::thread([this, run = std::move(run)] {
    run(context, row);
    mailbox_.Post({row.index, true, {}, surroundings.Piece()});
  });
}

void RowOnItsThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace skellivar
