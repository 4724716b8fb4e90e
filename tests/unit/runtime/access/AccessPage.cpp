/*
 * Builds a page from HTML and CSS text, shows it in a real window and has another process read it
 * through the accessibility provider. The text is parsed, styled and laid out into the content
 * object, and the provider reaches the current document and layout through the host methods.
 * Another process gets in by WM_GETOBJECT, which the window procedure passes to the provider. Read
 * starts that process and pumps this thread's messages, without which its calls would get no
 * answer. The content has to exist before the window, and the window before the provider.
 */
#include "AccessPage.h"

#include <shlwapi.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Text.h"
#include "runtime/css/Selector.h"
#include "runtime/css/SelectorMatch.h"
#include "runtime/dom/Parser.h"
#include "runtime/layout/GdiTextMeasure.h"
#include "runtime/style/StyleEngine.h"
#include "tests/support/Process.h"

namespace {

// The style viewport, the layout and the window's client area share this size, so an unscrolled
// page point is also a client point.
constexpr int kWidth = 800, kHeight = 600;

class TNoImages : public layout::TImageSizeSource {
public:
  std::optional<layout::TImageSize> SizeOf(const std::wstring&) const override { return {}; }
};

}  // namespace

struct TAccessPage::TContent {
  TContent(std::wstring_view html, std::wstring_view css)
      : Document(dom::ParseDocument(html)), Styles({kWidth, kHeight}, L"http://help.test/page.htm"),
        Tree(*Document, Styles, Measure, Images) {
    // The tree was constructed before any sheet was added, so styles are computed here first and
    // the layout runs last.
    Styles.AddSheet(css, L"http://help.test/page.css");
    Styles.Update(*Document);
    Tree.Layout(kWidth, kHeight);
  }
  // The tree is constructed from the four members above it, so it has to stay declared after them;
  // it is then also destroyed before them.
  std::unique_ptr<dom::TDocument> Document;
  style::TStyleEngine Styles;
  layout::TGdiTextMeasure Measure;
  TNoImages Images;
  layout::TLayoutTree Tree;
};

TAccessPage::TAccessPage(std::wstring_view html, std::wstring_view css) : FContent(std::make_unique<TContent>(html, css)) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TAccessTestPage";
  // From the second page in a process on, this call fails because the class name is taken, and the
  // first registration goes on serving.
  RegisterClassW(&windowClass);
  RECT bounds{0, 0, kWidth, kHeight};
  // Grows the rectangle by the frame and caption, so that the client area rather than the whole
  // window measures 800 by 600.
  AdjustWindowRect(&bounds, WS_OVERLAPPEDWINDOW, FALSE);
  FWindow = CreateWindowExW(0, L"TAccessTestPage", L"page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                            bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  FProvider = std::make_unique<accessibility::TAccessProvider>(FWindow, *this);
}

TAccessPage::~TAccessPage() { Close(); }

void TAccessPage::Replace(std::wstring_view html, std::wstring_view css) {
  // The provider hears of the change while the old document still exists; the next line destroys
  // it.
  FProvider->PageReplaced();
  FContent = std::make_unique<TContent>(html, css);
}

void TAccessPage::Change(const std::function<void(dom::TDocument&)>& change) {
  change(*FContent->Document);
  FContent->Styles.Update(*FContent->Document);
  FContent->Tree.Rebuild();
  FContent->Tree.Layout(kWidth, kHeight);
  // Told last, when styles, boxes and positions all match the changed document.
  FProvider->TreeChanged();
}

void TAccessPage::Close() {
  // Makes a second call harmless: a test may close the page itself before the destructor does.
  // Replace and Change need the provider, so they must come before Close.
  if (!FWindow) return;
  DestroyWindow(FWindow);
  FWindow = nullptr;
  FProvider.reset();
}

