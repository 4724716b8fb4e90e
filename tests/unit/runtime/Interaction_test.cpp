// What the user does in a page: pop-up links, the context menu, drops and history keys,
// through the real runtime and real windows.
#include <gtest/gtest.h>
#include <ole2.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TextDataObject.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

// Tab to the first link, Enter to follow it: the keyboard path needs no layout knowledge.
void FollowFirstLink(HWND window) {
  // Both messages are sent, not posted, so the window has handled Tab before Enter arrives. The
  // page's first stop for Tab has to be the link, as it is in the pages used with this helper.
  SendMessageW(window, WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
}

// Bit 29 of lParam is the context code: set, it says Alt was down when the key was pressed, which
// is how a real Alt+Left or Alt+Right arrives.
void AltKey(HWND window, WPARAM key) {
  SendMessageW(window, WM_SYSKEYDOWN, key, 1 << 29);
}

// Visible menu windows (class #32768) of this process.
bool MenuShown() {
  // The search goes by process, not by thread, so a watcher thread can call this while the UI
  // thread is busy inside the menu.
  for (HWND window : TopLevelWindows(GetCurrentProcessId()))
    if (ClassName(window) == L"#32768" && IsWindowVisible(window)) return true;
  return false;
}

// A key pressed with Ctrl held, as this thread's keyboard state tells the window.
void ControlKey(HWND window, WPARAM key) {
  // The whole table is read first and one entry changed, so the other keys keep the state they
  // had. The high bit, 0x80, means the key is down.
  BYTE keys[256]{};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(window, WM_KEYDOWN, key, 0);
  // Ctrl is let go again before returning. Left down, it would turn the plain keys a test sends
  // afterwards, such as Plus without Ctrl, into Ctrl combinations.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

// Gives an empty string when the clipboard can't be opened, holds no Unicode text or can't be
// locked, so an empty result alone does not tell these apart.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      // The handle stays the clipboard's property: it is unlocked here and must not be freed.
      GlobalUnlock(data);
    }
  }
  // An open clipboard shuts out every other window, so it is closed on each path that opened it,
  // also when there was no text.
  CloseClipboard();
  return text;
}

}  // namespace

// Two links are followed, one with the target _blank and one with a window name; the client must
// be told that target as written. Each case has its own client and browser, so the count of one
// pop-up event covers that case alone.
TEST(RuntimeInteraction, PopupIsAskedOnARuntimeThreadAndOpensAWindowReportingToTheSameClient) {
  TestHttpServer server;
  server.Serve("/links.html", Html("<a href=\"pop.html\" target=\"_blank\">pop</a>"));
  server.Serve("/named.html", Html("<a href=\"/pop.html\" target=\"helpwindow\">pop</a>"));
  server.Serve("/pop.html", Html("<p>pop-up</p>"));
  const struct {
    const char* Page;
    const wchar_t* Name;
  } cases[] = {{"/links.html", L"_blank"}, {"/named.html", L"helpwindow"}};
  for (const auto& c : cases) {
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(server.Url(c.Page)));

    FollowFirstLink(browser.Window());
    // The address event for the target is what the pop-up's browser reports once it shows the
    // page, so by this point the question about the pop-up should have been recorded too.
    ASSERT_TRUE(Pump([&] { return client.Has("address", server.Url("/pop.html")); })) << c.Page;
    const auto popups = client.Events("popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].Url, server.Url("/pop.html"));
    EXPECT_EQ(popups[0].Name, c.Name);
    // The question comes from a thread other than the test's, while the address event checked
    // below comes on the test's own thread. A client has to be ready for both.
    EXPECT_NE(popups[0].Thread, GetCurrentThreadId());
    EXPECT_EQ(popups[0].Browser, browser.Get());
    // The pop-up's own browser asked and reported, to the same client, on the UI thread.
    const auto addresses = client.Events("address");
    // The first address event belonged to the page with the link; the last is the one just waited
    // for, and its browser must differ from the one that was clicked in.
    const RecordedEvent& shown = addresses.back();
    EXPECT_NE(shown.Browser, browser.Get());
    EXPECT_EQ(shown.Thread, GetCurrentThreadId());
    EXPECT_TRUE(client.Has("browse", server.Url("/pop.html")));
    // Exactly one window is expected although the test's browser is open as well, so that
    // browser's window is not among those counted. Having no parent shows the pop-up stands by
    // itself.
    const auto windows = RuntimeTopLevelWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(GetParent(windows[0]), nullptr);
    // The user closes it.
    SendMessageW(windows[0], WM_CLOSE, 0, 0);
    // The next case again expects exactly one window, so this one has to be gone before the loop
    // goes on.
    EXPECT_TRUE(Pump([] { return RuntimeTopLevelWindows().empty(); }));
  }
}

TEST(RuntimeInteraction, CancelledPopupOpensNothing) {
  TestHttpServer server;
  server.Serve("/links.html", Html("<a href=\"pop.html\" target=\"_blank\">pop</a>"));
  server.Serve("/pop.html", Html("<p>pop-up</p>"));
  RecordingClient client;
  // Set before the page loads, so the answer is in place by the time the link is followed.
  client.CancelPopup = true;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/links.html")));

  FollowFirstLink(browser.Window());
  // First the question has to arrive. Only then does the silence that follows say something about
  // the refusal rather than about a link that was not followed yet.
  ASSERT_TRUE(Pump([&] { return !client.Events("popup").empty(); }));
  // Something that must not happen gives no event to wait for, so messages are pumped for half a
  // second to let a wrongly opened window or a stray request show itself.
  PumpFor(500ms);
  EXPECT_TRUE(RuntimeTopLevelWindows().empty());
  EXPECT_FALSE(server.WasAsked("/pop.html"));
  EXPECT_FALSE(client.Has("browse", server.Url("/pop.html")));
}

