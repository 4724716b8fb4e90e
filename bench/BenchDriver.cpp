// The benchmarks: starts the viewer and the floor beside it from this process, times them
// with the performance counter the way the controlling application sees them (the ROT, the
// status line, the first paint), and prints every figure as JSON on stdout. Ratios are taken
// pair by pair, each viewer run against the floor run next to it.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "shell/unMain.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/RotClient.h"
#include "toolkit/SysUtils.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int Runs = 7;           // after one warm-up run
constexpr int CallsPerRun = 2000;
constexpr int CheckUrlCalls = 1000000;
constexpr DISPID OpenHelpId = 201;
constexpr DISPID OpenHelpPageId = 202;
constexpr DISPID CloseHelpId = 203;

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / frequency;
}

double SortedQuantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)];
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return SortedQuantile(values, q);
}

struct Figure {
  std::string Key;
  std::string Unit;
  std::vector<double> Values;
  std::string Goal;  // "" when the figure has none
};

std::vector<Figure> Figures;
std::vector<std::string> NotMeasured;

void Add(const std::string& key, const std::string& unit, std::vector<double> values,
         const std::string& goal = "") {
  Figures.push_back({key, unit, std::move(values), goal});
}

std::vector<double> Ratios(const std::vector<double>& viewer, const std::vector<double>& floor) {
  std::vector<double> ratios;
  for (size_t i = 0; i < viewer.size() && i < floor.size(); ++i)
    ratios.push_back(viewer[i] / floor[i]);
  return ratios;
}

// Polls as fast as a remote look-up allows; false when the time ran out.
bool Poll(const std::function<bool()>& condition, double seconds = 30) {
  const double end = Now() + seconds;
  while (Now() < end) {
    if (condition()) return true;
    Sleep(1);
  }
  return false;
}

HWND FindDescendant(HWND parent, const wchar_t* className) {
  for (HWND child : ChildWindows(parent))
    if (ClassName(child) == className) return child;
  return nullptr;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// One program under measurement: the viewer or the floor, started with a uid of its own.
struct Subject {
  std::wstring Program;
  std::wstring StatusClass;  // the class of the edit that shows the address
};

class Instance {
public:
  Instance(const Subject& subject, const std::wstring& base)
      : FSubject(subject), FUid(L"bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++Started)) {
    FStart = Now();
    FProcess = TestProcess(subject.Program, Quoted(FUid) + L" " + Quoted(base) + L" -1");
  }
  ~Instance() { Close(); }

  // Seconds from the start until the name is in the ROT; negative when it never was.
  double WaitForRot() {
    if (!Poll([&] { return IsHelpViewerRegistered(FUid); })) return -1;
    return Now() - FStart;
  }
  // Seconds from the start until the object is in hand, which needs the program's main
  // thread to answer; negative when it never was.
  double WaitForObject() {
    if (!Poll([&] { return (FObject = FindHelpViewer(FUid)) != nullptr; })) return -1;
    return Now() - FStart;
  }
  // Seconds from the start until the status line of the shown window reads text.
  double WaitForStatus(const std::wstring& text) {
    if (!Poll([&] { return StatusText() == text; })) return -1;
    return Now() - FStart;
  }
  std::wstring StatusText() {
    HWND main = MainWindowOf(FProcess.Id());
    HWND status = main != nullptr ? FindDescendant(main, FSubject.StatusClass.c_str()) : nullptr;
    return status != nullptr ? WindowText(status) : L"";
  }
  HWND BrowserView() {
    HWND main = MainWindowOf(FProcess.Id());
    return main != nullptr ? FindDescendant(main, L"TamsaBrowserView") : nullptr;
  }
  IDispatch* Object() {
    if (!FObject) WaitForObject();
    return FObject.Get();
  }
  // Committed private memory, summed over the address space: the process's private bytes.
  // (Wine leaves PrivateUsage of GetProcessMemoryInfo at 0, so the regions are counted.)
  double PrivateMegabytes() const {
    double bytes = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* address = nullptr;
         VirtualQueryEx(FProcess.Handle(), address, &region, sizeof(region)) == sizeof(region);
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
      if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
        bytes += static_cast<double>(region.RegionSize);
    }
    return bytes / (1024.0 * 1024.0);
  }
  // The threads of the program: under Wine each one holds some 3 MB of its private bytes (its
  // stacks count as committed whole), however small a stack it asked for.
  int Threads() const {
    TFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));  // INVALID_HANDLE_VALUE when it fails
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int threads = 0;
    for (BOOL more = snapshot && Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
      threads += entry.th32OwnerProcessID == FProcess.Id();
    return threads;
  }
  double WorkingSetMegabytes() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(FProcess.Handle(), &counters, sizeof(counters))) return -1;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
  }
  void Close() {
    if (FObject) CallMethod(FObject.Get(), CloseHelpId);
    FObject.Reset();
    if (!FProcess.WaitForExit(5000)) FProcess.Kill();
  }

