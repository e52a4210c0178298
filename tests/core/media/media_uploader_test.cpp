/*
 * Checks the way of a picked image from a file to storage: it is shrunk and encoded again,
 * announced with a presign request, sent with a PUT to the address that comes back, and then
 * confirmed. A fake service plays both the API and the storage behind a real HTTP client, and its
 * record of requests shows the order, headers and bodies. Test images are drawn in memory and
 * saved in a temporary directory. Each upload leaves its outcome in its PendingUpload, as media or
 * as an error, and the batch tests read it there.
 */
#include "core/media/media_uploader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/api/generated/models/media.h"
#include "tests/support/coro.h"
#include "tests/support/fake_service.h"

using namespace ivrelt;
using namespace ivrelt::media;
using ivrelt::test::FakeAnswer;
using ivrelt::test::FakeRequest;
using ivrelt::test::FakeService;

namespace {

// The turn is only recorded in the file; the pixels are stored as given. A failed write marks the
// test as failed but still returns, so the bytes may be empty.
QByteArray encode(const QImage& image, const char* format,
                  QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setTransformation(turn);
  EXPECT_TRUE(writer.write(image));
  return out;
}

// Red on the left half, so a turn shows in the pixels as well as the size.
QImage halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // The painter is a temporary and ends with this statement, so the drawing is finished before the
  // image is returned.
  QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
  return image;
}

// Applies no recorded turn, as QImageReader leaves that off by default. An image that was merely
// marked as turned would therefore show its unturned size here.
QImage decode(const QByteArray& bytes, QByteArray* format = nullptr) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Asked before read(), while the reader is still at the start of the image.
  if (format) *format = reader.format();
  return reader.read();
}

TEST(MediaShrinkTest, BoundsTheLongerSideAndAppliesOrientation) {
  struct Case {
    int w, h;
    QSize expected;
  };
  // The longer side is brought down to 1600 and the other follows: 4000x3000 is scaled by 0.4 to
  // 1600x1200. An image already within the bound, such as 1600x900, keeps its size.
  for (const Case& c : {Case{4000, 3000, {1600, 1200}}, Case{3000, 4000, {1200, 1600}}, Case{2000, 2000, {1600, 1600}},
                        Case{1600, 900, {1600, 900}}}) {
    const QImage out = decode(test::run(MediaUploader::shrink(encode(halves(c.w, c.h), "png"))));
    EXPECT_EQ(out.size(), c.expected) << c.w << "x" << c.h;
  }

  // Stored landscape with a quarter turn recorded: measured upright.
  QByteArray format;
  // Upright this is 1000x2000, and scaling by 0.8 gives 800x1600. Without the turn the result
  // would be 1600x800.
  const QByteArray turned = encode(halves(2000, 1000), "jpeg", QImageIOHandler::TransformationRotate90);
  const QImage upright = decode(test::run(MediaUploader::shrink(turned)), &format);
  EXPECT_EQ(format, "jpeg");
  EXPECT_EQ(upright.size(), QSize(800, 1600));
  // The red left half is on top after a clockwise turn.
  EXPECT_GT(qRed(upright.pixel(400, 100)), 200);
  // Both samples lie in the middle column, far from the colour border at y = 800. The limit of 200
  // instead of 255 leaves room for JPEG loss.
  EXPECT_GT(qBlue(upright.pixel(400, 1500)), 200);

  // The second argument asks for PNG output whatever the input was. Looking at the file's own type
  // is left to upload().
  const QByteArray png = test::run(MediaUploader::shrink(encode(halves(10, 10), "jpeg"), true));
  decode(png, &format);
  EXPECT_EQ(format, "png");

  // In a batch this same failure ends up as the item's error, of kind unknown.
  EXPECT_THROW(test::run(MediaUploader::shrink(QByteArray("not an image"))), ImageFormatError);
}

class MediaUploaderTest : public ::testing::Test {
 protected:
  FakeService service;
  QTemporaryDir dir;

