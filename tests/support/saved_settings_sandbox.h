// Keeps a test's settings away from the user's: the output folder and the completion options
// always live under the program's own key, so tests cannot use a key of their own.
#pragma once

#include <memory>
#include <string>

#include "scratch.h"

namespace skellivar::test_support {

// For its lifetime the program's settings start empty and changes are thrown away afterwards.
// Linux: the store's config folder (and HOME) point into a private temporary folder.
// Windows: the program's values are saved, removed, and put back on destruction; tests that use
// this run serially, since every program under one Wine prefix shares that key.
// The state folder (the saved queue) points into the private folder too, here and in every
// program the test starts: XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows.
class SavedSettingsSandbox {
 public:
  SavedSettingsSandbox();
  ~SavedSettingsSandbox();
  SavedSettingsSandbox(const SavedSettingsSandbox&) = delete;
  SavedSettingsSandbox& operator=(const SavedSettingsSandbox&) = delete;

  // A private scratch folder for the test, with a trailing delimiter; removed on destruction.
  const std::string& Scratch() const { return scratch_; }

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
  ScratchFolder folder_;
  std::string scratch_;
};

}  // namespace skellivar::test_support
