#pragma once
// Changing the products and quantities of a stored quotation without putting it on the bill:
// quantities up and down, lines removed, products added from a search of the counter's
// catalogue; saving sends the lines as an update, which the service prices again.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/quotations/model/quotation_detail.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class BusyButton;
class DialogAnswer;
class RowList;

// The quotation as the service returns it after the update, or none when closed without saving.
QCoro::Task<std::optional<api::QuotationDto>> showEditItems(QWidget* context, ProviderContainer& container,
                                                            api::QuotationDto quotation);

class EditItemsDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  EditItemsDialog(QWidget* parent, ProviderContainer& container, api::QuotationDto quotation, DialogAnswer* answer,
                  std::shared_ptr<std::optional<api::QuotationDto>> result);
  ~EditItemsDialog() override;

  const std::vector<DraftLine>& lines() const { return edit_.lines(); }
  const std::vector<api::CounterItemDto>& results() const { return edit_.results(); }
  QLineEdit* productField() const { return product_; }
  BusyButton* saveButton() const { return save_; }
  RowList* lineRows() const { return lineRows_; }
  RowList* resultRows() const { return resultRows_; }
  QString problemText() const;
  bool showsNoItems() const;
  int searchRequests() const { return edit_.searchRequests(); }

  void setQuantity(std::size_t index, std::int64_t quantity);
  void add(const api::CounterItemDto& item);

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  std::optional<QString> registerId() const;
  void finish();

  ProviderContainer& container_;
  QPointer<DialogAnswer> answer_;
  std::shared_ptr<std::optional<api::QuotationDto>> result_;
  QuotationItemsEdit edit_;
  bool answered_ = false;

  QLabel* title_;
  QLabel* hint_;
  QLabel* error_;
  QLabel* noItems_;
  RowList* lineRows_;
  QLabel* productCaption_;
  QLineEdit* product_;
  RowList* resultRows_;
  QPushButton* discard_;
  BusyButton* save_;
};

}  // namespace ivrelt