  std::shared_ptr<api::AppClient> api() {
    return std::make_shared<api::AppClient>(
        std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), "test")));
  }

  // Writes the bytes to a real file, because an upload starts from a path. The file object closes
  // on return, so everything is on disk before the uploader reads it.
  std::shared_ptr<PendingUpload> picked(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return std::make_shared<PendingUpload>(PickedFile{path, name});
  }

  // The content-length of 1 is wrong on purpose: the PUT has to carry the length of its real body
  // and not the one listed here. The other two headers must be passed on as they are.
  static Json presigned(const std::string& id, const std::string& url) {
    return Json{
        {"id", id},
        {"uploadUrl", url},
        {"requiredHeaders", {{"Content-Type", "image/jpeg"}, {"x-amz-acl", "private"}, {"content-length", "1"}}},
        {"key", "k/" + id},
        {"expiresIn", 600}};
  }
  static Json media(const std::string& id) {
    return Json{{"id", id},   {"key", "k/" + id},  {"mimeType", "image/jpeg"},
                {"size", 10}, {"status", "READY"}, {"createdAt", "2026-01-01T00:00:00.000Z"}};
  }
  std::string storageUrl(const std::string& id) const {
    // The signature holds an escaped plus. It must reach storage exactly so, neither decoded to +
    // nor escaped again to %252B, since a signed address is only good unchanged.
    return service.baseUrl().toStdString() + "/bucket/" + id + "?sig=a%2Bb";
  }
};

TEST_F(MediaUploaderTest, PresignsPutsAndConfirmsInOrder) {
  service.on("POST", "/api/v1/app/media/presign", FakeAnswer::json(presigned("m1", storageUrl("m1"))));
  service.on("PUT", "/bucket/m1", FakeAnswer::empty(200));
  service.on("POST", "/api/v1/app/media/m1/confirm", FakeAnswer::json(media("m1")));

  // The name has several dots and the image is over the bound, so this one file covers both the
  // new name and the new size. The name is cut at its first dot, which gives shop.jpg.
  auto item = picked("shop.front.v2.png", encode(halves(3000, 1000), "png"));
  std::vector<double> seen;
  item->progress.addListener([&](double v) { seen.push_back(v); });
  MediaUploader uploader(api());
  const api::MediaDto result = test::run(uploader.upload(item, "products"));

  EXPECT_EQ(result.id, "m1");
  ASSERT_TRUE(item->media);
  EXPECT_EQ(item->progress.value(), 1.0);
  // Progress may repeat a value but must not go back, even though the upload passes through
  // several steps.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 3u);
  const Json presignBody = Json::parse(wire[0].body);
  EXPECT_EQ(presignBody["filename"], "shop.jpg");
  EXPECT_EQ(presignBody["mimeType"], "image/jpeg");
  EXPECT_EQ(presignBody["folder"], "products");
  EXPECT_EQ(wire[1].method, "PUT");
  EXPECT_EQ(wire[1].query, "sig=a%2Bb");
  // The announced size is that of the shrunk JPEG actually sent, so the image has to be encoded
  // before the presign request goes out.
  EXPECT_EQ(presignBody["size"], wire[1].body.size());
  EXPECT_EQ(wire[1].header("content-length"), std::to_string(wire[1].body.size()));
  EXPECT_EQ(wire[1].header("Content-Type"), "image/jpeg");
  EXPECT_EQ(wire[1].header("x-amz-acl"), "private");
  // Storage is a different party from the API, so the API's credentials must not travel with the
  // PUT.
  EXPECT_FALSE(wire[1].header("authorization"));
  // 3000x1000 scaled to a width of 1600 gives a height of 533.3, which becomes 533.
  EXPECT_EQ(decode(QByteArray::fromStdString(wire[1].body)).size(), QSize(1600, 533));
  EXPECT_EQ(wire[2].path, "/api/v1/app/media/m1/confirm");
  EXPECT_EQ(wire[2].body, "{}");
}

TEST_F(MediaUploaderTest, KeepPngOnlyForPngFiles) {
  service.on("POST", "/api/v1/app/media/presign", FakeAnswer::json(presigned("m1", storageUrl("m1"))));
  service.on("PUT", "/bucket/m1", FakeAnswer::empty(200));
  service.on("POST", "/api/v1/app/media/m1/confirm", FakeAnswer::json(media("m1")));
  MediaUploader uploader(api());
  // The extension is matched without regard to case, and the name sent gets a lower-case one.
  test::run(uploader.upload(picked("LOGO.PNG", encode(halves(8, 8), "png")), "branding", true));
  // The same request to keep PNG has no effect on a JPEG file, which goes out as a JPEG.
  test::run(uploader.upload(picked("photo.jpeg", encode(halves(8, 8), "jpeg")), "branding", true));
  const auto wire = service.requests();
  // Two uploads of three requests each, one after the other, so the second presign is at index 3.
  ASSERT_EQ(wire.size(), 6u);
  EXPECT_EQ(Json::parse(wire[0].body)["filename"], "LOGO.png");
  EXPECT_EQ(Json::parse(wire[0].body)["mimeType"], "image/png");
  EXPECT_EQ(Json::parse(wire[3].body)["filename"], "photo.jpg");
  EXPECT_EQ(Json::parse(wire[3].body)["mimeType"], "image/jpeg");
}

