/*
 * Runs launcher threads against real programs and checks their error text, exit code, shell
 * fields, callbacks and file redirection. A launcher created suspended is filled in, started and
 * waited for before its results are read. Where the program must still be running, the test waits
 * for its record, acts, and then opens the gate. Web addresses end in a recorder's log instead; no
 * process handle comes back for them, so those launchers report that they were unable to wait.
 */
#include "launcher/unShellExecute.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/support/Process.h"
#include "tests/unit/launcher/LauncherTestSupport.h"
#include "toolkit/Application.h"

namespace {

// Lets tests reach the operation outside the public interface, watch the launcher's end and
// look at the redirection on the launcher thread right after the body.
class TTestLauncher : public TShellExecuteThread {
public:
  TTestLauncher() = default;
  // For launchers not created suspended: everything is set before the thread starts.
  TTestLauncher(const std::wstring& path, const std::wstring& parameters) {
    SetExecutePath(path);
    SetParameters(parameters);
    // The first flag asks the shell for the process handle, without which there is nothing to wait
    // on and no exit code. The second keeps the shell from showing an error box that would hold up
    // the test.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  }
  ~TTestLauncher() override {
    if (Destroyed != nullptr) *Destroyed = true;
  }
  using TShellExecuteThread::ShellExecuteAndWait;

  std::atomic<bool>* Destroyed = nullptr;
  std::wstring ProbeAfterBody;
  // Starts as true so that a probe that did not run fails the test's check for false.
  bool ProbeSeenAfterBody = true;

protected:
  // The probe has to run here because the redirection belongs to the thread: the test's thread
  // could not tell whether the launcher's is back on. An empty path skips it.
  void Execute() override {
    TShellExecuteThread::Execute();
    if (!ProbeAfterBody.empty()) ProbeSeenAfterBody = FileVisible(ProbeAfterBody);
  }
};

// Counts how often OnTerminate ran.
struct Watcher : TObject {
  int Calls = 0;
  void Ended(TObject*) { ++Calls; }
};

// Each test case is a process of its own: the recorder inherits this variable through the
// shell.
void RecordShellHandOffsIn(const std::wstring& log) {
  // The variable is inherited when a process is created, so it has to be set before the launcher
  // starts.
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.c_str());
}

// A closed handle makes GetHandleInformation fail. Null is sorted out first, so a launcher that
// had no handle does not count as one that closed it.
bool HandleClosed(HANDLE handle) {
  DWORD flags = 0;
  return handle != nullptr && !GetHandleInformation(handle, &flags);
}

// Both paths are quoted because a temporary folder may contain blanks. A call with exit code 4
// gives --record "r" --wait-for "g" --exit 4.
std::wstring WaitingTargetParameters(const std::wstring& record, const Gate& gate, int exitCode) {
  return L"--record " + Quoted(record) + L" --wait-for " + Quoted(gate.Path()) + L" --exit " +
         std::to_wstring(exitCode);
}

// A document type of its own in the test prefix, with an "open" and an "inspect" verb that
// both start the launch target; removed again by the destructor.
class DocumentType {
public:
  explicit DocumentType(const std::wstring& record)
      : FExtension(L"." + UniqueName(L"tamsa")), FClass(FExtension.substr(1) + L"file") {
    SetDefault(FExtension, FClass);
    // The extension's key names the class, and the class holds one command for each verb. The
    // command passes its own verb on, so the record tells which one the shell chose; the shell
    // puts the document's path in place of %1.
    for (const wchar_t* verb : {L"open", L"inspect"})
      SetDefault(FClass + L"\\shell\\" + verb + L"\\command",
                 Quoted(LaunchTargetPath()) + L" --verb " + verb + L" --record " +
                     Quoted(record) + L" --document \"%1\"");
  }
  ~DocumentType() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, FClass.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, FExtension.c_str());
  }
  const std::wstring& Extension() const { return FExtension; }

