// Form submission: the form data set, its application/x-www-form-urlencoded encoding, and the
// navigation it makes for GET and POST.
#include <gtest/gtest.h>

#include "FormPage.h"
#include "runtime/forms/Submission.h"

namespace {

// One row of the table below. Body also chooses the method expected: null stands for GET, anything
// else for POST.
struct TCase {
  const wchar_t* Name;
  const wchar_t* Html;       // a form, and the button to click: #go
  const wchar_t* Url;        // where it goes
  const char* Body;          // POST's body; null for GET
};

// Relative actions resolve against the page's address, so "f" becomes /dir/f. GET replaces the
// action's query with the data, while POST leaves it (k=1) and sends the data apart. In the
// encoding a space becomes "+", the characters * - . _ stay, and the rest go out as UTF-8 bytes:
// &#x1F600;, a surrogate pair in a wide string, becomes the four bytes %F0%9F%98%80.
const TCase kCases[] = {
    {L"text and the submitter's pair", LR"(<form action=find.htm><input name=q value="a b"><input type=submit name=go value=Find id=go></form>)",
     L"http://help.test/dir/find.htm?q=a+b&go=Find", nullptr},
    {L"a submit button without value sends its label", LR"(<form action=f><input type=submit name=go id=go></form>)",
     L"http://help.test/dir/f?go=Submit", nullptr},
    {L"only the button that submits", LR"(<form action=f><button name=a value=1>A</button><button name=b value=2 id=go>B</button></form>)",
     L"http://help.test/dir/f?b=2", nullptr},
    {L"non-ASCII text as UTF-8", LR"(<form action=f><input name="n&eacute;" value="&eacute;&euro;&#x1F600;&#x4E2D;"><input type=submit id=go></form>)",
     L"http://help.test/dir/f?n%C3%A9=%C3%A9%E2%82%AC%F0%9F%98%80%E4%B8%AD", nullptr},
    {L"reserved characters", LR"(<form action=f><input name=k value="*-._~!&amp;=+%/?#"><input type=submit id=go></form>)",
     L"http://help.test/dir/f?k=*-._%7E%21%26%3D%2B%25%2F%3F%23", nullptr},
    {L"disabled controls and those without a name are left out",
     LR"(<form action=f><input name=on value=1><input name=off value=2 disabled><input value=3>
        <fieldset disabled><input name=inside value=4></fieldset><select name=s disabled><option>x</select>
        <input type=submit id=go></form>)",
     L"http://help.test/dir/f?on=1", nullptr},
    {L"checkboxes and radios when checked, on without a value",
     LR"(<form action=f><input type=checkbox name=a checked><input type=checkbox name=b value=no>
        <input type=checkbox name=c value=yes checked><input type=radio name=r value=1><input type=radio name=r value=2 checked>
        <input type=submit id=go></form>)",
     L"http://help.test/dir/f?a=on&c=yes&r=2", nullptr},
    {L"selects: every selected enabled option",
     LR"(<form action=f><select name=m multiple><option selected>x y<option>no<option selected value=z>Z
        <option selected disabled>off</select><select name=one><option>first<option>second</select>
        <input type=submit id=go></form>)",
     L"http://help.test/dir/f?m=x+y&m=z&one=first", nullptr},
    {L"textarea line breaks as CR LF, hidden fields and _charset_",
     LR"(<form action=f><textarea name=t>a&#10;b</textarea><input type=hidden name=h value=v>
        <input type=hidden name=_charset_><input type=submit id=go></form>)",
     L"http://help.test/dir/f?t=a%0D%0Ab&h=v&_charset_=UTF-8", nullptr},
    {L"the action's query is replaced, its fragment kept",
     LR"(<form action="f.htm?x=1#part"><input name=q value=1><input type=submit id=go></form>)",
     L"http://help.test/dir/f.htm?q=1#part", nullptr},
    {L"no action: the page's own address", LR"(<form><input name=q value=1><input type=submit id=go></form>)",
     L"http://help.test/dir/page.htm?q=1#top", nullptr},
    {L"controls elsewhere that name the form", LR"(<form id=f action=f></form><input form=f name=outer value=1>
        <button form=f id=go>Go</button>)",
     L"http://help.test/dir/f?outer=1", nullptr},
    {L"POST sends the data as the body",
     LR"(<form action="/post.htm?k=1" method=POST><input name=q value="a b"><input type=submit id=go></form>)",
     L"http://help.test/post.htm?k=1", "q=a+b"},
    {L"the submitter's formaction and formmethod",
     LR"(<form action=f method=get><input name=q value=1><input type=submit formaction=/other formmethod=post id=go></form>)",
     L"http://help.test/other", "q=1"},
};

}  // namespace

