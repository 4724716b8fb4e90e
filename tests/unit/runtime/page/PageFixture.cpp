/*
 * Stands in for the network and drives a page to a settled layout. Load only queues a request, and
 * Serve later answers the queue from Files, so a test decides when resources arrive. Show parses
 * and lays out, then alternates Serve and Relayout while the page is still loading, for at most
 * ten rounds.
 */
#include "PageFixture.h"

#include <objbase.h>

namespace pagetest {

namespace {

// The loader's queue shares this flag: destroying the request clears it, and Serve then drops the
// entry without calling its callback.
class TFakeRequest : public page::TRequest {
public:
  explicit TFakeRequest(std::shared_ptr<bool> live) : FLive(std::move(live)) {}
  ~TFakeRequest() override { *FLive = false; }

private:
  std::shared_ptr<bool> FLive;
};

// Images are decoded with the system's components, which want COM.
class TComEnvironment : public testing::Environment {
public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }
};
// The test framework owns and deletes the environment; the constant exists so that registration
// runs during static initialization.
const auto* const kCom = testing::AddGlobalTestEnvironment(new TComEnvironment);

}  // namespace

std::unique_ptr<page::TRequest> TFakeLoader::Load(const std::wstring& url, std::function<void(page::TFetched&)> done) {
  Asked.push_back(url);
  auto live = std::make_shared<bool>(true);
  FLoads.push_back({url, std::move(done), live});
  MostAtOnce = std::max(MostAtOnce, LiveCount());
  return std::make_unique<TFakeRequest>(live);
}

size_t TFakeLoader::LiveCount() const {
  size_t count = 0;
  for (const TLoad& load : FLoads) count += *load.Live;
  return count;
}

void TFakeLoader::Serve() {
  while (!FLoads.empty()) {
    // Moved out before the callback runs, as that may call Load and grow the queue; the loop then
    // serves the new entries too.
    TLoad load = std::move(FLoads.front());
    FLoads.pop_front();
    if (!*load.Live) continue;
    page::TFetched fetched;
    auto file = Files.find(load.Url);
    if (file == Files.end()) {
      fetched.Failed = true;
    } else if (file->second.rfind("redirect:", 0) == 0) {
      const std::string to = file->second.substr(9);
      fetched.Location.assign(to.begin(), to.end());
    } else {
      fetched.Body = file->second;
    }
    load.Done(fetched);
  }
}

void Relayout(TShown& shown, int width, int height) {
  shown.Height = shown.Page->Layout(width, height);
  shown.Boxes.clear();
  for (page::TElementBox& box : shown.Page->ElementBoxes()) {
    EXPECT_EQ(shown.Boxes.count(box.Path), 0u) << "path twice: " << Narrow(box.Path);
    shown.Boxes[box.Path] = box;
  }
}

TShown Show(std::string_view html, int width, int height, TFakeLoader* loader) {
  TShown shown;
  shown.Page = page::TPage::Parse(html, L"text/html", kUrl);
  if (loader) {
    // The callback holds its own share of the counter, so it stays valid when shown is moved to
    // the caller.
    shown.Page->LoadResources(loader, [changes = shown.Changes] { ++*changes; });
  }
  Relayout(shown, width, height);
  // Each layout may ask for more (imports, images that styles name).
  for (int round = 0; loader && round < 10 && shown.Page->Loading(); ++round) {
    loader->Serve();
    Relayout(shown, width, height);
  }
  return shown;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The edges {8, 50, 608, 150} give "8,50 600x100".
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

}  // namespace pagetest