// The picker offers WebP: such a photo must be read and go out as a JPEG like any other.
TEST_F(MediaUploaderTest, AWebpPhotoIsSentAsAJpeg) {
  // WebP comes from a plugin. Checking for it first gives a clear message instead of a failed
  // encode further down.
  ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp")) << "Qt's image-format plugins are missing";
  service.on("POST", "/api/v1/app/media/presign", FakeAnswer::json(presigned("m1", storageUrl("m1"))));
  service.on("PUT", "/bucket/m1", FakeAnswer::empty(200));
  service.on("POST", "/api/v1/app/media/m1/confirm", FakeAnswer::json(media("m1")));
  const QByteArray webp = encode(halves(40, 20), "webp");
  ASSERT_FALSE(webp.isEmpty());
  MediaUploader uploader(api());
  EXPECT_EQ(test::run(uploader.upload(picked("counter.webp", webp), "products")).id, "m1");

  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 3u);
  EXPECT_EQ(Json::parse(wire[0].body)["filename"], "counter.jpg");
  EXPECT_EQ(Json::parse(wire[0].body)["mimeType"], "image/jpeg");
  EXPECT_EQ(wire[1].header("Content-Type"), "image/jpeg");
  QByteArray format;
  // 40x20 is within the bound, so only the format changes.
  EXPECT_EQ(decode(QByteArray::fromStdString(wire[1].body), &format).size(), QSize(40, 20));
  EXPECT_EQ(format, "jpeg");
}

// A change of shop replaces the uploader while a screen's uploads still run.
TEST_F(MediaUploaderTest, UploadsOutliveTheirUploader) {
  service.on("POST", "/api/v1/app/media/presign", FakeAnswer::json(presigned("m1", storageUrl("m1"))));
  // The delay keeps the first puts unanswered while the uploader is destroyed.
  service.on("PUT", "/bucket/m1", FakeAnswer::empty(200).withDelay(std::chrono::milliseconds(50)));
  service.on("POST", "/api/v1/app/media/m1/confirm", FakeAnswer::json(media("m1")));
  auto uploader = std::make_unique<MediaUploader>(api());
  const QByteArray jpeg = encode(halves(8, 8), "jpeg");
  // Three, so that one worker takes its next item after the uploader has gone.
  std::vector<std::shared_ptr<PendingUpload>> items{picked("a.jpg", jpeg), picked("b.jpg", jpeg),
                                                    picked("c.jpg", jpeg)};
  auto running = uploader->uploadAll(items);
  // From here on only the running task is left, so it must own whatever it still needs, such as
  // the client and the items.
  uploader.reset();
  test::run(std::move(running));
  for (const auto& item : items) EXPECT_TRUE(item->media) << item->file.name.toStdString();
}

TEST_F(MediaUploaderTest, RefusesAStorageUrlThatIsNotHttps) {
  service.on("POST", "/api/v1/app/media/presign",
             FakeAnswer::json(presigned("m1", "http://storage.example.com/bucket/m1")));
  MediaUploader uploader(api());
  auto item = picked("a.jpg", encode(halves(8, 8), "jpeg"));
  try {
    test::run(uploader.upload(item, "products"));
    FAIL() << "expected a problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.code(), "insecureUploadUrl");
  }
  // Only the presign was sent: the address is refused before a byte of the image leaves.
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_FALSE(item->media);
}

TEST_F(MediaUploaderTest, AStalledPutEndsAsATimeout) {
  service.on("POST", "/api/v1/app/media/presign", FakeAnswer::json(presigned("m1", storageUrl("m1"))));
  service.on("PUT", "/bucket/m1", FakeAnswer::hanging());
  // These options go to a second client used for storage, so the short limit of 200 ms applies to
  // the PUT and not to the API calls.
  net::HttpClientOptions options;
  options.timeouts.receive = std::chrono::milliseconds(200);
  MediaUploader uploader(api(), std::make_shared<net::QtHttpClient>(options));
  try {
    test::run(uploader.upload(picked("a.jpg", encode(halves(8, 8), "jpeg")), "products"));
    FAIL() << "expected a problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.kind(), ApiProblemKind::timeout);
  }
  // The presign and the stalled PUT. An upload that did not finish is not confirmed.
  EXPECT_EQ(service.requestCount(), 2u);
}

