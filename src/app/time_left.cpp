#include "app/time_left.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/brand.h"
#include "engine/progress.h"

namespace skellivar {

namespace {

// A new estimate moves the shown one only part of the way: the shown one first counts down by
// the time since, so that at a steady speed the two agree and nothing moves at all.
double Smoothed(std::optional<double> shown, double shown_at, double raw, double now) {
  if (!shown) return raw;
  const double since = std::max(now - shown_at, 0.0);
  const double predicted = std::max(*shown - since, 0.0);
  // The longer the wait since the last estimate, the more the new one counts. After
  // kTimeLeftSmoothingSeconds the weight is about 0.63: with 90 predicted and a raw 120, about 109
  // is shown. With no time passed the weight is 0 and the shown value stays.
  const double weight = 1 - std::exp(-since / kTimeLeftSmoothingSeconds);
  return predicted + weight * (raw - predicted);
}

bool HasEnded(RowState state) { return state != RowState::Ready && state != RowState::Converting; }

std::string Decimal(double value, const std::string& separator) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string shown = text;
  // snprintf takes its decimal point from the locale, so the text is left as it is when it holds
  // no dot.
  if (const std::size_t dot = shown.find('.'); dot != std::string::npos) {
    shown.replace(dot, 1, separator);
  }
  return shown;
}

}  // namespace

void BatchTimeLeft::SmoothedEstimate::Take(std::optional<double> raw, double now) {
  if (!raw) {
    // Without a raw estimate the old value is dropped, so the next one is shown as it comes and
    // not blended with a stale number.
    value.reset();
    base.reset();
    return;
  }
  // The base is the value from before this moment. Several calls with the same `now` all smooth
  // from that base, so the last one replaces the others: with 100 shown at time 10, two calls at
  // time 20 both start from 100, and the second does not smooth the first's result again.
  if (!value || now > at) {
    base = value;
    base_at = at;
  }
  value = Smoothed(base, base_at, *raw, now);
  at = now;
}

BatchTimeLeft::BatchTimeLeft(const std::vector<int>& rows, double now) : started_(now) {
  // Indexing creates the row with its default values; a number given twice makes one row.
  for (int row : rows) rows_[row];
}

