// A loopback HTTP/1.1 server for tests: serves canned answers on 127.0.0.1 and a free port
// from a thread of its own, and records what it was asked. One request per connection.
#pragma once
#include <winsock2.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Thread-safe: configure and inspect from any thread while it serves.
class TestHttpServer {
public:
  struct Response {
    int Status = 200;
    std::string ContentType = "text/html; charset=utf-8";
    std::string Body{};
    std::vector<std::pair<std::string, std::string>> Headers{};  // e.g. Location, Set-Cookie
    int DelayMs = 0;    // answer only after this long
    bool Hold = false;  // answer only after ReleaseHeld()
    bool Drop = false;  // close the connection without an answer
    bool Reset = false; // break the connection off (a reset) without an answer
  };
  struct Request {
    std::string Method;
    std::string Target;  // with the query
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;  // as long as its Content-Length says
    // The value of a header (name compared without case), "" when absent.
    std::string Header(const std::string& name) const;
  };

  // On host, a loopback address ("127.0.0.2" stands in for another computer).
  explicit TestHttpServer(std::string host = "127.0.0.1");
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int Port() const { return FPort; }
  // "http://<host>:<port>" followed by target.
  std::wstring Url(const std::string& target) const;
  // Answers for target (matched with its query first, then without it); others get 404.
  void Serve(const std::string& target, Response response);
  void ReleaseHeld();

  std::vector<Request> Requests() const;
  bool WasAsked(const std::string& target) const;
  bool WaitForRequest(const std::string& target,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
  void AcceptLoop();
  void Answer(SOCKET client);
  bool WaitForRelease(int delayMs, bool hold);

  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  std::map<std::string, Response> FResponses;
  std::vector<Request> FRequests;
  std::vector<SOCKET> FClients;
  std::vector<std::thread> FWorkers;
  unsigned FReleases = 0;
  bool FStopping = false;
  SOCKET FListener = INVALID_SOCKET;
  std::string FHost;
  int FPort = 0;
  std::thread FAcceptor;
};

// What a page sent percent-encoded in an address (its reports to the test): the bytes.
std::string PercentDecoded(const std::string& text);
