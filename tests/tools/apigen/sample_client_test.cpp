// The generated endpoint methods of sample.api: how they compose the request and read the answer.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "clients/sample_client.h"
#include "clients/sample_pos_client.h"
#include "core/api/api_problem.h"
#include "support/coro.h"

#include <qcoro/qcorotimer.h>

namespace ivrelt::apigen_sample {
namespace {

using api::ModelReadError;

// Runs a task to its end and rethrows its failure: QCoro 0.8's waitFor (test::run) never
// returns when the awaited task throws.
template <class T>
struct Settled {
  // Both members start empty. A value task ends with exactly one of them set. A void task that
  // succeeds leaves both empty, so a missing value alone doesn't mean failure; error is the one to
  // test.
  std::optional<T> value;
  std::exception_ptr error;
};
// The co_await sits inside the try, so a failure of the inner task becomes data and this wrapper
// ends normally. That is what lets test::run return for a call that throws.
template <class T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
  Settled<T> out;
  try {
    out.value.emplace(co_await task);
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}
// std::optional<void> can't exist, so a void task settles as Settled<bool> whose value is never
// filled. Being no template, this overload is preferred over the generic one for
// QCoro::Task<void>.
QCoro::Task<Settled<bool>> settle(QCoro::Task<void> task) {
  Settled<bool> out;
  try {
    co_await task;
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}
// Runs settle() to its end and throws the kept exception again in the caller's own stack, where
// EXPECT_THROW or a catch block can see it. The error has to be looked at first, because the
// optional is empty when the task failed and must not be dereferenced.
template <class T>
T await(QCoro::Task<T>&& task) {
  auto settled = test::run(settle(std::move(task)));
  if (settled.error) std::rethrow_exception(settled.error);
  // For T = void the return is discarded at compile time, so the never-filled bool of the void
  // overload isn't read.
  if constexpr (!std::is_void_v<T>) return std::move(*settled.value);
}

// Records every request and answers each with the next scripted body.
class RecordingHttpClient : public net::HttpClient {
 public:
  QCoro::Task<net::HttpResponse> fetch(net::RequestOptions options) override {
    // Recorded before anything can suspend, so a test sees the request even while the answer is
    // pending. This has to be a copy, since the same options are moved into the response further
    // down.
    requests.push_back(options);
    // Suspends once when a test wants the request to be still under way after the call returns.
    // Otherwise the whole exchange is over by the time the caller holds the task.
    if (delayed) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    net::HttpResponse response;
    response.status = 200;
    // Copied and not moved, so one scripted answer serves any number of calls until the test
    // assigns another.
    response.data = answer;
    response.request = std::move(options);
    co_return response;
  }

  std::vector<net::RequestOptions> requests;
  net::ResponseData answer;
  bool delayed = false;
};

// One item that SampleItemDto reads without complaint. Tests wrap it in arrays or pages; a test
// that wants a read to fail leaves keys out or changes the shape around it.
const char* const kItem = R"({"id": "i1", "display_title": "Phone", "active": true, "quantity": 1, "weight": 1,
  "price": "1.00", "status": "PENDING", "next": [], "placedAt": "2024-03-05T10:20:30Z", "placedAtText": "t",
  "by": {"id": "u1", "name": "Ann"}, "tags": [], "attributes": {}, "counts": {}, "scores": {}, "extra": {},
  "payload": 1, "children": []})";

class SampleClientTest : public ::testing::Test {
 protected:
  // Must stay declared above client: members are built in declaration order, and client is built
  // from this pointer.
  std::shared_ptr<RecordingHttpClient> http = std::make_shared<RecordingHttpClient>();
  SampleClient client{http};

