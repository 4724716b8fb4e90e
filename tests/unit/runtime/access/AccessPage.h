// A page from HTML and CSS text, parsed, styled and laid out as the runtime does, in a plain
// window whose WM_GETOBJECT the accessibility provider answers; and the screen reader in
// another process (access_reader) that reads it while this thread serves its calls.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/access/Host.h"
#include "runtime/access/Provider.h"
#include "runtime/access/Semantics.h"
#include "runtime/dom/Node.h"
#include "runtime/layout/Layout.h"

class TAccessPage : public accessibility::TAccessHost {
public:
  TAccessPage(std::wstring_view html, std::wstring_view css = L"");
  ~TAccessPage();

  // Shows another page in the same window.
  void Replace(std::wstring_view html, std::wstring_view css = L"");
  // Changes the document as a script would, then styles and lays it out again.
  void Change(const std::function<void(dom::TDocument&)>& change);
  // Closes the window and ends its provider.
  void Close();
  HWND Window() const { return FWindow; }
  accessibility::TAccessProvider& Provider() { return *FProvider; }
  dom::TElement& Element(std::wstring_view selector) const;
  // Where an element shows on the screen, scrolled as the page is.
  RECT ScreenRect(std::wstring_view selector) const;

  // Runs the reader with a command; onStep runs each time it waits for the test. Its lines.
  std::vector<std::string> Read(const std::wstring& command, const std::function<void(int)>& onStep = {});

  POINT Scroll{0, 0};
  std::vector<std::wstring> Followed;

  const dom::TDocument* Document() const override;
  const layout::TLayoutTree* Layout() const override;
  std::wstring Address() const override { return L"http://help.test/page.htm"; }
  std::wstring LinkAddress(const dom::TElement& link) const override;
  POINT ScrollOffset() const override { return Scroll; }
  void FollowLink(const dom::TElement& link) override { Followed.push_back(LinkAddress(link)); }
  void FocusLink(const dom::TElement& link) override { FProvider->FocusChanged(&link); }
  bool Inert() const override { return Boxed; }

  bool Boxed = false;  // as if a script's modal box were up

private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  struct TContent;
  std::unique_ptr<TContent> FContent;
  HWND FWindow = nullptr;
  std::unique_ptr<accessibility::TAccessProvider> FProvider;
};

// The text of a topic of the bundled sample help site.
std::wstring SampleTopic(const std::wstring& name);
