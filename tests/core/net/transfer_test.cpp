/*
 * Runs file downloads and uploads of the HTTP client against a fake service that records what
 * arrives. The tests register an answer with service.on, let the transfer finish, and then compare
 * the temporary folder, the progress pairs, the recorded requests or the text of the failure.
 * Answers have to be registered before the transfer that needs them is run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "net_test_support.h"

using namespace ivrelt;
using namespace ivrelt::net;
using namespace ivrelt::net::testing;
using ivrelt::test::FakeAnswer;

namespace {

// Position i holds 'a' + i % 26, so 25 gives z and 26 gives a again. Since 16384 % 26 is 4, a 16
// KiB piece that is swapped with its neighbour or written twice shifts the letters and fails the
// comparison.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// A file that cannot be opened reads as empty, so a match with non-empty contents also shows that
// the file exists.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns from this helper alone: the calling test is marked as failed but
// runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

using Progress = std::vector<std::pair<qint64, qint64>>;

// Equal neighbours pass, so a count may be reported twice, but the last pair must be exactly
// (total, total). The emptiness check comes first because back() needs at least one element.
void expectRisingTo(const Progress& progress, qint64 total) {
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
  EXPECT_EQ(progress.back(), std::make_pair(total, total));
}

class TransferTest : public ClientTest {
 protected:
  QTemporaryDir dir;

  // Hidden files are listed too, so that a leftover temporary file cannot escape the comparison.
  QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(TransferTest, DownloadsIntoTheFileReportingProgress) {
  const std::string body = pattern(200 * 1024);
  service.on("GET", "/installer.exe", FakeAnswer::text(body, 200, "application/octet-stream").inChunks(16 * 1024, 2ms));
  const QString target = dir.filePath("installer.exe");

  Progress progress;
  const HttpResponse r =
      ivrelt::test::run(client->download(request("GET", "/installer.exe"), target,
                                         [&](qint64 done, qint64 total) { progress.emplace_back(done, total); }));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(readFile(target), QByteArray::fromStdString(body));
  expectRisingTo(progress, static_cast<qint64>(body.size()));
  // Whatever the download wrote on its way must be renamed or gone by now.
  EXPECT_EQ(filesInDir(), QStringList{"installer.exe"});
}

TEST_F(TransferTest, AFailedDownloadLeavesNoPartialFileAndKeepsTheOldOne) {
  service.on(
      "GET", "/cut",
      FakeAnswer::text(pattern(100 * 1024), 200, "application/octet-stream").inChunks(8192, 1ms).cutAfter(50 * 1024));
  service.on("GET", "/missing", FakeAnswer::json({{"message", "Not found"}}, 404));
  const QString kept = dir.filePath("kept.bin");
  // The old contents must be there before the download starts, since the cut transfer is aimed at
  // this same file.
  writeFile(kept, "old contents");

  auto cut = failureOf(client->download(request("GET", "/cut"), kept));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->type(), HttpFailureType::connectionError);
  EXPECT_EQ(readFile(kept), "old contents");

  auto missing = failureOf(client->download(request("GET", "/missing"), dir.filePath("new.bin")));
  ASSERT_TRUE(missing && missing->response());
  EXPECT_EQ(missing->type(), HttpFailureType::badResponse);
  EXPECT_EQ(std::get<Json>(missing->response()->data)["message"], "Not found");

  // new.bin is absent as well: the body of the 404 went into the failure's response and not into a
  // file.
  EXPECT_EQ(filesInDir(), QStringList{"kept.bin"});
}

TEST_F(TransferTest, UploadsBytesAndFilesToAFullUrlReportingProgress) {
  service.on("PUT", "/bucket/photo.jpg", FakeAnswer::empty(200));
  QtHttpClient plain;  // no base URL, no interceptors
  const QString url = service.baseUrl() + "/bucket/photo.jpg?X-Sig=a%2Bb%3D&X-Expires=600";
  const QByteArray bytes = QByteArray::fromStdString(pattern(300 * 1024));

  Progress progress;
  HttpHeaders headers{
      {"Content-Type", "image/jpeg"}, {"x-amz-acl", "private"}, {"content-length", QString::number(bytes.size())}};
  ivrelt::test::run(
      plain.upload(url, RawBody{bytes, {}}, headers, [&](qint64 d, qint64 t) { progress.emplace_back(d, t); }));
  expectRisingTo(progress, bytes.size());

  const QString file = dir.filePath("photo.jpg");
  writeFile(file, bytes.left(100 * 1024));
  Progress fileProgress;
  // No headers are passed here, so the content type seen on wire[1] can only come from the
  // FileBody. The file holds just the first 100 KiB of the bytes, which tells the two recorded
  // bodies apart.
  ivrelt::test::run(plain.upload(url, FileBody{file, "image/jpeg"}, {},
                                 [&](qint64 d, qint64 t) { fileProgress.emplace_back(d, t); }));
  expectRisingTo(fileProgress, 100 * 1024);

  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0].method, "PUT");
  EXPECT_EQ(wire[0].path, "/bucket/photo.jpg");
  // The query must arrive exactly as it was given: %2B may neither be decoded to a plus nor
  // encoded again to %252B.
  EXPECT_EQ(wire[0].query, "X-Sig=a%2Bb%3D&X-Expires=600");
  EXPECT_EQ(wire[0].header("content-type"), "image/jpeg");
  EXPECT_EQ(wire[0].header("x-amz-acl"), "private");
  EXPECT_EQ(wire[0].header("content-length"), std::to_string(bytes.size()));
  EXPECT_EQ(wire[0].body, bytes.toStdString());
  EXPECT_EQ(wire[1].body, bytes.left(100 * 1024).toStdString());
  EXPECT_EQ(wire[1].header("content-type"), "image/jpeg");
}

TEST_F(TransferTest, AFailedUploadNamesNoPartOfTheSignedQuery) {
  QtHttpClient plain;
  // One address is the service, on which this test registers no answer, the other comes from
  // closedPortUrl. what() and message() are separate texts, so each is searched.
  for (const QString& base : {service.baseUrl(), closedPortUrl()}) {
    auto f = failureOf(plain.upload(base + "/bucket/x.jpg?X-Sig=secret-signature", RawBody{"abc", "image/jpeg"}));
    ASSERT_TRUE(f);
    EXPECT_EQ(std::string(f->what()).find("secret-signature"), std::string::npos) << f->what();
    EXPECT_FALSE(f->message().contains("secret-signature")) << f->message().toStdString();
  }
}

}  // namespace