private:
  static inline int Started = 0;
  Subject FSubject;
  std::wstring FUid;
  double FStart = 0;
  TestProcess FProcess;
  ComPtr<IDispatch> FObject;
};

std::string Page(size_t bytes, const std::string& title) {
  std::string page = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>";
  for (int n = 0; page.size() + 200 < bytes; ++n)
    page += "<p>Paragraph " + std::to_string(n) +
            ": help text as the topics carry it, with <b>bold</b> words, <a href=\"topic" +
            std::to_string(n) + ".htm\">a link</a> and plain sentences.</p>\n";
  return page + "</body></html>";
}

// A screenshot as topics carry them: a 64 x 40 PNG.
const std::string Screenshot("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x40\x00\x00\x00\x28\x08\x02\x00\x00\x00\xc1\xac\x6b\xbe\x00\x00\x00\x6b\x49\x44\x41\x54\x78\xda\xed\xd8\xb1\x0d\x80\x30\x0c\x04\x40\x07\x31\x5b\x18\x03\x26\x80\x96\x11\x68\xd9\x20\x8c\x01\xd3\xd1\x32\x00\x22\x8a\xb8\xef\x5c\xc5\x27\xbb\xb0\x92\xf2\x5c\xa2\xe5\x74\xd1\x78\x00\x6a\xa7\x7f\x16\x65\xcd\x4d\x34\x3d\x6d\x97\x15\x02\x00\x00\x00\x00\x88\x88\x88\xe4\x98\x03\x78\xf1\x16\x3a\xf7\xf1\xcb\xb7\x87\xe5\x30\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x6a\xf1\xad\x02\xf0\x77\xc0\x0d\xea\xfd\x0a\x4e\x34\x7a\x69\xdd\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 164);

// A help theme's sheet: fonts, coloured headings, note boxes, tables, a navigation bar.
const char* const TopicSheet = R"css(
body { font-family: Arial, Helvetica, sans-serif; font-size: 14px; margin: 0; color: #222; }
header { display: flex; justify-content: space-between; background: #1f4e79; color: white; padding: 8px 16px; }
h1 { font-size: 24px; color: #1f4e79; border-bottom: 2px solid #9fc5e8; margin: 16px; }
p { margin: 8px 16px; line-height: 1.5; }
p:nth-child(5n) { background: #fff8dc; border-left: 4px solid #e6b800; padding: 6px 10px; }
a { color: #0b5394; text-decoration: none; } a:hover { text-decoration: underline; }
b { color: #444; }
img { display: block; margin: 8px 16px; border: 1px solid #ccc; box-shadow: 2px 2px 4px #aaa; }
)css";

// A styled topic of about that size: a linked sheet and a screenshot every twentieth
// paragraph, each at an address of its own.
std::string StyledPage(size_t bytes, const std::string& title) {
  std::string page = "<html><head><title>" + title + "</title><link rel=stylesheet href=\"topic.css\"></head>"
                     "<body><header><span>Help</span><span>" + title + "</span></header><h1>" + title + "</h1>";
  for (int n = 0; page.size() + 200 < bytes; ++n) {
    page += "<p>Paragraph " + std::to_string(n) + ": help text as the topics carry it, with <b>bold</b> words, "
            "<a href=\"topic" + std::to_string(n) + ".htm\">a link</a> and plain sentences.</p>\n";
    if (n % 20 == 0) page += "<img src=\"shot.png?" + std::to_string(n) + "\" width=320 height=200 alt=\"screen\">";
  }
  return page + "</body></html>";
}

// The whole file, or "" when there is none.
std::string FileText(const std::wstring& path) {
  TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  return text;
}

// Process start to the name in the ROT, to the object in hand (the first answer from the
// program's main thread), and (with the runtime) to the base address in the status line
// against the floor's start to its shown window.
void MeasureStartup(const Subject& viewer, const Subject& floor, const std::wstring& base,
                    bool withRuntime) {
  enum Phase { Rot, Answer, Shown, Phases };
  std::vector<double> times[Phases][2];  // [phase][viewer, floor], milliseconds
  for (int run = 0; run <= Runs; ++run) {
    double seconds[Phases][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    // The order alternates, so that neither side always starts on a warmer system.
    for (int k = 0; k < 2; ++k) {
      const int side = (run + k) % 2;
      Instance instance(side == 0 ? viewer : floor, base);
      seconds[Rot][side] = instance.WaitForRot();
      seconds[Answer][side] = instance.WaitForObject();
      if (withRuntime || side == 1) seconds[Shown][side] = instance.WaitForStatus(base);
    }
    if (run == 0) continue;  // warm-up
    for (int phase = 0; phase < Phases; ++phase) {
      if (seconds[phase][0] <= 0 || seconds[phase][1] <= 0) continue;
      for (int side = 0; side < 2; ++side) times[phase][side].push_back(seconds[phase][side] * 1000);
    }
  }
  Add("startup_to_rot_ratio", "x", Ratios(times[Rot][0], times[Rot][1]), "<= 1.25");
  Add("startup_to_rot_ms", "ms", times[Rot][0]);
  Add("floor_startup_to_rot_ms", "ms", times[Rot][1]);
  Add("startup_to_answer_ratio", "x", Ratios(times[Answer][0], times[Answer][1]), "<= 1.34");
  Add("startup_to_answer_ms", "ms", times[Answer][0]);
  Add("floor_startup_to_answer_ms", "ms", times[Answer][1]);
  if (!withRuntime) return;
  // What start-up was before the web engine grew: it may not get slower.
  Add("startup_to_address_ratio", "x", Ratios(times[Shown][0], times[Shown][1]), "<= 1.51");
  Add("startup_to_address_ms", "ms", times[Shown][0]);
  Add("floor_startup_to_shown_ms", "ms", times[Shown][1]);
}

struct RoundTrips {
  double Median = 0;
  double P99 = 0;
};

RoundTrips TimeCalls(IDispatch* object) {
  std::vector<double> times;
  times.reserve(CallsPerRun);
  for (int i = 0; i < CallsPerRun; ++i) {
    const double start = Now();
    CallMethod(object, OpenHelpId, i);
    times.push_back((Now() - start) * 1e6);
  }
  std::sort(times.begin(), times.end());
  return {SortedQuantile(times, 0.5), SortedQuantile(times, 0.99)};
}

void MeasureRoundTrips(const Subject& viewer, const Subject& floor, const std::wstring& base,
                       bool withRuntime) {
  Instance viewerInstance(viewer, base);
  Instance floorInstance(floor, base);
  // Measured once both have settled: the viewer shows its base page (or its error box).
  if (withRuntime) viewerInstance.WaitForStatus(base);
  floorInstance.WaitForStatus(base);
  IDispatch* objects[2] = {viewerInstance.Object(), floorInstance.Object()};
  if (objects[0] == nullptr || objects[1] == nullptr) {
    NotMeasured.push_back("call_roundtrip_ratio: a program did not register");
    return;
  }
  std::vector<double> medians[2], p99s[2];
  for (int run = 0; run <= Runs; ++run) {
    for (int k = 0; k < 2; ++k) {
      const int side = (run + k) % 2;
      const RoundTrips result = TimeCalls(objects[side]);
      if (run == 0) continue;
      medians[side].push_back(result.Median);
      p99s[side].push_back(result.P99);
    }
  }
  Add("call_roundtrip_ratio", "x", Ratios(medians[0], medians[1]), "<= 1.25");
  Add("call_roundtrip_us", "us", medians[0]);
  Add("call_roundtrip_p99_us", "us", p99s[0]);
  Add("floor_call_roundtrip_us", "us", medians[1]);
}

// The paint number of a frame window: the runtime numbers every paint of every frame, and a
// window shows the number of the last paint of its current document (none before its first).
INT_PTR PaintNumber(HWND window) { return reinterpret_cast<INT_PTR>(GetPropW(window, L"TamsaPaintCount")); }

// The highest paint number in the browser view and its inner frames: any later paint is above it.
INT_PTR LastPaint(HWND view) {
  INT_PTR last = PaintNumber(view);
  for (HWND frame : ChildWindows(view)) last = std::max(last, PaintNumber(frame));
  return last;
}

// The address a frame window shows, as the system keeps its text: read without a message to
// the viewer's thread, so that watching for the paint takes none of the time it measures.
std::wstring FrameAddress(HWND window) {
  wchar_t text[2048] = L"";
  InternalGetWindowText(window, text, 2048);
  return text;
}

// Whether the view, or one of its inner frames, shows url and has painted it since paint number after.
bool Painted(HWND view, const std::wstring& url, INT_PTR after) {
  if (PaintNumber(view) > after && FrameAddress(view) == url) return true;
  for (HWND frame : ChildWindows(view))
    if (PaintNumber(frame) > after && FrameAddress(frame) == url) return true;
  return false;
}

// Until the start page has painted and nothing has painted again for a while: what is timed
// next is the page asked for, not the tail of the start page's load.
void WaitUntilSettled(HWND view) {
  Poll([&] { return LastPaint(view) != 0; }, 10);
  INT_PTR last = LastPaint(view);
  double since = Now();
  Poll([&] {
    if (const INT_PTR now = LastPaint(view); now != last) {
      last = now;
      since = Now();
    }
    return Now() - since >= 0.2;
  }, 5);
}

// OpenHelpPage with a page name: milliseconds from the call to the address in the status
// line and to the first paint of shown (the page itself unless given, else the frame that
// shows it); negative when either did not come.
std::pair<double, double> OpenPage(Instance& instance, const std::wstring& base, const std::wstring& name,
                                   std::wstring shown = L"") {
  const std::wstring page = base + L"index.html?" + name + L".htm";
  if (shown.empty()) shown = page;
  HWND view = instance.BrowserView();
  WaitUntilSettled(view);
  const INT_PTR paintsBefore = LastPaint(view);
  const double start = Now();
  CallMethod(instance.Object(), OpenHelpPageId, name);
  const bool addressShown = Poll([&] { return instance.StatusText() == page; });
  const double address = Now() - start;
  const bool painted = Poll([&] { return Painted(view, shown, paintsBefore); });
  const double paint = Now() - start;
  if (!addressShown || !painted) return {-1, -1};
  return {address * 1000, paint * 1000};
}

// OpenHelpPage with a styled 200 KB topic with screenshots: the call, the address in the
// status line, the first paint of the new page (its sheet holds that back until it is in);
// then the private bytes of the viewer showing it, and of the floor; then the same page
// opened a second time, which the runtime shows from its memory.
void MeasurePageOpen(const Subject& viewer, const Subject& floor, const std::wstring& base,
                     const TestHttpServer& server) {
  std::vector<double> toAddress, toPaint, viewerPrivate, floorPrivate, viewerResident,
      floorResident, viewerThreads, revisit;
  bool fetchedAgain = false;
  for (int run = 0; run <= Runs; ++run) {
    Instance instance(viewer, base);
    if (instance.WaitForStatus(base) < 0 || instance.Object() == nullptr) continue;
    const auto [address, paint] = OpenPage(instance, base, L"big");
    if (run == 0 || paint < 0) continue;
    toAddress.push_back(address);
    toPaint.push_back(paint);
    Sleep(300);  // let the page settle (its screenshots arrive) before its memory is read
    viewerPrivate.push_back(instance.PrivateMegabytes());
    viewerResident.push_back(instance.WorkingSetMegabytes());
    viewerThreads.push_back(instance.Threads());
    // The first visit's screenshots may still be arriving: the second starts once they are in.
    size_t asked = server.Requests().size();
    double quietSince = Now();
    Poll([&] {
      if (server.Requests().size() != asked) asked = server.Requests().size(), quietSince = Now();
      return Now() - quietSince > 0.5;
    }, 10);
    HWND view = instance.BrowserView();
    const INT_PTR paintsShown = LastPaint(view);
    const double again = Now();
    CallMethod(instance.Object(), OpenHelpPageId, std::wstring(L"big"));
    if (!Poll([&] { return Painted(view, base + L"index.html?big.htm", paintsShown); })) continue;
    revisit.push_back((Now() - again) * 1000);
    fetchedAgain = fetchedAgain || server.Requests().size() != asked;
  }
  for (int run = 0; run < Runs; ++run) {
    Instance instance(floor, base);
    instance.WaitForStatus(base);
    floorPrivate.push_back(instance.PrivateMegabytes());
    floorResident.push_back(instance.WorkingSetMegabytes());
  }
  Add("page_open_ms", "ms", toPaint);
  Add("page_open_address_ms", "ms", toAddress);
  if (fetchedAgain) NotMeasured.push_back("revisit_ms: the page was fetched again, not shown from memory");
  else Add("revisit_ms", "ms", revisit);
  Add("private_mb", "MB", viewerPrivate, "<= 40");
  Add("floor_private_mb", "MB", floorPrivate);
  Add("page_threads", "", viewerThreads);
  Add("working_set_mb", "MB", viewerResident);
  Add("floor_working_set_mb", "MB", floorResident);
}

// The largest real manual page with its sheet: OpenHelpPage to its first paint, per megabyte
// of the page. Unstyled it painted in about 150 ms for 1.85 MB; styled it may take 1.5 times that.
void MeasureLargeManualPage(const Subject& viewer, const std::wstring& base, size_t bytes) {
  std::vector<double> perMegabyte;
  for (int run = 0; run <= Runs; ++run) {
    Instance instance(viewer, base);
    if (instance.WaitForStatus(base) < 0 || instance.Object() == nullptr) continue;
    const double paint = OpenPage(instance, base, L"requirements").second;
    if (run > 0 && paint > 0) perMegabyte.push_back(paint / (static_cast<double>(bytes) / (1024.0 * 1024.0)));
  }
  Add("layout_ms_per_mb", "ms/MB", perMegabyte, "<= 122");
}

// The sample help site, opened as the application opens a topic: its frame page, whose own
// script loads the topic into the content frame, against the same topic opened directly (an
// address that the server answers with the topic itself). Milliseconds from OpenHelpPage to
// the topic's first paint, and the private bytes of the viewer showing the frame page.
void MeasureScriptPageOpen(const Subject& viewer, const std::wstring& framed, const std::wstring& direct,
                           const std::wstring& topic) {
  std::vector<double> viaScript, directly, viewerPrivate;
  for (int run = 0; run <= Runs; ++run) {
    for (int k = 0; k < 2; ++k) {
      const bool script = (run + k) % 2 == 0;  // alternating, as neither should always go first
      const std::wstring& base = script ? framed : direct;
      Instance instance(viewer, base);
      if (instance.WaitForStatus(base) < 0 || instance.Object() == nullptr) continue;
      const double paint = OpenPage(instance, base, topic, script ? base + topic + L".htm" : L"").second;
      if (run == 0 || paint < 0) continue;
      (script ? viaScript : directly).push_back(paint);
      if (script) {
        Sleep(300);  // as for the styled topic: the page settles before its memory is read
        viewerPrivate.push_back(instance.PrivateMegabytes());
      }
    }
  }
  Add("script_page_open_ratio", "x", Ratios(viaScript, directly), "<= 1.5");
  Add("script_page_open_ms", "ms", viaScript);
  Add("direct_topic_open_ms", "ms", directly);
  Add("script_page_private_mb", "MB", viewerPrivate, "<= 45");
}

// Every file of the folder and those below it, by its path from there ("images/shot.png").
std::vector<std::wstring> FilesUnder(const std::wstring& folder, const std::wstring& prefix = L"") {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (std::wstring& file : FilesUnder(folder, prefix + name + L"\\")) files.push_back(std::move(file));
    } else {
      files.push_back(prefix + name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

std::string ContentTypeOf(const std::wstring& file) {
  const std::wstring extension = LowerCase(file.substr(file.find_last_of(L'.') + 1));
  if (extension == L"css") return "text/css";
  if (extension == L"js") return "text/javascript";
  if (extension == L"png") return "image/png";
  return "text/html; charset=utf-8";
}

// Serves the sample site under prefix ("/site/"), its frame page also as the folder's index.
// Returns false when the site is not there (the bench runs from the repository's root).
bool ServeSampleSite(TestHttpServer& server, const std::string& prefix) {
  const std::wstring folder = L"samples\\site";
  const std::vector<std::wstring> files = FilesUnder(folder);
  for (const std::wstring& file : files) {
    TestHttpServer::Response response;
    response.ContentType = ContentTypeOf(file);
    response.Body = FileText(folder + L"\\" + file);
    std::string target = prefix + std::string(file.begin(), file.end());  // the site's names are ASCII
    std::replace(target.begin(), target.end(), '\\', '/');
    if (file == L"index.html") server.Serve(prefix, response);
    server.Serve(target, std::move(response));
  }
  return !files.empty();
}

// A mixed list: help pages, the print window, PDFs here and elsewhere, the maker's site,
// other sites and schemes, long and odd addresses.
std::vector<std::wstring> MixedAddresses(const std::wstring& base) {
  const std::wstring kinds[] = {
      base + L"index.html?topic.htm",
      base + L"Sub/Page.htm#anchor",
      base + L"_hm_print_window.htm?x",
      base + L"docs/manual.pdf",
      L"https://docs.example.org/files/manual.PDF",
      L"http://www.tamsa.com/products/index.html",
      L"https://www.tamsa.com/x",
      L"http://example.org/elsewhere/page.htm?q=1",
      L"file:///C:/Windows/win.ini",
      L"javascript:alert(1)",
      L"about:blank",
      L"HTTP://127.0.0.1:8080/HELP/INDEX.HTML?UPPER.HTM",
  };
  std::vector<std::wstring> addresses;
  for (int i = 0; i < 1000; ++i) {
    std::wstring address = kinds[i % std::size(kinds)];
    if (i % 7 == 0) address += L"&extra=" + std::wstring(static_cast<size_t>(i % 300), L'x');
    addresses.push_back(address + L"#" + std::to_wstring(i));
  }
  return addresses;
}

void MeasureCheckUrl() {
  HelpBaseUrl = L"http://127.0.0.1:8080/Help/";
  HelpBaseUrlLower = LowerCase(HelpBaseUrl);
  const std::vector<std::wstring> addresses = MixedAddresses(HelpBaseUrl);
  std::vector<double> perCall;
  int inPlace = 0;
  for (int run = 0; run <= Runs; ++run) {
    const double start = Now();
    for (int i = 0; i < CheckUrlCalls; ++i) {
      bool outside = false;
      inPlace += TfMain::CheckUrl(addresses[static_cast<size_t>(i) % addresses.size()], outside);
    }
    if (run > 0) perCall.push_back((Now() - start) * 1e9 / CheckUrlCalls);
  }
  if (inPlace == 0) NotMeasured.push_back("checkurl_ns: nothing classified in place");
  Add("checkurl_ns", "ns", perCall);
}

std::string Json(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void PrintJson(bool withRuntime) {
  std::printf("{\n");
  for (const Figure& figure : Figures)
    if (!figure.Values.empty())
      std::printf("  %s: %.4g,\n", Json(figure.Key).c_str(), Quantile(figure.Values, 0.5));
  std::printf("  \"runtime_present\": %s,\n", withRuntime ? "true" : "false");
  std::printf("  \"not_measured\": [");
  for (size_t i = 0; i < NotMeasured.size(); ++i)
    std::printf("%s%s", i ? ", " : "", Json(NotMeasured[i]).c_str());
  std::printf("],\n  \"figures\": [\n");
  for (size_t i = 0; i < Figures.size(); ++i) {
    const Figure& f = Figures[i];
    const auto [low, high] = f.Values.empty()
                                 ? std::pair<double, double>(0, 0)
                                 : std::pair<double, double>(
                                       *std::min_element(f.Values.begin(), f.Values.end()),
                                       *std::max_element(f.Values.begin(), f.Values.end()));
    std::printf("    {\"key\": %s, \"unit\": %s, \"runs\": %zu, \"median\": %.4g, \"min\": %.4g, "
                "\"max\": %.4g, \"goal\": %s}%s\n",
                Json(f.Key).c_str(), Json(f.Unit).c_str(), f.Values.size(),
                Quantile(f.Values, 0.5), low, high, Json(f.Goal).c_str(),
                i + 1 < Figures.size() ? "," : "");
  }
  std::printf("  ]\n}\n");
}

}  // namespace

// bench_driver [group ...]: only the groups named (checkurl, startup, calls, page, manual,
// script), or all of them.
int main(int argc, char** argv) {
  const std::vector<std::string> groups(argv + 1, argv + argc);
  auto wanted = [&](const char* group) {
    return groups.empty() || std::find(groups.begin(), groups.end(), group) != groups.end();
  };
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  const std::wstring bin = BinDir();
  const Subject viewer{bin + L"\\TamsaHelpViewer.exe", L"TEdit"};
  const Subject floor{bin + L"\\bench_floor.exe", L"Edit"};
  const bool withRuntime = GetFileAttributesW((bin + L"\\libcef.dll").c_str()) !=
                           INVALID_FILE_ATTRIBUTES;
  {
    TestHttpServer server;
    const std::wstring base = server.Url("/help/");
    TestHttpServer::Response small;
    small.Body = Page(20 * 1024, "Start");
    server.Serve("/help/", small);
    TestHttpServer::Response big;
    big.Body = StyledPage(200 * 1024, "Big topic");
    big.Headers = {{"Cache-Control", "max-age=3600"}};
    server.Serve("/help/index.html?big.htm", big);
    TestHttpServer::Response sheet;
    sheet.ContentType = "text/css";
    sheet.Body = TopicSheet;
    sheet.Headers = {{"Cache-Control", "max-age=3600"}};
    server.Serve("/help/topic.css", sheet);
    TestHttpServer::Response shot;
    shot.ContentType = "image/png";
    shot.Body = Screenshot;
    shot.Headers = {{"Cache-Control", "max-age=3600"}};
    server.Serve("/help/shot.png", shot);
    // The manual page as sqlite3-doc installs it (Wine shows the machine's root as Z:).
    TestHttpServer::Response manual, manualSheet;
    manual.Body = FileText(L"Z:\\usr\\share\\doc\\sqlite3\\requirements.html");
    server.Serve("/help/index.html?requirements.htm", manual);
    manualSheet.ContentType = "text/css";
    manualSheet.Body = FileText(L"Z:\\usr\\share\\doc\\sqlite3\\sqlite.css");
    server.Serve("/help/sqlite.css", manualSheet);

    // The sample site twice: as it is, and with the topic's address of the application
    // answered by the topic itself.
    const std::string topic = "customers";  // a topic with a screenshot
    const std::wstring sampleTopic(topic.begin(), topic.end());
    const bool sampleSite = ServeSampleSite(server, "/site/") && ServeSampleSite(server, "/direct/");
    TestHttpServer::Response directTopic;
    directTopic.Body = FileText(L"samples\\site\\" + sampleTopic + L".htm");
    server.Serve("/direct/index.html?" + topic + ".htm", directTopic);

    if (wanted("checkurl")) MeasureCheckUrl();
    if (wanted("startup")) MeasureStartup(viewer, floor, base, withRuntime);
    if (wanted("calls")) MeasureRoundTrips(viewer, floor, base, withRuntime);
    if (withRuntime) {
      if (wanted("page")) MeasurePageOpen(viewer, floor, base, server);
      if (wanted("manual")) {
        if (!manual.Body.empty()) MeasureLargeManualPage(viewer, base, manual.Body.size());
        else NotMeasured.push_back("layout_ms_per_mb: sqlite3-doc's requirements.html is not installed");
      }
      if (wanted("script")) {
        if (sampleSite) MeasureScriptPageOpen(viewer, server.Url("/site/"), server.Url("/direct/"), sampleTopic);
        else NotMeasured.push_back("script_page_open_ms: the sample site is not where the bench runs");
      }
    } else {
      for (const char* key : {"startup_to_address_ratio", "page_open_ms", "revisit_ms", "private_mb",
                              "script_page_open_ms"})
        NotMeasured.push_back(std::string(key) + ": the browser runtime is not built yet");
    }
  }
  PrintJson(withRuntime);
  CoUninitialize();
  return 0;
}
