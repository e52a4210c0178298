/*
 * Runs a request through the interceptors and over the network. fetch() fills in the client's
 * defaults, runs the request steps, calls send() and passes the outcome to the response or the
 * error steps. send() builds the URL, headers and body, waits for a connection slot, starts a
 * ReplyDriver and waits for its changes. The body then leaves by one of three ways: as a stream,
 * into a file, or whole through decode(). download() and upload() only prepare options for
 * fetch().
 */
#include "core/net/qt_http_client.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "core/api/json_text.h"
#include "core/files/private_files.h"
#include "core/net/connection_slots.h"
#include "core/net/network_module.h"
#include "core/net/reply_driver.h"
#include "core/net/response_stream.h"
#include "core/net/url_encoding.h"

namespace ivrelt::net {
namespace {

using detail::ReplyDriver;

bool isAccepted(int status) { return status >= 200 && status <= 299; }

// The body size that decides where JSON is parsed: the announced length, else what arrived.
qint64 bodySizeFor(const HttpHeaders& headers, const QByteArray& body) {
  if (auto length = headers.value(QStringLiteral("content-length"))) {
    bool ok = false;
    const qint64 n = length->trimmed().toLongLong(&ok);
    // An unreadable or negative length, such as "abc" or "-1", falls through to the size of the
    // body in hand.
    if (ok && n >= 0) return n;
  }
  return body.size();
}

// A negative time becomes zero, which TransferLimits takes as no limit.
std::chrono::milliseconds orNone(std::chrono::milliseconds ms) {
  return ms.count() > 0 ? ms : std::chrono::milliseconds{0};
}

}  // namespace

bool isJsonMediaType(const std::optional<QString>& contentType) {
  if (!contentType) return false;
  // Parameters are cut off first: "application/problem+json; charset=utf-8" becomes
  // "application/problem+json", whose part after the slash ends in "+json" and so counts as JSON.
  // A type without a slash gives index -1 and is refused below.
  const QString type = contentType->section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  if (type == QLatin1String("application/json") || type == QLatin1String("text/json")) return true;
  const qsizetype slash = type.indexOf(QLatin1Char('/'));
  return slash > 0 && type.mid(slash + 1).endsWith(QLatin1String("+json"));
}

HttpClientOptions apiClientOptions(const QString& baseUrl, const QString& userAgent) {
  HttpClientOptions options;
  options.baseUrl = baseUrl;
  options.headers.set(QStringLiteral("user-agent"), userAgent);
  options.headers.set(QStringLiteral("accept"), QStringLiteral("application/json"));
  return options;
}

QtHttpClient::QtHttpClient(HttpClientOptions options)
    : options_(std::move(options)), slots_(std::make_shared<detail::ConnectionSlots>()) {}

// The transport leaves its connections to go after the requests still using them.
QtHttpClient::~QtHttpClient() = default;

// Made with the first request: a client made with a page (the sign-in page's) then neither
// loads the network module nor starts the network thread before that page is drawn.
HttpTransport* QtHttpClient::transport() {
  if (!transport_) {
    // Without a module transport_ stays empty and null is returned, which send() turns into a
    // failure of that request.
    if (NetworkModule* module = networkModule()) transport_ = module->newTransport();
  }
  return transport_.get();
}

// Install interceptors before the first fetch: a running fetch iterates this vector across its
// co_awaits, and a push_back may move the elements.
void QtHttpClient::addInterceptor(std::unique_ptr<Interceptor> interceptor) {
  interceptors_.push_back(std::move(interceptor));
}

void QtHttpClient::compose(RequestOptions& options) const {
  if (options.baseUrl.isEmpty()) options.baseUrl = options_.baseUrl;
  // Defaults give way to the request's own headers. The check sees what the loop has added so far,
  // so of a name repeated among the defaults only the first value goes in.
  for (const auto& [name, value] : options_.headers.entries())
    if (!options.headers.contains(name)) options.headers.add(name, value);
  if (!options.headers.contains(QStringLiteral("content-type"))) {
    if (std::holds_alternative<Json>(options.body)) {
      options.headers.set(QStringLiteral("content-type"), QStringLiteral("application/json"));
    } else if (const auto* raw = std::get_if<RawBody>(&options.body); raw && !raw->contentType.isEmpty()) {
      options.headers.set(QStringLiteral("content-type"), raw->contentType);
    } else if (const auto* file = std::get_if<FileBody>(&options.body); file && !file->contentType.isEmpty()) {
      options.headers.set(QStringLiteral("content-type"), file->contentType);
    }
  }
  // The request's own limit wins, then the one in its extras, then the client's.
  if (!options.receiveTimeout)
    options.receiveTimeout = options.extras.receiveTimeout.value_or(options_.timeouts.receive);
}

QCoro::Task<HttpResponse> QtHttpClient::fetch(RequestOptions options) {
  // A request in flight holds its client (when the client is shared).
  auto self = weak_from_this().lock();
  compose(options);

  for (auto& interceptor : interceptors_) {
    auto step = co_await interceptor->onRequest(options);
    if (step.kind() == StepResult::Kind::resolve) co_return std::move(step.response());
    if (step.kind() == StepResult::Kind::reject) throw std::move(step.failure());
  }

  // co_await is not allowed inside a catch handler, so the failure is kept here and the error
  // steps run after the try block. Exceptions other than HttpFailure skip those steps and leave
  // fetch() directly.
  std::optional<HttpFailure> failure;
  HttpResponse response;
  try {
    response = co_await send(options);
  } catch (const HttpFailure& f) {
    failure = f;
  }

  if (!failure) {
    for (auto& interceptor : interceptors_) {
      std::optional<HttpFailure> thrown;
      StepResult step = StepResult::next();
      try {
        step = co_await interceptor->onResponse(response);
      } catch (const HttpFailure& f) {
        thrown = f;
      }
      if (thrown) {
        failure = std::move(thrown);
        break;
      }
      if (step.kind() == StepResult::Kind::resolve) co_return std::move(step.response());
      if (step.kind() == StepResult::Kind::reject) {
        failure = std::move(step.failure());
        break;
      }
    }
    if (!failure) co_return response;
  }

  // Starts at the first interceptor, whichever response step failed. Each step gets the same
  // object, so a failure assigned by one is what the next sees and what is thrown at the end.
  for (auto& interceptor : interceptors_) {
    auto step = co_await interceptor->onError(*failure);
    if (step.kind() == StepResult::Kind::resolve) co_return std::move(step.response());
    if (step.kind() == StepResult::Kind::reject) throw std::move(step.failure());
  }
  throw std::move(*failure);
}

QCoro::Task<HttpResponse> QtHttpClient::download(RequestOptions options, QString path, ProgressCallback onProgress) {
  options.saveTo = std::move(path);
  if (onProgress) options.onReceiveProgress = std::move(onProgress);
  options.responseType = ResponseType::bytes;
  co_return co_await fetch(std::move(options));
}

namespace {
// `url` goes into the path as a full URL. The request still passes through fetch(), so the
// client's default headers are added where `headers` lacks them.
RequestOptions uploadOptions(QString url, RequestBody body, HttpHeaders headers, ProgressCallback onProgress) {
  RequestOptions options;
  options.method = QStringLiteral("PUT");
  options.path = std::move(url);
  options.headers = std::move(headers);
  options.body = std::move(body);
  options.responseType = ResponseType::bytes;
  options.onSendProgress = std::move(onProgress);
  return options;
}
}  // namespace

QCoro::Task<HttpResponse> QtHttpClient::upload(QString url, RawBody body, HttpHeaders headers,
                                               ProgressCallback onProgress) {
  return fetch(uploadOptions(std::move(url), std::move(body), std::move(headers), std::move(onProgress)));
}

QCoro::Task<HttpResponse> QtHttpClient::upload(QString url, FileBody body, HttpHeaders headers,
                                               ProgressCallback onProgress) {
  return fetch(uploadOptions(std::move(url), std::move(body), std::move(headers), std::move(onProgress)));
}

QCoro::Task<HttpResponse> QtHttpClient::send(RequestOptions options) {
  // Null when the client is not held by a shared_ptr; its owner must then keep it alive until the
  // request is done.
  auto self = weak_from_this().lock();
  if (options.cancelToken && options.cancelToken->isCancelled())
    throw HttpFailure(HttpFailureType::cancel, options, std::nullopt, QStringLiteral("Cancelled"));

  // Strict parsing keeps every escape as given ("%2F" stays inside its segment).
  const QByteArray encoded = buildRequestUrl(options.baseUrl, options.path, options.query);
  QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
  // Text that strict parsing refuses gets a second, tolerant parse before the request is given up
  // as invalid.
  if (!url.isValid()) url = QUrl::fromEncoded(encoded, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    throw HttpFailure(HttpFailureType::unknown, options, std::nullopt, QStringLiteral("Invalid URL"));

  RawHeaders requestHeaders;
  QStringList seen;
  // Joins repeated names into one header at the place and in the spelling of the first: Accept: a,
  // X: 1, accept: b goes out as Accept: a, b and then X: 1.
  for (const auto& [name, value] : options.headers.entries()) {
    if (seen.contains(name, Qt::CaseInsensitive)) continue;
    seen << name;
    requestHeaders.append(qMakePair(name.toLatin1(), options.headers.values(name).join(QStringLiteral(", ")).toUtf8()));
  }

  QByteArray bytes;
  std::unique_ptr<QFile> file;
  bool hasBody = false;
  if (const auto* json = std::get_if<Json>(&options.body)) {
    bytes = QByteArray::fromStdString(json->dump());
    hasBody = true;
  } else if (const auto* raw = std::get_if<RawBody>(&options.body)) {
    bytes = raw->bytes;
    // Empty raw bytes still count as a body, so the Content-Length added below for bodyless
    // requests does not apply to them.
    hasBody = true;
  } else if (const auto* fileBody = std::get_if<FileBody>(&options.body)) {
    // Opened before the wait for a slot, so an unreadable file fails at once and takes no
    // connection.
    file = std::make_unique<QFile>(fileBody->path);
    if (!file->open(QIODevice::ReadOnly))
      throw HttpFailure(HttpFailureType::unknown, options, std::nullopt,
                        QStringLiteral("Cannot read the file to upload"));
    hasBody = true;
  }
  const qint64 bodySize = file ? file->size() : bytes.size();
  const QByteArray verb = options.method.toUpper().toLatin1();
  // Qt sends a bodyless POST without any length, which servers may wait on or refuse.
  if (!hasBody && (verb == "POST" || verb == "PUT" || verb == "PATCH") &&
      !options.headers.contains(QStringLiteral("content-length")))
    requestHeaders.append(qMakePair(QByteArray("Content-Length"), QByteArray("0")));

  // Waits for a connection of its own: the connect timer below must not run in Qt's queue.
  const QString hostKey = scheme + QStringLiteral("://") + url.host().toLower() + u':' +
                          QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
  // The key spells out the default port, so an https URL without a port and one with :443 share
  // the same slots. Until the lease is moved to the driver, a throw below frees the slot through
  // the lease's destructor.
  detail::ConnectionSlots::Lease lease = co_await slots_->acquire(hostKey, options);
  // A cancel that comes after the slot was granted but before the posted wake-up ran is ignored by
  // acquire(), so it has to be caught here.
  if (options.cancelToken && options.cancelToken->isCancelled())
    throw HttpFailure(HttpFailureType::cancel, options, std::nullopt, QStringLiteral("Cancelled"));

  const ReplyDriver::Limits limits{orNone(options_.timeouts.connect), orNone(options_.timeouts.send),
                                   orNone(options.receiveTimeout.value_or(options_.timeouts.receive))};
  HttpTransport* through = transport();
  if (!through)
    throw HttpFailure(HttpFailureType::unknown, options, std::nullopt, QStringLiteral("The network module is missing"));
  OutgoingRequest outgoing;
  outgoing.url = url;
  outgoing.headers = std::move(requestHeaders);
  outgoing.verb = verb;
  outgoing.hasBody = hasBody;
  outgoing.bytes = std::move(bytes);
  outgoing.file = std::move(file);
  outgoing.bodySize = bodySize;
  // Also set when the status turns out to be an error; that body is then collected by the last
  // loop of this method instead of going to the stream or file.
  outgoing.bodyAsItComes = options.responseType == ResponseType::stream || !options.saveTo.isEmpty();
  auto driver =
      ReplyDriver::start(*through, std::move(outgoing), limits, options.onSendProgress, options.onReceiveProgress);
  // The driver takes the lease because a stream goes on after this method has returned: a lease
  // left in this frame would free the slot while the connection is still in use.
  driver->holdUntilFinished(std::move(lease));
  if (options.cancelToken) {
    // The token may outlive many requests, so its listener holds the driver weakly. No co_await
    // lies between the last isCancelled() check and this registration, which matters because
    // onCancel() does not run for a token already cancelled.
    QPointer<ReplyDriver> weak(driver.get());
    options.cancelToken->onCancel(driver.get(), [weak] {
      if (weak) weak->abort(HttpFailureType::cancel);
    });
  }

  while (!driver->headersArrived() && !driver->isFinished()) co_await driver->nextChange();

  HttpResponse response;
  response.request = options;
  const bool gotHeaders = driver->headersArrived();
  if (gotHeaders) {
    response.status = driver->status();
    response.headers = driver->headers();
  }
  // Throws if the transfer broke. The response goes along only when headers had arrived, so a
  // caller can tell a body that broke off from a request that got no answer.
  auto failIfBroken = [&] {
    if (auto type = driver->failureType())
      throw HttpFailure(*type, options, gotHeaders ? std::optional(response) : std::nullopt, driver->failureMessage());
  };

  // Anything but an intact 2xx goes past this block to the code below, so an error body is never
  // written to saveTo or handed out as a stream.
  if (gotHeaders && isAccepted(response.status) && !driver->failureType()) {
    if (options.responseType == ResponseType::stream) {
      // Returned as soon as the headers are there: the response steps in fetch() run while the
      // body may still be arriving.
      response.stream = std::make_shared<ResponseStream>(driver, response, self);
      co_return response;
    }
    if (!options.saveTo.isEmpty()) {
      // QSaveFile writes to a temporary file and replaces the target only in commit(), so each
      // throw below leaves an existing file as it was.
      QSaveFile target(options.saveTo);
      if (!openPrivate(target)) {
        driver->abort(HttpFailureType::unknown);
        throw HttpFailure(HttpFailureType::unknown, options, response, QStringLiteral("Cannot write the file"));
      }
      for (;;) {
        // Takes the body before asking whether the transfer is finished: the last chunk may arrive
        // together with the end, and the other order would lose it. It waits only once nothing is
        // left to take.
        if (const QByteArray chunk = driver->takeBody(); !chunk.isEmpty()) {
          if (target.write(chunk) < 0) {
            driver->abort(HttpFailureType::unknown);
            throw HttpFailure(HttpFailureType::unknown, options, response, QStringLiteral("Cannot write the file"));
          }
          continue;
        }
        if (driver->isFinished()) break;
        co_await driver->nextChange();
      }
      // Has to come before commit(), or a body that broke off would replace the file.
      failIfBroken();  // the temporary file is dropped with `target`
      if (!target.commit())
        throw HttpFailure(HttpFailureType::unknown, options, response, QStringLiteral("Cannot write the file"));
      co_return response;
    }
  }

  // The network thread reads the body as it arrives, into room made once for its announced
  // length; it is handed over whole at the end.
  while (!driver->isFinished()) co_await driver->nextChange();
  const QByteArray body = driver->takeBody();
  failIfBroken();
  // The transfer ended without a failure but also without headers, so there is no status to judge.
  if (!gotHeaders) throw HttpFailure(HttpFailureType::unknown, options, std::nullopt, QStringLiteral("No HTTP answer"));

  if (isAccepted(response.status)) {
    response.data = co_await decode(body, response, options.responseType);
    co_return response;
  }
  // Error bodies are read as JSON whatever was asked for, so that the problem type can read them.
  response.data = co_await decode(body, response, ResponseType::json);
  // Carries the decoded body in its response, so error steps and callers can read the server's
  // explanation. Response steps do not see such an answer, because fetch() goes straight to the
  // error steps.
  throw HttpFailure(HttpFailureType::badResponse, options, response,
                    QStringLiteral("HTTP status ") + QString::number(response.status));
}

// Turns the body into bytes, text or a JSON tree. `response` is a reference into the frame of
// send(), which stays suspended there until this task is done, even while the parse runs on
// another thread.
QCoro::Task<ResponseData> QtHttpClient::decode(QByteArray body, const HttpResponse& response, ResponseType type) const {
  // Every co_return names ResponseData: QCoro's promise would take a bare std::monostate for
  // "no result yet".
  switch (type) {
    case ResponseType::bytes:
    case ResponseType::stream:
      co_return ResponseData(std::move(body));
    case ResponseType::plain:
      co_return ResponseData(QString::fromUtf8(body));
    case ResponseType::json:
      break;
  }
  // An empty body, as with a 204, is no data rather than malformed JSON.
  if (body.isEmpty()) co_return ResponseData();
  if (!isJsonMediaType(response.headers.value(QStringLiteral("content-type"))))
    co_return ResponseData(QString::fromUtf8(body));

  // The tree comes back behind a pointer and is moved out: a QFuture's result is a copy.
  auto parse = [observer = options_.decodeObserver, body]() -> std::shared_ptr<JsonText> {
    if (observer) observer();
    return std::make_shared<JsonText>(
        readJsonText(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
  };
  std::shared_ptr<JsonText> json;
  // A body of exactly the threshold already goes to the thread pool. A smaller one is parsed in
  // place, which spares the trip there and back.
  if (bodySizeFor(response.headers, body) >= options_.backgroundDecodeFrom)
    json = co_await QtConcurrent::run(parse);
  else
    json = parse();
  switch (json->status) {
    case JsonTextStatus::tooDeep:
      throw HttpFailure(HttpFailureType::unknown, response.request, response,
                        QStringLiteral("The body is nested too deeply"));
    case JsonTextStatus::malformed:
      // Malformed JSON is handed on as text: reading it into a model then fails, not the client.
      co_return ResponseData(QString::fromUtf8(body));
    case JsonTextStatus::ok:
      break;
  }
  co_return ResponseData(std::move(json->value));
}

}  // namespace ivrelt::net
