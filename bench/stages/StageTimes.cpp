// The page pipeline stage by stage in one process: decoding and parsing, style, the box tree,
// layout, the display list and painting the first screen, each timed (median of the runs),
// with the private memory it leaves committed and the heap allocations it makes. Run by scripts/bench on the largest real
// manual page with its sheet; prints its figures as JSON for bench.json.
//   stage_bench <page file> <sheet file> <key prefix>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/Handle.h"
#include "runtime/dom/Parser.h"
#include "runtime/layout/GdiTextMeasure.h"
#include "runtime/layout/Layout.h"
#include "runtime/page/Images.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/paint/DisplayListBuilder.h"
#include "runtime/paint/GdiFontHandles.h"
#include "runtime/paint/Painter.h"
#include "runtime/style/StyleEngine.h"

// Every allocation through new counts, so that a stage's churn shows beside its time.
std::atomic<long long> GAllocations{0};

void* operator new(size_t size) {
  ++GAllocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

constexpr int kRuns = 7;  // after one warm-up run
constexpr int kWidth = 1024, kHeight = 768;
const wchar_t* const kUrl = L"http://help.test/page.htm";

std::string FileBytes(const char* path) {
  std::string bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[65536];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, read);
    std::fclose(file);
  }
  return bytes;
}

// Committed private bytes of this process, counted region by region as the driver counts
// the viewer's.
double PrivateMegabytes() {
  double bytes = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* address = nullptr; VirtualQuery(address, &region, sizeof(region)) == sizeof(region);
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize)
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += static_cast<double>(region.RegionSize);
  return bytes / (1024.0 * 1024.0);
}

enum TStage { Parse, Style, BoxTree, Layout, DisplayList, Paint, Stages };
const char* const kStageNames[Stages] = {"parse", "style", "box_tree", "layout", "display_list", "paint"};

struct TRun {
  double Ms[Stages];
  double Mb[Stages];
  long long Allocations[Stages];
};

TRun RunOnce(const std::string& page, const std::string& sheet, layout::TGdiTextMeasure& measure) {
  TRun run{};
  auto start = std::chrono::steady_clock::now();
  double memory = PrivateMegabytes();
  long long allocations = GAllocations;
  auto lap = [&](TStage stage) {
    const auto now = std::chrono::steady_clock::now();
    run.Ms[stage] = std::chrono::duration<double, std::milli>(now - start).count();
    run.Allocations[stage] = GAllocations - allocations;
    allocations = GAllocations;
    const double after = PrivateMegabytes();
    run.Mb[stage] = after - memory;
    memory = after;
    start = std::chrono::steady_clock::now();  // the memory count is not the stage's time
  };
  std::unique_ptr<dom::TDocument> document = dom::ParseDocument(page::Decode(page, page::TCharset::Utf8));
  lap(Parse);
  style::TStyleEngine styles({kWidth, kHeight}, kUrl);
  styles.AddSheet(page::Decode(sheet, page::TCharset::Utf8), kUrl);
  styles.Update(*document);
  lap(Style);
  page::TImages images;
  layout::TLayoutTree tree(*document, styles, measure, images);
  tree.Rebuild();
  lap(BoxTree);
  tree.Layout(kWidth, kHeight);
  lap(Layout);
  const paint::TDisplayList list = paint::BuildDisplayList(tree, measure, images);
  lap(DisplayList);
  TOwner<HDC, DeleteDC> dc(CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  TOwner<HBITMAP, DeleteObject> bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const HGDIOBJ old = SelectObject(dc.get(), bitmap.get());
  paint::TPaintTarget target;
  target.DC = dc.get();
  target.Clip = {0, 0, kWidth, kHeight};
  target.Viewport = {kWidth, kHeight};
  paint::PaintDisplayList(list, paint::TGdiFontHandles(measure), target);
  SelectObject(dc.get(), old);
  lap(Paint);
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: stage_bench <page file> <sheet file> <key prefix>\n");
    return 1;
  }
  const std::string page = FileBytes(argv[1]), sheet = FileBytes(argv[2]);
  if (page.empty()) {
    std::fprintf(stderr, "stage_bench: %s is missing or empty\n", argv[1]);
    return 1;
  }
  const std::string prefix = argv[3];
  layout::TGdiTextMeasure measure;  // one for all runs, as the runtime keeps one for its pages
  std::vector<double> times[Stages];
  TRun first{};
  for (int run = 0; run <= kRuns; ++run) {
    const TRun result = RunOnce(page, sheet, measure);
    if (run == 0) first = result;  // its memory: the later runs reuse what the heap freed
    else for (int stage = 0; stage < Stages; ++stage) times[stage].push_back(result.Ms[stage]);
  }
  std::printf("{\"figures\": [\n");
  for (int stage = 0; stage < Stages; ++stage) {
    const auto [low, high] = std::minmax_element(times[stage].begin(), times[stage].end());
    std::printf("  {\"key\": \"%s_%s_ms\", \"unit\": \"ms\", \"runs\": %d, \"median\": %.4g, \"min\": %.4g, "
                "\"max\": %.4g, \"goal\": \"\"},\n",
                prefix.c_str(), kStageNames[stage], kRuns, Median(times[stage]), *low, *high);
  }
  for (int stage = 0; stage < Stages; ++stage)
    std::printf("  {\"key\": \"%s_%s_mb\", \"unit\": \"MB\", \"runs\": 1, \"median\": %.4g, \"min\": %.4g, "
                "\"max\": %.4g, \"goal\": \"\"},\n",
                prefix.c_str(), kStageNames[stage], first.Mb[stage], first.Mb[stage], first.Mb[stage]);
  for (int stage = 0; stage < Stages; ++stage) {
    const double count = static_cast<double>(first.Allocations[stage]);
    std::printf("  {\"key\": \"%s_%s_allocations\", \"unit\": \"\", \"runs\": 1, \"median\": %.0f, \"min\": %.0f, "
                "\"max\": %.0f, \"goal\": \"\"}%s\n",
                prefix.c_str(), kStageNames[stage], count, count, count, stage + 1 < Stages ? "," : "");
  }
  std::printf("]}\n");
  return 0;
}
