// The application object: COM on the main thread, the message loop, the terminated state
// that other threads read, and the standard error box. One per process, made by the main
// routine (or a test's main) before anything else of the toolkit is used.
#pragma once
#include <windows.h>
#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "toolkit/Window.h"

class TForm;

class TApplication : public TWindow {
public:
  // Initializes OLE on the calling thread, which becomes the main thread.
  TApplication();
  ~TApplication() override;

  // Initializes COM once more (single-threaded apartment); undone by the destructor.
  void Initialize();

  // Creates the form from its form resource (its OnCreate runs); the first form created is the
  // main form, which Run shows and whose closing ends Run.
  template <typename T>
  void CreateForm(T*& reference) {
    std::unique_ptr<T> form(new T());
    form->InitializeForm();
    reference = form.release();
    SetMainForm(reference);
  }

  // Shows the main form, then dispatches messages until the quit message arrives.
  void Run();
  // Runs the messages that are waiting, then returns.
  void ProcessMessages();
  // Asks the message loop to end (main thread only).
  void Terminate();
  // Set once the quit message has been seen; any thread may read it, also while the
  // application object itself is being taken down at the end.
  static bool Terminated() { return FTerminated.load(); }

  // The standard error box: the error's message, the program goes on.
  void ShowException(const std::exception& error);

  bool MainFormOnTaskBar = false;
  std::wstring Title;
  TForm* MainForm() const { return FMainForm; }
  DWORD MainThreadId() const { return FMainThreadId; }

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  friend class TForm;
  void SetMainForm(TForm* form);
  bool ProcessMessage();

  static inline std::atomic<bool> FTerminated{false};
  bool FComInitialized = false;
  bool FOleInitialized = false;
  DWORD FMainThreadId = 0;
  TForm* FMainForm = nullptr;
};

extern TApplication* Application;

// For catch (...) blocks: shows the current exception in the standard error box; EAbort
// stays silent.
void HandleException();
