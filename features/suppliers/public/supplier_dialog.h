#pragma once
// The supplier form: adds a supplier, or changes the one given. Answers the saved supplier, or
// nothing when the form was left; the callers refresh what shows suppliers on an answer.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/suppliers.h"
#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace ivrelt {

class FormRow;
class FormTextArea;
class ProviderContainer;

class SupplierDialog : public FormDialog {
  Q_OBJECT

 public:
  SupplierDialog(QWidget* parent, ProviderContainer& container, std::optional<api::SupplierDetailDto> supplier);
  ~SupplierDialog() override;

  const std::optional<api::SupplierDto>& saved() const { return saved_; }
  FormDraft& draft() { return draft_; }
  QLineEdit* field(const QString& key) const;
  QPlainTextEdit* area(const QString& key) const;
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> save();
  void refresh();

  ProviderContainer& container_;
  std::optional<api::SupplierDetailDto> supplier_;
  FormDraft draft_;
  QWidget* content_;
  DialogHeader* header_;
  FormRow* name_;
  FormRow* phone_;
  FormRow* email_;
  FormTextArea* address_;
  FormTextArea* note_;
  DialogTail* tail_;
  std::optional<api::SupplierDto> saved_;
};

QCoro::Task<std::optional<api::SupplierDto>> showSupplierDialog(
    QWidget* over, ProviderContainer& container, std::optional<api::SupplierDetailDto> supplier = std::nullopt);

}  // namespace ivrelt
