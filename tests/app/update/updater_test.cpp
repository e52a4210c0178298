/*
 * Follows an update from the configuration to a file on disk. offerFor decides whether there is an
 * offer, downloadVerified fetches it and checks the digest, the dialog controller turns the result
 * into phases and error keys, and the prompt asks the user and remembers a skipped version. The
 * download tests use a local service and a temporary folder of their own. The prompt tests change
 * the offered version through a field and must then invalidate the provider, or the earlier
 * configuration stays in use.
 */
#include "app/update/updater.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "../router/print_qt.h"
#include "app/gate/app_gate.h"
#include "app/update/update_widgets.h"
#include "core/api/generated/models/config.h"
#include "core/db/app_database.h"
#include "core/net/http_types.h"
#include "core/providers.h"
#include "l10n/strings.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;
using test::spinUntil;

// 64 lower-case hexadecimal digits: the right form, for tests in which no download gets as far as
// a matching checksum.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// toHex writes lower-case digits, the only form offerFor accepts.
QString sha256(const std::string& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex());
}

TEST(OfferFor, NeedsASecureAddressAWellFormedDigestAndANewerVersion) {
  struct Case {
    const char* name;
    const char* latest;
    std::optional<QString> sha;
    std::optional<QString> url;
    bool offered;
  };
  const QString https = QStringLiteral("https://dl.example.com/ivrelt-setup.exe");
  const std::vector<Case> cases = {
      {"all good", "1.2.0", kDigest, https, true},
      {"no address", "1.2.0", kDigest, std::nullopt, false},
      {"no digest", "1.2.0", std::nullopt, https, false},
      {"upper-case digest", "1.2.0", kDigest.toUpper(), https, false},
      {"63 digits", "1.2.0", kDigest.left(63), https, false},
      {"65 digits", "1.2.0", kDigest + QLatin1Char('0'), https, false},
      {"not hexadecimal", "1.2.0", kDigest.left(63) + QLatin1Char('g'), https, false},
      {"plain http", "1.2.0", kDigest, QStringLiteral("http://dl.example.com/setup.exe"), false},
      {"upper-case scheme", "1.2.0", kDigest, QStringLiteral("HTTPS://dl.example.com/setup.exe"), false},
      {"other scheme", "1.2.0", kDigest, QStringLiteral("ftp://dl.example.com/setup.exe"), false},
      {"http to this machine", "1.2.0", kDigest, QStringLiteral("http://127.0.0.1:8080/setup.exe"), true},
      {"same version", "1.1.5", kDigest, https, false},
      {"same version with build", "1.1.5+12", kDigest, https, false},
      {"older version", "1.0.0", kDigest, https, false},
  };
  for (const auto& c : cases) {
    const auto offer = offerFor(QStringLiteral("1.1.5"), QString::fromLatin1(c.latest), c.sha, c.url);
    EXPECT_EQ(offer.has_value(), c.offered) << c.name;
    // Both conditions guard the line below: url and sha are empty in some rows, and only an
    // offered row is sure to have them.
    if (offer && c.offered) {
      EXPECT_EQ(*offer, (UpdateOffer{QString::fromLatin1(c.latest), *c.url, *c.sha})) << c.name;
    }
  }
}

TEST(UpdateOffer, FileNameIsASafeLastPathSegment) {
  struct Case {
    const char* url;
    const char* expected;
  };
  // The last segment is decoded, cut again at a slash and stripped of unusual characters.
  // "my%20setup%3B(1).exe" becomes "my setup;(1).exe" and then "mysetup1.exe";
  // "%2E%2E%2Fetc%2Fpasswd" becomes "../etc/passwd" and then "passwd". Where nothing usable is
  // left, as with ".." or two accented letters, the name is built from the version.
  const std::vector<Case> cases = {
      {"https://dl.example.com/releases/ivrelt-setup-1.2.0.exe", "ivrelt-setup-1.2.0.exe"},
      {"https://dl.example.com/get?file=setup.exe", "get"},
      {"https://dl.example.com", "ivrelt-1.2.0"},
      {"https://dl.example.com/", "ivrelt-1.2.0"},
      {"https://dl.example.com/a/..", "ivrelt-1.2.0"},
      {"https://dl.example.com/my%20setup%3B(1).exe", "mysetup1.exe"},
      {"https://dl.example.com/%2E%2E%2Fetc%2Fpasswd", "passwd"},
      {"https://dl.example.com/%2E%2E", "ivrelt-1.2.0"},
      {"https://dl.example.com/%C3%A9%C3%A9", "ivrelt-1.2.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateOffer({QStringLiteral("1.2.0"), QString::fromLatin1(c.url), kDigest}).filename(),
              QString::fromLatin1(c.expected))
        << c.url;
  }
}

