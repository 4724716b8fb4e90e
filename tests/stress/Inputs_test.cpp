// Random and mutated inputs: command lines through the argument splitter and through real
// starts of the viewer, and addresses through the link policy. Seeds are fixed, so a
// failure names an input that can be replayed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/unMain.h"
#include "tests/stress/StressSupport.h"
#include "tests/support/RotClient.h"
#include "toolkit/SysUtils.h"

namespace {

std::wstring Hex(const std::wstring& text) {
  std::wstring hex;
  wchar_t unit[8];
  for (wchar_t c : text.substr(0, 200)) {
    if (c >= 0x21 && c < 0x7f) {
      hex += c;
    } else {
      swprintf(unit, 8, L"<%04X>", static_cast<unsigned>(c));
      hex += unit;
    }
  }
  return text.size() > 200 ? hex + L"..." : hex;
}

// Pieces a hostile command line is made of: separators, quotes, control characters,
// non-BMP and lone surrogates, very long runs.
std::wstring RandomCommandLineTail(std::mt19937& random) {
  static const std::wstring pieces[] = {
      L" ", L"  ", L"\t", L"\"", L"\"\"", L"\" \"", L"a", L"Zz", L"\\", L"\\\"", L"\x01",
      L"\x1f", L"\x7f", L"\u00e9", L"\u3000", L"\U0001F600", std::wstring(1, wchar_t(0xD83D)),
      std::wstring(1, wchar_t(0xDE00)), L"http://127.0.0.1:1/help/", L"-1", L"0", L"$7FFFFFFF",
      L"0x10", L"99999999999", L"x",
  };
  std::wstring tail;
  const int count = std::uniform_int_distribution<int>(0, 24)(random);
  for (int i = 0; i < count; ++i) {
    if (random() % 40 == 0) {
      tail += std::wstring(std::uniform_int_distribution<size_t>(100, 6000)(random), L'x');
    } else {
      tail += pieces[random() % std::size(pieces)];
    }
  }
  return tail;
}

// The characters that carry meaning: nothing but quotes and separators may be dropped.
std::wstring Significant(const std::wstring& text, bool dropQuotes) {
  std::wstring kept;
  for (wchar_t c : text)
    if (c > L' ' && !(dropQuotes && c == L'"')) kept += c;
  return kept;
}

}  // namespace

TEST(ArgumentSplitterFuzz, TwoThousandRandomCommandLinesKeepEveryCharacterButQuotesAndBlanks) {
  std::mt19937 random(20240601);
  for (int i = 0; i < 2000; ++i) {
    const std::wstring line = L"\"C:\\the viewer\\TamsaHelpViewer.exe\" " +
                              RandomCommandLineTail(random);
    const std::vector<std::wstring> arguments = SplitCommandLine(line);
    ASSERT_FALSE(arguments.empty()) << i;
    EXPECT_EQ(arguments, SplitCommandLine(line)) << i;
    EXPECT_EQ(arguments[0], L"C:\\the viewer\\TamsaHelpViewer.exe") << i;
    std::wstring joined;
    for (const std::wstring& argument : arguments) {
      EXPECT_EQ(argument.find(L'"'), std::wstring::npos) << i << ": " << Narrow(Hex(line));
      joined += argument;
    }
    EXPECT_EQ(Significant(joined, false), Significant(line, true))
        << i << ": " << Narrow(Hex(line));
    // What the creation handler makes of the base and monitor arguments never fails.
    const std::wstring base = arguments.size() > 2 ? Trim(arguments[2]) : L"";
    EXPECT_EQ(LowerCase(base).size(), base.size());
    if (arguments.size() > 3) StrToIntDef(Trim(arguments[3]), -1);
  }
}

namespace {

const std::wstring Base = L"http://127.0.0.1:8080/Help/";
const std::wstring Maker = L"http://www.tamsa.com";

// "Begins with" and "ends with" without regard to case, as an address means it to a browser:
// the characters themselves, letters compared without their case.
bool Same(const wchar_t* a, const wchar_t* b, size_t n) {
  const int count = static_cast<int>(n);
  return CompareStringOrdinal(a, count, b, count, TRUE) == CSTR_EQUAL;
}
bool Starts(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && Same(text.c_str(), prefix.c_str(), prefix.size());
}
bool Ends(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         Same(text.c_str() + text.size() - suffix.size(), suffix.c_str(), suffix.size());
}

// A seed address changed a little: letter case, inserted, removed or replaced characters,
// a cut, an ending; the inserted characters are the ones that fool address checks.
std::wstring Mutate(std::wstring address, std::mt19937& random) {
  static const std::wstring inserts[] = {
      L"%", L"%2e", L"@", L"\\", L"/", L"//", L"#", L"?", L".", L"..", L":", L" ", L"\t",
      std::wstring(1, L'\0'), L"\x01", L"\u00e9", L"\u0130", L"\u212a", L"\u017f",
      L"\uff48", L"\u00ad", L"\u200b", std::wstring(1, wchar_t(0xD800)), L".pdf", L".PDF",
      L"_hm_print_window.htm", L"_HM_PRINT_WINDOW.HTM", L"http://www.tamsa.com",
  };
  const int steps = std::uniform_int_distribution<int>(1, 4)(random);
  for (int s = 0; s < steps; ++s) {
    const size_t at = address.empty() ? 0 : random() % (address.size() + 1);
    switch (random() % 6) {
      case 0:
        if (at < address.size()) address[at] = static_cast<wchar_t>(towupper(address[at]));
        break;
      case 1:
        address.insert(at, inserts[random() % std::size(inserts)]);
        break;
      case 2:
        if (at < address.size()) address.erase(at, 1 + random() % 3);
        break;
      case 3:
        address.resize(at);
        break;
      case 4:
        address += inserts[random() % std::size(inserts)];
        break;
      default:
        if (at < address.size()) address[at] = static_cast<wchar_t>(random() % 0x3000);
        break;
    }
  }
  return address;
}

}  // namespace

