/*
 * Declares the list dialog, its form and the coroutine that opens the list. LocationsDialog keeps
 * no copy of the locations and redraws from the container, while LocationFormDialog holds unsaved
 * input in form_ until save() sends it. After opening, the two share no data directly: a saved
 * change reaches the list through the providers.
 */
#pragma once
// The shop's stock locations in a dialog, with their badges; a member who may write stock adds
// and edits them in a form that writes once per opening and then refreshes every stock view.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/inventory.h"
#include "core/ui/form_dialog.h"
#include "core/ui/live.h"
#include "features/inventory/model/location_form.h"
#include "features/inventory/ui/stock_dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {
class PageStates;
class ProviderContainer;
class RowList;
class SettingSwitch;
class Watch;
}  // namespace ivrelt

namespace ivrelt::inventory {

class LocationsDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  LocationsDialog(QWidget* parent, ProviderContainer& container);

  RowList* rows() const { return rows_; }
  QPushButton* addButton() const { return add_; }
  PageStates* states() const { return states_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> openForm(std::optional<api::LocationDto> location);

  // Held by reference, so the container must outlive the dialog.
  ProviderContainer& container_;
  Watch* watch_;
  QLabel* title_;
  PageStates* states_;
  RowList* rows_;
  QPushButton* add_;
  QPushButton* close_;
};

class LocationFormDialog : public FormDialog {
  Q_OBJECT

 public:
  LocationFormDialog(QWidget* parent, ProviderContainer& container, std::optional<api::LocationDto> location);

  const LocationForm& form() const { return form_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* phoneField() const { return phone_; }
  SettingSwitch* onlineSwitch() const { return online_; }
  SettingSwitch* activeSwitch() const { return active_; }
  QLabel* nameError() const { return nameError_; }
  QLabel* codeError() const { return codeError_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();

  ProviderContainer& container_;
  StockWriteDeps deps_;
  // The input as typed so far; the field handlers write to it, and save() builds the request from
  // it.
  LocationForm form_;
  // False until the first save press, so an untouched form shows no errors. It is not reset
  // afterwards.
  bool checked_ = false;
  DialogHeader* header_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLabel* codeLabel_;
  QLineEdit* code_;
  QLabel* codeHint_;
  QLabel* codeError_;
  QLabel* phoneLabel_;
  QLineEdit* phone_;
  SettingSwitch* online_;
  SettingSwitch* active_;
  DialogTail* tail_;
};

// Finishes when the dialog does, without telling whether a location was changed.
QCoro::Task<> showLocationsDialog(QPointer<QWidget> context, ProviderContainer& container);

}  // namespace ivrelt::inventory
