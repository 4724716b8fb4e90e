// A long page parsed a slice at a time in the real runtime: shown before it is whole and laid
// out right once it is, its scripts in their order and blocking, an image that lands while it
// is parsed, a page replaced or a frame closed on the way, and the fragment's target reached
// once it is there without taking the page from the reader. The runtime is hosted in this
// process, so that its queue is turned a task at a time and the frames' documents are read.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/page/PageScripts.h"
#include "tests/support/HttpServer.h"
#include "tests/unit/runtime/HostedRuntime.h"
#include "tests/unit/runtime/image/ImageTestFiles.h"

namespace {
using namespace std::chrono_literals;

constexpr int kRow = 20;      // each paragraph's height
constexpr int kBodyTop = 8;   // the body's margin
// A paragraph of filler, mostly a comment, so that a slice holds few boxes.
const std::string kFiller = "<p>filler</p><!--" + std::string(200, 'x') + "-->\n";

// A page as the parser takes it: each string at the start of its slice, filler paragraphs
// making up the rest of it. Every paragraph is kRow pixels high.
std::string Sliced(const std::vector<std::string>& slices, const std::string& head = "") {
  std::string page = "<!DOCTYPE html><html><head><style>p { margin: 0; height: 20px }</style>" + head + "</head><body>";
  for (size_t i = 0; i < slices.size(); ++i) {
    page += slices[i];
    const size_t end = (i + 1) * page::ParseSliceLength;  // characters: the page is ASCII
    EXPECT_LT(page.size(), end) << "slice " << i << " overflows";
    while (page.size() + kFiller.size() <= end) page += kFiller;
    page.append(end - page.size(), '\n');
  }
  return page + "</body></html>";
}

// Where the paragraph that starts at marker stands: below every paragraph before it.
int RowTop(const std::string& page, const std::string& marker) {
  int rows = 0;
  for (size_t at = page.find("<p"); at < page.find(marker); at = page.find("<p", at + 1)) ++rows;
  return kBodyTop + rows * kRow;
}

const dom::TElement* ById(const page::TPage& document, std::wstring_view id) {
  const dom::TDocument& tree = document.Document();
  for (const dom::TNode* node = tree.FirstChild(); node; node = node->NextInTree(&tree))
    if (node->IsElement() && static_cast<const dom::TElement*>(node)->Id() == id)
      return static_cast<const dom::TElement*>(node);
  return nullptr;
}

std::optional<RECT> BoxOf(const page::TPage& document, std::wstring_view id) {
  const dom::TElement* element = ById(document, id);
  if (!element) return std::nullopt;
  return document.BorderBox(*element);
}

bool HasPainted(HWND window) { return GetPropW(window, L"TamsaPaintCount") != nullptr; }

SCROLLINFO ScrollBar(HWND window) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS | SIF_RANGE;
  GetScrollInfo(window, SB_VERT, &info);
  return info;
}

int ScrollPosition(HWND window) { return ScrollBar(window).nPos; }
// The document's height as its scroll bar has it.
int ScrollHeight(HWND window) { return ScrollBar(window).nMax + 1; }

// Shown while parsed: rendered and painted, not yet whole.
bool ShownInPart(TWebFrame& frame) {
  const page::TPage* document = frame.Document();
  return document && document->Rendered() && !document->Parsed() && HasPainted(frame.Window());
}

}  // namespace

TEST(ParseSlices, ALongPageIsPaintedBeforeItIsWholeAndEndsWhole) {
  HostedRuntime runtime;
  TestHttpServer server;
  const std::string page = Sliced({"<p id=first>first</p>", "", "", "", "", "<p id=last>last</p>"});
  server.Serve("/long.htm", {.Body = page});
  runtime.Show(server.Url("/long.htm"));
  // The address is the client's at the commit, before the page is whole.
  ASSERT_EQ(runtime.Reports.Addresses, std::vector<std::wstring>{server.Url("/long.htm")});
  TWebFrame& frame = runtime.Main();
  ASSERT_FALSE(frame.Document()->Parsed());
  bool part = false;
  ASSERT_TRUE(runtime.Pump([&] {
    if (ShownInPart(frame) && !part) {
      part = true;
      EXPECT_FALSE(ById(*frame.Document(), L"last"));
      EXPECT_EQ(BoxOf(*frame.Document(), L"first")->top, kBodyTop);
      EXPECT_LT(ScrollHeight(frame.Window()), RowTop(page, "<p id=last>"));
    }
    return frame.Document()->Parsed();
  }));
  EXPECT_TRUE(part);
  const std::optional<RECT> last = BoxOf(*frame.Document(), L"last");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->top, RowTop(page, "<p id=last>"));
  EXPECT_EQ(ScrollHeight(frame.Window()), RowTop(page, "</body>") + kBodyTop);
}

