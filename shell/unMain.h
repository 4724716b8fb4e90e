// The main window: its designed layout, the start-up from the command line (base address,
// placement, remote-control object, browser), the reactions to browser events and remote
// commands, and the application of the link policy (shell/LinkPolicy) to navigations and
// pop-ups. Main thread only, except the pop-up handler, CheckUrl and OpenExternal, which any
// thread may call.
#pragma once
#include <optional>
#include <string>

#include "browser/Chromium.h"
#include "comms/unObjHelpComms.h"
#include "shell/LinkPolicy.h"
#include "toolkit/Forms.h"

// Command-line argument 2, trimmed, and its copy with A-Z lowered; written once by the
// creation handler (through SetHelpBaseUrl) before any other thread exists, emptied at the end.
extern std::wstring HelpBaseUrl;
extern std::wstring HelpBaseUrlLower;
// Sets both from the base address as given: trimmed, then lowered for the link policy.
void SetHelpBaseUrl(const std::wstring& base);

// The one body of the before-browse and before-popup handlers: true cancels the navigation or
// pop-up; an address that opens outside is handed to the shell. Any thread.
bool ApplyLinkPolicy(const std::wstring& url);

class TfMain : public TForm {
public:
  TPanel* Panel1 = nullptr;
  TEdit* Edit1 = nullptr;

  // True once the creation handler has connected the browser and the remote control.
  bool Created() const { return FCreated; }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);

  void ChromiumAddressChange(TObject* Sender, TBrowser* browser, TFrame* frame,
                             const std::wstring& url);
  void ChromiumBeforeContextMenu(TObject* Sender, TBrowser* browser, TFrame* frame,
                                 const TContextMenuParams* params, TMenuModel* model);
  void ChromiumBeforeBrowse(TObject* Sender, TBrowser* browser, TFrame* frame,
                            const TRequest* request, bool isRedirect, bool& Result);
  void ChromiumBeforePopup(TObject* Sender, TBrowser* browser, TFrame* frame,
                           const std::wstring& targetUrl, const std::wstring& targetFrameName,
                           TPopupFeatures& popupFeatures, TWindowInfo& windowInfo,
                           TBrowserClient& client, TBrowserSettings& settings,
                           bool& noJavascriptAccess, bool& Result);

  void HelpCommsOpenHelpPage(std::wstring PageName);
  void HelpCommsCloseHelp();

  // True when the address may open in place; OpenOutside tells whether an address that may
  // not is to be handed to the shell.
  static bool CheckUrl(const std::wstring& url, bool& OpenOutside);
  // Hands the address to the shell on a launcher thread of its own, within the ration of
  // hand-offs (shell/HandOffRation).
  static void OpenExternal(const std::wstring& url);

protected:
  const wchar_t* FormClassName() const override { return L"TfMain"; }
  void BindControl(const std::wstring& name, TWinControl* control) override;
  TNotifyEvent FindHandler(const std::wstring& name) override;

private:
  THelpCommsImp* FHelpCommsImp = nullptr;
  TChromium* FChromium = nullptr;
  bool FCreated = false;
  // A page asked for before the browser existed, loaded once it does.
  std::optional<std::wstring> FPendingPage;
};

extern TfMain* fMain;
