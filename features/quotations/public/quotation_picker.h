#pragma once
// The quotation picker the till opens: the open and then the expired quotations, narrowed by a
// search; a pick puts the quotation on the till's bill.
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/pos_quotations.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace ivrelt {

class DialogAnswer;
class ErrorState;
class Debounce;
class RowList;
class Watch;

// Completes when the picker closes; a chosen quotation is then on the till's bill.
QCoro::Task<> showQuotationPicker(QWidget* context, ProviderContainer& container);

class QuotationPicker : public Live<QDialog> {
  Q_OBJECT

 public:
  QuotationPicker(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                  std::shared_ptr<std::optional<api::QuotationDto>> result);
  ~QuotationPicker() override;

  const QString& searchText() const { return search_; }
  QLineEdit* searchField() const { return field_; }
  RowList* rows() const { return rows_; }
  QWidget* shownPart() const;
  QPushButton* allButton() const { return all_; }
  // Closes the picker with this quotation.
  void pick(const QString& id);

 protected:
  void render() override;

 private:
  void follow();
  void finish();

  ProviderContainer& container_;
  QPointer<DialogAnswer> answer_;
  std::shared_ptr<std::optional<api::QuotationDto>> result_;
  QString search_;
  std::unique_ptr<Debounce> debounce_;
  bool answered_ = false;

  QLabel* title_;
  QLabel* body_;
  QLineEdit* field_;
  QStackedWidget* list_;
  QWidget* spinner_;
  ErrorState* error_;
  QLabel* none_;
  RowList* rows_;
  QWidget* listPart_;
  QPushButton* all_;
  QPushButton* close_;
  Watch* watch_;
};

}  // namespace ivrelt
