// The runtime's side of the fidelity comparison: loads one address with the runtime's own code
// at a given viewport size, as the viewer does (over HTTP, every navigation asked about first
// and judged by the viewer's own link policy; only what opens in place goes through), waits
// until the page and its inner frames have loaded, then writes every element's path and border
// box in page coordinates (JSON) and a picture of the window (24-bit BMP).
//   box_dump <address> <width> <height> <base address> <json file> <bmp file> [zoom percent]
// Boxes are in device pixels: at a zoom other than 100 they are the CSS boxes times the zoom.
// Exit code 0 when written, 1 on bad arguments or output, 2 when the page did not load in time.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/Text.h"
#include "runtime/Browser.h"
#include "runtime/Fetch.h"
#include "runtime/Frame.h"
#include "runtime/Handles.h"
#include "runtime/Runtime.h"
#include "shell/LinkPolicy.h"

namespace {

constexpr auto kLoadTimeout = std::chrono::seconds(30);
// A navigation that never reports (an address of a kind nobody fetches) counts as done
// once no fetch has been live for this long.
constexpr auto kQuiet = std::chrono::seconds(1);
// The page counts as loaded once it has been so for this long: inner frames start after
// their page has committed, and style sheets and images arrive after it.
constexpr auto kSettled = std::chrono::milliseconds(200);

std::wstring BaseLower;
std::wstring Measured;  // the page asked for

bool MainCommitted = false;

int OnBeforeBrowse(void*, tbr_browser*, tbr_frame*, const wchar_t* url, int) {
  // The page asked for is measured even where the viewer would hand it out (the print
  // window); nothing is handed to the shell, and what else would open outside is refused.
  if (url == Measured) return 0;
  return ClassifyLink(BaseLower, url) == TLinkOutcome::InPlace ? 0 : 1;
}

int OnBeforePopup(void*, tbr_browser*, tbr_frame*, const wchar_t*, const wchar_t*, tbr_popup_features*,
                  tbr_window_info*, tbr_browser_settings*, int*) {
  return 1;  // nothing opens while a page is measured
}

// Only the main frame reports its address.
void OnAddressChange(void*, tbr_browser*, tbr_frame*, const wchar_t*) { MainCommitted = true; }

// Whether the frame or one of its inner frames has a navigation under way.
bool Loading(const TWebFrame& frame) {
  if (frame.Loading()) return true;
  for (const auto& child : frame.Children())
    if (child && Loading(*child)) return true;
  return false;
}

using TWindow = TOwner<HWND, DestroyWindow>;

struct TOleScope {
  TOleScope() { OleInitialize(nullptr); }
  ~TOleScope() { OleUninitialize(); }
  TOleScope(const TOleScope&) = delete;
  TOleScope& operator=(const TOleScope&) = delete;
};

struct TRuntimeScope {
  explicit TRuntimeScope(const tbr_settings& settings) { TRuntime::Start(settings); }
  ~TRuntimeScope() { TRuntime::Stop(); }
  TRuntimeScope(const TRuntimeScope&) = delete;
  TRuntimeScope& operator=(const TRuntimeScope&) = delete;
};

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  TRuntime::Current().Queue().RunPending();
}

bool WaitForLoad(const TWebFrame& main) {
  const auto end = std::chrono::steady_clock::now() + kLoadTimeout;
  auto quietSince = std::chrono::steady_clock::now();
  auto unsettledSince = quietSince;
  for (;;) {
    Pump();
    const auto now = std::chrono::steady_clock::now();
    if (LiveHttpFetchCount() > 0) quietSince = now;
    // A committed document queues its inner frames' loads and fetches its sub-resources:
    // loaded only once those have run and arrived.
    const bool loaded = MainCommitted && LiveHttpFetchCount() == 0 && TRuntime::Current().Queue().Empty() &&
                        (!Loading(main) || now - quietSince > kQuiet);
    if (!loaded) unsettledSince = now;
    if (now - unsettledSince > kSettled) return true;
    if (now > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                      nullptr);
  return result;
}

std::string JsonString(const std::wstring& text) {
  std::string result = "\"";
  for (char c : Utf8(text)) {
    if (c == '"' || c == '\\') result += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      result += escaped;
    } else {
      result += c;
    }
  }
  return result + "\"";
}

