// XMLHttpRequest in the real runtime against loopback servers: the methods, bodies and headers
// that reach the server, redirects, synchronous requests bounded by the script's run, another
// origin (127.0.0.2) reached only where it agrees, asked first where browsers ask; answers read
// by their charset and as the response types make them, against what the reference browser
// gives for the same answers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;
using TRequests = std::vector<TestHttpServer::Request>;

// The request a server got for method and target; an empty one when none.
TestHttpServer::Request Find(const TRequests& requests, const std::string& method, const std::string& target) {
  // The first match in arrival order wins, and the target is compared whole, query included:
  // "/echo?form" and "/echo" are different targets here. The method is compared by case, which the
  // check of "patch" relies on.
  for (const auto& request : requests)
    if (request.Method == method && request.Target == target) return request;
  // With nothing found the Method is empty too, so a check that a request was not sent compares
  // Method with "", as the case of the body over the bound does.
  return {};
}

// Builds a plain-text answer whose type names no charset. Callers that need another type go
// through Typed, which replaces it afterwards.
TestHttpServer::Response Answer(int status, const std::string& body,
                                std::vector<std::pair<std::string, std::string>> headers = {}) {
  TestHttpServer::Response response;
  response.Status = status;
  response.ContentType = "text/plain";
  response.Body = body;
  response.Headers = std::move(headers);
  return response;
}

// One script and what should come of it. The script runs in a page that has already defined OTHER
// and report(), against two servers made for this case alone. Check may be null when the reported
// text says enough.
struct TXhrCase {
  const char* Name;
  std::string Script;  // ends by calling report(text)
  // Compared with the decoded report. It can't be empty, because the wait in the loop below takes
  // an empty text for no report yet.
  const char* Reported;
  // What the servers were asked: the page's own, and the other origin.
  std::function<void(const TRequests& own, const TRequests& other)> Check;
};
}  // namespace

