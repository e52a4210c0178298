#pragma once
// The HTTP client over the network module's transport (a QNetworkAccessManager there): base
// options, the interceptor chain, time-outs of its own, body decoding, streams, downloads and
// uploads. UI thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/api/json_text.h"
#include "core/net/http_client.h"
#include "core/net/http_transport.h"
#include "core/net/interceptor.h"

namespace ivrelt::net {

namespace detail {
class ConnectionSlots;
}

// Zero means no limit.
struct HttpTimeouts {
  std::chrono::milliseconds connect{std::chrono::seconds(10)};
  // The longest silence while the request body goes out.
  std::chrono::milliseconds send{std::chrono::seconds(30)};
  // The longest silence while waiting for the answer and between parts of its body.
  std::chrono::milliseconds receive{std::chrono::seconds(20)};
};

struct HttpClientOptions {
  // Empty for a plain client whose requests carry full URLs.
  QString baseUrl;
  // Sent with every request unless the request sets the same header itself.
  HttpHeaders headers;
  HttpTimeouts timeouts;
  // JSON bodies at least this large (by content-length, else by bytes received) are parsed on a
  // worker thread. Bodies nested deeper than kMaxJsonDepth fail with HttpFailureType::unknown
  // (an unreadable body); a NUL byte or any text after the JSON value makes the body text.
  qint64 backgroundDecodeFrom = 51200;
  // Called on the thread that parses a JSON body, just before parsing (tests watch the thread).
  std::function<void()> decodeObserver;
};

// Whether a content type names JSON: application/json, text/json or any "+json" subtype,
// parameters and case ignored.
bool isJsonMediaType(const std::optional<QString>& contentType);

// The base options of both API clients: "user-agent" and "accept: application/json".
HttpClientOptions apiClientOptions(const QString& baseUrl, const QString& userAgent);

class QtHttpClient : public HttpClient, public std::enable_shared_from_this<QtHttpClient> {
 public:
  // Deeper JSON is refused before it is parsed (the program's one limit, see json_text.h).
  static constexpr int kMaxJsonDepth = ivrelt::kMaxJsonDepth;

  explicit QtHttpClient(HttpClientOptions options = {});
  ~QtHttpClient() override;

  const HttpClientOptions& options() const { return options_; }

  // Appends to the chain; install before the first request.
  void addInterceptor(std::unique_ptr<Interceptor> interceptor);

  // Composes the request with the base options, runs the chain and the network. At most six
  // requests per host are on the wire at once; the rest wait, and their time-outs start when
  // they go out. Statuses 200-299 succeed; any other is an HttpFailure of type badResponse carrying the response.
  QCoro::Task<HttpResponse> fetch(RequestOptions options) override;

  // Sends `options` (a GET unless it says otherwise) and writes a 2xx body into the file `path`
  // (see RequestOptions::saveTo), reporting the bytes received.
  QCoro::Task<HttpResponse> download(RequestOptions options, QString path, ProgressCallback onProgress = {});
  // PUT bytes to a full URL, reporting the bytes sent.
  QCoro::Task<HttpResponse> upload(QString url, RawBody body, HttpHeaders headers = {},
                                   ProgressCallback onProgress = {});
  QCoro::Task<HttpResponse> upload(QString url, FileBody body, HttpHeaders headers = {},
                                   ProgressCallback onProgress = {});

 private:
  void compose(RequestOptions& options) const;
  // Null when the network module cannot be loaded.
  HttpTransport* transport();
  QCoro::Task<HttpResponse> send(RequestOptions options);
  // Throws HttpFailure (unknown) for a body nested too deeply.
  QCoro::Task<ResponseData> decode(QByteArray body, const HttpResponse& response, ResponseType type) const;

  HttpClientOptions options_;
  std::unique_ptr<HttpTransport> transport_;  // none until the first request
  std::shared_ptr<detail::ConnectionSlots> slots_;
  std::vector<std::unique_ptr<Interceptor>> interceptors_;
};

}  // namespace ivrelt::net
