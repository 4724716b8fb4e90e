#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shell/unMain.h"
#include "tests/support/Process.h"
#include "toolkit/SysUtils.h"

namespace {
bool PopUpCancelled(TfMain& form, const std::wstring& url) {
  TPopupFeatures features{};
  TWindowInfo windowInfo{};
  TBrowserClient client{};
  TBrowserSettings settings{};
  bool noJavascriptAccess = false;
  bool result = false;
  form.ChromiumBeforePopup(&form, nullptr, nullptr, url, L"", features, windowInfo, client,
                           settings, noJavascriptAccess, result);
  return result;
}
}  // namespace

TEST(ChromiumBeforePopup, DecidesOnARuntimeThreadWhileTheMainThreadIsBusy) {
  TempDir log;
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
  HelpBaseUrl = L"http://127.0.0.1:9/help/";
  HelpBaseUrlLower = LowerCase(HelpBaseUrl);
  TfMain form;  // the handler needs no window
  bool pdfCancelled = false, helpCancelled = true, otherCancelled = false;
  // The main thread does not pump while the runtime thread decides: nothing may wait for it.
  std::thread runtimeThread([&] {
    pdfCancelled = PopUpCancelled(form, L"http://127.0.0.2:9/guide.pdf");
    helpCancelled = PopUpCancelled(form, L"http://127.0.0.1:9/help/index.html?x.htm");
    otherCancelled = PopUpCancelled(form, L"http://127.0.0.2:9/other.htm");
  });
  runtimeThread.join();
  EXPECT_TRUE(pdfCancelled);
  EXPECT_FALSE(helpCancelled);
  EXPECT_TRUE(otherCancelled);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFileUtf8(log.File(L"shell.log")).empty(); }));
  Sleep(500);  // a second hand-off, had there been one, would have arrived by now
  const std::wstring handed = ReadFileUtf8(log.File(L"shell.log"));
  EXPECT_EQ(handed.substr(0, handed.find_first_of(L"\r\n")), L"http://127.0.0.2:9/guide.pdf");
  EXPECT_EQ(handed.find(L"other.htm"), std::wstring::npos);
}
