#pragma once
// The till's bill column: the lines, the drafts' banners, the totals and the way to payment.
// It keeps nothing of its own: every change is a till command, and it renders the new state.
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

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
  // Built the first time the bill has lines the cashier may discount.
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
  void buildDateStrip();
  void buildQuotation();
  void buildAddTo();
  void buildExchange();
  void buildDiscount();
  void buildCredit();
  void buildCapped();
  // Puts a part built late into the column before the first of `later` that is there.
  void insertPart(QWidget* part, std::initializer_list<QWidget*> later);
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

  QVBoxLayout* column_;
  QHBoxLayout* buttons_;
  QLabel* title_;
  StatusBadge* pending_;
  QToolButton* dateChip_;
  QToolButton* customerChip_;
  QString dateInk_;  // the colour the date chip's icon was painted in
  // The parts a bill without drafts, exchanges or lines never shows are built the first time
  // they show: the panel opens with the till and each widget is polished and laid out at its
  // first show.
  ToneBox* dateStrip_ = nullptr;
  QFrame* quotation_ = nullptr;
  QLabel* quotationTitle_ = nullptr;
  QLabel* quotationNote_ = nullptr;
  QPushButton* quotationUpdate_ = nullptr;
  QPushButton* quotationCancel_ = nullptr;
  QFrame* addTo_ = nullptr;
  QLabel* addToTitle_ = nullptr;
  QLabel* addToAlready_ = nullptr;
  QPushButton* addToCancel_ = nullptr;
  QFrame* exchange_ = nullptr;
  QLabel* exchangeTitle_ = nullptr;
  QPushButton* exchangeCancel_ = nullptr;
  QList<QPair<QLabel*, QLabel*>> returns_;
  QLabel* empty_;
  BillLinesModel* model_;
  BillLineDelegate* delegate_;
  QListView* lines_;
  InlineDiscount* discount_ = nullptr;
  QGridLayout* totals_;
  QLabel* subtotalLabel_;
  QLabel* subtotal_;
  QLabel* discountLabel_;
  QLabel* discountAmount_;
  QLabel* creditLabel_ = nullptr;
  QLabel* credit_ = nullptr;
  QLabel* totalLabel_;
  QLabel* total_;
  QLabel* capped_ = nullptr;
  QPushButton* previewButton_;
  QPushButton* pay_;
  Watch* watch_;
};

}  // namespace ivrelt
