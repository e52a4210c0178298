#pragma once
// Saving the till's bill as a quotation, or back into the quotation it was loaded from. The bill
// is emptied only once the service has the quotation; then it prints through the print dialog. A
// new quotation goes out under one key per opening: the dialog cannot be closed while its request
// runs and stays frozen while the outcome is unknown, a retry sending the same bytes.
#include <QDate>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"
#include "core/ui/form_dialog.h"
#include "features/till/public/cart.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ivrelt {

class BusyButton;
class DialogAnswer;
class Watch;

// True when a quotation was saved or updated (the bill is then empty and the print started).
QCoro::Task<bool> showSaveQuotation(QWidget* context, ProviderContainer& container);

class SaveQuotationDialog : public FormDialog {
  Q_OBJECT

 public:
  SaveQuotationDialog(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                      std::shared_ptr<std::optional<api::QuotationDto>> result);
  ~SaveQuotationDialog() override;

  const QDate& validity() const { return validity_; }
  void setValidity(const QDate& day);
  bool isUpdate() const { return link_.has_value(); }
  QPlainTextEdit* noteField() const { return note_; }
  QPushButton* validityButton() const { return validityButton_; }
  BusyButton* saveButton() const;
  QString problemText() const;

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  QCoro::Task<> update();
  void openCalendar();
  void finish();

  ProviderContainer& container_;
  QPointer<DialogAnswer> answer_;
  std::shared_ptr<std::optional<api::QuotationDto>> result_;
  std::optional<CartQuotation> link_;
  QDate validity_;
  // An update's request runs; a new quotation's is the kit's to follow.
  bool updating_ = false;
  bool answered_ = false;

  QLabel* title_;
  QLabel* body_;
  QPushButton* validityButton_;
  QLabel* noteCaption_;
  QPlainTextEdit* note_;
  DialogTail* tail_;
  Watch* watch_;
};

}  // namespace ivrelt
