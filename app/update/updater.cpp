/*
 * Decides whether an update can be offered, fetches and verifies it, and remembers what the user
 * answered. Configuration and environment feed updateOfferProvider; pendingOfferProvider narrows
 * that by the skipped version, and UpdatePromptController asks about what is left.
 * UpdateDialogController drives downloadVerified() and turns its result or exception into a phase.
 * Both controllers share an alive_ flag with their coroutines, which must check it after each wait
 * before touching a member.
 */
#include "app/update/updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QProcess>
#endif

#include "app/gate/app_gate.h"
#include "core/api/generated/models/config.h"
#include "core/config/app_env.h"
#include "core/config/semver.h"
#include "core/db/app_database.h"
#include "core/net/qt_http_client.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// Lower case matters because downloadVerified() compares the digest as text with the lower-case
// output of toHex().
bool isLowerHexDigest(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
  return pattern.match(text).hasMatch();
}

// Hashes from the open file, so a large installer is not loaded into memory as a whole. It blocks
// while reading, hence the worker thread in downloadVerified().
QString sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The downloaded installer cannot be read");
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) throw std::runtime_error("The downloaded installer cannot be read");
  return QString::fromLatin1(hash.result().toHex());
}

// The entries of the downloads record that this platform uses.
struct PlatformDownload {
  std::optional<QString> url;
  std::optional<QString> sha256;
};

// Any platform other than "linux" gets the Windows entries.
PlatformDownload downloadFor(const api::AppDesktopDownloadDto& downloads, const QString& platform) {
  if (platform == QLatin1String("linux")) return {downloads.linuxUrl, downloads.linuxSha256};
  return {downloads.windowsUrl, downloads.windowsSha256};
}

const QString kSkippedUpdate = QStringLiteral("skippedUpdate");

}  // namespace

// QUrl::path() leaves out the query, and the characters outside the set are dropped, not replaced.
// A path of "/dl/app v2.exe" gives "appv2.exe"; "/dl/.." leaves only dots, so version 1.4.0 gives
// "ivrelt-1.4.0".
QString UpdateOffer::filename() const {
  const QString path = QUrl(url).path();
  QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
  segment.remove(unsafe);
  // Only dots left would name the folder itself or its parent.
  if (segment.isEmpty() || segment.count(QLatin1Char('.')) == segment.size()) {
    QString name = QStringLiteral("ivrelt-") + version;
    name.remove(unsafe);
    return name;
  }
  return segment;
}

bool isSecureDownloadUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  if (url.startsWith(QLatin1String("https://"))) return true;
  return url.startsWith(QLatin1String("http://")) && isLoopbackHost(parsed.host());
}

std::optional<UpdateOffer> offerFor(const QString& running, const QString& latest, const std::optional<QString>& sha256,
                                    const std::optional<QString>& url) {
  if (!sha256 || !url) return std::nullopt;
  if (!isSecureDownloadUrl(*url) || !isLowerHexDigest(*sha256)) return std::nullopt;
  // An equal version is no update: running 1.4.0 with latest 1.4.0 gives none, and so does a
  // running version ahead of the configured one.
  if (compareVersions(running, latest) >= 0) return std::nullopt;
  return UpdateOffer{latest, *url, *sha256};
}

