#pragma once
// Internal to the client: at most six requests on the wire per host, the rest waiting here.
//
// Qt opens six connections to one host and queues further requests itself, where our connect
// timer would already run; a long-lived event stream holds one of the six for the whole run. A
// request therefore goes to Qt only once it has a slot of its own, so that its timers measure
// the request and not the queue before it.
#include <QObject>
#include <QString>

#include <coroutine>
#include <list>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/net/http_types.h"

namespace ivrelt::net::detail {

class ConnectionSlots : public std::enable_shared_from_this<ConnectionSlots> {
 public:
  // Qt's own number of connections per host for HTTP/1.1.
  static constexpr int kPerHost = 6;

  // Held while a request is on the wire; freeing it hands the slot to the next waiting request.
  using Lease = std::shared_ptr<void>;

  // A slot for `hostKey` (scheme, host and port). A request cancelled while it waits fails with
  // HttpFailureType::cancel.
  QCoro::Task<Lease> acquire(QString hostKey, const RequestOptions& options);

  // Requests waiting for a slot of that host (tests).
  int waiting(const QString& hostKey) const;

 private:
  struct Waiter;
  struct Host {
    int busy = 0;
    std::list<std::shared_ptr<Waiter>> waiting;
  };

  Lease leaseFor(const QString& hostKey);
  void release(const QString& hostKey);

  std::map<QString, Host> hosts_;
  // The context of posted wake-ups: they die with the slots.
  QObject context_;
};

}  // namespace ivrelt::net::detail
