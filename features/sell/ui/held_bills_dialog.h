#pragma once
// The held bills of the till: resume one or drop it. The list follows the till while open.
#include <QDialog>

#include <qcoro/qcorotask.h>

#include "core/state/provider_container.h"
#include "core/ui/live.h"

class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace ivrelt {

class DialogAnswer;

class HeldBillsDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  HeldBillsDialog(QWidget* parent, ProviderContainer& container);
  ~HeldBillsDialog() override;

  // Row `index` of the list as shown (newest first).
  void resumeAt(int index);
  void discardAt(int index);
  int rowCount() const;
  QString rowText(int index) const;

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  struct Parts;
  Parts* parts_;
};

// Modal; completes when it closes.
QCoro::Task<> showHeldBills(QWidget* context, ProviderContainer& container);

// Holds the current bill and says so: the screen's hold of F8 and the More menu.
void holdCurrentBill(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
