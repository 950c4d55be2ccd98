/*
 * Resolves the places a batch uses, taking each from the configuration when it is set and from the
 * program's defaults otherwise, and reads and records the run state through the context's
 * references.
 */
#include "engine/engine_context.h"

#include "system/batch_lock.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

std::string EngineContext::AppFolder() const {
  if (config.app_folder.empty()) return skellivar::AppFolder();
  return IncludeTrailingPathDelimiter(config.app_folder);
}

std::string EngineContext::EncoderFolder() const { return AppFolder() + "ffmpeg" + kPathDelimiter; }


std::string EngineContext::LogPath() const {
  return config.log_path.empty() ? LogFilePath() : config.log_path;
}

std::string EngineContext::LockPath() const {
  return config.lock_path.empty() ? BatchLock::DefaultPath() : config.lock_path;
}

MessagePump EngineContext::Pump() const {
  // The callback holds a pointer to this context, not a copy, so the context must outlive every
  // pump it hands out.
  return [this] { window.ProcessMessages(); };
}

bool EngineContext::StopOrCloseRequested() const {
  return state.CloseRequested || state.StopRequested;
}

void EngineContext::RecordFailure(const std::string& text) {
  if (state.EncoderError.empty()) state.EncoderError = text;
}

std::string CutAtFirstDot(std::string clock) {
  const std::size_t dot = clock.find('.');
  if (dot != std::string::npos) clock.resize(dot);
  return clock;
}

}  // namespace skellivar
