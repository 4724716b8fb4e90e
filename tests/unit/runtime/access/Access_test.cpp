// The accessibility tree of a page as a screen reader in another process reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "AccessPage.h"
#include "tests/support/Process.h"
#include "base/Text.h"
#include "runtime/access/Semantics.h"
#include "runtime/css/Selector.h"
#include "runtime/css/SelectorMatch.h"

namespace {

// Most tests here share this page, and their expected texts depend on its details. The double
// space in the title and the line break in the heading both read as one space, the image with an
// empty alt and the undisplayed link yield no object, and the 2000-pixel margin pushes the last
// link below the 600-pixel view. It gives the document 15 children, a number the test of held
// objects checks, so adding an element here changes expectations there.
const wchar_t* const kPage = LR"(<!DOCTYPE html><title>Invoices  help</title>
<h1>Invoices<br>and credit notes</h1>
<p>Read <a href="posting.htm">posting</a> first.</p>
<h2>Columns</h2>
<img src="shot.png" alt="The editor" width="40" height="30"><img src="rule.png" alt="" width="10" height="10">
<ul><li>One</li><li>Two <b>bold</b></li></ul>
<table><tr><th>Field</th><th>Meaning</th></tr><tr><td>Date</td><td>When it was posted</td></tr></table>
<div style="display:none"><a href="hidden.htm">hidden</a></div>
<form><label for="n">Customer</label><input id="n" value="Acme">
<label><input type="checkbox"> Paid</label>
<input type="password" value="secret" title="Password">
<select title="Terms"><option>Net 10<option selected>Net 30</select>
<input type="submit"> <input type="text" disabled placeholder="Note"></form>
<p style="margin-top:2000px"><a href="far.htm">Far away</a></p>)";

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(AccessTree, AReaderInAnotherProcessWalksThePageAsItIsBuilt) {
  TAccessPage page(kPage);
  // Sets the live state of the box, not its attribute, so "checked" in the walk has to come from
  // the element's state.
  page.Element(L"input[type=checkbox]").SetState(dom::StateChecked, true);
  // The whole walk is compared, so order, nesting and omissions count too. A field takes its name
  // from its label, title or placeholder, a data cell is described by its column header, and the
  // password field shows "protected" without its value. The far link stays in the tree and is
  // marked offscreen.
  EXPECT_EQ(Join(page.Read(L"walk")),
            "document \"Invoices help\" value=\"http://help.test/page.htm\"\n"
            "  grouping \"Invoices and credit notes\" desc=\"heading level 1\"\n"
            "  grouping \"\"\n"
            "    text \"Read\"\n"
            "    link \"posting\" value=\"http://help.test/posting.htm\" action=\"Jump\"\n"
            "    text \"first.\"\n"
            "  grouping \"Columns\" desc=\"heading level 2\"\n"
            "  graphic \"The editor\"\n"
            "  list \"\"\n"
            "    item \"\"\n"
            "      text \"One\"\n"
            "    item \"\"\n"
            "      text \"Two\"\n"
            "      text \"bold\"\n"
            "  table \"\"\n"
            "    row \"\"\n"
            "      columnheader \"Field\"\n"
            "      columnheader \"Meaning\"\n"
            "    row \"\"\n"
            "      cell \"Date\" desc=\"Field\"\n"
            "      cell \"When it was posted\" desc=\"Meaning\"\n"
            "  text \"Customer\"\n"
            "  edit \"Customer\" value=\"Acme\"\n"
            "  checkbox \"Paid\" checked\n"
            "  text \"Paid\"\n"
            "  edit \"Password\" protected\n"
            "  combobox \"Terms\" value=\"Net 30\"\n"
            "  button \"Submit\"\n"
            "  edit \"Note\" unavailable\n"
            "  grouping \"\" offscreen\n"
            "    link \"Far away\" value=\"http://help.test/far.htm\" action=\"Jump\" offscreen\n"
            "exit 0\n");
}

TEST(AccessTree, NavigatingSiblingsGivesTheDocumentsChildrenAndTheirParent) {
  // The two nested div elements get no objects of their own: the paragraph inside them answers as
  // a direct child of the document, between the heading and the link.
  TAccessPage page(L"<title>T</title><h1>One</h1><div><div><p>Two</p></div></div><a href=x.htm>Three</a>");
  EXPECT_EQ(Join(page.Read(L"navigate")),
            "grouping \"One\" desc=\"heading level 1\" < document \"T\" value=\"http://help.test/page.htm\"\n"
            "grouping \"\" < document \"T\" value=\"http://help.test/page.htm\"\n"
            "link \"Three\" value=\"http://help.test/x.htm\" action=\"Jump\" < document \"T\" value=\"http://help.test/page.htm\"\n"
            "exit 0\n");
}

