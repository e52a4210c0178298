#pragma once
// Signing this computer in from a phone: a one-time code shown as a QR code, polled every two
// seconds until the phone approves it. Every answer of an older code is ignored.
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/auth/second_factor.h"
#include "core/api/generated/clients/app_client.h"

namespace ivrelt {

// A one-shot wait; tests drive their own.
class OneShotTimer {
 public:
  virtual ~OneShotTimer() = default;
  // Replaces a pending wait.
  virtual void start(std::chrono::milliseconds after, std::function<void()> onExpiry) = 0;
  virtual void stop() = 0;
};

class QtOneShotTimer : public OneShotTimer {
 public:
  QtOneShotTimer();
  void start(std::chrono::milliseconds after, std::function<void()> onExpiry) override;
  void stop() override;

 private:
  QTimer timer_;
  std::function<void()> onExpiry_;
};

enum class QrView { closed, loading, showing, expired, stopped };

class QrSignInController : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kPollInterval{2000};

  QrSignInController(std::shared_ptr<api::AppClient> api, SessionSink signIn, StringsSource strings,
                     std::unique_ptr<OneShotTimer> timer = std::make_unique<QtOneShotTimer>(),
                     QObject* parent = nullptr);
  ~QrSignInController() override;

  QrView view() const { return view_; }
  const std::optional<QString>& qrText() const { return qr_; }
  bool scanned() const { return scanned_; }
  const std::optional<QString>& message() const { return message_; }

  // A new code (open, reload, show a new code).
  QCoro::Task<> fresh();
  void close();

 signals:
  void changed();

 private:
  void schedule(std::uint64_t generation);
  QCoro::Task<> tick(std::uint64_t generation);
  void setView(QrView view);

  std::shared_ptr<api::AppClient> api_;
  SessionSink signIn_;
  StringsSource strings_;
  std::unique_ptr<OneShotTimer> timer_;
  QrView view_ = QrView::closed;
  std::optional<QString> qr_;
  std::optional<QString> loginId_;
  std::optional<QString> pollSecret_;  // secret: never shown or logged
  bool scanned_ = false;
  std::optional<QString> message_;
  std::uint64_t generation_ = 0;
};

}  // namespace ivrelt
