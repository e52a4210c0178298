#pragma once
// The till's bill column: the lines, the drafts' banners, the totals and the way to payment.
// It keeps nothing of its own: every change is a till command, and it renders the new state.
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"

class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace ivrelt {

class BillLineDelegate;
class BillLinesModel;
class InlineDiscount;
class StatusBadge;
class ToneBox;
class Watch;
struct CartLine;

class BillPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  // `onUpdateQuotation` saves the bill back into its quotation (the quotations' dialog); without
  // it the button stays disabled.
  BillPanel(ProviderContainer& container, PosContext context, std::function<void()> onCustomer,
            QWidget* parent = nullptr, std::function<void()> onUpdateQuotation = {});

  QListView* linesView() const { return lines_; }
  InlineDiscount* discountEditor() const { return discount_; }
  // Where a code scanned into the bill discount or an open line editor goes.
  void setScanSink(std::function<void(const QString& code)> sink) { scanSink_ = std::move(sink); }
  // Called when a line editor this panel opened closes: the screen takes the focus back.
  void setAfterEditor(std::function<void()> after) { afterEditor_ = std::move(after); }
  // What the pay button does (by default the till opens the pay panel at once), and whether it
  // is busy: the screen's pay key first waits for the scans read before it.
  void setPay(std::function<void()> pay) { payAction_ = std::move(pay); }
  void setPayBusy(bool busy);
  QPushButton* payButton() const { return pay_; }

 protected:
  void render() override;

 private:
  void linePressed(int row, int part);
  void openEditor(const CartLine& line);
  // A change the till refused (the bill is frozen): said on screen.
  void refused();
  void preview();
  void pay();

  ProviderContainer& container_;
  PosContext context_;
  std::function<void()> onCustomer_;
  std::function<void()> onUpdateQuotation_;
  std::function<void(const QString& code)> scanSink_;
  std::function<void()> afterEditor_;
  std::function<void()> payAction_;
  bool payBusy_ = false;

  QLabel* title_;
  StatusBadge* pending_;
  QToolButton* dateChip_;
  QToolButton* customerChip_;
  ToneBox* dateStrip_;
  QFrame* quotation_;
  QLabel* quotationTitle_;
  QLabel* quotationNote_;
  QPushButton* quotationUpdate_;
  QPushButton* quotationCancel_;
  QFrame* addTo_;
  QLabel* addToTitle_;
  QLabel* addToAlready_;
  QPushButton* addToCancel_;
  QFrame* exchange_;
  QLabel* exchangeTitle_;
  QPushButton* exchangeCancel_;
  QList<QPair<QLabel*, QLabel*>> returns_;
  QLabel* empty_;
  BillLinesModel* model_;
  BillLineDelegate* delegate_;
  QListView* lines_;
  InlineDiscount* discount_;
  QLabel* subtotalLabel_;
  QLabel* subtotal_;
  QLabel* discountLabel_;
  QLabel* discountAmount_;
  QLabel* creditLabel_;
  QLabel* credit_;
  QLabel* totalLabel_;
  QLabel* total_;
  QLabel* capped_;
  QPushButton* previewButton_;
  QPushButton* pay_;
  Watch* watch_;
};

}  // namespace ivrelt
