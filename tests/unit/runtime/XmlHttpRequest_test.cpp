// XMLHttpRequest in the real runtime against loopback servers: the methods, bodies and headers
// that reach the server, redirects, synchronous requests bounded by the script's run, another
// origin (127.0.0.2) reached only where it agrees, asked first where browsers ask; answers read
// by their charset and as the response types make them, against what the reference browser
// gives for the same answers.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;
using TRequests = std::vector<TestHttpServer::Request>;

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The request a server got for method and target; an empty one when none.
TestHttpServer::Request Find(const TRequests& requests, const std::string& method, const std::string& target) {
  for (const auto& request : requests)
    if (request.Method == method && request.Target == target) return request;
  return {};
}

TestHttpServer::Response Answer(int status, const std::string& body,
                                std::vector<std::pair<std::string, std::string>> headers = {}) {
  TestHttpServer::Response response;
  response.Status = status;
  response.ContentType = "text/plain";
  response.Body = body;
  response.Headers = std::move(headers);
  return response;
}

struct TXhrCase {
  const char* Name;
  std::string Script;  // ends by calling report(text)
  const char* Reported;
  // What the servers were asked: the page's own, and the other origin.
  std::function<void(const TRequests& own, const TRequests& other)> Check;
};
}  // namespace

TEST(RuntimeXmlHttpRequest, RequestsReachTheServerAsBrowsersSendThem) {
  const std::string on = "x.onload = x.onerror = function () { report(x.status + ' ' + x.responseText); };";
  const TXhrCase cases[] = {
      {"GET", "var x = new XMLHttpRequest(); x.open('GET', 'data.txt');"
              "x.onload = function () { report(x.status + ' ' + x.statusText + ' ' + x.responseText + ' ' +"
              " x.getResponseHeader('x-extra') + ' ' + /x-extra: 1/.test(x.getAllResponseHeaders())); }; x.send();",
       "200 OK hello 1 true", nullptr},
      {"HEAD", "var x = new XMLHttpRequest(); x.open('HEAD', 'data.txt');" + on + "x.send('ignored');", "200 ",
       [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "HEAD", "/data.txt").Body, ""); }},
      {"POST a string", "var x = new XMLHttpRequest(); x.open('post', 'echo');" + on + "x.send('a=1 \\u00e9');",
       "200 echo", [](const TRequests& own, const TRequests&) {
         const auto sent = Find(own, "POST", "/echo");
         EXPECT_EQ(sent.Body, "a=1 \xC3\xA9");
         EXPECT_EQ(sent.Header("Content-Type"), "text/plain;charset=UTF-8");
       }},
      {"PUT with its own type", "var x = new XMLHttpRequest(); x.open('PUT', 'echo');" + on +
                                    "x.setRequestHeader('Content-Type', 'application/json'); x.send('{}');",
       "200 echo", [](const TRequests& own, const TRequests&) {
         const auto sent = Find(own, "PUT", "/echo");
         EXPECT_EQ(sent.Body, "{}");
         EXPECT_EQ(sent.Header("Content-Type"), "application/json");
       }},
      {"DELETE, OPTIONS and another method as written",
       "var n = 0; ['delete', 'Options', 'patch'].forEach(function (m) { var x = new XMLHttpRequest(); x.open(m, 'echo');"
       " x.onload = function () { if (++n === 3) report('done'); }; x.send(); });",
       "done", [](const TRequests& own, const TRequests&) {
         for (const char* method : {"DELETE", "OPTIONS", "patch"}) EXPECT_EQ(Find(own, method, "/echo").Method, method);
       }},
      {"forbidden methods throw, forbidden headers are dropped",
       "var names = []; ['TRACE', 'connect', 'track'].forEach(function (m) { try { new XMLHttpRequest().open(m, 'echo'); }"
       " catch (e) { names.push(e.name); } });"
       "var x = new XMLHttpRequest(); x.open('GET', 'echo');"
       "['Cookie', 'Referer', 'Sec-Test', 'Proxy-Test', 'Content-Length', 'X-HTTP-Method-Override'].forEach(function (h) {"
       " x.setRequestHeader(h, h === 'X-HTTP-Method-Override' ? 'TRACE' : '1'); });"
       "x.setRequestHeader('X-Ok', '1'); x.setRequestHeader('x-ok', '2');"
       "try { x.setRequestHeader('Bad Name', '1'); } catch (e) { names.push(e.name); }"
       "x.onload = function () { report(names.join(' ')); }; x.send();",
       "SecurityError SecurityError SecurityError SyntaxError", [](const TRequests& own, const TRequests&) {
         const auto sent = Find(own, "GET", "/echo");
         EXPECT_EQ(sent.Header("X-Ok"), "1, 2");
         for (const char* header : {"Cookie", "Referer", "Sec-Test", "Proxy-Test", "X-HTTP-Method-Override"})
           EXPECT_EQ(sent.Header(header), "") << header;
       }},
      {"303 turns a POST into a GET", "var x = new XMLHttpRequest(); x.open('POST', 'see-other');"
                                      "x.onload = function () { report(x.status + ' ' + x.responseText + ' ' + x.responseURL.slice(-9)); };"
                                      "x.send('body');",
       "200 hello /data.txt", [](const TRequests& own, const TRequests&) {
         EXPECT_EQ(Find(own, "GET", "/data.txt").Target, "/data.txt");
         EXPECT_EQ(Find(own, "GET", "/data.txt").Body, "");
       }},
      {"307 repeats the POST", "var x = new XMLHttpRequest(); x.open('POST', 'temporary');" + on + "x.send('again');",
       "200 echo", [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "POST", "/echo").Body, "again"); }},
      {"a body over the bound is not sent",
       "var body = 'a'; for (var i = 0; i < 24; i++) body += body; body += 'a';"
       "var x = new XMLHttpRequest(); x.open('POST', 'echo');" + on + "x.send(body);",
       "0 ", [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "POST", "/echo").Method, ""); }},
      {"synchronous", "var x = new XMLHttpRequest(); x.open('GET', 'data.txt', false); x.send();"
                      "report(x.readyState + ' ' + x.status + ' ' + x.responseText);",
       "4 200 hello", nullptr},
      {"synchronous past the script's time fails as a network error, in time",
       "var x = new XMLHttpRequest(), start = Date.now(), events = 0; x.open('GET', 'slow', false);"
       "x.onreadystatechange = function () { events++; };"
       "try { x.send(); report('sent'); } catch (e) { report(e.name + ' ' + x.status + ' ' + x.readyState + ' ' + events + ' ' + (Date.now() - start < 400)); }",
       "NetworkError 0 4 0 true", nullptr},
      {"another origin that allows it", "var x = new XMLHttpRequest(); x.open('GET', OTHER + '/open');" + on + "x.send();",
       "200 open", [](const TRequests&, const TRequests& other) {
         EXPECT_NE(Find(other, "GET", "/open").Header("Origin"), "");
       }},
      {"another origin that does not", "var x = new XMLHttpRequest(); x.open('GET', OTHER + '/closed');" + on + "x.send();",
       "0 ", nullptr},
      {"a preflight that agrees", "var x = new XMLHttpRequest(); x.open('PUT', OTHER + '/agrees');" + on +
                                      "x.setRequestHeader('X-Custom', '1'); x.send('data');",
       "200 agreed", [](const TRequests&, const TRequests& other) {
         const auto asked = Find(other, "OPTIONS", "/agrees");
         EXPECT_EQ(asked.Header("Access-Control-Request-Method"), "PUT");
         EXPECT_EQ(asked.Header("Access-Control-Request-Headers"), "x-custom");
         EXPECT_EQ(Find(other, "PUT", "/agrees").Body, "data");
       }},
      {"a simple request redirected to another origin that allows it",
       "var x = new XMLHttpRequest(); x.open('GET', 'to-other?open');" + on + "x.send();", "200 open", nullptr},
      {"a request that needs agreement is not redirected to another origin",
       "var x = new XMLHttpRequest(); x.open('PUT', 'to-other?agrees');" + on + "x.send('data');",
       "0 ", [](const TRequests& own, const TRequests& other) {
         EXPECT_EQ(Find(own, "PUT", "/to-other?agrees").Body, "data");
         EXPECT_TRUE(other.empty());
       }},
      {"a preflight that does not agree", "var x = new XMLHttpRequest(); x.open('DELETE', OTHER + '/open');" + on + "x.send();",
       "0 ", [](const TRequests&, const TRequests& other) {
         EXPECT_EQ(Find(other, "OPTIONS", "/open").Method, "OPTIONS");
         EXPECT_EQ(Find(other, "DELETE", "/open").Method, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestHttpServer site, other("127.0.0.2");
    site.Serve("/data.txt", Answer(200, "hello", {{"X-Extra", "1"}}));
    site.Serve("/echo", Answer(200, "echo"));
    site.Serve("/see-other", Answer(303, "", {{"Location", "/data.txt"}}));
    site.Serve("/temporary", Answer(307, "", {{"Location", "/echo"}}));
    TestHttpServer::Response slow = Answer(200, "late");
    slow.DelayMs = 3000;
    site.Serve("/slow", slow);
    site.Serve("/report", Html("reported"));
    for (const char* to : {"open", "agrees"})
      site.Serve(std::string("/to-other?") + to, Answer(307, "", {{"Location", Narrow(other.Url(std::string("/") + to))}}));
    other.Serve("/open", Answer(200, "open", {{"Access-Control-Allow-Origin", "*"}}));
    other.Serve("/closed", Answer(200, "secret"));
    other.Serve("/agrees", Answer(200, "agreed", {{"Access-Control-Allow-Origin", Narrow(site.Url(""))},
                                                  {"Access-Control-Allow-Methods", "GET, PUT"},
                                                  {"Access-Control-Allow-Headers", "X-Custom"}}));
    const std::string page = "var OTHER = '" + Narrow(other.Url("")) + "';"
                             "function report(text) { location.href = '/report?' + encodeURIComponent(text); }" + c.Script;
    site.Serve("/page.html", Html("<script>" + page + "</script>"));
    RecordingClient client;
    TestBrowser browser(client);
    browser.Load(site.Url("/page.html"));
    std::string reported;
    EXPECT_TRUE(Pump([&] {
      for (const auto& request : site.Requests())
        if (request.Target.rfind("/report?", 0) == 0) reported = PercentDecoded(request.Target.substr(8));
      return !reported.empty();
    }));
    EXPECT_EQ(reported, c.Reported);
    if (c.Check) c.Check(site.Requests(), other.Requests());
  }
}

namespace {
TestHttpServer::Response Typed(const std::string& type, const std::string& body) {
  TestHttpServer::Response response = Answer(200, body);
  response.ContentType = type;
  return response;
}

// The page's script runs jobs one after another, each calling next() when done and leaving its
// answer in out[name]; every answer comes back with the name, non-ASCII characters as \uXXXX.
std::map<std::string, std::string> RunJobs(TestHttpServer& site, const std::string& jobs) {
  const std::string script = R"(
    function esc(s) { return String(s).replace(/[^\x20-\x7e]/g, function (c) { return '\\u' + ('000' + c.charCodeAt(0).toString(16)).slice(-4); }); }
    var out = {}, jobs = [];
    function get(path, setUp, then) {
      var x = new XMLHttpRequest(), seen = []; x.open('GET', path); if (setUp) setUp(x);
      x.onreadystatechange = function () { if (x.readyState === 2 || x.readyState === 3) { try { seen.push(x.readyState + ':' + String(x.response)); } catch (e) { seen.push(e.name); } } };
      x.onload = function () { then(x, seen); }; x.onerror = function () { then(null, seen); }; x.send(); }
    function job(name, path, setUp, show) {
      jobs.push(function (next) { get(path, setUp, function (x, seen) { try { out[name] = esc(show(x, seen)); } catch (e) { out[name] = 'threw ' + e.name; } next(); }); });
    }
    function run() {
      var next = jobs.shift();
      if (next) return next(run);
      var lines = []; for (var name in out) lines.push(name + '=' + out[name]);
      var x = new XMLHttpRequest(); x.open('POST', '/report'); x.send(lines.join('\n'));
    }
  )" + jobs + "\nrun();";
  site.Serve("/report", Answer(200, ""));
  site.Serve("/page.html", Html("<script>" + script + "</script>"));
  RecordingClient client;
  TestBrowser browser(client);
  browser.Load(site.Url("/page.html"));
  std::map<std::string, std::string> results;
  EXPECT_TRUE(Pump([&] {
    for (const auto& request : site.Requests())
      if (request.Method == "POST" && request.Target == "/report") {
        for (size_t start = 0; start <= request.Body.size();) {
          size_t end = request.Body.find('\n', start);
          if (end == std::string::npos) end = request.Body.size();
          const std::string line = request.Body.substr(start, end - start);
          const size_t equals = line.find('=');
          if (equals != std::string::npos) results[line.substr(0, equals)] = line.substr(equals + 1);
          start = end + 1;
        }
        return true;
      }
    return false;
  }));
  return results;
}

struct TAnswerCase {
  const char* Name;
  const char* Type;  // the answer's Content-Type
  std::string Body;
  const char* Job;   // the script's setUp and show for job(name, path, setUp, show)
  const char* Expected;
};

void CheckAnswers(const std::vector<TAnswerCase>& cases) {
  TestHttpServer site;
  std::string jobs;
  for (const auto& c : cases) {
    site.Serve(std::string("/") + c.Name, Typed(c.Type, c.Body));
    jobs += std::string("job('") + c.Name + "', '/" + c.Name + "', " + c.Job + ");\n";
  }
  const auto results = RunJobs(site, jobs);
  for (const auto& c : cases) {
    const auto found = results.find(c.Name);
    EXPECT_EQ(found == results.end() ? "(no answer)" : found->second, c.Expected) << c.Name;
  }
}

constexpr const char* kText = "null, function (x) { return x.responseText + ' xml=' + (x.responseXML ? 'doc' : 'null'); }";
}  // namespace

