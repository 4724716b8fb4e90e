// What the user does in a page: pop-up links, the context menu, drops and history keys,
// through the real runtime and real windows.
#include <gtest/gtest.h>
#include <ole2.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <atomic>
#include <thread>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TextDataObject.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

// Tab to the first link, Enter to follow it: the keyboard path needs no layout knowledge.
void FollowFirstLink(HWND window) {
  SendMessageW(window, WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
}

void AltKey(HWND window, WPARAM key) {
  SendMessageW(window, WM_SYSKEYDOWN, key, 1 << 29);
}

// Visible menu windows (class #32768) of this process.
bool MenuShown() {
  for (HWND window : TopLevelWindows(GetCurrentProcessId()))
    if (ClassName(window) == L"#32768" && IsWindowVisible(window)) return true;
  return false;
}

// A key pressed with Ctrl held, as this thread's keyboard state tells the window.
void ControlKey(HWND window, WPARAM key) {
  BYTE keys[256]{};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(window, WM_KEYDOWN, key, 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace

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
    ASSERT_TRUE(Pump([&] { return client.Has("address", server.Url("/pop.html")); })) << c.Page;
    const auto popups = client.Events("popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].Url, server.Url("/pop.html"));
    EXPECT_EQ(popups[0].Name, c.Name);
    EXPECT_NE(popups[0].Thread, GetCurrentThreadId());
    EXPECT_EQ(popups[0].Browser, browser.Get());
    // The pop-up's own browser asked and reported, to the same client, on the UI thread.
    const auto addresses = client.Events("address");
    const RecordedEvent& shown = addresses.back();
    EXPECT_NE(shown.Browser, browser.Get());
    EXPECT_EQ(shown.Thread, GetCurrentThreadId());
    EXPECT_TRUE(client.Has("browse", server.Url("/pop.html")));
    const auto windows = RuntimeTopLevelWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(GetParent(windows[0]), nullptr);
    // The user closes it.
    SendMessageW(windows[0], WM_CLOSE, 0, 0);
    EXPECT_TRUE(Pump([] { return RuntimeTopLevelWindows().empty(); }));
  }
}

TEST(RuntimeInteraction, CancelledPopupOpensNothing) {
  TestHttpServer server;
  server.Serve("/links.html", Html("<a href=\"pop.html\" target=\"_blank\">pop</a>"));
  server.Serve("/pop.html", Html("<p>pop-up</p>"));
  RecordingClient client;
  client.CancelPopup = true;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/links.html")));

  FollowFirstLink(browser.Window());
  ASSERT_TRUE(Pump([&] { return !client.Events("popup").empty(); }));
  PumpFor(500ms);
  EXPECT_TRUE(RuntimeTopLevelWindows().empty());
  EXPECT_FALSE(server.WasAsked("/pop.html"));
  EXPECT_FALSE(client.Has("browse", server.Url("/pop.html")));
}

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
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      const auto end = std::chrono::steady_clock::now() + 3s;
      while (!done && std::chrono::steady_clock::now() < end) {
        if (MenuShown()) {
          seen = true;
          PostMessageW(browser.Window(), WM_CANCELMODE, 0, 0);
          for (HWND window : TopLevelWindows(GetCurrentProcessId()))
            if (ClassName(window) == L"#32768") PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        std::this_thread::sleep_for(20ms);
      }
    });
    POINT point{100, 100};
    ClientToScreen(browser.Window(), &point);
    SendMessageW(browser.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(browser.Window()),
                 MAKELPARAM(point.x, point.y));
    PumpFor(clear ? 1000ms : 0ms);
    if (!clear) Pump([&] { return seen.load(); }, 3s);
    done = true;
    watcher.join();
    const auto menus = client.Events("menu");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_GE(menus[0].MenuItems, 3);  // Back, Forward, Reload at least
    EXPECT_EQ(menus[0].Thread, GetCurrentThreadId());
    EXPECT_EQ(seen.load(), !clear) << (clear ? "cleared" : "kept");
  }
}

