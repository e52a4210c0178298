#pragma once
// The sales rung up while the service could not be reached: their state, retry, discard (for
// managers only, after asking) and a replay on demand.
#include <QDialog>

#include <qcoro/qcorotask.h>

#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class BusyButton;

class SyncDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  SyncDialog(QWidget* parent, ProviderContainer& container);
  ~SyncDialog() override;

  int rowCount() const;
  QString rowText(int index) const;
  // What a row offers: retry (a refused sale) and discard (managers only).
  bool canRetry(int index) const;
  bool canDiscard(int index) const;
  void retryAt(int index);
  // Asks first; nothing happens without "shop.manage".
  QCoro::Task<> discardAt(int index);
  BusyButton* tryNowButton() const;

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  struct Parts;
  Parts* parts_;
};

// Modal; completes when it closes.
QCoro::Task<> showSyncDialog(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
