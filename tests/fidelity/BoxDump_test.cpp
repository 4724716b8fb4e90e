// The box dump as scripts/fidelity runs it: a real process loading a page from a loopback
// server, its report of element paths and page-coordinate boxes (inner frames under their
// frame element's path, moved to where the frame sits), and its picture of the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"

namespace {

struct TBox {
  long X = 0, Y = 0, Width = 0, Height = 0;
};

std::string ReadFile(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The report's elements by path (one element a line, as the dump writes them).
std::map<std::string, TBox> Elements(const std::string& json) {
  static const std::regex line(R"re(\{"path": "([^"]*)", "box": \[(-?\d+), (-?\d+), (-?\d+), (-?\d+)\]\})re");
  std::map<std::string, TBox> elements;
  for (std::sregex_iterator i(json.begin(), json.end(), line), end; i != end; ++i)
    elements[(*i)[1]] = {std::stol((*i)[2]), std::stol((*i)[3]), std::stol((*i)[4]), std::stol((*i)[5])};
  return elements;
}

TEST(BoxDump, ReportsThePageAndItsInnerFrameInPageCoordinatesWithAPicture) {
  TestHttpServer server;
  // The viewer's own link policy judges the frames: a base address without its closing slash
  // covers its own path segment, not every address that begins with the same letters.
  server.Serve("/help/", {200, "text/html", "<h1>Dump</h1><iframe src='inner.htm' width=300 height=100></iframe>"
                                            "<iframe src='http://www.example.org/' width=200 height=50></iframe>"
                                            "<iframe src='/helpdesk.htm' width=200 height=50></iframe>"});
  server.Serve("/help/inner.htm", {200, "text/html", "<p>inside</p>"});
  server.Serve("/helpdesk.htm", {200, "text/html", "<p>elsewhere</p>"});
  TempDir folder;
  TestProcess dump(BinDir() + L"\\box_dump.exe", server.Url("/help/") + L" 640 480 " + server.Url("/help") +
                                                     L" \"" + folder.File(L"boxes.json") + L"\" \"" +
                                                     folder.File(L"page.bmp") + L"\"");
  ASSERT_TRUE(dump.WaitForExit(60000));
  ASSERT_EQ(dump.ExitCode(), 0u);

  std::map<std::string, TBox> elements = Elements(ReadFile(folder.File(L"boxes.json")));
  ASSERT_EQ(elements.count("html/body/h1[1]"), 1u);
  ASSERT_EQ(elements.count("html/body/iframe[1]"), 1u);
  ASSERT_EQ(elements.count("html/body/iframe[1]/html/body/p[1]"), 1u) << "the inner document, under its frame";
  const TBox frame = elements["html/body/iframe[1]"];
  const TBox inner = elements["html/body/iframe[1]/html/body/p[1]"];
  // The frame's size inside its 2 px inset border, as browsers give iframes.
  EXPECT_EQ(frame.Width, 304);
  EXPECT_EQ(frame.Height, 104);
  EXPECT_GT(frame.Y, elements["html/body/h1[1]"].Y);
  // The inner body's margin (8) from where the frame's content starts; the inner page has no
  // doctype, so the paragraph's default top margin is dropped at the top of the body.
  EXPECT_EQ(inner.X, frame.X + 2 + 8);
  EXPECT_EQ(inner.Y, frame.Y + 2 + 8);
  EXPECT_EQ(elements.count("html/body/iframe[2]"), 1u);
  for (const auto& [path, box] : elements) {
    EXPECT_EQ(path.rfind("html/body/iframe[2]/", 0), std::string::npos) << "a refused frame has no document: " << path;
    EXPECT_EQ(path.rfind("html/body/iframe[3]/", 0), std::string::npos) << "a refused frame has no document: " << path;
  }
  EXPECT_FALSE(server.WasAsked("/helpdesk.htm"));

  // A 24-bit bottom-up BMP of the viewport with the heading drawn in it.
  const std::string bmp = ReadFile(folder.File(L"page.bmp"));
  ASSERT_GT(bmp.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header{};
  memcpy(&header, bmp.data() + sizeof(BITMAPFILEHEADER), sizeof(header));
  EXPECT_EQ(header.biWidth, 640);
  EXPECT_EQ(header.biHeight, 480);
  EXPECT_EQ(header.biBitCount, 24);
  const size_t stride = (640 * 3 + 3) & ~size_t{3};
  ASSERT_EQ(bmp.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * 480);
  const TBox heading = elements["html/body/h1[1]"];
  int ink = 0;
  for (long y = heading.Y; y < heading.Y + heading.Height; ++y) {
    const char* row = bmp.data() + sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + (479 - y) * stride;
    for (long x = heading.X; x < heading.X + heading.Width; ++x)
      if (static_cast<uint8_t>(row[3 * x]) < 128) ++ink;
  }
  EXPECT_GT(ink, 50) << "the heading's text is in the picture";
}

}  // namespace
