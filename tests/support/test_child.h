// A helper program that a test starts itself. Ended and reaped when the test is done with it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skellivar::test_support {

class TestChild {
 public:
  // Starts `executable` with `arguments`; throws when it cannot be started.
  TestChild(const std::string& executable, const std::vector<std::string>& arguments);
  ~TestChild();  // ends the program if it still runs
  TestChild(const TestChild&) = delete;
  TestChild& operator=(const TestChild&) = delete;

  // The exit status, or nullopt when the program is still running after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The file name of a helper program built beside the test programs.
std::string HelperProgram(const std::string& name);

}  // namespace skellivar::test_support