  // Needs at least one recorded request, as back() on an empty vector is undefined. Tests of
  // refused calls check requests.empty() instead.
  const net::RequestOptions& sent() const { return http->requests.back(); }
  // Flattens the last request's query into pairs that compare as a whole, so one EXPECT_EQ checks
  // keys, values, order and the absence of further keys. Values are a list because one key may
  // carry several, as ids does with a and b.
  std::vector<std::pair<QString, QStringList>> query() const {
    std::vector<std::pair<QString, QStringList>> out;
    for (const auto& q : sent().query) out.emplace_back(q.key, q.values);
    return out;
  }
};

using QueryList = std::vector<std::pair<QString, QStringList>>;

TEST_F(SampleClientTest, PathParametersStayInsideTheirSegment) {
  http->answer = Json::parse(R"({"message": "ok"})");
  await(client.sampleTouch(QStringLiteral("a/b?c d"), QStringLiteral("x%y")));
  EXPECT_EQ(sent().method, QStringLiteral("POST"));
  // The reserved characters are escaped inside each argument: "/" becomes %2F, "?" %3F, the blank
  // %20 and "%" %25. Left raw, the first id would open a new segment and then a query.
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/items/a%2Fb%3Fc%20d/touch/x%25y"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(sent().body));  // a POST without a body sends none
  EXPECT_TRUE(sent().query.empty());
}

// An enumeration goes into the path as its JSON value, one segment; a catch-all has no value
// to send, not even one read from JSON, and nothing goes out.
TEST_F(SampleClientTest, AnEnumerationInThePathIsItsJsonValueAsOneSegment) {
  http->answer = Json::parse(R"({"message": "ok"})");
  await(client.sampleByTender(RefundTender::bankTransfer, QStringLiteral("i/1")));
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/tenders/BANK_TRANSFER/items/i%2F1"));
  await(client.sampleByStatus(Availability::soldOut));
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/statuses/sold%20out"));

  // Drops the two requests sent above, so that the emptiness check at the end speaks only of the
  // refused calls.
  http->requests.clear();
  EXPECT_THROW(await(client.sampleByStatus(Availability())), std::logic_error);
  EXPECT_THROW(await(client.sampleByStatus(Availability::fromJson(QStringLiteral("gone")))), std::logic_error);
  EXPECT_TRUE(http->requests.empty());
}

// Every generated path parameter: an id that would name the parent resource fails the call
// before anything is sent.
TEST_F(SampleClientTest, APathParameterOfDotsOrNothingFailsBeforeAnythingIsSent) {
  http->answer = Json::parse(R"({"message": "ok"})");
  // Each kind of bad id is tried in one position while the other holds a good one, so a check that
  // covers only the first or only the second parameter is caught.
  for (const auto& [first, second] : {std::pair{"..", "x"}, {"a", "."}, {"", "x"}, {"a", ""}}) {
    SCOPED_TRACE(std::string(first) + " / " + second);
    try {
      await(client.sampleTouch(QString::fromUtf8(first), QString::fromUtf8(second)));
      // Non-fatal on purpose: the loop goes on to the remaining pairs, and the trace names the one
      // that was sent.
      ADD_FAILURE() << "sent";
    } catch (const ApiProblem& problem) {
      EXPECT_EQ(problem.kind(), ApiProblemKind::validation);
      EXPECT_EQ(problem.code(), QStringLiteral("INVALID_ID"));
    }
  }
  EXPECT_TRUE(http->requests.empty());
  // Only a segment that is exactly "." or ".." is refused for its dots. Three dots, or dots around
  // a letter, are ordinary ids and pass through unchanged.
  await(client.sampleTouch(QStringLiteral(".a."), QStringLiteral("...")));
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/items/.a./touch/..."));
}

TEST_F(SampleClientTest, QueryKeepsItsOrderAndLeavesOutAbsentValues) {
  http->answer = Json::parse(std::string(R"({"data": [)") + kItem +
                             R"(], "meta": {"page": 2, "limit": 10, "hasNextPage": false}})");
  const SamplePageDto page = await(client.sampleList(2, 10));
  // With only page and limit given, the call still sends its defaults: sortBy=placedAt,
  // sortOrder=desc and channel=pos. The filters that weren't set leave no key.
  EXPECT_EQ(page.data.size(), 1u);
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/items"));
  EXPECT_EQ(query(), (QueryList{{"page", {"2"}},
                                {"limit", {"10"}},
                                {"sortBy", {"placedAt"}},
                                {"sortOrder", {"desc"}},
                                {"channel", {"pos"}}}));

  await(client.sampleList(1, 20,
                          {.status = OrderStatus::returnRequested,
                           .flagged = true,
                           .q = QString(""),
                           .from = *Instant::parseIso8601(u"2024-03-05T16:20:30+06:00"),
                           .paper = ReceiptPaper::value58,
                           .ids = std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")},
                           .sortBy = SortBy::grandTotal,
                           .sortOrder = SortDirection::asc,
                           .fraudOnly = false}));
  // The order is the endpoint's own, not that of the initializer: page and limit stand between
  // paper and ids. Present but empty or false values are sent too, as q="" and fraud-only=false.
  // The instant is converted to UTC, so 16:20:30+06:00 goes out as 10:20:30.000Z.
  EXPECT_EQ(query(), (QueryList{{"status", {"RETURN_REQUESTED"}},
                                {"flagged", {"true"}},
                                {"q", {""}},
                                {"from", {"2024-03-05T10:20:30.000Z"}},
                                {"paper", {"58"}},
                                {"page", {"1"}},
                                {"limit", {"20"}},
                                {"ids", {"a", "b"}},
                                {"sortBy", {"grandTotal"}},
                                {"sortOrder", {"asc"}},
                                {"channel", {"pos"}},
                                {"fraud-only", {"false"}}}));
  for (const auto& q : sent().query) EXPECT_NE(q.key, QStringLiteral("cursor"));
}

TEST_F(SampleClientTest, ConstantQueryValuesAreAlwaysSentAndTextAnswersAskForPlainText) {
  http->answer = QStringLiteral("id,name\n1,a\n");
  EXPECT_EQ(await(client.sampleExport()), QStringLiteral("id,name\n1,a\n"));
  EXPECT_EQ(query(), (QueryList{{"page", {"1"}}, {"limit", {"20"}}}));
  EXPECT_EQ(sent().responseType, net::ResponseType::plain);

  // An answer of no bytes is no text: it fails like a missing body.
  for (const net::ResponseData& none : {net::ResponseData(QString()), net::ResponseData()}) {
    http->answer = none;
    EXPECT_THROW(await(client.sampleExport()), ModelReadError);
  }
  // The smallest answer that still counts as text: one line break is handed on untouched, neither
  // trimmed nor taken for an empty body.
  http->answer = QStringLiteral("\n");
  EXPECT_EQ(await(client.sampleExport()), QStringLiteral("\n"));
}

TEST_F(SampleClientTest, BodyAndExtrasTravelWithTheRequest) {
  http->answer = Json::parse(R"({"message": "done"})");
  net::RequestExtras extras;
  extras.idempotencyKey = QStringLiteral("key-1");
  extras.receiveTimeout = std::chrono::seconds(90);
  const MessageDto result = await(client.sampleCreate(SampleRequestDto{.amount = "5",
                                                                       .subtotal = QStringLiteral("5"),
                                                                       .tender = RefundTender::bankTransfer,
                                                                       .pin = QStringLiteral("0000")},
                                                      extras));
  EXPECT_EQ(result.message, QStringLiteral("done"));
  EXPECT_EQ(sent().method, QStringLiteral("POST"));
  EXPECT_EQ(sent().extras.idempotencyKey, QStringLiteral("key-1"));
  EXPECT_EQ(sent().extras.receiveTimeout, std::chrono::milliseconds(90000));
  EXPECT_EQ(sent().responseType, net::ResponseType::json);
  const Json* body = std::get_if<Json>(&sent().body);
  ASSERT_NE(body, nullptr);
  // Compares the written text, so key order and number form count as well. amount "5" goes out as
  // the number 5.0 while subtotal "5" goes out as the text "5.00"; total, source and method
  // weren't set by the caller and carry their defaults.
  EXPECT_EQ(body->dump(), R"({"amount":5.0,"total":0,"subtotal":"5.00","tender":"BANK_TRANSFER",)"
                          R"("source":"PHONE","method":"CASH","pin":"0000"})");

  await(client.sampleDelete(QStringLiteral("i1")));
  EXPECT_EQ(sent().method, QStringLiteral("DELETE"));
  // The key given to sampleCreate belonged to that call alone; a later call without extras must
  // not inherit it.
  EXPECT_FALSE(sent().extras.idempotencyKey.has_value());
}

TEST_F(SampleClientTest, ABodyFirstEndpointTakesTheChangeBeforeTheId) {
  http->answer = Json::parse(R"({"message": "done"})");
  const SampleRequestDto body{
      .amount = "5", .subtotal = QStringLiteral("5"), .tender = RefundTender::cash, .pin = QStringLiteral("0000")};
  await(client.sampleRename(body, QStringLiteral("i/1")));
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/items/i%2F1/name"));
  const Json* sentBody = std::get_if<Json>(&sent().body);
  ASSERT_NE(sentBody, nullptr);
  EXPECT_EQ(*sentBody, body.toJson());
}

TEST_F(SampleClientTest, AWriteOnlyCatchAllIsRefusedBeforeAnythingIsSent) {
  http->answer = Json::parse(R"({"message": "ok"})");
  EXPECT_THROW(await(client.sampleWindow(Window::Unknown)), std::logic_error);
  EXPECT_TRUE(http->requests.empty());
  await(client.sampleWindow(Window::value30));
  EXPECT_EQ(query(), (QueryList{{"days", {"30"}}}));
}

TEST_F(SampleClientTest, AFileAnswerMustCarryTheSignatureOfAKindItMayBe) {
  struct Row {
    const char* name;
    QByteArray body;
    bool handedOn;
  };
  // The fourth character isn't enough: "%PDF" alone is refused, while "%PDF-1.7" passes.
  // QByteArrayLiteral takes its length from the literal's size, so the spreadsheet row keeps its
  // closing zero byte.
  const Row rows[] = {
      {"a PDF", QByteArrayLiteral("%PDF-1.7\n%\xE2\xE3"), true},
      {"a spreadsheet", QByteArrayLiteral("PK\x03\x04\x14\x00"), true},
      {"an error page", QByteArrayLiteral("<!doctype html><p>Bad gateway"), false},
      {"JSON", QByteArrayLiteral("{\"message\":\"expired\"}"), false},
      {"a PDF's name only", QByteArrayLiteral("%PDF"), false},
      {"nothing", QByteArray(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http->answer = row.body;
    if (row.handedOn) {
      EXPECT_EQ(await(client.sampleReport(QStringLiteral("r/1"))), row.body);
    } else {
      EXPECT_THROW(await(client.sampleReport(QStringLiteral("r/1"))), ModelReadError);
    }
    // Holds for the refused rows as well: the signature is checked on the answer, after the
    // request has gone out asking for bytes.
    EXPECT_EQ(sent().responseType, net::ResponseType::bytes);
    EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/reports/r%2F1"));
  }
}

TEST_F(SampleClientTest, ARequiredCallerKeyTravelsWithTheRequestAndWinsOverTheExtras) {
  http->answer = Json::parse(R"({"message": "done"})");
  const SampleRequestDto body{
      .amount = "5", .subtotal = QStringLiteral("5"), .tender = RefundTender::cash, .pin = QStringLiteral("0000")};
  await(client.sampleBook(QStringLiteral("i1"), body, QStringLiteral("dialog-key")));
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/items/i1/book"));
  EXPECT_EQ(sent().extras.idempotencyKey, QStringLiteral("dialog-key"));

  net::RequestExtras extras;
  extras.idempotencyKey = QStringLiteral("other");
  extras.receiveTimeout = std::chrono::seconds(5);
  // The extras carry a rival key and a timeout. Only the key is overridden by the argument; the
  // timeout still travels.
  await(client.sampleBook(QStringLiteral("i1"), body, QStringLiteral("dialog-key"), extras));
  EXPECT_EQ(sent().extras.idempotencyKey, QStringLiteral("dialog-key"));
  EXPECT_EQ(sent().extras.receiveTimeout, std::chrono::milliseconds(5000));
}

TEST_F(SampleClientTest, AnEndpointsOwnReceiveTimeOutGoesWithItsRequestUnlessTheCallerGivesOne) {
  http->answer = Json::parse(R"({"message": "drafted"})");
  const SampleRequestDto body{
      .amount = "5", .subtotal = QStringLiteral("5"), .tender = RefundTender::cash, .pin = QStringLiteral("0000")};
  await(client.sampleDraft(body, QStringLiteral("k")));
  EXPECT_EQ(sent().extras.receiveTimeout, std::chrono::milliseconds(90000));

  net::RequestExtras extras;
  extras.receiveTimeout = std::chrono::seconds(120);
  await(client.sampleDraft(body, QStringLiteral("k"), extras));
  EXPECT_EQ(sent().extras.receiveTimeout, std::chrono::milliseconds(120000));

  await(client.sampleCreate(body));
  EXPECT_FALSE(sent().extras.receiveTimeout.has_value()) << "other endpoints keep the client's";
}

TEST_F(SampleClientTest, ModelAnswersMustBeObjects) {
  http->answer = Json::parse(kItem);
  EXPECT_EQ(await(client.sampleGet(QStringLiteral("i1"))).id, QStringLiteral("i1"));

  // Four answers that aren't a JSON object: an array, no body at all, text that merely looks like
  // JSON, and a JSON string. The text must not be parsed on the quiet.
  for (const net::ResponseData& wrong :
       {net::ResponseData(Json::array()), net::ResponseData(), net::ResponseData(QStringLiteral("{\"id\": 1}")),
        net::ResponseData(Json("x"))}) {
    http->answer = wrong;
    EXPECT_THROW(await(client.sampleGet(QStringLiteral("i1"))), ModelReadError);
  }
  http->answer = Json::parse(R"({"id": "i1"})");
  try {
    await(client.sampleGet(QStringLiteral("i1")));
    FAIL();
  } catch (const ModelReadError& e) {
    // id is present, so reading gets past it and stops at the next required key. The error names
    // both the model and that key.
    EXPECT_EQ(e.model(), QStringLiteral("SampleItemDto"));
    EXPECT_EQ(e.key(), QStringLiteral("display_title"));
  }
}

TEST_F(SampleClientTest, ListAnswersMustBeArraysOfObjects) {
  Json two = Json::array({Json::parse(kItem), Json::parse(kItem)});
  // Gives the second copy its own id, so that the checks below also prove the order of the list.
  two[1]["id"] = "i2";
  http->answer = two;
  const auto items = await(client.sampleAll());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, QStringLiteral("i1"));
  EXPECT_EQ(items[1].id, QStringLiteral("i2"));

  http->answer = Json::array();
  EXPECT_TRUE(await(client.sampleAll()).empty());
  http->answer = Json::parse(kItem);
  EXPECT_THROW(await(client.sampleAll()), ModelReadError);
  // One element that isn't an object fails the whole list; the good first item isn't handed out on
  // its own.
  http->answer = Json::array({Json::parse(kItem), 3});
  EXPECT_THROW(await(client.sampleAll()), ModelReadError);

  http->answer = Json::parse(R"(["a", "b"])");
  EXPECT_EQ(await(client.sampleCodes()), (QStringList{"a", "b"}));
  http->answer = Json::parse(R"(["a", 2])");
  EXPECT_THROW(await(client.sampleCodes()), ModelReadError);
}

TEST_F(SampleClientTest, ByteAnswersAskForBytes) {
  http->answer = QByteArray("%PDF-1.7");
  EXPECT_EQ(await(client.sampleFile(QStringLiteral("f 1"))), QByteArray("%PDF-1.7"));
  EXPECT_EQ(sent().responseType, net::ResponseType::bytes);
  EXPECT_EQ(sent().path, QStringLiteral("/api/v1/app/files/f%201"));
  http->answer = net::ResponseData();
  EXPECT_THROW(await(client.sampleFile(QStringLiteral("f"))), ModelReadError);
}

TEST_F(SampleClientTest, AnUnwritableArgumentFailsBeforeAnythingIsSent) {
  EXPECT_THROW(await(client.sampleList(1, 20, {.status = OrderStatus(OrderStatus::Unknown)})), std::logic_error);
  // Also one read from JSON, which would otherwise write back the value it was read from.
  EXPECT_THROW(await(client.sampleList(1, 20, {.status = OrderStatus::fromJson(QStringLiteral("LOST"))})),
               std::logic_error);
  EXPECT_TRUE(http->requests.empty());
}

TEST(SampleClient, ARequestOutlivesItsEndpointClient) {
  auto http = std::make_shared<RecordingHttpClient>();
  http->answer = Json::parse(R"({"message": "pong"})");
  http->delayed = true;
  // A weak pointer watches the HTTP client without keeping it alive. After the move below, the
  // endpoint client holds the only strong reference this test gave out.
  std::weak_ptr<RecordingHttpClient> alive = http;
  auto client = std::make_unique<SamplePosClient>(std::move(http));
  auto task = client->samplePing();
  // With delayed set, the request is still suspended here. The HTTP client can survive this reset
  // only if the pending call holds a reference of its own.
  client.reset();  // the provider was rebuilt while the request is on its way
  EXPECT_FALSE(alive.expired());
  EXPECT_EQ(await(std::move(task)).message, QStringLiteral("pong"));
}

TEST(SamplePosClient, IsAClientOfItsOwn) {
  auto http = std::make_shared<RecordingHttpClient>();
  http->answer = Json::parse(R"({"message": "pong"})");
  SamplePosClient pos(http);
  EXPECT_EQ(await(pos.samplePing()).message, QStringLiteral("pong"));
  EXPECT_EQ(http->requests.back().path, QStringLiteral("/api/v1/app/pos/ping"));
  EXPECT_EQ(pos.httpClient(), http);
}

}  // namespace
}  // namespace ivrelt::apigen_sample
