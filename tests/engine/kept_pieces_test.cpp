// The kept pieces of chunked rows on real files: what a record trusts and deletes, what ends a
// kept row (its key, its age), and copies of the program sharing a state folder or not.
#include "engine/kept_pieces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/conversion_records.h"
#include "engine/output_files.h"
#include "scratch.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"

namespace skellivar {
namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

// 700 frames in three ranges, the last one open.
const std::vector<ChunkRange> kPlan = {{0, 240, 0}, {240, 240, 24}, {480, std::nullopt, 24}};
constexpr int kFrames = 700;

class KeptPiecesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectories(Folder());
    WriteBytes(Source(), "the film");
    WriteBytes(Encoder(), "the encoder");
    key = *KeyOfRow(Source(), 1, Encoder(), Folder());
  }
  std::string Folder() const { return scratch / "out" + kPathDelimiter; }
  std::string State() const { return scratch / "state"; }
  std::string Source() const { return scratch / "film.mp4"; }
  std::string Encoder() const { return scratch / "ffmpeg"; }
  std::string Store() const { return State() + kPathDelimiter + "kept" + kPathDelimiter; }
  // A chunk's file under the row token's temporary naming.
  std::string Chunk(int index, const std::string& token = RowToken(0)) const {
    return Folder() + ".skellivar-" + token + "-chunk" + std::to_string(index) + ".partial";
  }
  std::string Sound() const { return Folder() + ".skellivar-" + RowToken(0) + "-sound.partial"; }
  // A store whose kept rows are all finished but the last chunk.
  KeptPieces KeptTwoChunksAndSound(const std::string& state) {
    KeptPieces store(state);
    EXPECT_TRUE(store.Resume(key, kPlan, kFrames).has_value());
    for (int index : {0, 1}) {
      WriteBytes(Chunk(index), "chunk " + std::to_string(index));
      EXPECT_TRUE(store.KeepChunk(key, index, 240, Chunk(index), RowToken(0)));
    }
    WriteBytes(Sound(), "sound");
    EXPECT_TRUE(store.KeepSound(key, Sound(), RowToken(0)));
    return store;
  }
  std::vector<std::string> Records() const {
    std::vector<std::string> records;
    for (const std::string& path : FilesIn(Store())) {
      if (path.ends_with(".kept")) records.push_back(path);
    }
    return records;
  }

  ScratchFolder scratch;
  KeptRowKey key;
};

std::vector<int> IndicesOf(const KeptRow& row) {
  std::vector<int> indices;
  for (const KeptChunk& chunk : row.chunks) indices.push_back(chunk.index);
  return indices;
}

// What a row left at a kill comes back at the next start, its plan the one it was begun with
// (not the one the next start would make), and only the rest is left to convert.
TEST_F(KeptPiecesTest, FinishedPiecesComeBackWithTheirPlan) {
  KeptTwoChunksAndSound(State());

  KeptPieces next_start(State());
  EXPECT_EQ(next_start.Files(), (std::vector<std::string>{Chunk(0), Chunk(1), Sound()}));
  ASSERT_EQ(next_start.ShareKept(Source()), 480.0 / 700);
  const std::optional<KeptRow> row = next_start.Resume(key, {{0, std::nullopt, 0}}, kFrames);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->plan.size(), 3u);
  EXPECT_EQ(IndicesOf(*row), (std::vector<int>{0, 1}));
  EXPECT_FALSE(row->HasChunk(2));
  ASSERT_TRUE(row->sound.has_value());
  EXPECT_EQ(row->PathOf(row->chunks[1].file), Chunk(1));
  EXPECT_EQ(row->PathOf(*row->sound), Sound());
  EXPECT_EQ(InterruptedKeptText(KeptShare(*row)), "Interrupted: 68% kept");

  next_start.Forget(Source());
  EXPECT_TRUE(FilesIn(Folder()).empty());
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(next_start.ShareKept(Source()).has_value());
}

TEST(KeptStatusText, NeverReadsAsNothingOrAll) {
  EXPECT_EQ(InterruptedKeptText(0.6), "Interrupted: 60% kept");
  EXPECT_EQ(InterruptedKeptText(0.001), "Interrupted: 1% kept");
  EXPECT_EQ(InterruptedKeptText(0.999), "Interrupted: 99% kept");
}

