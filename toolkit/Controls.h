// Windowed controls: ownership (an owner destroys what it owns), parents and alignment (top,
// bottom, left, right, client, with margins), colours and fonts, and the standard panel and
// single-line edit. Main thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Handle.h"
#include "toolkit/Window.h"

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TMargins {
  int Left = 3, Top = 3, Right = 3, Bottom = 3;
};

// A colour as the system's COLORREF, or a system colour index when the high byte is 0xFF.
using TColor = DWORD;
inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clBlack = RGB(0, 0, 0);
COLORREF ColorToRGB(TColor color);

struct TFont {
  std::wstring Name = L"Tahoma";
  int Height = -11;  // negative: character height in pixels
  TColor Color = clWindowText;
};

class TWinControl : public TWindow {
public:
  explicit TWinControl(TWinControl* owner);
  // Destroys the controls it owns, last created first, then its window.
  ~TWinControl() override;

  TWinControl* Owner() const { return FOwner; }
  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* parent);

  std::wstring Name;
  TAlign Align = TAlign::alNone;
  bool AlignWithMargins = false;
  TMargins Margins;
  TColor Color = clBtnFace;
  TFont Font;
  bool ParentFont = true;
  bool Ctl3D = true;  // false: flat edges

  RECT BoundsRect() const { return FBounds; }
  int Left() const { return FBounds.left; }
  int Top() const { return FBounds.top; }
  int Width() const { return FBounds.right - FBounds.left; }
  int Height() const { return FBounds.bottom - FBounds.top; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  // The area children are aligned in.
  virtual RECT ClientRect() const;

  // Creates the window (and those of the children) if it does not exist yet.
  void HandleNeeded();
  void SetText(const std::wstring& text);
  std::wstring Text() const;
  // The brush the control's background is painted with.
  virtual HBRUSH BackgroundBrush();

protected:
  // Describes the window to create; the parent's handle is filled in by the caller.
  virtual TCreateParams CreateParams();
  // After the window and the children's windows exist.
  virtual void CreateWnd() {}
  // The window's size changed.
  virtual void Resize() {}
  // The brush for a child standard control's background (WM_CTLCOLOR*), or null.
  virtual HBRUSH ControlColor(HDC dc);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Realign();
  HFONT FontHandle();
  // The designed text, kept until the window exists.
  std::wstring FText;

private:
  void ApplyFont();
  void CreateHandle();
  LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
  bool OnEraseBackground(HDC dc);

  TWinControl* FOwner = nullptr;
  TWinControl* FParent = nullptr;
  std::vector<TWinControl*> FComponents;  // owned
  std::vector<TWinControl*> FControls;    // children, aligned in this order
  RECT FBounds{0, 0, 100, 100};
  TGdiObject<HBRUSH> FBrush;
  TColor FBrushColor = 0;
  TGdiObject<HFONT> FFontHandle;
};

// A plain rectangle in its colour that holds other controls; no bevel.
class TPanel : public TWinControl {
public:
  using TWinControl::TWinControl;
  enum class TBevel { bvNone, bvLowered, bvRaised };
  TBevel BevelOuter = TBevel::bvRaised;
  bool ParentBackground = true;
  HBRUSH BackgroundBrush() override;

protected:
  TCreateParams CreateParams() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The system's single-line edit, optionally read-only (select and copy still work) and
// without a border.
class TEdit : public TWinControl {
public:
  explicit TEdit(TWinControl* owner);
  bool ReadOnly = false;
  bool BorderStyleNone = false;

protected:
  TCreateParams CreateParams() override;
  HBRUSH ControlColor(HDC dc) override;
};

// The system's monitors in enumeration order.
struct TMonitor {
  int MonitorNum;
  RECT BoundsRect;
  RECT WorkareaRect;
};
namespace Screen {
std::vector<TMonitor> Monitors();
}