QCoro::Task<QString> downloadVerified(UpdateOffer offer, net::CancelToken cancel, UpdateProgress progress) {
  // Checked again here because an UpdateOffer can be built without offerFor().
  if (!isSecureDownloadUrl(offer.url)) throw InsecureDownload();
  // A folder of our own (mode 0700) so no other user can swap the file between check and use.
  QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("ivrelt-update-XXXXXX")));
  // The folder object lives in the coroutine frame and removes the folder when destroyed. A failed
  // transfer or an unreadable file therefore leaves nothing behind.
  if (!folder.isValid()) throw std::runtime_error("No private folder for the update");
  const QString target = folder.filePath(offer.filename());

  auto client = std::make_shared<net::QtHttpClient>();
  net::RequestOptions request;
  request.path = offer.url;
  request.cancelToken = cancel;
  net::ProgressCallback onProgress = [progress](qint64 done, qint64 total) {
    // An unknown or zero total reports 0 and avoids a division by zero; 50 of 200 bytes reports
    // 0.25.
    if (progress) progress(total >= 1 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
  };
  auto transfer = client->download(std::move(request), target, std::move(onProgress));
  co_await std::move(transfer);

  // Hashing runs on a pool thread so the interface stays responsive; the path is captured by value
  // for that thread.
  QFuture<QString> hashing = QtConcurrent::run([target] { return sha256Of(target); });
  const QString digest = co_await hashing;
  if (digest != offer.sha256) {
    folder.remove();
    throw ChecksumMismatch();
  }
  // Only a matching digest gets here. From now on the caller owns the folder and has to remove it
  // if the file is not wanted.
  folder.setAutoRemove(false);
  co_return target;
}

