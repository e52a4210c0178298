#pragma once
// The live event stream of one shop: GET /api/v1/app/stream, read line by line, reopened after
// failures with a growing back-off and after a minute of silence, until stopped. UI thread only.
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "core/net/http_client.h"
#include "core/sse/live_change.h"
#include "core/sse/scheduler.h"

namespace ivrelt {

namespace sse_detail {
struct Loop;
}

inline constexpr std::chrono::seconds kLiveFirstBackoff{2};
inline constexpr std::chrono::seconds kLiveMaxBackoff{30};
// A stream silent this long is dropped and opened again.
inline constexpr std::chrono::seconds kLiveSilence{60};

class LiveEvents : public QObject {
  Q_OBJECT
 public:
  // Without a shop id it stays idle. The request is sent with "x-tenant-id" set to `shopId`, so
  // that the stream belongs to the shop it was opened for.
  LiveEvents(std::shared_ptr<net::HttpClient> client, std::optional<QString> shopId,
             std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
  // Stops: the open request or stream is cancelled and the pending wait abandoned.
  ~LiveEvents() override;

  // Starts the connection loop; once only.
  void start();
  // Ends the loop for good; safe to call from a listener of eventArrived.
  void stop();

  const std::optional<QString>& shopId() const { return shopId_; }

 signals:
  void eventArrived(ivrelt::LiveEvent event);

 private:
  std::optional<QString> shopId_;
  std::shared_ptr<sse_detail::Loop> loop_;
  bool started_ = false;
};

}  // namespace ivrelt
