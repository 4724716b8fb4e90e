// A page that hands addresses out without end: it reloads itself at once, and each time its
// inner frames ask for PDF documents on another host. The ration bounds what reaches the
// shell; the other host's server log witnesses that nothing was fetched in place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/RotClient.h"
#include "tests/support/ViewerProcess.h"

namespace {
using namespace std::chrono_literals;

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wistringstream stream(text);
  for (std::wstring line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(HandOffStorm, ASelfReloadingPageWithTenPdfFramesHandsOutTenInTheFirstFiveSeconds) {
  TempDir log;
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
  TestHttpServer help;
  TestHttpServer elsewhere("127.0.0.2");
  std::string page = "<html><head><meta http-equiv=\"refresh\" content=\"0\"></head><body>";
  std::set<std::wstring> documents;
  for (int i = 0; i < 10; ++i) {
    const std::wstring document = elsewhere.Url("/doc" + std::to_string(i) + ".pdf");
    documents.insert(document);
    page += "<iframe src=\"" + Narrow(document) + "\"></iframe>";
  }
  help.Serve("/help/", {.Body = page + "</body></html>"});

  const std::wstring uid = L"storm-" + std::to_wstring(GetCurrentProcessId());
  TestViewer viewer(uid + L" " + help.Url("/help/"));
  const Microsoft::WRL::ComPtr<IDispatch> object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(help.WaitForRequest("/help/"));
  // The storm's own measure: what leaves in five seconds of it. The viewer still answers.
  WaitUntil([] { return false; }, 5s);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(CallMethod(object.Get(), L"OpenHelp", 1).Result, S_OK);
  const auto answer = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  const size_t loads = help.Requests().size();
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  ASSERT_TRUE(viewer.Process().WaitForExit(20000));

  // The recorders run on after the viewer; each hand-off started arrives.
  std::vector<std::wstring> handed;
  WaitUntil([&] { return (handed = Lines(ReadFileUtf8(log.File(L"shell.log")))).size() >= 10; });
  std::printf("%zu hand-offs and %zu loads of the page in 5 s; a remote call took %lld ms\n",
              handed.size(), loads, static_cast<long long>(answer.count()));
  EXPECT_EQ(handed.size(), 10u);
  EXPECT_EQ(std::set<std::wstring>(handed.begin(), handed.end()), documents);
  EXPECT_GT(loads, 1u);  // the page reloaded: its frames asked for the same documents again
  EXPECT_TRUE(elsewhere.Requests().empty()) << elsewhere.Requests()[0].Target;
}