// A piece is refused unless it is a plain file directly in the row's folder holding its range's
// frames, and only for a row this copy has begun.
TEST_F(KeptPiecesTest, KeepingRefusesWhatIsNoFinishedPiece) {
  KeptPieces store(State());
  WriteBytes(Chunk(0), "chunk");
  EXPECT_FALSE(store.KeepChunk(key, 0, 240, Chunk(0), RowToken(0))) << "no Resume yet";
  ASSERT_TRUE(store.Resume(key, kPlan, kFrames).has_value());
  const std::string elsewhere = scratch / "chunk0.partial";
  WriteBytes(elsewhere, "chunk");
  EXPECT_FALSE(store.KeepChunk(key, 0, 240, elsewhere, RowToken(0))) << "outside the folder";
  EXPECT_FALSE(store.KeepChunk(key, 0, 239, Chunk(0), RowToken(0))) << "a frame short";
  EXPECT_FALSE(store.KeepChunk(key, 3, 240, Chunk(0), RowToken(0))) << "beyond the plan";
  EXPECT_FALSE(store.KeepChunk(key, 1, 240, Chunk(1), RowToken(0))) << "no file";
  KeptRowKey other = key;
  other.preset = 2;
  EXPECT_FALSE(store.KeepChunk(other, 0, 240, Chunk(0), RowToken(0))) << "another key";
  EXPECT_FALSE(store.ShareKept(Source()).has_value());
  // The last range runs to the source's end: any count is its own.
  WriteBytes(Chunk(2), "chunk");
  EXPECT_TRUE(store.KeepChunk(key, 2, 221, Chunk(2), RowToken(0)));
  EXPECT_EQ(store.ShareKept(Source()), 221.0 / 700);
}

// What became of a kept piece's file on disk decides whether it is joined, and whether it is
// deleted: only a file provably the record's own goes.
TEST_F(KeptPiecesTest, APieceIsTrustedOnlyWhileItIsTheFileItFinishedAs) {
  struct Case {
    const char* what;
    bool token_naming;  // the piece's name is of its row token's temporary naming
    void (*change)(const std::string& piece, const std::string& outside);
    bool trusted;
    bool file_stays;
  };
  const std::vector<Case> cases = {
      {"finished", true, [](const std::string&, const std::string&) {}, true, true},
      {"cut short", true,
       [](const std::string& piece, const std::string&) {
         std::filesystem::resize_file(test_support::U8Path(piece), 3);
       },
       false, false},
      {"replaced", true,
       [](const std::string& piece, const std::string&) {
         WriteBytes(piece, "another file, longer");
       },
       false, false},
      {"foreign", false,
       [](const std::string& piece, const std::string&) {
         WriteBytes(piece, "the user's own file");
       },
       false, true},
#ifndef _WIN32
      {"a link", true,
       [](const std::string& piece, const std::string& outside) {
         const std::optional<std::int64_t> time = LastWriteTime(piece);
         std::filesystem::remove(test_support::U8Path(piece));
         WriteBytes(outside, "chunk 1");
         SetLastWriteTime(outside, *time);
         std::filesystem::create_symlink(test_support::U8Path(outside),
                                         test_support::U8Path(piece));
       },
       false, true},
#endif
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string piece = test.token_naming ? Chunk(1) : Folder() + "film chunk.avi";
    const std::string outside = scratch / "outside.avi";
    {
      KeptPieces store(State());
      ASSERT_TRUE(store.Resume(key, kPlan, kFrames).has_value());
      WriteBytes(piece, "chunk 1");
      ASSERT_TRUE(store.KeepChunk(key, 1, 240, piece, RowToken(0)));
    }
    test.change(piece, outside);

    KeptPieces next_start(State());
    EXPECT_EQ(next_start.ShareKept(Source()).has_value(), test.trusted);
    EXPECT_EQ(next_start.Files().size(), test.trusted ? 1u : 0u);
    const std::optional<KeptRow> row = next_start.Resume(key, kPlan, kFrames);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->HasChunk(1), test.trusted);
    EXPECT_EQ(PathExists(piece) || IsLink(piece), test.file_stays);
    if (FileExists(outside)) {
      EXPECT_EQ(ReadFileText(outside), "chunk 1");
    }

    next_start.Forget(Source());
    EXPECT_EQ(PathExists(piece) || IsLink(piece), test.file_stays && !test.trusted);
    std::filesystem::remove(test_support::U8Path(piece));
    std::filesystem::remove(test_support::U8Path(outside));
  }
}