LRESULT CALLBACK TAccessPage::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE brings the page pointer given to CreateWindowExW. Messages sent before it find no
  // pointer and get the default handling, as does WM_GETOBJECT until the provider is made.
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  auto* page = reinterpret_cast<TAccessPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_GETOBJECT && page && page->FProvider) {
    if (LRESULT answer = page->FProvider->AnswerGetObject(wParam, lParam)) return answer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

const dom::TDocument* TAccessPage::Document() const { return FContent->Document.get(); }
const layout::TLayoutTree* TAccessPage::Layout() const { return &FContent->Tree; }

std::wstring TAccessPage::LinkAddress(const dom::TElement& link) const {
  wchar_t address[2048];
  DWORD size = 2048;
  const std::wstring* href = link.Attribute(L"href");
  if (!href || FAILED(UrlCombineW(Address().c_str(), href->c_str(), address, &size, 0))) return {};
  return address;
}

dom::TElement& TAccessPage::Element(std::wstring_view selector) const {
  std::optional<css::TSelectorList> list = css::ParseSelectorList(selector);
  dom::TElement* element = list ? css::QuerySelector(*list, *FContent->Document) : nullptr;
  if (!element) throw std::runtime_error("no element for the selector");
  return *element;
}

RECT TAccessPage::ScreenRect(std::wstring_view selector) const {
  const std::optional<layout::TRect> place = accessibility::PlaceOf(Element(selector), FContent->Tree);
  if (!place) throw std::runtime_error("the element has no box");
  // Rounds inwards, so that the whole-pixel rectangle stays within the box: edges at 10.4 and 50.7
  // become 11 and 50.
  RECT rect{static_cast<LONG>(std::ceil(place->X)) - Scroll.x, static_cast<LONG>(std::ceil(place->Y)) - Scroll.y,
            static_cast<LONG>(place->Right()) - Scroll.x, static_cast<LONG>(place->Bottom()) - Scroll.y};
  MapWindowPoints(FWindow, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::vector<std::string> TAccessPage::Read(const std::wstring& command, const std::function<void(int)>& onStep) {
  TempDir folder;
  const std::wstring output = folder.File(L"tree.txt");
  const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
  const std::wstring stepName = L"AccessReaderStep-" + tag, goName = L"AccessReaderGo-" + tag;
  // Both events reset themselves when a wait ends, so one signal releases one step. The process id
  // and tick count in their names keep parallel test runs apart.
  const TKernelHandle step(CreateEventW(nullptr, FALSE, FALSE, stepName.c_str()));
  const TKernelHandle go(CreateEventW(nullptr, FALSE, FALSE, goName.c_str()));
  wchar_t window[24];
  swprintf(window, 24, L"%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(FWindow)));
  TestProcess reader(BinDir() + L"\\access_reader.exe", std::wstring(window) + L" \"" + output + L"\" " + stepName +
                                                           L" " + goName + L" " + command);
  const HANDLE handles[] = {reader.Handle(), step.get()};
  // Serve the reader's calls (they come as messages to this thread) until it ends.
  for (int steps = 0; reader.Handle();) {
    // The 30 seconds apply to each wait, not to the whole run. The process handle comes first in
    // the array, so its end wins over a step signalled at the same moment.
    const DWORD woke = MsgWaitForMultipleObjects(2, handles, FALSE, 30000, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT || woke == WAIT_FAILED) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // After the messages: Wine learns of another process's new event hooks when this thread
    // next asks for messages, and an event raised before that reaches nobody.
    if (woke == WAIT_OBJECT_0 + 1) {
      // The callback finishes before the reader is released, so the reader's next calls see the
      // change it made.
      if (onStep) onStep(steps++);
      SetEvent(go.get());
    }
  }
  std::vector<std::string> lines;
  std::istringstream text(ReadFileBytes(output));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The last line is the exit code, with 999 for a reader that has not ended within 5 more
  // seconds.
  lines.push_back("exit " + std::to_string(reader.WaitForExit(5000) ? reader.ExitCode() : 999));
  return lines;
}

std::wstring SampleTopic(const std::wstring& name) {
  return Utf8ToWide(ReadFileBytes(Utf8ToWide(TAMSA_SAMPLE_SITE) + L"\\" + name));
}
