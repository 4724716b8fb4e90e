// jQuery 1.x and 3.x (test data that scripts/setup installs) loaded into a page's context:
// ready, selectors, show/hide/toggle, css, attr, events, ajax and a timer-driven animation.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "ScriptPage.h"

namespace {

using script_test::TScriptPage;

// Reads the whole release in one go. A file that can't be opened leaves the stream empty and the
// result an empty string, which the size check in SetUp turns into a failure.
std::wstring ReadJQuery(const char* release) {
  std::ifstream file(std::string(TAMSA_JQUERY_FOLDER) + "/" + release + "/dist/jquery.js", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  // Each byte becomes one wide character with no decoding, which is right only while every byte is
  // below 0x80.
  return std::wstring(text.begin(), text.end());  // the releases are ASCII
}

// The styles stand inline because the host's ComputedValue reads nothing but the style attribute:
// without "opacity: 1" it would answer an empty string for #box.
const wchar_t kPage[] =
    L"<body><div id=menu><ul><li class=item>one<li class='item open'>two<li>three</ul></div>"
    L"<p id=note style='display: none'>note</p><a id=link href=x.htm title=first>x</a>"
    L"<div id=box style='opacity: 1'>box</div></body>";

// The parameter is the release's folder name, so each value in the Releases suite below must match
// a folder that ReadJQuery can find.
class ScriptJQuery : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    Source = ReadJQuery(GetParam());
    // A fatal failure in SetUp keeps the test body from running, so a missing library gives this
    // one message instead of a failure per case.
    ASSERT_GT(Source.size(), 100000u) << "scripts/setup installs jQuery into " << TAMSA_JQUERY_FOLDER;
  }
  // The page with jQuery loaded and its ready handlers run.
  void Load(TScriptPage& page) {
    ASSERT_TRUE(page.Context->Run(Source, L"jquery.js"));
    // The page has already finished loading when jQuery arrives, so the handler is expected to see
    // "complete". The host's clock stands still during the slices below, so they run only timers
    // that are already due.
    page.Run(L"var ready = []; $(function () { ready.push('ready ' + document.readyState); });");
    // jQuery 3 settles its promises on timers of their own, one slice after another.
    for (int slice = 0; slice < 5; ++slice) page.Context->RunTimers();
  }
  std::wstring Source;
};

TEST_P(ScriptJQuery, LoadsAndWorksOnThePage) {
  // The value of the last expression is what gets compared; the statements before it only prepare
  // the page. In the first case .open matches the second item and :last-child the third, which
  // makes 2.
  struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"ready.join()", L"ready complete"},
      // Selections go to the document's own querySelectorAll, as in a browser: its engine
      // knows what jQuery's own does not.
      {L"$('li:is(.open, :last-child)').length + ' ' + /\\[native code\\]/.test(document.querySelectorAll) + ' ' + "
       L"/\\[native code\\]/.test(function () {})",
       L"2 true false"},
      {L"$('#menu li.item').length + ' ' + $('li:first').text() + ' ' + $('li').eq(2).text() + ' ' + $('li.open').index()", L"2 one three 1"},
      {L"$('ul > li:not(.item)').text() + ' ' + $('#menu').find('li').filter('.open').text() + ' ' + $('li').last().prev().text()", L"three two two"},
      {L"$('#link').attr('href') + ' ' + $('#link').attr('title', 'second').attr('title') + ' ' + $('#link').prop('href')",
       L"x.htm second http://127.0.0.1:8080/help/x.htm"},
      {L"$('#note').is(':hidden') + ' ' + $('#note').show().css('display') + ' ' + $('#menu').hide().css('display') + ' ' + $('#menu').toggle().css('display')",
       L"true block none block"},
      {L"$('#box').css('color', 'red').css({marginTop: 5}); $('#box').attr('style')", L"opacity: 1; color: red; margin-top: 5px;"},
      {L"$('#box').addClass('a b').removeClass('a').toggleClass('c'); $('#box').attr('class') + ' ' + $('#box').hasClass('c')", L"b c true"},
      {L"$('<span class=new>made</span>').appendTo('#menu'); $('#menu').children().last().text() + ' ' + $('.new').length", L"made 1"},
      {L"$('#menu ul').html('<li>x</li>'); $('#menu').html()", L"<ul><li>x</li></ul>"},
      {L"var got = []; $('#menu').on('click', 'li', function (e) { got.push($(this).text() + ' ' + e.type); });"
       L"$('li.open').trigger('click'); $('li:first')[0].click(); got.join()", L"two click,one click"},
      {L"var n = 0; $('#link').click(function () { n++; return false; }); $('#link').click(); $('#link').off('click').click(); n", L"1"},
      {L"$.trim('  x ') + ' ' + $.each([1, 2], function () {}).length + ' ' + $.map([1, 2], function (x) { return x * 2; }).join()", L"x 2 2,4"},
      {L"JSON.stringify($('#menu').data('k', {a: 1}).data('k')) + ' ' + $('#menu').width()", L"{\"a\":1} 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    // A new page per case, since the scripts change the markup and leave globals and handlers
    // behind.
    TScriptPage page(kPage);
    Load(page);
    EXPECT_EQ(page.Eval(c.Script), c.Expected);
  }
}

