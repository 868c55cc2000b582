/*
 * Drives HttpRequest end to end against a local TestServer that records each request and answers
 * with scripted replies. Calls follow the order Open, header setters, a send, then response
 * readers. The checks cover what reached the wire: request lines, header order and values,
 * automatic defaults, a Referer carried between sends, retries, proxy credentials and cookie
 * intake. Further tests cover the platform object shared by copies, released objects on
 * short-lived threads, and how the cookie mode sets option 6 of that object.
 */
#include "http/http_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "tests/http/test_server.h"

namespace http {
namespace {

using http_test::RecordedRequest;
using http_test::Reply;
using http_test::Response;
using http_test::TestServer;

// Answers any request with 200 and body "ok", for tests that only inspect what was sent.
Reply Ok(const RecordedRequest&) { return {Response(200, "OK", {}, "ok")}; }

// std::string copies of the library defaults so they compare against recorded header vectors.
const std::string kUserAgent(kDefaultUserAgent);
const std::string kForm(kFormContentType);

TEST(HttpRequest, TheCloudClientsPath) {
  // The explicit length keeps the embedded NUL, so the body must come back byte for byte.
  const std::string binary("{\"a\":1}\0\xFF", 9);
  TestServer server([&binary](const RecordedRequest&) { return Reply{Response(200, "OK", {}, binary)}; });
  HttpRequest request;
  request.SetAutoHeaders();
  request.Open("GET", server.Url("/config"), 0);
  request.SetRequestHeader("X-Parse-Application-Id", "10001");
  request.SetRequestHeader("Content-Type", "application/json");
  // A non-ASCII value; the recorded request below holds it in converted form.
  request.SetRequestHeader("x-device", "\xD6\xD0");
  // An empty byte array still goes out with Content-Length 0.
  request.SendBytes(text::ByteArray());
  EXPECT_EQ(request.ResponseBody(), text::ByteArray(binary.begin(), binary.end()));
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(request.LastError(), "");

  request.Open("POST", server.Url("/classes/Note"), 0);
  request.SetRequestHeader("Content-Type", "application/json");
  request.SendText("{\"t\":\"\xD6\xD0\"}");
  EXPECT_EQ(request.Status(), 200);

  auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request_line, "GET /config HTTP/1.1");
  std::vector<std::string> names = sent[0].Names();
  // at gives a name's index, or names.size() when it is missing, so the chain of EXPECT_LT proves
  // all three are present and in the order set.
  auto at = [&names](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("X-Parse-Application-Id"), at("Content-Type"));
  EXPECT_LT(at("Content-Type"), at("x-device"));
  EXPECT_LT(at("x-device"), static_cast<long>(names.size()));
  // The caller's Content-Type is not duplicated by the default, and exactly one User-Agent is
  // sent.
  EXPECT_EQ(sent[0].Values("User-Agent"), std::vector<std::string>{kUserAgent});
  EXPECT_EQ(sent[0].Values("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(sent[0].Value("x-device"), "\xE4\xB8\xAD");
  EXPECT_EQ(sent[0].Value("Content-Length"), "0");
  EXPECT_FALSE(sent[0].Has("Cookie"));
  EXPECT_FALSE(sent[0].Has("Referer"));
  EXPECT_EQ(sent[1].body, "{\"t\":\"\xE4\xB8\xAD\"}");
  EXPECT_EQ(sent[1].Values("Content-Type"), std::vector<std::string>{"application/json"});
}

TEST(HttpRequest, NoResponseMeansStatusZeroAndNoBody) {
  HttpRequest request;
  request.SetAutoHeaders();
  request.Open("GET", "127.0.0.1:" + std::to_string(http_test::UnusedPort()) + "/config", 0);
  EXPECT_EQ(request.Url().substr(0, 7), "http://");
  // The send itself returns 1 here; the failure shows through LastError, status 0 and an empty
  // body.
  EXPECT_EQ(request.SendBytes(text::ByteArray()), 1);
  EXPECT_NE(request.LastError(), "");
  EXPECT_TRUE(request.ResponseBody().empty());
  EXPECT_EQ(request.Status(), 0);
  EXPECT_EQ(request.ResponseTextFromUtf8(), "");
}

// One scenario per case, each with the exact User-Agent and Content-Type values expected; an empty
// vector means the header must be absent.
struct DefaultsCase {
  const char* what;
  std::function<void(HttpRequest&, const std::string& url)> run;
  std::vector<std::string> user_agents;
  std::vector<std::string> content_types;
};

TEST(HttpRequest, DefaultHeaders) {
  // GET gets no Content-Type, while any other method, in any case or omitted, gets the form type
  // unless the caller sets one after Open.
  const DefaultsCase cases[] = {
      {"GET without a body", [](HttpRequest& r, const std::string& u) { r.Open("GET", u); r.SendText(); },
       {kUserAgent}, {}},
      {"post without a body", [](HttpRequest& r, const std::string& u) { r.Open("post", u); r.SendText(); },
       {kUserAgent}, {kForm}},
      {"omitted method with empty bytes", [](HttpRequest& r, const std::string& u) {
         // An omitted method still gets the form type, like a body-carrying method.
         r.Open("", u);
         r.SendBytes(text::ByteArray());
       },
       {kUserAgent}, {kForm}},
      {"PUT with a text", [](HttpRequest& r, const std::string& u) { r.Open("PUT", u); r.SendText("x=1"); },
       {kUserAgent}, {kForm}},
      {"type set after Open", [](HttpRequest& r, const std::string& u) {
         r.Open("POST", u);
         r.SetContentType("text/plain");
         r.SendText("x");
       },
       {kUserAgent}, {"text/plain"}},
      {"type set before Open", [](HttpRequest& r, const std::string& u) {
         // A type set before Open is lost, because Open starts the request's headers afresh.
         r.SetContentType("text/plain");
         r.Open("POST", u);
         r.SendText("x");
       },
       {kUserAgent}, {kForm}},
      {"agent set after Open", [](HttpRequest& r, const std::string& u) {
         r.Open("GET", u);
         r.SetRequestHeader("user-agent", "Mine/1");
         r.SendText();
       },
       {"Mine/1"}, {}},
      {"agent masked", [](HttpRequest& r, const std::string& u) {
         r.Open("GET", u);
         // Masking sends "-" instead of dropping the header.
         r.MaskRequestHeader("User-Agent");
         r.SendText();
       },
       {"-"}, {}},
      {"no automatic headers", [](HttpRequest& r, const std::string& u) {
         // 0 switches off both automatic headers.
         r.SetAutoHeaders(0);
         r.Open("POST", u);
         r.SendText("x");
       },
       {}, {}},
  };
  for (const DefaultsCase& c : cases) {
    // A fresh server per case keeps Requests to that case's single request.
    TestServer server(Ok);
    HttpRequest request;
    c.run(request, server.Url("/d"));
    ASSERT_EQ(server.Requests().size(), 1u) << c.what;
    const RecordedRequest sent = server.Requests()[0];
    EXPECT_EQ(sent.Values("User-Agent"), c.user_agents) << c.what;
    EXPECT_EQ(sent.Values("Content-Type"), c.content_types) << c.what;
  }
  TestServer server(Ok);
  HttpRequest request;
  request.Open("post", server.Url("/m"));
  request.SendText();
  // The method's case is preserved.
  EXPECT_EQ(server.Requests().at(0).Method(), "post") << "the method goes out as given";
}

TEST(HttpRequest, RefererIsHeldBackForTheNextSend) {
  TestServer server(Ok);
  HttpRequest request;
  request.Open("GET", server.Url("/1"));
  request.SetRequestHeader("Referer", "http://from/1");
  // A Referer set by hand goes with this send only; the next request carries none.
  request.SendText();
  request.Open("GET", server.Url("/2"));
  request.SendText();
  request.Open("GET", server.Url("/3"));
  request.SetRequestHeaders("Accept: x\r\nReferer: http://from/3");
  request.SendText();
  request.SetReferer();  // the URL of the last Open
  // The URL stored by SetReferer goes out with the request that follows the next Open.
  request.Open("GET", server.Url("/4"));
  request.SendText();
  request.SetAutoHeaders(0);
  request.Open("GET", server.Url("/5"));
  // With automatic headers off, an explicit Referer is still sent.
  request.SetRequestHeader("Referer", "http://from/5");
  request.SendText();

  auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].Values("Referer"), std::vector<std::string>{"http://from/1"});
  EXPECT_FALSE(sent[1].Has("Referer"));
  EXPECT_EQ(sent[2].Values("Referer"), std::vector<std::string>{"http://from/3"});
  EXPECT_EQ(sent[2].Value("Accept"), "x");
  EXPECT_EQ(sent[3].Values("Referer"), std::vector<std::string>{server.Url("/3")});
  EXPECT_EQ(sent[4].Values("Referer"), std::vector<std::string>{"http://from/5"});
}

TEST(HttpRequest, HeaderBlocksAndNamedHeaders) {
  TestServer server(Ok);
  HttpRequest request;
  request.Open("GET", server.Url("/h"));
  // The colon-less junk line merges into the next name, so X-Bad is lost with it; X-Good keeps 2
  // after trimming.
  request.SetRequestHeaders("Accept: x\r\nX-Id: 7\r\njunk\r\nX-Bad: 1\r\nX-Good:  2");
  // A value containing a line break is refused and sets LastError, so neither part goes out.
  request.SetRequestHeader("X-Split", "1\r\nX-Injected: yes");
  EXPECT_NE(request.LastError(), "");
  // An empty name is ignored.
  request.SetRequestHeader("", "ignored");
  request.SetAcceptLanguage();
  request.SetOrigin();
  request.MarkAjax();
  request.SetForwardedAddress("10.0.0.1");
  // Cookie mode 0 sends the text as a plain Cookie header.
  request.SetCookies("c=1; d=2");  // mode 0: a plain header
  request.SendText();

  const RecordedRequest sent = server.Requests().at(0);
  EXPECT_EQ(sent.Value("Accept"), "x");
  EXPECT_EQ(sent.Value("X-Id"), "7");
  EXPECT_EQ(sent.Value("X-Good"), "2");
  for (const char* absent : {"X-Bad", "junk", "X-Split", "X-Injected"}) EXPECT_FALSE(sent.Has(absent)) << absent;
  for (const std::string& line : sent.header_lines) EXPECT_EQ(line.find("junk"), std::string::npos);
  EXPECT_EQ(sent.Value("Accept-Language"), "zh-cn");
  // Origin is the full URL that was opened.
  EXPECT_EQ(sent.Value("Origin"), server.Url("/h"));
  EXPECT_EQ(sent.Value("x-requested-with"), "XMLHttpRequest");
  EXPECT_EQ(sent.Value("Cookie"), "c=1; d=2");
  std::vector<std::string> names = sent.Names();
  auto forwarded = std::find(names.begin(), names.end(), "X-Forwarded-For");
  ASSERT_NE(forwarded, names.end());
  // SetForwardedAddress adds four headers one after another in this order.
  EXPECT_EQ(std::vector<std::string>(forwarded, forwarded + 4),
            (std::vector<std::string>{"X-Forwarded-For", "CLIENT_IP", "VIA", "REMOTE_ADDR"}));
  EXPECT_EQ(sent.Value("REMOTE_ADDR"), "10.0.0.1");
}

TEST(HttpRequest, ResponseReaders) {
  TestServer server([](const RecordedRequest&) {
    return Reply{Response(404, "Not Found",
                          {{"Set-Cookie", "sid=abc; Path=/"}, {"set-cookie", "old=deleted"}, {"Set-Cookie", "flag"}},
                          std::string("\xE4\xB8\xAD\0tail", 8))};
  });
  HttpRequest request;
  request.Open("GET", server.Url("/r"));
  request.SendText();
  EXPECT_EQ(request.Status(), 404);
  EXPECT_EQ(request.StatusText(), "Not Found");
  // ResponseBodyText stops at the NUL, so only the first three bytes are returned.
  EXPECT_EQ(request.ResponseBodyText(), "\xE4\xB8\xAD");
  // The conversion covers the whole body: 2 converted bytes, the NUL and "tail" make 7.
  EXPECT_EQ(request.ResponseTextFromUtf8(), std::string("\xD6\xD0\0tail", 7));
  std::string streamed(std::istreambuf_iterator<char>(*request.ResponseStream()), {});
  EXPECT_EQ(streamed.size(), 8u);
  // The deletion pair and the attributes are left out, but ResponseCookie still reports old's raw
  // value.
  EXPECT_EQ(request.ResponseCookies(), "sid=abc; flag");
  EXPECT_EQ(request.ResponseCookie("sid"), "abc");
  EXPECT_EQ(request.ResponseCookie("old"), "deleted");
  // ResponseHeader matches in any case and returns the first header of that name.
  EXPECT_EQ(request.ResponseHeader("SET-COOKIE"), "sid=abc; Path=/");
}

struct RetryCase {
  const char* what;
  // statuses indexes replies; attempts caps sends; result is the return value; requests is the
  // count the server saw.
  std::vector<int> statuses;  // answer n gets statuses[n]; 0 drops the connection
  int attempts;
  int result;
  size_t requests;
};

TEST(HttpRequest, RetriesOnlyOnNoResponse504And407) {
  const RetryCase cases[] = {
      {"transient failures then success", {504, 407, 0, 200}, 5, 1, 4},
      {"a 500 ends at once", {500, 200}, 5, 0, 1},
      {"a 302 counts as success", {302}, 5, 1, 1},
      {"five attempts at most", {504, 504, 504, 504, 504, 504, 200}, 5, 0, 5},
      {"fewer attempts asked", {0, 0, 200}, 2, 0, 2},
      {"no attempt", {200}, 0, 0, 0},
  };
  for (const RetryCase& c : cases) {
    size_t answered = 0;
    TestServer server([&c, &answered](const RecordedRequest&) {
      // The index clamps to the last entry, so extra attempts repeat the final status.
      int status = c.statuses.at(std::min(answered++, c.statuses.size() - 1));
      return Reply{status == 0 ? "" : Response(status, "Status")};
    });
    HttpRequest request;
    // No response, 504 and 407 are retried up to attempts; for example 504, 407, a dropped
    // connection, then 200 gives 1 after 4 requests. A 500 gives 0 at once, and 0 attempts sends
    // nothing.
    EXPECT_EQ(request.GetWithRetries(server.Url("/retry"), "k=v", "X-Try: 1", "", c.attempts), c.result) << c.what;
    auto sent = server.Requests();
    EXPECT_EQ(sent.size(), c.requests) << c.what;
    for (const RecordedRequest& r : sent) {
      EXPECT_EQ(r.Method(), "GET") << c.what;
      EXPECT_EQ(r.Value("Cookie"), "k=v") << c.what;
      EXPECT_EQ(r.Value("X-Try"), "1") << c.what;
    }
  }
}

TEST(HttpRequest, PostsWithRetries) {
  TestServer server(Ok);
  HttpRequest request;
  // A text post gets the form type and a converted body.
  EXPECT_EQ(request.PostTextWithRetries(server.Url("/t"), "\xD6\xD0=1"), 1);
  const text::ByteArray bytes = {1, 0, 2};
  // The caller's Content-Type replaces the default, and the zero byte in the body survives.
  EXPECT_EQ(request.PostBytesWithRetries(server.Url("/b"), bytes, "", "Content-Type: application/octet-stream"), 1);
  auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request_line, "POST /t HTTP/1.1");
  EXPECT_EQ(sent[0].body, "\xE4\xB8\xAD=1");
  EXPECT_EQ(sent[0].Value("Content-Type"), kForm);
  EXPECT_EQ(sent[1].body, std::string("\1\0\2", 3));
  EXPECT_EQ(sent[1].Values("Content-Type"), std::vector<std::string>{"application/octet-stream"});
}