// Points the system's temporary folder at a folder of the test's own.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // On Unix Qt takes the temporary folder from TMPDIR. tmp_ was created before this line and so
    // lies in the usual place.
    saved_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp_.path().toLocal8Bit());
  }
  // Runs before tmp_ is destroyed, so the variable does not go on pointing at a removed folder.
  void TearDown() override { qputenv("TMPDIR", saved_); }

  // Registers the body and returns an offer whose digest fits it. A test that wants a mismatch
  // changes the digest afterwards. The service's plain http address is accepted because it is on
  // this machine.
  UpdateOffer offer(const std::string& body, const char* path = "/files/ivrelt-1.2.0.AppImage") {
    service_.on("GET", path, FakeAnswer::text(body, 200, "application/octet-stream"));
    return {QStringLiteral("1.2.0"), service_.baseUrl() + QString::fromLatin1(path), sha256(body)};
  }
  // What is left under the temporary folder.
  QStringList leftOver() const {
    // Hidden entries are listed too, so a leftover folder whose name starts with a dot is noticed.
    return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir tmp_;
  QByteArray saved_;
  test::FakeService service_;
};

TEST_F(UpdateTest, DownloadsIntoAPrivateFolderAndReportsProgress) {
  const std::string body(200000, 'x');
  auto o = offer(body);
  std::vector<double> progress;
  const QString file = run(downloadVerified(o, {}, [&](double f) { progress.push_back(f); }));

  const QFileInfo info(file);
  EXPECT_EQ(info.fileName(), QStringLiteral("ivrelt-1.2.0.AppImage"));
  // Two steps up from the file: its own folder, and above that the test's temporary folder. The
  // download therefore gets a fresh folder directly below it.
  EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(tmp_.path()).absoluteFilePath());
  const auto perms = QFileInfo(info.absolutePath()).permissions();
  const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // Masked, because permissions() also reports what the current user may do, and those extra bits
  // would break a plain comparison.
  EXPECT_EQ(perms & owner, owner);
  EXPECT_EQ(perms & others, QFileDevice::Permissions());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().size(), static_cast<qsizetype>(body.size()));
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  for (double p : progress) EXPECT_TRUE(p >= 0 && p <= 1) << p;
}

TEST_F(UpdateTest, AMismatchedChecksumDeletesTheDownload) {
  auto o = offer("the real installer");
  // The service still sends the body intact; only the expected digest is another one.
  o.sha256 = sha256("another installer");
  EXPECT_THROW(run(downloadVerified(o, {}, {})), ChecksumMismatch);
  // Empty means that the folder made for the download is gone as well, not just the file in it.
  EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(u',').toStdString();
}

TEST_F(UpdateTest, RefusesAnInsecureAddressAndPassesHttpFailuresOn) {
  UpdateOffer plain{QStringLiteral("1.2.0"), QStringLiteral("http://dl.example.com/setup.exe"), kDigest};
  // The digest is well formed, so it is the address alone that is refused. The download checks it
  // by itself and does not rely on offerFor having done so.
  EXPECT_THROW(run(downloadVerified(plain, {}, {})), InsecureDownload);

  UpdateOffer missing{QStringLiteral("1.2.0"), service_.baseUrl() + QStringLiteral("/nothing.exe"), kDigest};
  // Written out instead of EXPECT_THROW because the kind of failure is looked at too.
  try {
    run(downloadVerified(missing, {}, {}));
    ADD_FAILURE() << "a 404 must fail";
  } catch (const net::HttpFailure& failure) {
    EXPECT_EQ(failure.type(), net::HttpFailureType::badResponse);
  }
  EXPECT_TRUE(leftOver().isEmpty());
}

TEST_F(UpdateTest, DialogControllerVerifiesThenOffersTheFileAndRetriesAfterAMismatch) {
  const std::string good = "installer bytes";
  // The first request gets the wrong bytes and the second the right ones, so the retry succeeds
  // only if it downloads again; the request count of 2 at the end confirms it.
  service_.onSequence("GET", "/setup.bin",
                      {FakeAnswer::text("tampered", 200, "application/octet-stream"),
                       FakeAnswer::text(good, 200, "application/octet-stream")});
  UpdateDialogController dialog(
      {QStringLiteral("1.2.0"), service_.baseUrl() + QStringLiteral("/setup.bin"), sha256(good)});
  EXPECT_EQ(dialog.phase(), UpdateDialogController::Phase::downloading);

  // A failed download does not throw out of run(): it ends in the phase failed, with a key for the
  // text to show.
  run(dialog.run());
  EXPECT_EQ(dialog.phase(), UpdateDialogController::Phase::failed);
  EXPECT_EQ(dialog.errorKey(), QStringLiteral("desk.update.badChecksum"));
  EXPECT_TRUE(dialog.file().isEmpty());

  run(dialog.retry());
  EXPECT_EQ(dialog.phase(), UpdateDialogController::Phase::ready);
  EXPECT_TRUE(dialog.errorKey().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(dialog.file()));
  EXPECT_EQ(service_.requestCount(), 2u);
}

