// Style sheets as the cascade reads them: every style rule of a sheet in order of appearance,
// @import'ed sheets in the place of their @import, nested rules after their parent, each rule
// with the media queries that must hold for it and its declarations resolved to properties
// once, when the sheet is added.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/css/MediaQuery.h"
#include "runtime/css/Selector.h"
#include "runtime/css/Syntax.h"
#include "runtime/style/Compute.h"

namespace style {

enum class TOrigin : unsigned char { UserAgent, Author };

// The viewport in CSS pixels, for media queries and viewport units, and the page's zoom
// (device pixels per CSS pixel): a zoomed page sees a viewport that much smaller.
struct TViewport {
  float Width = 0, Height = 0;
  float Zoom = 1;
  bool operator==(const TViewport&) const = default;
};

// Declarations of one rule or style attribute, as the cascade hands them on.
struct TDeclarationBlock {
  std::vector<css::TDeclaration> Source;
  std::vector<TCascadedDeclaration> Declarations;  // pointing into Source; unknown properties left out
  bool HasImportant = false;

  TDeclarationBlock(std::vector<css::TDeclaration> source, const std::wstring* baseUrl);
  TDeclarationBlock(const TDeclarationBlock&) = delete;
  TDeclarationBlock& operator=(const TDeclarationBlock&) = delete;
};

struct TSheetRule {
  css::TSelectorList Selectors;
  std::unique_ptr<TDeclarationBlock> Block;
  // The queries of the @media (and @import) rules around it; all must hold.
  std::vector<std::shared_ptr<const css::TMediaQueryList>> Media;
};

// Most levels of @import followed, and most sheets one document may import in all.
constexpr int kMaxImportDepth = 8;
constexpr int kMaxImports = 256;

// Gives the text of the sheet at an address (resolved), or nothing when it is not to be had.
using TImportLoader = std::function<std::optional<std::wstring>(const std::wstring& address)>;

class TStyleSheets {
public:
  explicit TStyleSheets(TOrigin origin) : FOrigin(origin) {}
  TStyleSheets(const TStyleSheets&) = delete;
  TStyleSheets& operator=(const TStyleSheets&) = delete;

  TOrigin Origin() const { return FOrigin; }
  // media: the media attribute of the <style> or <link> the sheet came with ("" for all).
  void Add(std::wstring_view text, std::wstring baseUrl, const TImportLoader& loader, std::wstring_view media = {});
  const std::deque<TSheetRule>& Rules() const { return FRules; }

private:
  struct TContext;
  // parent: the selectors of the style rule the rules are nested in, or null.
  void AddRules(std::vector<css::TRule>& rules, const css::TSelectorList* parent, TContext& context);
  void AddStyle(const css::TSelectorList& selectors, std::vector<css::TDeclaration>& declarations,
                const TContext& context);

  TOrigin FOrigin;
  std::deque<std::wstring> FBaseUrls;  // stable addresses the declarations point at
  std::deque<TSheetRule> FRules;
  int FImports = 0;
};

// Whether all the media queries of a rule hold.
bool MediaHolds(const TSheetRule& rule, const TViewport& viewport);

}  // namespace style