TEST(RuntimeXmlHttpRequest, RequestsReachTheServerAsBrowsersSendThem) {
  // One handler for success and failure, so a request that fails reports "0 " at once instead of
  // leaving the test to wait. It reads the variable x, so a script that uses it has to give its
  // request that name.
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
         // A type set by the script replaces the default for strings, and no charset is added to
         // one that has none. The "charset" body further down shows the other half: a charset that
         // is there is rewritten.
         const auto sent = Find(own, "PUT", "/echo");
         EXPECT_EQ(sent.Body, "{}");
         EXPECT_EQ(sent.Header("Content-Type"), "application/json");
       }},
      {"DELETE, OPTIONS and another method as written",
       "var n = 0; ['delete', 'Options', 'patch'].forEach(function (m) { var x = new XMLHttpRequest(); x.open(m, 'echo');"
       " x.onload = function () { if (++n === 3) report('done'); }; x.send(); });",
       "done", [](const TRequests& own, const TRequests&) {
         // 'delete' and 'Options' arrive in capitals, but 'patch' stays in small letters, since it
         // is not among the methods that browsers normalize. The three requests are in flight
         // together, so the script counts the answers and reports at the third.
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
         // The same header set twice, in different case, is joined into one value in the order of
         // the calls: "1" and then "2" give "1, 2".
         const auto sent = Find(own, "GET", "/echo");
         EXPECT_EQ(sent.Header("X-Ok"), "1, 2");
         // The script sets these outside its try blocks, so a throw would end it before report()
         // and the case would get no answer: they have to be dropped silently.
         // X-HTTP-Method-Override is dropped for its value, TRACE, one of the methods that open()
         // refuses above.
         for (const char* header : {"Cookie", "Referer", "Sec-Test", "Proxy-Test", "X-HTTP-Method-Override"})
           EXPECT_EQ(sent.Header(header), "") << header;
       }},
      {"bodies of each kind with their types",
       "var bodies = {buffer: new Uint8Array([0, 255, 65]).buffer, view: new Uint8Array([1, 2, 3, 4]).subarray(1, 3),"
       " blob: new Blob(['a\\u00e9', new Uint8Array([255])], {type: 'Text/Plain'}), untyped: new Blob(['x']), number: 42,"
       " document: (function () { var d = document.implementation.createHTMLDocument('t'); d.body.innerHTML = '<p>\\u00e9</p>'; return d; })(),"
       " form: (function () { var f = new FormData(document.getElementById('form')); f.append('b\\n\\\"', 'x\\ny'); return f; })()};"
       "var names = Object.keys(bodies).concat(['charset']);"
       "(function next() { var name = names.shift(); if (!name) return report('sent');"
       " var x = new XMLHttpRequest(); x.open('POST', 'echo?' + name);"
       " if (name === 'charset') x.setRequestHeader('Content-Type', 'text/plain; charset=iso-8859-1');"
       " x.onload = next; x.send(name === 'charset' ? 'caf\\u00e9' : bodies[name]); })();",
       "sent", [](const TRequests& own, const TRequests&) {
         // The expected bytes follow from the script: subarray(1, 3) of 1, 2, 3, 4 sends 02 03 and
         // not the whole buffer; the blob's text part goes as UTF-8 (61 C3 A9) before its raw FF,
         // and its type in small letters; the number is sent as the string "42". Buffers, views
         // and untyped blobs go without a Content-Type, which reads here as "".
         const struct {
           const char* Name;
           const char* Type;
           // A std::string, since the buffer's first byte is NUL and a plain C string would end
           // there. Its literal is also split before the "A", which would otherwise be read as one
           // more hex digit of \xFF.
           std::string Body;
         } sent[] = {
             {"buffer", "", std::string("\0\xFF" "A", 3)},
             {"view", "", "\x02\x03"},
             {"blob", "text/plain", "a\xC3\xA9\xFF"},
             {"untyped", "", "x"},
             {"number", "text/plain;charset=UTF-8", "42"},
             {"document", "text/html;charset=UTF-8",
              "<!DOCTYPE html><html><head><title>t</title></head><body><p>\xC3\xA9</p></body></html>"},
             // The page's type keeps its form; the charset is the one the text goes in.
             {"charset", "text/plain; charset=UTF-8", "caf\xC3\xA9"},
         };
         for (const auto& body : sent) {
           // The query carries the body's name, which is how one request is told from the others
           // on the same path.
           const auto request = Find(own, "POST", std::string("/echo?") + body.Name);
           EXPECT_EQ(request.Header("Content-Type"), body.Type) << body.Name;
           EXPECT_EQ(request.Body, body.Body) << body.Name;
         }
         // The form's own controls, then what the script added, as multipart/form-data.
         const auto form = Find(own, "POST", "/echo?form");
         // The boundary is the runtime's own choice, so it is taken from the header and the
         // expected body is built around it.
         const std::string type = form.Header("Content-Type"), prefix = "multipart/form-data; boundary=";
         // Stops this check when the type is something else: substr below throws if the type is
         // shorter than the prefix.
         ASSERT_EQ(type.substr(0, prefix.size()), prefix);
         // In the body each delimiter is the header's boundary with two dashes in front; the last
         // one has two more behind it.
         const std::string boundary = "--" + type.substr(prefix.size());
         // The disabled control "none" is left out. In a name, the newline and the quote are
         // escaped, so b, newline, quote becomes b%0D%0A%22; in a value the newline is only
         // normalized, so "x\ny" is sent as x, CR LF, y.
         EXPECT_EQ(form.Body, boundary + "\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\nfind me\r\n" + boundary +
                                  "\r\nContent-Disposition: form-data; name=\"b%0D%0A%22\"\r\n\r\nx\r\ny\r\n" + boundary + "--\r\n");
       }},
      {"303 turns a POST into a GET", "var x = new XMLHttpRequest(); x.open('POST', 'see-other');"
                                      "x.onload = function () { report(x.status + ' ' + x.responseText + ' ' + x.responseURL.slice(-9)); };"
                                      "x.send('body');",
       "200 hello /data.txt", [](const TRequests& own, const TRequests&) {
         // The redirect is followed with GET and without the POST's body. The script checks the
         // final address as well: the last nine characters of responseURL are exactly "/data.txt".
         EXPECT_EQ(Find(own, "GET", "/data.txt").Target, "/data.txt");
         EXPECT_EQ(Find(own, "GET", "/data.txt").Body, "");
       }},
      {"307 repeats the POST", "var x = new XMLHttpRequest(); x.open('POST', 'temporary');" + on + "x.send('again');",
       "200 echo", [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "POST", "/echo").Body, "again"); }},
      {"a body over the bound is not sent",
       "var body = 'a'; for (var i = 0; i < 24; i++) body += body; body += 'a';"
       "var x = new XMLHttpRequest(); x.open('POST', 'echo');" + on + "x.send(body);",
       "0 ", [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "POST", "/echo").Method, ""); }},
      {"a timer that an answer's handler sets runs", "var x = new XMLHttpRequest(); x.open('GET', 'data.txt');"
                                                     "x.onload = function () { setTimeout(function () { report('timer ' + x.responseText); }, 0); }; x.send();",
       "timer hello", nullptr},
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
         // Asks only that an Origin was sent, whatever its value, because the site's port is not
         // known to the table.
         EXPECT_NE(Find(other, "GET", "/open").Header("Origin"), "");
       }},
      {"another origin that does not", "var x = new XMLHttpRequest(); x.open('GET', OTHER + '/closed');" + on + "x.send();",
       "0 ", nullptr},
      {"a preflight that agrees", "var x = new XMLHttpRequest(); x.open('PUT', OTHER + '/agrees');" + on +
                                      "x.setRequestHeader('X-Custom', '1'); x.send('data');",
       "200 agreed", [](const TRequests&, const TRequests& other) {
         // Both the PUT and the custom header call for a preflight. It lists the header name in
         // small letters, although the script wrote X-Custom, and the PUT with its body follows
         // once the answer allows both.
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
         // The PUT reaches its own origin with its body and is answered by the redirect; from
         // there the other server gets nothing at all, not even an OPTIONS.
         EXPECT_EQ(Find(own, "PUT", "/to-other?agrees").Body, "data");
         EXPECT_TRUE(other.empty());
       }},
      {"a preflight that does not agree", "var x = new XMLHttpRequest(); x.open('DELETE', OTHER + '/open');" + on + "x.send();",
       "0 ", [](const TRequests&, const TRequests& other) {
         // The preflight is sent and the DELETE is not. /open does answer with
         // Access-Control-Allow-Origin, but names no methods, and DELETE has to be named.
         EXPECT_EQ(Find(other, "OPTIONS", "/open").Method, "OPTIONS");
         EXPECT_EQ(Find(other, "DELETE", "/open").Method, "");
       }},
  };
  // Servers, client and browser are made anew for each case, so the request lists passed to Check
  // hold nothing from the case before.
  for (const auto& c : cases) {
    // Puts the case's name on failures in the rest of the loop body, those inside the Check
    // functions included, which don't name the case themselves.
    SCOPED_TRACE(c.Name);
    // Declared before the browser and so destroyed after it: the page can't outlive the servers it
    // talks to.
    TestHttpServer site, other("127.0.0.2");
    // The GET case asks for this header as 'x-extra', so it also covers lookup without regard to
    // case and the small letters of getAllResponseHeaders.
    site.Serve("/data.txt", Answer(200, "hello", {{"X-Extra", "1"}}));
    site.Serve("/echo", Answer(200, "echo"));
    site.Serve("/see-other", Answer(303, "", {{"Location", "/data.txt"}}));
    site.Serve("/temporary", Answer(307, "", {{"Location", "/echo"}}));
    TestHttpServer::Response slow = Answer(200, "late");
    // Far longer than the 400 ms the synchronous case allows between start and exception, so a
    // send() that waited for the answer would report false. That case also expects no
    // readystatechange event, though readyState ends at 4.
    slow.DelayMs = 3000;
    site.Serve("/slow", slow);
    site.Serve("/report", Html("reported"));
    // The two redirects differ only in their query, so each is served under its full target. A 307
    // keeps the method, so the PUT is still a PUT when the other origin comes into play.
    for (const char* to : {"open", "agrees"})
      site.Serve(std::string("/to-other?") + to, Answer(307, "", {{"Location", Narrow(other.Url(std::string("/") + to))}}));
    other.Serve("/open", Answer(200, "open", {{"Access-Control-Allow-Origin", "*"}}));
    // Gives no permission, so the script sees status 0 and an empty text, not this body.
    other.Serve("/closed", Answer(200, "secret"));
    // Names the site's exact origin in place of "*", and the one method and header that the
    // agreeing preflight asks for. The GET in the list is not used by a case.
    other.Serve("/agrees", Answer(200, "agreed", {{"Access-Control-Allow-Origin", Narrow(site.Url(""))},
                                                  {"Access-Control-Allow-Methods", "GET, PUT"},
                                                  {"Access-Control-Allow-Headers", "X-Custom"}}));
    // OTHER and report() come before the case's script, which uses both. The report is a
    // navigation and not another XMLHttpRequest, so it doesn't lean on what is under test; the
    // text is encoded because it travels in the query.
    const std::string page = "var OTHER = '" + Narrow(other.Url("")) + "';"
                             "function report(text) { location.href = '/report?' + encodeURIComponent(text); }" + c.Script;
    // The form stands before the script, so it is already parsed when the script looks it up by
    // id. A case's script must not contain a closing script tag, which would end the element
    // early.
    site.Serve("/page.html", Html("<form id=form><input name=q value='find me'><input name=none disabled value=1></form>"
                                  "<script>" + page + "</script>"));
    // The client comes before the browser built from it; destruction runs the other way round, so
    // the browser goes first.
    RecordingClient client;
    TestBrowser browser(client);
    browser.Load(site.Url("/page.html"));
    std::string reported;
    // The condition is tried again while the page runs and stores the report as a side effect.
    // EXPECT lets the test go on when nothing came, so the comparison below still fails under the
    // case's name.
    EXPECT_TRUE(Pump([&] {
      // Matches the prefix at the start of the target only. "/report?" is 8 characters long, hence
      // substr(8) for the encoded text.
      for (const auto& request : site.Requests())
        if (request.Target.rfind("/report?", 0) == 0) reported = PercentDecoded(request.Target.substr(8));
      return !reported.empty();
    }));
    EXPECT_EQ(reported, c.Reported);
    // The request lists are read after the report, by when the requests the script waited for have
    // been received.
    if (c.Check) c.Check(site.Requests(), other.Requests());
  }
}