BatchTimeLeft::Row* BatchTimeLeft::Find(int row) {
  const auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

void BatchTimeLeft::KnowDuration(int row, int seconds) {
  // No Update here: the new duration enters the estimates at the next start, progress or end of a
  // row.
  if (Row* found = Find(row); found != nullptr && seconds > 0) found->duration = seconds;
}

void BatchTimeLeft::RowStarted(int row, double now) {
  Row* found = Find(row);
  if (found == nullptr) return;
  found->started = now;
  if (!converting_since_) converting_since_ = now;
  found->ended.reset();
  found->position = 0;
  found->kept = 0;
  found->state = RowState::Converting;
  Update(now);
}

// A duration the encoder has not told yet (a max of 0) keeps the one learnt before.
void BatchTimeLeft::RowProgressed(int row, const RowProgress& progress, double now) {
  Row* found = Find(row);
  if (found == nullptr || found->state != RowState::Converting) return;
  if (progress.max > 0) found->duration = progress.max;
  found->position = std::max(progress.position, 0);
  found->kept = std::clamp(progress.kept, 0, found->position);
  Update(now);
}

void BatchTimeLeft::RowEnded(int row, RowState state, double now) {
  Row* found = Find(row);
  if (found == nullptr || !HasEnded(state)) return;
  found->state = state;
  found->ended = now;
  Update(now);
}

// The row's encoded time over the time it has run is its speed; what is left of its duration
// takes as long at that speed. What an earlier run kept is no speed of this one.
std::optional<double> BatchTimeLeft::RawRowLeft(const Row& row, double now) const {
  if (row.state != RowState::Converting || !row.started || row.duration <= 0 || row.position <= 0) {
    return std::nullopt;
  }
  const double running = now - *row.started;
  if (running < kSecondsBeforeTimeLeft) return std::nullopt;
  const double encoded = std::min(row.position, row.duration);
  const double encoded_here = encoded - row.kept;
  if (encoded_here <= 0) return std::nullopt;
  return (row.duration - encoded) * running / encoded_here;
}

// A result of 0 means that no duration is known yet; callers test for it before they rely on the
// average.
double BatchTimeLeft::AverageDuration() const {
  double known = 0;
  int count = 0;
  for (const auto& [index, row] : rows_) {
    if (row.duration > 0) {
      known += row.duration;
      ++count;
    }
  }
  return count > 0 ? known / count : 0;
}

// The source time still to convert over the batch's speed since its first row started, which
// counts every row that ran at the same time; never less than a running row's own time left. A
// row whose duration is unknown counts at the average of the known ones.
std::optional<double> BatchTimeLeft::RawBatchLeft(double now) const {
  if (!converting_since_) return std::nullopt;
  const double running = now - *converting_since_;
  const double average = AverageDuration();
  if (running < kSecondsBeforeTimeLeft || average <= 0) return std::nullopt;
  double still = 0;
  for (const auto& [index, row] : rows_) {
    if (HasEnded(row.state)) continue;
    const double length = row.duration > 0 ? row.duration : average;
    still += length - std::clamp<double>(row.position, 0, length);
  }
  const double done = SourceSecondsConverted() - KeptSeconds();
  if (done <= 0) return std::nullopt;
  double left = still * running / done;
  for (const auto& [index, row] : rows_) {
    if (const std::optional<double> row_left = RawRowLeft(row, now)) {
      left = std::max(left, *row_left);
    }
  }
  return left;
}

// The source time the rows' earlier runs had converted and kept: done, but not in this batch's
// time.
double BatchTimeLeft::KeptSeconds() const {
  double kept = 0;
  for (const auto& [index, row] : rows_) kept += row.kept;
  return kept;
}

double BatchTimeLeft::SourceSecondsConverted() const {
  const double average = AverageDuration();
  double done = 0;
  for (const auto& [index, row] : rows_) {
    const double length = row.duration > 0 ? row.duration : average;
    // A failed or stopped row's encoded time took its time as well.
    if (row.state == RowState::Converted) {
      // The last progress may fall short of the end, so a converted row counts with its full
      // length: 590 of 600 counts as 600. A skipped row adds nothing, as no encoding was done for
      // it.
      done += std::max<double>(length, row.position);
    } else if (row.state != RowState::Skipped) {
      done += row.position;
    }
  }
  return done;
}

// Smoothing only holds back a rise: the shown time is never above what the speed so far gives,
// so an early guess made before the speed settles cannot linger.
void BatchTimeLeft::SmoothedEstimate::NoMoreThan(std::optional<double> raw) {
  if (value && raw && *value > *raw) value = raw;
}

void BatchTimeLeft::Update(double now) {
  const std::optional<double> raw = RawBatchLeft(now);
  batch_left_.Take(raw, now);
  batch_left_.NoMoreThan(raw);
}

// As the progress bar of several rows at once counts it; by rows while no duration is known.
double BatchTimeLeft::Fraction() const {
  if (rows_.empty()) return 0;
  if (AverageDuration() <= 0) {
    const auto ended = std::count_if(
        rows_.begin(), rows_.end(), [](const auto& entry) { return HasEnded(entry.second.state); });
    return static_cast<double>(ended) / static_cast<double>(rows_.size());
  }
  std::vector<BatchRowProgress> bar;
  for (const auto& [index, row] : rows_) {
    bar.push_back({{row.duration, row.position}, HasEnded(row.state)});
  }
  const RowProgress whole = BatchBar(bar);
  // The bar's maximum can be 0, which would otherwise be divided by.
  return whole.max > 0 ? std::clamp(static_cast<double>(whole.position) / whole.max, 0.0, 1.0)
                       : 0.0;
}

int BatchTimeLeft::RowsEnded(RowState state) const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [state](const auto& entry) {
    return entry.second.state == state;
  }));
}

int BatchTimeLeft::RowsEnded() const {
  return static_cast<int>(std::count_if(
      rows_.begin(), rows_.end(), [](const auto& entry) { return HasEnded(entry.second.state); }));
}

std::optional<ConversionTime> BatchTimeLeft::TimeTaken(int row) const {
  const auto it = rows_.find(row);
  if (it == rows_.end()) return std::nullopt;
  const Row& found = it->second;
  // A row that failed, stopped or was skipped has no time to report.
  if (found.state != RowState::Converted || !found.started || !found.ended) return std::nullopt;
  return ConversionTime{*found.ended - *found.started, static_cast<double>(found.duration)};
}

namespace {

// "12 min", "1 h 3 min": the time rounded to whole minutes; nothing under a minute.
std::optional<std::string> WholeMinutesText(double seconds) {
  const long minutes = std::lround(seconds / 60);
  if (seconds < 60 || minutes < 1) return std::nullopt;
  std::string text;
  if (minutes < 60) {
    text.append(std::to_string(minutes)).append(" min");
  } else {
    text.append(std::to_string(minutes / 60)).append(" h");
    if (minutes % 60 > 0) text.append(" ").append(std::to_string(minutes % 60)).append(" min");
  }
  return text;
}

// The line's own short form: "12 min left", "Under 1 min left".
std::string ShortTimeLeftText(double seconds) {
  const std::optional<std::string> minutes = WholeMinutesText(seconds);
  return minutes ? *minutes + " left" : std::string("Under 1 min left");
}

}  // namespace

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count).append(" ").append(count == 1 ? one : many);
}

