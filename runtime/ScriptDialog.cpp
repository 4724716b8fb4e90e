#include "runtime/ScriptDialog.h"

#include <algorithm>
#include <vector>

#include "runtime/Handles.h"
#include "runtime/Runtime.h"

namespace {
enum TControl : WORD { MessageText = 100, ValueField, SuppressBox };
constexpr WORD ButtonClass = 0x0080, EditClass = 0x0081, StaticClass = 0x0082;
const wchar_t* const SuppressText = L"Prevent this page from creating additional dialogs";
// The message's own text layout, the same when measured as when the static control draws it:
// words wrapped, a word too long for a line broken, line breaks and tabs kept, & shown as is.
constexpr UINT MessageFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;

bool BoxUp = false;  // one at a time
bool QuitSeen = false;

// A dialog template in memory, in the classic layout: the box, then its controls, each on a
// DWORD boundary. Places are left to TScriptDialog::Place, which sizes all to the message.
class TDialogTemplate {
public:
  TDialogTemplate(DWORD style, const std::wstring& caption) {
    Long(style | DS_SETFONT);
    Long(0);
    Word(0);  // the count of controls, counted as they come
    for (int i = 0; i < 4; ++i) Word(0);
    Word(0);  // no menu
    Word(0);  // the system's dialog class
    Text(caption);
    Word(8);
    Text(L"MS Shell Dlg");
  }

  void Control(WORD id, WORD windowClass, DWORD style, const std::wstring& text) {
    while (FWords.size() % 2) Word(0);
    Long(WS_CHILD | WS_VISIBLE | style);
    Long(0);
    for (int i = 0; i < 4; ++i) Word(0);
    Word(id);
    Word(0xFFFF);
    Word(windowClass);
    Text(text);
    Word(0);  // no creation data
    ++FWords[4];
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(FWords.data()); }

private:
  void Word(WORD value) { FWords.push_back(value); }
  void Long(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  // Up to the first NUL, as a window's text goes.
  void Text(const std::wstring& text) {
    for (wchar_t c : text) {
      if (c == 0) break;
      Word(c);
    }
    Word(0);
  }

  std::vector<WORD> FWords;
};

TDialogTemplate MakeTemplate(const TDialogRequest& request) {
  TDialogTemplate layout(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, request.Caption);
  layout.Control(MessageText, StaticClass, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, request.Message);
  // The field's text is set once its limit is lifted: a template's text is cut at the default.
  if (request.Kind == TDialogKind::Prompt) layout.Control(ValueField, EditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, L"");
  if (request.OfferSuppress) layout.Control(SuppressBox, ButtonClass, BS_AUTOCHECKBOX | WS_TABSTOP, SuppressText);
  layout.Control(IDOK, ButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK");
  if (request.Kind != TDialogKind::Alert) layout.Control(IDCANCEL, ButtonClass, BS_PUSHBUTTON | WS_TABSTOP, L"Cancel");
  return layout;
}

// The one box up, for its run.
class TShownScope {
public:
  TShownScope() { BoxUp = true; }
  ~TShownScope() { BoxUp = false; }
  TShownScope(const TShownScope&) = delete;
  TShownScope& operator=(const TShownScope&) = delete;
};

// The owner takes no input while the box is up; it is enabled again before the box goes, so
// that the system activates it and not some other program's window.
class TDisabledOwner {
public:
  explicit TDisabledOwner(HWND owner) : FOwner(owner), FWasEnabled(owner && !EnableWindow(owner, FALSE)) {}
  ~TDisabledOwner() {
    if (FWasEnabled && IsWindow(FOwner)) EnableWindow(FOwner, TRUE);
  }
  TDisabledOwner(const TDisabledOwner&) = delete;
  TDisabledOwner& operator=(const TDisabledOwner&) = delete;

private:
  HWND FOwner;
  bool FWasEnabled;
};

std::wstring WindowString(HWND window) {
  std::wstring text(static_cast<size_t>(std::max(GetWindowTextLengthW(window), 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(std::max(GetWindowTextW(window, text.data(), static_cast<int>(text.size())), 0)));
  return text;
}
}  // namespace

bool TScriptDialog::Quitting() { return QuitSeen; }

TDialogAnswer TScriptDialog::Run(HWND owner) {
  if (BoxUp || QuitSeen) return {};
  const TDialogTemplate layout = MakeTemplate(FRequest);
  const HWND focus = GetFocus();
  {
    TTaskQueue::THold hold(TRuntime::Current().Queue());
    TShownScope shown;
    TOwner<HWND, DestroyWindow> window;
    TDisabledOwner disabled(owner);
    window.reset(CreateDialogIndirectParamW(TRuntime::Module(), layout.Get(), owner, DialogProc,
                                            reinterpret_cast<LPARAM>(this)));
    if (!window) return {};
    ShowWindow(FWindow, SW_SHOW);
    SendMessageW(FWindow, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(FWindow, FRequest.Kind == TDialogKind::Prompt ? ValueField : IDOK)),
                 TRUE);
    while (!FEnded) {
      MSG message;
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        QuitSeen = true;
        PostQuitMessage(static_cast<int>(message.wParam));  // for the loop it was meant for
      }
      if (got <= 0) break;
      if (!IsDialogMessageW(FWindow, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    if (!FWindow) window.release();  // gone with its owner
  }
  if (focus && IsWindow(focus)) SetFocus(focus);
  return FAnswer;
}

INT_PTR CALLBACK TScriptDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    reinterpret_cast<TScriptDialog*>(lParam)->FWindow = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  }
  auto* dialog = reinterpret_cast<TScriptDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!dialog || dialog->FWindow != window) return FALSE;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    dialog->FWindow = nullptr;
    dialog->FEnded = true;
    return FALSE;
  }
  try {
    return dialog->OnMessage(message, wParam, lParam);
  } catch (...) {
    // Out of memory reading the answer: the box ends as cancelled.
    dialog->FEnded = true;
    return FALSE;
  }
}

INT_PTR TScriptDialog::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (FRequest.Kind == TDialogKind::Prompt) {
        SendDlgItemMessageW(FWindow, ValueField, EM_SETLIMITTEXT, 0, 0);
        SetDlgItemTextW(FWindow, ValueField, FRequest.Value.c_str());
      }
      Place(GetWindow(FWindow, GW_OWNER));
      return FALSE;  // the focus is set once the box is shown
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void TScriptDialog::OnCommand(int id) {
  if (id != IDOK && id != IDCANCEL) return;
  FAnswer.Accepted = id == IDOK;
  if (FAnswer.Accepted && FRequest.Kind == TDialogKind::Prompt) FAnswer.Value = WindowString(GetDlgItem(FWindow, ValueField));
  FAnswer.Suppress = FRequest.OfferSuppress && IsDlgButtonChecked(FWindow, SuppressBox) == BST_CHECKED;
  FEnded = true;
}

void TScriptDialog::Place(HWND owner) {
  // The system's spacing, in dialog units: margins, the gap between controls, a button, and
  // the widest a message runs before it wraps.
  RECT units{7, 4, 50, 14};
  RECT sizes{260, 10, 0, 0};
  MapDialogRect(FWindow, &units);
  MapDialogRect(FWindow, &sizes);
  const int margin = units.left, gap = units.top, buttonWidth = units.right, buttonHeight = units.bottom;
  const int maxTextWidth = sizes.left, checkHeight = sizes.top;
  const bool prompt = FRequest.Kind == TDialogKind::Prompt;
  const int buttons = FRequest.Kind == TDialogKind::Alert ? 1 : 2;

  RECT text{0, 0, maxTextWidth, 0};
  RECT check{0, 0, 0, 0};
  RECT caption{0, 0, 0, 0};
  {
    TWindowDC dc(FWindow);
    const HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(FWindow, WM_GETFONT, 0, 0)));
    DrawTextW(dc.get(), FRequest.Message.c_str(), -1, &text, DT_CALCRECT | MessageFormat);
    if (FRequest.OfferSuppress) DrawTextW(dc.get(), SuppressText, -1, &check, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    const TGdiObject<HFONT> captionFont(CreateFontIndirectW(&metrics.lfCaptionFont));
    if (captionFont) SelectObject(dc.get(), captionFont.get());
    DrawTextW(dc.get(), FRequest.Caption.c_str(), -1, &caption, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc.get(), old);
  }
  const int checkWidth = FRequest.OfferSuppress ? check.right + GetSystemMetrics(SM_CXMENUCHECK) + gap : 0;
  const int buttonsWidth = buttons * buttonWidth + (buttons - 1) * gap;
  // The caption, which tells the reader whose box it is, is never cut: room for it beside the
  // close box.
  const int captionWidth = caption.right + 2 * GetSystemMetrics(SM_CXSIZE) - 2 * margin;
  // A prompt's field is as wide as a message may be; a short message's box as wide as its buttons
  // and its caption need.
  const int width = std::max({static_cast<int>(text.right), buttonsWidth, checkWidth, captionWidth,
                              prompt ? maxTextWidth : 0});

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : FWindow, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  RECT frame{}, client{};
  GetWindowRect(FWindow, &frame);
  GetClientRect(FWindow, &client);
  const int frameWidth = (frame.right - frame.left) - client.right, frameHeight = (frame.bottom - frame.top) - client.bottom;
  // A message longer than the screen is cut, as the system's message boxes cut theirs.
  const int others = 3 * margin + buttonHeight + (prompt ? gap + buttonHeight : 0) + (FRequest.OfferSuppress ? gap + checkHeight : 0);
  const int textHeight = std::max(0, std::min(static_cast<int>(text.bottom), static_cast<int>(work.bottom - work.top) - frameHeight - others));

