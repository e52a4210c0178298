// Reading an order out of a conversation: the five-picture cap, the pictures shrunk on workers and
// sent as JPEG data URLs in the chosen order, the bodies with text or pictures alone, the shop
// without an AI key, and the longer wait the request gets.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <algorithm>

#include "core/net/interceptor.h"
#include "features/orders/model/order_extraction.h"
#include "phone_fixtures.h"

namespace ivrelt {
namespace {

// Follows a reading from the picked files and the text to the body that the fake service receives.
// ExtractionRig scripts a good answer, connects an OrderExtraction to the rig's client and
// feedback, and makes real picture files in a temporary folder. read() shrinks the pictures, sends
// them with the text and gives back the extracted order, or nothing when it fails or has nothing
// to send. Each test calls open() first, and may hand it a shrink of its own to watch how the
// pictures are worked on.
constexpr char kExtractPath[] = "/api/v1/app/orders/ai-extract";

Json phoneExtractedJson() { return Json{{"items", Json::array()}, {"contactName", "Rupa"}, {"phone", "01712345678"}}; }

struct ExtractionRig {
  ExtractionRig() {
    // Owned by host, which is built before this body runs. English is fixed because the tests
    // compare the toast's words.
    new PosStringsScope(&host, PosStrings(QStringLiteral("en")));
    rig.rig.service.on("POST", kExtractPath, FakeAnswer::json(phoneExtractedJson()));
  }
  // Without a shrink the model uses its own, which is how the real scaling gets tested. host owns
  // the model, so the reference holds as long as the rig does.
  OrderExtraction& open(std::function<QCoro::Task<QByteArray>(QByteArray)> shrink = {}) {
    ProviderContainer* c = rig.rig.container.get();
    OrderExtractionDeps deps;
    deps.client = [c] { return c->read(apiProvider); };
    deps.feedback = rig.feedback;
    deps.shrink = std::move(shrink);
    model = new OrderExtraction(std::move(deps), &host);
    return *model;
  }
  // A picture file of that size and colour in the temporary folder.
  media::PickedFile picture(const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // An EXPECT, because ASSERT can only be used in a function that returns nothing.
    EXPECT_TRUE(image.save(path, "PNG"));
    return {path, name};
  }
  std::vector<Json> sent() const { return rig.bodies("POST", kExtractPath); }

  // Members are destroyed from the last to the first, so host and the model it owns go before the
  // rig whose container the model's client reads from.
  test::PhoneOrderRig rig;
  QObject host;
  QTemporaryDir dir;
  OrderExtraction* model = nullptr;
};

// Only names and paths are made, no files on disk, so the result is for adding and removing, not
// for read().
std::vector<media::PickedFile> files(int n, const char* prefix) {
  std::vector<media::PickedFile> out;
  for (int i = 0; i < n; ++i) {
    const QString name = QString::fromLatin1(prefix) + QString::number(i) + QStringLiteral(".png");
    out.push_back({QStringLiteral("C:\\shots\\") + name, name});
  }
  return out;
}

// The reader is given no format, so it finds it from the bytes; a PNG under a JPEG prefix would be
// noticed. An image that cannot be decoded comes back null.
QImage decodedJpeg(const QString& dataUrl) {
  const QString prefix = QStringLiteral("data:image/jpeg;base64,");
  EXPECT_TRUE(dataUrl.startsWith(prefix));
  QByteArray bytes = QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1());
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), "jpeg");
  return reader.read();
}

TEST(OrderExtraction, FilesTextAndNames) {
  ExtractionRig x;
  OrderExtraction& m = x.open();
  m.addPicked(files(2, "a"));
  m.addPicked(files(7, "b"));
  // 2 + 7 files are offered and the first five stay: a0, a1, b0, b1, b2. The second batch is cut
  // short, not refused.
  ASSERT_EQ(m.files().size(), 5u);
  EXPECT_EQ(m.files()[2].name, "b0.png");
  EXPECT_EQ(m.files()[4].name, "b2.png");
  EXPECT_EQ(m.freePlaces(), 0);
  m.removeFile(0);
  EXPECT_EQ(m.freePlaces(), 1);
  EXPECT_EQ(m.files()[0].name, "a1.png");

  EXPECT_EQ(pickedFileLabel(QStringLiteral("C:\\shots\\chat 1.png")), "chat 1.png");
  EXPECT_EQ(pickedFileLabel(QStringLiteral("/home/me/chat 2.png")), "chat 2.png");
  struct Case {
    const char* name;
    const char* field;
    const char* clipboard;
    const char* want;
  };
  // The clipboard is trimmed and the field loses its trailing blanks before one line break joins
  // them. A blank clipboard leaves the field as it was, its trailing blank included.
  const Case cases[] = {
      {"into an empty field", "", "  hello  ", "hello"},
      {"a second paste goes on a new line", "hello \n", " 2 pcs ", "hello\n2 pcs"},
      {"a blank clipboard changes nothing", "hello ", "   ", "hello "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pastedText(QString::fromLatin1(c.field), QString::fromLatin1(c.clipboard)), QString::fromLatin1(c.want));
  }
}