// Two passes: in the first the client empties the menu and no menu window may appear, in the
// second it leaves the items and one must.
TEST(RuntimeInteraction, ContextMenuShowsOnlyWhileItemsRemain) {
  TestHttpServer server;
  server.Serve("/page.html", Html("<p>text</p>"));
  for (const bool clear : {true, false}) {
    RecordingClient client;
    client.ClearMenu = clear;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(server.Url("/page.html")));

    // A watcher sees the menu while the UI thread is inside it, and ends it.
    std::atomic<bool> seen{false};
    // Read by the watcher and written by this thread, hence atomic, like the flag above it.
    std::atomic<bool> done{false};
    // Sending WM_CONTEXTMENU does not return while a menu is up, so this thread could neither look
    // for the menu nor close it. The three-second limit makes the watcher end by itself, so the
    // join below can't wait forever.
    std::thread watcher([&] {
      const auto end = std::chrono::steady_clock::now() + 3s;
      while (!done && std::chrono::steady_clock::now() < end) {
        if (MenuShown()) {
          seen = true;
          // The menu is ended in two ways, by cancelling the mode of the browser window and by
          // Escape to the menu window itself. Both are posted, so the watcher does not wait for
          // the UI thread.
          PostMessageW(browser.Window(), WM_CANCELMODE, 0, 0);
          for (HWND window : TopLevelWindows(GetCurrentProcessId()))
            if (ClassName(window) == L"#32768") PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        std::this_thread::sleep_for(20ms);
      }
    });
    // WM_CONTEXTMENU carries screen coordinates, so the client point (100, 100) is converted
    // before it is packed.
    POINT point{100, 100};
    ClientToScreen(browser.Window(), &point);
    SendMessageW(browser.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(browser.Window()),
                 MAKELPARAM(point.x, point.y));
    // With a cleared menu, the second of pumping gives the watcher some fifty looks, 20 ms apart,
    // at a menu that should not be there. With a kept one, the next line waits just until it has
    // been seen.
    PumpFor(clear ? 1000ms : 0ms);
    if (!clear) Pump([&] { return seen.load(); }, 3s);
    // Raised before the join, this ends the watcher's loop at its next turn instead of at its time
    // limit.
    done = true;
    watcher.join();
    const auto menus = client.Events("menu");
    ASSERT_EQ(menus.size(), 1u);
    // Checked in the cleared pass as well, so the recorded number is that of the items offered to
    // the client, before it empties the menu.
    EXPECT_GE(menus[0].MenuItems, 3);  // Back, Forward, Reload at least
    EXPECT_EQ(menus[0].Thread, GetCurrentThreadId());
    EXPECT_EQ(seen.load(), !clear) << (clear ? "cleared" : "kept");
  }
}

TEST(RuntimeInteraction, DropAsksDragEnterThenNavigatesThroughBeforeBrowse) {
  // The number goes to the client as its answer to the drag: 0 lets the drop go on, 1 refuses it.
  for (const int refuse : {0, 1}) {
    TestHttpServer server;
    server.Serve("/page.html", Html("<p>page</p>"));
    server.Serve("/dropped.html", Html("<p>dropped</p>"));
    RecordingClient client;
    client.DragAnswer = refuse;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(server.Url("/page.html")));
    // RegisterDragDrop keeps the target in this window property (Windows and Wine alike).
    auto* target = static_cast<IDropTarget*>(GetPropW(browser.Window(), L"OleDropTargetInterface"));
    // The drop target is called directly below, with no mouse and no OLE drag loop, so a window
    // that registered none has to stop the test here.
    ASSERT_NE(target, nullptr);

    TextDataObject data(server.Url("/dropped.html"));
    // The effect goes both ways: on entry it holds what the source allows, on return what the
    // target chose.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect), S_OK);
    ASSERT_EQ(client.Events("drag").size(), 1u);
    EXPECT_EQ(client.Events("drag")[0].Url, server.Url("/dropped.html"));
    // A refusal must come back as no effect, and an accepted drag must leave some effect; the
    // comparison checks both directions at once.
    EXPECT_EQ(effect == DROPEFFECT_NONE, refuse == 1);
    // DragEnter wrote its choice over the variable, so the allowed effects are put back for the
    // drop.
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    // OLE itself would not deliver a drop after the target answered with no effect. Calling Drop
    // all the same, in the refused pass too, shows that the target keeps to the refusal by itself.
    target->Drop(&data, 0, {10, 10}, &effect);
    if (refuse) {
      PumpFor(500ms);
      EXPECT_FALSE(client.Has("browse", server.Url("/dropped.html")));
      EXPECT_FALSE(server.WasAsked("/dropped.html"));
    } else {
      EXPECT_TRUE(Pump([&] { return client.Has("address", server.Url("/dropped.html")); }));
      EXPECT_TRUE(client.Has("browse", server.Url("/dropped.html")));
    }
  }
}

TEST(RuntimeInteraction, HistoryKeysAndReloadGoThroughBeforeBrowse) {
  TestHttpServer server;
  server.Serve("/a.html", Html("<p>A</p>"));
  server.Serve("/b.html", Html("<p>B</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/a.html")));
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/b.html")));
  // The browser window's text is the address of the page it shows, so this waits until the wanted
  // page has taken over and gives false if it does not.
  const auto shows = [&](const std::string& target) {
    return Pump([&] { return WindowText(browser.Window()) == server.Url(target); });
  };

  // Both pages were already asked about when they were first loaded. Forgetting those events means
  // that a browse event for /a.html can come only from the step back.
  client.Clear();
  AltKey(browser.Window(), VK_LEFT);
  EXPECT_TRUE(shows("/a.html"));
  EXPECT_TRUE(client.Has("browse", server.Url("/a.html")));
  AltKey(browser.Window(), VK_RIGHT);
  EXPECT_TRUE(shows("/b.html"));
  AltKey(browser.Window(), VK_RIGHT);  // nothing ahead
  // Counted after the Alt+Right that has nowhere to go, so F5 is measured from here. Exactly one
  // more request must reach the server: a reload served without asking it would not pass.
  const size_t asked = server.Requests().size();
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(Pump([&] { return server.Requests().size() == asked + 1; }));
  EXPECT_EQ(server.Requests().back().Target, "/b.html");

  // A cancelled step back leaves the page where it is.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };
  // The client now cancels every navigation, so the key is heard and the page must stay. The 300
  // ms leave room for a wrong change of page to show.
  AltKey(browser.Window(), VK_LEFT);
  PumpFor(300ms);
  EXPECT_EQ(WindowText(browser.Window()), server.Url("/b.html"));
}

TEST(RuntimeInteraction, MetaRefreshIsANavigation) {
  TestHttpServer server;
  TestHttpServer::Response refresh;
  // The delay is zero and the address relative: after.html in /refresh.html is /after.html.
  refresh.Body = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=after.html\"></head>"
                 "<body><p>wait</p></body></html>";
  server.Serve("/refresh.html", refresh);
  server.Serve("/after.html", Html("<p>after</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/refresh.html")));
  // The wait above was for the first page. The refresh starts a navigation of its own, which has
  // to be waited for separately and has to pass the client's browse question like a followed link.
  EXPECT_TRUE(Pump([&] { return client.Has("address", server.Url("/after.html")); }));
  EXPECT_TRUE(client.Has("browse", server.Url("/after.html")));
}

