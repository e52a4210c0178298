#pragma once
// The sales rung up while the service could not be reached: their state, retry, discard (for
// managers only, after asking) and a replay on demand.
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/db/records.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class BusyButton;
class ListDialogFrame;
class RowList;
class Watch;

class SyncDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  SyncDialog(QWidget* parent, ProviderContainer& container);

  int rowCount() const;
  // The row as shown: the label and total, the time, the error when any, the badge.
  QString rowText(int index) const;
  // What a row offers: retry (a refused sale) and discard (managers only).
  bool canRetry(int index) const;
  bool canDiscard(int index) const;
  void retryAt(int index);
  // Asks first; nothing happens without "shop.manage".
  QCoro::Task<> discardAt(int index);
  BusyButton* tryNowButton() const { return tryNow_; }
  bool showsAllDone() const;

 protected:
  void render() override;

 private:
  void sync();
  bool manager() const;
  QCoro::Task<> tryNow();

  ProviderContainer& container_;
  std::vector<QueuedSale> queued_;
  ListDialogFrame* frame_;
  RowList* rows_;
  BusyButton* tryNow_;
  Watch* watch_;
};

// Modal; completes when it closes.
QCoro::Task<> showSyncDialog(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
