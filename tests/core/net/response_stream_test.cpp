/*
 * Checks how a streamed body becomes lines of text and how reading it ends. LineSplitter is fed
 * raw chunks directly, while the StreamTest cases open an event stream through the client, push
 * bytes from the fake service and read them from the stream's generator. Once the head has
 * arrived, a failure is thrown out of that generator, after the lines that came before it. An
 * error status fails the fetch itself instead.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "core/net/response_stream.h"
#include "net_test_support.h"

using namespace ivrelt;
using namespace ivrelt::net;
using namespace ivrelt::net::testing;
using ivrelt::test::FakeAnswer;
using ivrelt::test::FakeService;

namespace {

TEST(LineSplitter, SplitsAtLfCrLfAndCrAcrossChunkBoundaries) {
  const struct {
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> lines;
  } cases[] = {
      {{"a\nb\r\nc\rd"}, {"a", "b", "c", "d"}},
      {{"a\r", "\nb"}, {"a", "b"}},  // CR LF split over two chunks is one break
      {{"a\r", "\r\n"}, {"a", ""}},  // CR then CR LF: one empty line between
      {{"da", "ta: x", "\n\n"}, {"data: x", ""}},
      {{"\n"}, {""}},
      {{"no end"}, {"no end"}},
      {{""}, {}},
  };
  for (const auto& c : cases) {
    // One splitter serves all chunks of a row, because it must remember a CR at the end of a chunk
    // to swallow an LF that opens the next.
    LineSplitter splitter;
    std::vector<QByteArray> lines;
    for (const auto& chunk : c.chunks)
      for (auto& l : splitter.feed(chunk)) lines.push_back(l);
    // Hands out a last line that has no line end: "no end" gives one line here, while "\n" and an
    // empty chunk give nothing more.
    if (auto last = splitter.finish()) lines.push_back(*last);
    EXPECT_EQ(lines, c.lines) << c.chunks.front().toStdString();
  }
}

class StreamTest : public ::testing::Test {
 protected:
  FakeService service;

  RequestOptions streamRequest() {
    auto o = request("GET", "/api/v1/app/stream");
    o.headers.set("accept", "text/event-stream");
    o.responseType = ResponseType::stream;
    return o;
  }

  // Reads lines until the stream ends; the failure it ended with, if any.
  static QCoro::Task<std::optional<HttpFailure>> readAll(std::shared_ptr<ResponseStream> stream,
                                                         std::vector<QString>& lines) {
    // The stream is taken by value, so the coroutine keeps it alive while suspended. The vector is
    // a reference and must outlive the task; lines read before a failure stay in it.
    try {
      auto gen = stream->lines();
      QCORO_FOREACH(const QString& line, gen) { lines.push_back(line); }
    } catch (const HttpFailure& f) {
      co_return f;
    }
    co_return std::nullopt;
  }
};

TEST_F(StreamTest, YieldsLinesAsEventsArriveAndEndsWithTheStream) {
  service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
  auto client = makeClient(service.baseUrl());
  const HttpResponse r = ivrelt::test::run(client->fetch(streamRequest()));
  ASSERT_EQ(r.status, 200);
  ASSERT_TRUE(r.stream);
  EXPECT_EQ(service.requests().at(0).header("accept"), "text/event-stream");

  std::vector<QString> lines;
  bool done = false;
  // The closure is kept in a variable because the coroutine reaches its captures through it, so it
  // must live until the coroutine has finished.
  auto reader = [&]() -> QCoro::Task<void> {
    auto gen = r.stream->lines();
    auto it = co_await gen.begin();
    lines.push_back(*it);  // the first line arrives before the service sends more
    // The leading CR LF ends an empty line. The closing CR and the LF that opens the next push are
    // one break, the second LF gives another empty line, and the last line, without an end, comes
    // out when the stream ends.
    service.pushEvent("/api/v1/app/stream", "\r\ndata:{\"type\":\"notifications\"}\r");
    service.pushEvent("/api/v1/app/stream", "\n\ndata: \xe0\xa6\xa6");
    service.endEvents("/api/v1/app/stream");
    for (co_await ++it; it != gen.end(); co_await ++it) lines.push_back(*it);
    done = true;
  };
  service.pushEvent("/api/v1/app/stream", "data: {\"type\":\"threads\"}\n");
  ivrelt::test::run(reader());
  EXPECT_TRUE(done);
  EXPECT_EQ(lines, (std::vector<QString>{"data: {\"type\":\"threads\"}", "", "data:{\"type\":\"notifications\"}", "",
                                         QString::fromUtf8("data: \xe0\xa6\xa6")}));
}

TEST_F(StreamTest, EndsWithTheFailureTypeOfHowItStopped) {
  service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
  const std::string path = "/api/v1/app/stream";

  {  // dropped by the service
    auto client = makeClient(service.baseUrl());
    auto r = ivrelt::test::run(client->fetch(streamRequest()));
    service.pushEvent(path, "data: 1\n");
    service.dropEvents(path);
    std::vector<QString> lines;
    auto f = ivrelt::test::run(readAll(r.stream, lines));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type(), HttpFailureType::connectionError);
    EXPECT_EQ(lines, std::vector<QString>{"data: 1"});
  }
  {  // silent longer than the receive limit
    // Nothing is pushed, so the 250 ms receive limit runs out after the head, and the failure
    // still carries status 200.
    auto client = makeClient(service.baseUrl(), {5s, 5s, 250ms});
    auto r = ivrelt::test::run(client->fetch(streamRequest()));
    std::vector<QString> lines;
    auto f = ivrelt::test::run(readAll(r.stream, lines));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type(), HttpFailureType::receiveTimeout);
    ASSERT_TRUE(f->response());
    EXPECT_EQ(f->response()->status, 200);
  }
  {  // cancelled by the caller through its token
    auto client = makeClient(service.baseUrl());
    CancelToken token;
    auto o = streamRequest();
    o.cancelToken = token;
    auto r = ivrelt::test::run(client->fetch(o));
    // Fires while readAll is waiting for a line. The token is captured by reference and outlives
    // the run below.
    QTimer::singleShot(100ms, [&] { token.cancel(); });
    std::vector<QString> lines;
    auto f = ivrelt::test::run(readAll(r.stream, lines));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type(), HttpFailureType::cancel);
  }
  {  // malformed UTF-8 inside a line
    auto client = makeClient(service.baseUrl());
    auto r = ivrelt::test::run(client->fetch(streamRequest()));
    // The byte 0xFF never occurs in UTF-8. The line before it is still delivered, and the bad one
    // ends the reading instead of getting replacement characters.
    service.pushEvent(path, "data: ok\ndata: \xff\n");
    std::vector<QString> lines;
    auto f = ivrelt::test::run(readAll(r.stream, lines));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type(), HttpFailureType::unknown);
    EXPECT_EQ(lines, std::vector<QString>{"data: ok"});
    r.stream->cancel();
  }
}

TEST_F(StreamTest, AnErrorStatusIsABadResponseWithItsBodyDecoded) {
  service.on("GET", "/api/v1/app/stream", FakeAnswer::json({{"message", "Unauthorized"}}, 401));
  auto f = failureOf(makeClient(service.baseUrl())->fetch(streamRequest()));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::badResponse);
  ASSERT_TRUE(f->response());
  // Although a stream was asked for, an error answer has none; its body is read and decoded.
  EXPECT_FALSE(f->response()->stream);
  EXPECT_EQ(std::get<Json>(f->response()->data)["message"], "Unauthorized");
}

}  // namespace
