#include "features/sell/ui/held_bills_dialog.h"

namespace ivrelt {

struct HeldBillsDialog::Parts {};

HeldBillsDialog::HeldBillsDialog(QWidget* parent, ProviderContainer& container)
    : Live<QDialog>(parent), container_(container), parts_(new Parts) {}

HeldBillsDialog::~HeldBillsDialog() { delete parts_; }

void HeldBillsDialog::resumeAt(int index) { (void)index; }
void HeldBillsDialog::discardAt(int index) { (void)index; }
int HeldBillsDialog::rowCount() const { return 0; }
QString HeldBillsDialog::rowText(int index) const {
  (void)index;
  return {};
}
void HeldBillsDialog::render() {}

QCoro::Task<> showHeldBills(QWidget* context, ProviderContainer& container) {
  (void)context;
  (void)container;
  co_return;
}

void holdCurrentBill(QWidget* context, ProviderContainer& container) {
  (void)context;
  (void)container;
}

}  // namespace ivrelt