TEST(HttpRequest, CertificateErrorsAreIgnoredByDefault) {
  if (!http_test::TlsAvailable()) GTEST_SKIP() << "no TLS test server in this build";
  // By default certificate errors are ignored, so the TLS server answers 200.
  TestServer server(Ok, http_test::Transport::kTls);
  HttpRequest request;
  request.Open("GET", server.Url("/s"));
  request.SendText();
  EXPECT_EQ(request.Status(), 200) << request.LastError();
  // With ignoring off, the server's certificate is refused: status 0 and an error. The call
  // without an argument switches ignoring back on.
  request.SetIgnoreCertificateErrors(0);
  request.Open("GET", server.Url("/s"));
  request.SendText();
  EXPECT_EQ(request.Status(), 0);
  EXPECT_NE(request.LastError(), "");
  request.SetIgnoreCertificateErrors();
  request.Open("GET", server.Url("/s"));
  request.SendText();
  EXPECT_EQ(request.Status(), 200);
}

TEST(HttpRequest, ProxyCredentialsSurviveARecreatedObject) {
  TestServer proxy([](const RecordedRequest&) { return Reply{Response(200, "OK", {{"Set-Cookie", "p=1"}})}; });
  HttpRequest request;
  // In private-jar mode the proxy's Set-Cookie is taken into the jar, which sets CookiesChanged.
  // The next Open then makes a fresh platform object that still gets the proxy credentials and
  // sends p=1.
  request.SetCookieMode(kCookiesPrivateJar);
  request.SetProxy("127.0.0.1:" + std::to_string(proxy.Port()), "user", "secret");
  request.Open("GET", "http://service.invalid/a");
  request.SendText();
  EXPECT_EQ(request.CookiesChanged(), 1);
  auto first_object = request.ComObject();
  request.Open("GET", "http://service.invalid/b");
  EXPECT_NE(request.ComObject(), first_object) << "changed cookies give a fresh object";
  request.SendText();
  auto sent = proxy.Requests();
  ASSERT_EQ(sent.size(), 2u);
  for (const RecordedRequest& r : sent) EXPECT_EQ(r.Value("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
  // Through a proxy the request line carries the absolute URL.
  EXPECT_EQ(sent[1].request_line, "GET http://service.invalid/b HTTP/1.1");
  EXPECT_EQ(sent[1].Value("Cookie"), "p=1");

  TestServer direct(Ok);
  // Recreate drops the proxy and returns the cookie mode to pass-through.
  request.Recreate();  // back to the defaults: no proxy
  request.Open("GET", direct.Url("/c"));
  request.SendText();
  EXPECT_EQ(direct.Requests().size(), 1u);
  EXPECT_EQ(request.CookieModeValue(), kCookiesPassThrough);
}

TEST(HttpRequest, AsyncSendWaitsForTheCaller) {
  TestServer server([](const RecordedRequest&) { return Reply{Response(200, "OK", {{"Set-Cookie", "a=1"}}, "x"), 100}; });
  HttpRequest request;
  request.SetCookieMode();
  // The third Open argument 1 makes the send return at once; WaitForResponse(-1) then blocks until
  // the reply is in.
  request.Open("GET", server.Url("/async"), 1);
  EXPECT_EQ(request.SendText(), 1);
  EXPECT_EQ(request.WaitForResponse(-1), 1);
  EXPECT_EQ(request.Status(), 200);
  // No cookies are taken into the jar after an asynchronous send.
  EXPECT_EQ(request.CookieJar(), "") << "no intake after an asynchronous send";
  request.Open("GET", server.Url("/async"), 1);
  request.SendText();
  // Aborting before the reply leaves status 0.
  request.Abort();
  EXPECT_EQ(request.Status(), 0);
}

TEST(HttpRequest, CopiesShareThePlatformObject) {
  HttpRequest original;
  original.SetCookieMode();
  original.CookieJar("a=1");
  // The copy shares the platform object but keeps its own jar.
  HttpRequest copy(original);
  EXPECT_EQ(copy.ComObject(), original.ComObject());
  copy.CookieJar("b=2");
  EXPECT_EQ(original.CookieJar(), "a=1");
  EXPECT_EQ(copy.CookieJar(), "b=2");
  auto replacement = std::make_shared<http::WebRequest>();
  // ComObject with an argument installs that object in the copy only and returns it.
  EXPECT_EQ(copy.ComObject(replacement), replacement);
  EXPECT_NE(original.ComObject(), replacement);
  // After release, Open fails with status 0 and an error.
  copy.ReleaseComObject();
  copy.Open("GET", "http://127.0.0.1/");
  EXPECT_EQ(copy.Status(), 0);
  EXPECT_NE(copy.LastError(), "");
}

// Released requests on threads that then end: every call fails, and the
// ended threads leave nothing behind to trip over.
TEST(HttpRequest, ReleasedRequestsFailOnEveryThread) {
  for (int round = 0; round < 20; ++round) {
    // -1 marks a thread that never wrote, so it stays distinct from the expected 0.
    std::vector<int> statuses(4, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&statuses, i] {
        HttpRequest request;
        request.ReleaseComObject();
        request.SetTimeouts(1, 1, 1, 1);
        request.Open("GET", "http://127.0.0.1/");
        statuses[i] = request.Status();
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(statuses, std::vector<int>(4, 0)) << "round " << round;
  }
}

TEST(HttpRequest, RedirectOptionFollowsTheCookieMode) {
  HttpRequest request;
  // Reads the object's option 6 as int32; std::get throws if the value holds another type.
  auto option6 = [&request] { return std::get<std::int32_t>(request.ComObject()->Option(6)); };
  EXPECT_EQ(option6(), 1);
  request.SetCookieMode(1);
  EXPECT_EQ(option6(), 0) << "the object follows redirects itself";
  request.SetFollowRedirects(1);
  // While cookie mode 1 is on, asking to follow redirects leaves option 6 at 0.
  EXPECT_EQ(option6(), 0);
  // Option returns the value it was given, yet the object keeps 0 in this mode.
  EXPECT_EQ(request.Option(6, 1), http::WebOptionValue(1));
  EXPECT_EQ(option6(), 0);
  request.SetCookieMode(5);  // out of range: mode 0
  EXPECT_EQ(request.CookieModeValue(), 0);
  // Outside mode 1, option 6 goes back to 1, and SetFollowRedirects(0) then sets it to 0.
  EXPECT_EQ(option6(), 1);
  request.SetFollowRedirects(0);
  EXPECT_EQ(option6(), 0);
  EXPECT_EQ(request.Option(6), http::WebOptionValue(0));
  // Option 4 holds kIgnoreAllCertificateErrors by default.
  EXPECT_EQ(request.Option(4), http::WebOptionValue(platform::kIgnoreAllCertificateErrors));
}

}  // namespace
}  // namespace http