TEST(CheckUrlFuzz, AMillionMutatedAddressesGoNowhereTheyShouldNot) {
  HelpBaseUrl = Base;
  HelpBaseUrlLower = LowerCase(Base);
  const std::wstring seeds[] = {
      Base,
      Base + L"index.html?topic.htm",
      Base + L"_hm_print_window.htm",
      Base + L"docs/a.pdf",
      L"https://docs.example.org/manual.pdf",
      L"http://docs.example.org/x.PDF",
      Maker,
      Maker + L"/products/",
      L"http://127.0.0.1:8080/HelpDesk/",
      L"http://127.0.0.1:8080@evil.host/Help/",
      L"file:///C:/Windows/win.ini",
      L"javascript:alert(1)",
      L"\\\\evil.host\\share\\x.pdf",
      L"mailto:a@b.c?x.pdf",
      L"",
  };
  // Two passes over the same inputs: the outcome is a function of the address alone.
  unsigned long long fingerprint[2] = {1469598103934665603ull, 1469598103934665603ull};
  long inPlace = 0, outside = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::mt19937 random(7);
    int reported = 0;
    for (int i = 0; i < 1000000; ++i) {
      const std::wstring url = Mutate(seeds[random() % std::size(seeds)], random);
      bool openOutside = true;
      const bool open = TfMain::CheckUrl(url, openOutside);
      fingerprint[pass] = (fingerprint[pass] ^ (open * 2u + openOutside)) * 1099511628211ull;
      if (pass == 1) continue;
      inPlace += open;
      outside += openOutside;
      const std::wstring lowered = LowerCase(url);
      const bool below = Starts(url, Base);
      const bool print = lowered.find(L"_hm_print_window.htm") != std::wstring::npos;
      const bool web = Starts(url, L"http://") || Starts(url, L"https://");
      const bool allowedOutside = (below && print) ||
                                  (!below && web && Ends(url, L".pdf")) ||
                                  (!below && Starts(url, Maker));
      const bool wrong = (open && openOutside) || (open && (!below || print)) ||
                         (openOutside && !allowedOutside);
      if (wrong && reported++ < 10)
        ADD_FAILURE() << "input " << i << (open ? " in place" : "")
                      << (openOutside ? " outside" : "") << ": " << Narrow(Hex(url));
    }
  }
  std::printf("%ld in place, %ld outside\n", inPlace, outside);
  EXPECT_EQ(fingerprint[0], fingerprint[1]);
  // The mutations reach every outcome, so the checks above had something to check.
  EXPECT_GT(inPlace, 10000);
  EXPECT_GT(outside, 10000);
}

namespace {

// A base the viewer may load: always on loopback, the help server's or a closed port.
std::wstring RandomBase(std::mt19937& random, const std::wstring& served) {
  static const std::wstring decorations[] = {
      L"", L"sub/", L"?q=\"x\"", L"\U0001F600/", L"%20", std::wstring(3000, L'p'), L"#frag",
  };
  switch (random() % 5) {
    case 0:
      return L"";
    case 1:
      return L"http://127.0.0.1:1/closed/";
    default:
      return served + decorations[random() % std::size(decorations)];
  }
}

}  // namespace

TEST(RealStartFuzz, FiftyStartsWithRandomArgumentsEachAnswerOrShowAClearError) {
  TestHttpServer server;
  const std::wstring served = ServeHelpSite(server);
  std::mt19937 random(99);
  int answered = 0, refused = 0;
  for (int i = 0; i < 50; ++i) {
    // The uid starts with a token of its own, so no other viewer can answer for it.
    const std::wstring token = UniqueUid(L"start");
    std::wstring tail = token + RandomCommandLineTail(random) + L" \"" +
                        RandomBase(random, served) + L"\" " + RandomCommandLineTail(random);
    if (tail.size() > 30000) tail.resize(30000);
    const std::vector<std::wstring> arguments =
        SplitCommandLine(Quoted(ViewerProgram()) + L" " + tail);
    const std::wstring uid = arguments.size() > 1 ? arguments[1] : L"";
    TViewer viewer(uid, tail);
    const std::string what = "start " + std::to_string(i) + ": " + Narrow(Hex(tail));
    HWND box = nullptr;
    Microsoft::WRL::ComPtr<IDispatch> object;
    ASSERT_TRUE(WaitUntil([&] {
      return (object = FindHelpViewer(uid)) != nullptr ||
             (box = viewer.ErrorBox()) != nullptr || !viewer.Process().Running();
    }, std::chrono::seconds(60))) << what;
    if (object) {
      ++answered;
      EXPECT_EQ(CallMethod(object.Get(), OpenHelpId, i).Result, S_OK) << what;
      EXPECT_EQ(CallMethod(object.Get(), OpenHelpPageId, std::wstring(L"p")).Result, S_OK) << what;
      object.Reset();
      EXPECT_TRUE(viewer.Object() != nullptr && viewer.Close()) << what;
      EXPECT_EQ(viewer.Process().ExitCode(), 0u) << what;
    } else if (box != nullptr) {
      ++refused;
      EXPECT_NE(DialogText(box), L"") << what;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(viewer.Process().WaitForExit(20000)) << what;
      EXPECT_FALSE(Crashed(viewer.Process().ExitCode())) << what;
    } else {
      ADD_FAILURE() << "ended without answering or an error, exit code 0x" << std::hex
                    << viewer.Process().ExitCode() << ": " << what;
    }
  }
  std::printf("real starts: %d answered, %d refused with an error box\n", answered, refused);
}