private:
  static void SetDefault(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS)
      return;
    // The size of a REG_SZ value is in bytes and includes the terminating NUL: five characters
    // give (5 + 1) * 2 = 12.
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
  }
  // Has to stay declared before FClass, which is built from it: ".tamsa-12-34" gives the class
  // "tamsa-12-34file".
  std::wstring FExtension;
  std::wstring FClass;
};

}  // namespace

TEST(TShellExecuteThread, NewLauncherWithOnlyAPathHandsItOverAndReportsTheMissingHandle) {
  const TempDir dir;
  RecordShellHandOffsIn(dir.File(L"log.txt"));
  const std::wstring address = L"http://127.0.0.1:9/help/page.htm?a=1&b=%20x";
  auto* launcher = TThread::Create<TShellExecuteThread>(true);
  launcher->SetExecutePath(address);
  launcher->Start();
  launcher->WaitFor();

  // With no flags set the shell returns no process handle, so the wait itself fails: -1 is
  // WAIT_FAILED read as a signed number, and 6 is the system's code for an invalid handle.
  EXPECT_EQ(launcher->ErrorMessage(), L"Unable to wait '" + address + L"'. result=-1;error=6");
  EXPECT_EQ(launcher->dwExitCode, 0u);
  // The structure's size in a 32-bit program; a 64-bit build would give another number.
  EXPECT_EQ(launcher->sei.cbSize, 60u);
  EXPECT_EQ(launcher->sei.fMask, 0u);
  EXPECT_EQ(launcher->sei.nShow, SW_HIDE);
  EXPECT_EQ(launcher->sei.hProcess, nullptr);
  EXPECT_FALSE(launcher->FatalException());
  // Nothing waited for the recorder, so its line may come after the launcher's end and has to be
  // polled for. Comparing the whole file shows that the address, with its %20 and &, arrived
  // unchanged and once.
  EXPECT_TRUE(WaitUntil([&] { return ReadFileUtf8(dir.File(L"log.txt")) == address + L"\n"; }))
      << Narrow(ReadFileUtf8(dir.File(L"log.txt")));
  delete launcher;
}

TEST(TShellExecuteThread, WaitsForTheProgramKeepsItsExitCodeAndLeavesTheCallersFieldsAlone) {
  const TempDir dir;
  const std::wstring record = dir.File(L"record.txt");
  auto* launcher = TThread::Create<TShellExecuteThread>(true);
  launcher->SetExecutePath(LaunchTargetPath());
  launcher->SetParameters(L"--record " + Quoted(record) + L" --exit 3 --extra \"two words\"");
  launcher->SetVerb(L"open");
  launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  launcher->sei.nShow = SW_SHOWNORMAL;
  // The field keeps only the pointer, so it relies on dir staying unchanged until the launcher has
  // ended.
  launcher->sei.lpDirectory = dir.Path().c_str();
  launcher->Start();
  launcher->WaitFor();

  EXPECT_EQ(launcher->ErrorMessage(), L"");
  EXPECT_EQ(launcher->dwExitCode, 3u);
  EXPECT_TRUE(HandleClosed(launcher->sei.hProcess)) << "the field keeps the closed handle";
  EXPECT_EQ(launcher->sei.fMask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI));
  EXPECT_EQ(launcher->sei.nShow, SW_SHOWNORMAL);
  EXPECT_EQ(launcher->sei.lpDirectory, dir.Path().c_str());
  // The shell's convention is that values up to 32 are error codes and larger ones mean success.
  EXPECT_GT(reinterpret_cast<INT_PTR>(launcher->sei.hInstApp), 32) << "the shell's output stays";

  auto started = ReadRecord(record);
  EXPECT_NE(started[L"command"].find(L"--exit 3 --extra \"two words\""), std::wstring::npos)
      << Narrow(started[L"command"]);
  // The show state the program received, 1, is the SW_SHOWNORMAL set above, not the SW_HIDE of a
  // new launcher.
  EXPECT_EQ(started[L"show"], L"1");
  // Windows paths do not depend on case, and the program may report its folder in another
  // spelling, so the comparison ignores case.
  EXPECT_EQ(CompareStringOrdinal(started[L"folder"].c_str(), -1, dir.Path().c_str(), -1, TRUE),
            CSTR_EQUAL)
      << Narrow(started[L"folder"]);
  delete launcher;
}

