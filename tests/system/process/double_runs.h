// Starting and watching copies of the encoder double in the process tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "scratch.h"
#include "system/files.h"
#include "system/process.h"

namespace skellivar::test_support {

// Generous: a program's first start under Wine can take seconds on a busy machine.
inline constexpr std::chrono::seconds kDoubleDeadline{60};

inline std::optional<ChildProcess> StartDouble(const EncoderFixture& encoder,
                                               const std::string& log_path,
                                               std::vector<std::string> arguments = {}) {
  return ChildProcess::Start(
      {encoder.encoder_path(), std::move(arguments), encoder.encoder_folder(), log_path});
}

inline bool WaitForEnd(ChildProcess& child) {
  return WaitUntil([&] { return !child.Running(); }, kDoubleDeadline);
}

inline bool WaitForLogText(const std::string& log_path, const std::string& text) {
  return WaitUntil([&] { return ReadFileText(log_path).find(text) != std::string::npos; },
                   kDoubleDeadline);
}

// A double that says "ready" once it runs, then waits until it is ended.
inline constexpr const char* kHangingScript = "log ready\nhang\n";

}  // namespace skellivar::test_support
