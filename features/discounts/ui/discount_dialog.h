#pragma once
// The discount editor: a new discount or the terms of a stored one, checked only when saved. A
// create goes out under the key of this opening, so a press repeated after a lost answer
// records one discount; an update sends every blank condition as an explicit null.
#include <QHash>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/generated/models/discounts.h"
#include "core/ui/form_dialog.h"
#include "features/discounts/model/discount_form.h"
#include "features/discounts/model/discount_pickers.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class CategoryPicker;
class ChoiceRow;
class DialogHeader;
class FlowRow;
class ProviderContainer;
class SettingSwitch;

inline constexpr int kDiscountDialogWidth = 640;

// A framed date and time with its calendar and clear buttons.
struct DiscountDateField {
  QLabel* label = nullptr;
  QPushButton* value = nullptr;
  QToolButton* pick = nullptr;
  QToolButton* clear = nullptr;
  QLabel* help = nullptr;
  QLabel* error = nullptr;
};

class DiscountDialog : public FormDialog {
  Q_OBJECT

 public:
  DiscountDialog(QWidget* parent, ProviderContainer& container, QString currency,
                 std::optional<api::DiscountDto> editing);

  bool isNew() const { return !editing_.has_value(); }
  const DiscountDraft& draft() const { return draft_; }
  const DiscountErrors& errors() const { return errors_; }
  // The text of the error held for a field; none without one.
  std::optional<QString> errorText(QStringView field) const;
  // Takes a new draft and, when given, drops the error of that field.
  void set(DiscountDraft next, const char* clears = nullptr);
  const QHash<QString, QString>& knownNames() const { return names_; }
  const std::optional<api::DiscountDto>& saved() const { return saved_; }

  QCoro::Task<> save();
  QCoro::Task<> pickProducts();
  QCoro::Task<> pickDate(bool start);

  DialogHeader* header() const { return header_; }
  ChoiceRow* methodChoice() const { return method_; }
  QLineEdit* field(QStringView key) const;
  QLabel* errorLine(QStringView key) const;
  QComboBox* typeBox() const { return type_; }
  QComboBox* appliesToBox() const { return appliesTo_; }
  QWidget* valueRow() const { return valueBox_; }
  QWidget* capRow() const { return capBox_; }
  QWidget* appliesRow() const { return appliesBox_; }
  QWidget* productsBox() const { return productsBox_; }
  const std::vector<QToolButton*>& productChips() const { return chips_; }
  QPushButton* chooseProductsButton() const { return chooseProducts_; }
  CategoryPicker* categoryPicker() const { return categories_; }
  const DiscountDateField& startField() const { return starts_; }
  const DiscountDateField& endField() const { return ends_; }
  SettingSwitch* firstOrderSwitch() const { return firstOrder_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> loadNames();
  void renderChips();
  void showErrors();

  ProviderContainer& container_;
  QString currency_;
  std::optional<api::DiscountDto> editing_;
  DiscountDraft draft_;
  DiscountErrors errors_;
  QHash<QString, QString> names_;
  std::optional<api::DiscountDto> saved_;
  QStringList chipIds_;
  QStringList chipLabels_;

  DialogHeader* header_;
  QScrollArea* scroll_;
  QLabel* newBody_;
  ChoiceRow* method_;
  QLabel* methodBody_;
  QMap<QString, QLineEdit*> fields_;
  QMap<QString, QLabel*> errorLines_;
  QMap<QString, QLabel*> labels_;
  QMap<QString, QLabel*> helps_;
  QMap<QString, QLabel*> prefixes_;
  QMap<QString, QLabel*> suffixes_;
  QList<QLabel*> sections_;
  QWidget* codeBox_;
  QLabel* typeLabel_;
  QComboBox* type_;
  QWidget* typeBox_;
  QWidget* valueBox_;
  QWidget* capBox_;
  QWidget* appliesBox_;
  QLabel* appliesLabel_;
  QComboBox* appliesTo_;
  QFrame* productsBox_;
  QLabel* productsLabel_;
  QLabel* productsHelp_;
  QLabel* productsError_;
  FlowRow* chipRow_;
  QWidget* chipHolder_;
  std::vector<QToolButton*> chips_;
  QPushButton* chooseProducts_;
  CategoryPicker* categories_;
  DiscountDateField starts_;
  DiscountDateField ends_;
  SettingSwitch* firstOrder_;
  DialogTail* tail_ = nullptr;
};

// Completes with the saved discount, or none when closed without saving.
QCoro::Task<std::optional<api::DiscountDto>> showDiscountDialog(QWidget* screen, ProviderContainer& container,
                                                                QString currency,
                                                                std::optional<api::DiscountDto> editing);

}  // namespace ivrelt
