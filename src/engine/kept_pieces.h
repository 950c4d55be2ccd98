// The pieces of a chunked row kept in the per-user state folder, so that a row cut short by a
// crash, a kill or a power cut converts only what it had not finished at its next Convert: the
// row's chunk plan and, as each piece finishes, its file, checked frame count, size and time.
// A record names only finished pieces, and a piece is trusted only while its file is still the
// one the record names. docs/resume.md tells when the batch calls what.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/chunk_plan.h"
#include "system/batch_lock.h"

namespace skellivar {

// Kept pieces older than this are deleted: a row nobody resumed within a week is not waited for.
inline constexpr std::chrono::hours kKeptPiecesLifetime{24 * 7};

// What tells a file from any other put at its path since: its size and last write time.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t time = 0;
  bool operator==(const FileStamp&) const = default;
};
// None when the file cannot be read.
std::optional<FileStamp> StampOf(const std::string& path);

// Everything a kept piece depends on: a change of any of it makes the pieces another row's.
struct KeptRowKey {
  std::string source;
  FileStamp source_stamp;
  int preset = 0;
  std::string encoder;
  FileStamp encoder_stamp;
  std::string folder;  // the output folder, with its trailing delimiter
  bool operator==(const KeptRowKey&) const = default;
};
// The key of a row about to convert; none when the source or the encoder cannot be read.
std::optional<KeptRowKey> KeyOfRow(const std::string& source, int preset,
                                   const std::string& encoder, const std::string& folder);

// A finished piece's file, a plain file directly in the output folder, and the row token it was
// written under (TemporaryFiles): a file of that token's naming is the record's own, whatever
// has become of it.
struct KeptFile {
  std::string name;
  std::string token;
  FileStamp stamp;
};

struct KeptChunk {
  int index = 0;   // in the plan
  int frames = 0;  // its frame count, checked
  KeptFile file;
};

struct KeptRow {
  KeptRowKey key;
  std::vector<ChunkRange> plan;
  int frames = 0;                 // of the whole output, as the plan was made for
  std::vector<KeptChunk> chunks;  // finished, by index
  std::optional<KeptFile> sound;  // the whole source's sound, once finished
  std::int64_t written = 0;       // seconds since the system clock's epoch

  bool HasChunk(int index) const;
  // The file in the output folder.
  std::string PathOf(const KeptFile& file) const { return key.folder + file.name; }
};

// The frames of the finished chunks over all the row's frames, from 0 to 1.
double KeptShare(const KeptRow& row);

// A restored row's status while part of it is kept: "Interrupted: 60% kept", never 0% or 100%.
std::string InterruptedKeptText(double share);

// Marks the kept rows this copy writes as in use for as long as the lock is held: another copy
// sharing the state folder then neither deletes nor takes them. Hold it while the batch runs,
// from before the first record is written. Throws std::runtime_error when it cannot be taken.
BatchLock HoldKeptPieces(const std::string& state_folder);

using KeptClock = std::function<std::chrono::system_clock::time_point()>;

// The kept rows of one state folder, one record a source. Records are written whole or not at
// all, each under a lock of its own, so that two copies writing one state folder's store at once
// never cut or mix a record; a record another copy holds (HoldKeptPieces) is left alone. A piece
// is deleted only while its file is provably the record's own: the file the record names (its
// size and time), or a file of its token's naming, directly in the folder, a plain file, never a
// link. Throws std::runtime_error when the store's folder is a link or cannot be made.
class KeptPieces {
 public:
  explicit KeptPieces(const std::string& state_folder, KeptClock clock = {});

  // As a chunked row starts: the row to convert, whose plan the row follows and whose chunks and
  // sound it leaves out. A record of the same key is kept with the pieces it can still trust (and
  // taken over from the copy that left it); a record of another key is dropped, its pieces
  // deleted, and a new one begun with `plan` and `frames`. None when another copy holds the
  // source's record or it cannot be written: the row then converts without keeping anything.
  std::optional<KeptRow> Resume(const KeptRowKey& key, const std::vector<ChunkRange>& plan,
                                int frames);
  // A piece has finished and its frame count is checked: the record names it from now on. False
  // when the row has no record of this copy's (Resume), the file cannot be read, or the record
  // cannot be written.
  bool KeepChunk(const KeptRowKey& key, int index, int frames, const std::string& path,
                 const std::string& token);
  bool KeepSound(const KeptRowKey& key, const std::string& path, const std::string& token);

  // The share of `source` kept, for a restored row's status: only pieces still trusted, of a
  // source unchanged since. Reads only.
  std::optional<double> ShareKept(const std::string& source) const;
  // The row converted, failed or was stopped, removed or cleared from the queue: its pieces and
  // its record go. Another copy's held record stays.
  void Forget(const std::string& source);
  // At a batch's start: drops the records older than kKeptPiecesLifetime, those whose source or
  // encoder changed and those that cannot be read, with their pieces, and leftovers (a record
  // cut short while it was written, lock files of copies that are gone).
  void DropStale();
  // The files of every trusted kept piece: not the clean-up's to delete, and not free space.
  std::vector<std::string> Files() const;

 private:
  std::string RecordPathOf(const std::string& source) const;
  std::int64_t Now() const;

  std::string folder_;
  KeptClock clock_;
};

}  // namespace skellivar
