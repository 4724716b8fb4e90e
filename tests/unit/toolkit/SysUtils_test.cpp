#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/SysUtils.h"

namespace {
struct SplitCase {
  const wchar_t* Line;
  std::vector<std::wstring> Arguments;  // after the program
};
}  // namespace

TEST(SplitCommandLine, FollowsTheProgramsOwnRules) {
  const std::wstring longArgument(40000, L'a');
  const std::vector<SplitCase> cases = {
      {L"p.exe", {}},
      {L"p.exe 42 http://h/ 1", {L"42", L"http://h/", L"1"}},
      {L"\"C:\\a b\\p.exe\" x", {L"x"}},
      {L"p.exe \" a \" \"  http://h/  \" \" 2 \"", {L" a ", L"  http://h/  ", L" 2 "}},
      {L"p.exe \"\" 42 base", {L"42", L"base"}},  // empty quotes at the start are skipped
      {L"p.exe \"\"\"\" 42", {L"42"}},
      {L"p.exe \"\"x", {L"x"}},
      {L"p.exe a\"b c\"d", {L"ab cd"}},         // quotes inside an argument group and vanish
      {L"p.exe a\\\"b c", {L"a\\b c"}},         // no escape character: \ stays, quote groups
      {L"p.exe a\tb\x01""c\x1f""d\x20""e", {L"a", L"b", L"c", L"d", L"e"}},
      {L"p.exe \"unterminated arg", {L"unterminated arg"}},
      {L"p.exe   ", {}},
      {L"p.exe a \"\"", {L"a"}},
      {L"p.exe \u00e9\U0001F600 x", {L"\u00e9\U0001F600", L"x"}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::wstring> arguments = SplitCommandLine(c.Line);
    ASSERT_FALSE(arguments.empty()) << c.Line;
    arguments.erase(arguments.begin());
    EXPECT_EQ(arguments, c.Arguments) << c.Line;
  }
  const auto split = SplitCommandLine(L"p.exe " + longArgument + L" z");
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1], longArgument);
}

TEST(ParamStr, MissingArgumentsReadAsEmpty) {
  EXPECT_FALSE(ParamStr(0).empty());
  EXPECT_EQ(ParamStr(1000), L"");
  EXPECT_EQ(ParamStr(-1), L"");
}

TEST(TrimAndLowerCase, TouchOnlyWhatTheySay) {
  EXPECT_EQ(Trim(L" \t\x01 a b \x20\x1f"), L"a b");
  EXPECT_EQ(Trim(L"\x00a0x\x00a0"), L"\x00a0x\x00a0");  // no-break space is not trimmed
  EXPECT_EQ(Trim(L"   "), L"");
  EXPECT_EQ(LowerCase(L"HTTP://Host/\u00c9T\u00c9/Z"), L"http://host/\u00c9t\u00c9/z");
}

TEST(StrToIntDef, ReadsDecimalAndHexOrGivesTheFallback) {
  struct Case {
    const wchar_t* Text;
    int Expected;
  };
  const Case cases[] = {
      {L"0", 0},          {L"2", 2},           {L"-1", -1},           {L"+7", 7},
      {L"007", 7},        {L"$10", 16},        {L"x1f", 31},          {L"X1F", 31},
      {L"0x10", 16},      {L"0X10", 16},       {L"-$10", -16},        {L"$7FFFFFFF", 2147483647},
      {L"$FFFFFFFF", -1}, {L"2147483647", 2147483647},               {L"-2147483648", INT32_MIN},
      {L"2147483648", -99}, {L"-2147483649", -99}, {L"$100000000", -99}, {L"99999999999", -99},
      {L"", -99},         {L"x", -99},         {L"$", -99},           {L"0x", -99},
      {L"-", -99},        {L"1 2", -99},       {L" 2", -99},          {L"2a", -99},
      {L"1.0", -99},      {L"\u0662", -99},    {L"$g", -99},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.Text, -99), c.Expected) << c.Text;
}
