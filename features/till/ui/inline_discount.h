#pragma once
// The bill discount in the bill's footer: the applied discount with a way to remove it, or a
// small editor that checks the typed value against the base and the cashier's cap.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/money/decimal.h"
#include "core/ui/live.h"
#include "features/till/model/cart.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ToneBox;

class InlineDiscount : public Live<QWidget> {
  Q_OBJECT

 public:
  using Apply = std::function<void(const std::optional<CartDiscount>&)>;
  InlineDiscount(Apply apply, QWidget* parent = nullptr);
  // What the editor checks against; the typed text and the chosen type stay.
  void setBill(QString currency, Decimal base, std::optional<int> cap, std::optional<CartDiscount> discount);

  QLineEdit* field() const { return field_; }
  QPushButton* applyButton() const { return apply_; }

 protected:
  void render() override;

 private:
  void applyTyped();

  Apply onApply_;
  QString currency_;
  Decimal base_;
  std::optional<int> cap_;
  std::optional<CartDiscount> discount_;
  DiscountType type_ = DiscountType::percent;

  QWidget* applied_;
  QLabel* appliedText_;
  QToolButton* remove_;
  QWidget* editor_;
  QPushButton* percent_;
  QPushButton* amount_;
  QLineEdit* field_;
  QPushButton* apply_;
  QLabel* capped_;
};

}  // namespace ivrelt
