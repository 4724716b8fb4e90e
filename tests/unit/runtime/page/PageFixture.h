// Pages for the tests: parsed, given a loader that serves files from memory when the test
// says so, laid out, and their element boxes keyed by path.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "runtime/page/Page.h"

namespace pagetest {

// Serves Files by address; a file whose text starts with "redirect:" answers with a redirect
// to the rest. Nothing is answered before Serve.
class TFakeLoader : public page::TResourceLoader {
public:
  std::map<std::wstring, std::string> Files;
  std::vector<std::wstring> Asked;
  size_t MostAtOnce = 0;

  std::unique_ptr<page::TRequest> Load(const std::wstring& url, std::function<void(page::TFetched&)> done) override;
  // Answers what is asked, and what that leads to, until nothing is left.
  void Serve();

private:
  struct TLoad {
    std::wstring Url;
    std::function<void(page::TFetched&)> Done;
    std::shared_ptr<bool> Live;
  };
  size_t LiveCount() const;
  std::deque<TLoad> FLoads;
};

struct TShown {
  std::unique_ptr<page::TPage> Page;
  std::map<std::wstring, page::TElementBox> Boxes;
  int Height = 0;
  std::shared_ptr<int> Changes = std::make_shared<int>(0);  // how often the page said it changed
};

constexpr const wchar_t* kUrl = L"http://127.0.0.1/help/page.htm";

// Parses html at kUrl, serves its resources from loader (when given), lays it out.
TShown Show(std::string_view html, int width = 800, int height = 600, TFakeLoader* loader = nullptr);
// Lays the page out again and reads its boxes.
void Relayout(TShown& shown, int width = 800, int height = 600);

std::string Narrow(const std::wstring& text);
// "x,y wxh" of a box.
std::string Text(const RECT& r);

}  // namespace pagetest
