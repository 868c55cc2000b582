#include "tests/http/test_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#if QXTXT_TEST_TLS
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace http_test {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
// Windows shims: Winsock needs no send flag, takes timeouts as a DWORD of milliseconds, and must
// be started once per process before any socket call.
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;
int CloseSocket(Socket s) { return closesocket(s); }
int Poll(pollfd* fds, unsigned long count, int timeout_ms) { return WSAPoll(fds, count, timeout_ms); }
void SetTimeouts(Socket s, int seconds) {
  DWORD ms = seconds * 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
// The static makes WSAStartup run only on the first call; later calls do nothing.
void StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}
#else
using Socket = int;
// POSIX shims: MSG_NOSIGNAL and the ignored SIGPIPE make a write to a closed peer return an error
// instead of ending the process, and Write turns that error into false.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutdownBoth = SHUT_RDWR;
int CloseSocket(Socket s) { return close(s); }
int Poll(pollfd* fds, nfds_t count, int timeout_ms) { return poll(fds, count, timeout_ms); }
void SetTimeouts(Socket s, int seconds) {
  // POSIX takes the timeout as a timeval, here in whole seconds.
  timeval timeout{seconds, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}
void StartSockets() { signal(SIGPIPE, SIG_IGN); }
#endif

// ASCII lower-casing; the unsigned char cast keeps tolower defined for bytes above 0x7F.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

#if QXTXT_TEST_TLS
// Holds raw OpenSSL pointers; whoever receives it frees both members.
struct Credentials {
  EVP_PKEY* key;
  X509* certificate;
};

// A certificate nobody trusts, signed by its own key.
Credentials SelfSigned(const char* common_name) {
  // Makes a P-256 key and a version 3 certificate (the field holds 2) with serial 1, valid from
  // now for 24 hours. The subject's common name is also set as the issuer, and signing with the
  // certificate's own key makes it self-signed.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  return {key, certificate};
}

// With ask_client_certificate, the handshake fails unless the client presents a certificate. The
// callback returning 1 accepts whatever chain is presented, so a certificate of any issuer passes.
SSL_CTX* ServerContext(bool ask_client_certificate) {
  Credentials own = SelfSigned("127.0.0.1");
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, own.certificate);
  SSL_CTX_use_PrivateKey(ctx, own.key);
  X509_free(own.certificate);
  EVP_PKEY_free(own.key);
  if (ask_client_certificate) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, [](int, X509_STORE_CTX*) { return 1; });
  }
  return ctx;
}

// One context per kind, made once per process.
SSL_CTX* ContextFor(Transport transport) {
  // Both statics are built on the first call, whatever transport it asks for. kTls gets the
  // context that does not ask for a client certificate, and any other transport gets the asking
  // one. kPlain never gets here, because Connection returns before setting up TLS.
  static SSL_CTX* plain_client = ServerContext(false);
  static SSL_CTX* asking_client = ServerContext(true);
  return transport == Transport::kTls ? plain_client : asking_client;
}

