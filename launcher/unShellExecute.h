// TShellExecuteThread hands one file, document or address to the Windows shell on a thread
// of its own, waits for the started process, and leaves its exit code or an error text in
// the object. Create it suspended, set what it needs, then Start or StartWithTermProc.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>

#include "toolkit/Thread.h"

class TShellExecuteThread : public TThread {
public:
  // A counted callable, so the caller and the launcher may both hold it.
  using TTermProc = std::shared_ptr<std::function<void()>>;

  // Read the outcome (ErrorMessage, dwExitCode, the shell's outputs in sei) only after the
  // body has ended: in the TermProc, or after WaitFor.
  const std::wstring& ErrorMessage() const { return FErrorMessage; }

  const std::wstring& ExecutePath() const { return FExecutePath; }
  void SetExecutePath(const std::wstring& Value) { FExecutePath = Value; }
  const std::wstring& Parameters() const { return FParameters; }
  void SetParameters(const std::wstring& Value) { FParameters = Value; }
  const std::wstring& Verb() const { return FVerb; }
  void SetVerb(const std::wstring& Value) { FVerb = Value; }
  bool DisableWow64FsRedirection() const { return FDisableWow64FsRedirection; }
  void SetDisableWow64FsRedirection(bool Value) { FDisableWow64FsRedirection = Value; }

  // Keeps TermProc until the object is destroyed; when it is assigned, it replaces
  // OnTerminate and so runs on the main thread after the body. Then Start, which refuses a
  // thread that runs already or was started (raising EThread).
  void StartWithTermProc(TTermProc TermProc);

protected:
  void Execute() override;
  void CallTermProc(TObject* Sender);

  // Works on its arguments alone: the caller's redirection switch around the shell call, the
  // shell call with the record, the wait for the started process in one-second slices until
  // it ends or the application has ended. Failures become ErrorMessage; nothing is raised
  // here except allocation failures.
  static void ShellExecuteAndWait(std::wstring ExecutePath, std::wstring Verb,
                                  std::wstring Parameters, bool DisableWow64FsRedirection,
                                  SHELLEXECUTEINFOW& sei, std::wstring& ErrorMessage,
                                  DWORD& ExitCode);

private:
  std::wstring FErrorMessage;
  std::wstring FExecutePath;
  std::wstring FParameters;
  std::wstring FVerb;
  bool FDisableWow64FsRedirection = false;
  TTermProc FTermProc;

public:
  // The shell's request record; the body writes cbSize, lpFile, lpParameters and lpVerb, and
  // leaves every other field as the caller set it.
  SHELLEXECUTEINFOW sei{};
  DWORD dwExitCode = 0;
};
