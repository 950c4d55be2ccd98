// Rows converted in chunks, with the encoder double where a real encoder cannot show the case:
// a source the engine does not cut, a piece that fails, chunks whose frames are wrong, Stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "batch_rig.h"
#include "engine/chunk_plan.h"
#include "engine/encoder_args.h"
#include "engine/kept_pieces.h"
#include "engine/output_files.h"
#include "engine/row_context.h"
#include "engine/row_pieces.h"
#include "system/files.h"

namespace skellivar {
namespace {

using test_support::BatchRig;

std::string Script(std::initializer_list<std::string> lines) {
  std::string script;
  for (const std::string& line : lines) script += line + "\n";
  return script;
}

// How the double describes a one-minute film whose picture runs at `rates` ("24 fps, 24 tbr"), in
// the container the encoder names `formats`.
std::string FilmDescription(const std::string& rates,
                            const std::string& formats = "mov,mp4,m4a,3gp,3g2,mj2") {
  return "err Input #0, " + formats +
         ", from 'in.mp4':\\n  Duration: 00:01:00.00, start: 0.000000, "
         "bitrate: 1000 kb/s\\n  Stream #0:0: Video: h264, yuv420p, 640x480, " +
         rates + ", 12288 tbn\\n  Stream #0:1: Audio: aac, 48000 Hz, stereo\\n";
}
const std::string kSteadyFilm = FilmDescription("24 fps, 24 tbr");

// A queued film the double describes with `rates` (in `formats`), each of whose encoders follows
// `script`.
std::string AddFilm(BatchRig& rig, const std::string& name, const std::string& rates,
                    const std::string& script,
                    const std::string& formats = "mov,mp4,m4a,3gp,3g2,mj2") {
  const std::string source = rig.AddSource(name, script);
  test_support::WriteBytes(source + ".describe",
                           Script({FilmDescription(rates, formats), "exit 1"}));
  return source;
}

// The last report of a chunk that converted the first half of the film: 720 frames of 24 fps.
const std::string kReportsFirstHalf =
    "err frame=  720 fps=0.0 q=2.0 size=   768kB time=00:00:30.00 bitrate=2097.2kbits/s\\r";

std::vector<std::string> PieceFilesOf(const BatchRig& rig) {
  return PieceFiles(rig.output_folder, RowToken(0)).Existing();
}

// The film is cut only when more than one encoder is allowed, its picture's rate is steady and
// its container, as the encoder describes it whatever the name says, seeks exactly: otherwise its
// one encoder gets the very arguments of a row converted whole.
TEST(ChunkedBatchTest, AFilmIsCutOnlyWhenItsRateIsSteadyAndEncodersAreFree) {
  struct Case {
    const char* name;
    const char* formats;
    const char* rates;
    int at_once;
    bool cut;
  };
  constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";
  for (const Case& c : {Case{"film.mp4", kMp4, "24 fps, 24 tbr", 1, false},
                        Case{"film.mp4", kMp4, "29.42 fps, 30 tbr", 2, false},
                        Case{"film.ts", "mpegts", "24 fps, 24 tbr", 2, false},
                        Case{"film.mp4", "mpegts", "24 fps, 24 tbr", 2, false},
                        Case{"film.mkv", "matroska,webm", "24 fps, 24 tbr", 2, true},
                        Case{"film.ts", kMp4, "24 fps, 24 tbr", 2, true},
                        Case{"film.mp4", kMp4, "24 fps, 24 tbr", 2, true}}) {
    SCOPED_TRACE(std::string(c.name) + " " + c.formats + " " + c.rates + " " +
                 std::to_string(c.at_once));
    BatchRig rig;
    rig.window.choices.files_at_once = c.at_once;
    const std::string source = AddFilm(
        rig, c.name, c.rates, Script({kSteadyFilm, kReportsFirstHalf, "output 10000"}), c.formats);

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
    EXPECT_EQ(FileSizeOf(rig.OutputOf("film")), 10000);
    const std::vector<std::string> last = rig.encoder.LastArguments();
    if (c.cut) {
      ASSERT_GE(last.size(), 3u);
      EXPECT_EQ(last[2], "concat") << "the last encoder joined the pieces";
    } else {
      EXPECT_EQ(last, rig.ArgumentsFor(0, source, 0));
    }
    EXPECT_TRUE(PieceFilesOf(rig).empty());
  }
}

// A piece that fails fails its row, with the reason the one-piece run gives and that piece's
// log; nothing of the row is left.
TEST(ChunkedBatchTest, APiecesFailureIsTheRowsWithTheOnePieceReason) {
  std::vector<std::string> statuses;
  for (const int at_once : {1, 2}) {
    SCOPED_TRACE(at_once);
    BatchRig rig;
    rig.window.choices.files_at_once = at_once;
    AddFilm(rig, "film.mp4", "24 fps, 24 tbr",
            Script({kSteadyFilm, "output 20000",
                    "err Error while decoding stream #0:0: Invalid data found when processing "
                    "input\\n",
                    "exit 1"}));

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    ASSERT_EQ(rig.window.statuses.size(), 1u);
    statuses.push_back(rig.window.statuses[0]);
    EXPECT_TRUE(FilesIn(rig.output_folder).empty());
    EXPECT_FALSE(ReadFileText(rig.encoder.log_path()).empty()) << "the row keeps the piece's log";
  }
  EXPECT_EQ(statuses[0].rfind("Error: ", 0), 0u) << statuses[0];
  EXPECT_EQ(statuses[1], statuses[0]);
}

// A chunk whose frames are not its range's converts once more; still wrong, its row fails with
// a plain reason and leaves nothing. A first chunk that ends short with every chunk after it
// empty is where the picture ended (the sound runs on): the row converts.
TEST(ChunkedBatchTest, AChunkWithTheWrongFramesFailsItsRowAfterOneRetry) {
  struct Case {
    const char* last_report;
    std::string status;
  };
  for (const Case& c :
       {Case{test_support::kReportsWholeInput, std::string("Error: ") + kPiecesDoNotFit},
        Case{test_support::kReportsProgress, "Converted"}}) {
    SCOPED_TRACE(c.status);
    BatchRig rig;
    rig.window.choices.files_at_once = 2;
    AddFilm(rig, "film.mp4", "24 fps, 24 tbr",
            Script({kSteadyFilm, c.last_report, "output 10000"}));

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{c.status});
    EXPECT_EQ(FilesIn(rig.output_folder).size(), c.status == "Converted" ? 1u : 0u);
  }
}

// Stop, or a close request (which ends a batch as Stop does), while the pieces run: every
// encoder is ended at once, no piece starts after, the row reads "Stopped" and leaves no file.
TEST(ChunkedBatchTest, StopOrCloseWithChunksRunningLeavesNoFile) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "Stop" : "close");
    BatchRig rig;
    rig.window.choices.files_at_once = 2;
    AddFilm(rig, "film.mp4", "24 fps, 24 tbr", Script({kSteadyFilm, "output 20000", "hang"}));
    bool ended = false;
    rig.window.on_pump = [&] {
      if (!ended && PieceFilesOf(rig).size() >= 2) {
        stop ? rig.driver.RequestStop() : rig.driver.RequestClose();
        ended = true;
      }
    };

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    EXPECT_TRUE(ended);
    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Stopped"});
    EXPECT_TRUE(FilesIn(rig.output_folder).empty());
  }
}

