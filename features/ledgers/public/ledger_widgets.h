#pragma once
// The ledger screens' period chip and their three file buttons.
#include <QDate>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/ui/live.h"
#include "features/ledgers/public/ledger_common.h"
#include "features/ledgers/public/ledger_files.h"

class QMenu;

namespace ivrelt {

class BusyButton;
class ProviderContainer;

// A chip with the period's preset name or its dates; its menu offers the presets (all time only
// when allowed) and the range dialog from 1 January 2000 to today. A preset chosen again reports
// again.
class LedgerPeriodPicker : public Live<QPushButton> {
  Q_OBJECT

 public:
  LedgerPeriodPicker(LedgerPeriod value, std::function<void(const LedgerPeriod&)> onChanged, bool allowAllTime,
                     std::function<QDate()> today, QWidget* parent = nullptr);
  void setValue(const LedgerPeriod& value);
  const LedgerPeriod& value() const { return value_; }
  // The menu offers all time from its next opening on.
  void setAllowAllTime(bool allow) { allowAllTime_ = allow; }
  bool allowsAllTime() const { return allowAllTime_; }
  QMenu* presetMenu() const { return menu_; }

 protected:
  void render() override;

 private:
  void openDialog();

  LedgerPeriod value_;
  std::function<void(const LedgerPeriod&)> onChanged_;
  bool allowAllTime_;
  std::function<QDate()> today_;
  QMenu* menu_;
};

// PDF, Excel and Print side by side, each busy on its own. The path is below "/api/v1/app/pos/";
// the file name is the print job's name and, cleaned, the suggested file's.
class LedgerFileButtons : public Live<QWidget> {
  Q_OBJECT

 public:
  LedgerFileButtons(ProviderContainer& container, QString path, LedgerQuery query, QString fileName,
                    QWidget* parent = nullptr);
  // For tests: the dialogs and printer instead of the platform's.
  LedgerFileButtons(LedgerFileDeps deps, QString path, LedgerQuery query, QString fileName, QWidget* parent = nullptr);
  void setFile(QString path, LedgerQuery query, QString fileName);

  BusyButton* pdfButton() const { return pdf_; }
  BusyButton* xlsxButton() const { return xlsx_; }
  BusyButton* printButton() const { return print_; }

 protected:
  void render() override;

 private:
  LedgerFileDeps depsNow() const;

  LedgerFileDeps deps_;
  QString path_;
  LedgerQuery query_;
  QString fileName_;
  BusyButton* pdf_;
  BusyButton* xlsx_;
  BusyButton* print_;
};

// The platform's dialogs, printer and main client, with the feedback over `screen`.
LedgerFileDeps ledgerFileDeps(ProviderContainer& container, QWidget* screen);

}  // namespace ivrelt