namespace {
// The type goes out as given, charset parameter and quotes included, so that a test can serve odd
// labels.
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
    // A script error ends the jobs, and is the answer.
    window.onerror = function (message) { out.error = message; jobs = []; run(); };
    function run() {
      var next = jobs.shift();
      if (next) return next(run);
      var lines = []; for (var name in out) lines.push(name + '=' + out[name]);
      var x = new XMLHttpRequest(); x.open('POST', '/report'); x.send(lines.join('\n'));
    }
  )" + jobs + "\nrun();";
  // The page posts its report here once the jobs list is empty; the test reads the request's body,
  // and the answer's content doesn't matter.
  site.Serve("/report", Answer(200, ""));
  // The jobs are pushed while the script is read, and run() at its end starts the first one. As
  // the script sits inside the page's markup, job text must not contain a closing script tag.
  site.Serve("/page.html", Html("<script>" + script + "</script>"));
  RecordingClient client;
  TestBrowser browser(client);
  browser.Load(site.Url("/page.html"));
  std::map<std::string, std::string> results;
  // Parsing happens inside the condition, at the first POST to /report; until then it returns
  // false and the wait goes on.
  EXPECT_TRUE(Pump([&] {
    for (const auto& request : site.Requests())
      if (request.Method == "POST" && request.Target == "/report") {
        // For "a=1\nb=2", 7 characters, the lines are 0 to 3 and 4 to 7; start then becomes 8,
        // past the size, and the loop ends. The <= lets an empty body through as one empty line,
        // which the test for '=' skips.
        for (size_t start = 0; start <= request.Body.size();) {
          size_t end = request.Body.find('\n', start);
          if (end == std::string::npos) end = request.Body.size();
          const std::string line = request.Body.substr(start, end - start);
          // Splits at the first '=', so a value may hold more of them, as "xml=null" does, but a
          // job's name may not.
          const size_t equals = line.find('=');
          if (equals != std::string::npos) results[line.substr(0, equals)] = line.substr(equals + 1);
          start = end + 1;
        }
        return true;
      }
    return false;
  }));
  // Empty when no report came. The callers compare against their expectations, so this shows as
  // missing answers.
  return results;
}

