/*
 * Checks how a receipt logo is fetched: which addresses and redirects are accepted, how the image
 * is scaled, and which failures give no logo. The address rules are called directly with pairs of
 * URLs, and loading runs against a fake http service and then against a small https server defined
 * here. Failures are expected as an empty result, so a receipt can go on without its logo. The
 * https server changes the TLS defaults of the whole process while it lives, so it has to be set
 * up before an https load and outlive it.
 */
#include "features/printing/public/receipt_logo.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <functional>

#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;
using test::run;

// The buffer writes straight into the byte array, which is declared first so that it outlives the
// buffer. PNG data contains zero bytes, and toStdString() keeps them because it copies by length.
std::string pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A redirect may keep the scheme or go from http up to https, but not down, and other schemes are
// refused. The upper-case HTTP row is a downgrade as well, since QUrl turns the scheme into lower
// case.
TEST(ReceiptLogo, OnlyHttpAndNoDowngradingRedirect) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"https to https", "https://cdn.shop.t/a.png", "https://cdn2.shop.t/a.png", true},
      {"http to https", "http://cdn.shop.t/a.png", "https://cdn.shop.t/a.png", true},
      {"http to http", "http://cdn.shop.t/a.png", "http://other.t/a.png", true},
      {"https down to http", "https://cdn.shop.t/a.png", "http://cdn.shop.t/a.png", false},
      {"https down to HTTP", "https://cdn.shop.t/a.png", "HTTP://cdn.shop.t/a.png", false},
      {"to a file", "http://cdn.shop.t/a.png", "file:///etc/passwd", false},
      {"to ftp", "https://cdn.shop.t/a.png", "ftp://cdn.shop.t/a.png", false},
      {"to data", "https://cdn.shop.t/a.png", "data:image/png;base64,AAAA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logoRedirectAllowed(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.allowed);
  }
  // The first address has its own check, as no redirect leads to it. A relative path has no scheme
  // and is refused.
  EXPECT_FALSE(logoUrlAllowed(QUrl(QStringLiteral("file:///etc/passwd"))));
  EXPECT_FALSE(logoUrlAllowed(QUrl(QStringLiteral("/relative/logo.png"))));
  EXPECT_TRUE(logoUrlAllowed(QUrl(QStringLiteral("https://cdn.shop.t/logo.png"))));
}

