#pragma once
// The dialog that asks which variant of a product goes on the bill: one button per variant
// with its label, price, stock and units on the bill, three to a row.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/ui/live.h"
#include "features/sell/model/offline_search.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QGridLayout;

namespace ivrelt {

class DialogAnswer;

struct VariantPickerInput {
  ProductGroup group;
  QString currency;
  QHash<QString, int> billQuantities;
  bool costRevealed = false;  // the product's buy price is shown on its tile
};

// The texts of one variant's button.
struct VariantButtonText {
  QString label;  // the label, else the SKU
  QString price;
  QString cost;    // empty unless revealed
  QString status;  // stock and units on the bill joined with " · "; may be empty
  friend bool operator==(const VariantButtonText&, const VariantButtonText&) = default;
};
VariantButtonText variantButtonText(const api::CounterItemDto& item, const VariantPickerInput& input,
                                    const PosStrings& strings);

// The chosen variant, or none when cancelled.
QCoro::Task<std::optional<api::CounterItemDto>> showVariantPicker(QWidget* context, VariantPickerInput input);

class VariantPicker : public Live<QDialog> {
  Q_OBJECT

 public:
  // `result` receives the chosen variant before the answer goes out.
  VariantPicker(QWidget* parent, VariantPickerInput input, DialogAnswer* answer,
                std::shared_ptr<std::optional<api::CounterItemDto>> result = {});
  ~VariantPicker() override;
  const std::optional<api::CounterItemDto>& chosen() const { return chosen_; }

 protected:
  void render() override;
  void showEvent(QShowEvent* event) override;

 private:
  void choose(int index);

  VariantPickerInput input_;
  QPointer<DialogAnswer> answer_;
  std::shared_ptr<std::optional<api::CounterItemDto>> result_;
  std::optional<api::CounterItemDto> chosen_;
  QLabel* title_;
  QLabel* subtitle_;
  QList<QAbstractButton*> buttons_;
  QPushButton* cancel_;
  bool answered_ = false;
};

}  // namespace ivrelt