TEST(RuntimeInteraction, WheelScrollBarAndKeysScrollALongPageOnly) {
  TestHttpServer server;
  std::string paragraphs;
  // Three hundred paragraphs make the page much taller than the window, so that every step below
  // has somewhere to go.
  for (int i = 0; i < 300; ++i) paragraphs += "<p>paragraph " + std::to_string(i) + "</p>";
  server.Serve("/long.html", Html(paragraphs));
  server.Serve("/short.html", Html("<p>short</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  // Read from the window's own scroll bar, where 0 is the top of the page.
  const auto position = [&] { return GetScrollPos(view, SB_VERT); };
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/long.html")));

  // The steps build on each other, each one starting where the last ended, and they alternate
  // between down and top so that a step which does nothing is noticed. The wheel distance is the
  // signed high word of wParam: -120 becomes 0xFF88 through the cast, and 250 notches are 30000,
  // which still fits below the limit of 32767 and is enough to get from the end to the top.
  const struct {
    const char* Name;
    UINT Message;
    WPARAM WParam;
    bool Down;  // expect a position below the top, else the top
  } steps[] = {
      {"wheel down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), true},
      {"Home", WM_KEYDOWN, VK_HOME, false},
      {"page down on the bar", WM_VSCROLL, SB_PAGEDOWN, true},
      {"top on the bar", WM_VSCROLL, SB_TOP, false},
      {"End", WM_KEYDOWN, VK_END, true},
      {"wheel up", WM_MOUSEWHEEL, MAKEWPARAM(0, 250 * WHEEL_DELTA), false},
      {"Down", WM_KEYDOWN, VK_DOWN, true},
  };
  for (const auto& step : steps) {
    SendMessageW(view, step.Message, step.WParam, 0);
    EXPECT_EQ(position() > 0, step.Down) << step.Name;
  }
  SendMessageW(view, WM_KEYDOWN, VK_END, 0);
  // VK_NEXT is Page Down. At the bottom it must leave the position as it is, whatever number the
  // bottom has in this window.
  const int bottom = position();
  SendMessageW(view, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(position(), bottom) << "no scrolling past the end";

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/short.html")));
  // End sent the long page down; here it has nothing to scroll. The position must also be 0
  // although the page before it was left at its end.
  SendMessageW(view, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(position(), 0) << "a page that fits does not scroll";
}

TEST(RuntimeInteraction, ThePageReadsThroughAccessibilityAndItsLinksFollowThroughBeforeBrowse) {
  TestHttpServer server;
  // This page brings a title of its own, since the title is what the document object must give as
  // its name.
  server.Serve("/topic.html", TestHttpServer::Response{200, "text/html",
      "<title>Printing a topic</title><p>See <a href=\"next.html\">next</a>"});
  server.Serve("/next.html", Html("<p>next</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/topic.html")));

  Microsoft::WRL::ComPtr<IAccessible> document;
  // The window is asked the way a screen reader asks it, by the system's call for the client
  // area's object, not through a door made for tests.
  ASSERT_EQ(AccessibleObjectFromWindow(browser.Window(), OBJID_CLIENT, IID_PPV_ARGS(&document)), S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  // CHILDID_SELF means the object itself, not one of its children. The same value is used again
  // for the link further down.
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  ASSERT_EQ(document->get_accName(self, &name), S_OK);
  EXPECT_STREQ(name, L"Printing a topic");
  // A BSTR handed out by an accessibility call belongs to the caller, who frees it.
  SysFreeString(name);

  // Tab puts the focus on the link, and the tree follows it there.
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
  VARIANT focused{};
  ASSERT_EQ(document->get_accFocus(&focused), S_OK);
  // The focus can also be told as a child number; here it has to be an object, because the link is
  // then asked questions of its own.
  ASSERT_EQ(focused.vt, VT_DISPATCH);
  Microsoft::WRL::ComPtr<IAccessible> link;
  ASSERT_EQ(focused.pdispVal->QueryInterface(IID_PPV_ARGS(&link)), S_OK);
  // The QueryInterface above gave link a reference of its own, so the one in the VARIANT can be
  // released here.
  VariantClear(&focused);
  BSTR value = nullptr;
  ASSERT_EQ(link->get_accValue(self, &value), S_OK);
  EXPECT_EQ(std::wstring(value), server.Url("/next.html"));
  SysFreeString(value);

  // Cancelling keeps the topic page in place, and the browse event is recorded all the same, which
  // is all that is checked below.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };
  EXPECT_EQ(link->accDoDefaultAction(self), S_OK);
  EXPECT_TRUE(Pump([&] { return client.Has("browse", server.Url("/next.html")); }));
}

TEST(RuntimeInteraction, SelectAllAndCopyPutThePagesTextOnTheClipboard) {
  TestHttpServer server;
  server.Serve("/topic.html", Html("<h1>Printing</h1><p>Choose <b>Print</b> from the menu.</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/topic.html")));
  ASSERT_TRUE(Pump([&] { return browser.PaintCount() > 0; }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Whatever was on the clipboard before has to go, or the first check could not tell an old text
  // from a wrong copy.
  EmptyClipboard();
  CloseClipboard();

  // Copying without a selection comes first: the clipboard must stay empty, which also shows that
  // the text found later comes from the select-all.
  ControlKey(browser.Window(), 'C');
  EXPECT_EQ(ClipboardText(), L"") << "nothing selected, nothing copied";
  ControlKey(browser.Window(), 'A');
  ControlKey(browser.Window(), 'C');
  // Blocks are set apart by an empty line with Windows line ends, while the bold word runs on
  // inside its sentence with no break and no marks.
  EXPECT_EQ(ClipboardText(), L"Printing\r\n\r\nChoose Print from the menu.");
}

TEST(RuntimeInteraction, TypingIntoAFieldAndEnterSubmitTheGetFormThroughBeforeBrowse) {
  TestHttpServer server;
  server.Serve("/find.html", Html("<a href=\"index.html\">index</a>"
                                  "<form action=\"results.html\"><input name=\"words\"></form>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/find.html")));
  // Set after the page has loaded, or that load would have been cancelled too. From here
  // navigations are recorded and go nowhere.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };

  // Tab goes over the link to the field.
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
  // The window procedure is called directly, with no message loop to turn key presses into
  // characters, so the characters are sent as such.
  for (wchar_t c : std::wstring(L"typed text")) SendMessageW(browser.Window(), WM_CHAR, c, 0);
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_RETURN, 0);
  // The action is relative to /find.html, and the field's value is form-encoded: "typed text"
  // becomes words=typed+text.
  EXPECT_TRUE(Pump([&] { return client.Has("browse", server.Url("/results.html?words=typed+text")); }));
  EXPECT_FALSE(client.Has("browse", server.Url("/index.html"))) << "Enter in the field is not the link's";
}

namespace {

// Where the accessibility tree puts the document's first child: the page as a screen reader
// or a magnifier finds it. Nothing while the page is not laid out.
std::optional<RECT> FirstChildPlace(HWND view) {
  Microsoft::WRL::ComPtr<IAccessible> document;
  if (AccessibleObjectFromWindow(view, OBJID_CLIENT, IID_PPV_ARGS(&document)) != S_OK) return std::nullopt;
  VARIANT first{};
  first.vt = VT_I4;
  // Child numbers start at 1; 0 stands for the document itself.
  first.lVal = 1;
  long x = 0, y = 0, width = 0, height = 0;
  // The location comes in screen coordinates as a corner and a size. A call that does not give
  // S_OK is taken as a page not laid out yet, so callers can ask again.
  if (document->accLocation(&x, &y, &width, &height, first) != S_OK) return std::nullopt;
  return RECT{x, y, x + width, y + height};
}

// Pumps messages until the page is laid out, then gives the width in device pixels. If no layout
// comes in time the answer is -1, which fails the caller's comparison instead of reading an empty
// value.
long FirstChildWidth(HWND view) {
  std::optional<RECT> place;
  Pump([&] { return (place = FirstChildPlace(view)).has_value(); });
  return place ? place->right - place->left : -1;
}

// The document's name is its title, which makes this the tests' way to hear from scripts: the page
// writes document.title and the test reads it here. Any failure gives an empty string, so it can
// be polled.
std::wstring DocumentName(HWND view) {
  Microsoft::WRL::ComPtr<IAccessible> document;
  if (AccessibleObjectFromWindow(view, OBJID_CLIENT, IID_PPV_ARGS(&document)) != S_OK) return L"";
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (document->get_accName(self, &name) != S_OK) return L"";
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

// The accessibility objects of the links under a page's document, by name.
void FindLinks(IAccessible& parent, std::map<std::wstring, Microsoft::WRL::ComPtr<IAccessible>>& links) {
  long count = 0;
  // An element without children ends the descent here.
  if (parent.get_accChildCount(&count) != S_OK || count <= 0) return;
  std::vector<VARIANT> children(static_cast<size_t>(count));
  long got = 0;
  if (FAILED(AccessibleChildren(&parent, 0, count, children.data(), &got))) return;
  // AccessibleChildren may fill in fewer entries than were asked for, so the loop goes by the
  // number it reports.
  for (long i = 0; i < got; ++i) {
    Microsoft::WRL::ComPtr<IAccessible> child;
    if (children[i].vt == VT_DISPATCH && children[i].pdispVal) children[i].pdispVal->QueryInterface(IID_PPV_ARGS(&child));
    // Each entry is cleared whether or not it was an object. The child pointer holds its own
    // reference by then and outlives the entry.
    VariantClear(&children[i]);
    // Children given only by number have no object to ask or to descend into.
    if (!child) continue;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    BSTR name = nullptr;
    // The tests stop at the first failure, so name stays null for whatever is not a link, and
    // freeing a null BSTR below does nothing. Of two links with the same name the later one
    // replaces the earlier.
    if (child->get_accRole(self, &role) == S_OK && role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_LINK &&
        child->get_accName(self, &name) == S_OK && name)
      links[std::wstring(name, SysStringLen(name))] = child;
    SysFreeString(name);
    // The search goes on below links as well, depth first, with all finds going into the one map.
    FindLinks(*child.Get(), links);
  }
}

// What the reader's tools try while a script's box is up, from the box's own message loop.
struct TUnderTheBox {
  // The window that must own the box, by which FindBox tells it from other dialogs. All of this is
  // kept in a global because a timer callback is given no pointer to data of the caller's.
  HWND Owner = nullptr;
  IAccessible* Follow = nullptr;  // a link followed by its default action
  IAccessible* Focus = nullptr;   // a link given the focus
  // These pointers are borrowed: the test keeps the links, the drop target and the data alive
  // until the box is gone.
  IDropTarget* Target = nullptr;
  IDataObject* Data = nullptr;
  // Starting as success, so that the E_FAIL the test expects can only have come from the calls.
  HRESULT Followed = S_OK, Focused = S_OK;
  DWORD Entered = 0, Dropped = 0;
  // Set once the actions have been tried, so that a further tick does not try them again.
  bool Done = false;
} UnderTheBox;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  // #32770 is the system's dialog class, which message boxes have too. TRUE asks for the next
  // window; FALSE ends the search once the box has been stored.
  if (GetWindow(window, GW_OWNER) != UnderTheBox.Owner || ClassName(window) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// A timer without a window is dispatched by whichever message loop runs on its thread, so it also
// ticks inside the box's own loop, while the script that opened the box is still waiting.
void CALLBACK ActUnderTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  // Until the box is up nothing is tried, and the next tick looks again.
  if (!box || UnderTheBox.Done) return;
  // The timer is stopped and Done set before the calls are made, so that a tick arriving during
  // one of them would not start them over.
  KillTimer(nullptr, timer);
  UnderTheBox.Done = true;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  UnderTheBox.Followed = UnderTheBox.Follow->accDoDefaultAction(self);
  UnderTheBox.Focused = UnderTheBox.Focus->accSelect(SELFLAG_TAKEFOCUS, self);
  // Both begin with effects that allow a copy or a link, so a result of no effect must have been
  // written by the drop target.
  UnderTheBox.Entered = UnderTheBox.Dropped = DROPEFFECT_COPY | DROPEFFECT_LINK;
  UnderTheBox.Target->DragEnter(UnderTheBox.Data, MK_LBUTTON, {10, 10}, &UnderTheBox.Entered);
  UnderTheBox.Target->Drop(UnderTheBox.Data, 0, {10, 10}, &UnderTheBox.Dropped);
  // OK is posted as if its button had been pressed. The box's loop handles it after this callback
  // has returned, and the script's alert then comes back.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The wheel message carries the state of Ctrl in its low word, so the keyboard state need not be
// changed as it is for keys. The distance is the signed high word, hence the cast.
void ControlWheel(HWND window, int delta) {
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(delta)), 0);
}

}  // namespace

TEST(RuntimeInteraction, CtrlWithPlusMinusZeroAndTheWheelStepTheZoomThroughTheBrowsersLevels) {
  TestHttpServer server;
  server.Serve("/box.html", Html("<div style=\"width:100px;height:20px\">box</div>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/box.html")));
  // With the box 100 pixels wide at the start, its width in pixels reads directly as the zoom in
  // per cent in all that follows.
  ASSERT_EQ(FirstChildWidth(view), 100);

  // Each step starts from the level the last one reached. Two notches back go from 110 over 100 to
  // 90. Half a notch is 60 of the 120 a step needs, so the first half changes nothing and the
  // second, added to it, makes the step to 100. Twenty presses are more than there are levels, so
  // they run into the ends at 500 and 25.
  const struct {
    const char* Name;
    std::function<void()> Act;
    long Width;  // the 100px box at the level reached; the tree rounds boxes outward, by a pixel at most
  } steps[] = {
      {"Ctrl+Plus", [&] { ControlKey(view, VK_OEM_PLUS); }, 110},
      {"Ctrl+Plus on the keypad", [&] { ControlKey(view, VK_ADD); }, 125},
      {"Ctrl+Minus", [&] { ControlKey(view, VK_OEM_MINUS); }, 110},
      {"Ctrl+Minus on the keypad", [&] { ControlKey(view, VK_SUBTRACT); }, 100},
      {"Plus without Ctrl", [&] { SendMessageW(view, WM_KEYDOWN, VK_OEM_PLUS, 0); }, 100},
      {"Ctrl+Minus again", [&] { ControlKey(view, VK_OEM_MINUS); }, 90},
      {"Ctrl+0", [&] { ControlKey(view, '0'); }, 100},
      {"a notch forward with Ctrl", [&] { ControlWheel(view, WHEEL_DELTA); }, 110},
      {"two notches back with Ctrl", [&] { ControlWheel(view, -2 * WHEEL_DELTA); }, 90},
      {"half a notch forward", [&] { ControlWheel(view, WHEEL_DELTA / 2); }, 90},
      {"the other half", [&] { ControlWheel(view, WHEEL_DELTA / 2); }, 100},
      {"Ctrl+Plus past the top", [&] { for (int i = 0; i < 20; ++i) ControlKey(view, VK_OEM_PLUS); }, 500},
      {"Ctrl+Minus a step from the top", [&] { ControlKey(view, VK_OEM_MINUS); }, 400},
      {"Ctrl+Minus past the bottom", [&] { for (int i = 0; i < 20; ++i) ControlKey(view, VK_SUBTRACT); }, 25},
      {"Ctrl+Plus a step from the bottom", [&] { ControlKey(view, VK_ADD); }, 33},
      {"Ctrl+0 on the keypad", [&] { ControlKey(view, VK_NUMPAD0); }, 100},
  };
  for (const auto& step : steps) {
    step.Act();
    EXPECT_NEAR(FirstChildWidth(view), step.Width, 1) << step.Name;
  }

  // Every level between: the browsers' steps, one a key.
  ControlKey(view, '0');
  // From 100 it is seven steps down to 25 (90, 80, 75, 67, 50, 33, 25). The eighth press finds no
  // lower level and changes nothing.
  for (int i = 0; i < 8; ++i) ControlKey(view, VK_OEM_MINUS);
  // The width is checked before the key is pressed, so each level listed must be the very next one
  // after the last. The press after 500 has nowhere left to go.
  for (long level : {25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500}) {
    EXPECT_NEAR(FirstChildWidth(view), level, 1);
    ControlKey(view, VK_OEM_PLUS);
  }
}

TEST(RuntimeInteraction, TheZoomStaysAcrossNavigationsAndScriptsMeasureInCssPixels) {
  TestHttpServer server;
  server.Serve("/box.html", Html("<div style=\"width:100px;height:20px\">box</div>"));
  server.Serve("/measure.html", Html(
      "<div id=b style=\"width:100px;height:20px\">box</div>"
      "<div id=c style=\"width:100px;height:2000px;border:2px solid;padding:4px;margin:6px;font-size:20px\">c</div>"
      "<script>var c = document.getElementById('c'), s = getComputedStyle(c); onload = function () {"
      " document.title = [innerWidth, document.getElementById('b').getBoundingClientRect().width, devicePixelRatio,"
      " matchMedia('(min-resolution: 1.5dppx)').matches].join(' '); };"
      " onmousedown = function (e) { scrollTo(0, 40); document.title = [s.width, s.fontSize, s.marginTop,"
      " s.borderLeftWidth, s.paddingLeft, c.clientWidth, c.clientTop, c.offsetWidth, c.offsetTop, e.clientX, e.clientY,"
      " pageYOffset, Math.round(c.getBoundingClientRect().top), document.elementFromPoint(e.clientX, e.clientY) === c].join(' '); };"
      "</script>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/box.html")));
  ASSERT_EQ(FirstChildWidth(view), 100);
  // One level for each press: 110, 125, 150.
  ControlKey(view, VK_OEM_PLUS);
  ControlKey(view, VK_OEM_PLUS);
  ControlKey(view, VK_OEM_PLUS);  // 150 %
  ASSERT_EQ(FirstChildWidth(view), 150);

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/measure.html")));
  EXPECT_EQ(FirstChildWidth(view), 150) << "the next page shows at the same level";
  RECT client_area{};
  GetClientRect(view, &client_area);
  // The viewport's width in CSS pixels is the client width divided by 1.5, rounded down: 800
  // device pixels would give 533. The box still measures 100 to the script although it covers 150
  // pixels, and a resolution of exactly 1.5 satisfies the query's minimum.
  const std::wstring expected = std::to_wstring(client_area.right * 100 / 150) + L" 100 1.5 true";
  EXPECT_TRUE(Pump([&] { return DocumentName(view) == expected; })) << std::string(expected.begin(), expected.end());
  // Styles, boxes, the mouse and scrolling in CSS pixels too: device pixel (45, 60) is CSS (30, 40).
  SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(45, 60));
  SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(45, 60));
  // In the script's order: the client width is 100 plus twice 4 of padding, 108; with twice 2 of
  // border the offset width is 112. The top is 34: 8 of body margin, 20 of the first box and 6 of
  // margin. The handler first scrolls by 40, so the box's top in the view is 34 - 40 = -6, and the
  // point (30, 40) lies on it.
  const std::wstring measured = L"100px 20px 6px 2px 4px 108 2 112 34 30 40 40 -6 true";
  EXPECT_TRUE(Pump([&] { return DocumentName(view) == measured; })) << std::string(measured.begin(), measured.end());

  // Another browser window has a level of its own.
  RecordingClient otherClient;
  TestBrowser other(otherClient);
  ASSERT_TRUE(other.LoadAndWait(server.Url("/box.html")));
  // The first browser is still at 150 here, so a level shared between windows would show as a
  // width of 150.
  EXPECT_EQ(FirstChildWidth(other.Window()), 100);
}