#ifdef Q_OS_WIN
void installDownloaded(const QString& file) {
  const QStringList arguments = {QStringLiteral("/SILENT"), QStringLiteral("/SP-"), QStringLiteral("/NOCANCEL"),
                                 QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS")};
  if (!QProcess::startDetached(file, arguments)) throw std::runtime_error("The installer could not be started");
  // exit() only tells the event loop to end, so this function still returns and run() carries on
  // to its last signal.
  QCoreApplication::exit(0);
}
#endif

// Watches both the environment and the configuration, so the offer is worked out again when either
// changes.
const Provider<std::optional<UpdateOffer>> updateOfferProvider{
    "updateOfferProvider", [](Ref& ref) -> std::optional<UpdateOffer> {
      const AppEnv& env = ref.watch(appEnvProvider);
      const auto& config = currentConfig(ref.watch(appConfigProvider));
      if (!config) return std::nullopt;
      const PlatformDownload download = downloadFor(config->downloads, env.platform);
      return offerFor(env.version, platformEntry(config->latest, env.platform), download.sha256, download.url);
    }};

const FutureProvider<std::optional<QString>> skippedUpdateProvider{"skippedUpdateProvider",
                                                                   [](Ref& ref) -> QCoro::Task<std::optional<QString>> {
                                                                     auto db = ref.watch(databaseProvider);
                                                                     auto value = co_await db->pref(kSkippedUpdate);
                                                                     co_return value;
                                                                   }};

const Provider<std::optional<UpdateOffer>> pendingOfferProvider{
    "pendingOfferProvider", [](Ref& ref) -> std::optional<UpdateOffer> {
      const auto& offer = ref.watch(updateOfferProvider);
      const auto& skipped = ref.watch(skippedUpdateProvider);
      // Waiting for the stored version keeps the prompt from asking about one that was already
      // skipped. A preference that was read but never set passes, as an empty optional equals no
      // version.
      if (!offer || skipped.isLoading() || skipped.hasError() || !skipped.hasValue()) return std::nullopt;
      if (skipped.value() == offer->version) return std::nullopt;
      return offer;
    }};

const Provider<std::shared_ptr<UpdatePromptMemory>> updatePromptMemoryProvider{
    "updatePromptMemoryProvider", [](Ref&) { return std::make_shared<UpdatePromptMemory>(); }};

// ---- UpdateDialogController -----------------------------------------------------------------

UpdateDialogController::UpdateDialogController(UpdateOffer offer, QObject* parent)
    : QObject(parent), offer_(std::move(offer)), alive_(std::make_shared<bool>(true)) {}

// A suspended run() holds its own reference to the flag, so it can still read it after this object
// is gone. The cancel stops a transfer nobody waits for.
UpdateDialogController::~UpdateDialogController() {
  *alive_ = false;
  cancel_.cancel();
}

UpdateDialogController::Phase UpdateDialogController::phase() const {
  // The error comes first because both can be set: an installer that fails to start on Windows
  // leaves file_ filled.
  if (!errorKey_.isEmpty()) return Phase::failed;
  return file_.isEmpty() ? Phase::downloading : Phase::ready;
}

// Results are gathered in locals and reach the members only after the checks on alive and closed_,
// since the dialog may have closed or gone during the download. running_ keeps a second call from
// starting a parallel download.
QCoro::Task<> UpdateDialogController::run() {
  if (running_ || closed_) co_return;
  auto alive = alive_;
  running_ = true;
  emit changed();
  QString errorKey;
  QString file;
  try {
    UpdateProgress report = [this, alive](double fraction) {
      if (!*alive || closed_) return;
      progress_ = fraction;
      emit changed();
    };
    auto download = downloadVerified(offer_, cancel_, std::move(report));
    file = co_await std::move(download);
  } catch (const ChecksumMismatch&) {
    errorKey = QStringLiteral("desk.update.badChecksum");
  } catch (const net::HttpFailure& failure) {
    // A cancellation is no error to show, so its key stays empty.
    if (failure.type() != net::HttpFailureType::cancel) errorKey = QStringLiteral("desk.update.failed");
  } catch (...) {
    errorKey = QStringLiteral("desk.update.failed");
  }
  if (!*alive) co_return;
  running_ = false;
  if (closed_) {
    // Nobody will look at a file fetched after the dialog went.
    if (!file.isEmpty()) QDir(QFileInfo(file).absolutePath()).removeRecursively();
    co_return;
  }
  errorKey_ = errorKey;
  file_ = file;
#ifdef Q_OS_WIN
  if (!file_.isEmpty()) {
    try {
      installDownloaded(file_);
    } catch (...) {
      errorKey_ = QStringLiteral("desk.update.failed");
    }
  }
#endif
  emit changed();
}

QCoro::Task<> UpdateDialogController::retry() {
  if (running_ || closed_) co_return;
  errorKey_.clear();
  progress_ = 0;
  emit changed();
  co_await run();
}

void UpdateDialogController::close() {
  if (closed_) return;
  // Set before the cancel, so a run() or progress report that follows from it already sees the
  // dialog as closed.
  closed_ = true;
  cancel_.cancel();
}

// ---- UpdatePromptController -----------------------------------------------------------------

UpdatePromptController::UpdatePromptController(ProviderContainer& container, AskForUpdate ask, StartUpdate start,
                                               QObject* parent)
    : QObject(parent),
      container_(container),
      ask_(std::move(ask)),
      start_(std::move(start)),
      alive_(std::make_shared<bool>(true)) {
  // Subscribing comes last, so handle() finds the other members ready whenever it is called.
  subscription_ = container_.listen(
      pendingOfferProvider, [this](const std::optional<UpdateOffer>& offer) { handle(offer); }, true);
}

UpdatePromptController::~UpdatePromptController() { *alive_ = false; }

void UpdatePromptController::handle(const std::optional<UpdateOffer>& offer) {
  if (!offer) return;
  auto memory = container_.read(updatePromptMemoryProvider);
  if (memory->lastAsked == offer->version) return;
  // Noted before the question is shown, so a second notice of the same version opens no second
  // dialog. After 1.4.0 was asked, 1.5.0 still gets its own question.
  memory->lastAsked = offer->version;
  // After the current frame, and only while the prompt still stands.
  QTimer::singleShot(0, this, [this, copy = *offer] { propose(copy); });
}

QCoro::Task<> UpdatePromptController::propose(UpdateOffer offer) {
  auto alive = alive_;
  const std::optional<bool> answer = co_await ask_(offer);
  // A dismissal stores nothing; only lastAsked holds the question back.
  if (!*alive || !answer) co_return;
  if (*answer) {
    co_await start_(offer);
    co_return;
  }
  try {
    auto db = container_.read(databaseProvider);
    co_await db->setPref(kSkippedUpdate, offer.version);
  } catch (...) {
    if (*alive) emit skipFailed(std::current_exception());
    co_return;
  }
  // Makes the skipped version be read again, so pendingOfferProvider turns to none.
  // updateOfferProvider does not depend on it, so the update button stays.
  if (*alive) container_.invalidate(skippedUpdateProvider);
}

}  // namespace ivrelt

#include "moc_updater.cpp"
