// A plain visible top-level window for tests and fixtures that need a parent for a control.
#pragma once
#include "toolkit/Controls.h"

class THostWindow : public TWinControl {
public:
  THostWindow(int width, int height) : TWinControl(nullptr) { SetBounds(10, 10, width, height); }

protected:
  TCreateParams CreateParams() override {
    TCreateParams params = TWinControl::CreateParams();
    params.ClassName = L"THostWindow";
    params.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
    return params;
  }
};
