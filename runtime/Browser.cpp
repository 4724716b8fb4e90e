/*
 * Carries one browser from the creation of its windows to its deletion, putting questions to the
 * client and acting on the answers. Navigations go to the main frame, and a committed one comes
 * back through Committed, which alone moves the history position. Client callbacks and nested
 * message loops may close the browser from inside, so the navigation, menu and pop-up code looks
 * at FClosing again after them. Deletion needs both the window gone and the handle released;
 * whichever comes second hands the object to the runtime.
 */
#include "runtime/Browser.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "runtime/DropTarget.h"
#include "runtime/Frame.h"
#include "runtime/Handles.h"
#include "runtime/Url.h"

namespace {
// Numbering starts at 1 because TrackPopupMenu returns 0 when the menu is dismissed, and 0 must
// match no command.
enum TCommand { CommandBack = 1, CommandForward, CommandReload, CommandCopyLink };

// The host has this long to answer a pop-up question; no answer opens no window.
constexpr DWORD PopupAnswerTimeout = 10000;

// One pop-up question, shared with its thread: it stays valid for a late answer.
struct TPopupQuestion {
  tbr_client Client{};
  tbr_browser* Browser = nullptr;
  tbr_frame* Frame = nullptr;
  std::wstring Url;
  std::wstring Name;
  tbr_popup_features Features{};
  tbr_window_info Info{};
  tbr_browser_settings Settings{};
  int NoJavascriptAccess = 0;
  int Cancel = 1;
  // Manual-reset and unset at first: once the answer is in, the event stays signalled until the
  // question is freed.
  TKernelHandle Answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// Asks on a thread of its own, as the host must expect; meanwhile this thread serves only
// messages sent from other threads, so nothing of the page runs under the question.
bool AskPopup(const std::shared_ptr<TPopupQuestion>& question) {
  // Without the event there is no way to learn of the answer, so the pop-up counts as refused.
  if (!question->Answered) return false;
  std::thread asker([question] {
    TPopupQuestion& q = *question;
    q.Cancel = q.Client.on_before_popup(q.Client.context, q.Browser, q.Frame, q.Url.c_str(), q.Name.c_str(),
                                        &q.Features, &q.Info, &q.Settings, &q.NoJavascriptAccess);
    SetEvent(q.Answered.get());
  });
  // Fixed once, because every sent message wakes the loop: after a wake at 3000 ms the next wait
  // is at most 7000 ms, not a fresh 10000.
  const ULONGLONG deadline = GetTickCount64() + PopupAnswerTimeout;
  HANDLE answered = question->Answered.get();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    // Past the deadline the wait is 0, a last poll; the unsigned subtraction would otherwise wrap
    // to a huge value.
    const DWORD wait = MsgWaitForMultipleObjects(1, &answered, FALSE,
                                                 now < deadline ? static_cast<DWORD>(deadline - now) : 0,
                                                 QS_SENDMESSAGE);
    // Setting the event is the thread's last step, so the join is short, and Cancel is read only
    // after the thread has finished writing it.
    if (wait == WAIT_OBJECT_0) {
      asker.join();
      return question->Cancel == 0;
    }
    // The value after WAIT_OBJECT_0 means that a sent message is waiting. A timeout or a failed
    // wait leaves the loop and counts as a refusal.
    if (wait != WAIT_OBJECT_0 + 1) break;
    MSG message;
    // Peeking delivers the pending sent messages as a side effect and removes nothing from the
    // queue. Without it, a host thread that sends this thread a message while answering would
    // block until the deadline.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  asker.detach();  // the question outlives us through its shared owner
  return false;
}

// The browser's box for as long as it is up, so that the host's calls can end it.
class TDialogSlot {
public:
  // Clearing the slot in the destructor covers exceptions too, so End is not called on a box that
  // has left the stack.
  TDialogSlot(TScriptDialog*& slot, TScriptDialog& dialog) : FSlot(slot) { FSlot = &dialog; }
  ~TDialogSlot() { FSlot = nullptr; }
  TDialogSlot(const TDialogSlot&) = delete;
  TDialogSlot& operator=(const TDialogSlot&) = delete;

private:
  TScriptDialog*& FSlot;
};

// The text is made ready before the clipboard is opened, so a failed allocation leaves the old
// contents alone. The size counts the terminator: "abc" takes 4 characters, 8 bytes.
void CopyText(HWND owner, const std::wstring& text) {
  TGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  if (!memory) return;
  if (auto* target = static_cast<wchar_t*>(GlobalLock(memory.get()))) {
    wcscpy_s(target, text.size() + 1, text.c_str());
    GlobalUnlock(memory.get());
  }
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // The clipboard owns the memory once it takes it.
  if (SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();
  CloseClipboard();
}
}  // namespace

TWebBrowser::TWebBrowser(const tbr_client& client, bool released) : FReleased(released) {
  // Copies no more than the host's record holds, so a host built with a shorter record works:
  // callbacks beyond its size stay null and count as not supplied. A zero or negative size copies
  // nothing.
  memcpy(&FClient, &client, std::min<size_t>(sizeof(FClient), client.size > 0 ? client.size : 0));
  // The copy is a full record now, whatever the host passed, and OpenPopup hands it on to another
  // browser that reads this size.
  FClient.size = sizeof(FClient);
}

TWebBrowser::~TWebBrowser() {
  if (FDropTarget) FDropTarget->Detach();
}

bool TWebBrowser::CreateWindows(const TBrowserPlace& place) {
  // The frame comes first, because Window() asks it for the handle that drop registration needs.
  FMainFrame = std::make_shared<TWebFrame>(*this, nullptr, L"");
  if (!FMainFrame->CreateView(place)) return false;
  // The target is born with a count of 1; Attach takes that reference over, where an assignment
  // would add a second and leak the object.
  FDropTarget.Attach(new TDropTarget(*this));
  // Fails without OLE on this thread; the browser then takes no drops.
  RegisterDragDrop(Window(), FDropTarget.Get());
  return true;
}

HWND TWebBrowser::Window() const { return FMainFrame ? FMainFrame->Window() : nullptr; }

void TWebBrowser::StopLoad() {
  if (FMainFrame) FMainFrame->Stop();
}

// Sets no state itself: OnWindowDestroyed does that, and so also covers a window that goes down
// with its parent.
void TWebBrowser::Close() {
  if (HWND window = Window()) DestroyWindow(window);
}

void TWebBrowser::Release() {
  // A second release, or one of a pop-up, which starts as released, does nothing; otherwise the
  // object could be queued for deletion twice.
  if (FReleased) return;
  FReleased = true;
  // With the window still up, only the flag is set and OnWindowDestroyed does the rest. The object
  // is not deleted in place, as its methods may still be on the stack.
  if (FClosing) TRuntime::Current().DeleteLater(this);
}

void TWebBrowser::OnWindowDestroyed() {
  if (FClosing) return;
  // Set before the steps below, so that whatever they call back into already finds the browser
  // closing. It also makes a second notification return at once.
  FClosing = true;
  if (FDialog) FDialog->End();
  RevokeDragDrop(Window());
  FDropTarget->Detach();
  if (FReleased) TRuntime::Current().DeleteLater(this);
}

TWebFrame* TWebBrowser::FindFrame(const std::wstring& name) { return FMainFrame->Find(name); }

void TWebBrowser::GoHistory(int delta) {
  // Widened so that a huge delta cannot overflow. With 3 entries and the position at 2, -1 gives
  // entry 1, while +1 gives 3, which is out of range and does nothing.
  const long long index = static_cast<long long>(FHistoryIndex) + delta;
  if (delta == 0 || FHistoryIndex < 0 || index < 0 || index >= static_cast<long long>(FHistory.size())) return;
  // The position is not moved here but in Committed, so a step that the client refuses leaves the
  // history as it was.
  FMainFrame->Navigate(FHistory[static_cast<size_t>(index)], TNavigationKind::History, static_cast<int>(index));
}

void TWebBrowser::SetZoom(int percent) {
  if (percent == FZoomPercent) return;
  FZoomPercent = percent;
  FMainFrame->ZoomChanged();
}

void TWebBrowser::Reload() {
  if (!FMainFrame->Url().empty()) FMainFrame->Navigate(FMainFrame->Url(), TNavigationKind::Reload);
}

void TWebBrowser::Committed(const std::wstring& url, TNavigationKind kind, int historyIndex) {
  FLeaving = false;
  if (kind == TNavigationKind::History && historyIndex >= 0 && historyIndex < static_cast<int>(FHistory.size())) {
    FHistoryIndex = historyIndex;
  } else if (kind == TNavigationKind::Normal || FHistoryIndex < 0) {
    // Drops the entries ahead of the current one: A, B, C at position 1 followed by D becomes A,
    // B, D at position 2. With no history yet the position is -1, and the resize to 0 leaves just
    // the new entry.
    FHistory.resize(static_cast<size_t>(FHistoryIndex + 1));
    FHistory.push_back(url);
    FHistoryIndex = static_cast<int>(FHistory.size()) - 1;
    return;
  }
  FHistory[FHistoryIndex] = url;  // a reload or a history step may have been redirected
}

TDialogAnswer TWebBrowser::ShowDialog(const TDialogRequest& request) {
  if (FClosing || FLeaving || !Window()) return {};
  TScriptDialog dialog(request);
  // Run returns only when the box has ended, so the box must be registered first for Close or
  // HostNavigating to reach it.
  const TDialogSlot slot(FDialog, dialog);
  return dialog.Run(GetAncestor(Window(), GA_ROOT));
}

void TWebBrowser::HostNavigating() {
  // Set before the box is ended, so that the script which then resumes cannot open the next one.
  // Committed clears it.
  FLeaving = true;
  if (FDialog) FDialog->End();
}

bool TWebBrowser::AskBeforeBrowse(TWebFrame& frame, const std::wstring& url, bool redirect) {
  if (FClosing) return false;
  const int cancel = FClient.on_before_browse
                         ? FClient.on_before_browse(FClient.context, this, &frame, url.c_str(), redirect ? 1 : 0)
                         : 0;
  // Permission does not count if the client closed the browser while answering.
  return cancel == 0 && !FClosing;
}

bool TWebBrowser::ReportAddress(const std::wstring& url) {
  if (FClient.on_address_change && !FClosing)
    FClient.on_address_change(FClient.context, this, FMainFrame.get(), url.c_str());
  return !FClosing;
}

int TWebBrowser::AskDragEnter(tbr_drag_data& data, DWORD allowed) {
  // Any answer but 0 makes the drop target refuse the drag.
  if (FClosing) return 1;
  return FClient.on_drag_enter ? FClient.on_drag_enter(FClient.context, this, &data, allowed) : 0;
}

void TWebBrowser::ShowContextMenu(TWebFrame& frame, POINT client, const std::wstring& linkUrl) {
  if (FClosing) return;
  tbr_menu_model model;
  // With 3 entries and the position at 2, Back is enabled and Forward is grey, as 2 + 1 is not
  // below 3.
  model.Items = {{CommandBack, L"&Back", FHistoryIndex > 0},
                 {CommandForward, L"&Forward", FHistoryIndex + 1 < static_cast<int>(FHistory.size())},
                 {CommandReload, L"&Reload", !FMainFrame->Url().empty()}};
  if (!linkUrl.empty()) model.Items.push_back({CommandCopyLink, L"Copy &link address", true});
  // The record only borrows these strings, so the client may use its pointers during the callback
  // but must not keep them.
  const tbr_context_menu_params params{client.x, client.y, linkUrl.c_str(), FMainFrame->Url().c_str(),
                                       frame.Url().c_str(), L""};
  if (FClient.on_before_context_menu) FClient.on_before_context_menu(FClient.context, this, &frame, &params, &model);
  // The callback may have closed the browser, emptied the model or caused the frame to lose its
  // window.
  if (FClosing || model.Items.empty() || !frame.Window()) return;

  TMenuHandle menu(CreatePopupMenu());
  if (!menu) return;
  for (const TMenuItem& item : model.Items)
    AppendMenuW(menu.get(), MF_STRING | (item.Enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(item.Command),
                item.Text.c_str());
  POINT screen = client;
  ClientToScreen(frame.Window(), &screen);
  const int command = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                     screen.y, 0, frame.Window(), nullptr);
  // The menu runs a message loop of its own, in which the browser can be closed before a command
  // comes back.
  if (!FClosing) RunCommand(command, linkUrl);
}

void TWebBrowser::RunCommand(int command, const std::wstring& linkUrl) {
  switch (command) {
    case CommandBack: GoBack(); break;
    case CommandForward: GoForward(); break;
    case CommandReload: Reload(); break;
    case CommandCopyLink: CopyText(Window(), linkUrl); break;
    default: break;
  }
}

void TWebBrowser::OpenPopup(TWebFrame& from, const std::wstring& url, const std::wstring& targetName,
                            const TFetchRequest& request) {
  // The question carries the default window and the client may alter it in place; what it leaves
  // in Info then shapes the new window.
  auto question = std::make_shared<TPopupQuestion>();
  question->Client = FClient;
  question->Browser = this;
  question->Frame = &from;
  question->Url = url;
  question->Name = targetName;
  question->Features = {-1, -1, -1, -1, 1, 1, 1, 1};
  question->Info.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VSCROLL | WS_VISIBLE;
  question->Info.x = CW_USEDEFAULT;
  question->Info.y = CW_USEDEFAULT;
  question->Info.width = CW_USEDEFAULT;
  question->Info.height = CW_USEDEFAULT;
  question->Info.window_name = L"";
  question->Settings.size = sizeof(tbr_browser_settings);
  question->Cancel = 0;
  // Blocks until the client answers or its time runs out. A client without the callback gets the
  // pop-up with the defaults.
  if (FClient.on_before_popup && !AskPopup(question)) return;
  // Messages served during the wait may have closed this browser.
  if (FClosing) return;

  const tbr_window_info& info = question->Info;
  TBrowserPlace place;
  place.Parent = info.parent;
  place.X = info.x;
  place.Y = info.y;
  place.Width = info.width;
  place.Height = info.height;
  place.Style = info.style;
  place.ExStyle = info.ex_style;
  place.Name = info.window_name ? info.window_name : L"";
  // Nobody holds a handle to a pop-up: it goes when the user closes it.
  if (TWebBrowser* popup = TRuntime::Current().CreateBrowser(place, FClient, true)) popup->MainFrame().LoadUrl(url, request);
}
