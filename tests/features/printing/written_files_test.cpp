// Every folder and file the program leaves on disk after its main paths is its user's alone:
// the database (made fresh and moved from the documents folder), the cache entries in it, the
// invoice cache with its downloaded images, a crash report and a kept download.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <exception>
#include <stdexcept>

#include "core/api/ivrelt_api.h"
#include "core/config/app_env.h"
#include "core/db/app_database.h"
#include "core/db/database_file.h"
#include "core/net/qt_http_client.h"
#include "core/observability/error_reporter.h"
#include "core/providers.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::invoice {
namespace {

using test::FakeAnswer;
using test::run;

std::string pngBytes() {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The modes a user who shares the computer would otherwise meet: folders 0755, files 0644.
class OpenUmask {
 public:
  OpenUmask() : previous_(::umask(022)) {}
  ~OpenUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    previous_ = qgetenv(name);
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, previous_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray previous_;
};

int modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

TEST(WrittenFiles, EveryFolderIsTheUsersAloneAndEveryFileToo) {
  const OpenUmask umask;
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = root.filePath(QStringLiteral("data"));
  const QString cache = root.filePath(QStringLiteral("cache"));
  const QString documents = root.filePath(QStringLiteral("documents"));
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("config"))));
  {
    QFile dirs(root.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
  }
  const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data));
  const ScopedEnv cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
  const ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
  const DatabaseFolders folders = DatabaseFolders::standard();
  ASSERT_TRUE(folders.applicationSupport.startsWith(data)) << folders.applicationSupport.toStdString();
  ASSERT_EQ(folders.documents, documents);

  // An older version's database in the documents folder, readable by everyone.
  const QString old = QDir(documents).filePath(QString::fromLatin1(databaseFileName));
  {
    ASSERT_TRUE(QDir().mkpath(documents));
    AppDatabase first(old);
    run(first.setPref(QStringLiteral("locale"), QStringLiteral("en")));
    first.close();
  }
  ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::Permissions(0x6644)));

  // The program's start: the database moves to its folder and takes every kind of entry.
  auto database = std::make_shared<AppDatabase>();
  EXPECT_EQ(run(database->pref(QStringLiteral("locale"))), QStringLiteral("en")) << "the moved file";
  run(database->writeJson(QStringLiteral("_user"), QStringLiteral("session"), QStringLiteral("{}")));
  run(database->tillWrite(QStringLiteral("shop-a"), QStringLiteral("cart"), QStringLiteral("{}")));
  run(database->enqueue(QueuedSalesCompanion::insert(
      QStringLiteral("k1"), QStringLiteral("shop-a"), QStringLiteral("reg-1"), QStringLiteral("{}"),
      QDateTime::currentDateTimeUtc(), QStringLiteral("10.00"), QStringLiteral("Cash"), QStringLiteral("pending"))));

  // Printing an invoice: the shop's design and its logo are kept in the invoice cache.
  test::FakeService service;
  service.on("GET", "/logo.png", FakeAnswer::text(pngBytes(), 200, "image/png"));
  api::InvoiceSettingsDto design = plainInvoiceSettings(QStringLiteral("Shop A"), QStringLiteral("01700-000000"));
  design.store.logoUrl = service.baseUrl() + QStringLiteral("/logo.png");
  service.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::json(design.toJson()));
  net::HttpClientOptions options = net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test"));
  options.timeouts.receive = std::chrono::seconds(5);
  options.timeouts.connect = std::chrono::seconds(5);
  auto http = std::make_shared<net::QtHttpClient>(options);
  auto facade = std::make_shared<api::IvreltApi>(http);
  auto app = std::shared_ptr<api::AppClient>(facade, &facade->app());
  {
    ProviderContainer shop{override(apiProvider, app),
                           override(activeShopIdProvider, std::optional<QString>(QStringLiteral("shop-a")))};
    ASSERT_EQ(run(invoiceSettings(shop)), design);
    EXPECT_FALSE(run(loadInvoiceAssets(shop, design)).image(design.store.logoUrl).isNull());
  }

  // A download the program keeps, over an older copy that anyone could read.
  const QString kept = QDir(folders.applicationSupport).filePath(QStringLiteral("ivrelt-setup.exe"));
  {
    QFile older(kept);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("old");
  }
  ASSERT_EQ(modeOf(kept), 0644);
  service.on("GET", "/setup.exe", FakeAnswer::text(std::string(70'000, 'x'), 200, "application/octet-stream"));
  net::RequestOptions get;
  get.path = QStringLiteral("/setup.exe");
  run(http->download(get, kept));
  EXPECT_EQ(QFile(kept).size(), 70'000);

  // A run that ends in terminate leaves its report beside the database. It dies in a new process:
  // a fork of this one could take along a lock that one of its threads (pool, network, service)
  // held, and the report's writing then hung on it. The new process runs this test again up to
  // here in folders of its own, so it is told in the environment where this run's report goes.
  const QString crash = QDir(folders.applicationSupport).filePath(QStringLiteral("crash_report.txt"));
  const bool namesCrashFile = !qEnvironmentVariableIsSet("IVRELT_TEST_CRASH_FILE");
  if (namesCrashFile) qputenv("IVRELT_TEST_CRASH_FILE", QFile::encodeName(crash));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        AppEnv env;
        env.version = QStringLiteral("1.0.0");
        auto reporter = ErrorReporter::create(env, [http] { return api::AppClient(http); });
        reporter->setCrashFile(qEnvironmentVariable("IVRELT_TEST_CRASH_FILE"));
        reporter->install();
        try {
          throw std::runtime_error("the drawer jammed");
        } catch (...) {
          std::terminate();
        }
      },
      "");
  if (namesCrashFile) qunsetenv("IVRELT_TEST_CRASH_FILE");
  ASSERT_TRUE(QFile::exists(crash));
  database->close();

  int seen = 0;
  for (const QString& top : {data, cache}) {
    if (!QFileInfo::exists(top)) continue;
    EXPECT_EQ(modeOf(top), 0700) << top.toStdString();
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      ++seen;
      SCOPED_TRACE(QDir(root.path()).relativeFilePath(path).toStdString());
      EXPECT_EQ(modeOf(path), it.fileInfo().isDir() ? 0700 : 0600);
    }
  }
  // The database and its companions, the invoice cache's folders, design and logo, the report,
  // the download: nothing was left out of the walk.
  EXPECT_GE(seen, 8);
  EXPECT_FALSE(QFile::exists(old)) << "moved, not copied";
}

}  // namespace
}  // namespace ivrelt::invoice