// Under a script's box the page is inert: a link's default action and focus through the
// accessibility tree are refused, and so is a drop; no script of the page runs under the box,
// and nothing of it happens after.
TEST(RuntimeInteraction, UnderAScriptsBoxThePageTakesNoActionsAndNoDrops) {
  TestHttpServer server;
  server.Serve("/page.html", Html(
      "<a href=\"next.html\" onclick=\"document.title = 'clicked'\">first</a>"
      " <a href=\"other.html\" onfocus=\"document.title = 'focused'\">second</a>"
      "<script>onmousedown = function () { alert('up'); document.title = 'after ' + document.title; };</script>"));
  server.Serve("/next.html", Html("<p>next</p>"));
  server.Serve("/other.html", Html("<p>other</p>"));
  server.Serve("/dropped.html", Html("<p>dropped</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/page.html")));
  Microsoft::WRL::ComPtr<IAccessible> document;
  ASSERT_EQ(AccessibleObjectFromWindow(browser.Window(), OBJID_CLIENT, IID_PPV_ARGS(&document)), S_OK);
  std::map<std::wstring, Microsoft::WRL::ComPtr<IAccessible>> links;
  FindLinks(*document.Get(), links);
  // Looking up a name that was not found puts a null pointer in the map, so a missing link fails
  // here and not inside the timer callback.
  ASSERT_TRUE(links[L"first"] && links[L"second"]);
  TextDataObject data(server.Url("/dropped.html"));
  // The box is expected to be owned by the browser's parent window. The members not listed take
  // their defaults again, so Done is false and the results start afresh.
  UnderTheBox = {browser.Parent(), links[L"first"].Get(), links[L"second"].Get(),
                 static_cast<IDropTarget*>(GetPropW(browser.Window(), L"OleDropTargetInterface")), &data};
  ASSERT_NE(UnderTheBox.Target, nullptr);

  // With no window the system picks the timer's number and returns it; that number is what the
  // callback receives and what stops the timer.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, ActUnderTheBox);
  ASSERT_NE(timer, 0u);
  SendMessageW(browser.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 300));  // returns once the box is gone
  SendMessageW(browser.Window(), WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
  // The callback stops the timer once it has acted. This covers the case where no box was found
  // and the timer is still running.
  KillTimer(nullptr, timer);
  ASSERT_TRUE(UnderTheBox.Done);
  // All four attempts must be turned down while the box is up: the two actions with an error, the
  // drag and the drop with no effect.
  EXPECT_EQ(UnderTheBox.Followed, E_FAIL);
  EXPECT_EQ(UnderTheBox.Focused, E_FAIL);
  EXPECT_EQ(UnderTheBox.Entered, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(UnderTheBox.Dropped, static_cast<DWORD>(DROPEFFECT_NONE));
  // An action put off until the box was gone, rather than refused, would start now, so it is given
  // half a second to show.
  PumpFor(500ms);
  // The mousedown handler reads the title after its alert has returned. "after t" therefore means
  // that the title was still the page's own "t", and that neither the click nor the focus handler
  // had written to it, then or since.
  EXPECT_EQ(DocumentName(browser.Window()), L"after t") << "no handler ran under the box or after it";
  EXPECT_TRUE(client.Events("drag").empty());
  for (const char* page : {"/next.html", "/other.html", "/dropped.html"}) EXPECT_FALSE(server.WasAsked(page)) << page;

  // Once the box is gone the page acts again.
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  // The same link that was refused under the box is followed now. The client cancels the
  // navigation, but the question it is asked is proof enough.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };
  EXPECT_EQ(links[L"first"]->accDoDefaultAction(self), S_OK);
  EXPECT_TRUE(Pump([&] { return client.Has("browse", server.Url("/next.html")); }));
}

TEST(RuntimeInteraction, ZoomingKeepsTheReadersPlaceAndReachesInnerFrames) {
  TestHttpServer server;
  std::string paragraphs;
  for (int i = 0; i < 200; ++i) paragraphs += "<p>paragraph " + std::to_string(i) + "</p>";
  server.Serve("/long.html", Html(paragraphs));
  server.Serve("/outer.html", Html("<iframe src=\"box.html\" style=\"width:300px;height:100px\"></iframe>"));
  server.Serve("/box.html", Html("<div style=\"width:100px;height:20px\">box</div>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/long.html")));
  ASSERT_TRUE(Pump([&] { return FirstChildPlace(view).has_value(); }));
  SendMessageW(view, WM_KEYDOWN, VK_END, 0);
  SendMessageW(view, WM_KEYDOWN, VK_HOME, 0);
  for (int i = 0; i < 10; ++i) SendMessageW(view, WM_KEYDOWN, VK_NEXT, 0);
  // The scroll range includes both its ends, so its full length is the maximum plus one. With a
  // maximum of 9999, a position of 2500 is a share of 0.25.
  const auto share = [&] {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(view, SB_VERT, &info);
    return static_cast<double>(info.nPos) / (info.nMax + 1);
  };
  const double before = share();
  // Near the top any zoom would keep a share close to zero, so the test first makes sure it is
  // well down the page.
  ASSERT_GT(before, 0.2);
  ControlKey(view, VK_OEM_PLUS);
  ControlKey(view, VK_OEM_PLUS);
  // The page grows with the zoom, so the position in pixels has to change for the share to stay. A
  // hundredth is allowed for rounding and for text that wraps differently.
  EXPECT_NEAR(share(), before, 0.01) << "the same share of the page above the view";

  // The level stays across navigations, so it is put back before the frame's sizes are measured.
  ControlKey(view, '0');
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/outer.html")));
  HWND inner = nullptr;
  // An inner frame has a window of its own, a child of the page's. The wait is for both: the
  // window must exist and its document must be laid out.
  ASSERT_TRUE(Pump([&] { return (inner = GetWindow(view, GW_CHILD)) && FirstChildPlace(inner).has_value(); }));
  EXPECT_EQ(FirstChildWidth(inner), 100);
  // The keys go to the frame's window, yet the checks below look for the zoom in both places: in
  // the frame's own document and in the size the page gives the frame.
  ControlKey(inner, VK_OEM_PLUS);
  ControlKey(inner, VK_OEM_PLUS);  // 125 %, pressed in the inner frame
  EXPECT_EQ(FirstChildWidth(inner), 125);
  RECT frame{};
  GetClientRect(inner, &frame);
  // 300 CSS pixels at 125 % are 375.
  EXPECT_EQ(frame.right, 375) << "the frame's window is its zoomed box in the page";
}

