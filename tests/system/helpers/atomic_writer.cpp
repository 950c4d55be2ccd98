// Writes one file atomically over and over, each time whole in one letter, until a test kills
// it. Usage: skellivar_atomic_writer <file> <bytes per write>
#include <chrono>
#include <string>

#include "system/files.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string path = argv[1];
  const std::size_t size = std::stoul(argv[2]);
  // Never outlives a test that forgot it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int generation = 0; std::chrono::steady_clock::now() < give_up; ++generation) {
    const char letter = static_cast<char>('a' + generation % 26);
    if (!skellivar::WriteFileAtomically(path, std::string(size, letter))) return 3;
  }
  return 0;
}
