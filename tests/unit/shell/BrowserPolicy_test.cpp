/*
 * Drives a live browser control and checks where the link policy sends each navigation: opened in
 * place, refused, or handed to the shell. The fixture routes the control's before-browse event
 * through ApplyLinkPolicy and keeps the last reported address, while shell hand-offs are read back
 * from a log file. Navigation is asynchronous, so tests poll both with WaitUntil. The base URL is
 * global, so each test sets it before loading and TearDown clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/Runtime.h"
#include "shell/unMain.h"
#include "tests/support/HostWindow.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TextDataObject.h"

namespace {

// A browser control on a form of its own whose navigations the link policy judges as the main
// window's handler does, with the shell's hand-offs recorded.
class BrowserPolicy : public testing::Test {
protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
    server.Serve("/help/", {.Body = "<p>start</p>"});
    server.Serve("/help/dropped.htm", {.Body = "<p>dropped</p>"});
    chromium = new TChromium(&form);
    chromium->Align = TAlign::alClient;
    chromium->SetParent(&form);
    chromium->OnBeforeBrowse = TOnBeforeBrowse(this, &BrowserPolicy::BeforeBrowse);
    chromium->OnAddressChange = TOnAddressChange(this, &BrowserPolicy::AddressChanged);
    form.HandleNeeded();
  }
  void TearDown() override {
    // The control goes first, because form is a member that outlives TearDown and the runtime is
    // shut down on the next line.
    delete chromium;
    ShutdownBrowserRuntime();
    SetHelpBaseUrl(L"");
  }
  void BeforeBrowse(TObject*, TBrowser*, TFrame*, const TRequest* request, bool, bool& Result) {
    Result = ApplyLinkPolicy(request->Url());
  }
  void AddressChanged(TObject*, TBrowser*, TFrame*, const std::wstring& url) { address = url; }
  bool Shows(const std::wstring& url) {
    return WaitUntil([&] { return address == url; });
  }
  std::wstring Handed() const { return ReadFileUtf8(log.File(L"shell.log")); }
  std::wstring FirstHanded() const {
    const std::wstring handed = Handed();
    // Without a line break find_first_of gives npos and substr returns the whole text, so an empty
    // log yields an empty string.
    return handed.substr(0, handed.find_first_of(L"\r\n"));
  }

  TempDir log;
  TestHttpServer server;
  THostWindow form{500, 300};
  TChromium* chromium = nullptr;
  std::wstring address;
};

}  // namespace

TEST_F(BrowserPolicy, DroppedLinksAreJudgedByTheSameRules) {
  SetHelpBaseUrl(server.Url("/help/"));
  chromium->Load(HelpBaseUrl);
  ASSERT_TRUE(Shows(HelpBaseUrl));
  // OLE keeps the drop target registered for a window under this property, so the test can call it
  // directly without moving the mouse. The pointer is borrowed and not released here.
  auto* target = static_cast<IDropTarget*>(
      GetPropW(chromium->Browser()->WindowHandle(), L"OleDropTargetInterface"));
  ASSERT_NE(target, nullptr);
  auto drop = [&](const std::wstring& url) {
    TextDataObject data(url);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    target->DragEnter(&data, MK_LBUTTON, {20, 20}, &effect);
    // DragEnter writes its chosen effect back, so the allowed set is restored before Drop.
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    target->Drop(&data, 0, {20, 20}, &effect);
  };
  drop(L"http://127.0.0.2:9/elsewhere.htm");  // refused: nothing happens
  drop(L"http://127.0.0.2:9/guide.pdf");      // a PDF elsewhere goes to the shell
  // A refusal leaves nothing to wait for, so the hand-off of the later PDF drop marks the point at
  // which the earlier one can be checked too.
  ASSERT_TRUE(WaitUntil([&] { return !Handed().empty(); }));
  EXPECT_EQ(address, HelpBaseUrl);
  drop(server.Url("/help/dropped.htm"));      // a help page opens in place
  EXPECT_TRUE(Shows(server.Url("/help/dropped.htm")));
  EXPECT_EQ(FirstHanded(), L"http://127.0.0.2:9/guide.pdf");
  EXPECT_EQ(Handed().find(L"elsewhere"), std::wstring::npos);
}

TEST_F(BrowserPolicy, WithAnEmptyBaseEverythingOpensInPlaceButThePrintWindow) {
  SetHelpBaseUrl(L"");
  TestHttpServer elsewhere;
  elsewhere.Serve("/any.htm", {.Body = "<p>any</p>"});
  elsewhere.Serve("/doc.pdf", {.ContentType = "application/pdf", .Body = "%PDF-1.4"});
  chromium->Load(elsewhere.Url("/any.htm"));
  EXPECT_TRUE(Shows(elsewhere.Url("/any.htm")));
  chromium->Load(elsewhere.Url("/doc.pdf"));  // no PDF rule without a base: in place
  EXPECT_TRUE(Shows(elsewhere.Url("/doc.pdf")));
  chromium->Load(elsewhere.Url("/_hm_print_window.htm"));
  EXPECT_TRUE(WaitUntil([&] { return FirstHanded() == elsewhere.Url("/_hm_print_window.htm"); }));
  // The hand-off is decided before any request goes out, so the server must not have seen this
  // path.
  EXPECT_FALSE(elsewhere.WasAsked("/_hm_print_window.htm"));
  EXPECT_EQ(address, elsewhere.Url("/doc.pdf"));
}
