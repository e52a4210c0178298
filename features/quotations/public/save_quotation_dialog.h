#pragma once
// Saving the till's bill as a quotation, or back into the quotation it was loaded from. The bill
// is emptied only once the service has the quotation; then it prints through the print dialog.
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
#include "core/ui/live.h"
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

class SaveQuotationDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  SaveQuotationDialog(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                      std::shared_ptr<std::optional<api::QuotationDto>> result);
  ~SaveQuotationDialog() override;

  // Made once per opening: every retry of a new quotation sends it.
  const QString& key() const { return key_.value(); }
  const QDate& validity() const { return validity_; }
  void setValidity(const QDate& day);
  bool isUpdate() const { return link_.has_value(); }
  QPlainTextEdit* noteField() const { return note_; }
  QPushButton* validityButton() const { return validityButton_; }
  BusyButton* saveButton() const { return save_; }
  QString problemText() const;

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  void openCalendar();
  void finish();

  ProviderContainer& container_;
  QPointer<DialogAnswer> answer_;
  std::shared_ptr<std::optional<api::QuotationDto>> result_;
  OpeningKey key_;
  std::optional<CartQuotation> link_;
  QDate validity_;
  std::optional<ApiProblem> problem_;
  bool answered_ = false;

  QLabel* title_;
  QLabel* body_;
  QLabel* error_;
  QPushButton* validityButton_;
  QLabel* noteCaption_;
  QPlainTextEdit* note_;
  QPushButton* cancel_;
  BusyButton* save_;
  Watch* watch_;
};

}  // namespace ivrelt