// The headings, links and images of a help topic, from its document, in the walk's words.
std::vector<std::string> Outline(TAccessPage& page) {
  // Built straight from the document without asking the provider, so that it can serve as an
  // independent expectation for the walk.
  std::vector<std::string> lines;
  std::optional<css::TSelectorList> list = css::ParseSelectorList(L"h1, h2, h3, h4, h5, h6, a[href], img");
  for (dom::TElement* element : css::QuerySelectorAll(*list, *page.Document())) {
    const std::string text = WideToUtf8(dom::StripAndCollapseWhitespace(element->TextContent()));
    if (element->IsHtml(L"a")) {
      lines.push_back("link \"" + text + "\" value=\"" + WideToUtf8(page.LinkAddress(*element)) + "\" action=\"Jump\"");
    } else if (element->IsHtml(L"img")) {
      // Every image in the topic needs an alt attribute, since it is read without a check, and the
      // text must not be empty: the walk leaves out an image with an empty alt, so the two lists
      // would differ.
      lines.push_back("graphic \"" + WideToUtf8(*element->Attribute(L"alt")) + "\"");
    } else {
      // The level is the element name without its first letter: "h2" gives "2".
      lines.push_back("grouping \"" + text + "\" desc=\"heading level " + WideToUtf8(element->LocalName().substr(1)) + "\"");
    }
  }
  return lines;
}

TEST(AccessTree, TheWalkOfASampleTopicHasItsHeadingsLinksAndImagesInOrder) {
  TAccessPage page(SampleTopic(L"getting-started.htm"), SampleTopic(L"help.css"));
  const std::vector<std::string> walk = page.Read(L"walk");
  std::vector<std::string> read;
  for (std::string line : walk) {
    // Strips the indentation that shows depth, because the outline is flat. What remains is
    // compared in document order.
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with("link ") || line.starts_with("graphic ") || line.find("desc=\"heading") != std::string::npos)
      read.push_back(line);
  }
  EXPECT_EQ(read, Outline(page)) << Join(walk);
  EXPECT_EQ(walk.front(), "document \"Getting started\" value=\"http://help.test/page.htm\"");
  EXPECT_EQ(walk.back(), "exit 0");
}

TEST(AccessTree, AHitTestFindsTheDeepestObjectUnderTheScreenPoint) {
  // The expected text is only the start of the reader's line, as a link's line goes on with its
  // value and action. The far link lies more than 2000 pixels down the page, so it needs the
  // scroll of 1900 to come into the 600-pixel view.
  struct TCase {
    const wchar_t* Selector;
    POINT Scroll;
    const char* Expected;
  } cases[] = {
      {L"a", {0, 0}, "link \"posting\""},
      {L"img", {0, 0}, "graphic \"The editor\""},
      {L"td", {0, 0}, "cell \"Date\""},
      {L"h2", {0, 0}, "grouping \"Columns\""},
      {L"a", {0, 40}, "link \"posting\""},  // scrolled: the page point is found where the window shows it
      {L"a[href='far.htm']", {0, 1900}, "link \"Far away\""},
  };
  for (const TCase& test : cases) {
    TAccessPage page(kPage);
    // Has to be set before ScreenRect, which subtracts it; the provider gets the same offset
    // through ScrollOffset. The layout itself does not change with scrolling.
    page.Scroll = test.Scroll;
    const RECT rect = page.ScreenRect(test.Selector);
    // Aims at the middle of the element: edges at 100 and 140 give 120.
    const std::wstring at = std::to_wstring((rect.left + rect.right) / 2) + L" " + std::to_wstring((rect.top + rect.bottom) / 2);
    const std::vector<std::string> lines = page.Read(L"hit " + at);
    // The object found, its place on the screen, and the exit code.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with(test.Expected)) << lines[0] << " for " << WideToUtf8(test.Selector);
    // Its place on the screen: the page rectangle, scrolled, in the window where it shows.
    long left = 0, top = 0, width = 0, height = 0;
    // The reader prints left, top, width and height, so the far edges are compared as sums. One
    // pixel of tolerance absorbs the inward rounding in ScreenRect.
    std::sscanf(lines[1].c_str(), "%ld %ld %ld %ld", &left, &top, &width, &height);
    EXPECT_NEAR(left, rect.left, 1) << WideToUtf8(test.Selector);
    EXPECT_NEAR(top, rect.top, 1) << WideToUtf8(test.Selector);
    EXPECT_NEAR(left + width, rect.right, 1) << WideToUtf8(test.Selector);
    EXPECT_NEAR(top + height, rect.bottom, 1) << WideToUtf8(test.Selector);
  }
  TAccessPage page(kPage);
  RECT window{};
  GetWindowRect(page.Window(), &window);
  // A point 50 pixels to the right of the frame lies outside the window, and the hit test answers
  // S_FALSE (00000001) without an object.
  EXPECT_EQ(page.Read(L"hit " + std::to_wstring(window.right + 50) + L" 5").front(), "nothing 00000001");
}

