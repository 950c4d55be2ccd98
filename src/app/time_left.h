// How long a batch still has to go, and what a finished row took: the arithmetic behind the line
// by the progress bar, the window's title, the taskbar's progress, a converted row's tip and the
// console program's progress and summary lines, with the texts they show.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch.h"

namespace skellivar {

// Neither a row nor the batch tells its time left before it has run this long: the encoder's
// start makes the first reports' speed meaningless.
inline constexpr double kSecondsBeforeTimeLeft = 5;
// How quickly a shown estimate follows a change of speed: about two thirds of the way in this
// many seconds, so that it neither jumps about nor lags behind a lasting change.
inline constexpr double kTimeLeftSmoothingSeconds = 10;

// What a row took: the time from its start to its end, and its source's duration (0: unknown).
struct ConversionTime {
  double wall_seconds = 0;
  double source_seconds = 0;
  bool operator==(const ConversionTime&) const = default;
};

// One batch as it runs. Times are seconds on any steady clock; rows are the queue's indexes.
class BatchTimeLeft {
 private:
  // An estimate as shown: each new one moves it part of the way, by the time since the last;
  // several at the same moment (rows reporting one after another) count as the newest alone.
  struct SmoothedEstimate {
    std::optional<double> value;
    double at = 0;
    std::optional<double> base;  // what `value` was moved from, as it stood at `base_at`
    double base_at = 0;
    void Take(std::optional<double> raw, double now);
    void NoMoreThan(std::optional<double> raw);
  };

 public:
  // The batch converts `rows` and started at `now`.
  BatchTimeLeft(const std::vector<int>& rows, double now);

  // A row's source duration, learnt before it runs or from its encoder's description.
  void KnowDuration(int row, int seconds);
  void RowStarted(int row, double now);
  // The row's encoded time (`position`) against its duration (`max`, 0 while not known).
  void RowProgressed(int row, const RowProgress& progress, double now);
  // The row ended in `state` (Converted, Failed, Stopped, Skipped).
  void RowEnded(int row, RowState state, double now);

  // The estimate as of the latest change; none in the first seconds, or while the durations
  // that the estimate needs are unknown.
  std::optional<double> SecondsLeft() const { return batch_left_.value; }
  // How much of the batch's source time is done, 0 to 1; an ended row counts whole.
  double Fraction() const;
  int Rows() const { return static_cast<int>(rows_.size()); }
  int RowsEnded(RowState state) const;
  // The rows that have ended, however.
  int RowsEnded() const;
  // A converted row's time; none for any other row.
  std::optional<ConversionTime> TimeTaken(int row) const;
  // The batch's source time converted so far (ended rows and running ones), in seconds.
  double SourceSecondsConverted() const;
  double Started() const { return started_; }

 private:
  struct Row {
    int duration = 0;
    int position = 0;
    int kept = 0;  // of `position`, converted by an earlier run
    std::optional<double> started;
    std::optional<double> ended;
    RowState state = RowState::Ready;
  };

  Row* Find(int row);
  std::optional<double> RawRowLeft(const Row& row, double now) const;
  std::optional<double> RawBatchLeft(double now) const;
  double AverageDuration() const;
  double KeptSeconds() const;
  void Update(double now);

  std::map<int, Row> rows_;
  double started_;
  // When the first row started: the batch's speed counts from there, not from the time its
  // sources took to be described.
  std::optional<double> converting_since_;
  SmoothedEstimate batch_left_;
};

// "1 file", "3 files": a count and its noun.
std::string Plural(int count, const char* one, const char* many);
// "About 12 min left"; "Less than a minute left" under a minute.
std::string TimeLeftText(double seconds);
// "45 s", "1 min 12 s", "1 h 3 min".
std::string DurationText(double seconds);
// "3.1× real time" with the user's decimal separator.
std::string SpeedText(double source_seconds, double wall_seconds,
                      const std::string& decimal_separator);
// "Converted in 1 min 12 s, 3.1× real time"; the speed is left out while the duration is unknown.
std::string ConversionTimeText(const ConversionTime& time, const std::string& decimal_separator);

// The line by the progress bar: "12 min left · 3/20 converted" ("Under 1 min left" in the last
// minute), without the time left while there is none. Failed rows tell themselves in the queue,
// and the taskbar's state: the line stays short enough for its place beside Stop at the window's
// smallest, even as long as "11 h 59 min left · 1234/5000 converted".
std::string BatchStatusText(const BatchTimeLeft& batch);
// The title during a batch: "42% - Skellivar v1.0".
std::string BatchTitle(const BatchTimeLeft& batch);
// How the batch ended, for a notification: "20 files converted, 1 failed", "Stopped after 3 of 20
// files".
std::string BatchEndText(const BatchTimeLeft& batch, bool stopped);
// The console program's last line: "Converted 18, failed 1, stopped 1 in 12 min 5 s, 3.1× real
// time on average".
std::string BatchSummaryText(const BatchTimeLeft& batch, double now,
                             const std::string& decimal_separator);

}  // namespace skellivar
