#pragma once
// The barcode dialog (one item's barcode typed, changed or taken away) and the label dialog
// (stock, copies and price of the labels of some items, then the system print dialog).
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/barcodes.h"
#include "core/ui/form_dialog.h"
#include "features/inventory/model/label_sheet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ivrelt {
class ProviderContainer;
class SettingSwitch;
namespace api {
class AppPosClient;
}
namespace platform {
class Printing;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

class BarcodeDialog : public FormDialog {
  Q_OBJECT

 public:
  BarcodeDialog(QWidget* parent, KeyedSend send, api::BarcodeRowDto row);

  QLineEdit* field() const { return field_; }
  DialogTail* tail() const { return tail_; }
  bool saved() const { return saved_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();

  KeyedSend send_;
  api::BarcodeRowDto row_;
  bool saved_ = false;
  DialogHeader* header_;
  QLabel* hint_;
  QLabel* fieldLabel_;
  QLineEdit* field_;
  DialogTail* tail_;
};

// True when a barcode was saved or removed.
QCoro::Task<bool> showBarcodeDialog(QPointer<QWidget> context, ProviderContainer& container, api::BarcodeRowDto row);

// How the label dialog prints; a test gives its own client and printing.
struct LabelPrintDeps {
  std::shared_ptr<api::AppPosClient> client;
  platform::Printing* printing = nullptr;
};

class LabelDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  LabelDialog(QWidget* parent, LabelPrintDeps deps, QStringList ids);

  const LabelChoice& choice() const { return choice_; }
  QRadioButton* sizeButton(LabelSize size) const;
  QPushButton* lessButton() const { return less_; }
  QPushButton* moreButton() const { return more_; }
  QCheckBox* priceSwitch() const { return price_; }
  DialogTail* tail() const { return tail_; }
  bool printing() const { return printing_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> print();

  LabelPrintDeps deps_;
  QStringList ids_;
  LabelChoice choice_;
  bool printing_ = false;
  DialogHeader* header_;
  std::vector<QRadioButton*> sizes_;
  QLabel* copiesLabel_;
  QPushButton* less_;
  QLabel* copies_;
  QPushButton* more_;
  SettingSwitch* priceRow_;
  QCheckBox* price_;
  DialogTail* tail_;
};

// Opens the dialog over `context`; ends when it closes.
QCoro::Task<> showLabelDialog(QPointer<QWidget> context, ProviderContainer& container, QStringList ids);

}  // namespace ivrelt::inventory