TEST_F(MediaUploaderTest, UploadAllRunsTwoAtATimeAndKeepsEachOutcome) {
  // The presign names the upload after the file, whichever worker asks first.
  service.on("POST", "/api/v1/app/media/presign", [this](const FakeRequest& request) {
    const std::string filename = Json::parse(request.body)["filename"];
    const std::string id = filename.substr(0, filename.find('.'));
    if (id == "c") return FakeAnswer::json(Json{{"message", "folder is full"}}, 422);
    return FakeAnswer::json(presigned(id, storageUrl(id)));
  });
  // The first two puts are held until both have arrived: they are in flight together.
  std::mutex mutex;
  std::condition_variable arrived;
  int putsIn = 0;
  int heldTogether = 0;
  // Makes a handler that answers with the given status once both puts are in. The status is
  // captured by value because the parameter is gone when the handler runs; the counters are shared
  // by reference.
  auto gated = [&](int status) {
    return [&, status](const FakeRequest&) {
      std::unique_lock lock(mutex);
      ++putsIn;
      arrived.notify_all();
      // Waiting releases the mutex, so the other put can get in and raise the count. If the
      // uploads ran one by one, the first would give up after 5 seconds and the count below would
      // fall short, rather than the test hanging.
      if (arrived.wait_for(lock, std::chrono::seconds(5), [&] { return putsIn >= 2; })) ++heldTogether;
      return FakeAnswer::empty(status);
    };
  };
  service.on("PUT", "/bucket/a", gated(200));
  service.on("PUT", "/bucket/b", gated(500));
  service.on("POST", "/api/v1/app/media/a/confirm", FakeAnswer::json(media("a")));

  const QByteArray jpeg = encode(halves(8, 8), "jpeg");
  auto done = picked("done.jpg", jpeg);
  // Already uploaded, so the batch must pass it over and leave m0 in place.
  done->media = api::MediaDto::fromJson(media("m0"));
  auto failedBefore = picked("b.jpg", jpeg);
  // An error from an earlier try does not bar the item. It is sent again, and the network error
  // gives way to the new outcome.
  failedBefore->error = ApiProblem(ApiProblemKind::network, {});
  std::vector<std::shared_ptr<PendingUpload>> items{done, picked("a.jpg", jpeg), failedBefore, picked("c.jpg", jpeg),
                                                    picked("d.jpg", QByteArray("not an image"))};
  MediaUploader uploader(api());
  test::run(uploader.uploadAll(items));

  EXPECT_EQ(heldTogether, 2);
  EXPECT_EQ(items[0]->media->id, "m0");
  ASSERT_TRUE(items[1]->media);
  EXPECT_EQ(items[1]->media->id, "a");
  EXPECT_FALSE(items[1]->error);
  struct Failed {
    size_t index;
    ApiProblemKind kind;
  };
  // b is turned down by storage with a 500, c by the presign with a 422, and d cannot be read as
  // an image. None of them stops the others.
  for (const Failed& f :
       {Failed{2, ApiProblemKind::server}, Failed{3, ApiProblemKind::validation}, Failed{4, ApiProblemKind::unknown}}) {
    EXPECT_FALSE(items[f.index]->media) << f.index;
    ASSERT_TRUE(items[f.index]->error) << f.index;
    EXPECT_EQ(items[f.index]->error->kind(), f.kind) << f.index;
  }

  // The third item starts only after one of the first two has finished; its refused presign
  // sends nothing to storage, and the unreadable file sends nothing at all.
  const auto wire = service.requests();
  std::vector<std::string> seen;
  for (const auto& r : wire) seen.push_back(r.method + " " + r.path);
  // Three presigns for a, b and c, two puts for a and b, and one confirm for a.
  ASSERT_EQ(wire.size(), 6u) << ::testing::PrintToString(seen);
  // A request that was not sent gives the size of the list, which is larger than any index, so the
  // comparisons below fail instead of passing by chance.
  const auto at = [&](const std::string& what) {
    return static_cast<size_t>(std::find(seen.begin(), seen.end(), what) - seen.begin());
  };
  size_t thirdPresign = 0;
  int presigns = 0;
  // a and b may ask in either order, so the third presign is found by counting. If there were none
  // the index would stay 0 and the checks would fail.
  for (size_t i = 0; i < wire.size(); ++i)
    if (wire[i].path == "/api/v1/app/media/presign" && ++presigns == 3) thirdPresign = i;
  // Neither put is answered before both have arrived, so a third item that waits for a free worker
  // must come after both in the record.
  EXPECT_GT(thirdPresign, at("PUT /bucket/a"));
  EXPECT_GT(thirdPresign, at("PUT /bucket/b"));
  EXPECT_EQ(Json::parse(wire[thirdPresign].body)["filename"], "c.jpg");

  service.clearRequests();
  // Neither a batch with only a finished item nor an empty one sends anything; both must still
  // complete.
  test::run(uploader.uploadAll({done}));
  test::run(uploader.uploadAll({}));
  EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
