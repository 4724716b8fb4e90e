// The Tab order across links and controls, with tabindex.
#include <gtest/gtest.h>

#include "FormPage.h"
#include "runtime/forms/TabOrder.h"

namespace {

// The ids Tab walks through from the start, once round (Shift+Tab when backward).
std::wstring Walk(TFormPage& page, bool backward = false) {
  std::wstring ids;
  // A null start makes NextTabStop begin at the first stop, or at the last one when backward.
  const dom::TElement* at = nullptr;
  // The bound ends the walk if the order never comes back to its first stop.
  for (int i = 0; i < 20; ++i) {
    at = forms::NextTabStop(page.State, page.Tree, at, backward);
    // The walk is over when there is no stop, or when the first id comes round again. The added
    // space makes the prefix test compare whole ids, so an id that merely begins like the first
    // one does not end the walk.
    if (!at || (!ids.empty() && ids.starts_with(at->Id() + L" "))) break;
    ids += at->Id() + L" ";
  }
  return ids;
}

}  // namespace

TEST(TabOrder, PositiveTabIndexFirstThenTreeOrder) {
  TFormPage page(LR"(<a href=x id=link>x</a><a id=anchor>no href</a><input id=text>
    <input type=hidden id=hidden><button id=late tabindex=2>b</button><select id=first tabindex=1></select>
    <input id=off disabled><input id=out tabindex=-1><div id=div tabindex=0>d</div>
    <textarea id=gone style="display:none"></textarea><p id=para>p</p><area href=y id=area>)");
  // Tabindex 1 and 2 come first in number order. Tabindex 0 ranks with the plain links and
  // controls in tree order, so the div follows the text field.
  EXPECT_EQ(Walk(page), L"first late link text div ");
  EXPECT_EQ(Walk(page, true), L"div text link late first ");
  EXPECT_TRUE(forms::IsFocusable(page.Element(L"#out"))) << "a negative tabindex takes it out of the order only";
  EXPECT_FALSE(forms::IsFocusable(page.Element(L"#para")));
  EXPECT_FALSE(forms::IsFocusable(page.Element(L"#off")));
}

// The checked r2 stands for its group. Group s has nothing checked, so its first button s1 is the
// stop.
TEST(TabOrder, ARadioGroupIsOneStop) {
  TFormPage page(LR"(<input id=before><input type=radio name=r id=r1><input type=radio name=r id=r2 checked>
    <input type=radio name=r id=r3><input type=radio name=s id=s1><input type=radio name=s id=s2><input id=after>)");
  EXPECT_EQ(Walk(page), L"before r2 s1 after ");
}

TEST(TabOrder, NothingToFocus) {
  TFormPage page(L"<p>only text</p>");
  EXPECT_EQ(forms::NextTabStop(page.State, page.Tree, nullptr, false), nullptr);
}