TEST(AccessTree, ALinkReadsByNameFollowsByItsDefaultActionAndTakesTheFocusThroughTheHost) {
  TAccessPage page(kPage);
  const std::vector<std::string> acted = page.Read(L"act posting");
  EXPECT_EQ(acted.at(1), "by name 00000000 posting");
  EXPECT_EQ(acted.at(2), "action 00000000");
  // FollowLink records the address while Read is serving the reader's calls, so it is complete
  // once Read has returned.
  EXPECT_EQ(page.Followed, std::vector<std::wstring>{L"http://help.test/posting.htm"});
  const std::vector<std::string> lines = page.Read(L"focus posting");
  EXPECT_EQ(lines.at(1), "take focus 00000000");
  EXPECT_EQ(lines.at(2), "link \"posting\" value=\"http://help.test/posting.htm\" action=\"Jump\" focused");
  // Still the one entry from the default action above: taking the focus must not follow the link.
  EXPECT_EQ(page.Followed.size(), 1u);
}

// Under a script's modal box the page still reads, but takes no action: a link is neither
// followed nor focused, and the reader hears that it failed.
TEST(AccessTree, AnInertPageReadsButRefusesActions) {
  TAccessPage page(kPage);
  // The provider learns of this through the host's Inert method.
  page.Boxed = true;
  const std::vector<std::string> acted = page.Read(L"act posting");
  EXPECT_EQ(acted.at(0), "link \"posting\" value=\"http://help.test/posting.htm\" action=\"Jump\"");
  EXPECT_EQ(acted.at(2), "action 80004005");
  const std::vector<std::string> focused = page.Read(L"focus posting");
  EXPECT_EQ(focused.at(1), "take focus 80004005");
  EXPECT_EQ(focused.at(2), "link \"posting\" value=\"http://help.test/posting.htm\" action=\"Jump\"") << "not focused";
  EXPECT_TRUE(page.Followed.empty());
}

TEST(AccessTree, ObjectsHeldAcrossAPageChangeOrTheWindowsEndAnswerErrors) {
  const std::string link = "link \"posting\" value=\"http://help.test/posting.htm\" action=\"Jump\"\n";
  // In these lines name, location and action are asked of the held link, children and hit of the
  // held document. The number in brackets is the count of children.
  const std::string alive = "name 00000000 children 00000000 (15) hit 00000001 location 00000000 action 00000000\n";
  // 800401fd is CO_E_OBJNOTCONNECTED, the answer of an object whose page or window is gone.
  const std::string dead = "name 800401fd children 800401fd (0) hit 800401fd location 800401fd action 800401fd\n";
  // Each case runs through three rounds of calls on the same held objects: before the change,
  // after it, and after the window has closed. AfterChange is the line expected from the middle
  // round.
  struct TCase {
    const char* Change;
    std::function<void(TAccessPage&)> Make;
    std::string AfterChange;
  } cases[] = {
      {"another page", [](TAccessPage& page) { page.Replace(L"<title>Other</title><p><a href=posting.htm>posting</a>"); },
       dead},
      // A script takes the link's paragraph out: the link is gone, the document reads its children again.
      {"the link removed",
       [](TAccessPage& page) {
         page.Change([&](dom::TDocument&) {
           // Removing the whole paragraph takes one child from the document, so the count goes
           // from 15 to 14. The link's calls fail while the document's calls still succeed, which
           // tells a dead element from a dead page.
           dom::TElement& paragraph = *page.Element(L"a").ParentElement();
           paragraph.Parent()->RemoveChild(paragraph);
         });
       },
       "name 800401fd children 00000000 (14) hit 00000001 location 800401fd action 800401fd\n"},
  };
  for (const TCase& test : cases) {
    TAccessPage page(kPage);
    // The callback runs while the reader waits, so no call is under way when the page changes.
    // Step 0 makes the change and step 1 closes the window, which also ends the provider under the
    // objects the reader still holds.
    const std::vector<std::string> lines = page.Read(L"hold posting", [&](int step) {
      if (step == 0) test.Make(page);
      if (step == 1) page.Close();
    });
    EXPECT_EQ(Join(lines), link + alive + test.AfterChange + dead + "exit 0\n") << test.Change;
    // Only the call made while the page was there followed the link.
    EXPECT_EQ(page.Followed.size(), 1u) << test.Change;
  }
}