TEST(TShellExecuteThread, VerbReachesTheShellAndAnEmptyOneMeansTheDefault) {
  const TempDir dir;
  const std::wstring record = dir.File(L"record.txt");
  const DocumentType type(record);
  const std::wstring document = dir.File(L"document" + type.Extension());
  WriteFileBytes(document, "x");
  for (const std::wstring verb : {L"", L"inspect"}) {
    SCOPED_TRACE(testing::Message() << "verb '" << Narrow(verb) << "'");
    // Both rounds use the same record file. Without the deletion the second could pass on what the
    // first one wrote.
    DeleteFileW(record.c_str());
    auto* launcher = TThread::Create<TShellExecuteThread>(true);
    launcher->SetExecutePath(document);
    launcher->SetVerb(verb);
    launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    launcher->Start();
    launcher->WaitFor();
    EXPECT_EQ(launcher->ErrorMessage(), L"");
    // No polling is needed here: the launcher has waited for the program's end, so the record is
    // complete.
    const std::wstring command = ReadRecord(record)[L"command"];
    EXPECT_NE(command.find(L"--verb " + (verb.empty() ? L"open" : verb)), std::wstring::npos)
        << Narrow(command);
    EXPECT_NE(command.find(document), std::wstring::npos) << Narrow(command);
    delete launcher;
  }
}

TEST(TShellExecuteThread, PathTheShellCannotOpenGivesTheExecuteTextAndKeepsTheExitCode) {
  const TempDir dir;
  const std::wstring missing = dir.File(L"missing.exe");
  auto* launcher = TThread::Create<TShellExecuteThread>(true);
  launcher->SetExecutePath(missing);
  launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  // A preset value tells "left alone" from "set to 0", since no program ran that could give a
  // code.
  launcher->dwExitCode = 77;
  launcher->Start();
  launcher->WaitFor();
  // Error 2 is the system's "file not found". The two blanks before "error" are part of the
  // expected text.
  EXPECT_EQ(launcher->ErrorMessage(), L"Unable to execute '" + missing + L"'.  error=2");
  EXPECT_EQ(launcher->dwExitCode, 77u);
  EXPECT_EQ(launcher->sei.hProcess, nullptr);
  delete launcher;
}

TEST(TShellExecuteThread, SuccessfulRunLeavesAnEarlierErrorTextAsItWas) {
  const TempDir dir;
  SHELLEXECUTEINFOW sei{};
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  std::wstring error = L"earlier";
  DWORD exitCode = 0;
  // Runs the operation directly on the test's thread, with the text and code passed by reference.
  // The text must be written on failure only, so the earlier one survives while the exit code
  // changes from 0 to 5.
  TTestLauncher::ShellExecuteAndWait(LaunchTargetPath(), L"", L"--exit 5", false, sei, error,
                                     exitCode);
  EXPECT_EQ(error, L"earlier");
  EXPECT_EQ(exitCode, 5u);
}

TEST(TShellExecuteThread, LeavesTheCallersComApartmentInPlace) {
  // The caller's thread is in the multi-threaded apartment already, so the body's own
  // initialization fails; the caller's apartment must outlive the call.
  HRESULT again = E_FAIL;
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    SHELLEXECUTEINFOW sei{};
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    std::wstring error;
    DWORD exitCode = 0;
    TTestLauncher::ShellExecuteAndWait(L"C:\\tamsa-missing.exe", L"", L"", false, sei, error,
                                       exitCode);
    // On a thread that is still initialized this returns S_FALSE, on one that is not S_OK, which
    // is how the test sees whether the apartment survived.
    again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Each successful initialization needs its own CoUninitialize: this one pairs with the second
    // call, the next line with the first.
    if (SUCCEEDED(again)) CoUninitialize();
    CoUninitialize();
  }).join();
  EXPECT_EQ(again, S_FALSE) << "S_OK would mean the call tore the apartment down";
}

