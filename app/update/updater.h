#pragma once
// Offers, downloads and checks the installer that the application configuration names.
// Windows starts the verified installer and exits; elsewhere the verified file is handed to the
// user, since no installer is run on their behalf.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/net/http_types.h"
#include "core/state/provider_container.h"

namespace ivrelt {

struct UpdateOffer {
  QString version;
  QString url;     // https (plain http only to this machine)
  QString sha256;  // 64 lower-case hexadecimal digits

  // The last segment of the address's path reduced to [A-Za-z0-9._-], else "ivrelt-<version>";
  // never "." or "..", so it always names a file inside the download folder.
  QString filename() const;

  friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

// https, or plain http to a loopback host.
bool isSecureDownloadUrl(const QString& url);

// An offer only for a secure address, a well-formed digest and a version newer than the running
// one.
std::optional<UpdateOffer> offerFor(const QString& running, const QString& latest, const std::optional<QString>& sha256,
                                    const std::optional<QString>& url);

// The downloaded file's digest differs from the offer's; the file was deleted.
class ChecksumMismatch : public std::runtime_error {
 public:
  ChecksumMismatch() : std::runtime_error("The downloaded installer does not match its checksum") {}
};

// The offer's address is neither https nor http to this machine; nothing was fetched.
class InsecureDownload : public std::runtime_error {
 public:
  InsecureDownload() : std::runtime_error("The update address is not https") {}
};

// Progress as a fraction from 0 to 1; 0 while the total size is unknown.
using UpdateProgress = std::function<void(double fraction)>;

// Downloads the offer into a new private folder (owner only) under the system's temporary
// folder, checks its SHA-256 and returns the file's path. HTTP failures (cancellation included)
// pass through as net::HttpFailure.
QCoro::Task<QString> downloadVerified(UpdateOffer offer, net::CancelToken cancel, UpdateProgress progress);

#ifdef Q_OS_WIN
// Starts the installer for an unattended install that restarts the program, then exits with 0.
// Throws when the process cannot be started.
void installDownloaded(const QString& file);
#endif

// The offer of the current configuration for this platform, none without a configuration.
extern const Provider<std::optional<UpdateOffer>> updateOfferProvider;
// The version the user chose to skip ("skippedUpdate").
extern const FutureProvider<std::optional<QString>> skippedUpdateProvider;
// The offer still to be proposed: none while the skipped version is unread or failed to read,
// or when it is the offer's version.
extern const Provider<std::optional<UpdateOffer>> pendingOfferProvider;

// The version the prompt last asked about; one per root container, which lives for the run.
struct UpdatePromptMemory {
  QString lastAsked;
};
extern const Provider<std::shared_ptr<UpdatePromptMemory>> updatePromptMemoryProvider;

// The state and commands of the download dialog, free of widgets.
class UpdateDialogController : public QObject {
  Q_OBJECT

 public:
  enum class Phase { downloading, failed, ready };

  explicit UpdateDialogController(UpdateOffer offer, QObject* parent = nullptr);
  ~UpdateDialogController() override;

  const UpdateOffer& offer() const { return offer_; }
  Phase phase() const;
  double progress() const { return progress_; }
  // The key of the error text, empty while there is none.
  const QString& errorKey() const { return errorKey_; }
  // The verified file, empty until then.
  const QString& file() const { return file_; }
  bool running() const { return running_; }

  // Downloads and verifies; on Windows then starts the installer. Ends when that run ends.
  QCoro::Task<> run();
  // Clears the error and the progress and runs again.
  QCoro::Task<> retry();
  // Cancels a download in flight; a later result is dropped.
  void close();

 signals:
  void changed();

 private:
  UpdateOffer offer_;
  net::CancelToken cancel_;
  double progress_ = 0;
  QString errorKey_;
  QString file_;
  bool running_ = false;
  bool closed_ = false;
  std::shared_ptr<bool> alive_;
};

// What the prompt asks: true install, false skip, none dismissed.
using AskForUpdate = std::function<QCoro::Task<std::optional<bool>>(UpdateOffer)>;
using StartUpdate = std::function<QCoro::Task<>(UpdateOffer)>;

// Asks once per run about each pending offer: install runs the update, skip stores the version in
// "skippedUpdate" so it is not proposed again, a dismissal only stops asking until the next run.
class UpdatePromptController : public QObject {
  Q_OBJECT

 public:
  UpdatePromptController(ProviderContainer& container, AskForUpdate ask, StartUpdate start, QObject* parent = nullptr);
  ~UpdatePromptController() override;

 signals:
  // A skip could not be stored.
  void skipFailed(std::exception_ptr error);

 private:
  void handle(const std::optional<UpdateOffer>& offer);
  QCoro::Task<> propose(UpdateOffer offer);

  ProviderContainer& container_;
  AskForUpdate ask_;
  StartUpdate start_;
  std::shared_ptr<bool> alive_;
  Subscription subscription_;
};

}  // namespace ivrelt
