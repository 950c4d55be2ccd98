// What the engine keeps in the per-user state folder about conversions: a record of each row while
// it converts, so that the files of a row cut short by a crash, a logoff or a power cut can be
// cleared at the next start, and a record of the files each output was kept as, so that a file
// is replaced or deleted as part of an output only when that output made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/output_files.h"
#include "system/batch_lock.h"

namespace skellivar {

struct EngineConfig;

// `config.state_folder`, else StateFolder() (created when missing; throws std::runtime_error
// when it cannot be).
std::string StateFolderOf(const EngineConfig& config);

// `config.lock_path`, else BatchLock::DefaultPath(): the lock one batch at a time holds.
std::string BatchLockPathOf(const EngineConfig& config);

// The record of one row while it converts, named after the row's token. Written whole or not at
// all: a crash while it is written leaves the old record or the new one.
namespace row_record {

// Before the row's encoder starts: the row converts `source` into `output`'s folder, writing its
// temporary files, which the record owns from now on. Kept as it is when the row's record already
// exists (the row runs its encoder again); throws std::runtime_error, writing nothing, when a
// record of another source or folder holds its name.
void Begin(const std::string& state_folder, const std::string& source, const OutputFiles& output);
// Just before the row renames its temporary file `written` to `final`, one of `output`'s names:
// the record owns that name from now on while it holds the file `written` is now, told by its
// size and last write time, which a rename keeps.
void AddFinalName(const std::string& state_folder, const OutputFiles& output,
                  const std::string& written, const std::string& final);
// The row is settled: its record goes, once the row's temporary files have. While some stay, the
// record keeps them, and no more the final names, whose files the row has kept or left.
void End(const std::string& state_folder, const OutputFiles& output);
// The first batch serial, from 0 on, that no record of this copy's rows holds (RowToken): a
// record left by a row of an earlier batch stays its row's own.
int FirstFreeBatch(const std::string& state_folder);

}  // namespace row_record

// Marks the row records of this copy as in use for as long as the lock is held: copies of the
// program with temporary folders of their own hold batch locks of their own, but share the state
// folder, and no copy's clean-up may take another's converting rows for leftovers. Hold it from
// before the first record is written. The lock's file goes as the lock is released. Throws
// std::runtime_error when the state folder cannot hold records or the lock cannot be taken.
BatchLock HoldRowRecords(const std::string& state_folder);

// For every row record left behind by a copy of the program that ended while the row converted:
// deletes the files it owns, and no other file: the row's temporary files and the final names it
// had renamed a file to while they still hold that file, in the folder it names and under its own
// naming, plain files only, never a link. The record goes once they have; while one stays it stays
// too, for the next clean-up. A record that cannot be read (or is too large to be one) owns
// nothing and goes. Records of a copy that holds them (HoldRowRecords) are left alone; the lock
// files of copies that hold them no more go. Returns the sources of the rows it found converting,
// each once: not those of rows that ended but whose files stayed.
// Throws std::runtime_error when the state folder's records folder cannot be used (a link).
std::vector<std::string> CleanUpInterruptedRows(const std::string& state_folder);

// The same at a program's start: only when no copy of the program holds the batch lock (at
// `config.lock_path`, else the default), which it takes for the time. Returns the sources of the
// rows found converting; none when another copy converts.
std::vector<std::string> CleanUpInterruptedRowsWhenIdle(const EngineConfig& config);

// The files the outputs in one folder were kept as, and the source each came from.
class OutputHistory {
 public:
  // The history of `folder`; empty when none was kept, it cannot be read or it is too large to be
  // one. Throws std::runtime_error when the state folder's folder of histories is a link.
  static OutputHistory Load(const std::string& state_folder, const std::string& folder);

  // The stem of the output that was kept as `path`, when this history knows the file.
  std::optional<std::string> StemOf(const std::string& path) const;
  // The files this history knows as kept for the output of `naming`'s stem.
  std::vector<std::string> FilesOf(const OutputFiles& naming) const;
  // `files` are now the output of `naming`'s stem, converted from `source`; whatever it knew of
  // those files before is replaced.
  void Record(const OutputFiles& naming, const std::vector<std::string>& files,
              const std::string& source);
  // Writes the history back, without the files that are gone.
  void Save() const;

 private:
  struct Entry {
    std::string name;  // the file's name in the folder
    std::string stem;
    std::string source;
  };
  OutputHistory(std::string path, std::string folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  std::string path_;
  std::string folder_;
  std::vector<Entry> entries_;
};

// A file's last write time in the file system's own units; none when it cannot be read. Only
// compared with another of the same system.
std::optional<std::int64_t> LastWriteTime(const std::string& path);
// Gives the file that last write time; true when it worked.
bool SetLastWriteTime(const std::string& path, std::int64_t time);

}  // namespace skellivar
