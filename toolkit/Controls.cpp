/*
 * Keeps a tree of windowed controls, their bounds and their windows in step. Two links are
 * separate: the owner decides who deletes a control, the parent decides where its window sits and
 * in which order it is aligned. Windows are made on demand, parents before children; until then
 * text and bounds live in the fields and are handed over at creation. A size change, from
 * SetBounds or from WM_SIZE, updates FBounds and runs Realign, which calls SetBounds on the
 * aligned children and so works its way down the tree.
 */
#include "toolkit/Controls.h"

#include <algorithm>

// The low byte of a system colour is the index: clBtnFace is 0xFF00000F, so GetSysColor is asked
// for 15.
COLORREF ColorToRGB(TColor color) {
  if ((color & clSystemColor) == clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return color;
}

TWinControl::TWinControl(TWinControl* owner) : FOwner(owner) {
  if (owner != nullptr) owner->FComponents.push_back(this);
}

// Each owned control removes itself from this FComponents in its own destructor, which is what
// ends the loop.
TWinControl::~TWinControl() {
  while (!FComponents.empty()) delete FComponents.back();
  SetParent(nullptr);
  if (FOwner != nullptr) std::erase(FOwner->FComponents, this);
  // SetParent returns at once for a control without a parent, so its window is still there and has
  // to go here.
  DestroyWindowHandle();
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent != nullptr) {
    std::erase(FParent->FControls, this);
    // The window is not moved to the new parent: it is destroyed here and made again below if the
    // new parent has one.
    if (HandleAllocated()) DestroyWindowHandle();
    FParent->Realign();
  }
  FParent = parent;
  if (parent == nullptr) return;
  parent->FControls.push_back(this);
  // The font is copied, so a later change to the parent's Font does not reach this control.
  if (ParentFont) Font = parent->Font;
  if (parent->HandleAllocated()) {
    HandleNeeded();
    parent->Realign();
  }
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes become 0: left 10 with width -5 gives right 10, not 5.
  const RECT bounds{left, top, left + std::max(width, 0), top + std::max(height, 0)};
  // This return also ends the recursion: when the parent's Realign places this control where it
  // already is, nothing more happens.
  if (EqualRect(&bounds, &FBounds)) return;
  FBounds = bounds;
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, left, top, Width(), Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  Realign();
  if (FParent != nullptr && Align != TAlign::alNone) FParent->Realign();
}

RECT TWinControl::ClientRect() const {
  RECT client{0, 0, Width(), Height()};
  if (HandleAllocated()) GetClientRect(Handle(), &client);
  return client;
}

TWindow::TCreateParams TWinControl::CreateParams() {
  TCreateParams params;
  params.ClassName = L"TWinControl";
  params.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  params.Bounds = FBounds;
  return params;
}

void TWinControl::HandleNeeded() {
  if (!HandleAllocated()) CreateHandle();
}

void TWinControl::CreateHandle() {
  // A child window needs its parent's handle at creation, so the chain of parents is built from
  // the top.
  if (FParent != nullptr) FParent->HandleNeeded();
  // Creating the parent's window creates its children's, this one's among them.
  if (HandleAllocated()) return;
  TCreateParams params = CreateParams();
  if (FParent != nullptr) params.Parent = FParent->Handle();
  params.Caption = FText.c_str();
  CreateWindowHandle(params);
  ApplyFont();
  for (TWinControl* child : FControls) child->HandleNeeded();
  Realign();
  CreateWnd();
}

void TWinControl::SetText(const std::wstring& text) {
  FText = text;
  if (HandleAllocated()) SetWindowTextW(Handle(), text.c_str());
}

std::wstring TWinControl::Text() const {
  if (!HandleAllocated()) return FText;
  // The extra character is room for the terminating null, which the resize drops again, as
  // GetWindowTextW returns the length without it.
  std::wstring text(GetWindowTextLengthW(Handle()) + 1, L'\0');
  text.resize(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size())));
  return text;
}

// The font is created at first use and then kept, so Font has to be set before that.
HFONT TWinControl::FontHandle() {
  if (!FFontHandle) {
    LOGFONTW font{};
    font.lfHeight = Font.Height;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, Font.Name.c_str(), LF_FACESIZE);
    FFontHandle.reset(CreateFontIndirectW(&font));
  }
  return FFontHandle.get();
}

void TWinControl::ApplyFont() { SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE); }

HBRUSH TWinControl::BackgroundBrush() {
  // The test for a missing brush is needed besides the colour: FBrushColor starts at 0, which is
  // also clBlack.
  if (!FBrush || FBrushColor != Color) {
    FBrush.reset(CreateSolidBrush(ColorToRGB(Color)));
    FBrushColor = Color;
  }
  return FBrush.get();
}

