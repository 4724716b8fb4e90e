/*
 * Checks the policy for dropped links through TfMain's own navigation handler, bound to a browser
 * on a separate plain form. Links are dropped by calling the browser window's OLE drop target, and
 * results show up as an address change in the watch or a line in the shell log. The inner block
 * ends the form's life before the browser runtime is shut down.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/Runtime.h"
#include "shell/unMain.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TextDataObject.h"
#include "toolkit/SysUtils.h"

namespace {

class TDropForm : public TForm {
protected:
  const wchar_t* FormClassName() const override { return L"TDropForm"; }
};

// Holds the latest address the browser reported; it stays empty until the first change arrives,
// which is what the waits below poll.
struct AddressWatch : TObject {
  std::wstring Address;
  void Changed(TObject*, TBrowser*, TFrame*, const std::wstring& url) { Address = url; }
};

}  // namespace

TEST(DroppedLinks, AreJudgedByTheLinkPolicy) {
  TempDir log;
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
  TestHttpServer server;
  server.Serve("/help/", {.Body = "<p>start</p>"});
  server.Serve("/help/dropped.htm", {.Body = "<p>dropped</p>"});
  HelpBaseUrl = server.Url("/help/");
  // Both globals are assigned directly here, so the lower-case copy has to be derived again
  // whenever the base changes.
  HelpBaseUrlLower = LowerCase(HelpBaseUrl);
  {
    // Declared before the form, and so destroyed after it: the handlers bound below keep valid
    // targets while the form exists.
    TfMain policy;  // its navigation handler, without its window
    AddressWatch watch;
    TDropForm form;
    form.SetBounds(0, 0, 500, 300);
    auto* chromium = new TChromium(&form);
    chromium->Align = TAlign::alClient;
    chromium->SetParent(&form);
    chromium->OnBeforeBrowse = TOnBeforeBrowse(&policy, &TfMain::ChromiumBeforeBrowse);
    chromium->OnAddressChange = TOnAddressChange(&watch, &AddressWatch::Changed);
    form.Show();
    chromium->Load(HelpBaseUrl);
    ASSERT_TRUE(WaitUntil([&] { return watch.Address == HelpBaseUrl; }));
    auto* target = static_cast<IDropTarget*>(
        GetPropW(chromium->Browser()->WindowHandle(), L"OleDropTargetInterface"));
    ASSERT_NE(target, nullptr);
    auto drop = [&](const std::wstring& url) {
      TextDataObject data(url);
      DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
      target->DragEnter(&data, MK_LBUTTON, {20, 20}, &effect);
      effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
      target->Drop(&data, 0, {20, 20}, &effect);
    };

    drop(L"http://127.0.0.2:9/elsewhere.htm");  // refused: nothing happens
    drop(L"http://127.0.0.2:9/guide.pdf");      // a PDF elsewhere goes to the shell
    // Waits for the PDF hand-off, since the refused drop before it gives no signal of its own.
    ASSERT_TRUE(WaitUntil([&] { return !ReadFileUtf8(log.File(L"shell.log")).empty(); }));
    EXPECT_EQ(watch.Address, HelpBaseUrl);
    drop(server.Url("/help/dropped.htm"));      // a help page opens in place
    EXPECT_TRUE(WaitUntil([&] { return watch.Address == server.Url("/help/dropped.htm"); }));
    const std::wstring handed = ReadFileUtf8(log.File(L"shell.log"));
    // The first logged line must be the PDF, so an earlier hand-off of the refused page would fail
    // here; the next check searches the whole log for it.
    EXPECT_EQ(handed.substr(0, handed.find_first_of(L"\r\n")), L"http://127.0.0.2:9/guide.pdf");
    EXPECT_EQ(handed.find(L"elsewhere"), std::wstring::npos);
  }
  ShutdownBrowserRuntime();
}
