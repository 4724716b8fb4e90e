// HTTPS as browsers do it: a certificate the system does not trust refuses the page, and
// nothing lets it through. (When this test was written, a client that ignores certificate
// errors got the server's page: the certificate alone is what refuses it.) The server is Python's TLS on loopback with a self-signed
// certificate made when it starts (Wine starts the Unix program; it ends by itself after
// the one client).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/Text.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/FetchHarness.h"

namespace {
// This file's folder as the Unix side names it.
std::string SourceFolder() {
  const std::string file = __FILE__;
  return file.substr(0, file.find_last_of("/\\"));
}
}  // namespace

TEST(RuntimeHttps, ACertificateTheSystemDoesNotTrustRefusesThePage) {
  // The server writes its port where both sides can read it: /tmp, Z:\tmp to Wine.
  const std::string portFile = "/tmp/tamsa-tls-port-" + std::to_string(GetCurrentProcessId());
  const std::wstring portFileHere = L"Z:" + Utf8ToWide(portFile);
  std::wstring command = Utf8ToWide("/usr/bin/python3 " + SourceFolder() + "/tls_server.py " + portFile);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &started));
  TKernelHandle process(started.hProcess), thread(started.hThread);
  std::string port;
  for (int i = 0; i < 300 && port.empty(); ++i) {
    port = ReadFileBytes(portFileHere);
    if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  DeleteFileW(portFileHere.c_str());
  ASSERT_FALSE(port.empty()) << "the TLS server did not start";

  FetchHarness fetcher;
  const TFetchResult answer = fetcher.Get(Utf8ToWide("https://127.0.0.1:" + port + "/"));
  EXPECT_TRUE(answer.Failed);
  EXPECT_TRUE(answer.Body.empty());
  // Windows names it a secure failure (the certificate's flags say which); Wine, a failed
  // secure channel. Either way it is the class of a refused secure connection.
  EXPECT_TRUE(IsSecureChannelError(answer.ErrorCode)) << answer.ErrorCode << " " << Narrow(answer.Error);
}