// A chunk an interrupted run finished and kept (as a killed run leaves it: the record names it
// under that run's token) is not converted again: the row follows the kept plan, converts the
// rest and joins the kept chunk with it; then the record and every piece go. Stop forgets the
// kept chunk as well.
TEST(ChunkedBatchTest, AKeptChunkIsJoinedWithoutBeingConvertedAgainAndThenForgotten) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Stop" : "converted");
    BatchRig rig;
    rig.window.choices.files_at_once = 2;
    const std::string source =
        AddFilm(rig, "film.mp4", "24 fps, 24 tbr",
                Script({kSteadyFilm, kReportsFirstHalf, "output 10000", stop ? "hang" : ""}));
    const std::vector<ChunkRange> plan = ChunksOf(60, kSteadyFilm, 2);
    ASSERT_EQ(plan.size(), 2u);
    const std::optional<KeptRowKey> key =
        KeyOfRow(source, 0, rig.encoder.encoder_path(), rig.output_folder);
    ASSERT_TRUE(key);
    KeptPieces store(rig.StateFolder());
    ASSERT_TRUE(store.Resume(*key, plan, 60 * kOutputFramesPerSecond));
    const std::string earlier_token = RowToken(0, 7);
    const std::string kept_chunk =
        rig.output_folder + PieceFiles(rig.output_folder, earlier_token).OwnFramesName(0);
    test_support::WriteBytes(kept_chunk, std::string(777, 'k'));
    ASSERT_TRUE(store.KeepChunk(*key, 0, *plan[0].frames, kept_chunk, earlier_token));
    const std::string own_chunk =
        rig.output_folder + PieceFiles(rig.output_folder, RowToken(0)).OwnFramesName(0);
    std::int64_t largest_own_chunk = -1;
    bool stopped = false;
    rig.window.on_pump = [&] {
      largest_own_chunk = std::max(largest_own_chunk, FileSizeOf(own_chunk));
      if (stop && !stopped && PieceFilesOf(rig).size() >= 2) {
        rig.driver.RequestStop();
        stopped = true;
      }
    };

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{stop ? "Stopped" : "Converted"});
    EXPECT_EQ(largest_own_chunk, 777) << "the kept chunk was converted again";
    EXPECT_FALSE(FileExists(kept_chunk));
    EXPECT_TRUE(PieceFilesOf(rig).empty());
    EXPECT_EQ(store.ShareKept(source), std::nullopt);
    EXPECT_TRUE(store.Files().empty());
  }
}

}  // namespace
}  // namespace skellivar