TEST_P(ScriptJQuery, AnimatesOnTimers) {
  TScriptPage page(kPage);
  Load(page);
  // The callback stores the display value, so a non-empty "done" means both that the fade ended
  // and what it left.
  page.Run(L"var done = ''; $('#box').fadeOut(200, function () { done = $(this).css('display'); });");
  // jQuery times its steps by Date.now(), so the clock here is the real one.
  for (int step = 0; step < 200 && page.Eval(L"done").empty(); ++step) {
    Sleep(10);
    // Timers become due by the host's clock, so it must move along with the real time that jQuery
    // reads. The loop gives a 200 ms fade at least 2 seconds before it gives up.
    page.Host.Clock = GetTickCount64();
    page.Context->RunTimers();
    // Steps may be queued as timers or as animation frames; driving both lets one loop serve
    // either release.
    if (page.Context->WantsAnimationFrame()) page.Context->RunAnimationFrames();
  }
  EXPECT_EQ(page.Eval(L"done"), L"none");
}

TEST_P(ScriptJQuery, AjaxThroughTheHost) {
  TScriptPage page(kPage);
  // The key is the full address: 'topic.json' resolves against the page's /help/topic.htm.
  page.Host.Responses = {{L"http://127.0.0.1:8080/help/topic.json", {200, L"OK", {{L"Content-Type", L"application/json"}}, "{\"title\": \"T\"}", L""}}};
  Load(page);
  page.Run(L"var got = ''; $.ajax({url: 'topic.json', dataType: 'json', success: function (data) { got = data.title; },"
           L"  error: function (x, status, e) { got = 'error ' + status + ' ' + e; }});");
  // Fetch appends to this vector, so an answer must not start another asynchronous fetch while the
  // loop walks it.
  for (auto& answer : page.Host.PendingFetches) answer();
  page.Context->RunTimers();
  EXPECT_EQ(page.Eval(L"got"), L"T");
}

// What the reader typed, checked and chose is what .val() and .prop() read, and what they set
// is what the page shows.
TEST_P(ScriptJQuery, ValAndPropReadAndSetTheControlsState) {
  TScriptPage page(L"<form id=f><input id=q name=q value=start><input type=checkbox id=c name=c>"
                   L"<select id=s name=s><option>a<option value=2>b</select><textarea id=t name=t>old</textarea></form>");
  Load(page);
  // Forms() hands out the one state object the host keeps, so values set here are those the
  // scripts read.
  forms::TFormState& controls = page.Host.Forms();
  controls.SetValue(*page.ById(L"q"), L"typed");
  controls.SetChecked(*page.ById(L"c"), true);
  controls.SetSelectedIndex(*page.ById(L"s"), 1);
  controls.SetValue(*page.ById(L"t"), L"two\nlines");
  EXPECT_EQ(page.Eval(L"[$('#q').val(), $('#c').prop('checked'), $('#c').is(':checked'), $('#s').val(), $('#t').val()].join('|')"),
            L"typed|true|true|2|two\nlines");
  // The checkbox has no value attribute and so sends "on"; the line feed typed in the textarea
  // goes out as CR LF, %0D%0A.
  EXPECT_EQ(page.Eval(L"$('#f').serialize()"), L"q=typed&c=on&s=2&t=two%0D%0Alines");
  // The first option has no value attribute, so its text "a" serves as its value and selects index
  // 0.
  page.Run(L"$('#q').val('by script'); $('#c').prop('checked', false); $('#s').val('a');");
  EXPECT_EQ(controls.Value(*page.ById(L"q")), L"by script");
  EXPECT_FALSE(controls.Checked(*page.ById(L"c")));
  EXPECT_EQ(controls.SelectedIndex(*page.ById(L"s")), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, ScriptJQuery, testing::Values("jquery1", "jquery3"));

}  // namespace
