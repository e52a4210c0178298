#pragma once
// The till's catalogue: fetched from the service when the till starts and every ten minutes
// while it is online, read from the device's copy when it is not, lowered by each sale's
// quantities, and written back to the device's copy. Every pass over the whole catalogue (its
// encoding, decoding, a sale's stock change) runs off the UI thread and its result is swapped in.
#include <QList>
#include <QString>

#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/pos_counter.h"
#include "features/till/model/catalogue_store.h"
#include "features/till/model/repeat_timer.h"

namespace ivrelt {

class TillController;

class CatalogueRefresher {
 public:
  CatalogueRefresher(TillController& till, std::shared_ptr<Scheduler> scheduler);
  CatalogueRefresher(const CatalogueRefresher&) = delete;
  CatalogueRefresher& operator=(const CatalogueRefresher&) = delete;

  // A refresh now, and again every kCatalogueEvery.
  void start();
  void stop();
  // Never fails.
  QCoro::Task<> refresh();
  // Lowers the stock here of the sold variants (quantities by variant id). Sales that come while
  // one is applied are applied together after it, in one more pass.
  void sold(std::map<QString, int> quantities);
  // How many passes over the whole catalogue a sale cost so far (each on a worker).
  int salePasses() const { return salePasses_; }

 private:
  QCoro::Task<> store(QString registerId, CatalogueStore items);
  QCoro::Task<> applySales();

  TillController& till_;
  RepeatTimer timer_;
  std::map<QString, int> pendingSold_;
  bool applying_ = false;
  int salePasses_ = 0;
};

}  // namespace ivrelt
