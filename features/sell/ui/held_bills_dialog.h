#pragma once
// The held bills of the till: resume one or drop it. The list follows the till while open.
#include <QDialog>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/till/public/cart.h"

namespace ivrelt {

class ListDialogFrame;
class RowList;
class Watch;

class HeldBillsDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  HeldBillsDialog(QWidget* parent, ProviderContainer& container);

  // The rows as shown, newest first: the label, then the units, total and time line.
  int rowCount() const;
  QString rowText(int index) const;
  // The row's buttons, as a click on them.
  void resumeAt(int index);
  void discardAt(int index);
  bool showsNone() const;
  ProviderContainer& container() const { return container_; }

 protected:
  void render() override;
  void showEvent(QShowEvent* event) override;

 private:
  void sync();
  // A bill whose payment is not confirmed goes only once the cashier knows what that drops.
  QCoro::Task<> discardUnconfirmed(ParkedCart held);

  ProviderContainer& container_;
  QList<ParkedCart> held_;
  ListDialogFrame* frame_;
  RowList* rows_;
  Watch* watch_;
  // The rows lag the till while the dialog is hidden between uses; brought up to date on show.
  bool stale_ = false;
};

// Modal; completes when it closes. Built once per window and kept, hidden, between uses.
QCoro::Task<> showHeldBills(QWidget* context, ProviderContainer& container);

// Holds the current bill and says so: the screen's hold of F8 and the More menu.
void holdCurrentBill(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
