/*
 * Gives stress tests a viewer process to load and measure, and a small site for it to show. The
 * uid handed to TViewer is also the key by which its remote object is found, at first use, and
 * that object is kept until Close. Memory and thread figures come from the system, so they need no
 * answer from the viewer.
 */
#include "tests/stress/StressSupport.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <thread>

#include "tests/support/RotClient.h"

std::wstring UniqueUid(const std::wstring& name) {
  static LONG counter = 0;
  return L"stress-" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(InterlockedIncrement(&counter));
}

std::wstring ViewerProgram() { return BinDir() + L"\\TamsaHelpViewer.exe"; }

std::wstring ServeHelpSite(TestHttpServer& server) {
  TestHttpServer::Response start;
  start.Body = "<html><body><h1>Help</h1><p>Start page.</p></body></html>";
  server.Serve("/help/", start);
  TestHttpServer::Response topic;
  topic.Body = "<html><body><h1>Topic</h1><p>A topic page.</p></body></html>";
  server.Serve("/help/index.html", topic);  // every index.html?<page>.htm
  return server.Url("/help/");
}

HRESULT OpenHelpPageRaw(IDispatch* viewer, BSTR page) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  // The variant only borrows the caller's string, so it is not cleared here and the page stays the
  // caller's to free.
  argument.bstrVal = page;
  DISPPARAMS params{};
  params.rgvarg = &argument;
  params.cArgs = 1;
  EXCEPINFO exception{};
  UINT argError = 0;
  const HRESULT result = viewer->Invoke(OpenHelpPageId, IID_NULL, 0, DISPATCH_METHOD, &params,
                                        nullptr, &exception, &argError);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return result;
}

std::wstring DialogText(HWND dialog) {
  std::wstring text;
  for (HWND child : ChildWindows(dialog))
    if (ClassName(child) == L"Static") text += WindowText(child);
  return text;
}

// Codes with error severity start at 0xC0000000: an access violation, 0xC0000005, counts as a
// crash, while the 99 that TestProcess::Kill sets does not.
bool Crashed(DWORD exitCode) { return exitCode >= 0xC0000000u && exitCode != STILL_ACTIVE; }

std::wstring ViewerArguments(const std::wstring& uid, const std::wstring& base) {
  return Quoted(uid) + L" " + Quoted(base) + L" -1";
}

TViewer::TViewer(const std::wstring& uid, const std::wstring& arguments,
                 const std::wstring& program)
    : TestViewer(arguments, program), FUid(uid) {}

IDispatch* TViewer::Object() {
  // A failed lookup leaves the pointer null, so the next call waits again. The caller only borrows
  // the result, which Close releases.
  if (!FObject) FObject = WaitForObject(FUid);
  return FObject.Get();
}

SIZE_T TViewer::WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(Process().Handle(), &counters, sizeof(counters));
  return counters.WorkingSetSize;
}

SIZE_T TViewer::PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(Process().Handle(), &counters, sizeof(counters));
  return counters.PeakWorkingSetSize;
}

int TViewer::ThreadCount() {
  TFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int count = 0;
  // The snapshot holds the threads of the whole system, whatever process id is passed, so they are
  // picked out by owner.
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
    if (entry.th32OwnerProcessID == Process().Id()) ++count;
  return count;
}

// The call goes from a thread of its own: a viewer that hangs instead of ending would hold
// it forever, and is ended by its handle after the time instead.
bool TViewer::Close(DWORD milliseconds) {
  std::thread closer([uid = FUid] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    if (Microsoft::WRL::ComPtr<IDispatch> viewer = FindHelpViewer(uid))
      CallMethod(viewer.Get(), CloseHelpId);
    CoUninitialize();
  });
  // The result is taken before Kill, which would hide a viewer that ran out of time. Once the
  // process is gone, a call still pending in the closer fails and the join can finish.
  const bool ended = Process().WaitForExit(milliseconds);
  Process().Kill();
  closer.join();
  FObject.Reset();  // only now: releasing a proxy to a hung process would hang as well
  return ended;
}