// responseText by the answer's charset as the Encoding standard maps its labels, a byte order
// mark first; an XML answer by its declaration; overrideMimeType's charset and type instead.
TEST(RuntimeXmlHttpRequest, AnswersAreReadByTheirCharset) {
  const std::string latin = "caf\xE9 \x80";
  CheckAnswers({
      {"latin1", "text/plain; charset=iso-8859-1", latin, kText, "caf\\u00e9 \\u20ac xml=null"},
      {"ascii", "text/plain; charset=US-ASCII", "\x93q\x94", kText, "\\u201cq\\u201d xml=null"},
      {"quoted", "text/plain; charset=\"latin1\"", "\xE9", kText, "\\u00e9 xml=null"},
      {"utf8", "text/plain", "caf\xC3\xA9", kText, "caf\\u00e9 xml=null"},
      {"unknown-label", "text/plain; charset=bogus", "caf\xC3\xA9", kText, "caf\\u00e9 xml=null"},
      // One replacement for a bad byte, one for a sequence cut short.
      {"bad-utf8", "text/plain; charset=utf-8", "a\xFF" "b\xE2\x82" "c", kText, "a\\ufffdb\\ufffdc xml=null"},
      {"bom-outranks-header", "text/plain; charset=iso-8859-1", "\xEF\xBB\xBF" "caf\xC3\xA9", kText, "caf\\u00e9 xml=null"},
      {"utf16le-bom", "text/plain", std::string("\xFF\xFEh\0i\0", 6), kText, "hi xml=null"},
      {"utf16be-bom", "text/plain; charset=iso-8859-1", std::string("\xFE\xFF\0h\0i", 6), kText, "hi xml=null"},
      {"utf16-label", "text/plain; charset=utf-16", std::string("h\0i\0", 4), kText, "hi xml=null"},
      {"shift-jis", "text/plain; charset=shift_jis", "\x93\xFA\x96\x7B", kText, "\\u65e5\\u672c xml=null"},
      {"windows-1251", "text/plain; charset=windows-1251", "\xCF\xF0\xE8", kText, "\\u041f\\u0440\\u0438 xml=null"},
      // Text as it came: no newline or NUL made anything else.
      {"as-it-came", "text/plain", std::string("a\r\nb\rc\0d", 8), kText, "a\\u000d\\u000ab\\u000dc\\u0000d xml=null"},
      // An HTML answer's text does not read its <meta>; an XML one's declaration names its encoding.
      {"html-meta", "text/html", "<title>t\xE9</title><meta charset=windows-1252>", kText,
       "<title>t\\ufffd</title><meta charset=windows-1252> xml=null"},
      {"xml-declaration", "text/xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", kText,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\\u00e9</a> xml=doc"},
      {"x-user-defined", "application/octet-stream", std::string("\0\x7F\x80\xFF", 4),
       "function (x) { x.overrideMimeType('text/plain; charset=x-user-defined'); }, function (x) {"
       " var t = x.responseText, low = []; for (var i = 0; i < t.length; i++) low.push(t.charCodeAt(i) & 0xFF); return t + ' ' + low; }",
       "\\u0000\\u007f\\uf780\\uf7ff 0,127,128,255"},
      {"override-charset", "text/plain; charset=utf-8", "\xC3\xA9", "function (x) { x.overrideMimeType('text/plain; charset=windows-1252'); },"
       " function (x) { return x.responseText; }", "\\u00c3\\u00a9"},
      {"override-without-charset", "text/plain; charset=iso-8859-1", latin,
       "function (x) { x.overrideMimeType('text/plain'); }, function (x) { return x.responseText; }", "caf\\u00e9 \\u20ac"},
      {"override-to-xml", "text/plain", "<a><b>x</b></a>", "function (x) { x.overrideMimeType('application/xml'); },"
       " function (x) { return x.responseXML.getElementsByTagName('b')[0].textContent; }", "x"},
      {"override-to-html", "text/plain", "<p>x", "function (x) { x.overrideMimeType('text/html'); }, function (x) { return String(x.responseXML); }",
       "null"},
      {"override-no-type", "text/plain; charset=iso-8859-1", latin, "function (x) { x.overrideMimeType('bogus'); },"
       " function (x) { return x.responseText + ' ' + x.responseXML; }", "caf\\u00e9 \\u20ac null"},
      {"override-when-in", "text/plain", "x", "null, function (x) { try { x.overrideMimeType('text/xml'); } catch (e) { return e.name; } }",
       "InvalidStateError"},
  });
}
