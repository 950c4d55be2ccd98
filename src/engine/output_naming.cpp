#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch_driver_impl.h"
#include "engine/conversion_records.h"
#include "engine/output_files.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

// Whether keeping an output of `parts` files under this naming would replace a file that the
// history knows as another output's.
bool HeldByAnotherOutput(const OutputFiles& files, int parts, const OutputHistory& history) {
  const std::vector<std::string> names = files.Final(parts);
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    const std::optional<std::string> stem = history.StemOf(name);
    return stem && *stem != files.Stem() && FileExists(name);
  });
}

}  // namespace

namespace batch_detail {

// An earlier batch's output counts as one when the history does not know its files as another
// output's: "Converted-Holiday part 1.avi" may be the whole output of "Holiday part 1.mp4".
bool EarlierOutputExists(const OutputFiles& files, const OutputHistory& history) {
  const std::vector<std::string> existing = files.Existing();
  return std::any_of(existing.begin(), existing.end(), [&](const std::string& file) {
    const std::optional<std::string> stem = history.StemOf(file);
    return !stem || *stem == files.Stem();
  });
}

}  // namespace batch_detail

using batch_detail::EarlierOutputExists;

// The batch's own outputs are never replaced; an earlier batch's are when the user keeps both.
bool BatchDriver::Impl::NamingTaken(const OutputFiles& files, const OutputHistory& history) const {
  const bool made_by_batch =
      std::any_of(produced_outputs.begin(), produced_outputs.end(),
                  [&files](const std::string& path) { return files.Names(path); });
  return made_by_batch || (choices.existing_output == ExistingOutput::KeepBoth &&
                           EarlierOutputExists(files, history));
}

// None when the row is skipped: its output exists and the user keeps such outputs as they are.
std::optional<OutputFiles> BatchDriver::Impl::OutputFilesFor(const ConversionRow& row) {
  const std::string& folder = batch_folder;
  const OutputHistory history = OutputHistory::Load(StateFolderOf(config), folder);
  OutputFiles files = FreeOutputFiles(
      folder, FileNameWithoutExt(row.source),
      [&](const OutputFiles& naming) { return NamingTaken(naming, history); },
      RowToken(row.index, batch_serial));
  // A row that cannot convert shows why, whatever exists.
  if (choices.existing_output == ExistingOutput::Skip && row.failure.empty() &&
      EarlierOutputExists(files, history)) {
    return std::nullopt;
  }
  return files;
}

// Names the row's output afresh when keeping its `parts` files would replace another output's.
void BatchDriver::Impl::AvoidAnotherOutputsNames(ConversionRow& row, int parts,
                                                 const OutputHistory& history) const {
  if (!HeldByAnotherOutput(*row.output, parts, history)) return;
  row.output = FreeOutputFiles(
      row.output->Folder(), FileNameWithoutExt(row.source),
      [&](const OutputFiles& naming) {
        return NamingTaken(naming, history) || HeldByAnotherOutput(naming, parts, history);
      },
      row.output->Temporary().Token());
}

}  // namespace skellivar