// Texts are appended piecewise: GCC 12 warns falsely on "literal" + string.
std::string TimeLeftText(double seconds) {
  const std::optional<std::string> minutes = WholeMinutesText(seconds);
  if (!minutes) return "Less than a minute left";
  return std::string("About ").append(*minutes).append(" left");
}

std::string DurationText(double seconds) {
  // Rounding comes before the unit is chosen, so 59.6 seconds reads "1 min" and not "60 s". From
  // an hour on, seconds are cut off: 3725 reads "1 h 2 min".
  const long whole = std::max(std::lround(seconds), 0L);
  std::string text;
  if (whole < 60) {
    text.append(std::to_string(whole)).append(" s");
  } else if (whole < 3600) {
    text.append(std::to_string(whole / 60)).append(" min");
    if (whole % 60 > 0) text.append(" ").append(std::to_string(whole % 60)).append(" s");
  } else {
    text.append(std::to_string(whole / 3600)).append(" h");
    if (whole / 60 % 60 > 0)
      text.append(" ").append(std::to_string(whole / 60 % 60)).append(" min");
  }
  return text;
}

std::string SpeedText(double source_seconds, double wall_seconds,
                      const std::string& decimal_separator) {
  // The lower bound of 0.1 seconds keeps a conversion that took no measurable time from dividing
  // by zero.
  const double speed = source_seconds / std::max(wall_seconds, 0.1);
  return Decimal(speed, decimal_separator).append("\u00d7 real time");
}

std::string ConversionTimeText(const ConversionTime& time, const std::string& decimal_separator) {
  std::string text = "Converted in ";
  text.append(DurationText(time.wall_seconds));
  // Without a known source length there is no speed to tell, so the text ends after the time.
  if (time.source_seconds > 0) {
    text.append(", ").append(SpeedText(time.source_seconds, time.wall_seconds, decimal_separator));
  }
  return text;
}

std::string BatchStatusText(const BatchTimeLeft& batch) {
  std::string text;
  if (const std::optional<double> left = batch.SecondsLeft()) {
    text.append(ShortTimeLeftText(*left)).append(" \u00b7 ");
  }
  text.append(std::to_string(batch.RowsEnded(RowState::Converted)))
      .append("/")
      .append(std::to_string(batch.Rows()))
      .append(" converted");
  return text;
}

std::string BatchTitle(const BatchTimeLeft& batch) {
  // Rounded down, so the title does not reach 100% early: 0.999 shows as 99%.
  const int percent = static_cast<int>(std::floor(batch.Fraction() * 100));
  return std::to_string(percent).append("% - ").append(kMainWindowCaption);
}

std::string BatchEndText(const BatchTimeLeft& batch, bool stopped) {
  const int converted = batch.RowsEnded(RowState::Converted);
  std::string text;
  // A stopped batch tells just how far it came; failed and skipped rows are left out of this text.
  if (stopped) {
    return text.append("Stopped after ")
        .append(std::to_string(converted))
        .append(" of ")
        .append(Plural(batch.Rows(), "file", "files"));
  }
  text.append(Plural(converted, "file", "files")).append(" converted");
  if (const int failed = batch.RowsEnded(RowState::Failed); failed > 0) {
    text.append(", ").append(std::to_string(failed)).append(" failed");
  }
  if (const int skipped = batch.RowsEnded(RowState::Skipped); skipped > 0) {
    text.append(", ").append(std::to_string(skipped)).append(" skipped");
  }
  return text;
}

std::string BatchSummaryText(const BatchTimeLeft& batch, double now,
                             const std::string& decimal_separator) {
  std::string text = "Converted ";
  text.append(std::to_string(batch.RowsEnded(RowState::Converted)))
      .append(", failed ")
      .append(std::to_string(batch.RowsEnded(RowState::Failed)))
      .append(", stopped ")
      .append(std::to_string(batch.RowsEnded(RowState::Stopped)));
  if (const int skipped = batch.RowsEnded(RowState::Skipped); skipped > 0) {
    text.append(", skipped ").append(std::to_string(skipped));
  }
  // The wall time is the batch's and not the sum of the rows' times, so rows run side by side
  // raise the speed: two 600-second files done in 300 seconds give 4.0.
  const double wall = now - batch.Started();
  text.append(" in ").append(DurationText(wall));
  if (const double source = batch.SourceSecondsConverted(); source > 0) {
    text.append(", ").append(SpeedText(source, wall, decimal_separator)).append(" on average");
  }
  return text;
}

}  // namespace skellivar
