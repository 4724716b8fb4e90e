// The browser control TChromium: a child window holding one browser of the runtime, kept at
// the control's size, whose events arrive as single slots; and thin wrappers of the runtime's
// browser, frame, menu and drag objects that the events hand out.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "browser/Runtime.h"
#include "abi/RuntimeApi.h"
#include "toolkit/Controls.h"
#include "toolkit/Event.h"

// A frame of a browser; does not own it. Valid while its browser is.
class TFrame {
public:
  explicit TFrame(tbr_frame* handle) : FHandle(handle) {}
  std::wstring Url() const;
  bool IsMain() const;
  // Navigates through before-browse; asynchronous.
  void LoadUrl(const std::wstring& url) const;

private:
  tbr_frame* FHandle;
};

// A browser of the runtime (the control's own, or a pop-up's); does not own it.
class TBrowser {
public:
  explicit TBrowser(tbr_browser* handle) : FHandle(handle) {}
  tbr_browser* Handle() const { return FHandle; }
  HWND WindowHandle() const;
  // None once the browser is closing.
  std::optional<TFrame> MainFrame() const;
  // Ends every navigation in progress.
  void StopLoad() const;
  void CloseBrowser(bool forceClose) const;

private:
  tbr_browser* FHandle;
};

// A navigation about to be made.
class TRequest {
public:
  explicit TRequest(std::wstring url) : FUrl(std::move(url)) {}
  const std::wstring& Url() const { return FUrl; }

private:
  std::wstring FUrl;
};

// What a right-click hit.
struct TContextMenuParams {
  int X = 0, Y = 0;  // in the browser window's client coordinates
  std::wstring LinkUrl, PageUrl, FrameUrl, SelectionText;
};

// The context menu about to be shown; no menu is shown when it is empty.
class TMenuModel {
public:
  explicit TMenuModel(tbr_menu_model* handle) : FHandle(handle) {}
  int Count() const;
  // Removes every item; true on success.
  bool Clear();

private:
  tbr_menu_model* FHandle;
};

class TDragData {
public:
  explicit TDragData(tbr_drag_data* handle) : FHandle(handle) {}
  // The dropped address, empty when none.
  std::wstring LinkUrl() const;

private:
  tbr_drag_data* FHandle;
};

// What a pop-up asks for, as the runtime proposes it; a handler's changes are passed back.
using TPopupFeatures = tbr_popup_features;
using TWindowInfo = tbr_window_info;
using TBrowserSettings = tbr_browser_settings;
// The client whose callbacks a pop-up's browser reports to: the opener's. The runtime keeps
// the opener's client for every pop-up, so a change made here is not taken up.
using TBrowserClient = tbr_client;

// Result is preset to false; true cancels. An empty slot answers false.
using TOnBeforeBrowse =
    TEvent<TObject* /*Sender*/, TBrowser* /*browser*/, TFrame* /*frame*/,
           const TRequest* /*request*/, bool /*isRedirect*/, bool& /*Result*/>;
using TOnBeforePopup =
    TEvent<TObject* /*Sender*/, TBrowser* /*browser*/, TFrame* /*frame*/,
           const std::wstring& /*targetUrl*/, const std::wstring& /*targetFrameName*/,
           TPopupFeatures& /*popupFeatures*/, TWindowInfo& /*windowInfo*/,
           TBrowserClient& /*client*/, TBrowserSettings& /*settings*/,
           bool& /*noJavascriptAccess*/, bool& /*Result*/>;
// params is null when the runtime gave none; model is null when there is no menu.
using TOnBeforeContextMenu =
    TEvent<TObject* /*Sender*/, TBrowser* /*browser*/, TFrame* /*frame*/,
           const TContextMenuParams* /*params*/, TMenuModel* /*model*/>;
using TOnAddressChange = TEvent<TObject* /*Sender*/, TBrowser* /*browser*/, TFrame* /*frame*/,
                                const std::wstring& /*url*/>;
using TOnDragEnter = TEvent<TObject* /*Sender*/, TBrowser* /*browser*/, TDragData* /*dragData*/,
                            DWORD /*mask*/, bool& /*Result*/>;

// Created at run time with an owner; give it a parent and alignment. Creating its window
// the first time in the process brings the runtime up (RuntimeNeeded; its errors go up to
// whoever made the window be created). Main thread only; the events are raised on the thread
// the runtime raises them on: OnBeforePopup may come on a runtime thread, the others come
// on the main thread. An event handler's error goes to the standard error box, shown on the
// main thread; a before-browse or before-popup whose handler fails, or that arrives once the
// control is gone, is cancelled.
class TChromium : public TWinControl {
public:
  explicit TChromium(TWinControl* owner);
  // Stops loading, asks the browser to close without forcing, and disconnects the events.
  ~TChromium() override;

  // Creates the window and browser if needed, then the main frame loads url (asynchronous);
  // nothing when there is no browser or main frame.
  void Load(const std::wstring& url);
  // Null until the window exists.
  TBrowser* Browser() { return FBrowser ? &*FBrowser : nullptr; }

  TOnBeforeBrowse OnBeforeBrowse;
  TOnBeforePopup OnBeforePopup;
  TOnBeforeContextMenu OnBeforeContextMenu;
  TOnAddressChange OnAddressChange;
  TOnDragEnter OnDragEnter;

protected:
  TCreateParams CreateParams() override;
  void CreateWnd() override;
  void Resize() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void CloseOwnBrowser();

  TRuntimeTimerUse FTimerUse;
  std::optional<TBrowser> FBrowser;
  // Shared with the runtime's callbacks of FBrowser and its pop-ups; cleared on close.
  std::shared_ptr<struct TChromiumContext> FContext;
};
