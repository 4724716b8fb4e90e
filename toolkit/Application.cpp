#include "toolkit/Application.h"

#include <objbase.h>
#include <ole2.h>

#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Thread.h"

TApplication* Application = nullptr;

namespace {

std::wstring ProgramTitle() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring title = path;
  title.erase(0, title.find_last_of(L"\\/") + 1);
  const auto dot = title.find_last_of(L'.');
  if (dot != std::wstring::npos) title.erase(dot);
  return title;
}

}  // namespace

TApplication::TApplication() {
  FMainThreadId = GetCurrentThreadId();
  Title = ProgramTitle();
  FOleInitialized = SUCCEEDED(OleInitialize(nullptr));
  TCreateParams params;
  params.ClassName = L"TApplicationWindow";
  params.Parent = HWND_MESSAGE;
  CreateWindowHandle(params);
  Application = this;
}

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
  DestroyWindowHandle();
  if (FComInitialized) CoUninitialize();
  if (FOleInitialized) OleUninitialize();
}

void TApplication::Initialize() { FComInitialized = SUCCEEDED(CoInitialize(nullptr)); }

bool TApplication::ProcessMessage() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    FTerminated = true;
  } else {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::Run() {
  if (FMainForm != nullptr) FMainForm->Show();
  while (!Terminated()) {
    if (!ProcessMessage()) WaitMessage();
  }
}

void TApplication::Terminate() {
  if (GetCurrentThreadId() == FMainThreadId) PostQuitMessage(0);
}

void TApplication::ShowException(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  const std::wstring text = own != nullptr ? own->Message : Utf8ToWide(error.what());
  HWND owner = GetActiveWindow();
  MessageBoxW(owner, text.c_str(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

LRESULT TApplication::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYNCHRONIZE) {
    CheckSynchronize();
    return 0;
  }
  return TWindow::WndProc(message, wParam, lParam);
}

void TApplication::SetMainForm(TForm* form) {
  if (FMainForm == nullptr) FMainForm = form;
}

void HandleException() {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    if (Application != nullptr) Application->ShowException(error);
  } catch (...) {
    if (Application != nullptr) Application->ShowException(Exception(L"Unknown exception"));
  }
}
