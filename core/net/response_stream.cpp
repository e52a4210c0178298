/*
 * Turns a body that arrives in pieces into chunks and then into decoded lines. next() hands out
 * what the driver has gathered, or waits for its next change. The lines() generator feeds those
 * chunks to a LineSplitter and decodes each whole line, so a normal end closes it and an
 * HttpFailure from next() passes through it.
 */
#include "core/net/response_stream.h"

#include <QStringDecoder>

#include "core/net/reply_driver.h"

namespace ivrelt::net {

// With "a\r" this returns "a" and sets skipLf_; if "\nb" follows, the LF is passed over by moving
// start to 1, and "b" waits in partial_. Two breaks in a row give an empty line, which is kept.
std::vector<QByteArray> LineSplitter::feed(const QByteArray& chunk) {
  std::vector<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < chunk.size(); ++i) {
    const char c = chunk[i];
    if (skipLf_) {
      skipLf_ = false;
      if (c == '\n') {
        start = i + 1;
        continue;
      }
    }
    if (c == '\n' || c == '\r') {
      partial_ += chunk.mid(start, i - start);
      lines.push_back(std::move(partial_));
      // A moved-from QByteArray has no promised content, and the next line is appended to this
      // one.
      partial_.clear();
      start = i + 1;
      skipLf_ = c == '\r';
    }
  }
  partial_ += chunk.mid(start);
  return lines;
}

std::optional<QByteArray> LineSplitter::finish() {
  skipLf_ = false;
  if (partial_.isEmpty()) return std::nullopt;
  return std::exchange(partial_, {});
}

ResponseStream::ResponseStream(std::shared_ptr<detail::ReplyDriver> driver, HttpResponse head,
                               std::shared_ptr<void> keepAlive)
    : driver_(std::move(driver)), head_(std::move(head)), keepAlive_(std::move(keepAlive)) {}

ResponseStream::~ResponseStream() = default;

QCoro::Task<std::optional<QByteArray>> ResponseStream::next() {
  // Held across the awaits: the caller may drop the stream while we wait.
  auto self = shared_from_this();
  auto driver = driver_;
  for (;;) {
    // Bytes are looked for before the end, so what arrived ahead of a normal end or a broken
    // connection is delivered first. The loop is needed because changed also fires for headers or
    // progress without any body bytes.
    if (QByteArray chunk = driver->takeBody(); !chunk.isEmpty()) co_return chunk;
    if (driver->isFinished()) {
      if (auto type = driver->failureType()) throw HttpFailure(*type, head_.request, head_, driver->failureMessage());
      co_return std::nullopt;
    }
    co_await driver->nextChange();
  }
}

namespace {

QString decodeLine(const QByteArray& line, const ResponseStream& stream) {
  // Stateless makes a character cut off at the end of the line an error instead of something held
  // for a later call. Characters cut between chunks are whole again here, since the splitter has
  // joined them.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(line);
  if (decoder.hasError())
    throw HttpFailure(HttpFailureType::unknown, stream.head().request, stream.head(),
                      QStringLiteral("Malformed UTF-8 in the stream"));
  return text;
}

QCoro::AsyncGenerator<QString> linesOf(std::shared_ptr<ResponseStream> stream) {
  LineSplitter splitter;
  for (;;) {
    auto chunk = co_await stream->next();
    if (!chunk) break;
    for (const auto& line : splitter.feed(*chunk)) co_yield decodeLine(line, *stream);
  }
  if (auto last = splitter.finish()) co_yield decodeLine(*last, *stream);
}

}  // namespace

// The generator owns a shared_ptr to the stream, so the caller may drop its own while still
// reading lines.
QCoro::AsyncGenerator<QString> ResponseStream::lines() { return linesOf(shared_from_this()); }

void ResponseStream::cancel() { driver_->abort(HttpFailureType::cancel); }

}  // namespace ivrelt::net
