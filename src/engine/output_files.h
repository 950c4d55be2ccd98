// The names a row's output is written under: short temporary ones while the encoder runs, the
// final ones once the row keeps its output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skellivar {

// The failure of a row whose final name the file system would not take.
inline constexpr const char* kOutputNameTooLong = "The output file name is too long";

// The files one row's encoder writes in the output folder until the row keeps its output:
// ".skellivar-<token>-<n>.partial" for part n. They are named after the row, not the source, so
// that they fit however long the source's name or the folder's path; they do not end in ".avi",
// so that nothing takes a cut-short one for a finished output; and the token, unique to the row
// and to the copy of the program, keeps rows converting at once and copies of the program off each
// other's files.
class TemporaryFiles {
 public:
  // `folder` with a trailing delimiter added where it is missing.
  TemporaryFiles(const std::string& folder, std::string token);

  std::string Part(int number) const;
  // The parts' file names, without the folder, as the segment muxer takes them: the encoder runs
  // in the output folder, so that the pattern fits the muxer's name buffer whatever the folder.
  std::string PartPattern() const;
  // The parts that exist now, by number.
  std::vector<std::string> Existing() const;
  // Whether `path` is one of the parts, whatever its number.
  bool Names(const std::string& path) const;
  const std::string& Folder() const { return folder_; }
  const std::string& Token() const { return token_; }

 private:
  std::optional<int> NumberOf(const std::string& path) const;

  std::string folder_;
  std::string token_;
};

// The files the pieces of a row converted in chunks write beside its temporary files, under the
// same token, until the join has copied them into the row's output: chunk k's parts
// ".skellivar-<token>-c<k>-<n>.partial" (its preroll in part 0, its own frames in part 1), the
// sound ".skellivar-<token>-sound.partial", the sound's card parts "...-sound-<n>.partial", the
// join's list ".skellivar-<token>-list.partial" and card part n's list "...-list-<n>.partial".
// None of them is one of TemporaryFiles' parts, so that what the join writes is told apart.
class PieceFiles {
 public:
  // `folder` with a trailing delimiter added where it is missing.
  PieceFiles(const std::string& folder, std::string token);

  // Names without the folder, for an encoder that runs in it.
  std::string ChunkPattern(int chunk) const;
  std::string SoundName() const;
  std::string ListName() const;
  // The sound's card parts, named as the segment muxer takes them ("%d": the part, from 1).
  std::string SoundPartPattern() const;
  std::string SoundPartName(int part) const;
  std::string PartListName(int part) const;
  // The file of chunk `chunk`'s own frames, as the join's list names it.
  std::string OwnFramesName(int chunk) const;
  const std::string& Folder() const { return folder_; }
  // Every file of the row's pieces that exists now.
  std::vector<std::string> Existing() const;

 private:
  std::string Start() const;
  std::string folder_;
  std::string token_;
};

// This copy of the program among all that have run: its process id and, since a later copy may get
// the same id (a PID namespace, Wine), the time the process started. Free of '-' and '.', which
// the records split their names on.
std::string ProcessToken();
// ProcessToken() of the process `id` started at `start`, in the system's own units.
std::string ProcessTokenOf(std::uint64_t id, std::uint64_t start);
// The token of `row` of this copy of the program in the batch `batch`: ProcessToken(), "-", the
// batch's serial, "_" and the row. The serial keeps a row off a record a row of an earlier batch
// of this copy left behind.
std::string RowToken(int row, int batch = 0);

// The files one row's output is kept as, all in one folder under one stem: "<stem>.avi" when it
// fits in one file, else "<stem> part 1.avi", "<stem> part 2.avi" and so on; and the temporary
// files the row's encoder writes until then.
class OutputFiles {
 public:
  // `folder` with a trailing delimiter added where it is missing.
  OutputFiles(const std::string& folder, std::string stem, std::string token = RowToken(0));

  std::string Plain() const;
  std::string Part(int number) const;
  // The final names of an output of `parts` files: the plain one alone, or the parts.
  std::vector<std::string> Final(int parts) const;
  // Whether `path` is the plain file or one of the parts (names compared as the file system
  // compares them; a number is written without leading zeros).
  bool Names(const std::string& path) const;
  // The files of this naming that exist now: the plain file first, then the parts by number.
  std::vector<std::string> Existing() const;
  const TemporaryFiles& Temporary() const { return temporary_; }
  // What the encoder has written so far under the temporary names.
  std::vector<std::string> Written() const { return temporary_.Existing(); }
  const std::string& Folder() const { return folder_; }
  const std::string& Stem() const { return stem_; }

 private:
  // 0 for the plain file, the part's number for a part, none for any other file.
  std::optional<int> NumberOf(const std::string& path) const;

  std::string folder_;
  std::string stem_;
  TemporaryFiles temporary_;
};

// Whether a naming is out of the question for a row.
using NamingTaken = std::function<bool(const OutputFiles& files)>;

// "Converted-" + `name` in `folder`, or, when `taken` says so of it, the first of
// "Converted-<name> (2)", "(3)" and so on that it does not; each written with `token`.
OutputFiles FreeOutputFiles(const std::string& folder, const std::string& name,
                            const NamingTaken& taken, const std::string& token = RowToken(0));
// Whether `stem` has the start every stem FreeOutputFiles gives has.
bool IsOutputStem(const std::string& stem);
// Taken when a path of `taken` is one of a naming's files.
OutputFiles FreeOutputFiles(const std::string& folder, const std::string& name,
                            const std::vector<std::string>& taken);

// Whether the file system takes `path` as a file's name: its last component within the file
// system's longest name, and the whole within the longest path the program's file calls reach.
bool FitsAsFilePath(const std::string& path);

}  // namespace skellivar
