// SIGTERM and SIGHUP (a logout, a closed terminal, `kill`): the program ends as its console
// counterpart ends on them, the running row stopped as Stop stops it, rather than at once with
// a cut-short part and its encoder left behind.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace skellivar::qt {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Takes both signals over for this object's life; one object at a time.
  TerminationSignals();
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 signals:
  // On the window's thread, in whatever event loop runs: the batch's own waits included.
  void Received();

 private:
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace skellivar::qt
