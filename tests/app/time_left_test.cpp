// The time left of a batch, as one table of batches told what their rows did, and
// the texts made of it.
#include "app/time_left.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace skellivar {
namespace {

struct Event {
  enum Kind { Start, Progress, End } kind;
  int row;
  double at;
  RowProgress progress = {};
  RowState ended = RowState::Converted;
};

Event Started(int row, double at) { return {Event::Start, row, at}; }
Event Reached(int row, double at, int position, int max) {
  return {Event::Progress, row, at, {max, position}};
}
Event Ended(int row, double at, RowState state) { return {Event::End, row, at, {}, state}; }

struct Case {
  const char* name;
  int rows;
  std::vector<std::pair<int, int>> durations_learnt;  // row, seconds
  std::vector<Event> events;
  std::optional<double> batch_left;
  double fraction;
};

// Speeds are source seconds per second: 2 means a 60-s source takes 30 s.
const Case kCases[] = {
    {"the first seconds tell nothing", 1, {}, {Started(0, 0), Reached(0, 3, 6, 60)}, {}, 0.1},
    {"a steady speed counts down exactly",
     1,
     {},
     {Started(0, 0), Reached(0, 10, 20, 60), Reached(0, 20, 40, 60)},
     10,
     40.0 / 60},
    // At twice the speed the first ten seconds leave 20 s; then the row slows to real time,
    // which alone would say 30 s. The shown time moves towards it, a part of the way.
    {"a slower speed is followed smoothly",
     1,
     {},
     {Started(0, 0), Reached(0, 10, 20, 60), Reached(0, 20, 30, 60)},
     10 + (1 - std::exp(-1.0)) * (20 - 10),
     0.5},
    // The row speeds up to four times real time: the shown time drops to what that speed gives
    // at once, never held above it by an earlier, slower guess.
    {"a faster speed is shown at once",
     1,
     {},
     {Started(0, 0), Reached(0, 10, 10, 60), Reached(0, 20, 40, 60)},
     10,
     40.0 / 60},
    // Describing the sources took 20 s before the first row started: the speed counts from there.
    {"the speed counts from the first row's start",
     1,
     {},
     {Started(0, 20), Reached(0, 30, 20, 60)},
     20,
     20.0 / 60},
    {"an unknown duration has none", 1, {}, {Started(0, 0), Reached(0, 10, 20, 0)}, {}, 0},
    // Row 1's duration is not known: it counts at the average of the known ones (60 s).
    {"an unknown duration counts at the known average",
     2,
     {},
     {Started(0, 0), Reached(0, 10, 20, 60), Ended(0, 30, RowState::Converted), Started(1, 30),
      Reached(1, 40, 20, 0)},
     (60 - 20) * 40.0 / 80,
     80.0 / 120},
    {"a duration learnt before the row runs counts as known",
     2,
     {{1, 120}},
     {Started(0, 0), Reached(0, 10, 20, 60)},
     (40 + 120) * 10.0 / 20,
     20.0 / 180},
    // Two rows at once, each at twice the speed: the batch converts four source seconds a second.
    {"several rows at once",
     3,
     {},
     {Started(0, 0), Started(1, 0), Reached(0, 10, 20, 60), Reached(1, 10, 20, 60)},
     (40 + 40 + 60) * 10.0 / 40,
     40.0 / 180},
    // Near the end the last row alone decides: the batch is never sooner than its running rows.
    {"the last running row decides the end",
     2,
     {},
     {Started(0, 0), Started(1, 0), Reached(0, 10, 50, 60), Reached(1, 10, 10, 60),
      Ended(0, 20, RowState::Converted), Reached(1, 20, 20, 60)},
     40,
     80.0 / 120},
    // A row resumed with half of it kept: only what this run converted (10 s in 10 s) is speed.
    {"a resumed row's kept share is no speed",
     1,
     {},
     {Started(0, 0), {Event::Progress, 0, 10, {100, 60, 50}}},
     40,
     60.0 / 100},
    // A failed row has nothing left to convert, and the bar counts it whole; what it encoded
    // before it failed took its time as well.
    {"a batch with failed rows",
     3,
     {},
     {Started(0, 0), Reached(0, 2, 4, 60), Ended(0, 2, RowState::Failed), Started(1, 2),
      Reached(1, 12, 16, 60)},
     (44 + 60) * 12.0 / 20,
     (60 + 16) / 180.0},
};

TEST(BatchTimeLeftTest, EstimatesAsTheRowsTell) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<int> rows;
    for (int row = 0; row < c.rows; ++row) rows.push_back(row);
    BatchTimeLeft batch(rows, 0);
    for (const auto& [row, seconds] : c.durations_learnt) batch.KnowDuration(row, seconds);
    for (const Event& event : c.events) {
      switch (event.kind) {
        case Event::Start:
          batch.RowStarted(event.row, event.at);
          break;
        case Event::Progress:
          batch.RowProgressed(event.row, event.progress, event.at);
          break;
        case Event::End:
          batch.RowEnded(event.row, event.ended, event.at);
          break;
      }
    }
    const std::optional<double> whole = batch.SecondsLeft();
    ASSERT_EQ(whole.has_value(), c.batch_left.has_value());
    if (whole) {
      EXPECT_NEAR(*whole, *c.batch_left, 1e-9);
    }
    EXPECT_NEAR(batch.Fraction(), c.fraction, 0.01);
  }
}

