// The system clipboard's plain text (CF_UNICODETEXT), for copy and paste inside fields. The
// clipboard is opened for the owner window (the page's) only for the moment of each call.
#pragma once
#include <windows.h>

#include "runtime/forms/FormInput.h"

namespace forms {

class TSystemClipboard : public TClipboard {
public:
  explicit TSystemClipboard(HWND owner) : FOwner(owner) {}
  std::wstring Text() override;  // "" when it holds no text or cannot be opened
  void SetText(const std::wstring& text) override;

private:
  HWND FOwner;
};

}  // namespace forms
