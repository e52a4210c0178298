#include "features/sell/ui/sync_dialog.h"

namespace ivrelt {

struct SyncDialog::Parts {};

SyncDialog::SyncDialog(QWidget* parent, ProviderContainer& container)
    : Live<QDialog>(parent), container_(container), parts_(new Parts) {}

SyncDialog::~SyncDialog() { delete parts_; }

int SyncDialog::rowCount() const { return 0; }
QString SyncDialog::rowText(int index) const {
  (void)index;
  return {};
}
bool SyncDialog::canRetry(int index) const {
  (void)index;
  return false;
}
bool SyncDialog::canDiscard(int index) const {
  (void)index;
  return false;
}
void SyncDialog::retryAt(int index) { (void)index; }
QCoro::Task<> SyncDialog::discardAt(int index) {
  (void)index;
  co_return;
}
BusyButton* SyncDialog::tryNowButton() const { return nullptr; }
void SyncDialog::render() {}

QCoro::Task<> showSyncDialog(QWidget* context, ProviderContainer& container) {
  (void)context;
  (void)container;
  co_return;
}

}  // namespace ivrelt
