// TamsaHelpCtl as integrators run it: the real tool in its own process, against the comms
// fixture server (which logs every call it receives) and against the real viewer on a
// loopback help site. Also how the tool quotes the viewer's command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "toolkit/SysUtils.h"
#include "tools/RemoteControl.h"
#include "tools/ViewerCommandLine.h"

namespace {

// One argument as CommandLineToArgvW reads it back: backslashes before a quote are doubled.
std::wstring ArgvQuoted(const std::wstring& argument) {
  // Backslashes are held back and counted until the next character shows whether they stand before
  // a quote. The outer quotes are always written, so an empty argument becomes "" and still
  // arrives as an argument of its own.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1: the doubled ones read back as n and the last
    // one makes the quote literal. One backslash and a quote thus become three backslashes and a
    // quote, while the one in C:\v stays single.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

struct TToolRun {
  // Stays STILL_ACTIVE (259) if the tool could not be started, which none of the tests expects, so
  // a failed start cannot pass for a result.
  DWORD ExitCode = STILL_ACTIVE;
  std::wstring Output;  // standard output and error together
};

// Runs bin\TamsaHelpCtl.exe (or program) with the arguments and collects what it prints.
// The output goes to a file, not a pipe: under Wine a started viewer keeps the tool's
// standard output open, so a pipe would not end with the tool (Windows gives a GUI child
// none).
TToolRun RunTool(const std::vector<std::wstring>& arguments,
                 const std::wstring& program = BinDir() + L"\\TamsaHelpCtl.exe") {
  std::wstring commandLine = ArgvQuoted(program);
  for (const std::wstring& argument : arguments) commandLine += L" " + ArgvQuoted(argument);
  TempDir folder;
  const std::wstring outputPath = folder.File(L"output.txt");
  // The child writes through this very file handle, so the handle must be inheritable and
  // CreateProcessW must be told to pass handles on (its TRUE argument).
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  TToolRun run;
  {
    // The inner scope closes the test's own handles before the file is read back below.
    const TFileHandle output(CreateFileW(outputPath.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                          CREATE_ALWAYS, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line it is given, hence a modifiable string and
    // data(). On failure the caller gets the untouched run: STILL_ACTIVE and no output.
    if (!output || !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
      return run;
    const TKernelHandle process(info.hProcess);
    const TKernelHandle thread(info.hThread);
    // The limit is two minutes. If it runs out, the exit code read next is STILL_ACTIVE, so the
    // caller's check fails instead of hanging.
    WaitForSingleObject(process.get(), 120000);
    GetExitCodeProcess(process.get(), &run.ExitCode);
  }
  run.Output = ReadFileUtf8(outputPath);
  return run;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  // A line counts only once its newline is there: "a\nb" gives just "a". Lines are not trimmed, so
  // blanks at either end of a uid survive for exact comparison.
  size_t at = 0;
  for (size_t end; (end = text.find(L'\n', at)) != std::wstring::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The process id keeps test runs going on at the same time from finding each other's viewers.
// Within one run the same name gives the same uid, so each test uses a name of its own.
std::wstring UniqueUid(const wchar_t* name) {
  return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId());
}

// The comms fixture server under a uid, with its call log; "missing" is its failing page.
class TCommsServer {
public:
  // The uid is put between plain quotes, not through ArgvQuoted, so it must not contain a quote or
  // end in a backslash.
  explicit TCommsServer(const std::wstring& uid)
      : Uid(uid),
        Log(Folder.File(L"calls.log")),
        Process(BinDir() + L"\\comms_server.exe",
                L"\"" + uid + L"\" \"" + Log + L"\" \"missing\"") {}

  std::wstring Calls() const { return ReadFileUtf8(Log); }
  bool WaitReady() const { return WaitUntil([&] { return Contains(Calls(), L"ready\n"); }); }
  // Searches the whole log since the server started, so an earlier identical call satisfies it
  // too. The newline keeps "OpenHelp 7" from matching "OpenHelp 71".
  bool WaitForCall(const std::wstring& line) const {
    return WaitUntil([&] { return Contains(Calls(), line + L"\n"); });
  }

  // The order of these members matters: the log's path needs the folder, and the process needs the
  // path. In reverse, the process member is destroyed before the folder that holds its log.
  std::wstring Uid;
  TempDir Folder;
  std::wstring Log;
  TestProcess Process;
};

}  // namespace

TEST(TamsaHelpCtl, CallsReachTheViewerByNameWithTheirArgumentsUnchanged) {
  // Blanks at both ends show that the uid is matched exactly as given, with nothing trimmed on the
  // way.
  TCommsServer server(L" ctl calls " + std::to_wstring(GetCurrentProcessId()) + L" ");
  ASSERT_TRUE(server.WaitReady()) << Narrow(server.Calls());
  // Besides a plain name: an empty page, characters with a meaning in addresses, quotes with a
  // trailing backslash, and a letter outside ASCII.
  for (const std::wstring page : {L"intro", L"", L"a b&c=1#top", L"say \"hi\" \\", L"Seite \u00fc"}) {
    const TToolRun run = RunTool({L"open-page", server.Uid, page});
    EXPECT_EQ(run.ExitCode, 0u) << Narrow(run.Output);
    EXPECT_TRUE(server.WaitForCall(L"OpenHelpPage [" + page + L"]")) << Narrow(page);
  }
  // The second id is the lowest 32-bit integer, so the sign and the full range must survive the
  // trip.
  for (const std::wstring id : {L"7", L"-2147483648"}) {
    EXPECT_EQ(RunTool({L"open-help", server.Uid, id}).ExitCode, 0u);
    EXPECT_TRUE(server.WaitForCall(L"OpenHelp " + id));
  }
  const TToolRun closed = RunTool({L"close", server.Uid});
  EXPECT_EQ(closed.ExitCode, 0u) << Narrow(closed.Output);
  EXPECT_TRUE(server.WaitForCall(L"CloseHelp"));
  EXPECT_TRUE(server.Process.WaitForExit(20000));
}

TEST(TamsaHelpCtl, AFailingCallExitsOneWithTheCodeAndTheDescription) {
  TCommsServer server(UniqueUid(L"ctl-fail"));
  ASSERT_TRUE(server.WaitReady()) << Narrow(server.Calls());
  const TToolRun run = RunTool({L"open-page", server.Uid, L"missing"});
  EXPECT_EQ(run.ExitCode, 1u);
  // This is E_UNEXPECTED, printed as eight hexadecimal digits.
  EXPECT_TRUE(Contains(run.Output, L"0x8000FFFF")) << Narrow(run.Output);
  EXPECT_TRUE(Contains(run.Output, L"Page not found: missing")) << Narrow(run.Output);
  // The viewer's side goes on working after a failed call.
  EXPECT_EQ(RunTool({L"open-page", server.Uid, L"next"}).ExitCode, 0u);
  EXPECT_TRUE(server.WaitForCall(L"OpenHelpPage [next]"));
}

TEST(TamsaHelpCtl, ListPrintsEachRegisteredUidOnALineOfItsOwn) {
  TCommsServer first(UniqueUid(L"ctl-list"));
  TCommsServer second(L" ctl list " + std::to_wstring(GetCurrentProcessId()) + L" ");
  ASSERT_TRUE(first.WaitReady() && second.WaitReady());
  const TToolRun run = RunTool({L"list"});
  EXPECT_EQ(run.ExitCode, 0u);
  // Other viewers may be registered on the machine, so only the lines of this test's own uids are
  // counted, never the length of the list.
  const std::vector<std::wstring> lines = Lines(run.Output);
  for (const TCommsServer* server : {&first, &second})
    EXPECT_EQ(std::count(lines.begin(), lines.end(), server->Uid), 1) << Narrow(run.Output);

  // A closed viewer is gone from the list.
  EXPECT_EQ(RunTool({L"close", first.Uid}).ExitCode, 0u);
  ASSERT_TRUE(first.Process.WaitForExit(20000));
  const std::vector<std::wstring> after = Lines(RunTool({L"list"}).Output);
  EXPECT_EQ(std::count(after.begin(), after.end(), first.Uid), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), second.Uid), 1);
}

TEST(TamsaHelpCtl, NoSuchViewerExitsTwoAndSaysSo) {
  const std::wstring uid = UniqueUid(L"ctl-nobody");
  const std::vector<std::vector<std::wstring>> commands = {
      {L"open-page", uid, L"intro"},
      {L"open-help", uid, L"1"},
      {L"close", uid},
      {L"wait", uid, L"1"},
  };
  for (const auto& command : commands) {
    const TToolRun run = RunTool(command);
    EXPECT_EQ(run.ExitCode, 2u) << Narrow(command[0]);
    EXPECT_TRUE(Contains(run.Output, L"no viewer with uid " + uid)) << Narrow(run.Output);
  }
  // A process without a viewer window has no status line.
  const TToolRun status = RunTool({L"status", std::to_wstring(GetCurrentProcessId())});
  EXPECT_EQ(status.ExitCode, 2u) << Narrow(status.Output);
}

TEST(TamsaHelpCtl, WaitReturnsOnceTheViewerRegisters) {
  const std::wstring uid = UniqueUid(L"ctl-wait");
  // The tool runs on another thread while the server starts here. Either may come first: a viewer
  // already registered must satisfy the wait as well. If an assertion leaves the test early, the
  // future's destructor still waits for the tool to end.
  auto waiting = std::async(std::launch::async, [&] { return RunTool({L"wait", uid, L"60"}); });
  TCommsServer server(uid);
  ASSERT_TRUE(server.WaitReady());
  const TToolRun run = waiting.get();
  EXPECT_EQ(run.ExitCode, 0u) << Narrow(run.Output);
}

TEST(TamsaHelpCtl, UsageErrorsExitSixtyFourAndPrintTheUsage) {
  // Covers a missing or unknown command, too few or too many arguments, text where a number
  // belongs, a number beyond 32 bits (99999999999), a negative wait, a quote in the base, and an
  // empty argument before a filled one.
  const std::vector<std::vector<std::wstring>> commands = {
      {},
      {L"help-me"},
      {L"list", L"extra"},
      {L"open-page", L"u"},
      {L"open-page", L"u", L"p", L"extra"},
      {L"open-help", L"u", L"seven"},
      {L"open-help", L"u", L"99999999999"},
      {L"close"},
      {L"wait", L"u", L"-1"},
      {L"start", L"u"},
      {L"start", L"u", L"http://127.0.0.1/\"quoted\"/"},
      {L"start", L"", L"http://127.0.0.1/"},
      {L"start", L"u", L"", L"1"},
      {L"status", L"viewer"},
  };
  for (const auto& command : commands) {
    const TToolRun run = RunTool(command);
    // Brackets make empty arguments visible in a failure message: start with an empty base shows
    // as [start] [u] [] [1].
    std::wstring shown;
    for (const std::wstring& argument : command) shown += L"[" + argument + L"] ";
    EXPECT_EQ(run.ExitCode, 64u) << Narrow(shown);
    EXPECT_TRUE(Contains(run.Output, L"usage: TamsaHelpCtl")) << Narrow(shown + run.Output);
  }
}

TEST(TamsaHelpCtl, ViewerArgumentsSplitBackUnchanged) {
  // Empty arguments are accepted only where nothing but empty ones follows.
  const std::vector<std::vector<std::wstring>> accepted = {
      {L"42", L"http://127.0.0.1:8080/help/", L"1"},
      {L" spaced uid ", L"  http://h/a b/  ", L" 2 "},
      {L"tab\tand\u00e9", L"C:\\help\\", L"-1"},
      {L"u", L"http://h/"},
      {L"u", L"http://h/", L""},
      {L"u", L"", L""},
      {L"", L""},
  };
  for (const auto& arguments : accepted) {
    const std::optional<std::wstring> tail = ViewerArguments(arguments);
    ASSERT_TRUE(tail.has_value()) << Narrow(arguments[0]);
    // The first item of a command line is parsed as the program, so one is put in front and its
    // entry dropped again below.
    std::vector<std::wstring> split = SplitCommandLine(L"\"C:\\v\\TamsaHelpViewer.exe\" " + *tail);
    split.erase(split.begin());
    // An argument missing at the end counts as empty, so a trailing empty one may be left out of
    // the command line.
    for (size_t i = 0; i < arguments.size(); ++i)
      EXPECT_EQ(i < split.size() ? split[i] : L"", arguments[i]) << Narrow(*tail);
  }
  // Two are refused for a quote inside, two for an empty argument with a filled one after it.
  const std::vector<std::vector<std::wstring>> refused = {
      {L"a\"b", L"http://h/"},
      {L"u", L"http://h/\""},
      {L"", L"http://h/"},
      {L"u", L"", L"0"},
  };
  for (const auto& arguments : refused)
    EXPECT_FALSE(ViewerArguments(arguments).has_value()) << Narrow(arguments[0]);
}

TEST(TamsaHelpCtl, StartWithoutAViewerBesideItFails) {
  // A copy of the tool in a folder of its own has no viewer to start.
  TempDir folder;
  const std::wstring copy = folder.File(L"TamsaHelpCtl.exe");
  ASSERT_TRUE(CopyFileW((BinDir() + L"\\TamsaHelpCtl.exe").c_str(), copy.c_str(), FALSE));
  const TToolRun run = RunTool({L"start", UniqueUid(L"ctl-alone"), L"http://127.0.0.1/"}, copy);
  EXPECT_EQ(run.ExitCode, 1u);
  EXPECT_TRUE(Contains(run.Output, L"TamsaHelpViewer.exe")) << Narrow(run.Output);
  DeleteFileW(copy.c_str());
}

namespace {

// A viewer the tool started, known by the process id it printed; ended if still running.
class TStartedViewer {
public:
  // Text that is no number becomes id 0, which OpenProcess refuses, leaving the object false. The
  // rights serve waiting, ending the process and asking for its id.
  explicit TStartedViewer(const std::wstring& printedId)
      : FProcess(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                             FALSE, static_cast<DWORD>(StrToIntDef(Trim(printedId), 0)))) {}
  // A copy would end the same viewer a second time, so copying is ruled out.
  TStartedViewer(const TStartedViewer&) = delete;
  TStartedViewer& operator=(const TStartedViewer&) = delete;
  ~TStartedViewer() {
    if (FProcess && !WaitForExit(0)) {
      TerminateProcess(FProcess.get(), 99);
      // TerminateProcess only starts the ending, so the destructor waits for the process to be
      // really gone.
      WaitForExit(10000);
    }
  }
  explicit operator bool() const { return static_cast<bool>(FProcess); }
  bool WaitForExit(DWORD milliseconds) const {
    return WaitForSingleObject(FProcess.get(), milliseconds) == WAIT_OBJECT_0;
  }
  DWORD Id() const { return GetProcessId(FProcess.get()); }

private:
  // While this handle is open, Windows does not give the process id to another process, so Id()
  // keeps meaning this viewer.
  TKernelHandle FProcess;
};

// Counts duplicates, since several viewers can be registered under one uid at once.
long Registrations(const std::wstring& uid) {
  const std::vector<std::wstring> uids = HelpViewerUids();
  return static_cast<long>(std::count(uids.begin(), uids.end(), uid));
}

// Gives an empty string when the tool fails, so polling callers simply try again.
std::wstring StatusLine(DWORD processId) {
  const TToolRun run = RunTool({L"status", std::to_wstring(processId)});
  return run.ExitCode == 0 ? Trim(run.Output) : L"";
}

}  // namespace

TEST(TamsaHelpCtl, StartsTheRealViewerDrivesItAndClosesIt) {
  TestHttpServer site;
  site.Serve("/help/", {.Body = "<title>Start</title><p>Welcome</p>"});
  site.Serve("/help/index.html?topic.htm", {.Body = "<p>Topic</p>"});
  const std::wstring base = site.Url("/help/");
  // Blanks around the uid stay; those around the base are the viewer's to trim.
  const std::wstring uid = L" ctl start " + std::to_wstring(GetCurrentProcessId()) + L" ";
  const TToolRun started = RunTool({L"start", uid, L"  " + base + L"  ", L" 1 "});
  ASSERT_EQ(started.ExitCode, 0u) << Narrow(started.Output);
  TStartedViewer viewer(started.Output);
  ASSERT_TRUE(viewer) << Narrow(started.Output);
  // Checked without polling: start must not return before the viewer is registered.
  ASSERT_NE(FindHelpViewer(uid), nullptr);

  EXPECT_TRUE(WaitUntil([&] { return StatusLine(viewer.Id()) == base; }))
      << Narrow(StatusLine(viewer.Id()));
  // Monitor 1 is the second one, to the right of the first.
  HWND main = nullptr;
  // Other viewers may have windows of the same class, so the search goes on from the last one
  // found until the owner is the started process, or ends with null.
  while ((main = FindWindowExW(nullptr, main, L"TfMain", nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(main, &owner);
    if (owner == viewer.Id()) break;
  }
  ASSERT_NE(main, nullptr);
  RECT frame{};
  GetWindowRect(main, &frame);
  EXPECT_GE(frame.left, 1000);

  EXPECT_EQ(RunTool({L"open-page", uid, L"topic"}).ExitCode, 0u);
  EXPECT_TRUE(site.WaitForRequest("/help/index.html?topic.htm"));
  EXPECT_TRUE(WaitUntil([&] { return StatusLine(viewer.Id()) == base + L"index.html?topic.htm"; }))
      << Narrow(StatusLine(viewer.Id()));
  EXPECT_EQ(RunTool({L"open-help", uid, L"3"}).ExitCode, 0u);
  EXPECT_EQ(StatusLine(viewer.Id()), base + L"index.html?topic.htm");

  // A second start under the same uid waits for its own registration, not the first one's.
  const TToolRun again = RunTool({L"start", uid, base});
  ASSERT_EQ(again.ExitCode, 0u) << Narrow(again.Output);
  TStartedViewer second(again.Output);
  ASSERT_TRUE(second);
  EXPECT_NE(second.Id(), viewer.Id());
  EXPECT_EQ(Registrations(uid), 2);

  // Each close reaches one of the two; the other stays registered until its own.
  EXPECT_EQ(RunTool({L"close", uid}).ExitCode, 0u);
  // Waiting here keeps the second close from reaching the viewer that is already on its way out.
  // Which of the two goes first is left open, so both exits are checked only after both closes.
  EXPECT_TRUE(WaitUntil([&] { return Registrations(uid) == 1; }));
  EXPECT_EQ(RunTool({L"close", uid}).ExitCode, 0u);
  EXPECT_TRUE(viewer.WaitForExit(20000));
  EXPECT_TRUE(second.WaitForExit(20000));
}
