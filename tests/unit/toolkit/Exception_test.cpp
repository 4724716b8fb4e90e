#include <gtest/gtest.h>

#include "base/Text.h"
#include "toolkit/Exception.h"

TEST(EOleSysError, TakesTheSystemTextWithoutTrailingBlanksAndDots) {
  const EOleSysError error(E_OUTOFMEMORY);
  EXPECT_EQ(error.ErrorCode, E_OUTOFMEMORY);
  ASSERT_FALSE(error.Message.empty());
  EXPECT_NE(error.Message.back(), L'.');
  EXPECT_GT(error.Message.back(), L' ');
  EXPECT_EQ(error.Message, SystemMessage(static_cast<DWORD>(E_OUTOFMEMORY)));
}

TEST(EOleSysError, UnknownCodeGivesOleErrorWithEightUpperCaseDigits) {
  const EOleSysError error(static_cast<HRESULT>(0x8badf00d));
  EXPECT_EQ(error.Message, L"OLE error 8BADF00D");
}

TEST(SystemMessage, StripsTrailingFullStopsAndLineBreaks) {
  // ERROR_FILE_NOT_FOUND's text ends in a full stop and a line break in the message table.
  const std::wstring text = SystemMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), L'.');
  EXPECT_NE(text.back(), L'\n');
  EXPECT_EQ(text.find(L'\r'), std::wstring::npos);
}

TEST(OleCheck, RaisesForFailuresOnly) {
  EXPECT_NO_THROW(OleCheck(S_OK));
  EXPECT_NO_THROW(OleCheck(S_FALSE));
  try {
    OleCheck(E_NOINTERFACE);
    FAIL() << "no exception";
  } catch (const EOleSysError& error) {
    EXPECT_EQ(error.ErrorCode, E_NOINTERFACE);
  }
}

TEST(Exception, KeepsMessageAndHelpContext) {
  const Exception error(L"x \u00e9", 42);
  EXPECT_EQ(error.Message, L"x \u00e9");
  EXPECT_EQ(error.HelpContext, 42);
  EXPECT_STREQ(error.what(), "x \xc3\xa9");
}