// One answer to serve and how the page shows it. Name serves as path, as job name and as key of
// the result, so it must be unique within a table and free of quotes and '='.
struct TAnswerCase {
  const char* Name;
  const char* Type;  // the answer's Content-Type
  // A std::string, as several bodies contain NUL bytes; those are built with an explicit length,
  // for example 6 for a UTF-16 mark and two characters.
  std::string Body;
  const char* Job;   // the script's setUp and show for job(name, path, setUp, show)
  // In the form esc() gives it: a backslash, u and four hex digits for what is not printable
  // ASCII.
  const char* Expected;
};

// Serves the whole table from one server and runs it in one page, one request after another, so a
// table costs a single page load. Answers are matched by name, not by order.
void CheckAnswers(const std::vector<TAnswerCase>& cases) {
  TestHttpServer site;
  std::string jobs;
  for (const auto& c : cases) {
    site.Serve(std::string("/") + c.Name, Typed(c.Type, c.Body));
    // Job is pasted in without quotes because it is two arguments of script source, setUp and
    // show.
    jobs += std::string("job('") + c.Name + "', '/" + c.Name + "', " + c.Job + ");\n";
  }
  const auto results = RunJobs(site, jobs);
  for (const auto& c : cases) {
    // A job that left no answer is compared as "(no answer)", so the failure names that case and
    // the others are still checked.
    const auto found = results.find(c.Name);
    EXPECT_EQ(found == results.end() ? "(no answer)" : found->second, c.Expected) << c.Name;
  }
}