// The scripts of later slices run in document order, each holding the parser as it would in
// a page parsed whole, then DOMContentLoaded and load; text written goes where its script
// stood, and a script that measures gets the layout of what is parsed so far.
TEST(ParseSlices, ScriptsInLaterSlicesKeepTheirOrderAndWriteWhereTheyStand) {
  HostedRuntime runtime;
  TestHttpServer server;
  const std::string page = Sliced({
      "<script>var seen = [];</script><p id=box style='width: 123px'>box</p><script>seen.push('first')</script>",
      "<script>seen.push('second ' + document.getElementById('box').offsetWidth);"
      "document.write('<p id=written>written</p>');</script><p id=after>after</p>",
      "<script src=third.js></script>",
      "<script>document.addEventListener('DOMContentLoaded', function () { seen.push('DOMContentLoaded'); });"
      "window.addEventListener('load', function () { seen.push('load');"
      "document.body.setAttribute('data-seen', seen.join()); });</script>",
  });
  server.Serve("/scripts.htm", {.Body = page});
  server.Serve("/third.js", {.ContentType = "text/javascript", .Body = "seen.push('third');", .DelayMs = 100});
  runtime.Show(server.Url("/scripts.htm"));
  TWebFrame& frame = runtime.Main();
  const std::wstring* seen = nullptr;
  ASSERT_TRUE(runtime.Pump([&] {
    const dom::TElement* body = frame.Document() ? frame.Document()->Document().Body() : nullptr;
    return body && (seen = body->Attribute(L"data-seen"));
  }));
  EXPECT_EQ(*seen, L"first,second 123,third,DOMContentLoaded,load");
  const std::optional<RECT> written = BoxOf(*frame.Document(), L"written"), after = BoxOf(*frame.Document(), L"after");
  ASSERT_TRUE(written && after);
  // The written paragraph counts where its script stands in the text, just above the next one.
  EXPECT_EQ(after->top, RowTop(page, "<p id=after>"));
  EXPECT_EQ(written->top + kRow, after->top);
}

// An image without a size that lands while the page is parsed changes nothing shown until the
// next layout takes it: on a page short of sixteen slices, the layout of the whole.
TEST(ParseSlices, AnImageThatLandsWhileParsingWaitsForTheNextLayout) {
  HostedRuntime runtime;
  TestHttpServer server;
  std::vector<std::string> slices(15);
  slices[0] = "<img id=shot src=shot.png>";
  server.Serve("/image.htm", {.Body = Sliced(slices)});
  server.Serve("/shot.png", {.ContentType = "image/png",
                             .Body = image_test::Encoded(GUID_ContainerFormatPng, 40, 30,
                                                         image_test::Filled(40, 30, 0xFF2060A0))});
  runtime.Show(server.Url("/image.htm"));
  TWebFrame& frame = runtime.Main();
  std::optional<RECT> before;
  int turnsAfterLanding = 0;  // while the page is still parsed
  bool moved = false;
  ASSERT_TRUE(runtime.Pump([&] {
    const page::TPage& document = *frame.Document();
    if (document.Parsed()) return true;
    if (!before && document.Rendered()) before = BoxOf(document, L"shot");
    if (before && !document.Loading()) {
      ++turnsAfterLanding;
      const RECT now = *BoxOf(document, L"shot");
      moved = moved || !EqualRect(&*before, &now);
    }
    return false;
  }));
  ASSERT_TRUE(before);
  ASSERT_GE(turnsAfterLanding, 2) << "the image came too late in the parse";
  EXPECT_FALSE(moved) << "laid out for the image alone";
  const RECT shot = *BoxOf(*frame.Document(), L"shot");
  EXPECT_EQ(shot.right - shot.left, 40);
  EXPECT_EQ(shot.bottom - shot.top, 30);
}