TEST(Submission, FormsMakeTheirNavigations) {
  for (const TCase& c : kCases) {
    // Names the case in a failure message, since all of them fail on the same lines.
    SCOPED_TRACE(testing::Message() << std::wstring(c.Name));
    // A new page for each case, so that no state is carried from one form to the next.
    TFormPage page(c.Html);
    forms::TInputResult result = page.Click(L"#go");
    // Stops the test here, because the lines below read the navigation.
    ASSERT_TRUE(result.Navigation.has_value());
    EXPECT_EQ(result.Navigation->Url, c.Url);
    EXPECT_EQ(result.Navigation->Method, c.Body ? L"POST" : L"GET");
    // A GET carries everything in its address, so its body and content type are both empty.
    EXPECT_EQ(result.Navigation->Body, c.Body ? c.Body : "");
    EXPECT_EQ(result.Navigation->ContentType, c.Body ? L"application/x-www-form-urlencoded" : L"");
  }
}

TEST(Submission, AnImageButtonSendsWhereItWasClicked) {
  TFormPage page(LR"(<form action=f><input type=image name=map width=40 height=30 id=go alt=Go>
    <input type=image width=10 height=10 id=plain></form>)",
                 L"input { border: 0; padding: 0 }");
  // The stylesheet takes away border and padding, so an offset from the frame is also the offset
  // in the image: 12 and 7 come out unchanged, with the button's name in front.
  forms::TInputResult named = page.ClickAt(L"#go", 12, 7);
  ASSERT_TRUE(named.Navigation);
  EXPECT_EQ(named.Navigation->Url, L"http://help.test/dir/f?map.x=12&map.y=7");
  // Without a name the button is not left out as other nameless controls are; it sends bare x and
  // y.
  forms::TInputResult plain = page.ClickAt(L"#plain", 3, 4);
  ASSERT_TRUE(plain.Navigation);
  EXPECT_EQ(plain.Navigation->Url, L"http://help.test/dir/f?x=3&y=4");
}

TEST(Submission, DialogMethodAndButtonsThatDoNotSubmitMakeNoNavigation) {
  TFormPage page(LR"(<form method=dialog><input type=submit id=dialog></form>
    <form action=f><input type=button id=plain value=B><button type=button id=typed>T</button>
    <button type=reset id=reset>R</button></form><input type=submit id=formless>)");
  // The reasons differ: the first form's method is dialog, the next two buttons have type button,
  // the fourth resets, and the last belongs to no form.
  for (const wchar_t* button : {L"#dialog", L"#plain", L"#typed", L"#reset", L"#formless"}) {
    SCOPED_TRACE(testing::Message() << std::wstring(button));
    EXPECT_FALSE(page.Click(button).Navigation);
  }
}

