#pragma once
// The courier booking dialog of one order: the connection, the cash to collect, the note and the
// location switch, an estimate of the charge, and the booking under the key of this opening.
// While a booking runs the dialog cannot be closed, so its answer is never lost.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "core/state/async_value.h"
#include "core/ui/form_dialog.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace ivrelt {

namespace api {
class AppClient;
}

class BusyActionRow;
class BusyButton;
class CourierBooking;
class EmptyState;
class ErrorState;
class ProviderContainer;
class ScrollDialogFrame;
class Watch;

// True when a parcel was booked.
QCoro::Task<bool> showBookCourierDialog(QWidget* screen, ProviderContainer& container, api::AppOrderDetailDto order);

// Its booking goes out once per opening: while the outcome is unknown the dialog stays, frozen, and
// its retry sends the same bytes under the same key.
class BookCourierDialog : public FormDialog {
  Q_OBJECT

 public:
  BookCourierDialog(QWidget* parent, ProviderContainer& container, const api::AppOrderDetailDto& order);
  ~BookCourierDialog() override;

  const CourierBooking& booking() const { return *booking_; }
  bool booked() const { return booked_; }
  QLineEdit* codField() const { return cod_; }
  QLineEdit* noteField() const { return note_; }
  QCheckBox* autoDetectSwitch() const { return autoDetect_; }
  QPushButton* estimateButton() const { return estimate_; }
  QLabel* estimateLine() const { return estimateLine_; }
  QLabel* codProblem() const { return codProblem_; }
  BusyActionRow* actions() const { return actions_; }
  DialogTail* tail() const { return tail_; }
  const std::vector<QRadioButton*>& connectionButtons() const { return radios_; }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void render() override;
  void renderCouriers(const std::vector<api::AppCourierDto>& couriers);
  QCoro::Task<> runEstimate();
  QCoro::Task<> runBooking();
  const std::vector<api::AppCourierDto>* couriers() const;

  ProviderContainer& container_;
  api::AppOrderDetailDto order_;
  std::unique_ptr<CourierBooking> booking_;
  Watch* watch_;
  bool quoting_ = false;
  bool booked_ = false;
  ScrollDialogFrame* frame_;
  QWidget* loading_;
  ErrorState* error_;
  EmptyState* empty_;
  QWidget* form_;
  QLabel* bookFor_;
  QVBoxLayout* radioColumn_;
  QButtonGroup* group_;
  std::vector<QRadioButton*> radios_;
  std::vector<QLabel*> radioSubs_;
  QLineEdit* cod_;
  QLabel* codHint_;
  QLabel* codProblem_;
  QWidget* autoDetectBox_;
  QCheckBox* autoDetect_;
  QLabel* autoDetectHint_;
  QLineEdit* note_;
  QPushButton* estimate_;
  QLabel* estimateLine_;
  DialogTail* tail_;
  BusyActionRow* actions_;
};

}  // namespace ivrelt
