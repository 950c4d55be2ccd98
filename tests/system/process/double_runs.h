// Starting and watching copies of the encoder double in the process tests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "encoder_fixture.h"
#include "system/files.h"
#include "system/process.h"

namespace skellivar {

// Generous: a program's first start under Wine can take seconds on a busy machine.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::optional<ChildProcess> StartDouble(const test_support::EncoderFixture& encoder,
                                               const std::string& log_path,
                                               std::vector<std::string> arguments = {}) {
  return ChildProcess::Start(
      {encoder.encoder_path(), std::move(arguments), encoder.encoder_folder(), log_path});
}

inline bool WaitForEnd(ChildProcess& child) {
  return WaitUntil([&] { return !child.Running(); });
}

inline bool WaitForLogText(const std::string& log_path, const std::string& text) {
  return WaitUntil([&] { return ReadFileText(log_path).find(text) != std::string::npos; });
}

// A double that says "ready" once it runs, then waits until it is ended.
inline constexpr const char* kHangingScript = "log ready\nhang\n";

}  // namespace skellivar
