// Copy puts the selection on the real clipboard: read back as plain text with CR LF lines
// and as "HTML Format" whose offsets find the fragment.
#include <windows.h>

#include <cstring>

#include "SelectionPage.h"

#include "base/Text.h"

namespace {

// Needs a real desktop session, since the tests read and write the one clipboard that other
// programs share.
class TClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // STATIC is a window class the system registers itself, so no RegisterClass is needed; without
    // WS_VISIBLE the window stays hidden.
    FWindow = CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(FWindow);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no window.
    if (FWindow) DestroyWindow(FWindow);
  }

  // The clipboard's data in a format, as bytes; empty when it has none.
  std::string Read(UINT format) {
    std::string bytes;
    if (!OpenClipboard(FWindow)) {
      ADD_FAILURE() << "the clipboard does not open";
      return bytes;
    }
    if (HANDLE data = GetClipboardData(format)) {
      if (const char* locked = static_cast<const char*>(GlobalLock(data))) {
        // GlobalSize can be larger than what was stored, so stray bytes may follow the text; the
        // readers cut at the first null character.
        bytes.assign(locked, GlobalSize(data));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return bytes;
  }

  std::wstring ReadText() {
    const std::string bytes = Read(CF_UNICODETEXT);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
  }

  HWND FWindow = nullptr;
};

TEST_F(TClipboardTest, CopyWritesTextAndHtml) {
  TSelectionPage page(L"<p>Hello <b>w\u00f6rld</b></p><p>again &amp; again</p>");
  page.Selection->SelectAll();
  ASSERT_TRUE(page.Selection->Copy(FWindow, L"http://help.test/page.htm"));

  // A paragraph break is an empty line, hence two CR LF pairs.
  EXPECT_EQ(ReadText(), L"Hello w\u00f6rld\r\n\r\nagain & again");

  std::string html = Read(RegisterClipboardFormatW(L"HTML Format"));
  html = html.substr(0, html.find('\0'));
  auto offset = [&](const char* name) {
    const size_t at = html.find(std::string(name) + ":");
    // At most ten characters are read and stoul stops at the first that is not a digit. A missing
    // name gives 0, so the check that end is greater than start fails if both are missing.
    return at == std::string::npos ? 0 : std::stoul(html.substr(at + std::strlen(name) + 1, 10));
  };
  const size_t start = offset("StartFragment"), end = offset("EndFragment");
  ASSERT_GT(end, start);
  EXPECT_EQ(Utf8ToWide(html.substr(start, end - start)), L"<p>Hello <b>w\u00f6rld</b></p><p>again &amp; again</p>");
  EXPECT_EQ(html.substr(offset("StartHTML"), 6), "<html>");
  EXPECT_EQ(offset("EndHTML"), html.size());
  EXPECT_NE(html.find("SourceURL:http://help.test/page.htm"), std::string::npos);
}

TEST_F(TClipboardTest, NothingSelectedLeavesTheClipboardAlone) {
  TSelectionPage page(L"<p>text</p>");
  page.Selection->SelectAll();
  ASSERT_TRUE(page.Selection->Copy(FWindow, L""));
  page.Selection->Clear();
  // A refused copy returns false and must not empty the clipboard, so the text of the first copy
  // is still there.
  EXPECT_FALSE(page.Selection->Copy(FWindow, L""));
  EXPECT_EQ(ReadText(), L"text");
  EXPECT_EQ(Read(RegisterClipboardFormatW(L"HTML Format")).find("SourceURL"), std::string::npos)
      << "no address given, none written";
}

}  // namespace
