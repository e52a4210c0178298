#pragma once
// The body of a streamed response (server-sent events), read as it arrives.
#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/net/http_types.h"

namespace ivrelt::net {

namespace detail {
class ReplyDriver;
}

// Splits bytes into lines at LF, CR LF or CR, also when a CR LF falls across two chunks.
class LineSplitter {
 public:
  std::vector<QByteArray> feed(const QByteArray& chunk);
  // The last line when the input did not end with a line break.
  std::optional<QByteArray> finish();

 private:
  QByteArray partial_;
  bool skipLf_ = false;
};

class ResponseStream : public std::enable_shared_from_this<ResponseStream> {
 public:
  // Made by the client for 2xx answers to ResponseType::stream requests. `head` is the response
  // without data; `keepAlive` holds the client while the stream is open.
  ResponseStream(std::shared_ptr<detail::ReplyDriver> driver, HttpResponse head, std::shared_ptr<void> keepAlive);
  ~ResponseStream();
  ResponseStream(const ResponseStream&) = delete;
  ResponseStream& operator=(const ResponseStream&) = delete;

  // The next bytes of the body, or nothing once it ended normally. Throws HttpFailure when the
  // connection broke (connectionError), went silent too long (receiveTimeout) or was cancelled.
  QCoro::Task<std::optional<QByteArray>> next();

  // The body's lines without their line breaks, each decoded as strict UTF-8 (malformed bytes
  // end the stream with an HttpFailure of type unknown); ends like next().
  QCoro::AsyncGenerator<QString> lines();

  // Closes the connection; a pending or later next() fails with type cancel.
  void cancel();

  const HttpResponse& head() const { return head_; }

 private:
  std::shared_ptr<detail::ReplyDriver> driver_;
  HttpResponse head_;
  std::shared_ptr<void> keepAlive_;
};

}  // namespace ivrelt::net
