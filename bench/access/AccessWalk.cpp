// How fast the accessibility tree of a 10,000-element page answers a screen reader's first
// look: the document from WM_GETOBJECT, its children and theirs, each with role, name and
// child count. Run by scripts/bench; prints its figures as JSON for bench.json.
#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Handle.h"
#include "runtime/access/Provider.h"
#include "runtime/dom/Node.h"
#include "runtime/dom/Parser.h"
#include "runtime/layout/GdiTextMeasure.h"
#include "runtime/layout/Layout.h"
#include "runtime/style/StyleEngine.h"

using Microsoft::WRL::ComPtr;

namespace {

// An odd number, so the median is a measured time and not a choice between two middle ones.
constexpr int kRuns = 7;

class TNoImages : public layout::TImageSizeSource {
public:
  // An empty result means no size is known; the page built below has no images anyway.
  std::optional<layout::TImageSize> SizeOf(const std::wstring&) const override { return {}; }
};

// 99 sections of a heading and a list of 50 linked items: 10,000 elements and more.
std::wstring BigPage() {
  std::wstring page = L"<title>Index</title><h1>Index</h1>";
  for (int section = 0; section < 99; ++section) {
    // Each section adds a heading, a list and 50 pairs of item and link, 102 elements. With 99
    // sections that is 10,098, and the title and the first heading make it 10,100.
    page += L"<h2>Section " + std::to_wstring(section) + L"</h2><ul>";
    for (int item = 0; item < 50; ++item)
      page += L"<li><a href=\"t" + std::to_wstring(item) + L".htm\">Topic " + std::to_wstring(item) + L"</a></li>";
    page += L"</ul>";
  }
  return page;
}

class TBenchPage : public accessibility::TAccessHost {
public:
  TBenchPage()
      : FDocument(dom::ParseDocument(BigPage())), FStyles({800, 600}, L"http://help.test/index.htm"),
        FTree(*FDocument, FStyles, FMeasure, FImages) {
    // Styles have to be worked out before the layout, which reads them through the reference the
    // tree was given.
    FStyles.Update(*FDocument);
    FTree.Layout(800, 600);
  }
  const dom::TDocument* Document() const override { return FDocument.get(); }
  const layout::TLayoutTree* Layout() const override { return &FTree; }
  std::wstring Address() const override { return L"http://help.test/index.htm"; }
  // The attribute is dereferenced unchecked, which relies on BigPage giving each link an href.
  std::wstring LinkAddress(const dom::TElement& link) const override { return *link.Attribute(L"href"); }
  POINT ScrollOffset() const override { return {0, 0}; }
  void FollowLink(const dom::TElement&) override {}
  void FocusLink(const dom::TElement&) override {}
  bool Inert() const override { return false; }
  size_t Elements() const { return FDocument->NodeCount(); }

private:
  // The order of these members matters: they are constructed from top to bottom, and the tree
  // takes references to the four above it. Destruction runs the other way, so the tree goes first.
  std::unique_ptr<dom::TDocument> FDocument;
  style::TStyleEngine FStyles;
  layout::TGdiTextMeasure FMeasure;
  TNoImages FImages;
  layout::TLayoutTree FTree;
};

// Set only while the provider in main is alive; WindowProc leaves WM_GETOBJECT to the default
// handling when it is null.
accessibility::TAccessProvider* Provider = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT && Provider)
    if (LRESULT answer = Provider->AnswerGetObject(wParam, lParam)) return answer;
  return DefWindowProcW(window, message, wParam, lParam);
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  return self;
}

// Role, name and child count of an object, and its children's when depth is left; the objects seen.
size_t Look(IAccessible& object, int depth) {
  VARIANT role;
  object.get_accRole(Self(), &role);
  TBstr name;
  object.get_accName(Self(), name.put());
  long count = 0;
  object.get_accChildCount(&count);
  size_t seen = 1;
  // At depth 0 an object has still been asked for its three properties, but its children are not
  // fetched. Starting with 2 therefore covers the root, its children and its grandchildren.
  if (depth == 0 || count == 0) return seen;
  std::vector<VARIANT> children(count);
  long obtained = 0;
  // Fewer children may be delivered than were counted, so the loop goes by the number obtained.
  AccessibleChildren(&object, 0, count, children.data(), &obtained);
  for (long i = 0; i < obtained; ++i) {
    ComPtr<IAccessible> child;
    // Only children that are objects of their own are followed and counted; one given as a plain
    // child id is passed over. The query takes its own reference, so clearing the variant
    // afterwards leaves the child alive.
    if (children[i].vt == VT_DISPATCH) children[i].pdispVal->QueryInterface(IID_PPV_ARGS(&child));
    VariantClear(&children[i]);
    if (child) seen += Look(*child.Get(), depth - 1);
  }
  return seen;
}

}  // namespace

int main() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TAccessBenchPage";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(0, L"TAccessBenchPage", L"page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  std::vector<double> times;
  size_t seen = 0, elements = 0;
  {
    // The page is declared before the provider that refers to it, so it is destroyed after it.
    TBenchPage page;
    elements = page.Elements();
    accessibility::TAccessProvider provider(window, page);
    Provider = &provider;
    // This makes eight passes, of which the last seven are kept.
    for (int run = 0; run <= kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      ComPtr<IAccessible> root;
      // This sends WM_GETOBJECT to the window, so the time includes WindowProc and the provider's
      // answer. The root is fetched anew in each run for that reason.
      if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_PPV_ARGS(&root)))) return 2;
      seen = Look(*root.Get(), 2);
      // The clock stops before the root is released at the end of the pass, while releasing the
      // children inside Look is part of the time.
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (run > 0) times.push_back(ms);  // the first run warms the fonts and caches up
    }
    // Cleared before the provider goes out of scope, because the window outlives it and can still
    // receive messages.
    Provider = nullptr;
  }
  DestroyWindow(window);
  std::sort(times.begin(), times.end());
  // With seven sorted times the median is index 3, the fourth smallest. The goal is only printed,
  // so a slow run still exits with 0.
  std::printf("{\"figures\": [{\"key\": \"access_walk_ms\", \"unit\": \"ms\", \"runs\": %zu, \"median\": %.4g, "
              "\"min\": %.4g, \"max\": %.4g, \"goal\": \"<= 100\", \"nodes\": %zu, \"objects\": %zu}]}\n",
              times.size(), times[times.size() / 2], times.front(), times.back(), elements, seen);
  CoUninitialize();
  return 0;
}