TEST(OrderExtraction, TheBodiesSent) {
  ExtractionRig x;
  OrderExtraction& m = x.open();
  // Nothing to read: a toast and no request.
  EXPECT_FALSE(test::run(m.read(QStringLiteral("   "))));
  ASSERT_EQ(x.rig.feedback->toasts.size(), 1u);
  EXPECT_EQ(x.rig.feedback->toasts[0].message, "Add a screenshot or paste the chat first.");
  EXPECT_TRUE(x.sent().empty());

  // Only text.
  const std::optional<api::ExtractedOrderDto> read = test::run(m.read(QStringLiteral("  2 red shirts to Mirpur ")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->contactName, "Rupa");
  ASSERT_EQ(x.sent().size(), 1u);
  // The whole body is compared, so this also shows that no images entry is sent when there are no
  // pictures.
  EXPECT_EQ(x.sent()[0], Json({{"text", "2 red shirts to Mirpur"}}));

  // Only pictures, in the order chosen, each shrunk to a JPEG of at most 1600 px.
  m.addPicked({x.picture("wide.png", {3200, 800}, Qt::red), x.picture("small.png", {300, 500}, Qt::blue)});
  ASSERT_TRUE(test::run(m.read(QString())));
  ASSERT_EQ(x.sent().size(), 2u);
  const Json body = x.sent()[1];
  EXPECT_FALSE(body.contains("text"));
  ASSERT_EQ(body["images"].size(), 2u);
  const QImage first = decodedJpeg(QString::fromStdString(body["images"][0].get<std::string>()));
  const QImage second = decodedJpeg(QString::fromStdString(body["images"][1].get<std::string>()));
  // The longer side is brought to 1600: 3200 x 800 is halved to 1600 x 400. The small picture is
  // under the limit and is not enlarged.
  EXPECT_EQ(first.size(), QSize(1600, 400));
  EXPECT_EQ(second.size(), QSize(300, 500));
  // JPEG does not keep colours exactly, so the pixel only has to be clearly red, and the next one
  // clearly blue.
  EXPECT_GT(qRed(first.pixel(10, 10)), 200);
  EXPECT_GT(qBlue(second.pixel(10, 10)), 200);
}

// The shrink's stand-in: it waits longer for the earlier files, so that they finish last.
QCoro::Task<QByteArray> slowShrink(QByteArray bytes, int* running, int* most) {
  // Counted before the first suspension, so most ends as the largest number of shrinks that were
  // under way together.
  ++*running;
  *most = std::max(*most, *running);
  const QImage image = QImage::fromData(bytes);
  // The width sets the wait: 10 px waits 190 ms, 60 px 140 ms and 110 px 90 ms, so the last
  // picture is done first. Widths must stay below 200.
  co_await QCoro::sleepFor(std::chrono::milliseconds(200 - image.width()));
  --*running;
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "JPEG");
  co_return jpeg;
}

TEST(OrderExtraction, PicturesShrinkAllAtOnceAndKeepTheirOrder) {
  ExtractionRig x;
  int running = 0;
  int most = 0;
  OrderExtraction& m = x.open([&](QByteArray bytes) { return slowShrink(std::move(bytes), &running, &most); });
  m.addPicked({x.picture("a.png", {10, 10}, Qt::red), x.picture("b.png", {60, 10}, Qt::green),
               x.picture("c.png", {110, 10}, Qt::blue)});
  ASSERT_TRUE(test::run(m.read(QStringLiteral("see the pictures"))));
  // Shrinking one after another would give 1 here.
  EXPECT_EQ(most, 3);
  const Json body = x.sent().at(0);
  EXPECT_EQ(body["text"], "see the pictures");
  ASSERT_EQ(body["images"].size(), 3u);
  // The widths tell the pictures apart, so this is the order in which they were picked, the
  // reverse of the order in which they finish.
  const int widths[] = {10, 60, 110};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decodedJpeg(QString::fromStdString(body["images"][i].get<std::string>())).width(), widths[i]);
  }
}

TEST(OrderExtraction, AShopWithoutItsAiKey) {
  struct Case {
    const char* name;
    FakeAnswer answer;
    bool needsKey;
    size_t problems;
  };
  const Case cases[] = {
      {"no key", FakeAnswer::json(Json{{"code", "AI_NOT_CONFIGURED"}, {"message", "No AI key"}}, 422), true, 0},
      {"another failure", FakeAnswer::json(Json{{"message", "Busy"}}, 503), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtractionRig x;
    // Takes the place of the rig's standing answer: the first reading fails, the second succeeds.
    x.rig.rig.service.onSequence("POST", kExtractPath, {c.answer, FakeAnswer::json(phoneExtractedJson())});
    OrderExtraction& m = x.open();
    EXPECT_FALSE(test::run(m.read(QStringLiteral("chat"))));
    EXPECT_EQ(m.needsKey(), c.needsKey);
    // A missing key is told by the flag alone, without a problem shown; any other failure is the
    // other way round.
    EXPECT_EQ(x.rig.feedback->problems.size(), c.problems);
    // A new reading clears the flag while it runs, and succeeds.
    QCoro::Task<std::optional<api::ExtractedOrderDto>> again = m.read(QStringLiteral("chat"));
    // A QCoro task starts at once and runs to its first suspension, so the flag and reading() have
    // changed before the task is awaited.
    EXPECT_FALSE(m.needsKey());
    EXPECT_TRUE(m.reading());
    EXPECT_TRUE(test::run(std::move(again)));
    EXPECT_FALSE(m.reading());
  }
  // A file that is no picture is a problem shown, and nothing is sent.
  ExtractionRig x;
  OrderExtraction& m = x.open();
  const QString path = x.dir.filePath(QStringLiteral("notes.png"));
  {
    // The inner block closes the file, so its content is on disk before the model reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  m.addPicked({{path, QStringLiteral("notes.png")}});
  EXPECT_FALSE(test::run(m.read(QString())));
  EXPECT_EQ(x.rig.feedback->problems.size(), 1u);
  EXPECT_TRUE(x.sent().empty());
}

}  // namespace
}  // namespace ivrelt