TEST(ReceiptLogo, FetchedDecodedAndScaledOrNone) {
  FakeService service;
  service.on("GET", "/logo.png", FakeAnswer::text(pngOf(300, 100), 200, "image/png"));
  service.on("GET", "/moved", FakeAnswer::text("", 302).withHeader("location", "/logo.png"));
  service.on("GET", "/to-file", FakeAnswer::text("", 302).withHeader("location", "file:///etc/hostname"));
  service.on("GET", "/page", FakeAnswer::text("<html>not an image</html>", 200, "text/html"));
  // The body is a valid image, so only the 404 status can be the reason for refusing it.
  service.on("GET", "/gone", FakeAnswer::text(pngOf(10, 10), 404, "image/png"));
  service.on("GET", "/slow", FakeAnswer::hanging());
  const QString base = service.baseUrl();

  const std::optional<QImage> logo = run(loadLogo(base + "/logo.png"));
  ASSERT_TRUE(logo);
  // Both sides grow by 1.44, from 300 by 100 to 432 by 144, so the proportions are kept.
  EXPECT_EQ(logo->size(), QSize(432, 144));
  const auto request = service.requests().front();
  EXPECT_FALSE(request.header("authorization")) << "a plain client: no authorisation of ours goes out";

  EXPECT_TRUE(run(loadLogo(base + "/moved"))) << "an http redirect on http is followed";

  struct Case {
    const char* name;
    std::optional<QString> url;
  };
  // No URL and an empty URL are separate rows, because an optional holding an empty string still
  // has a value.
  const Case cases[] = {
      {"no URL", std::nullopt},
      {"empty URL", QString()},
      {"a redirect to a file", base + "/to-file"},
      {"not an image", base + "/page"},
      {"error status", base + "/gone"},
      {"unreachable", QStringLiteral("http://127.0.0.1:1/logo.png")},
      {"not http", QStringLiteral("file:///etc/hostname")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(run(loadLogo(c.url)));
  }
  // Slower than the time-out (shortened here) gives none.
  EXPECT_FALSE(run(loadLogo(base + "/slow", std::chrono::milliseconds(300))));

  // A body past the byte limit (lowered here) gives none; one within it arrives whole.
  const QByteArray png = QByteArray::fromStdString(pngOf(300, 100));
  // The limit is inclusive: one byte less than the image refuses it, and exactly its size lets it
  // through. The second call compares the bytes, so nothing may be cut or converted.
  EXPECT_FALSE(run(fetchImageBytes(base + "/logo.png", std::chrono::seconds(10), png.size() - 1)));
  EXPECT_EQ(run(fetchImageBytes(base + "/logo.png", std::chrono::seconds(10), png.size())), png);
}

// An https service on loopback with a certificate made for the test and trusted by this process.
class LoopbackTls {
 public:
  using Answer = std::function<QByteArray(const QByteArray& path)>;

  // Makes a key and a self-signed certificate with the openssl command, so that program must be
  // installed. The address is given as a subjectAltName because clients match an IP address
  // against that entry. The key is left without a passphrase so that QSslKey can read it directly.
  explicit LoopbackTls(Answer answer) : answer_(std::move(answer)) {
    QProcess openssl;
    // openssl reports problems on its error channel; merging the channels puts them into the
    // failure message below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
         QStringLiteral("-keyout"), dir_.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
         dir_.filePath(QStringLiteral("cert.pem"))});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
      ADD_FAILURE() << "openssl: " << openssl.readAll().toStdString();
      return;
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(dir_.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir_.filePath(QStringLiteral("key.pem")));
    keyFile.open(QIODevice::ReadOnly);
    const QSslKey key(&keyFile, QSsl::Rsa);
    if (certs.isEmpty() || key.isNull()) {
      ADD_FAILURE() << "no certificate";
      return;
    }
    QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
    serverConfig.setLocalCertificate(certs.front());
    serverConfig.setPrivateKey(key);
    server_.setSslConfiguration(serverConfig);
    // The client side trusts it as it would a real certificate authority.
    QSslConfiguration clientConfig = QSslConfiguration::defaultConfiguration();
    // The copy is taken before the certificate is added, so the destructor can put back the
    // defaults without it.
    saved_ = clientConfig;
    clientConfig.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(clientConfig);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, [this] {
      auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
      if (!socket) return;
      // Each connection has its own buffer, shared with the handler below, because a request can
      // arrive in several pieces.
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QSslSocket::readyRead, [this, socket, buffer] {
        *buffer += socket->readAll();
        // A blank line ends the headers. These requests have no body, so the answer can be sent as
        // soon as it is seen.
        if (!buffer->contains("\r\n\r\n")) return;
        // In "GET /logo.png HTTP/1.1" the second word is the path. value(1) gives an empty path
        // where there is no second word, instead of reading past the end.
        const QByteArray path = buffer->split(' ').value(1);
        ++requests;
        socket->write(answer_(path));
        // Qt sends what has been written before it closes, so the answer is not cut off. Each
        // connection carries one answer.
        socket->disconnectFromHost();
      });
      // Deletion is left to the event loop, as the socket must not be destroyed while it is
      // emitting its own signal.
      QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    });
    // No port is given, so the system picks a free one. baseUrl() reads it back and is therefore
    // only useful after this call.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
  }
  ~LoopbackTls() { QSslConfiguration::setDefaultConfiguration(saved_); }
  QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }

  // Counts answered requests, so each hop of a redirect adds one.
  int requests = 0;

 private:
  QTemporaryDir dir_;
  Answer answer_;
  QSslServer server_;
  QSslConfiguration saved_;
};

// Each header passed in must bring its own line ending, because the length line is added directly
// after it.
QByteArray httpAnswer(int status, const QByteArray& headers, const QByteArray& body) {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + headers +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(ReceiptLogo, AnHttpsLogoIsNotFollowedDownToHttp) {
  FakeService plain;
  // The plain host serves a good logo on purpose: if the downgrade were followed, the load would
  // succeed and the test would fail.
  plain.on("GET", "/logo.png", FakeAnswer::text(pngOf(300, 100), 200, "image/png"));
  // Declared before the server because the answer function holds it by reference.
  const QByteArray downgrade = (plain.baseUrl() + "/logo.png").toUtf8();
  LoopbackTls tls([&](const QByteArray& path) {
    if (path == "/logo.png")
      return httpAnswer(200, "Content-Type: image/png\r\n", QByteArray::fromStdString(pngOf(300, 100)));
    if (path == "/moved") return httpAnswer(302, "Location: /logo.png\r\n", {});
    return httpAnswer(302, "Location: " + downgrade + "\r\n", {});
  });
  // The https road itself works, redirects within https included.
  const std::optional<QImage> direct = run(loadLogo(tls.baseUrl() + "/logo.png"));
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->height(), 144);
  EXPECT_TRUE(run(loadLogo(tls.baseUrl() + "/moved")));
  // Down to http: refused before anything is asked of the plain host.
  EXPECT_FALSE(run(loadLogo(tls.baseUrl() + "/down")));
  EXPECT_EQ(plain.requestCount(), 0u);
  // One request for the logo, two for /moved and its target, and one for /down make 4.
  EXPECT_EQ(tls.requests, 4);
}

}  // namespace
}  // namespace ivrelt
