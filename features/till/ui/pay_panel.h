#pragma once
// The till's pay column: prices the bill once, takes the tenders, and completes the payment
// under one key per opening. A reply that comes after the panel closed changes nothing.
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/pay_panel_model.h"
#include "features/till/model/till_state.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class BusyButton;
class ChoiceTile;
class PaymentSubmission;
class ToneBox;
class Watch;

class PayPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  using Paid = std::function<void(const DoneInfo& done, bool cash)>;
  PayPanel(ProviderContainer& container, PosContext context, QString registerId, Paid onPaid,
           QWidget* parent = nullptr);
  ~PayPanel() override;

  const PayPanelState& state() const { return state_; }
  const QString& idempotencyKey() const;
  // The amount field of a row, for tests; null before the row exists.
  QLineEdit* amountField(int rowId) const;
  QLineEdit* referenceField(int rowId) const;
  BusyButton* payButton() const { return pay_; }
  // The line under the pay button while the sale is on its way.
  QLabel* sendingLine() const { return sending_; }
  // The line that says the bill is no longer the one priced.
  QLabel* billChangedLine() const;
  // Where a code scanned into an amount field goes; the field itself keeps its amount.
  void setScanSink(std::function<void(const QString& code)> sink);

 protected:
  void render() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct RowWidgets;

  QCoro::Task<> price();
  QCoro::Task<> submit();
  void pick(const QString& code);
  void setAmount(int rowId, const QString& text);
  void syncFields();
  void focusActive();
  RowWidgets& rowWidgets(int rowId);
  // Parts most sales never show, made the first time they do.
  void buildExchange();
  void buildRefund();
  void buildPad();
  QLabel* warningLine(qsizetype index);

  ProviderContainer& container_;
  PosContext context_;
  QString registerId_;
  Paid onPaid_;
  std::shared_ptr<PaymentSubmission> submission_;
  PayPanelState state_;
  bool shownOnce_ = false;

  QLabel* title_;
  QPushButton* back_;
  ToneBox* problem_;
  ToneBox* billChanged_;
  ToneBox* offline_;
  QLabel* totalLabel_;
  QLabel* totalAmount_;
  QLabel* vatLabel_;
  QLabel* vatAmount_;
  QFrame* totals_;
  QGridLayout* totalsGrid_;
  QVBoxLayout* column_;
  QWidget* exchangeBox_ = nullptr;
  QLabel* creditLabel_ = nullptr;
  QLabel* creditAmount_ = nullptr;
  QLabel* balanceLabel_ = nullptr;
  QLabel* balanceAmount_ = nullptr;
  QWidget* refundBox_ = nullptr;
  QLabel* refundAs_ = nullptr;
  ChoiceTile* refundCash_ = nullptr;
  ChoiceTile* refundDue_ = nullptr;
  QWidget* tenderBox_;
  QVBoxLayout* tenderColumn_;
  std::map<QString, ChoiceTile*> tiles_;
  QToolButton* more_;
  QVBoxLayout* rowsLayout_;
  std::map<int, std::unique_ptr<RowWidgets>> rows_;
  QWidget* quickBox_;
  QPushButton* exact_;
  QList<QPushButton*> suggestions_;
  QWidget* pad_ = nullptr;
  QPushButton* showPad_;
  QList<QLabel*> warnings_;
  QLabel* footerLabel_;
  QLabel* footerAmount_;
  BusyButton* pay_;
  QLabel* sending_;
  std::function<void(const QString& code)> scanSink_;
  Watch* watch_;
};

}  // namespace ivrelt