namespace {

// Where the window's caret object says the caret is, in client coordinates; none while it is
// invisible. And where the document's child number child is.
std::optional<RECT> ClientPlace(HWND view, LONG object, long child) {
  Microsoft::WRL::ComPtr<IAccessible> accessible;
  // The object numbers for the client area and the caret are negative, and the call takes them
  // unsigned, hence the cast.
  if (AccessibleObjectFromWindow(view, static_cast<DWORD>(object), IID_PPV_ARGS(&accessible)) != S_OK) return std::nullopt;
  VARIANT id{};
  id.vt = VT_I4;
  id.lVal = child;
  long x = 0, y = 0, width = 0, height = 0;
  if (accessible->accLocation(&x, &y, &width, &height, id) != S_OK) return std::nullopt;
  RECT place{x, y, x + width, y + height};
  // Screen coordinates are brought into the window's own by treating the rectangle as two points,
  // its corners. This makes the places comparable with each other and with GetCaretPos.
  MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::optional<RECT> CaretPlace(HWND view) { return ClientPlace(view, OBJID_CARET, CHILDID_SELF); }

// Shared edges count as inside, so a caret that touches its field's border still passes.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

}  // namespace

TEST(RuntimeInteraction, TheCaretObjectFollowsTheCaretThroughAFieldAndATextAreaAndGoesWithTheFocus) {
  TestHttpServer server;
  server.Serve("/form.html", Html("<input style=\"width:200px\"><br><textarea rows=\"4\" cols=\"20\"></textarea>"
                                  "<br><a href=\"x.html\">x</a>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
  ASSERT_TRUE(Pump([&] { return ClientPlace(view, OBJID_CLIENT, 1).has_value(); }));
  // The system caret belongs to the window with the keyboard focus, so the view needs the focus
  // before any field can show one. Having it is not enough, though: no field has been chosen yet.
  SetFocus(view);
  EXPECT_FALSE(CaretPlace(view)) << "no field has the focus yet";

  SendMessageW(view, WM_KEYDOWN, VK_TAB, 0);
  // The input is the document's first child and Tab's first stop, so its place and the caret's can
  // be compared directly.
  const std::optional<RECT> field = ClientPlace(view, OBJID_CLIENT, 1), start = CaretPlace(view);
  ASSERT_TRUE(field && start);
  EXPECT_TRUE(Inside(*start, *field));
  POINT system{};
  // Gives client coordinates, as CaretPlace does, so the two can be compared without conversion.
  GetCaretPos(&system);
  EXPECT_EQ(system.x, start->left) << "the system caret is where the field's is";
  EXPECT_EQ(system.y, start->top);

  for (wchar_t c : std::wstring(L"abc")) SendMessageW(view, WM_CHAR, c, 0);
  const std::optional<RECT> typed = CaretPlace(view);
  ASSERT_TRUE(typed);
  // Ten pixels is a cautious lower bound for three letters, so the check does not depend on the
  // font's exact widths.
  EXPECT_GT(typed->left, start->left + 10) << "three letters on";
  EXPECT_EQ(typed->top, start->top);
  SendMessageW(view, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(CaretPlace(view)->left, start->left);

  SendMessageW(view, WM_KEYDOWN, VK_TAB, 0);  // into the text area
  // The text area is child 2: the line break between the two fields takes no number.
  const std::optional<RECT> area = ClientPlace(view, OBJID_CLIENT, 2), first = CaretPlace(view);
  ASSERT_TRUE(area && first);
  EXPECT_TRUE(Inside(*first, *area));
  SendMessageW(view, WM_CHAR, L'a', 0);
  SendMessageW(view, WM_KEYDOWN, VK_RETURN, 0);
  const std::optional<RECT> second = CaretPlace(view);
  ASSERT_TRUE(second);
  // Lines follow each other without a gap, so the caret on the second line starts exactly where
  // the one on the first ended, back at the same left edge.
  EXPECT_EQ(second->top, first->bottom) << "a line down";
  EXPECT_EQ(second->left, first->left);

  // Zoomed, the caret is as much taller and moves with its field.
  ControlKey(view, VK_OEM_PLUS);
  ControlKey(view, VK_OEM_PLUS);
  ControlKey(view, VK_OEM_PLUS);  // 150 %
  const std::optional<RECT> zoomed = CaretPlace(view);
  ASSERT_TRUE(zoomed);
  // A caret 16 pixels tall would become 24; two pixels either way are allowed for rounding.
  EXPECT_NEAR(zoomed->bottom - zoomed->top, (second->bottom - second->top) * 1.5, 2);
  // The text area's place is asked for again because the zoom has moved and enlarged it; the
  // rectangle taken earlier no longer holds.
  EXPECT_TRUE(Inside(*zoomed, *ClientPlace(view, OBJID_CLIENT, 2)));
  ControlKey(view, '0');

  // The system caret is the focused window's: it goes and comes back with the focus.
  SetFocus(browser.Parent());
  EXPECT_FALSE(CaretPlace(view));
  SetFocus(view);
  EXPECT_TRUE(CaretPlace(view));
  SendMessageW(view, WM_KEYDOWN, VK_TAB, 0);  // to the link
  EXPECT_FALSE(CaretPlace(view)) << "no caret on a link";
}

namespace {

// The system's cursor over a client point of the window (so that the system does not report
// the mouse gone), and the move the window hears of.
void MouseTo(HWND window, POINT point) {
  // A copy is converted, since the cursor is placed in screen coordinates while the move message
  // carries client ones.
  POINT screen = point;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

}  // namespace

TEST(RuntimeInteraction, TheMouseHoversAndPressesElementsUntilItLeavesOrIsReleased) {
  TestHttpServer server;
  server.Serve("/hover.html", Html("<style>body { margin: 0 } #box { width: 100px; height: 40px }"
                                   " #box:hover { width: 300px } #box:active { width: 200px }</style>"
                                   "<div id=box>box</div><p>below</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/hover.html")));
  ASSERT_EQ(FirstChildWidth(view), 100);

  // The three widths tell the states apart: 100 at rest, 300 hovered, 200 pressed. The two rules
  // weigh the same and the pressed one comes later, so it wins while both apply. Dragging off
  // keeps 200 because the element stays pressed until the button is released, and then, with the
  // mouse elsewhere, it falls back to 100.
  const struct {
    const char* Name;
    std::function<void()> Act;
    long Width;
  } steps[] = {
      {"over the box", [&] { MouseTo(view, {10, 10}); }, 300},
      {"pressed on it", [&] { SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)); }, 200},
      {"dragged off it, still pressed", [&] { MouseTo(view, {500, 200}); }, 200},
      {"released off it", [&] { SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(500, 200)); }, 100},
      {"over it again", [&] { MouseTo(view, {10, 10}); }, 300},
  };
  for (const auto& step : steps) {
    step.Act();
    EXPECT_EQ(FirstChildWidth(view), step.Width) << step.Name;
  }
  // The mouse leaves the window, as the tracking the window asked for reports it. (Under Wine
  // the report for a cursor warped away under Xvfb does not come reliably, so it is sent.)
  SendMessageW(view, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(FirstChildWidth(view), 100) << "left the window";
}

TEST(RuntimeInteraction, ScrollingHoversWhatComesUnderAStillMouse) {
  TestHttpServer server;
  server.Serve("/tall.html", Html("<style>body { margin: 0 } #box { width: 100px; height: 40px }"
                                  " #box:hover { width: 300px } #tall { height: 3000px }</style>"
                                  "<div id=box>box</div><div id=tall>tall</div>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/tall.html")));
  // This is the last mouse message of the test. The changes checked below must therefore come from
  // scrolling alone, with the cursor resting at (10, 10).
  MouseTo(view, {10, 10});
  ASSERT_EQ(FirstChildWidth(view), 300);
  // A page down moves the box, 40 pixels high, out of the view and brings the tall element under
  // the cursor.
  SendMessageW(view, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(FirstChildWidth(view), 100) << "scrolled away from under the mouse";
  SendMessageW(view, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(FirstChildWidth(view), 300) << "scrolled back under it";
}

TEST(RuntimeInteraction, MovesPaintOnlyWhenAHoverRuleChangesWhatShows) {
  TestHttpServer server;
  server.Serve("/plain.html", Html("<p>text and <a href=x>a link</a></p>"));
  server.Serve("/styled.html", Html("<style>a:hover { color: #ff0000 }</style><p><a href=x>a link</a></p>"));
  for (const bool styled : {false, true}) {
    RecordingClient client;
    TestBrowser browser(client);
    const HWND view = browser.Window();
    ASSERT_TRUE(browser.LoadAndWait(server.Url(styled ? "/styled.html" : "/plain.html")));
    ASSERT_TRUE(Pump([&] { return browser.PaintCount() > 0; }));
    // Paints that follow the first one are let through before counting, so that they are not put
    // down to the mouse.
    PumpFor(200ms);
    const int painted = browser.PaintCount();
    // Twenty moves, from 5 to 195 in steps of 10, cross the line of text. Both pages have a link
    // there; they differ in whether a style depends on hovering.
    for (int x = 5; x < 200; x += 10) MouseTo(view, {x, 20});
    PumpFor(200ms);
    EXPECT_EQ(browser.PaintCount() > painted, styled) << (styled ? "a:hover" : "no hover rules");
  }
}

// A drag over a label's text selects it and clicks nothing; a click on the label checks its
// box; a double click there clicks the box twice, as browsers do.
TEST(RuntimeInteraction, ALabelsTextDraggedOverSelectsAndIsNoClick) {
  TestHttpServer server;
  server.Serve("/label.html", Html(
      "<style>body { margin: 0 } label { display: block; width: 400px; line-height: 20px }</style>"
      "<label for=c>a label with several words in it</label><input type=checkbox id=c><script>"
      "var log = [], c = document.getElementById('c');"
      "c.onclick = function () { log.push(c.checked); setTimeout(function () { document.title = log.join(' '); }, 0); };"
      "</script>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/label.html")));
  // Both helpers use y = 10, the middle of the label's first line, which is 20 pixels high.
  auto press = [&](int x) { SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10)); };
  auto release = [&](int x) { SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(x, 10)); };
  press(5);
  SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 10));
  release(120);
  // The script would change the title shortly after a click, so it is given time before the title
  // is found unchanged.
  PumpFor(200ms);
  EXPECT_EQ(DocumentName(view), L"t") << "a drag is no click";
  press(40);
  release(40);
  EXPECT_TRUE(Pump([&] { return DocumentName(view) == L"true"; }));
  // The log goes on from the first click: the box was checked, the first press here unchecks it
  // and the second checks it again, which gives "true false true".
  press(80);
  release(80);
  press(80);
  release(80);
  EXPECT_TRUE(Pump([&] { return DocumentName(view) == L"true false true"; })) << "two clicks";
}

