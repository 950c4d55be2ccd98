// The one temporary folder of the tests: a private folder for one test (or one fixture), removed
// with everything in it when the test ends; and small file helpers that do not go through the
// code under test.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace skellivar::test_support {

inline std::filesystem::path U8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             ("skellivar-test-" + std::to_string(seed()) + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no private test folder could be made");
  }
  // Windows keeps a running program's file from being deleted, and an ended one's for a moment
  // after it has gone: removing is retried for a while. The tests end the programs they started
  // themselves.
  ~ScratchFolder() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code error;
    while (std::filesystem::remove_all(path_, error) == static_cast<std::uintmax_t>(-1) &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A UTF-8 path inside the folder.
  std::string operator/(const std::string& name) const { return Utf8(path_ / U8Path(name)); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(U8Path(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// Polls for a condition that another process or thread brings about; false when the time runs
// out first.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Polls for a file that another process makes; false when the time runs out.
inline bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
  return WaitUntil([&path] { return std::filesystem::exists(U8Path(path)); }, limit);
}

}  // namespace skellivar::test_support