  int y = margin;
  MoveWindow(GetDlgItem(FWindow, MessageText), margin, y, width, textHeight, FALSE);
  y += textHeight;
  if (prompt) {
    y += gap;
    MoveWindow(GetDlgItem(FWindow, ValueField), margin, y, width, buttonHeight, FALSE);
    y += buttonHeight;
  }
  if (FRequest.OfferSuppress) {
    y += gap;
    MoveWindow(GetDlgItem(FWindow, SuppressBox), margin, y, width, checkHeight, FALSE);
    y += checkHeight;
  }
  y += margin;
  int x = margin + width - buttonsWidth;
  for (int id : {IDOK, IDCANCEL})
    if (HWND button = GetDlgItem(FWindow, id)) {
      MoveWindow(button, x, y, buttonWidth, buttonHeight, FALSE);
      x += buttonWidth + gap;
    }
  y += buttonHeight + margin;

  // Over the middle of the owner, within the work area of its monitor.
  const int boxWidth = width + 2 * margin + frameWidth, boxHeight = y + frameHeight;
  RECT over = work;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
  const int left = std::clamp(static_cast<int>((over.left + over.right - boxWidth) / 2), static_cast<int>(work.left),
                              std::max(static_cast<int>(work.left), static_cast<int>(work.right) - boxWidth));
  const int top = std::clamp(static_cast<int>((over.top + over.bottom - boxHeight) / 2), static_cast<int>(work.top),
                             std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - boxHeight));
  SetWindowPos(FWindow, nullptr, left, top, boxWidth, boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}