struct TFocusEvent {
  HWND Window;
  LONG Object, Child;
};
// Global because a WinEvent callback gets no pointer of the caller's own. The test clears it
// before it sets the hook.
std::vector<TFocusEvent> FocusEvents;

// An out-of-context hook calls back on the thread that set it, when that thread fetches messages,
// so the list needs no lock but the test has to wait for its entries.
void CALLBACK OnFocus(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  FocusEvents.push_back({window, object, child});
}

TEST(AccessTree, FocusEventsNameTheFocusedLinkByAnIdTheDocumentResolves) {
  TAccessPage page(kPage);
  // The hook is this process's own: under Wine 8 a thread sees only the event hooks that were
  // set before it last set or removed one, so a reader's hook set later would hear nothing.
  FocusEvents.clear();
  // The same event as lower and upper bound lets through focus events alone, from any thread of
  // this process.
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocus,
                                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  page.Provider().FocusChanged(&page.Element(L"a"));
  page.Provider().FocusChanged(&page.Element(L"a[href='far.htm']"));
  WaitUntil([] { return FocusEvents.size() >= 2; }, std::chrono::seconds(5));
  UnhookWinEvent(hook);
  // Checked as fatal, because the lines below index both entries.
  ASSERT_EQ(FocusEvents.size(), 2u);
  EXPECT_EQ(FocusEvents[0].Window, page.Window());
  EXPECT_EQ(FocusEvents[0].Object, OBJID_CLIENT);
  // The two links must have different ids, or a client could not tell which of them took the
  // focus.
  EXPECT_NE(FocusEvents[0].Child, FocusEvents[1].Child);

  // The second FocusChanged moved the focus on, so the first id still finds its link, now without
  // "focused", while the document names the far link as its focus both times.
  const std::string farLink = "link \"Far away\" value=\"http://help.test/far.htm\" action=\"Jump\" focused offscreen\n";
  EXPECT_EQ(Join(page.Read(L"child " + std::to_wstring(FocusEvents[0].Child))),
            "link \"posting\" value=\"http://help.test/posting.htm\" action=\"Jump\"\n"
            "document focus: " + farLink + "exit 0\n");
  EXPECT_EQ(Join(page.Read(L"child " + std::to_wstring(FocusEvents[1].Child))), farLink + "document focus: " + farLink + "exit 0\n");
  // The ids belong to the page: on the next one they name nothing.
  page.Replace(kPage);
  // 80070057 is E_INVALIDARG. The replaced page has the same markup, so the old id fails because
  // of the new document, not because the link is missing. The focus is forgotten as well.
  EXPECT_EQ(Join(page.Read(L"child " + std::to_wstring(FocusEvents[1].Child))),
            "no child 80070057\ndocument focus: none\nexit 0\n");
}

TEST(AccessTree, TheCaretObjectAndTheHiddenSystemCaretFollowTheFieldsCaretWithItsEvents) {
  TAccessPage page(kPage);
  // The reader reports once before the first step and once after each step, four reports in all,
  // with the events heard since the last one.
  const std::vector<std::string> lines = page.Read(L"caret", [&](int step) {
    // The rectangle's edges give the size the reader prints: 21 - 20 = 1 wide and 48 - 30 = 18
    // high. This first position both shows and moves the caret.
    if (step == 0) page.Provider().CaretMoved(RECT{20, 30, 21, 48});
    // The caret is already visible, so a shift of 7 pixels raises a move without another show.
    if (step == 1) page.Provider().CaretMoved(RECT{27, 30, 28, 48});
    // No rectangle means no caret: it is hidden, and the system caret is gone again.
    if (step == 2) page.Provider().CaretMoved(std::nullopt);
  });
  // The field draws its own caret: the system's is there for clients that read it, never shown.
  EXPECT_EQ(Join(lines),
            "heard:\n"
            "caret \"\" invisible nowhere; system caret none\n"
            "heard: show moved\n"
            "caret \"\" at 20,30 1x18; system caret 20,30 1x18\n"
            "heard: moved\n"
            "caret \"\" at 27,30 1x18; system caret 27,30 1x18\n"
            "heard: hide\n"
            "caret \"\" invisible nowhere; system caret none\n"
            "exit 0\n");
}

}  // namespace
