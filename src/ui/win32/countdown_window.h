// The last word before the machine powers off at a batch's end: the seconds left, counting down,
// and Cancel. A present user can keep the machine on; an unattended one still powers off.
#pragma once

#include <windows.h>

#include <string>

#include "ui/win32/design_scale.h"
#include "ui/win32/window_object.h"

namespace skellivar {

enum CountdownControlId : int {
  kCountdownText = 401,
  kCountdownCancelButton,
};

class CountdownWindow {
 public:
  CountdownWindow(HWND owner, const DesignScale& scale);
  ~CountdownWindow();
  CountdownWindow(const CountdownWindow&) = delete;
  CountdownWindow& operator=(const CountdownWindow&) = delete;

  // The first call shows the window centred on its owner, which is disabled until Close, with
  // the focus on Cancel; later calls change the text.
  void Show(const std::string& text);
  // Whether Cancel, Escape or the close button was pressed since the window was shown.
  bool Cancelled() const { return cancelled_; }
  void Close();

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();

  HWND owner_;
  DesignScale scale_;
  UniqueFont font_;
  HWND window_ = nullptr;
  bool showing_ = false;
  bool cancelled_ = false;
};

}  // namespace skellivar
