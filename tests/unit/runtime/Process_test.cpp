// The runtime's process-level promises: its own secondary-process switch, and that nothing
// of a run outlives the process (cookies, files under the user's profile).
#include <gtest/gtest.h>

#include <set>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = L"";
  GetEnvironmentVariableW(name, value, MAX_PATH);
  return value;
}

void List(const std::wstring& folder, const std::wstring& skipped, std::set<std::wstring>& found) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (_wcsicmp(path.c_str(), skipped.c_str()) == 0) continue;
    found.insert(path);
    // Links are not followed: Windows keeps compatibility junctions in the profile, and under
    // Wine its Desktop, Documents, ... are links to the host's whole home folder.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      List(path, skipped, found);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Everything under the profile folders, except the temporary folder that parallel tests share.
std::set<std::wstring> ProfileListing() {
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  std::wstring skipped = temp;
  if (!skipped.empty() && skipped.back() == L'\\') skipped.pop_back();
  std::set<std::wstring> found;
  for (const wchar_t* name : {L"USERPROFILE", L"APPDATA", L"LOCALAPPDATA"}) List(Environment(name), skipped, found);
  return found;
}

// Runs the loader fixture over the addresses; true when it showed them all.
bool RunLoader(const std::vector<std::wstring>& urls, std::string* report = nullptr) {
  TempDir folder;
  std::wstring arguments = L"\"" + folder.File(L"report.txt") + L"\"";
  for (const std::wstring& url : urls) arguments += L" " + url;
  TestProcess loader(BinDir() + L"\\runtime_loader.exe", arguments);
  if (!loader.WaitForExit(60000)) return false;
  if (report) *report = ReadFileBytes(folder.File(L"report.txt"));
  return loader.ExitCode() == 0;
}

TestHttpServer::Response Page(std::vector<std::pair<std::string, std::string>> headers = {}) {
  TestHttpServer::Response response;
  response.Body = "<html><body><p>cookie</p></body></html>";
  response.Headers = std::move(headers);
  return response;
}
}  // namespace

TEST(RuntimeProcess, OwnSwitchRunsASecondaryProcessWithoutAWindow) {
  const struct {
    const wchar_t* CommandLine;
    int Code;
  } cases[] = {
      {L"\"C:\\app\\TamsaHelpViewer.exe\" --type=renderer", 0},
      {L"TamsaHelpViewer.exe --type=utility --more", 0},
      {L"\"C:\\app\\TamsaHelpViewer.exe\" 42 http://127.0.0.1/help/ 0", -1},
      {L"\"C:\\app\\TamsaHelpViewer.exe\" x --type=renderer", -1},
      {L"\"C:\\app\\TamsaHelpViewer.exe\"", -1},
      {L"", -1},
  };
  const size_t windows = TopLevelWindows(GetCurrentProcessId()).size();
  for (const auto& c : cases) EXPECT_EQ(Runtime().execute_process(c.CommandLine), c.Code) << Narrow(c.CommandLine);
  EXPECT_EQ(TopLevelWindows(GetCurrentProcessId()).size(), windows);
}

TEST(RuntimeProcess, CookiesLiveOnlyAsLongAsTheProcess) {
  TestHttpServer server;
  server.Serve("/set.html", Page({{"Set-Cookie", "session=1; Path=/"},
                                  {"Set-Cookie", "kept=1; Max-Age=86400; Path=/"}}));
  server.Serve("/check.html", Page());
  server.Serve("/again.html", Page());

  ASSERT_TRUE(RunLoader({server.Url("/set.html"), server.Url("/check.html")}));
  ASSERT_TRUE(RunLoader({server.Url("/again.html")}));
  std::string inRun;
  std::string nextRun = "none";
  for (const auto& request : server.Requests()) {
    if (request.Target == "/check.html") inRun = request.Header("Cookie");
    if (request.Target == "/again.html") nextRun = request.Header("Cookie");
  }
  // Within a run the cookies are sent back: the check below is not vacuous.
  EXPECT_NE(inRun.find("session=1"), std::string::npos);
  EXPECT_NE(inRun.find("kept=1"), std::string::npos);
  EXPECT_EQ(nextRun, "");
}

TEST(RuntimeProcess, NoFileAppearsUnderTheUserProfile) {
  TestHttpServer server;
  server.Serve("/page.html", Page({{"Set-Cookie", "kept=1; Max-Age=86400; Path=/"},
                                   {"Cache-Control", "max-age=86400"}}));
  const std::set<std::wstring> before = ProfileListing();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(RunLoader({server.Url("/page.html"), L"about:blank"}));
  const std::set<std::wstring> after = ProfileListing();
  std::vector<std::wstring> added;
  for (const std::wstring& path : after)
    if (!before.count(path)) added.push_back(path);
  EXPECT_TRUE(added.empty()) << Narrow(added.empty() ? L"" : added.front());
}
