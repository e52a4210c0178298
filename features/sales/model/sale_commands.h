#pragma once
// The commands of one sale's screen: print its receipt again, take a returned sale's due off
// after asking, and open the till on the sale to add items. What they tell the person goes
// through the feedback; what they change is invalidated. Owned by the screen (its parent), so
// the screen's language is the texts'.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace ivrelt {

namespace api {
class AppPosClient;
struct SaleDetailDto;
}  // namespace api

class Feedback;
class Invalidator;
class TillController;
struct PosContext;

class SaleCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppPosClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
    TillController& till;
    // Prints the sale's receipt on this computer's printer.
    std::function<QCoro::Task<>(PosContext context, QString saleId)> printReceipt;
  };

  SaleCommands(Deps deps, QString saleId, QObject* parent);

  QCoro::Task<> reprint(PosContext context);
  // Asks first; on success the sale is fetched again.
  QCoro::Task<> releaseDue(api::SaleDetailDto sale);
  // True when the till opened on the sale (the screen then goes to the till); a refusal is told.
  QCoro::Task<bool> addItems();

 private:
  Deps deps_;
  QString saleId_;
};

}  // namespace ivrelt
