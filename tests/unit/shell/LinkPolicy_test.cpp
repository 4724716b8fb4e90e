#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"
#include "shell/LinkPolicy.h"
#include "shell/unMain.h"

namespace {

constexpr TLinkOutcome InPlace = TLinkOutcome::InPlace;
constexpr TLinkOutcome Outside = TLinkOutcome::Outside;
constexpr TLinkOutcome Refused = TLinkOutcome::Refused;

struct Case {
  const wchar_t* Base;
  const wchar_t* Url;
  TLinkOutcome Expected;
};

const char* Name(TLinkOutcome outcome) {
  return outcome == InPlace ? "in place" : outcome == Outside ? "outside" : "refused";
}

}  // namespace

TEST(LinkPolicy, ClassifiesEveryKindOfAddress) {
  const wchar_t* base = L"http://127.0.0.1:8080/Help/";
  const Case cases[] = {
      // The base itself and what lies below it, in any letter case.
      {base, L"http://127.0.0.1:8080/Help/", InPlace},
      {base, L"HTTP://127.0.0.1:8080/HELP/index.html?page.htm", InPlace},
      {base, L"http://127.0.0.1:8080/help/sub/a.pdf", InPlace},  // a PDF below the base
      {base, L"http://127.0.0.1:8080/help/x.htm#_hm_print", InPlace},
      // Without its final slash the base still ends at a path segment: a sibling folder whose
      // name begins with the same text is not below it, the viewer's own page address is.
      {L"http://127.0.0.1:8080/Help", L"http://127.0.0.1:8080/HelpDesk/x.htm", Refused},
      {L"http://127.0.0.1:8080/Help", L"http://127.0.0.1:8080/Help/x.htm", InPlace},
      {L"http://127.0.0.1:8080/Help", L"http://127.0.0.1:8080/Help?x", InPlace},
      {L"http://127.0.0.1:8080/Help", L"http://127.0.0.1:8080/Help", InPlace},
      {L"http://127.0.0.1:8080/Help", L"http://127.0.0.1:8080/Helpindex.html?p.htm", InPlace},
      // A base that reaches into the query has fixed host and path: anything may follow.
      {L"http://127.0.0.1:8080/show.htm?t=", L"http://127.0.0.1:8080/show.htm?t=a", InPlace},
      {L"http://127.0.0.1:8080/show.htm?t=", L"http://127.0.0.1:8080/show.htmx?t=a", Refused},
      {base, L"http://127.0.0.1:8080/HelpDesk/x.htm", Refused},
      {base, L"http://127.0.0.1:8080/Hel", Refused},  // shorter than the base
      // The print window below the base goes out, in path or query, in any case.
      {base, L"http://127.0.0.1:8080/help/_hm_print_window.htm", Outside},
      {base, L"http://127.0.0.1:8080/help/index.html?_HM_Print_Window.htm", Outside},
      {base, L"http://other.host/_hm_print_window.htm", Refused},
      // PDF documents elsewhere go out, any case of the ending; ".pdf" must end the path, so
      // not with a query or fragment, nor inside one.
      {base, L"http://docs.example.org/manual.pdf", Outside},
      {base, L"https://docs.example.org/MANUAL.PdF", Outside},
      {base, L"http://docs.example.org/manual.pdf?x=1", Refused},
      {base, L"http://docs.example.org/manual.pdf#page=2", Refused},
      {base, L"http://127.0.0.2:18472/page.html?x=.pdf", Refused},
      {base, L"http://127.0.0.2:18472/page.html#.pdf", Refused},
      {base, L"http://127.0.0.2:18472/page.html?.pdf", Refused},
      // The maker's site goes out, PDF or not, on any port; a longer host name is another host.
      {base, L"http://www.tamsa.com", Outside},
      {base, L"http://WWW.Tamsa.COM/products/index.html", Outside},
      {base, L"http://www.tamsa.com/brochure.pdf", Outside},
      {base, L"http://www.tamsa.com:8080/x?y#z", Outside},
      {base, L"http://www.tamsa.community/x", Refused},
      {base, L"http://www.tamsa.com.127.0.0.2.example/", Refused},
      {base, L"http://www.tamsa.com:8080@127.0.0.2/", Refused},
      // User information: the host is the one after "@".
      {base, L"http://www.tamsa.com@127.0.0.2:18472/", Refused},
      {base, L"http://user:pass@www.tamsa.com/", Refused},
      {base, L"http://127.0.0.1:8080/Help/@127.0.0.2/", InPlace},  // "@" in the path
      {L"http://127.0.0.1:18472", L"http://127.0.0.1:18472@127.0.0.2:18472/x", Refused},
      {L"http://127.0.0.1:18472/", L"http://@127.0.0.1:18472/x", Refused},
      {L"", L"http://user@127.0.0.2/x.htm", Refused},
      // A base that ends at its host: a port may follow, another host may not.
      {L"http://127.0.0.1:18472", L"http://127.0.0.1:18472", InPlace},
      {L"http://127.0.0.1:18472", L"http://127.0.0.1:18472/x.htm", InPlace},
      {L"http://127.0.0.1:18472", L"http://127.0.0.1:184720/x.htm", Refused},
      {L"http://127.0.0.1", L"http://127.0.0.1:18472/x.htm", InPlace},
      {L"http://127.0.0.1", L"http://127.0.0.1.example/x.htm", Refused},
      {L"http://127.0.0.1", L"http://127.0.0.1:/x.htm", Refused},
      // Read as written and as fetched: spellings the parser turns into another address.
      {base, L"http://127.0.0.1:8080/Help/../Other/x.htm", Refused},
      {base, L"http://127.0.0.1:8080/Help/..%2fOther/x.htm", InPlace},  // stays a file name
      {base, L"http://127.0.0.1:8080/Help/..\\x.htm", Refused},
      {base, L"HTTP:\\\\127.0.0.1:8080\\Help\\x.htm", Refused},
      {L"http://127.0.0.1:18472", L"http://127.0.0.1:18472\\@127.0.0.2/x", Refused},
      {base, L"https://www.tamsa.com/x", Refused},        // another scheme to the maker
      {base, L"https://www.tamsa.com/x.pdf", Outside},    // ... unless a web PDF
      {base, L"ftp://www.tamsa.com/x.pdf", Refused},
      // Other sites and schemes are refused, file addresses included.
      {base, L"http://example.org/", Refused},
      {base, L"file:///C:/windows/win.ini", Refused},
      {base, L"javascript:alert(1)", Refused},
      {base, L"about:blank", Refused},
      {base, L"", Refused},
      // Only web addresses go out for their ending: the shell picks the program by the
      // scheme, and these would start other programs or reach other computers.
      {base, L"search-ms:query=x&crumb=location:\\\\evil\\share,x.pdf", Refused},
      {base, L"ms-msdt:/id PCWDiagnostic /skip force /param x.pdf", Refused},
      {base, L"mailto:a@b.c?attach=C:\\secret.pdf", Refused},
      {base, L"file://evil.host/share/x.pdf", Refused},
      {base, L"\\\\evil.host\\share\\x.pdf", Refused},
      {base, L"FILE:///C:/docs/x.PDF", Refused},
      // An empty base: everything in place except the print window.
      {L"", L"http://anything.example/", InPlace},
      {L"", L"file:///C:/x.pdf", InPlace},
      {L"", L"http://www.tamsa.com/", InPlace},
      {L"", L"http://x/_hm_print_window.htm", Outside},
      // Accented capitals in the base stay as they are in the lowered copy, and the base test
      // ignores their case through the locale's comparison.
      {L"http://h/\u00c9T\u00c9/", L"http://h/\u00e9t\u00e9/page.htm", InPlace},
      {L"http://h/\u00e9t\u00e9/", L"HTTP://H/\u00c9T\u00c9/page.htm", InPlace},
      // Look-alike digits and symbols are not the characters they look like.
      {base, L"http://127.\u24ff.0.1:8080/Help/x.htm", Refused},
      {base, L"http://1\u01bb7.0.0.1:8080/Help/x.htm", Refused},
      {base, L"h\u1d40tp://127.0.0.1:8080/Help/x.htm", Refused},
      {base, L"https://docs.example.org/manual\u2024pdf", Refused},
  };
  for (const Case& c : cases) {
    const TLinkOutcome outcome = ClassifyLink(LowerCase(c.Base), c.Url);
    EXPECT_EQ(outcome, c.Expected) << "base " << testing::PrintToString(std::wstring(c.Base))
                                   << " url " << testing::PrintToString(std::wstring(c.Url))
                                   << ": " << Name(outcome);
  }
}

// CheckUrl is the window's form of the same answer, read against the process's base.
TEST(LinkPolicy, CheckUrlAnswersWithTheFlagPair) {
  SetHelpBaseUrl(L"  http://127.0.0.1:8080/Help/ ");
  EXPECT_EQ(HelpBaseUrl, L"http://127.0.0.1:8080/Help/");
  EXPECT_EQ(HelpBaseUrlLower, L"http://127.0.0.1:8080/help/");
  const struct {
    const wchar_t* Url;
    bool InPlace, OpenOutside;
  } cases[] = {
      {L"http://127.0.0.1:8080/help/x.htm", true, false},
      {L"http://127.0.0.1:8080/help/_hm_print_window.htm", false, true},
      {L"http://example.org/", false, false},
  };
  for (const auto& c : cases) {
    bool openOutside = !c.OpenOutside;  // must be set either way
    EXPECT_EQ(TfMain::CheckUrl(c.Url, openOutside), c.InPlace) << c.Url;
    EXPECT_EQ(openOutside, c.OpenOutside) << c.Url;
  }
  SetHelpBaseUrl(L"");
}