TEST(TShellExecuteThread, TerminateOnAWaitingLauncherDoesNotShortenTheWait) {
  const TempDir dir;
  Gate gate(dir.File(L"gate"));
  const std::wstring record = dir.File(L"record.txt");
  auto* launcher = TThread::Create<TShellExecuteThread>(true);
  launcher->SetExecutePath(LaunchTargetPath());
  launcher->SetParameters(WaitingTargetParameters(record, gate, 4));
  launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  launcher->Start();
  // The program has to be running before Terminate is called; otherwise the test could hit the
  // launcher before its wait.
  ASSERT_TRUE(WaitForRecord(record));

  launcher->Terminate();
  // Running into the time limit is the pass here, so this line takes the full 2.5 seconds, longer
  // than two of the launcher's wait slices.
  EXPECT_FALSE(WaitUntil([&] { return launcher->Finished(); }, std::chrono::milliseconds(2500)))
      << "still waiting for the program two slices later";
  gate.Open();
  launcher->WaitFor();
  EXPECT_EQ(launcher->ErrorMessage(), L"");
  EXPECT_EQ(launcher->dwExitCode, 4u);
  delete launcher;
}

TEST(TShellExecuteThread, StartWithTermProcRunsTheCallbackOnceOnTheMainThreadBeforeTheEnd) {
  const TempDir dir;
  RecordShellHandOffsIn(dir.File(L"log.txt"));
  Watcher earlier;
  std::atomic<bool> destroyed{false};
  int calls = 0;
  DWORD ranOn = 0;
  bool objectAlive = false;
  std::wstring errorSeen;

  auto* launcher = TThread::Create<TTestLauncher>(true);
  launcher->Destroyed = &destroyed;
  // The launcher deletes itself, so its pointer is invalid once destroyed is set. That is why the
  // test calls no WaitFor and takes the error text inside the callback.
  launcher->FreeOnTerminate = true;
  launcher->SetExecutePath(L"http://127.0.0.1:9/termproc");
  launcher->OnTerminate = TNotifyEvent(&earlier, &Watcher::Ended);
  auto termProc = std::make_shared<std::function<void()>>([&] {
    ++calls;
    ranOn = GetCurrentThreadId();
    objectAlive = !destroyed;
    errorSeen = launcher->ErrorMessage();  // the body has ended: its outcome is there
  });
  launcher->StartWithTermProc(termProc);
  // The callback is expected on this very thread, so it can run only while this thread is inside
  // StartWithTermProc or this wait.
  ASSERT_TRUE(WaitUntil([&] { return destroyed.load(); }));

  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_TRUE(objectAlive);
  EXPECT_EQ(errorSeen, L"Unable to wait 'http://127.0.0.1:9/termproc'. result=-1;error=6");
  EXPECT_EQ(earlier.Calls, 0) << "replaced by the callback";
  // Only the test's own pointer is left. A higher count would mean that the callback, with its
  // references to this scope, was still held somewhere.
  EXPECT_EQ(termProc.use_count(), 1) << "the launcher's reference went with it";
}

TEST(TShellExecuteThread, StartWithTermProcWithoutACallbackLeavesOnTerminate) {
  const TempDir dir;
  RecordShellHandOffsIn(dir.File(L"log.txt"));
  // There are two ways to pass no callback: a null pointer, and a pointer to a function object
  // that is itself empty. Both must leave the handler in place.
  for (const auto& unassigned :
       {TShellExecuteThread::TTermProc(), std::make_shared<std::function<void()>>()}) {
    Watcher earlier;
    auto* launcher = TThread::Create<TShellExecuteThread>(true);
    launcher->SetExecutePath(L"http://127.0.0.1:9/no-termproc");
    launcher->OnTerminate = TNotifyEvent(&earlier, &Watcher::Ended);
    launcher->StartWithTermProc(unassigned);
    launcher->WaitFor();
    EXPECT_EQ(launcher->OnTerminate.Object(), &earlier);
    EXPECT_EQ(earlier.Calls, 1);
    delete launcher;
  }
}

