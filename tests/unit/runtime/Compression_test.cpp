// Compressed answers through the real fetcher and a loopback server: the runtime asks for
// gzip and deflate, decodes both (with or without deflate's zlib wrapping), and stops a
// decompression bomb at the body cap with what arrived before it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "tests/support/HttpServer.h"
#include "tests/unit/runtime/FetchHarness.h"

namespace {
// windowBits as zlib takes them: 15 + 16 gzip, 15 zlib-wrapped deflate, -15 bare deflate.
std::string Compressed(const std::string& text, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TestHttpServer::Response Encoded(const std::string& body, const std::string& coding) {
  TestHttpServer::Response response;
  response.Body = body;
  response.Headers = {{"Content-Encoding", coding}};
  return response;
}
}  // namespace

TEST(RuntimeCompression, GzipAndDeflateAnswersAreAskedForAndDecoded) {
  const std::string page = "<html><body>" + std::string(20000, 'z') + "<p>end</p></body></html>";
  TestHttpServer server;
  server.Serve("/gzip", Encoded(Compressed(page, 15 + 16), "gzip"));
  server.Serve("/deflate", Encoded(Compressed(page, 15), "deflate"));
  server.Serve("/bare-deflate", Encoded(Compressed(page, -15), "deflate"));
  TestHttpServer::Response plain;
  plain.Body = page;
  server.Serve("/plain", plain);
  FetchHarness fetcher;

  for (const char* target : {"/gzip", "/deflate", "/bare-deflate", "/plain"}) {
    const TFetchResult answer = fetcher.Get(server.Url(target));
    EXPECT_FALSE(answer.Failed) << target;
    EXPECT_EQ(answer.Body, page) << target;
  }
  for (const auto& request : server.Requests()) EXPECT_EQ(request.Header("Accept-Encoding"), "gzip, deflate");
}

TEST(RuntimeCompression, ABombStopsAtTheCapAndABrokenStreamKeepsWhatCameBeforeIt) {
  // A few hundred kilobytes that inflate past the cap.
  const std::string head = "<html><head><title>bomb</title></head><body><p>start</p>";
  TestHttpServer server;
  TestHttpServer::Response bombAnswer =
      Encoded(Compressed(head + std::string(TFetcher::MaxBody + (1 << 20), ' '), 15 + 16), "gzip");
  bombAnswer.Headers.emplace_back("Cache-Control", "max-age=600");
  server.Serve("/bomb", bombAnswer);
  std::string broken = Compressed(head + std::string(100000, 'x'), 15 + 16);
  broken.resize(broken.size() / 2);
  broken += std::string(64, '\x5a');
  server.Serve("/broken", Encoded(broken, "gzip"));
  FetchHarness fetcher;

  const TFetchResult bomb = fetcher.Get(server.Url("/bomb"));
  EXPECT_FALSE(bomb.Failed);
  EXPECT_EQ(bomb.Body.size(), TFetcher::MaxBody);
  EXPECT_EQ(bomb.Body.substr(0, head.size()), head);
  // Cut off, it is not kept as if it were whole: the next visit asks again.
  fetcher.Get(server.Url("/bomb"));
  EXPECT_EQ(server.Requests().size(), 2u);

  const TFetchResult partial = fetcher.Get(server.Url("/broken"));
  EXPECT_FALSE(partial.Failed);
  EXPECT_EQ(partial.Body.substr(0, head.size()), head);
  EXPECT_LT(partial.Body.size(), head.size() + 100000);
}
