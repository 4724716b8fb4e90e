#include "shell/unMain.h"

#include <memory>

#include "launcher/unShellExecute.h"
#include "toolkit/SysUtils.h"

std::wstring HelpBaseUrl;
std::wstring HelpBaseUrlLower;
const std::wstring VendorSitePrefix = L"http://www.tamsa.com";
TfMain* fMain = nullptr;

namespace {

// Equal without regard to letter case, non-ASCII letters included. The comparison is the
// system's ordinal one: a linguistic comparison also equates some digits and symbols with
// look-alikes (a circled zero with 0, a leader dot with "."), which would let an address on
// another host pass for one below the help site.
bool SameText(const wchar_t* a, const wchar_t* b, size_t length) {
  return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) ==
         CSTR_EQUAL;
}

// An empty prefix begins every text.
bool StartsText(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && SameText(text.c_str(), prefix.c_str(), prefix.size());
}

bool EndsText(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         SameText(text.c_str() + (text.size() - suffix.size()), suffix.c_str(), suffix.size());
}

// The shell picks the program by an address's scheme, so only web addresses may go out for
// ending in ".pdf": "search-ms:", "ms-msdt:", "mailto:" or a share on another computer
// ending so would start other programs or send the user's credentials.
bool IsWebAddress(const std::wstring& lowered) {
  return lowered.starts_with(L"http://") || lowered.starts_with(L"https://");
}

}  // namespace

void TfMain::FormCreate(TObject*) {
  HelpBaseUrl = Trim(ParamStr(2));
  HelpBaseUrlLower = LowerCase(HelpBaseUrl);

  const int monitor = StrToIntDef(Trim(ParamStr(3)), -1);
  if (monitor != -1) {
    for (const TMonitor& candidate : Screen::Monitors()) {
      if (candidate.MonitorNum == monitor) {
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
  if (FPendingPage) HelpCommsOpenHelpPage(*std::exchange(FPendingPage, std::nullopt));
}

void TfMain::FormDestroy(TObject*) {
  if (FHelpCommsImp == nullptr) return;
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
  bool openOutside = false;
  Result = !CheckUrl(request->Url(), openOutside);
  if (Result && openOutside) OpenExternal(request->Url());
}

void TfMain::ChromiumBeforePopup(TObject*, TBrowser*, TFrame*, const std::wstring& targetUrl,
                                 const std::wstring&, TPopupFeatures&, TWindowInfo&,
                                 TBrowserClient&, TBrowserSettings&, bool&, bool& Result) {
  bool openOutside = false;
  Result = !CheckUrl(targetUrl, openOutside);
  if (Result && openOutside) OpenExternal(targetUrl);
}

void TfMain::HelpCommsOpenHelpPage(std::wstring PageName) {
  TBrowser* browser = FChromium->Browser();
  if (browser == nullptr) {
    FPendingPage = PageName;
    return;
  }
  browser->StopLoad();
  FChromium->Load(HelpBaseUrl + L"index.html?" + PageName + L".htm");
}

void TfMain::HelpCommsCloseHelp() { Close(); }

bool TfMain::CheckUrl(const std::wstring& url, bool& OpenOutside) {
  OpenOutside = false;
  bool result = false;
  const std::wstring lowered = LowerCase(url);
  if (StartsText(lowered, HelpBaseUrlLower)) {
    if (lowered.find(L"_hm_print_window.htm") != std::wstring::npos) {
      OpenOutside = true;
    } else {
      result = true;
    }
  } else if (EndsText(lowered, L".pdf")) {
    OpenOutside = IsWebAddress(lowered);
  } else if (StartsText(lowered, VendorSitePrefix)) {
    OpenOutside = true;
  }
  return result;
}

void TfMain::OpenExternal(const std::wstring& url) {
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

TNotifyEvent TfMain::FindHandler(const std::wstring& name) {
  if (name == L"FormCreate") return TNotifyEvent(this, &TfMain::FormCreate);
  if (name == L"FormShow") return TNotifyEvent(this, &TfMain::FormShow);
  if (name == L"FormDestroy") return TNotifyEvent(this, &TfMain::FormDestroy);
  return {};
}
