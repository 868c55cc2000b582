/*
 * Tests WebRequest end to end against the loopback TestServer. Each test scripts the server's
 * answer with a handler, sends through WebRequest, then checks both what the request reports
 * (status, headers, body, LastError) and what the server recorded arriving. The tests cover header
 * naming and injection checks, conversion between code page 936 and UTF-8, failure and limit
 * handling, asynchronous sends, TLS certificate checks, options, redirects and proxies. Several
 * tests reuse one WebRequest across Open calls and rely on each new exchange replacing the
 * previous exchange's results.
 */
#include "http/web_request.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/web_exchange.h"
#include "tests/http/test_server.h"

namespace http {

using namespace platform;
namespace {

using http_test::Reply;
using http_test::Response;
using http_test::TestServer;

// Answers every request with 200 and the two-byte body "ok".
Reply Ok(const http_test::RecordedRequest&) { return {Response(200, "OK", {}, "ok")}; }

// Returns the ResponseBody bytes as a string so they can be compared as text.
std::string BodyText(WebRequest& request) {
  std::vector<std::uint8_t> body = request.ResponseBody();
  return std::string(body.begin(), body.end());
}

TEST(WebRequest, HeadersKeepTheCallersNamesCaseAndOrder) {
  TestServer server(Ok);
  WebRequest request;
  ASSERT_TRUE(request.Open("GET", server.Url("/h"), false));
  EXPECT_TRUE(request.SetRequestHeader("X-B", "2"));
  EXPECT_TRUE(request.SetRequestHeader("x-a", "1"));
  EXPECT_TRUE(request.SetRequestHeader("X-Empty", ""));
  EXPECT_TRUE(request.SetRequestHeader("x-b", "3"));  // replaces in place
  ASSERT_TRUE(request.Send()) << request.LastError();
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(BodyText(request), "ok");

  // at(0) throws if the server recorded nothing, which fails the test instead of reading past the
  // end.
  auto sent = server.Requests().at(0);
  EXPECT_EQ(sent.request_line, "GET /h HTTP/1.1");
  // Only the caller's X- headers are compared, since the HTTP stack adds its own. The expected
  // list shows that setting a name again, in any case, keeps the first spelling and position and
  // takes the new value.
  std::vector<std::string> caller;
  for (const std::string& name : sent.Names()) {
    if (name.starts_with("X-") || name.starts_with("x-")) caller.push_back(name);
  }
  EXPECT_EQ(caller, (std::vector<std::string>{"X-B", "x-a", "X-Empty"}));
  EXPECT_EQ(sent.Value("X-B"), "3");
  EXPECT_TRUE(sent.Has("X-Empty"));
  EXPECT_EQ(sent.Value("X-Empty"), "");
  // Nothing the caller did not set is sent: no type, agent or length for a GET without a body.
  EXPECT_FALSE(sent.Has("Content-Type"));
  EXPECT_FALSE(sent.Has("User-Agent"));
  EXPECT_FALSE(sent.Has("Content-Length"));
}

TEST(WebRequest, LineBreaksInHeadersNeverReachTheWire) {
  TestServer server(Ok);
  WebRequest request;
  ASSERT_TRUE(request.Open("GET", server.Url("/"), false));
  // A CR or LF in a value or a name, an empty name, and a CR LF in the user-agent option are all
  // refused before anything is sent, and each refusal sets LastError.
  EXPECT_FALSE(request.SetRequestHeader("X-A", "1\r\nX-Injected: 1"));
  EXPECT_NE(request.LastError(), "");
  EXPECT_FALSE(request.SetRequestHeader("X-B", "1\nX-Injected: 2"));
  EXPECT_FALSE(request.SetRequestHeader("X-Injected\r\nX-C", "3"));
  EXPECT_FALSE(request.SetRequestHeader("X-Injected: 4\r\nX-D", "4"));
  EXPECT_FALSE(request.SetRequestHeader("", "5"));
  EXPECT_FALSE(request.SetOption(kOptionUserAgentString, std::string("ua\r\nX-Injected: 6")));
  // A later successful call clears LastError.
  EXPECT_TRUE(request.SetRequestHeader("X-Fine", "ok"));
  EXPECT_EQ(request.LastError(), "");
  ASSERT_TRUE(request.Send());
  auto sent = server.Requests().at(0);
  std::vector<std::string> names;
  for (const std::string& name : sent.Names()) {
    // Host, Accept and Connection are the stack's own headers; any other name besides X-Fine would
    // be a header that got through.
    if (name != "Host" && name != "Accept" && name != "Connection") names.push_back(name);
  }
  EXPECT_EQ(names, std::vector<std::string>{"X-Fine"}) << "the HTTP stack's own and X-Fine only";
  EXPECT_FALSE(sent.Has("X-Injected"));
  EXPECT_EQ(sent.Value("X-Fine"), "ok");
}

TEST(WebRequest, TextGoesOutAsUtf8AndComesBackAsCodePage936) {
  TestServer server([](const http_test::RecordedRequest& r) {
    // The server answers /gbk with a GBK-labelled body and anything else with UTF-8 text after a
    // byte-order mark. Both answers carry a UTF-8 reason phrase and an X-Name value padded with
    // spaces.
    const char* charset = r.Target() == "/gbk" ? "text/plain; charset=GBK" : "text/plain; charset=utf-8";
    std::string body = r.Target() == "/gbk" ? "\xD6\xD0" : "\xEF\xBB\xBF\xE4\xB8\xAD";
    return Reply{Response(201, "Created \xE5\xA5\xBD", {{"Content-Type", charset}, {"X-Name", " \xE4\xB8\xAD "}}, body)};
  });
  WebRequest request;
  // Caller strings are code page 936 bytes. The query goes out percent-encoded as UTF-8, the
  // header value and text body go out as UTF-8, and Content-Length counts the UTF-8 bytes.
  ASSERT_TRUE(request.Open("POST", server.Url("/utf8?q=\xD6\xD0"), false));
  ASSERT_TRUE(request.SetRequestHeader("X-Value", "\xD6\xD0"));
  ASSERT_TRUE(request.SendText("\xD6\xD0\xCE\xC4"));  // 中文
  auto sent = server.Requests().at(0);
  EXPECT_EQ(sent.request_line, "POST /utf8?q=%E4%B8%AD HTTP/1.1");
  EXPECT_EQ(sent.body, "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(sent.Value("Content-Length"), "6");
  EXPECT_EQ(sent.Value("X-Value"), "\xE4\xB8\xAD");
  EXPECT_FALSE(sent.Has("Content-Type")) << "no type the caller did not give";

  // Coming back, the status text, header values and body are converted to code page 936. The
  // byte-order mark is dropped, and ResponseHeader trims the spaces around the value.
  EXPECT_EQ(request.Status(), 201);
  EXPECT_EQ(request.StatusText(), "Created \xBA\xC3");
  EXPECT_EQ(request.ResponseHeader("x-name"), "\xD6\xD0");
  // A missing header returns empty and sets LastError.
  EXPECT_EQ(request.ResponseHeader("Missing"), "");
  EXPECT_NE(request.LastError(), "");
  EXPECT_EQ(request.ResponseText(), "\xD6\xD0");
  std::string all = request.AllResponseHeaders();
  // AllResponseHeaders keeps the raw value with its spaces (one from the separator, one leading
  // and one trailing in the value). It leaves out the status line and ends with a blank line.
  EXPECT_NE(all.find("X-Name:  \xD6\xD0 \r\n"), std::string::npos) << all;
  EXPECT_TRUE(all.ends_with("\r\n\r\n")) << all;
  EXPECT_EQ(all.find("HTTP/1.1"), std::string::npos);

  // Reopening the same request: a body labelled GBK comes back unchanged.
  ASSERT_TRUE(request.Open("GET", server.Url("/gbk"), false));
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(request.ResponseText(), "\xD6\xD0");
}

TEST(WebRequest, BytesBodyGoesOutUnchanged) {
  TestServer server(Ok);
  WebRequest request;
  ASSERT_TRUE(request.Open("PUT", server.Url("/b"), false));
  // SendBytes sends bytes as given, zeros and high bytes included, with no text conversion.
  const std::vector<std::uint8_t> body = {0, 0xFF, 'x', 0, 0xD6};
  ASSERT_TRUE(request.SendBytes(body));
  auto sent = server.Requests().at(0);
  EXPECT_EQ(sent.Method(), "PUT");
  EXPECT_EQ(sent.body, std::string("\0\xFFx\0\xD6", 5));
}

// One way a server can fail an exchange.
struct FailureCase {
  const char* what;
  std::string raw;  // the server's whole answer
  int delay_ms;
};

TEST(WebRequest, AFailedExchangeLeavesStatusZeroAndNoBody) {
  // Each case answers with raw exactly as written. An empty raw closes the connection with nothing
  // sent, and the last case waits 3000 ms before answering.
  const FailureCase cases[] = {
      {"dropped without an answer", "", 0},
      {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", 0},
      {"closed mid-headers", "HTTP/1.1 200 OK\r\nX-Half: ", 0},
      {"too slow for the receive timeout", Response(200, "OK", {}, "late"), 3000},
  };
  for (const FailureCase& c : cases) {
    TestServer server([&c](const http_test::RecordedRequest&) { return Reply{c.raw, c.delay_ms}; });
    WebRequest request;
    // Timeouts are set before Open; the delayed case relies on them to fail well before its 3000
    // ms answer arrives.
    request.SetTimeouts(0, 5000, 5000, 300);
    ASSERT_TRUE(request.Open("GET", server.Url("/"), false));
    // Every kind of failure leaves no status, body or headers behind.
    EXPECT_FALSE(request.Send()) << c.what;
    EXPECT_NE(request.LastError(), "") << c.what;
    EXPECT_EQ(request.Status(), 0) << c.what;
    EXPECT_TRUE(request.ResponseBody().empty()) << c.what;
    EXPECT_EQ(request.AllResponseHeaders(), "") << c.what;
  }
}

// A peer that is not trusted cannot make the request hold more than its
// limit, nor wait past its whole-exchange time, however it sends.
TEST(WebRequest, ResponseLimitsStopWhatThePeerSends) {
  constexpr std::int64_t kLimit = 4096;
  const std::string endless(16384, 'x');
  struct LimitCase {
    const char* what;
    Reply reply;
    std::string error;
  };
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  // Replies use the Reply fields raw, delay_ms, pieces, pause_ms and more, and more repeats until
  // the client stops reading. The chunk size 4000 is hexadecimal, 16384 bytes, exactly one copy of
  // endless, so every chunk is well formed and only the total passes the limit. The trickle cases
  // send a byte or a header every 100 ms forever.
  const LimitCase cases[] = {
      {"a length announced past the limit", {head + "Content-Length: 100000000\r\n\r\n", 0, 1, 0, endless},
       BodyTooLargeMessage(kLimit)},
      {"an endless body without a length", {head + "\r\n", 0, 1, 0, endless}, BodyTooLargeMessage(kLimit)},
      {"endless chunks", {head + "Transfer-Encoding: chunked\r\n\r\n", 0, 1, 0, "4000\r\n" + endless + "\r\n"},
       BodyTooLargeMessage(kLimit)},
      {"a trickle that never ends", {head + "\r\n", 0, 1, 100, "x"}, kTotalTimeExceeded},
      {"headers that never end", {"HTTP/1.1 200 OK\r\n", 0, 1, 100, "X-More: y\r\n"}, kTotalTimeExceeded},
  };
  for (const LimitCase& c : cases) {
    TestServer server([&c](const http_test::RecordedRequest&) { return c.reply; });
    WebRequest request;
    // A 4096-byte body limit, and 1500 as the second value, which the endless trickle cases must
    // run out of.
    ASSERT_TRUE(request.SetResponseLimits(kLimit, 1500));
    ASSERT_TRUE(request.Open("GET", server.Url("/"), false));
    EXPECT_FALSE(request.Send()) << c.what;
    // The error text is exact: BodyTooLargeMessage of the limit, or kTotalTimeExceeded.
    EXPECT_EQ(request.LastError(), c.error) << c.what;
    EXPECT_EQ(request.Status(), 0) << c.what;
    EXPECT_TRUE(request.ResponseBody().empty()) << c.what;
  }
}

TEST(WebRequest, ABodyUpToItsLimitArrivesWhole) {
  const std::string body(4096, 'b');
  // A body of exactly the limit arrives whole, both with a Content-Length and when only the server
  // closing the connection ends it.
  for (bool announced : {true, false}) {
    TestServer server([&](const http_test::RecordedRequest&) {
      return Reply{announced ? Response(200, "OK", {}, body) : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body};
    });
    WebRequest request;
    ASSERT_TRUE(request.SetResponseLimits(4096, 0));
    ASSERT_TRUE(request.Open("GET", server.Url("/"), false));
    EXPECT_TRUE(request.Send()) << request.LastError();
    EXPECT_EQ(BodyText(request), body);
  }
  WebRequest request;
  // A negative limit is refused.
  EXPECT_FALSE(request.SetResponseLimits(-1, 0));
}

TEST(WebRequest, RefusedConnectionAndBadUrlsFail) {
  WebRequest request;
  // A loopback port with nothing listening, so the connection is refused.
  ASSERT_TRUE(request.Open("GET", "http://127.0.0.1:" + std::to_string(http_test::UnusedPort()) + "/", false));
  EXPECT_FALSE(request.Send());
  EXPECT_NE(request.LastError(), "");
  EXPECT_EQ(request.Status(), 0);
  EXPECT_TRUE(request.ResponseBody().empty());

  // A non-numeric port, the ftp and file schemes, and a URL without a host all fail at Open. Send
  // after a failed Open also fails, with status 0.
  for (const char* url : {"http://127.0.0.1:abc/", "ftp://127.0.0.1/", "file:///etc/passwd", "http://"}) {
    EXPECT_FALSE(request.Open("GET", url, false)) << url;
    EXPECT_NE(request.LastError(), "") << url;
    EXPECT_FALSE(request.Send()) << url;
    EXPECT_EQ(request.Status(), 0) << url;
  }
}

TEST(WebRequest, AsyncSendRunsOnItsOwnThread) {
  TestServer server([](const http_test::RecordedRequest& r) {
    // /slow is answered after 5000 ms and /quick after 100 ms.
    return Reply{Response(200, "OK", {}, "done"), r.Target() == "/slow" ? 5000 : 100};
  });
  WebRequest request;
  // With the async flag, Send returns at once and WaitForResponse blocks until the exchange ends.
  ASSERT_TRUE(request.Open("GET", server.Url("/quick"), true));
  ASSERT_TRUE(request.Send());
  EXPECT_TRUE(request.WaitForResponse(kWaitForever)) << request.LastError();
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(BodyText(request), "done");

  ASSERT_TRUE(request.Open("GET", server.Url("/slow"), true));
  ASSERT_TRUE(request.Send());
  // Before the slow answer arrives, Status is 0 and LastError is set, and a wait of 0 ms returns
  // false at once.
  EXPECT_EQ(request.Status(), 0) << "not there yet";
  EXPECT_NE(request.LastError(), "");
  EXPECT_FALSE(request.WaitForResponse(0));
  // Abort gives up the exchange, leaving no status or body. The server's delay ends when the
  // server is destroyed, since Pause checks stop_.
  request.Abort();
  EXPECT_EQ(request.Status(), 0);
  EXPECT_TRUE(request.ResponseBody().empty());
}

TEST(WebRequest, CertificatesAreCheckedUnlessOptionFourSaysOtherwise) {
  if (!http_test::TlsAvailable()) GTEST_SKIP() << "no TLS test server in this build";
  TestServer server(Ok, http_test::Transport::kTls);
  WebRequest request;
  ASSERT_TRUE(request.Open("GET", server.Url("/secure"), false));
  // The server's certificate is self-signed, so the default check fails the exchange.
  EXPECT_FALSE(request.Send());
  EXPECT_EQ(request.Status(), 0);

  // With every certificate error ignored, the same URL succeeds.
  ASSERT_TRUE(request.SetOption(kOptionSslErrorIgnoreFlags, kIgnoreAllCertificateErrors));
  ASSERT_TRUE(request.Open("GET", server.Url("/secure"), false));
  ASSERT_TRUE(request.Send()) << request.LastError();
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(BodyText(request), "ok");
}

TEST(WebRequest, PresentsTheClientCertificateGiven) {
  if (!http_test::TlsAvailable()) GTEST_SKIP() << "no TLS test server in this build";
  TestServer server(Ok, http_test::Transport::kTlsWithClientCertificate);
  // The server's port goes into the file name, so each server gets a different file.
  const std::string pem = testing::TempDir() + "qxtxt-client-" + std::to_string(server.Port()) + ".pem";
  http_test::WriteClientCertificate(pem, "qxtxt client");
  WebRequest request;
  ASSERT_TRUE(request.SetOption(kOptionSslErrorIgnoreFlags, kIgnoreAllCertificateErrors));
  ASSERT_TRUE(request.Open("GET", server.Url("/who"), false));
  // Certificate errors are ignored, so this send fails only because the server requires a client
  // certificate.
  EXPECT_FALSE(request.Send()) << "the server insists on a certificate";
  ASSERT_TRUE(request.SetClientCertificate(pem));
  ASSERT_TRUE(request.Open("GET", server.Url("/who"), false));
  EXPECT_TRUE(request.Send()) << request.LastError();
  EXPECT_EQ(request.Status(), 200);
  std::remove(pem.c_str());
  // Only one request is recorded: the handshake without a certificate failed, and ServeConnection
  // records nothing after a failed handshake.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].client_certificate_name, "qxtxt client");
}

TEST(WebRequest, OptionsReadBack) {
  WebRequest request;
  // The defaults are redirects on and no certificate errors ignored.
  EXPECT_EQ(request.Option(kOptionEnableRedirects), WebOptionValue(1));
  EXPECT_EQ(request.Option(kOptionSslErrorIgnoreFlags), WebOptionValue(0));
  // A hexadecimal string value is read back as the number.
  EXPECT_TRUE(request.SetOption(kOptionSslErrorIgnoreFlags, std::string("0x3300")));
  EXPECT_EQ(request.Option(kOptionSslErrorIgnoreFlags), WebOptionValue(0x3300));
  EXPECT_TRUE(request.SetOption(kOptionMaxAutomaticRedirects, 3));
  EXPECT_EQ(request.Option(kOptionMaxAutomaticRedirects), WebOptionValue(3));
  // Open accepts an empty method. The URL option then reads back what Open was given, and it
  // cannot be set directly.
  EXPECT_TRUE(request.Open("", "http://127.0.0.1/u", false));
  EXPECT_EQ(request.Option(kOptionUrl), WebOptionValue(std::string("http://127.0.0.1/u")));
  EXPECT_FALSE(request.SetOption(kOptionUrl, std::string("x")));
  // Unknown option 99 is refused when set, reads back as monostate and sets LastError.
  EXPECT_FALSE(request.SetOption(99, 1));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(request.Option(99)));
  EXPECT_NE(request.LastError(), "");
}

TEST(WebRequest, FollowsRedirectsUpToTheLimit) {
  TestServer server([](const http_test::RecordedRequest& r) {
    if (r.Target() == "/loop") return Reply{Response(302, "Found", {{"Location", "/loop"}})};
    if (r.Target() == "/start") return Reply{Response(302, "Found", {{"Location", "/end"}})};
    return Reply{Response(200, "OK", {{"X-Final", "1"}}, "end")};
  });
  WebRequest request;
  // A 302 after a POST is followed with a GET, and only the last response's headers remain.
  ASSERT_TRUE(request.Open("POST", server.Url("/start"), false));
  ASSERT_TRUE(request.SendText("form=1"));
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(request.ResponseHeader("X-Final"), "1");
  EXPECT_EQ(request.AllResponseHeaders().find("Location"), std::string::npos) << "the last response's only";
  EXPECT_EQ(server.Requests().at(1).request_line, "GET /end HTTP/1.1");

  // With redirects off, the 302 itself is the result.
  ASSERT_TRUE(request.SetOption(kOptionEnableRedirects, 0));
  ASSERT_TRUE(request.Open("GET", server.Url("/start"), false));
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(request.Status(), 302);
  EXPECT_EQ(request.ResponseHeader("Location"), "/end");

  ASSERT_TRUE(request.SetOption(kOptionEnableRedirects, 1));
  // The loop hits the limit of 3: one request plus three followed redirects, after which Send
  // fails with status 0. The server's total adds these 4 to the 3 requests from the earlier parts
  // of the test (start, end, start).
  ASSERT_TRUE(request.SetOption(kOptionMaxAutomaticRedirects, 3));
  ASSERT_TRUE(request.Open("GET", server.Url("/loop"), false));
  EXPECT_FALSE(request.Send());
  EXPECT_EQ(request.Status(), 0);
  EXPECT_EQ(server.Requests().size(), 3u + 4u);
}

TEST(WebRequest, ProxyAndCredentials) {
  TestServer proxy(Ok);
  WebRequest request;
  // Every request goes to the proxy server as a named proxy, and credentials are given separately
  // for the proxy and for the server.
  ASSERT_TRUE(request.SetProxy(kProxyNamed, "127.0.0.1:" + std::to_string(proxy.Port()), ""));
  ASSERT_TRUE(request.SetCredentials("pu", "pp", kCredentialsForProxy));
  ASSERT_TRUE(request.SetCredentials("su", "sp", kCredentialsForServer));
  // Invalid choices are refused: a credentials target of 7, an empty proxy name and an auto-logon
  // policy of 3.
  EXPECT_FALSE(request.SetCredentials("x", "y", 7));
  EXPECT_FALSE(request.SetProxy(kProxyNamed, "", ""));
  EXPECT_FALSE(request.SetAutoLogonPolicy(3));
  EXPECT_TRUE(request.SetAutoLogonPolicy(2));
  // The .invalid host is never contacted, because the named proxy receives the request.
  ASSERT_TRUE(request.Open("GET", "http://service.invalid/path", false));
  ASSERT_TRUE(request.Send()) << request.LastError();
  auto sent = proxy.Requests().at(0);
  // Through the proxy, the request line carries the absolute URL, with Basic credentials for both
  // the proxy and the server.
  EXPECT_EQ(sent.request_line, "GET http://service.invalid/path HTTP/1.1");
  EXPECT_EQ(sent.Value("Proxy-Authorization"), "Basic cHU6cHA=");
  EXPECT_EQ(sent.Value("Authorization"), "Basic c3U6c3A=");

  // Switching to direct sends the next request straight to the server, and the proxy's count stays
  // at 1.
  ASSERT_TRUE(request.SetProxy(kProxyDirect, "", ""));
  TestServer direct(Ok);
  ASSERT_TRUE(request.Open("GET", direct.Url("/d"), false));
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(direct.Requests().at(0).request_line, "GET /d HTTP/1.1");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

}  // namespace
}  // namespace http