TEST(Submission, EnterInAFieldSubmitsItsForm) {
  // With a submit button: that button submits (not when it is disabled).
  TFormPage withButton(LR"(<form action=f><input name=q id=q><input type=submit name=go value=Go></form>
    <form action=g><input name=q id=q2><input type=submit disabled></form>)");
  // The click puts the focus in the field, where the text and then Enter go.
  withButton.Click(L"#q");
  withButton.Type(L"help");
  forms::TInputResult result = withButton.Key(VK_RETURN);
  ASSERT_TRUE(result.Navigation);
  // The pair go=Go is there because Enter acts through the submit button, as if it had been
  // clicked.
  EXPECT_EQ(result.Navigation->Url, L"http://help.test/dir/f?q=help&go=Go");
  withButton.Click(L"#q2");
  // The disabled button is still the form's default one, so Enter does not fall back to submitting
  // without a button.
  EXPECT_FALSE(withButton.Key(VK_RETURN).Navigation);
  // Without one: only a form with a single such field is submitted.
  TFormPage single(LR"(<form action=f><input name=q id=q value=x><input type=checkbox name=c checked></form>)");
  // The form's second control is a checkbox, which does not count as a field that would block
  // Enter.
  single.Click(L"#q");
  result = single.Key(VK_RETURN);
  ASSERT_TRUE(result.Navigation);
  EXPECT_EQ(result.Navigation->Url, L"http://help.test/dir/f?q=x&c=on");
  TFormPage two(LR"(<form action=f><input name=a id=a><input type=password name=b></form>)");
  two.Click(L"#a");
  // A password field does count, so this form has two such fields and Enter does nothing.
  EXPECT_FALSE(two.Key(VK_RETURN).Navigation);
}

TEST(Submission, UrlEncodingOfEntries) {
  // A lone CR and a lone LF each become CR LF, an entry with empty name and value is still written
  // as "=", and an unpaired surrogate is replaced by U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(forms::UrlEncoded({{L"a b", L"c\rd\ne"}, {L"", L""}, {L"x", L"\xD800"}}), "a+b=c%0D%0Ad%0D%0Ae&=&x=%EF%BF%BD");
}

TEST(Submission, PostBodiesByEnctype) {
  // The same form goes through each encoding. The type is matched without regard to case, and an
  // unknown one falls back to the URL encoding. The quote in the field's name becomes %22 in the
  // URL and multipart forms but stays a quote in plain text; the line break is CR LF in all of
  // them.
  const struct {
    const wchar_t* Enctype;
    const wchar_t* ContentType;  // before the boundary, if any
    const char* Body;            // with "B" for the boundary
  } cases[] = {
      {L"", L"application/x-www-form-urlencoded", "n%22=a+%C3%A9%0D%0Ab&go=1"},
      {L"MULTIPART/form-data", L"multipart/form-data; boundary=",
       "--B\r\nContent-Disposition: form-data; name=\"n%22\"\r\n\r\na \xC3\xA9\r\nb\r\n"
       "--B\r\nContent-Disposition: form-data; name=\"go\"\r\n\r\n1\r\n--B--\r\n"},
      {L"text/plain", L"text/plain", "n\"=a \xC3\xA9\r\nb\r\ngo=1\r\n"},
      {L"application/unknown", L"application/x-www-form-urlencoded", "n%22=a+%C3%A9%0D%0Ab&go=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.Enctype));
    // The name is in single quotes so that it can hold a double quote, the character the encodings
    // treat differently.
    TFormPage page(std::wstring(L"<form action=f method=post enctype=\"") + c.Enctype +
                   L"\"><textarea name='n\"'>a &eacute;&#10;b</textarea><button name=go value=1 id=go>Go</button></form>");
    forms::TInputResult result = page.Click(L"#go");
    ASSERT_TRUE(result.Navigation);
    const std::wstring& type = result.Navigation->ContentType;
    // Only the beginning is compared, because a multipart type goes on with a boundary the test
    // cannot know in advance.
    ASSERT_EQ(type.substr(0, wcslen(c.ContentType)), c.ContentType);
    // What follows the known beginning is the boundary; for the other types nothing is left, and
    // the expected body is used as written.
    const std::wstring boundary = type.substr(wcslen(c.ContentType));
    std::string expected = c.Body;
    // Puts the real boundary in place of B at the three markers of the multipart body. The closing
    // "--B--" keeps its last two dashes, since three characters are replaced at a time.
    if (!boundary.empty())
      for (size_t at; (at = expected.find("--B")) != std::string::npos;)
        expected.replace(at, 3, "--" + std::string(boundary.begin(), boundary.end()));
    EXPECT_EQ(result.Navigation->Body, expected);
  }
}
