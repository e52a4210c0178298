#pragma once
// The row of a parcel's action buttons and the dense line of a parcel in a list. The order's
// cards and the shipments screen both place them.
#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/shipping.h"
#include "core/ui/form_dialog.h"
#include "features/shipping/public/parcel.h"

class QLabel;
class QPushButton;

namespace ivrelt {

namespace api {
class AppClient;
}

class BusyButton;
class ElidedLabel;
class FlowRow;
class StatusBadge;

struct ParcelActionsDeps {
  std::shared_ptr<api::AppClient> client;
  // The parcel the service answered after every action that went through; called also when
  // the row is gone by then.
  std::function<void(const api::ShipmentDto&)> onChanged;
  // Only web addresses reach it; without it the system's browser opens them.
  std::function<void(const QUrl&)> openLink = {};
};

class ParcelActions : public QWidget {
  Q_OBJECT

 public:
  explicit ParcelActions(ParcelActionsDeps deps, QWidget* parent = nullptr);
  // `canManage` is none while the member's access loads.
  void show(const Parcel& parcel, std::optional<bool> canManage);
  const ParcelButtons& buttons() const { return buttons_; }

  QPushButton* trackButton() const { return track_; }
  BusyButton* syncButton() const { return sync_; }
  BusyButton* cancelButton() const { return cancel_; }
  BusyButton* codButton() const { return cod_; }
  StatusBadge* codDoneBadge() const { return codDone_; }
  BusyButton* collectBackButton() const { return collectBack_; }
  BusyButton* exchangeButton() const { return exchange_; }

 private:
  QCoro::Task<> sync();
  QCoro::Task<> cancelParcel();
  QCoro::Task<> markCod();
  QCoro::Task<> collectBack();
  QCoro::Task<> exchange();
  KeyedWrite parcelWrite() const;
  void settled(const Json& record);
  std::function<bool()> shownCheck();

  ParcelActionsDeps deps_;
  std::shared_ptr<class Feedback> feedback_;
  Parcel parcel_;
  ParcelButtons buttons_;
  QPushButton* track_;
  BusyButton* sync_;
  BusyButton* cancel_;
  BusyButton* cod_;
  StatusBadge* codDone_;
  BusyButton* collectBack_;
  BusyButton* exchange_;
};

// One parcel as a dense line: title, subtitle and the status badge. Clickable when given a tap.
class ParcelLine : public QWidget {
  Q_OBJECT

 public:
  explicit ParcelLine(QWidget* parent = nullptr);
  void show(const api::ShipmentDto& shipment, bool selected = false);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  const ParcelLineView& view() const { return view_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ParcelLineView view_;
  std::function<void()> onTap_;
  ElidedLabel* title_;
  QLabel* subtitle_;
  StatusBadge* status_;
};

}  // namespace ivrelt