// Each edge-aligned child cuts its strip off the rectangle that is left. In a 200 x 100 client
// area, a top child 20 high takes the full width, and a left child 50 wide added after it gets the
// box from (0, 20) to (50, 100).
void TWinControl::Realign() {
  if (!HandleAllocated()) return;
  RECT rest = ClientRect();
  auto place = [](TWinControl* control, RECT box) {
    if (control->AlignWithMargins) {
      box.left += control->Margins.Left;
      box.top += control->Margins.Top;
      box.right -= control->Margins.Right;
      box.bottom -= control->Margins.Bottom;
    }
    control->SetBounds(box.left, box.top, box.right - box.left, box.bottom - box.top);
  };
  // The strip includes the margins that place takes off again, so the control keeps its size:
  // height 20 with margins of 3 takes a strip of 26 and ends up 20 high.
  auto outer = [](TWinControl* control, int size, bool horizontal) {
    if (!control->AlignWithMargins) return size;
    return size + (horizontal ? control->Margins.Left + control->Margins.Right
                              : control->Margins.Top + control->Margins.Bottom);
  };
  // Edges first, in the order the children were added, then the client-aligned ones.
  for (TWinControl* control : FControls) {
    switch (control->Align) {
      case TAlign::alTop: {
        const int h = outer(control, control->Height(), false);
        place(control, {rest.left, rest.top, rest.right, rest.top + h});
        rest.top += h;
        break;
      }
      case TAlign::alBottom: {
        const int h = outer(control, control->Height(), false);
        place(control, {rest.left, rest.bottom - h, rest.right, rest.bottom});
        rest.bottom -= h;
        break;
      }
      case TAlign::alLeft: {
        const int w = outer(control, control->Width(), true);
        place(control, {rest.left, rest.top, rest.left + w, rest.bottom});
        rest.left += w;
        break;
      }
      case TAlign::alRight: {
        const int w = outer(control, control->Width(), true);
        place(control, {rest.right - w, rest.top, rest.right, rest.bottom});
        rest.right -= w;
        break;
      }
      default:
        break;
    }
  }
  // Every client-aligned child gets the same remaining box, as nothing is cut off between them.
  // After the example above it runs from (50, 20) to (200, 100).
  for (TWinControl* control : FControls)
    if (control->Align == TAlign::alClient) place(control, rest);
}

HBRUSH TWinControl::ControlColor(HDC) { return nullptr; }

// The system asks the parent, not the child, for these colours. The message is passed to the child
// whose window it names; 0 means no brush, and WndProc then goes on to the base class.
LRESULT TWinControl::OnCtlColor(WPARAM wParam, LPARAM lParam) {
  const HWND child = reinterpret_cast<HWND>(lParam);
  for (TWinControl* control : FControls)
    if (control->Handle() == child) {
      if (HBRUSH brush = control->ControlColor(reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
    }
  return 0;
}

bool TWinControl::OnEraseBackground(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, BackgroundBrush());
  return true;
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (HandleAllocated()) {
        RECT window;
        GetWindowRect(Handle(), &window);
        // GetWindowRect answers in screen coordinates, but FBounds of a child is relative to its
        // parent's client area. The 2 maps both corners of the rectangle.
        if (FParent != nullptr)
          MapWindowPoints(HWND_DESKTOP, FParent->Handle(), reinterpret_cast<POINT*>(&window), 2);
        FBounds = window;
        Realign();
        Resize();
      }
      break;
    case WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (const LRESULT brush = OnCtlColor(wParam, lParam)) return brush;
      break;
    default:
      break;
  }
  return TWindow::WndProc(message, wParam, lParam);
}

TWindow::TCreateParams TPanel::CreateParams() {
  TCreateParams params = TWinControl::CreateParams();
  params.ClassName = L"TPanel";
  return params;
}

HBRUSH TPanel::BackgroundBrush() {
  // Nested panels pass the question upwards until one paints its own background or a parent is not
  // a panel. The brush stays the property of the control that made it.
  if (ParentBackground && Parent() != nullptr) return Parent()->BackgroundBrush();
  return TWinControl::BackgroundBrush();
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even without a bevel, because they mark the area as painted;
    // otherwise WM_PAINT would keep coming.
    HDC dc = BeginPaint(Handle(), &paint);
    if (BevelOuter != TBevel::bvNone) {
      RECT client;
      GetClientRect(Handle(), &client);
      DrawEdge(dc, &client, BevelOuter == TBevel::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
               BF_RECT | (Ctl3D ? 0 : BF_FLAT));
    }
    EndPaint(Handle(), &paint);
    return 0;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

TEdit::TEdit(TWinControl* owner) : TWinControl(owner) { Color = clWindow; }

TWindow::TCreateParams TEdit::CreateParams() {
  TCreateParams params = TWinControl::CreateParams();
  params.ClassName = L"TEdit";
  params.BaseClassName = L"EDIT";
  // The style is set anew instead of added to, so the clipping flags of the base class are
  // dropped.
  params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (ReadOnly ? ES_READONLY : 0);
  if (!BorderStyleNone) {
    if (Ctl3D) params.ExStyle = WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  return params;
}

// Reached through the parent's OnCtlColor. The text and background colours cover the characters,
// the returned brush the rest of the edit. A read-only edit asks with WM_CTLCOLORSTATIC, which is
// why WndProc handles both messages.
HBRUSH TEdit::ControlColor(HDC dc) {
  SetTextColor(dc, ColorToRGB(Font.Color));
  SetBkColor(dc, ColorToRGB(Color));
  return BackgroundBrush();
}

namespace {
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT*, LPARAM parameter) {
  auto* monitors = reinterpret_cast<std::vector<TMonitor>*>(parameter);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  // The size before the insertion serves as the number, so monitors count from 0.
  monitors->push_back({static_cast<int>(monitors->size()), info.rcMonitor, info.rcWork});
  return TRUE;
}
}  // namespace

std::vector<TMonitor> Screen::Monitors() {
  std::vector<TMonitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}