// Leaves the request as it is and shows the text together with whether responseXML made a
// document, so most charset cases also check that plain text yields none.
constexpr const char* kText = "null, function (x) { return x.responseText + ' xml=' + (x.responseXML ? 'doc' : 'null'); }";
}  // namespace

// responseText by the answer's charset as the Encoding standard maps its labels, a byte order
// mark first; an XML answer by its declaration; overrideMimeType's charset and type instead.
TEST(RuntimeXmlHttpRequest, AnswersAreReadByTheirCharset) {
  const std::string latin = "caf\xE9 \x80";
  // In the utf8 case F0 9F 98 80 is one character beyond the 16-bit range, so the script sees the
  // pair d83d de00. x-user-defined maps bytes from 80 up to F780 and on: 80 becomes f780, and &
  // 0xFF gives back 128, which is how scripts read binary data as text. override-when-in calls
  // overrideMimeType from show, when the answer is complete, and so gets the exception.
  CheckAnswers({
      {"latin1", "text/plain; charset=iso-8859-1", latin, kText, "caf\\u00e9 \\u20ac xml=null"},
      {"ascii", "text/plain; charset=US-ASCII", "\x93q\x94", kText, "\\u201cq\\u201d xml=null"},
      {"quoted", "text/plain; charset=\"latin1\"", "\xE9", kText, "\\u00e9 xml=null"},
      {"utf8", "text/plain", "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80!", kText, "caf\\u00e9 \\u20ac\\ud83d\\ude00! xml=null"},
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

// Each response type as the reference browser makes it: null until the answer is all in, the
// same object on every read, responseText and responseXML refused where they do not apply, a
// document parsed with its scripts not run.
TEST(RuntimeXmlHttpRequest, ResponseTypesMakeWhatTheyName) {
  // The script in it would set a global named ran on its parent; the document case looks for that
  // global in the requesting page and expects it undefined.
  const std::string page = "<!DOCTYPE html><title>T</title><script>parent.ran = 1</script><p id=p>caf\xC3\xA9</p>";
  // In the expected texts [2:null,3:null] is what get() saw of response before the end. The json
  // case is served as iso-8859-1 yet read as UTF-8, its byte order mark dropped. An unknown
  // responseType is ignored without an exception and leaves the empty default. The synchronous
  // job's outer request only gets it started: its show function opens a second, blocking one to
  // the same path and collects the two exceptions there.
  CheckAnswers({
      {"arraybuffer", "application/octet-stream", std::string("\0\x7F\x80\xFF", 4),
       "function (x) { x.responseType = 'arraybuffer'; }, function (x, seen) { var r = x.response, t, m;"
       " try { t = x.responseText; } catch (e) { t = e.name; } try { m = x.responseXML; } catch (e) { m = e.name; }"
       " return (r instanceof ArrayBuffer) + ' ' + r.byteLength + ' ' + Array.prototype.join.call(new Uint8Array(r)) + ' ' +"
       " (x.response === r) + ' ' + t + ' ' + m + ' [' + seen + ']'; }",
       "true 4 0,127,128,255 true InvalidStateError InvalidStateError [2:null,3:null]"},
      {"blob", "text/plain; charset=UTF-8", "hello",
       "function (x) { x.responseType = 'blob'; }, function (x, seen) { var b = x.response;"
       " return (b instanceof Blob) + ' ' + b.size + ' ' + b.type + ' ' + b.slice(1, 3).size + ' ' + b.slice(-2, undefined, 'x/Y').type +"
       " ' ' + (x.response === b) + ' [' + seen + ']'; }",
       "true 5 text/plain 2 x/y true [2:null,3:null]"},
      {"blob-overridden", "text/plain", "x", "function (x) { x.responseType = 'blob'; x.overrideMimeType('bogus'); },"
       " function (x) { return x.response.type; }", "application/octet-stream"},
      {"document", "text/html; charset=utf-8", page,
       "function (x) { x.responseType = 'document'; }, function (x, seen) { var d = x.response;"
       " return d.title + ' ' + d.getElementById('p').textContent + ' ' + (window.ran === undefined) + ' ' + (x.responseXML === d) +"
       " ' ' + (d !== document) + ' [' + seen + ']'; }",
       "T caf\\u00e9 true true true [2:null,3:null]"},
      // A document's own <meta> names its charset; UTF-16 named there reads as UTF-8.
      {"document-meta", "text/html", "<meta charset=\"windows-1252\"><title>t\xE9</title>",
       "function (x) { x.responseType = 'document'; }, function (x) { return x.response.title; }", "t\\u00e9"},
      {"document-meta-utf16", "text/html", "<meta charset=\"utf-16\"><p>\xC3\xA9",
       "function (x) { x.responseType = 'document'; }, function (x) { return x.response.body.textContent; }", "\\u00e9"},
      {"document-of-text", "text/plain", "<p>x", "function (x) { x.responseType = 'document'; }, function (x) { return String(x.response); }",
       "null"},
      // An HTML answer is a document only when asked for: responseXML stays null.
      {"html-as-text", "text/html", "<p>x", kText, "<p>x xml=null"},
      {"xhtml", "application/xhtml+xml",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>X</title></head><body><p id=\"p\">y</p></body></html>",
       "function (x) { x.responseType = 'document'; }, function (x) { return x.response.getElementById('p').textContent + ' ' + x.response.title; }",
       "y X"},
      {"json", "application/json; charset=iso-8859-1", "\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}",
       "function (x) { x.responseType = 'json'; }, function (x, seen) { return x.response.a + ' [' + seen + ']'; }", "\\u00e9 [2:null,3:null]"},
      // A synchronous request takes no type once open, nor after its answer is in.
      {"synchronous", "text/plain", "x", "null, function () { var s = new XMLHttpRequest(), names = []; s.open('GET', '/synchronous', false);"
       " try { s.responseType = 'text'; } catch (e) { names.push(e.name); } s.send();"
       " try { s.responseType = 'text'; } catch (e) { names.push(e.name); } return names + ' ' + s.responseText; }",
       "InvalidAccessError,InvalidStateError x"},
      {"unknown-type", "text/plain", "x", "function (x) { x.responseType = 'bogus'; }, function (x) { return '[' + x.responseType + '] ' + x.response; }",
       "[] x"},
  });
}

// Blobs made by scripts or answers, read through FileReader with its events in the reference
// browser's order, and FormData's entries.
TEST(RuntimeXmlHttpRequest, BlobsAreReadThroughFileReader) {
  TestHttpServer site;
  // Five bytes, since é takes two; the first expected line counts them as progress (5/5).
  site.Serve("/blob", Typed("text/plain", "caf\xC3\xA9"));
  // read() takes a function for 'answer' because that blob exists only after the job before it has
  // run. "called1" comes first in the lists, as loadstart fires after the read method has
  // returned. The abort job waits 50 ms before it writes its list, so a load event that still came
  // after abort() would show in it.
  const auto results = RunJobs(site, R"(
    function read(name, blob, how, label, show) { jobs.push(function (next) {
      var r = new FileReader(), seen = [];
      ['loadstart', 'progress', 'load', 'loadend', 'abort'].forEach(function (t) { r.addEventListener(t, function (e) {
        seen.push(t + r.readyState + (t === 'progress' ? '(' + e.loaded + '/' + e.total + ')' : '')); }); });
      r.onloadend = function () { setTimeout(function () { out[name] = esc(seen.join(' ') + ' | ' + (show ? show(r.result) : r.result)); next(); }, 0); };
      r[how](typeof blob === 'function' ? blob() : blob, label); seen.push('called' + r.readyState); }); }
    var mixed = new Blob(['a\u00e9', new Uint8Array([1, 255]).buffer, new Uint16Array([0x4142]), new Blob(['z'])], {type: 'Text/Plain;Charset=windows-1252'});
    var answer;
    jobs.push(function (next) { get('/blob', function (x) { x.responseType = 'blob'; }, function (x) { answer = x.response; next(); }); });
    read('answer', function () { return answer; }, 'readAsText');
    read('text1252', new Blob([new Uint8Array([0x63, 0xe9])]), 'readAsText', 'windows-1252');
    read('typeCharsetIgnored', new Blob([new Uint8Array([0x63, 0xe9])], {type: 'text/plain;charset=windows-1252'}), 'readAsText');
    read('bomFirst', new Blob([new Uint8Array([0xff, 0xfe, 0x68, 0])]), 'readAsText', 'windows-1252');
    read('buffer', mixed, 'readAsArrayBuffer', undefined, function (r) { return (r instanceof ArrayBuffer) + ' ' + Array.prototype.join.call(new Uint8Array(r)); });
    read('dataUrl', mixed, 'readAsDataURL');
    read('dataUrlUntyped', new Blob(['hi']), 'readAsDataURL');
    read('binary', mixed, 'readAsBinaryString');
    jobs.push(function (next) {
      var r = new FileReader(); r.readAsText(new Blob(['x']));
      try { r.readAsText(new Blob(['y'])); out.twice = 'no'; } catch (e) { out.twice = e.name; }
      var seen = [], a = new FileReader();
      ['loadstart', 'load', 'abort', 'loadend'].forEach(function (t) { a.addEventListener(t, function () { seen.push(t + a.readyState); }); });
      a.readAsText(new Blob(['x'])); a.abort(); seen.push('after' + a.readyState + ' ' + a.result);
      setTimeout(function () { out.abort = seen.join(' ');
        try { new FileReader().readAsText('x'); out.notBlob = 'no'; } catch (e) { out.notBlob = e.name; } next(); }, 50); });
    jobs.push(function (next) {
      var b = new Blob(['abcdef'], {type: 'a/b'});
      out.slices = [b.slice(2).size, b.slice(-2).size, b.slice(4, 2).size, b.slice(1, -1).size, b.slice(0, 100).size, b.slice().type,
        b.slice(0, 1, '\u00e9').type + '.', new Blob(['x'], {type: '\u00e9'}).type + '.', new Blob().size, new Blob([1, null, {}]).size].join(' ');
      var f = new FormData(), seen = []; f.append('a', 1); f.append('b', '2'); f.append('a', '3');
      f.forEach(function (v, k) { seen.push(k + '=' + v); });
      out.formData = [f.get('a'), f.getAll('a').join('+'), f.has('c'), f.get('c')].join(' ') + ' ' + seen.join(',');
      f.set('a', 'x'); f.delete('b'); seen = []; f.forEach(function (v, k) { seen.push(k + '=' + v); }); out.formDataSet = seen.join(',');
      next(); });
  )");
  const std::map<std::string, std::string> expected = {
      {"answer", "called1 loadstart1 progress1(5/5) load2 loadend2 | caf\\u00e9"},
      {"text1252", "called1 loadstart1 progress1(2/2) load2 loadend2 | c\\u00e9"},
      {"typeCharsetIgnored", "called1 loadstart1 progress1(2/2) load2 loadend2 | c\\ufffd"},
      {"bomFirst", "called1 loadstart1 progress1(4/4) load2 loadend2 | h"},
      {"buffer", "called1 loadstart1 progress1(8/8) load2 loadend2 | true 97,195,169,1,255,66,65,122"},
      {"dataUrl", "called1 loadstart1 progress1(8/8) load2 loadend2 | data:text/plain;charset=windows-1252;base64,YcOpAf9CQXo="},
      {"dataUrlUntyped", "called1 loadstart1 progress1(2/2) load2 loadend2 | data:application/octet-stream;base64,aGk="},
      {"binary", "called1 loadstart1 progress1(8/8) load2 loadend2 | a\\u00c3\\u00a9\\u0001\\u00ffBAz"},
      {"twice", "InvalidStateError"},
      {"abort", "abort2 loadend2 after2 null"},
      {"notBlob", "TypeError"},
      {"slices", "4 2 0 4 6  . . 0 20"},
      {"formData", "1 1+3 false  a=1,b=2,a=3"},
      {"formDataSet", "a=x"},
  };
  // Compares the maps whole, so a missing job fails, and so does an extra key such as the "error"
  // that a script error leaves.
  EXPECT_EQ(results, expected);
}

// More requests at once than the connections to one host: those past the limit wait their
// turn, and every one is sent and answered.
TEST(RuntimeXmlHttpRequest, RequestsPastTheConnectionsToAHostWaitTheirTurn) {
  TestHttpServer site;
  site.Serve("/echo", Answer(200, "echo"));
  site.Serve("/report", Answer(200, ""));
  // The loop starts all eight before an answer can be handled, as the script must finish first.
  // The handlers count and don't touch x, which by then names the last request. Errors count too,
  // so the report is sent once all eight have ended either way.
  site.Serve("/page.html", Html("<script>var answered = 0; for (var i = 0; i < 8; i++) {"
                                " var x = new XMLHttpRequest(); x.open('POST', 'echo?' + i);"
                                " x.onload = x.onerror = function () { if (++answered === 8) {"
                                "  var r = new XMLHttpRequest(); r.open('POST', '/report'); r.send('all'); } };"
                                " x.send('body ' + i); }</script>"));
  RecordingClient client;
  TestBrowser browser(client);
  browser.Load(site.Url("/page.html"));
  EXPECT_TRUE(Pump([&] { return site.WasAsked("/report"); })) << "every request answered";
  // A set of targets, so a request sent twice counts once and can't make up for one that is
  // missing.
  std::set<std::string> sent;
  for (const auto& request : site.Requests())
    if (request.Target.rfind("/echo?", 0) == 0) sent.insert(request.Target);
  // The targets run from /echo?0 to /echo?7. Seen at the server, this shows that the requests held
  // back were sent as well.
  EXPECT_EQ(sent.size(), 8u);
}
