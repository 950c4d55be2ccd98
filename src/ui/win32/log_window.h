// A failed row's encoder log: the last lines the encoder wrote for that row, read-only, in a small
// window over the main window. There is one such window; opening it for another row shows that
// row's lines instead.
#pragma once

#include <windows.h>

#include <string>

#include "ui/win32/design_scale.h"
#include "ui/win32/window_object.h"

namespace skellivar {

enum LogControlId : int {
  kLogText = 301,
  kLogCloseButton,
  kLogCopyButton,
};

class LogWindow {
 public:
  LogWindow(HWND owner, const DesignScale& scale);
  ~LogWindow();
  LogWindow(const LogWindow&) = delete;
  LogWindow& operator=(const LogWindow&) = delete;

  // Shows `lines` (one log line each, "\n" between them) under `caption`, centred on the owner
  // the first time, with the end of the log in view.
  void Show(const std::string& caption, const std::string& lines);

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void CopyAll();
  void Hide();

  HWND owner_;
  DesignScale scale_;
  UniqueFont text_font_;
  UniqueFont button_font_;
  HWND window_ = nullptr;
  bool placed_ = false;
};

}  // namespace skellivar
