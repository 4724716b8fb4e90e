// Undoing the compression a server applied to a response (Content-Encoding gzip or deflate),
// piece by piece as the body arrives and never past a cap: an answer that inflates without
// end stops at the cap, keeping what came before it.
#pragma once
#include <memory>
#include <string>

struct z_stream_s;

class TBodyDecoder {
public:
  // The encodings the runtime asks servers for, as an Accept-Encoding value.
  static const wchar_t* const Accepted;

  // contentEncoding as the server sent it; "" (or one the runtime does not know) passes the
  // bytes through unchanged.
  TBodyDecoder(const std::wstring& contentEncoding, size_t cap);
  ~TBodyDecoder();
  TBodyDecoder(const TBodyDecoder&) = delete;
  TBodyDecoder& operator=(const TBodyDecoder&) = delete;

  // Appends what data decodes to onto body. False once the body is at the cap, the
  // compressed stream has ended, or it is broken: nothing more is to be read then.
  bool Add(const char* data, size_t size, std::string& body);
  // The body was cut off at the cap.
  bool Capped() const { return FCapped; }
  // The bytes are compressed: what they decode to is the body.
  bool Decodes() const { return FKind != TKind::Plain; }

private:
  bool Start(const char* data);
  bool Inflate(const char* data, size_t size, std::string& body);

  enum class TKind { Plain, Gzip, Deflate };
  TKind FKind = TKind::Plain;
  size_t FCap;
  bool FCapped = false;
  std::string FFirst;  // a deflate stream's first bytes, until its wrapping can be told
  std::unique_ptr<z_stream_s, void (*)(z_stream_s*)> FStream;
};
