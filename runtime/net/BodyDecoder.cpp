#include "runtime/net/BodyDecoder.h"

#include <zlib.h>

#include "base/Text.h"

namespace {
void EndStream(z_stream_s* stream) {
  inflateEnd(stream);
  delete stream;
}

// The coding the body was given last (the one to undo first); a server that stacks two is
// not asked for it and is shown as it came.
std::wstring LastCoding(const std::wstring& header) {
  const std::wstring last = LowerCase(header.substr(header.find_last_of(L',') + 1));
  const size_t first = last.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return last.substr(first, last.find_last_not_of(L" \t") - first + 1);
}
}  // namespace

const wchar_t* const TBodyDecoder::Accepted = L"gzip, deflate";

TBodyDecoder::TBodyDecoder(const std::wstring& contentEncoding, size_t cap)
    : FCap(cap), FStream(nullptr, EndStream) {
  const std::wstring coding = LastCoding(contentEncoding);
  if (coding == L"gzip" || coding == L"x-gzip") FKind = TKind::Gzip;
  if (coding == L"deflate") FKind = TKind::Deflate;
}

TBodyDecoder::~TBodyDecoder() = default;

bool TBodyDecoder::Add(const char* data, size_t size, std::string& body) {
  if (FKind == TKind::Plain) {
    const size_t room = FCap - body.size();
    FCapped = size >= room;
    body.append(data, FCapped ? room : size);
    return !FCapped;
  }
  if (!FStream) {
    // "deflate" is meant as a zlib stream, yet some servers send the bare deflate data:
    // browsers take both, told apart by the zlib header in the first two bytes.
    FFirst.append(data, size);
    if (FKind == TKind::Deflate && FFirst.size() < 2) return true;
    if (!Start(FFirst.data())) return false;
    const std::string first = std::move(FFirst);
    return Inflate(first.data(), first.size(), body);
  }
  return Inflate(data, size, body);
}

bool TBodyDecoder::Start(const char* data) {
  int windowBits = 15 + 16;  // gzip wrapping
  if (FKind == TKind::Deflate) {
    const auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
    const bool zlibHeader = (b0 & 0x0f) == Z_DEFLATED && ((b0 << 8) | b1) % 31 == 0;
    windowBits = zlibHeader ? 15 : -15;
  }
  auto* stream = new z_stream_s{};
  if (inflateInit2(stream, windowBits) != Z_OK) {
    delete stream;
    return false;
  }
  FStream.reset(stream);
  return true;
}

bool TBodyDecoder::Inflate(const char* data, size_t size, std::string& body) {
  char out[64 * 1024];
  FStream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  FStream->avail_in = static_cast<uInt>(size);
  for (;;) {
    const size_t room = FCap - body.size();
    FStream->next_out = reinterpret_cast<Bytef*>(out);
    FStream->avail_out = static_cast<uInt>(room < sizeof out ? room : sizeof out);
    const int status = inflate(FStream.get(), Z_NO_FLUSH);
    const size_t produced = static_cast<size_t>(reinterpret_cast<char*>(FStream->next_out) - out);
    body.append(out, produced);
    if (body.size() >= FCap) {
      FCapped = true;
      return false;
    }
    // A broken stream ends the body where the damage begins, as browsers show it.
    if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) return false;
    if (FStream->avail_in == 0 && FStream->avail_out != 0) return true;
  }
}
