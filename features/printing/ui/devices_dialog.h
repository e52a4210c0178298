#pragma once
// "Devices and settings": this computer's POS mode, receipt printer, cash drawer, a scanner
// check and whether the till could start offline. Every change is saved at once.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

#include "core/platform/printing.h"
#include "core/state/provider_container.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/model/devices_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ivrelt {

class BusyButton;
class Watch;

class DevicesDialog final : public QDialog {
 public:
  // Asked before POS mode goes on; true to go ahead. The default asks in a dialog.
  using Confirm = std::function<bool(QWidget*)>;

  explicit DevicesDialog(ProviderContainer& container, QWidget* parent = nullptr, Confirm confirmPosMode = {});
  ~DevicesDialog() override;

  const DevicesView& shown() const { return view_; }

 private:
  void render();
  void readSnapshot();
  QCoro::Task<> testPrint();
  QCoro::Task<> openDrawer();
  void savePrint(const PrintSettings& next);
  void saveDrawer(const DrawerSettings& next);
  void switchPosMode(bool on);

  ProviderContainer& container_;
  Confirm confirmPosMode_;
  DevicesInputs in_;
  DevicesView view_;
  std::optional<PosContext> context_;
  std::uint64_t snapshotReads_ = 0;

  QWidget* posBox_ = nullptr;
  QCheckBox* posMode_ = nullptr;
  QLabel* managersOnly_ = nullptr;
  QComboBox* printer_ = nullptr;
  QLabel* noPrinters_ = nullptr;
  QComboBox* paper_ = nullptr;
  QComboBox* copies_ = nullptr;
  QCheckBox* autoPrint_ = nullptr;
  BusyButton* test_ = nullptr;
  QComboBox* via_ = nullptr;
  QWidget* rawRow_ = nullptr;
  QComboBox* rawPrinter_ = nullptr;
  QWidget* networkRow_ = nullptr;
  QLineEdit* host_ = nullptr;
  QLineEdit* port_ = nullptr;
  QCheckBox* autoOpen_ = nullptr;
  BusyButton* openNow_ = nullptr;
  QLabel* drawerProblem_ = nullptr;
  QLineEdit* scan_ = nullptr;
  QLabel* lastScan_ = nullptr;
  QLabel* offline_ = nullptr;
  bool scanned_ = false;
  Watch* watch_ = nullptr;
};

// Shows the dialog modally and returns when it is closed.
void showDevicesDialog(ProviderContainer& container, QWidget* parent);

}  // namespace ivrelt