TEST(BatchTimeLeftTest, TextsOfTheLineTheTitleTheTipAndTheEnd) {
  BatchTimeLeft batch({0, 1, 2}, 100);
  EXPECT_EQ(BatchStatusText(batch), "0/3 converted");
  EXPECT_EQ(BatchTitle(batch), "0% - Skellivar v1.0");
  batch.RowStarted(0, 100);
  batch.RowProgressed(0, {60, 60}, 110);
  batch.RowEnded(0, RowState::Converted, 110);
  batch.RowStarted(1, 110);
  batch.RowEnded(1, RowState::Failed, 111);
  batch.RowStarted(2, 111);
  batch.RowProgressed(2, {60, 30}, 121);
  EXPECT_EQ(BatchStatusText(batch), "Under 1 min left \u00b7 1/3 converted");
  EXPECT_EQ(BatchTitle(batch), "83% - Skellivar v1.0");
  EXPECT_EQ(BatchEndText(batch, true), "Stopped after 1 of 3 files");
  batch.RowEnded(2, RowState::Converted, 131);
  EXPECT_EQ(BatchEndText(batch, false), "2 files converted, 1 failed");
  EXPECT_EQ(BatchSummaryText(batch, 136, ","),
            "Converted 2, failed 1, stopped 0 in 36 s, 3,3\u00d7 real time on average");
  ASSERT_TRUE(batch.TimeTaken(0));
  EXPECT_EQ(ConversionTimeText(*batch.TimeTaken(0), "."), "Converted in 10 s, 6.0\u00d7 real time");
  EXPECT_FALSE(batch.TimeTaken(1)) << "a failed row took nothing worth telling";

  EXPECT_EQ(ConversionTimeText({72, 223}, "."), "Converted in 1 min 12 s, 3.1\u00d7 real time");
  EXPECT_EQ(ConversionTimeText({72, 0}, "."), "Converted in 1 min 12 s");
  EXPECT_EQ(TimeLeftText(59), "Less than a minute left");
  EXPECT_EQ(TimeLeftText(12 * 60 + 10), "About 12 min left");
  EXPECT_EQ(TimeLeftText(3600 + 5 * 60), "About 1 h 5 min left");
  EXPECT_EQ(TimeLeftText(2 * 3600), "About 2 h left");
  EXPECT_EQ(DurationText(3600 + 3 * 60 + 20), "1 h 3 min");
  EXPECT_EQ(BatchStatusText(BatchTimeLeft({4}, 0)), "0/1 converted");
}

}  // namespace
}  // namespace skellivar