TEST(RuntimeInteraction, DropAsksDragEnterThenNavigatesThroughBeforeBrowse) {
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
    ASSERT_NE(target, nullptr);

    TextDataObject data(server.Url("/dropped.html"));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect), S_OK);
    ASSERT_EQ(client.Events("drag").size(), 1u);
    EXPECT_EQ(client.Events("drag")[0].Url, server.Url("/dropped.html"));
    EXPECT_EQ(effect == DROPEFFECT_NONE, refuse == 1);
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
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
  const auto shows = [&](const std::string& target) {
    return Pump([&] { return WindowText(browser.Window()) == server.Url(target); });
  };

  client.Clear();
  AltKey(browser.Window(), VK_LEFT);
  EXPECT_TRUE(shows("/a.html"));
  EXPECT_TRUE(client.Has("browse", server.Url("/a.html")));
  AltKey(browser.Window(), VK_RIGHT);
  EXPECT_TRUE(shows("/b.html"));
  AltKey(browser.Window(), VK_RIGHT);  // nothing ahead
  const size_t asked = server.Requests().size();
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(Pump([&] { return server.Requests().size() == asked + 1; }));
  EXPECT_EQ(server.Requests().back().Target, "/b.html");

  // A cancelled step back leaves the page where it is.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };
  AltKey(browser.Window(), VK_LEFT);
  PumpFor(300ms);
  EXPECT_EQ(WindowText(browser.Window()), server.Url("/b.html"));
}

TEST(RuntimeInteraction, MetaRefreshIsANavigation) {
  TestHttpServer server;
  TestHttpServer::Response refresh;
  refresh.Body = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=after.html\"></head>"
                 "<body><p>wait</p></body></html>";
  server.Serve("/refresh.html", refresh);
  server.Serve("/after.html", Html("<p>after</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/refresh.html")));
  EXPECT_TRUE(Pump([&] { return client.Has("address", server.Url("/after.html")); }));
  EXPECT_TRUE(client.Has("browse", server.Url("/after.html")));
}

TEST(RuntimeInteraction, WheelScrollBarAndKeysScrollALongPageOnly) {
  TestHttpServer server;
  std::string paragraphs;
  for (int i = 0; i < 300; ++i) paragraphs += "<p>paragraph " + std::to_string(i) + "</p>";
  server.Serve("/long.html", Html(paragraphs));
  server.Serve("/short.html", Html("<p>short</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  const auto position = [&] { return GetScrollPos(view, SB_VERT); };
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/long.html")));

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
  const int bottom = position();
  SendMessageW(view, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(position(), bottom) << "no scrolling past the end";

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/short.html")));
  SendMessageW(view, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(position(), 0) << "a page that fits does not scroll";
}

TEST(RuntimeInteraction, ThePageReadsThroughAccessibilityAndItsLinksFollowThroughBeforeBrowse) {
  TestHttpServer server;
  server.Serve("/topic.html", TestHttpServer::Response{200, "text/html",
      "<title>Printing a topic</title><p>See <a href=\"next.html\">next</a>"});
  server.Serve("/next.html", Html("<p>next</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/topic.html")));

  Microsoft::WRL::ComPtr<IAccessible> document;
  ASSERT_EQ(AccessibleObjectFromWindow(browser.Window(), OBJID_CLIENT, IID_PPV_ARGS(&document)), S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  ASSERT_EQ(document->get_accName(self, &name), S_OK);
  EXPECT_STREQ(name, L"Printing a topic");
  SysFreeString(name);

  // Tab puts the focus on the link, and the tree follows it there.
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
  VARIANT focused{};
  ASSERT_EQ(document->get_accFocus(&focused), S_OK);
  ASSERT_EQ(focused.vt, VT_DISPATCH);
  Microsoft::WRL::ComPtr<IAccessible> link;
  ASSERT_EQ(focused.pdispVal->QueryInterface(IID_PPV_ARGS(&link)), S_OK);
  VariantClear(&focused);
  BSTR value = nullptr;
  ASSERT_EQ(link->get_accValue(self, &value), S_OK);
  EXPECT_EQ(std::wstring(value), server.Url("/next.html"));
  SysFreeString(value);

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
  EmptyClipboard();
  CloseClipboard();

  ControlKey(browser.Window(), 'C');
  EXPECT_EQ(ClipboardText(), L"") << "nothing selected, nothing copied";
  ControlKey(browser.Window(), 'A');
  ControlKey(browser.Window(), 'C');
  EXPECT_EQ(ClipboardText(), L"Printing\r\n\r\nChoose Print from the menu.");
}

TEST(RuntimeInteraction, TypingIntoAFieldAndEnterSubmitTheGetFormThroughBeforeBrowse) {
  TestHttpServer server;
  server.Serve("/find.html", Html("<a href=\"index.html\">index</a>"
                                  "<form action=\"results.html\"><input name=\"words\"></form>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/find.html")));
  client.CancelBrowse = [](const RecordedEvent&) { return true; };

  // Tab goes over the link to the field.
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
  for (wchar_t c : std::wstring(L"typed text")) SendMessageW(browser.Window(), WM_CHAR, c, 0);
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(Pump([&] { return client.Has("browse", server.Url("/results.html?words=typed+text")); }));
  EXPECT_FALSE(client.Has("browse", server.Url("/index.html"))) << "Enter in the field is not the link's";
}