TEST_F(UpdateTest, DialogControllerNamesAFailedDownloadAndStaysSilentWhenClosed) {
  service_.on("GET", "/gone.bin", FakeAnswer::json(Json{{"message", "no"}}, 404));
  UpdateDialogController failed({QStringLiteral("1.2.0"), service_.baseUrl() + QStringLiteral("/gone.bin"), kDigest});
  run(failed.run());
  EXPECT_EQ(failed.errorKey(), QStringLiteral("desk.update.failed"));

  service_.on("GET", "/slow.bin", FakeAnswer::hanging());
  UpdateDialogController closing({QStringLiteral("1.2.0"), service_.baseUrl() + QStringLiteral("/slow.bin"), kDigest});
  bool done = false;
  // State comes in as reference parameters and not as captures, because a coroutine does not keep
  // its lambda's captures alive. Both objects outlive the task.
  auto watchRun = [](UpdateDialogController& d, bool& flag) -> QCoro::Task<> {
    co_await d.run();
    flag = true;
  };
  auto task = watchRun(closing, done);
  // The first request was the one for /gone.bin, so a count of 2 means the slow download has
  // reached the service. Closing earlier would not test a transfer under way.
  ASSERT_TRUE(spinUntil([&] { return service_.requestCount() == 2; }));
  EXPECT_TRUE(closing.running());
  closing.close();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  // Closing ends the run like a normal finish: no error key, no file, and nothing left on disk.
  EXPECT_TRUE(closing.errorKey().isEmpty());
  EXPECT_TRUE(closing.file().isEmpty());
  EXPECT_FALSE(closing.running());
  EXPECT_TRUE(leftOver().isEmpty());
}

// Only Linux gets the given version. The minimum of 1.0.0 lies below the running 1.1.5, so the
// configuration offers an update without demanding one.
api::AppConfigDto configOffering(const QString& version, const QString& url, const QString& sha) {
  api::AppConfigDto c;
  c.minSupported.linux = QStringLiteral("1.0.0");
  c.minSupported.windows = QStringLiteral("1.0.0");
  c.latest.linux = version;
  c.latest.windows = QStringLiteral("1.0.0");
  c.downloads.linuxUrl = url;
  c.downloads.linuxSha256 = sha;
  return c;
}

// A root container over a real database, whose configuration offers `version_`.
class PromptTest : public ::testing::Test {
 protected:
  PromptTest() {
    db_ = std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")));
    AppEnv env;
    env.version = QStringLiteral("1.1.5");
    env.platform = QStringLiteral("linux");
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{
        override(appEnvProvider, env),
        override(databaseProvider, db_),
        overrideWith(appConfigProvider,
                     [this](Ref&) -> QCoro::Task<std::optional<api::AppConfigDto>> {
                       // Reads version_ anew each time the provider is computed. A test therefore
                       // sets the field first and invalidates the provider second.
                       co_return configOffering(version_, QStringLiteral("https://dl.example.com/ivrelt.bin"), kDigest);
                     }),
    });
  }

  // A prompt whose questions are answered with `answer_`.
  std::unique_ptr<UpdatePromptController> prompt() {
    // Both callbacks record the version before they finish, so asked_ and started_ show which
    // questions and updates took place, and in which order.
    return std::make_unique<UpdatePromptController>(
        *container_,
        [this](UpdateOffer o) -> QCoro::Task<std::optional<bool>> {
          asked_.push_back(o.version);
          co_return std::optional<bool>(answer_);
        },
        [this](UpdateOffer o) -> QCoro::Task<> {
          started_.push_back(o.version);
          co_return;
        });
  }
  // Guards value() on the skipped version, which may only be read once loading has ended.
  bool pendingSettled() { return !container_->read(skippedUpdateProvider).isLoading(); }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::unique_ptr<ProviderContainer> container_;
  QString version_ = QStringLiteral("1.2.0");
  // Three answers: empty for a dismissed question, false for skip, true for install.
  std::optional<bool> answer_;
  std::vector<QString> asked_;
  std::vector<QString> started_;
};