TEST(TShellExecuteThread, RefusedStartWithTermProcHasStoredTheCallbackAndSetOnTerminate) {
  // The two rounds reach the refusal differently: one thread runs from its creation, the other was
  // created suspended and then started. In both the body is held at the gate when the call comes.
  for (const bool createSuspended : {false, true}) {
    SCOPED_TRACE(createSuspended ? "already started" : "not created suspended");
    const TempDir dir;
    Gate gate(dir.File(L"gate"));
    const std::wstring record = dir.File(L"record.txt");
    const std::wstring parameters = WaitingTargetParameters(record, gate, 0);
    auto* launcher =
        TThread::Create<TTestLauncher>(createSuspended, LaunchTargetPath(), parameters);
    if (createSuspended) launcher->Start();
    ASSERT_TRUE(WaitForRecord(record)) << "the body is waiting";

    int calls = 0;
    EXPECT_THROW(
        launcher->StartWithTermProc(std::make_shared<std::function<void()>>([&] { ++calls; })),
        EThread);
    // The refusal comes after the handler was replaced, so it now points at the launcher itself,
    // and the callback still runs once when the thread ends.
    EXPECT_EQ(launcher->OnTerminate.Object(), launcher);

    gate.Open();
    // The callback refers to calls in this scope, so the thread must have ended before the round
    // does.
    launcher->WaitFor();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(launcher->ErrorMessage(), L"");
    delete launcher;
  }
}

TEST(TShellExecuteThread, RedirectionIsOffOnlyOnTheLauncherThreadAndOnlyDuringTheShellCall) {
  const RealSystemFile target(LaunchTargetPath(), UniqueName(L"tamsa-target") + L".exe");
  // The test proves something only if the normal 32-bit view lacks the file; otherwise the shell
  // would find it with the redirection on as well.
  ASSERT_FALSE(FileVisible(target.Path()));
  for (const bool disable : {true, false}) {
    SCOPED_TRACE(disable ? "switched off" : "left on");
    const TempDir dir;
    Gate gate(dir.File(L"gate"));
    const std::wstring record = dir.File(L"record.txt");
    auto* launcher = TThread::Create<TTestLauncher>(true);
    launcher->SetExecutePath(target.Path());
    launcher->SetParameters(WaitingTargetParameters(record, gate, 6));
    launcher->SetDisableWow64FsRedirection(disable);
    launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    launcher->ProbeAfterBody = target.Path();
    launcher->Start();
    // With the redirection left on the shell finds no program, so there is no record to wait for
    // and no gate to open.
    if (disable) {
      // The program was found in the real system folder, and this thread still sees the
      // 32-bit one while the launcher waits.
      ASSERT_TRUE(WaitForRecord(record));
      EXPECT_FALSE(FileVisible(target.Path()));
      gate.Open();
    }
    launcher->WaitFor();
    // Checked in both rounds, since the launcher thread must see the 32-bit folder again whether
    // or not the switch was used.
    EXPECT_FALSE(launcher->ProbeSeenAfterBody) << "back on for the launcher thread";
    if (disable) {
      EXPECT_EQ(launcher->ErrorMessage(), L"");
      EXPECT_EQ(launcher->dwExitCode, 6u);
    } else {
      EXPECT_EQ(launcher->ErrorMessage(), L"Unable to execute '" + target.Path() + L"'.  error=2");
    }
    delete launcher;
  }
}

