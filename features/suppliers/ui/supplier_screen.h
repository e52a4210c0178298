/*
 * Declares the supplier page, which owns its widgets through Qt parenting and reads its data from
 * the provider container. Presses run private coroutines, and render() brings the result back to
 * the screen. The accessors hand out the live widgets and models, not copies, and callers do not
 * own them.
 */
#pragma once
// One supplier's page on the kit's detail frame: the heading's actions, what the shop owes it,
// its statement, contact, recent purchase orders and payments.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/ui/live.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ContactLine;
class DataTable;
class DetailFrame;
class Feedback;
class Invalidator;
class PageStates;
class Panel;
class ProviderContainer;
class StatCard;
class SupplierCommands;
class SupplierOldDuesPanel;
class TableModel;
class Watch;

namespace api {
// A forward declaration is enough because this header only names the type through a pointer.
struct SupplierDetailDto;
}

class SupplierScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  // Both fields may be left out, so a default Setup gives a working page that does not navigate.
  struct Setup {
    // Receives the route to go to. When empty, the back, partner and order buttons do nothing.
    std::function<void(const QString& route)> open = {};
    // None: the page shows its own over itself.
    Feedback* feedback = nullptr;
  };

  SupplierScreen(ProviderContainer& container, QString id, Setup setup, QWidget* parent = nullptr);
  ~SupplierScreen() override;

  PageStates* states() const { return states_; }
  DetailFrame* frame() const { return frame_; }
  SupplierCommands* commands() const { return commands_; }
  QPushButton* openPartnerButton() const { return openPartner_; }
  QPushButton* alsoCustomerButton() const { return alsoCustomer_; }
  QPushButton* newOrderButton() const { return newOrder_; }
  QPushButton* payButton() const { return pay_; }
  QPushButton* refundButton() const { return refund_; }
  QPushButton* oldDueButton() const { return oldDue_; }
  SupplierOldDuesPanel* oldDuesPanel() const { return oldDues_; }
  QToolButton* moreButton() const { return more_; }
  QMenu* moreMenu() const { return menu_; }
  const std::vector<StatCard*>& figures() const { return figures_; }
  const std::vector<ContactLine*>& contactLines() const { return contact_; }
  TableModel* orderRows() const { return orders_; }
  TableModel* paymentRows() const { return payments_; }
  QLabel* noOrdersLine() const { return noOrders_; }
  QLabel* noPaymentsLine() const { return noPayments_; }

 protected:
  void render() override;

 private:
  // Null until a supplier has loaded. Copy the value before a co_await, as the container may
  // replace it meanwhile.
  const api::SupplierDetailDto* supplier() const;
  QCoro::Task<> edit();
  QCoro::Task<> link();
  QCoro::Task<> payNow();
  QCoro::Task<> refundNow();
  QCoro::Task<> addOldDue();

 public:
  // What a press of a payment's print button does.
  QCoro::Task<> printVoucher(QString paymentId);

 private:
  // Held by reference, so the container must outlive the page.
  ProviderContainer& container_;
  QString id_;
  std::function<void(const QString&)> open_;
  // Filled only when Setup brought no feedback; feedback_ then points to it.
  std::unique_ptr<Feedback> ownFeedback_;
  Feedback* feedback_;
  // Created before commands_, which is handed a reference to it.
  std::unique_ptr<Invalidator> invalidator_;
  SupplierCommands* commands_;
  PageStates* states_;
  DetailFrame* frame_;
  QPushButton* openPartner_;
  QPushButton* alsoCustomer_;
  QPushButton* newOrder_;
  QPushButton* pay_;
  QPushButton* refund_;
  QPushButton* oldDue_;
  QToolButton* more_;
  QMenu* menu_;
  std::vector<StatCard*> figures_;
  QWidget* ledgerHost_;
  // Stays null until the first render() with a supplier, then is kept for the page's life.
  QWidget* ledger_ = nullptr;
  Panel* contactPanel_;
  // Phone, email, address and note, in that order; render() addresses them by index.
  std::vector<ContactLine*> contact_;
  Panel* ordersPanel_;
  QPushButton* allOrders_;
  TableModel* orders_;
  DataTable* ordersTable_;
  QLabel* noOrders_;
  SupplierOldDuesPanel* oldDues_;
  Panel* paymentsPanel_;
  TableModel* payments_;
  DataTable* paymentsTable_;
  QLabel* noPayments_;
  // Reruns render() when the supplier, the shop context or the member's access changes.
  Watch* watch_;
};

}  // namespace ivrelt