// A change of anything the pieces depend on drops them at the row's next start; a changed
// source or encoder is seen at a batch's start too, without the row.
TEST_F(KeptPiecesTest, AnotherKeyDropsThePieces) {
  struct Case {
    const char* what;
    void (*change)(const std::string& source, const std::string& encoder);
    bool seen_at_batch_start;
  };
  const std::vector<Case> cases = {
      {"source's size",
       [](const std::string& source, const std::string&) { WriteBytes(source, "a longer film"); },
       true},
      {"source's time",
       [](const std::string& source, const std::string&) {
         SetLastWriteTime(source, *LastWriteTime(source) - 1);
       },
       true},
      {"encoder",
       [](const std::string&, const std::string& encoder) { WriteBytes(encoder, "a newer one"); },
       true},
      {"preset", [](const std::string&, const std::string&) {}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    WriteBytes(Source(), "the film");
    WriteBytes(Encoder(), "the encoder");
    key = *KeyOfRow(Source(), 1, Encoder(), Folder());
    KeptTwoChunksAndSound(State());
    test.change(Source(), Encoder());
    const std::optional<KeptRowKey> changed =
        KeyOfRow(Source(), test.seen_at_batch_start ? 1 : 2, Encoder(), Folder());
    ASSERT_TRUE(changed.has_value());

    KeptPieces next_start(State());
    next_start.DropStale();
    EXPECT_EQ(Records().empty(), test.seen_at_batch_start);
    const std::optional<KeptRow> row = next_start.Resume(*changed, {{0, std::nullopt, 0}}, 10);
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(row->chunks.empty());
    EXPECT_FALSE(row->sound.has_value());
    EXPECT_EQ(row->plan.size(), 1u);
    EXPECT_TRUE(FilesIn(Folder()).empty());
    next_start.Forget(Source());
  }
}

// Kept pieces nobody resumed go after a week; younger ones stay.
TEST_F(KeptPiecesTest, PiecesOlderThanTheBoundGo) {
  const auto written = std::chrono::system_clock::now();
  auto now = written;
  const KeptClock clock = [&now] { return now; };
  {
    KeptPieces store(State(), clock);
    ASSERT_TRUE(store.Resume(key, kPlan, kFrames).has_value());
    WriteBytes(Chunk(0), "chunk 0");
    ASSERT_TRUE(store.KeepChunk(key, 0, 240, Chunk(0), RowToken(0)));
  }
  KeptPieces later(State(), clock);
  now = written + kKeptPiecesLifetime - std::chrono::hours(1);
  later.DropStale();
  EXPECT_EQ(later.Files(), std::vector<std::string>{Chunk(0)});
  now = written + kKeptPiecesLifetime + std::chrono::hours(1);
  later.DropStale();
  EXPECT_TRUE(later.Files().empty());
  EXPECT_FALSE(FileExists(Chunk(0)));
  EXPECT_TRUE(Records().empty());
}

// Copies with state folders of their own keep stores of their own, of one source and folder.
TEST_F(KeptPiecesTest, TwoStateFoldersKeepTheirOwn) {
  const std::string other_state = scratch / "other state";
  KeptPieces one(State());
  KeptPieces other(other_state);
  ASSERT_TRUE(one.Resume(key, kPlan, kFrames).has_value());
  ASSERT_TRUE(other.Resume(key, kPlan, kFrames).has_value());
  WriteBytes(Chunk(0, RowToken(1)), "one's chunk");
  WriteBytes(Chunk(2, RowToken(2)), "the other's chunk");
  ASSERT_TRUE(one.KeepChunk(key, 0, 240, Chunk(0, RowToken(1)), RowToken(1)));
  ASSERT_TRUE(other.KeepChunk(key, 2, 100, Chunk(2, RowToken(2)), RowToken(2)));

  one.Forget(Source());
  EXPECT_FALSE(FileExists(Chunk(0, RowToken(1))));
  EXPECT_EQ(other.Files(), std::vector<std::string>{Chunk(2, RowToken(2))});
  EXPECT_EQ(other.ShareKept(Source()), 100.0 / 700);
}

// Another copy sharing the state folder: while it holds its kept rows, no other copy deletes or
// takes them; once it is gone, its row is resumed.
TEST_F(KeptPiecesTest, AnotherCopysHeldRowIsLeftAlone) {
  KeptTwoChunksAndSound(State());
  ASSERT_EQ(Records().size(), 1u);
  const std::string record = Records().front();
  // The record as another copy wrote it.
  std::string text = ReadFileText(record);
  const std::string own = "owner " + ProcessToken() + "\n";
  text.replace(text.find(own), own.size(), "owner 99999_zz\n");
  WriteBytes(record, text);
  {
    const std::optional<BatchLock> other_copy = BatchLock::TryAcquire(Store() + "99999_zz.lock");
    ASSERT_TRUE(other_copy.has_value());
    KeptPieces store(State());
    store.DropStale();
    store.Forget(Source());
    EXPECT_FALSE(store.Resume(key, kPlan, kFrames).has_value());
    EXPECT_FALSE(store.KeepChunk(key, 2, 220, Chunk(1), RowToken(0)));
    EXPECT_EQ(ReadFileText(record), text);
    EXPECT_EQ(store.Files().size(), 3u);
  }
  KeptPieces store(State());
  store.DropStale();
  const std::optional<KeptRow> row = store.Resume(key, kPlan, kFrames);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(IndicesOf(*row), (std::vector<int>{0, 1}));
  EXPECT_NE(ReadFileText(record).find(own), std::string::npos);
  EXPECT_EQ(FilesIn(Store()), std::vector<std::string>{record}) << "the gone copy's lock too";
}

// A copy writing the record at this moment holds its lock: another's write waits, then gives
// up rather than cut or mix it.
TEST_F(KeptPiecesTest, AWriteMeetingAnothersWaitsForIt) {
  KeptPieces store(State());
  ASSERT_TRUE(store.Resume(key, kPlan, kFrames).has_value());
  WriteBytes(Chunk(0), "chunk 0");
  const std::string record = Records().front();
  const std::string before = ReadFileText(record);
  {
    const std::optional<BatchLock> writing = BatchLock::TryAcquire(record + ".lock");
    ASSERT_TRUE(writing.has_value());
    EXPECT_FALSE(store.KeepChunk(key, 0, 240, Chunk(0), RowToken(0)));
    EXPECT_EQ(ReadFileText(record), before);
  }
  EXPECT_TRUE(store.KeepChunk(key, 0, 240, Chunk(0), RowToken(0)));
}

// Two writers of one record at once (threads here, each with its own locks as copies have): no
// piece one of them was told is kept goes missing from the record.
TEST_F(KeptPiecesTest, WritersAtOnceLoseNoPiece) {
  constexpr int kEach = 15;
  std::vector<ChunkRange> plan;
  for (int index = 0; index < 2 * kEach; ++index) plan.push_back({index * 240, 240, 24});
  ASSERT_TRUE(KeptPieces(State()).Resume(key, plan, 2 * kEach * 240).has_value());
  std::vector<int> kept[2];
  const auto write = [&](int writer) {
    KeptPieces store(State());
    for (int index = writer; index < 2 * kEach; index += 2) {
      WriteBytes(Chunk(index), "chunk");
      if (store.KeepChunk(key, index, 240, Chunk(index), RowToken(0))) {
        kept[writer].push_back(index);
      }
    }
  };
  std::thread one(write, 0);
  std::thread other(write, 1);
  one.join();
  other.join();

  const std::optional<KeptRow> row = KeptPieces(State()).Resume(key, plan, 2 * kEach * 240);
  ASSERT_TRUE(row.has_value());
  for (const std::vector<int>& indices : kept) {
    for (int index : indices) EXPECT_TRUE(row->HasChunk(index)) << index;
  }
}

// A kill while a record is written leaves the old record whole beside a cut temporary file,
// which a batch's start clears; a record that is not one goes alone, its files untouched.
TEST_F(KeptPiecesTest, WhatAKilledWriteOrAStrangerLeftIsCleared) {
  KeptTwoChunksAndSound(State());
  const std::string record = Records().front();
  const std::string cut = TemporaryNameFor(record);
  WriteBytes(cut, ReadFileText(record).substr(0, 60));

  KeptPieces store(State());
  EXPECT_EQ(store.ShareKept(Source()), 480.0 / 700);
  {
    // Still being written by another copy, which holds the record's lock meanwhile.
    const std::optional<BatchLock> writing = BatchLock::TryAcquire(record + ".lock");
    ASSERT_TRUE(writing.has_value());
    store.DropStale();
    EXPECT_TRUE(PathExists(cut));
  }
  store.DropStale();
  EXPECT_FALSE(PathExists(cut));
  EXPECT_EQ(store.Files().size(), 3u);

  for (const std::string& stranger :
       {std::string("Skellivar kept row 1\nsource x\nfolder /\nowner ../../x\n"),
        std::string("garbage"), std::string(2 << 20, 'x')}) {
    WriteBytes(record, stranger);
    EXPECT_FALSE(store.ShareKept(Source()).has_value());
    store.DropStale();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(FilesIn(Folder()).size(), 3u);
  }
}

}  // namespace
}  // namespace skellivar
