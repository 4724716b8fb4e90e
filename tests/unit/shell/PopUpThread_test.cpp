#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shell/unMain.h"
#include "tests/support/Process.h"

TEST(ApplyLinkPolicy, DecidesOnARuntimeThreadWhileTheMainThreadIsBusy) {
  TempDir log;
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
  SetHelpBaseUrl(L"http://127.0.0.1:9/help/");
  bool pdfCancelled = false, helpCancelled = true, otherCancelled = false;
  // The main thread does not pump while the runtime thread decides: nothing may wait for it.
  std::thread runtimeThread([&] {
    pdfCancelled = ApplyLinkPolicy(L"http://127.0.0.2:9/guide.pdf");
    helpCancelled = ApplyLinkPolicy(L"http://127.0.0.1:9/help/index.html?x.htm");
    otherCancelled = ApplyLinkPolicy(L"http://127.0.0.2:9/other.htm");
  });
  runtimeThread.join();
  EXPECT_TRUE(pdfCancelled);
  EXPECT_FALSE(helpCancelled);
  EXPECT_TRUE(otherCancelled);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFileUtf8(log.File(L"shell.log")).empty(); }));
  // A hand-off of the refused address would have been started before this last one.
  EXPECT_TRUE(ApplyLinkPolicy(L"http://127.0.0.2:9/last.pdf"));
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFileUtf8(log.File(L"shell.log")).find(L"last.pdf") != std::wstring::npos;
  }));
  const std::wstring handed = ReadFileUtf8(log.File(L"shell.log"));
  EXPECT_NE(handed.find(L"http://127.0.0.2:9/guide.pdf"), std::wstring::npos);
  EXPECT_EQ(handed.find(L"other.htm"), std::wstring::npos);
  SetHelpBaseUrl(L"");
}