// A frame's elements with paths under prefix, moved by its window's place in the page; its
// inner frames' documents follow under their frame element's path.
void WriteFrame(std::FILE* out, const TWebFrame& frame, HWND page, const std::wstring& prefix, bool& first) {
  const page::TPage* document = frame.Document();
  if (!document) return;
  POINT origin{0, 0};
  MapWindowPoints(frame.Window(), page, &origin, 1);
  for (const page::TElementBox& element : document->ElementBoxes()) {
    const RECT& box = element.Box;
    std::fprintf(out, "%s\n    {\"path\": %s, \"box\": [%ld, %ld, %ld, %ld]}", first ? "" : ",",
                 JsonString(prefix + element.Path).c_str(), box.left + origin.x, box.top + origin.y,
                 box.right - box.left, box.bottom - box.top);
    first = false;
    const auto& children = frame.Children();
    if (element.Frame >= 0 && static_cast<size_t>(element.Frame) < children.size() && children[element.Frame])
      WriteFrame(out, *children[element.Frame], page, prefix + element.Path + L"/", first);
  }
}

bool WriteBoxes(const std::wstring& path, const std::wstring& url, int width, int height, TWebFrame& main) {
  std::FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return false;
  std::fprintf(out, "{\n  \"url\": %s,\n  \"viewport\": [%d, %d],\n  \"elements\": [", JsonString(url).c_str(),
               width, height);
  bool first = true;
  WriteFrame(out, main, main.Window(), L"", first);
  std::fprintf(out, "\n  ]\n}\n");
  return std::fclose(out) == 0;
}

// What the window shows, as the screen has it (Wine keeps no back buffer a window could be
// asked to print from, so the picture is taken from the screen, the window on top).
bool WriteScreenshot(const std::wstring& path, HWND window) {
  RECT box{};
  GetWindowRect(window, &box);
  const int width = box.right - box.left, height = box.bottom - box.top;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as BMP files store rows
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  header.biSizeImage = stride * static_cast<DWORD>(height);
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  TOwner<HDC, DeleteDC> memory(CreateCompatibleDC(screen));
  TOwner<HBITMAP, DeleteObject> bitmap(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                                       DIB_RGB_COLORS, &bits, nullptr, 0));
  bool copied = false;
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    copied = BitBlt(memory.get(), 0, 0, width, height, screen, box.left, box.top, SRCCOPY) != FALSE;
    SelectObject(memory.get(), old);
  }
  ReleaseDC(nullptr, screen);
  if (!copied) return false;
  GdiFlush();
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + header.biSizeImage;
  std::FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return false;
  std::fwrite(&file, sizeof(file), 1, out);
  std::fwrite(&header, sizeof(header), 1, out);
  std::fwrite(bits, header.biSizeImage, 1, out);
  return std::fclose(out) == 0;
}

int Run(const std::wstring& url, int width, int height, int zoom, const std::wstring& jsonPath,
        const std::wstring& bmpPath) {
  TOleScope ole;
  tbr_settings settings{};
  settings.size = sizeof(settings);
  settings.user_agent = L"";
  TRuntimeScope runtime(settings);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TamsaBoxDumpHost";
  RegisterClassExW(&windowClass);
  TWindow host(CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"box dump", WS_POPUP | WS_VISIBLE, 0,
                               0, width, height, nullptr, nullptr, windowClass.hInstance, nullptr));
  if (!host) return 1;

  tbr_client client{};
  client.size = sizeof(client);
  client.on_before_browse = OnBeforeBrowse;
  client.on_before_popup = OnBeforePopup;
  client.on_address_change = OnAddressChange;
  TBrowserPlace place;
  place.Parent = host.get();
  place.Width = width;
  place.Height = height;
  place.Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  TWebBrowser* browser = TRuntime::Current().CreateBrowser(place, client, false);
  if (!browser) return 1;
  browser->SetZoom(zoom);
  browser->MainFrame().LoadUrl(url);
  if (!WaitForLoad(browser->MainFrame())) {
    std::fprintf(stderr, "box_dump: %ls did not load in time\n", url.c_str());
    return 2;
  }
  RedrawWindow(host.get(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Wine puts what a window drew on the screen when it flushes the window's surface, which
  // it does while the thread waits for messages: wait a moment before the picture is taken.
  for (const auto end = std::chrono::steady_clock::now() + kSettled; std::chrono::steady_clock::now() < end;) {
    Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (!WriteBoxes(jsonPath, url, width, height, browser->MainFrame())) return 1;
  return WriteScreenshot(bmpPath, host.get()) ? 0 : 1;
}

}  // namespace

int main() {
  int count = 0;
  TOwner<LPWSTR*, LocalFree> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments || (count != 7 && count != 8)) {
    std::fprintf(stderr, "usage: box_dump <address> <width> <height> <base address> <json file> <bmp file> [zoom percent]\n");
    return 1;
  }
  LPWSTR* argument = arguments.get();
  const int width = _wtoi(argument[2]), height = _wtoi(argument[3]), zoom = count == 8 ? _wtoi(argument[7]) : 100;
  if (width <= 0 || height <= 0 || zoom <= 0) return 1;
  BaseLower = LowerCase(argument[4]);
  Measured = argument[1];
  return Run(argument[1], width, height, zoom, argument[5], argument[6]);
}
