/*
 * Answers HTTP requests from a table of prepared responses and keeps a record of each complete
 * request. One thread accepts connections and starts a worker for each, which reads the request,
 * looks up its response, waits out any delay or hold, and then answers or breaks off. The table,
 * the records, the open sockets and the stop flag are shared under FLock, and FChanged wakes
 * whoever waits for a request, a release or the stop. The destructor closes the sockets first, so
 * that every thread can be joined.
 */
#include "tests/support/HttpServer.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {
std::string Lower(std::string text) {
  // The unsigned char matters: tolower is undefined for the negative values that a plain char
  // above 127 can have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    default: return "Status";
  }
}

void SendAll(SOCKET socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // One send may take only part of the bytes, hence the loop. Pieces of at most 1 MiB keep the
    // length within an int.
    const int n = send(socket, bytes.data() + sent,
                       static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20)), 0);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

struct WinsockUser {
  WinsockUser() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { WSACleanup(); }
};
}  // namespace

std::string TestHttpServer::Request::Header(const std::string& name) const {
  // When a header was sent more than once, the first one wins.
  for (const auto& [key, value] : Headers)
    if (Lower(key) == Lower(name)) return value;
  return {};
}

TestHttpServer::TestHttpServer(std::string host) : FHost(std::move(host)) {
  // Being static, this starts Winsock once, with the first server, and keeps it up until the
  // program ends.
  static WinsockUser winsock;
  FListener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, FHost.c_str(), &address.sin_addr);
  // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
  // Servers can therefore run side by side.
  address.sin_port = 0;
  bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(FListener, SOMAXCONN);
  int length = sizeof address;
  getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
  FPort = ntohs(address.sin_port);
  FAcceptor = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  {
    // AcceptLoop checks FStopping under this same lock, so a connection accepted during the stop
    // is closed there and cannot enter the list after it was cleared.
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
    // Closing the sockets wakes every blocked accept and recv.
    closesocket(FListener);
    for (SOCKET client : FClients) closesocket(client);
    FClients.clear();
  }
  FChanged.notify_all();
  // The acceptor goes first because it alone adds to FWorkers; after this join the list no longer
  // changes. FLock must be free by now, since the workers need it to finish.
  FAcceptor.join();
  for (std::thread& worker : FWorkers) worker.join();
}

std::wstring TestHttpServer::Url(const std::string& target) const {
  return L"http://" + std::wstring(FHost.begin(), FHost.end()) + L":" + std::to_wstring(FPort) +
         std::wstring(target.begin(), target.end());
}

void TestHttpServer::Serve(const std::string& target, Response response) {
  std::lock_guard<std::mutex> lock(FLock);
  FResponses[target] = std::move(response);
}

void TestHttpServer::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    ++FReleases;
  }
  FChanged.notify_all();
}

std::vector<TestHttpServer::Request> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRequests;
}

bool TestHttpServer::WasAsked(const std::string& target) const {
  std::lock_guard<std::mutex> lock(FLock);
  return std::any_of(FRequests.begin(), FRequests.end(),
                     [&](const Request& request) { return request.Target == target; });
}

bool TestHttpServer::WaitForRequest(const std::string& target,
                                    std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(FLock);
  // A request recorded before the call counts too, as the condition is tested before the first
  // wait.
  return FChanged.wait_for(lock, timeout, [&] {
    return std::any_of(FRequests.begin(), FRequests.end(),
                       [&](const Request& request) { return request.Target == target; });
  });
}

void TestHttpServer::AcceptLoop() {
  for (;;) {
    SOCKET client = accept(FListener, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(FLock);
    if (client == INVALID_SOCKET || FStopping) {
      if (client != INVALID_SOCKET) closesocket(client);
      return;
    }
    FClients.push_back(client);
    FWorkers.emplace_back([this, client] { Answer(client); });
  }
}

// Waits out a delay or a hold; false when the server stops first.
bool TestHttpServer::WaitForRelease(int delayMs, bool hold) {
  std::unique_lock<std::mutex> lock(FLock);
  if (delayMs > 0)
    FChanged.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return FStopping; });
  // The count is read after the delay, and any later change ends the hold: with 3 read here, the
  // step to 4 frees every answer that is waiting. Releases made earlier do not count.
  const unsigned releases = FReleases;
  if (hold) FChanged.wait(lock, [&] { return FStopping || FReleases != releases; });
  return !FStopping;
}

void TestHttpServer::Answer(SOCKET client) {
  std::string received;
  char buffer[4096];
  size_t end;
  while ((end = received.find("\r\n\r\n")) == std::string::npos) {
    const int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  Request request;
  Response response;
  response.Status = 404;
  response.ContentType = "text/plain";
  response.Body = "not found";
  if (end != std::string::npos) {
    size_t lineEnd = received.find("\r\n");
    const std::string line = received.substr(0, lineEnd);
    const size_t space = line.find(' ');
    request.Method = line.substr(0, space);
    // For "GET /help/ HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
    // characters from 4 on.
    request.Target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    // lineEnd is the line break before the next header. The break after the last header is also
    // the start of the blank line, at end, which stops the loop; a request without headers never
    // enters it.
    while (lineEnd < end) {
      const size_t next = received.find("\r\n", lineEnd + 2);
      const std::string header = received.substr(lineEnd + 2, next - lineEnd - 2);
      const size_t colon = header.find(':');
      if (colon != std::string::npos)
        request.Headers.emplace_back(Trim(header.substr(0, colon)), Trim(header.substr(colon + 1)));
      lineEnd = next;
    }
    const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    request.Body = received.substr(end + 4);
    while (request.Body.size() < length) {
      const int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.Body.append(buffer, static_cast<size_t>(n));
    }
    // The lock ends with this block, before WaitForRelease takes the same mutex, which is not
    // recursive. The response is copied, so a later Serve does not alter an answer under way.
    std::lock_guard<std::mutex> lock(FLock);
    auto found = FResponses.find(request.Target);
    // "/help/index.html?a.htm" falls back to "/help/index.html". Without a query, find gives npos
    // and the same target is looked up again.
    if (found == FResponses.end()) found = FResponses.find(request.Target.substr(0, request.Target.find('?')));
    if (found != FResponses.end()) response = found->second;
    FRequests.push_back(request);
  }
  FChanged.notify_all();

  if (end != std::string::npos && !response.Drop && !response.Reset &&
      WaitForRelease(response.DelayMs, response.Hold)) {
    std::string head = "HTTP/1.1 " + std::to_string(response.Status) + " " + Reason(response.Status) +
                       "\r\nContent-Type: " + response.ContentType +
                       "\r\nContent-Length: " + std::to_string(response.Body.size()) +
                       "\r\nConnection: close\r\n";
    for (const auto& [key, value] : response.Headers) head += key + ": " + value + "\r\n";
    SendAll(client, head + "\r\n" + response.Body);
    shutdown(client, SD_SEND);
  }
  if (response.Reset) {
    // Closing with a zero linger time sends a reset in place of the orderly end.
    const linger abort{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof(abort));
  }
  std::lock_guard<std::mutex> lock(FLock);
  // If the destructor has closed this socket already, it is no longer listed. Closing it again
  // could hit a newer socket that was given the same handle value.
  const auto mine = std::find(FClients.begin(), FClients.end(), client);
  if (mine != FClients.end()) {
    FClients.erase(mine);
    closesocket(client);
  }
}

std::string PercentDecoded(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // "%41" becomes "A". A percent sign with fewer than two characters after it is copied as it
    // stands, and a plus sign stays a plus.
    if (text[i] == '%' && i + 2 < text.size()) {
      plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}
