/*
 * Drives form controls as a reader would: HTML is laid out as a page, clicks, keys and text become
 * calls on the input handler, and values are read back from the form state. The mouse and key
 * helpers send both halves of a press and merge their results, since either may carry the
 * navigation. Keys and text go to whatever has the focus, so a test must click or focus first.
 */
#include "FormPage.h"

#include "runtime/Url.h"

TClipboardWindow::TClipboardWindow() {
  // A message-only window: it is not shown, but gives the clipboard an owner.
  FWindow = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TClipboardWindow::~TClipboardWindow() {
  if (FWindow) DestroyWindow(FWindow);
}

namespace {
std::optional<std::wstring> Resolve(const std::wstring& relative) {
  std::wstring resolved;
  if (relative.empty()) return std::wstring(kPageUrl);
  if (!ResolveUrl(kPageUrl, relative, resolved)) return std::nullopt;
  return resolved;
}
// The style engine told of the state bits the form state sets, from the first.
dom::TDocument& Observed(dom::TDocument& document, style::TStyleEngine& styles) {
  // This runs while State is being initialised, so the observer is in place before the form state
  // sets its first bits.
  document.SetObserver(&styles);
  return document;
}
}  // namespace

TFormPage::TFormPage(std::wstring_view html, std::wstring_view css)
    : TPaintPage(html, css), State(Observed(*Document, Styles)), Input(State, Tree, Measure, Clipboard, Resolve) {
  // Styles and boxes are computed again because those bits can change which selectors match.
  Styles.Update(*Document);
  Build();
}

forms::TInputResult TFormPage::ClickAt(std::wstring_view selector, float x, float y, forms::TModifiers modifiers) {
  dom::TElement& target = Element(selector);
  const layout::TRect frame = Box(selector).Frame;
  forms::TInputResult down = Input.MouseDown(&target, frame.X + x, frame.Y + y, modifiers, true);
  forms::TInputResult up = Input.MouseUp(&target, frame.X + x, frame.Y + y);
  up.Handled = up.Handled || down.Handled;
  if (!up.Navigation) up.Navigation = down.Navigation;
  if (!up.Focus) up.Focus = down.Focus;
  return up;
}

forms::TInputResult TFormPage::Click(std::wstring_view selector, forms::TModifiers modifiers) {
  const layout::TRect frame = Box(selector).Frame;
  return ClickAt(selector, frame.Width / 2, frame.Height / 2, modifiers);
}

forms::TInputResult TFormPage::Key(unsigned key, forms::TModifiers modifiers) {
  forms::TInputResult down = Input.KeyDown(key, modifiers);
  forms::TInputResult up = Input.KeyUp(key);
  // The key going down wins; the release fills in a navigation only if there was none.
  if (!down.Navigation) down.Navigation = up.Navigation;
  return down;
}

void TFormPage::Type(std::wstring_view text) {
  for (wchar_t c : text) Input.Character(c);
}

void TFormPage::Focus(std::wstring_view selector) { State.SetFocus(&Element(selector)); }

std::wstring TFormPage::Value(std::wstring_view selector) { return State.Value(Element(selector)); }
bool TFormPage::Checked(std::wstring_view selector) { return State.Checked(Element(selector)); }

const paint::TDisplayList& TFormPage::Paint() {
  List = paint::BuildDisplayList(Tree, Measure, Images, nullptr, &Painter);
  return List;
}
