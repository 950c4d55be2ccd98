/*
 * Gives a test its own settings, home and scratch folders below one new temporary folder by
 * pointing XDG_CONFIG_HOME and HOME into it, and puts both variables back at the end. The
 * environment belongs to the whole process, so sandboxes that overlap must end in reverse order.
 */
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "saved_settings_sandbox.h"

namespace skellivar::test {

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = getenv(name);
  // Unset and empty are kept apart, so that Restore can unset a variable that was not there.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

// Reads both variables as it is constructed, which has to happen before the first setenv.
struct SavedSettingsSandbox::Saved {
  std::optional<std::string> config_home = Environment("XDG_CONFIG_HOME");
  std::optional<std::string> home = Environment("HOME");
};

SavedSettingsSandbox::SavedSettingsSandbox() : saved_(std::make_unique<Saved>()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "skellivar-settings-XXXXXX");
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  std::filesystem::create_directory(pattern + "/config");
  std::filesystem::create_directory(pattern + "/home");
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("HOME", (pattern + "/home").c_str(), 1);
  std::filesystem::create_directory(pattern + "/scratch");
  scratch_ = pattern + "/scratch/";
}

SavedSettingsSandbox::~SavedSettingsSandbox() {
  Restore("XDG_CONFIG_HOME", saved_->config_home);
  Restore("HOME", saved_->home);
  std::error_code ignored;
  // The first parent_path() only drops the trailing slash: /tmp/x/scratch/ gives /tmp/x/scratch,
  // and the second gives /tmp/x.
  std::filesystem::remove_all(std::filesystem::path(scratch_).parent_path().parent_path(), ignored);
}

}  // namespace skellivar::test