TEST(RuntimeInteraction, ScriptsHearTheReadersTypingAndClicksAndSubmitWhatTheySet) {
  TestHttpServer server;
  server.Serve("/form.html", Html(
      "<form action=\"results.html\"><input name=\"q\" id=\"q\"><input type=\"checkbox\" id=\"c\"></form><script>"
      "var log = [], clicks = 0, q = document.getElementById('q'), c = document.getElementById('c');"
      // Shown once the event's default action is done.
      "function note(e) { log.push(e.type + ' ' + e.target.id);"
      " setTimeout(function () { document.title = log.join(', ') + ' | ' + q.value + ' ' + c.checked; }, 0); }"
      "['click', 'input', 'change'].forEach(function (type) { document.addEventListener(type, note); });"
      "c.addEventListener('click', function (e) { if (++clicks == 2) e.preventDefault(); });"
      "q.focus();</script>"));
  server.Serve("/scripted.html", Html(
      "<form action=\"results.html\"><input name=\"q\" value=\"markup\"></form><script>onload = function () {"
      " var form = document.forms[0]; form.elements.q.value = 'set by script'; form.submit(); };</script>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
  // Both halves of the key are sent, so the step does not depend on which of them presses the box.
  auto space = [&] {
    SendMessageW(view, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(view, WM_KEYUP, VK_SPACE, 0);
  };
  // The log grows through all the steps, so each title repeats the one before it. Two letters give
  // two input events, and the change event waits until the field is left. The script cancels the
  // second click on the box: the box goes back to checked, and neither input nor change follows.
  const struct {
    const char* Name;
    std::function<void()> Act;
    std::wstring Title;
  } steps[] = {
      {"typing where the page's script put the focus", [&] { for (wchar_t ch : std::wstring(L"ab")) SendMessageW(view, WM_CHAR, ch, 0); },
       L"input q, input q | ab false"},
      {"leaving the field", [&] { SendMessageW(view, WM_KEYDOWN, VK_TAB, 0); }, L"input q, input q, change q | ab false"},
      {"the box pressed", space, L"input q, input q, change q, click c, input c, change c | ab true"},
      {"a press whose click is cancelled", space, L"input q, input q, change q, click c, input c, change c, click c | ab true"},
  };
  for (const auto& step : steps) {
    step.Act();
    EXPECT_TRUE(Pump([&] { return DocumentName(view) == step.Title; })) << step.Name << ": " << std::string(step.Title.begin(), step.Title.end());
  }

  // Just the form's target is cancelled; the page that submits it still has to load.
  client.CancelBrowse = [](const RecordedEvent& event) { return event.Url.find(L"results.html") != std::wstring::npos; };
  // The page submits its form as soon as it has loaded, so the test waits for that navigation and
  // not for the page itself.
  browser.Load(server.Url("/scripted.html"));
  EXPECT_TRUE(Pump([&] { return client.Has("browse", server.Url("/results.html?q=set+by+script")); }))
      << "form.submit() sends the value the script set";
}
