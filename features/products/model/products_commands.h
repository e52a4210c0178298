#pragma once
// The products screen's writes and reads beside its list: the bulk status change of the ticked
// products and the export of the list as filtered. What they tell goes through the feedback;
// what they change is invalidated. Owned by the screen (its parent), so the screen's language is
// the texts'.
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/products/model/products_query.h"

namespace ivrelt {

namespace api {
class AppClient;
}  // namespace api

class Feedback;
class Invalidator;

class ProductsCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  ProductsCommands(Deps deps, QObject* parent);

  // Sets `status` on `ids`; true when the service took it (the screen then clears its ticks). The
  // counts are told, a refusal too.
  QCoro::Task<bool> bulkStatus(QStringList ids, QString status);
  // The CSV of the list under `query`, as the filters stand when asked.
  std::function<QCoro::Task<QString>()> exportFetch(const ProductsQuery& query) const;

 private:
  Deps deps_;
};

}  // namespace ivrelt