TEST(TShellExecuteThread, ThirtyTwoLaunchersStartedTogetherWithTheRedirectionSwitchAllFinish) {
  const TempDir dir;
  const std::wstring log = dir.File(L"log.txt");
  RecordShellHandOffsIn(log);
  constexpr int kLaunchers = 32;
  std::vector<TShellExecuteThread*> launchers;
  for (int i = 0; i < kLaunchers; ++i) {
    auto* launcher = TThread::Create<TShellExecuteThread>(true);
    launcher->SetExecutePath(L"http://127.0.0.1:9/many/" + std::to_wstring(i));
    launcher->SetDisableWow64FsRedirection(true);
    launchers.push_back(launcher);
  }
  // Starting them in a loop of its own, after all are created, lets the shell calls overlap as far
  // as possible.
  for (auto* launcher : launchers) launcher->Start();
  for (int i = 0; i < kLaunchers; ++i) {
    launchers[i]->WaitFor();
    EXPECT_EQ(launchers[i]->ErrorMessage(), L"Unable to wait 'http://127.0.0.1:9/many/" +
                                                std::to_wstring(i) + L"'. result=-1;error=6");
    EXPECT_FALSE(launchers[i]->FatalException());
    delete launchers[i];
  }
  EXPECT_TRUE(WaitUntil([&] {
    const std::wstring text = ReadFileUtf8(log);
    // Only the number of lines is compared, because launchers running side by side may hand over
    // their addresses in a different order.
    return std::count(text.begin(), text.end(), L'\n') == kLaunchers;
  }, std::chrono::seconds(60)));
}

// Ends the application's message loop for good, so it stays the last case of the program
// (under CTest every case runs in a process of its own anyway).
TEST(TShellExecuteThread, WaitingLauncherStopsWithinASecondOfTheApplicationsEnd) {
  const TempDir dir;
  Gate gate(dir.File(L"gate"));
  const std::wstring record = dir.File(L"record.txt");
  auto* launcher = TThread::Create<TShellExecuteThread>(true);
  launcher->SetExecutePath(LaunchTargetPath());
  launcher->SetParameters(WaitingTargetParameters(record, gate, 0));
  launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  launcher->Start();
  ASSERT_TRUE(WaitForRecord(record));
  // The test needs its own handle, since the launcher closes the one it got. SYNCHRONIZE is the
  // right that waiting on the process requires.
  const TKernelHandle target(OpenProcess(SYNCHRONIZE, FALSE, std::stoul(ReadRecord(record)[L"pid"])));

  Application->Terminate();
  Application->ProcessMessages();
  ASSERT_TRUE(Application->Terminated());
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return launcher->Finished(); }, std::chrono::seconds(10)));
  const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - ended);
  std::printf("launcher stopped %lld ms after the application's end\n",
              static_cast<long long>(latency.count()));
  // Twice the second that a wait slice lasts, which leaves room for scheduling and for the polling
  // itself.
  EXPECT_LT(latency.count(), 2000);

  EXPECT_EQ(launcher->ErrorMessage(), L"");
  // The program has not ended, so asking for its exit code gives STILL_ACTIVE, which is 259, and
  // that value is kept without an error text.
  EXPECT_EQ(launcher->dwExitCode, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(HandleClosed(launcher->sei.hProcess));
  // A timeout of zero only looks at the process: WAIT_TIMEOUT means it is still running after the
  // launcher has gone.
  EXPECT_EQ(WaitForSingleObject(target.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the program itself goes on";
  gate.Open();
  EXPECT_EQ(WaitForSingleObject(target.get(), 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  delete launcher;

  // The state is looked at after a wait, never before the first: a program that ends within
  // the first second still gives its exit code.
  Gate quickGate(dir.File(L"quick-gate"));
  const std::wstring quickRecord = dir.File(L"quick-record.txt");
  auto* late = TThread::Create<TShellExecuteThread>(true);
  late->SetExecutePath(LaunchTargetPath());
  late->SetParameters(WaitingTargetParameters(quickRecord, quickGate, 8));
  late->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  // The application has already ended at this point, so this launcher has that state before it so
  // much as starts.
  late->Start();
  ASSERT_TRUE(WaitForRecord(quickRecord));
  // Opened as soon as the program has reported, so that it ends within the first wait slice and
  // its code 8 is read instead of STILL_ACTIVE.
  quickGate.Open();
  late->WaitFor();
  EXPECT_EQ(late->dwExitCode, 8u);
  EXPECT_EQ(late->ErrorMessage(), L"");
  delete late;
}