TEST_F(PromptTest, ADismissedOfferIsNotAskedAgainThisRunButANewVersionIs) {
  auto first = prompt();
  ASSERT_TRUE(spinUntil([&] { return asked_.size() == 1; }));
  EXPECT_EQ(asked_[0], QStringLiteral("1.2.0"));

  // The shell may be rebuilt (a shop switch): the same run does not ask again.
  first.reset();
  // The first controller is gone, yet 1.2.0 is not asked again, so the dismissal is remembered in
  // the container and not in the controller.
  auto second = prompt();
  test::drainEvents();
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(started_.empty());

  version_ = QStringLiteral("1.3.0");
  container_->invalidate(appConfigProvider);
  ASSERT_TRUE(spinUntil([&] { return asked_.size() == 2; }));
  EXPECT_EQ(asked_[1], QStringLiteral("1.3.0"));
}

TEST_F(PromptTest, SkipStoresTheVersionAndEndsThePendingOfferButNotTheOffer) {
  answer_ = false;
  auto p = prompt();
  ASSERT_TRUE(spinUntil([&] {
    // The order matters: the value is read only after the provider has stopped loading.
    return asked_.size() == 1 && pendingSettled() &&
           container_->read(skippedUpdateProvider).value() == QStringLiteral("1.2.0");
  }));
  EXPECT_EQ(run(db_->pref(QStringLiteral("skippedUpdate"))), QStringLiteral("1.2.0"));
  // Two providers part ways here: the pending offer leaves out a skipped version, while the plain
  // offer stays for whoever wants to install it after all.
  EXPECT_FALSE(container_->read(pendingOfferProvider).has_value());
  ASSERT_TRUE(container_->read(updateOfferProvider).has_value());
  EXPECT_EQ(container_->read(updateOfferProvider)->version, QStringLiteral("1.2.0"));
  EXPECT_TRUE(started_.empty());

  // A later release is proposed again.
  version_ = QStringLiteral("1.3.0");
  container_->invalidate(appConfigProvider);
  ASSERT_TRUE(spinUntil([&] { return container_->read(pendingOfferProvider).has_value(); }));
  EXPECT_EQ(container_->read(pendingOfferProvider)->version, QStringLiteral("1.3.0"));
}

TEST_F(PromptTest, InstallStartsTheUpdateAndAStoredSkipSilencesThePrompt) {
  answer_ = true;
  auto p = prompt();
  ASSERT_TRUE(spinUntil([&] { return started_.size() == 1; }));
  EXPECT_EQ(started_[0], QStringLiteral("1.2.0"));
  // The old prompt goes before 1.3.0 appears, since it would react to the new version and add a
  // question of its own.
  p.reset();

  run(db_->setPref(QStringLiteral("skippedUpdate"), QStringLiteral("1.3.0")));
  version_ = QStringLiteral("1.3.0");
  // The preference was written straight into the database, past the provider, so the provider has
  // to be told to read it again. It comes before the configuration so that the new offer meets the
  // new skip.
  container_->invalidate(skippedUpdateProvider);
  container_->invalidate(appConfigProvider);
  auto again = prompt();
  ASSERT_TRUE(spinUntil([&] { return pendingSettled(); }));
  test::drainEvents();
  // The one question is the earlier one about 1.2.0. The offer for 1.3.0 does exist, so it is the
  // stored skip that keeps the prompt silent.
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(container_->read(updateOfferProvider).has_value());
}

// The prompt's own dialog: its answer is read before the dialog, deleted on close, is gone.
TEST_F(PromptTest, TheOfferDialogsSkipIsStored) {
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  auto* prompt = new UpdatePrompt(*container_, &window);
  // Turns null by itself when the dialog is deleted on close, where a plain pointer would dangle.
  QPointer<UpdateOfferDialog> dialog;
  ASSERT_TRUE(spinUntil([&] { return (dialog = window.findChild<UpdateOfferDialog*>()) != nullptr; }));
  ASSERT_TRUE(test::actInLoopUntil(
      [&] { dialog->findChild<QPushButton*>(QStringLiteral("updateSkip"))->click(); },
      [&] { return pendingSettled() && container_->read(skippedUpdateProvider).value() == QStringLiteral("1.2.0"); }));
  EXPECT_EQ(run(db_->pref(QStringLiteral("skippedUpdate"))), QStringLiteral("1.2.0"));
  // Deleted here, while the window and the container it was given are both still alive.
  delete prompt;
}

}  // namespace
}  // namespace ivrelt
