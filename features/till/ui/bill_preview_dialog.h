/*
 * Declares the dialog and the state its two coroutines share. The pages start empty and are filled
 * by build(); print() needs them.
 */
#pragma once
// The bill's A4 pages before payment: Cancel, print them, or go on to payment.
#include <QDialog>
#include <QList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/money/decimal.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/public/document/element.h"
#include "features/till/model/cart.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace ivrelt {

class ErrorState;

class BillPreviewDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  BillPreviewDialog(ProviderContainer& container, PosContext context, CartState bill, Decimal total,
                    std::optional<QString> registerName, QWidget* parent = nullptr);

  // Stays false while the pages are being made, and also for good when making them failed.
  bool ready() const { return pages_.has_value(); }
  QPushButton* printButton() const { return print_; }
  QPushButton* payButton() const { return pay_; }
  const QList<QLabel*>& pageLabels() const { return pageLabels_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> build();
  QCoro::Task<> print();
  void layPages();

  ProviderContainer& container_;
  PosContext context_;
  // A copy taken at opening, so later changes to the till's bill do not reach the preview.
  CartState bill_;
  Decimal total_;
  std::optional<QString> registerName_;
  // Empty until build() succeeds; an engaged value is what enables printing and the layout on
  // resize.
  std::optional<std::vector<doc::ElementPtr>> pages_;
  // The images at full size, with the same indexes as pageLabels_; layPages() pairs them by
  // position.
  QList<QImage> images_;
  // Only a failed build is kept here and replaces the pages; a failed print is reported once and
  // leaves them on show.
  std::exception_ptr failure_;
  // True from the click until the print ends, well or not.
  bool printing_ = false;

  QLabel* description_;
  QStackedWidget* area_;
  ErrorState* error_;
  QVBoxLayout* pagesColumn_;
  QList<QLabel*> pageLabels_;
  QPushButton* cancel_;
  QPushButton* print_;
  QPushButton* pay_;
};

// Opens the preview; `done` gets true when the cashier chose to take payment.
void showBillPreview(QWidget* parent, ProviderContainer& container, const CartState& bill, const PosContext& context,
                     const std::optional<QString>& registerName, const Decimal& total, std::function<void(bool)> done);

}  // namespace ivrelt