std::string CommonName(X509* certificate) {
  // The buffer is zero-filled, so a certificate without a common name yields an empty string.
  char name[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
  return name;
}

#endif

// One accepted connection, plain or TLS.
class Connection {
 public:
  // Every read and write on the socket times out after 5 seconds, so a silent client cannot hold
  // the server thread forever. The TLS handshake runs here. A failed handshake, or a TLS transport
  // in a build without OpenSSL, leaves Ok() false, and ServeConnection then drops the connection.
  Connection(Socket fd, Transport transport) : fd_(fd) {
    SetTimeouts(fd, 5);
    if (transport == Transport::kPlain) return;
#if QXTXT_TEST_TLS
    ssl_ = SSL_new(ContextFor(transport));
    SSL_set_fd(ssl_, fd);
    if (SSL_accept(ssl_) != 1) ok_ = false;
#else
    ok_ = false;
#endif
  }
  ~Connection() {
#if QXTXT_TEST_TLS
    // SSL_shutdown runs only after a successful handshake. The socket is shut down and closed in
    // either case, and the client sees that as the end of the response.
    if (ssl_ != nullptr) {
      if (ok_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
#endif
    shutdown(fd_, kShutdownBoth);
    CloseSocket(fd_);
  }
  bool Ok() const { return ok_; }
  std::string PeerName() const {
#if QXTXT_TEST_TLS
    // SSL_get1_peer_certificate returns a counted reference, which is released after the name is
    // read. A plain connection or a client without a certificate gives an empty name.
    X509* peer = ssl_ ? SSL_get1_peer_certificate(ssl_) : nullptr;
    if (peer == nullptr) return "";
    std::string name = CommonName(peer);
    X509_free(peer);
    return name;
#else
    return "";
#endif
  }
  // For either transport, a result of 0 or less (end of stream, error or timeout) makes
  // ReadRequest give up.
  long Read(char* buffer, size_t size) {
#if QXTXT_TEST_TLS
    if (ssl_) return SSL_read(ssl_, buffer, static_cast<int>(size));
#endif
    return recv(fd_, buffer, static_cast<int>(size), 0);
  }
  // False when the peer has gone.
  bool Write(std::string_view data) {
    // A short write is resumed from where it stopped. Any result of 0 or less, from a closed peer
    // or a timeout, ends the loop.
    while (!data.empty()) {
#if QXTXT_TEST_TLS
      long n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                    : send(fd_, data.data(), static_cast<int>(data.size()), kSendFlags);
#else
      long n = send(fd_, data.data(), static_cast<int>(data.size()), kSendFlags);
#endif
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  Socket fd_;
#if QXTXT_TEST_TLS
  SSL* ssl_ = nullptr;
#endif
  bool ok_ = true;
};

// Reads until the blank line that ends the headers, then until the body holds Content-Length
// bytes. Body bytes that arrived in the same read as the head start the body. Fails if the peer
// closes or times out first.
bool ReadRequest(Connection& connection, RecordedRequest& request) {
  std::string data;
  char buffer[4096];
  size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    long n = connection.Read(buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  // The head keeps the CRLF of the last header so the search below finds every header, the last
  // one included. For "GET / HTTP/1.1\r\nHost: a\r\n\r\n", the head is the request line and "Host:
  // a", each followed by CRLF.
  std::string_view head = std::string_view(data).substr(0, head_end + 2);
  size_t line_end = head.find("\r\n");
  request.request_line = std::string(head.substr(0, line_end));
  for (size_t at = line_end + 2; at < head.size();) {
    size_t end = head.find("\r\n", at);
    request.header_lines.emplace_back(head.substr(at, end - at));
    at = end + 2;
  }
  // A missing or non-numeric Content-Length gives 0, so such a request keeps only the body bytes
  // that came with the head.
  size_t length = static_cast<size_t>(std::atol(request.Value("Content-Length").c_str()));
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    long n = connection.Read(buffer, sizeof buffer);
    if (n <= 0) return false;
    request.body.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// Returns the text before the first space, or the whole line if there is no space.
std::string RecordedRequest::Method() const { return request_line.substr(0, request_line.find(' ')); }

// Returns everything between the first and the last space, so "GET /a b HTTP/1.1" gives "/a b".
std::string RecordedRequest::Target() const {
  size_t start = request_line.find(' ') + 1;
  return request_line.substr(start, request_line.rfind(' ') - start);
}

// Names compare without regard to case. Leading spaces of a value are dropped and trailing ones
// kept, and a value of only spaces becomes empty.
std::vector<std::string> RecordedRequest::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const std::string& line : header_lines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != Lower(name)) continue;
    size_t start = line.find_first_not_of(' ', colon + 1);
    values.push_back(start == std::string::npos ? "" : line.substr(start));
  }
  return values;
}

std::string RecordedRequest::Value(std::string_view name) const {
  std::vector<std::string> values = Values(name);
  return values.empty() ? "" : values.front();
}

// Returns names as sent, in order and case; a header with no colon counts whole.
std::vector<std::string> RecordedRequest::Names() const {
  std::vector<std::string> names;
  for (const std::string& line : header_lines) names.push_back(line.substr(0, line.find(':')));
  return names;
}

// The caller's headers come first, in order, followed by Content-Length of the body and
// Connection: close, so callers must not pass either of those two.
std::string Response(int status, std::string_view reason, const Headers& headers, std::string_view body) {
  std::string raw = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const auto& [name, value] : headers) raw += name + ": " + value + "\r\n";
  raw += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  raw += body;
  return raw;
}

TestServer::TestServer(Handler handler, Transport transport)
    : handler_(std::move(handler)), transport_(transport) {
  // A TLS server in a build without TLS is refused before any socket work.
  if (transport != Transport::kPlain && !TlsAvailable()) throw std::runtime_error("no TLS test server in this build");
  StartSockets();
  const Socket listener = socket(AF_INET, SOCK_STREAM, 0);
  listen_fd_ = static_cast<std::intptr_t>(listener);
#ifndef _WIN32  // on Windows the option would let another socket take the port
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back
  // below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
    throw std::runtime_error("test server cannot listen");
  }
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // The thread starts last, after listen_fd_ and port_ are set, since Serve reads listen_fd_.
  thread_ = std::thread([this] { Serve(); });
}

// stop_ is set first, so Serve's loop ends, along with any Pause or piece loop in progress. The
// listener is closed only after the join, so Serve never polls a closed socket.
TestServer::~TestServer() {
  stop_ = true;
  thread_.join();
  CloseSocket(static_cast<Socket>(listen_fd_));
}

std::string TestServer::Url(std::string_view path) const {
  return std::string(transport_ == Transport::kPlain ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy taken under the lock, because the server thread may append at the same time.
std::vector<RecordedRequest> TestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TestServer::Serve() {
  while (!stop_) {
    // The 50 ms poll bounds how long a stop waits when no client connects. A timeout or an error
    // just loops back to check stop_.
    pollfd waiting{static_cast<Socket>(listen_fd_), POLLIN, 0};
    if (Poll(&waiting, 1, 50) <= 0) continue;
    Socket fd = accept(static_cast<Socket>(listen_fd_), nullptr, nullptr);
    if (fd != Socket(-1)) ServeConnection(static_cast<std::intptr_t>(fd));
  }
}

void TestServer::ServeConnection(std::intptr_t fd) {
  Connection connection(static_cast<Socket>(fd), transport_);
  RecordedRequest request;
  // A failed handshake or an incomplete request is neither recorded nor answered.
  if (!connection.Ok() || !ReadRequest(connection, request)) return;
  request.client_certificate_name = connection.PeerName();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  Reply reply = handler_(request);
  Pause(reply.delay_ms);
  if (reply.pieces <= 1) {
    // An empty raw writes nothing, and the connection then closes without an answer when it goes
    // out of scope.
    connection.Write(reply.raw);
  } else {
    // Rounds up: 10 bytes in 3 pieces gives pieces of 4, written as 4, 4 and 2 bytes, each
    // followed by pause_ms. Write results are ignored here; only the more loop after this stops on
    // a failed write.
    const size_t piece = (reply.raw.size() + reply.pieces - 1) / reply.pieces;
    for (size_t from = 0; from < reply.raw.size() && !stop_; from += piece) {
      connection.Write(reply.raw.substr(from, piece));
      Pause(reply.pause_ms);
    }
  }
  while (!reply.more.empty() && !stop_ && connection.Write(reply.more)) Pause(reply.pause_ms);
}

// Sleeps in 10 ms steps, so a stopping server leaves a pause within about one step.
void TestServer::Pause(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop_ && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

#if QXTXT_TEST_TLS
bool TlsAvailable() { return true; }

// The certificate and then its private key, unencrypted, are written into the same PEM file.
void WriteClientCertificate(const std::string& file_name, const std::string& name) {
  Credentials own = SelfSigned(name.c_str());
  FILE* file = std::fopen(file_name.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot write " + file_name);
  PEM_write_X509(file, own.certificate);
  PEM_write_PrivateKey(file, own.key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
  X509_free(own.certificate);
  EVP_PKEY_free(own.key);
}

#else
bool TlsAvailable() { return false; }

void WriteClientCertificate(const std::string&, const std::string&) {
  throw std::runtime_error("no certificates in this build");
}
#endif

// Binds a loopback socket to a system-chosen port without listening, notes the port and closes the
// socket. A connection to that port is then refused as long as nothing else takes it.
int UnusedPort() {
  StartSockets();
  Socket fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  CloseSocket(fd);
  return ntohs(address.sin_port);
}

}  // namespace http_test
