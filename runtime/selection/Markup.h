// The selected part of a document as HTML, as browsers put it on the clipboard: the nodes
// between two positions with their markup (elements that do not show left out), inside the
// inline, preformatted, list and table elements around them that give it its meaning; and the
// clipboard's "HTML Format" data around such a fragment.
#pragma once
#include <string>
#include <string_view>

#include "runtime/selection/TextIndex.h"

namespace selection {

// start must not come after end in the document.
std::wstring RangeMarkup(const TTextIndex& index, const TPosition& start, const TPosition& end);

// The "HTML Format" data: a header with the byte offsets of the document and of the fragment in
// it (UTF-8, ten digits), the page's address, then the fragment between its marker comments.
std::string HtmlClipboardData(std::wstring_view fragment, std::wstring_view sourceUrl);

}  // namespace selection
