// The names a row's output is written under.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace skellivar {

// The files one row's output is written as, all in one folder under one stem: "<stem>.avi" when
// it fits in one file, else "<stem> part 1.avi", "<stem> part 2.avi" and so on.
class OutputFiles {
 public:
  // `folder` with a trailing delimiter added where it is missing.
  OutputFiles(const std::string& folder, std::string stem);

  std::string Plain() const;
  std::string Part(int number) const;
  // The parts' names as the segment muxer takes them: "%d" for the number, any other "%" doubled.
  std::string PartPattern() const;
  // Whether `path` is the plain file or one of the parts (names compared as the file system
  // compares them; a number is written without leading zeros).
  bool Names(const std::string& path) const;
  // The files of this naming that exist now: the plain file first, then the parts by number.
  std::vector<std::string> Existing() const;

 private:
  // 0 for the plain file, the part's number for a part, none for any other file.
  std::optional<int> NumberOf(const std::string& path) const;

  std::string folder_;
  std::string stem_;
};

// "Converted-" + `name` in `folder`, or, when a path of `taken` is one of its files, the first
// free of "Converted-<name> (2)", "(3)" and so on.
OutputFiles FreeOutputFiles(const std::string& folder, const std::string& name,
                            const std::vector<std::string>& taken);

}  // namespace skellivar
