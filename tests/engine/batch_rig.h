// A batch driver wired to a headless window, a private encoder double and seams that record
// power-off and sound instead of doing them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "encoder_fixture.h"
#include "encoder_scripts.h"
#include "engine/batch.h"
#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "fake_window.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"

namespace skellivar::test_support {

class BatchRig {
 public:
  // `knobs`: shorter bounds for an encoder that never writes or hangs; Automatic is 1 unless set.
  explicit BatchRig(EngineTestKnobs knobs = {})
      : input_folder(encoder.app_folder() + "in" + kPathDelimiter),
        output_folder(encoder.app_folder() + "out" + kPathDelimiter),
        driver(
            window, [this] { return completion; }, RecordingSeams(), Places(knobs)) {
    ForceDirectories(input_folder);
    ForceDirectories(output_folder);
    window.output_folder = output_folder;
  }

  // A queued source file of its own name; returns its path. Its encoder follows `script` (the
  // encoder double's script beside the source); without one it converts quickly and well.
  std::string AddSource(const std::string& name, const std::string& script = "") {
    const std::string path = input_folder + name;
    WriteBytes(path, "not really a video");
    SetScript(path, script);
    window.AddRow(path);
    return path;
  }
  static void SetScript(const std::string& source, const std::string& script) {
    if (script.empty()) {
      ForceDelete(source + ".script");
    } else {
      WriteBytes(source + ".script", script);
    }
  }
  // The process id of the latest encoder run on a source with a script; 0 before any.
  static std::uint32_t EncoderProcessOf(const std::string& source) {
    const std::string text = ReadFileText(source + ".pid");
    return text.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(text));
  }

  std::string OutputOf(const std::string& name_without_extension) const {
    return output_folder + "Converted-" + name_without_extension + ".avi";
  }
  // What the encoder writes first while it runs the row: the temporary name of its first part.
  std::string FirstPartOf(int row) const {
    return TemporaryFiles(output_folder, RowToken(row)).Part(1);
  }
  // The arguments the row of this source gets at the preset.
  std::vector<std::string> ArgumentsFor(int preset, const std::string& source, int row) const {
    return PartedEncoderArgumentList(preset, source,
                                     TemporaryFiles(output_folder, RowToken(row)).PartPattern(),
                                     PartSeconds(preset));
  }
  std::string StateFolder() const { return encoder.app_folder() + "state"; }

  std::string SoundPath() const {
    return encoder.app_folder() + "sound" + kPathDelimiter + "music-box-big-daddy.wav";
  }
  void PutSoundInPlace() const {
    ForceDirectories(encoder.app_folder() + "sound");
    WriteBytes(SoundPath(), "RIFF");
  }

  double SecondsSince(std::chrono::steady_clock::time_point start) const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  EncoderFixture encoder;
  FakeCaller window;
  CompletionOptions completion;
  std::vector<unsigned> power_offs;
  std::vector<std::string> sounds;
  std::vector<std::string> statuses_at_sound;
  std::string input_folder;
  std::string output_folder;
  BatchDriver driver;

 private:
  EngineSeams RecordingSeams() {
    EngineSeams seams;
    seams.power_off = [this](unsigned flags) {
      power_offs.push_back(flags);
      return true;
    };
    seams.play_sound = [this](const std::string& wav) {
      sounds.push_back(wav);
      statuses_at_sound = window.statuses;
    };
    return seams;
  }
  EngineConfig Places(const EngineTestKnobs& knobs) const {
    EngineConfig config;
    config.knobs = knobs;
    config.app_folder = encoder.app_folder();
    config.log_path = encoder.log_path();
    config.lock_path = encoder.app_folder() + "batch.lock";
    if (config.knobs.automatic_files_at_once == 0) config.knobs.automatic_files_at_once = 1;
    config.state_folder = StateFolder();
    return config;
  }
};

}  // namespace skellivar::test_support