// A document that goes while it is parsed, with its page replaced or its frame closed, takes
// no further slice: the script at its end is never asked for.
TEST(ParseSlices, APageReplacedOrAFrameClosedWhileParsingStopsItsSlices) {
  TestHttpServer server;
  std::vector<std::string> slices(30);
  slices.back() = "<script src=end.js></script>";
  server.Serve("/long.htm", {.Body = Sliced(slices)});
  server.Serve("/framed.htm", {.Body = "<iframe src=long.htm style='width: 300px; height: 200px'></iframe>"});
  server.Serve("/next.htm", {.Body = "<p id=next>next</p>"});
  server.Serve("/end.js", {.ContentType = "text/javascript", .Body = ""});
  for (const bool inFrame : {false, true}) {
    SCOPED_TRACE(inFrame ? "its frame closed" : "the page replaced");
    HostedRuntime runtime;
    runtime.Show(server.Url(inFrame ? "/framed.htm" : "/long.htm"));
    auto shown = [&]() -> TWebFrame* {
      if (!inFrame) return &runtime.Main();
      const auto& children = runtime.Main().Children();
      return children.empty() ? nullptr : children[0].get();
    };
    ASSERT_TRUE(runtime.Pump([&] { return shown() && ShownInPart(*shown()); }));
    runtime.Main().LoadUrl(server.Url("/next.htm"));
    ASSERT_TRUE(runtime.Pump([&] {
      const page::TPage* document = runtime.Main().Document();
      return runtime.Main().Url() == server.Url("/next.htm") && document->Parsed() && ById(*document, L"next");
    }));
    runtime.Pump([] { return false; }, 500ms);
    EXPECT_FALSE(server.WasAsked("/end.js"));
  }
}

// The fragment's target in a late slice is scrolled to once a layout of the parse has it,
// and stays in view when the page is whole; a reader who scrolled first keeps his place.
TEST(ParseSlices, TheFragmentsTargetIsReachedOnceParsedUnlessTheReaderScrolled) {
  TestHttpServer server;
  std::vector<std::string> slices(16);  // laid out after the first and the fourth slice, and whole
  slices[2] = "<p id=target>target</p>";
  const std::string page = Sliced(slices);
  server.Serve("/long.htm", {.Body = page});
  const int target = RowTop(page, "<p id=target>");
  const int readerPlace = 480 - 40;  // a page down in a window 480 high, less a line
  const struct {
    const char* Name;
    const char* Address;
    bool ReaderScrolls;
    int Expected;
  } cases[] = {
      {"the fragment followed", "/long.htm#target", false, target},
      {"the reader scrolled before the target came", "/long.htm#target", true, readerPlace},
      {"no fragment, the reader scrolled", "/long.htm", true, readerPlace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    HostedRuntime runtime;
    runtime.Show(server.Url(c.Address));
    TWebFrame& frame = runtime.Main();
    ASSERT_TRUE(runtime.Pump([&] { return ShownInPart(frame); }));
    if (c.ReaderScrolls) SendMessageW(frame.Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
    bool reachedInPart = false;
    ASSERT_TRUE(runtime.Pump([&] {
      reachedInPart = reachedInPart || (!frame.Document()->Parsed() && ScrollPosition(frame.Window()) == c.Expected);
      return frame.Document()->Parsed();
    }));
    EXPECT_TRUE(reachedInPart);
    EXPECT_EQ(ScrollPosition(frame.Window()), c.Expected);
  }
}

// A short page whose text is all parsed shows while its deferred script is still on its way,
// as it did before pages were cut in slices.
TEST(ParseSlices, AParsedPageShowsWhileItsDeferredScriptComes) {
  HostedRuntime runtime;
  TestHttpServer server;
  server.Serve("/deferred.htm", {.Body = "<script defer src=slow.js></script><p>shown</p>"});
  server.Serve("/slow.js", {.ContentType = "text/javascript", .Body = "", .DelayMs = 500});
  runtime.Show(server.Url("/deferred.htm"));
  TWebFrame& frame = runtime.Main();
  ASSERT_TRUE(runtime.Pump([&] { return ShownInPart(frame) || frame.Document()->Parsed(); }));
  EXPECT_FALSE(frame.Document()->Parsed());
  EXPECT_TRUE(runtime.Pump([&] { return frame.Document()->Parsed(); }));
}
