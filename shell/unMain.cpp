/*
 * Starts the help viewer from its command line, keeps its browser to the link policy and obeys
 * remote commands. FormCreate must run first: it fills the two base-address strings and connects
 * the browser and the remote-control object to this window; FormShow then loads the start page.
 * Navigations and pop-ups both run through ApplyLinkPolicy, which asks CheckUrl and passes an
 * address that belongs outside to OpenExternal. FormDestroy undoes the remote-control connection.
 */
#include "shell/unMain.h"

#include <memory>

#include "launcher/unShellExecute.h"
#include "shell/HandOffRation.h"
#include "toolkit/SysUtils.h"

std::wstring HelpBaseUrl;
std::wstring HelpBaseUrlLower;
TfMain* fMain = nullptr;

void SetHelpBaseUrl(const std::wstring& base) {
  HelpBaseUrl = Trim(base);
  HelpBaseUrlLower = LowerCase(HelpBaseUrl);
}

void TfMain::FormCreate(TObject*) {
  SetHelpBaseUrl(ParamStr(2));

  // -1 stands for no choice: a non-numeric argument, or a number that no monitor has, leaves the
  // window where it was.
  const int monitor = StrToIntDef(Trim(ParamStr(3)), -1);
  if (monitor != -1) {
    for (const TMonitor& candidate : Screen::Monitors()) {
      if (candidate.MonitorNum == monitor) {
        // Moved before maximizing, because a window maximizes on the monitor it stands on; a
        // monitor whose left edge is 1920 gives Left 2020.
        SetLeft(candidate.BoundsRect.left + 100);
        WindowState = TWindowState::wsMaximized;
        break;
      }
    }
  }

  FHelpCommsImp = THelpCommsImp::Create(true, ParamStr(1));
  FHelpCommsImp->AddRef();

  FChromium = new TChromium(this);
  FChromium->Align = TAlign::alClient;
  FChromium->SetParent(this);

  FChromium->OnBeforeBrowse = TOnBeforeBrowse(this, &TfMain::ChromiumBeforeBrowse);
  FChromium->OnBeforeContextMenu = TOnBeforeContextMenu(this, &TfMain::ChromiumBeforeContextMenu);
  FChromium->OnAddressChange = TOnAddressChange(this, &TfMain::ChromiumAddressChange);
  FChromium->OnBeforePopup = TOnBeforePopup(this, &TfMain::ChromiumBeforePopup);

  FHelpCommsImp->SetOnOpenHelpPage(TOnOpenHelpPage(this, &TfMain::HelpCommsOpenHelpPage));
  FHelpCommsImp->SetOnCloseHelp(TOnCloseHelp(this, &TfMain::HelpCommsCloseHelp));
  FCreated = true;
}

void TfMain::FormShow(TObject*) {
  FChromium->Load(HelpBaseUrl);
  // The slot is emptied before the call, so a page that HelpCommsOpenHelpPage has to put back for
  // want of a browser is not wiped afterwards.
  if (FPendingPage) HelpCommsOpenHelpPage(*std::exchange(FPendingPage, std::nullopt));
}

void TfMain::FormDestroy(TObject*) {
  if (FHelpCommsImp == nullptr) return;
  // Withdrawn from the running object table first, so that no new caller finds it there; Release
  // comes last because the calls before it still use the pointer.
  FHelpCommsImp->DeregisterFromROT();
  // A caller that still holds the object may call again after the window is gone: such a
  // call must find no handler of ours.
  FHelpCommsImp->SetOnOpenHelpPage({});
  FHelpCommsImp->SetOnCloseHelp({});
  FHelpCommsImp->Release();
  FHelpCommsImp = nullptr;
}

void TfMain::ChromiumAddressChange(TObject*, TBrowser*, TFrame*, const std::wstring& url) {
  Edit1->SetText(url);
}

void TfMain::ChromiumBeforeContextMenu(TObject*, TBrowser*, TFrame*, const TContextMenuParams*,
                                       TMenuModel* model) {
  if (model != nullptr) model->Clear();
}

void TfMain::ChromiumBeforeBrowse(TObject*, TBrowser*, TFrame*, const TRequest* request, bool,
                                  bool& Result) {
  Result = ApplyLinkPolicy(request->Url());
}

void TfMain::ChromiumBeforePopup(TObject*, TBrowser*, TFrame*, const std::wstring& targetUrl,
                                 const std::wstring&, TPopupFeatures&, TWindowInfo&,
                                 TBrowserClient&, TBrowserSettings&, bool&, bool& Result) {
  Result = ApplyLinkPolicy(targetUrl);
}

bool ApplyLinkPolicy(const std::wstring& url) {
  bool openOutside = false;
  // Refused and Outside both cancel; openOutside alone tells them apart. The answer stays true
  // even when OpenExternal's ration turns the address down.
  const bool cancel = !TfMain::CheckUrl(url, openOutside);
  if (cancel && openOutside) TfMain::OpenExternal(url);
  return cancel;
}

void TfMain::HelpCommsOpenHelpPage(std::wstring PageName) {
  TBrowser* browser = FChromium->Browser();
  // Only the latest page is kept: asking for a, then b, leaves b.
  if (browser == nullptr) {
    FPendingPage = PageName;
    return;
  }
  browser->StopLoad();
  FChromium->Load(HelpBaseUrl + L"index.html?" + PageName + L".htm");
}

void TfMain::HelpCommsCloseHelp() { Close(); }

bool TfMain::CheckUrl(const std::wstring& url, bool& OpenOutside) {
  const TLinkOutcome outcome = ClassifyLink(HelpBaseUrlLower, url);
  OpenOutside = outcome == TLinkOutcome::Outside;
  return outcome == TLinkOutcome::InPlace;
}

void TfMain::OpenExternal(const std::wstring& url) {
  // Over the ration the address is refused silently, as every refusal is.
  static THandOffRation ration;
  if (!ration.Admit(url, THandOffRation::TClock::now())) return;
  // Created suspended, since a started thread may finish and free itself at any moment: its fields
  // are set before Start. Until release, the unique_ptr deletes it if a step throws.
  std::unique_ptr<TShellExecuteThread> launcher(TThread::Create<TShellExecuteThread>(true));
  launcher->FreeOnTerminate = true;
  launcher->SetExecutePath(url);
  // Show the program the shell starts (a PDF reader started hidden would be lost), and let
  // no failure box reach the user: a failed hand-off is silent.
  launcher->sei.nShow = SW_SHOWNORMAL;
  launcher->sei.fMask = SEE_MASK_FLAG_NO_UI;
  launcher->Start();
  launcher.release();  // it frees itself when done
}

void TfMain::BindControl(const std::wstring& name, TWinControl* control) {
  if (name == L"Panel1") Panel1 = dynamic_cast<TPanel*>(control);
  else if (name == L"Edit1") Edit1 = dynamic_cast<TEdit*>(control);
  else TForm::BindControl(name, control);
}

// A handler looked up by name must be listed here, or the lookup yields an empty event.
TNotifyEvent TfMain::FindHandler(const std::wstring& name) {
  if (name == L"FormCreate") return TNotifyEvent(this, &TfMain::FormCreate);
  if (name == L"FormShow") return TNotifyEvent(this, &TfMain::FormShow);
  if (name == L"FormDestroy") return TNotifyEvent(this, &TfMain::FormDestroy);
  return {};
}
