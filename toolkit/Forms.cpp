/*
 * Carries a form from its design resource to the screen and away again. InitializeForm fills the
 * form from the resource and then runs OnCreate; Show creates the windows, runs OnShow and
 * displays them; WM_CLOSE ends in Close, which hides the window and keeps the object. OnCreate,
 * OnShow and OnDestroy run inside Guarded, so an error in one goes to HandleException and the step
 * goes on.
 */
#include "toolkit/Forms.h"

#include "base/Boundary.h"

#include "toolkit/Application.h"
#include "toolkit/Exception.h"
#include "toolkit/FormReader.h"

TForm::TForm() : TWinControl(nullptr) {
  Color = clBtnFace;
  ParentFont = false;
}

TForm::~TForm() {
  if (Application != nullptr && Application->FMainForm == this) Application->FMainForm = nullptr;
}

void TForm::BeforeDestruction() {
  Guarded([&] { OnDestroy(this); }, HandleException);
}

void TForm::SetClientSize(int width, int height) {
  // AdjustWindowRectEx moves the edges outward from the client area, so left and top can turn
  // negative and the size is the difference. With borders of 8 and a top edge of 31, 400 by 300
  // gives {-8, -31, 408, 308}, which is 416 by 339.
  RECT outer{0, 0, width, height};
  const TCreateParams params = CreateParams();
  AdjustWindowRectEx(&outer, params.Style, FALSE, params.ExStyle);
  SetBounds(Left(), Top(), outer.right - outer.left, outer.bottom - outer.top);
}

void TForm::InitializeForm() {
  const wchar_t* name = FormClassName();
  HRSRC resource = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) throw Exception(std::wstring(L"Resource ") + name + L" not found");
  // Resource data has no terminating zero, so its length must come from SizeofResource. A reader
  // error leaves this method, unlike one in OnCreate.
  TFormReader::Read(*this, {static_cast<const char*>(data), SizeofResource(nullptr, resource)});
  Guarded([&] { OnCreate(this); }, HandleException);
}

TWindow::TCreateParams TForm::CreateParams() {
  TCreateParams params;
  params.ClassName = FormClassName();
  params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (Application != nullptr && Application->MainFormOnTaskBar && Application->MainForm() == this)
    params.ExStyle = WS_EX_APPWINDOW;
  params.Icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  params.Bounds = BoundsRect();
  return params;
}

void TForm::Show() {
  HandleNeeded();
  Guarded([&] { OnShow(this); }, HandleException);
  ShowWindow(Handle(), WindowState == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                       : WindowState == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                                  : SW_SHOWNORMAL);
  UpdateWindow(Handle());
}

void TForm::Close() {
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

void TForm::BindControl(const std::wstring& name, TWinControl*) {
  throw Exception(L"Field " + name + L" not found");
}

TNotifyEvent TForm::FindHandler(const std::wstring&) { return {}; }

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Returning 0 here keeps DefWindowProc from destroying the window, so the form can be shown
    // again.
    Close();
    return 0;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}
