/*
 * Provides two controls for ledger pages: a button whose menu picks a period, and a row of buttons
 * that saves the ledger as PDF or spreadsheet or prints it. Neither knows the other. The picker
 * reports a choice through its callback, and the owner hands the new period back with setValue()
 * and points the buttons at the matching file with setFile(). The outside services behind the
 * buttons are gathered once, while the language is looked up again at each press.
 */
#include "features/ledgers/public/ledger_widgets.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

#include <utility>

#include "core/platform/file_dialogs.h"
#include "core/platform/platform_services.h"
#include "core/platform/printing.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

// A choice only goes out through onChanged_: value_ and the label stay as they are until the owner
// calls setValue().
LedgerPeriodPicker::LedgerPeriodPicker(LedgerPeriod value, std::function<void(const LedgerPeriod&)> onChanged,
                                       bool allowAllTime, std::function<QDate()> today, QWidget* parent)
    : Live<QPushButton>(parent),
      value_(std::move(value)),
      onChanged_(std::move(onChanged)),
      allowAllTime_(allowAllTime),
      today_(std::move(today)) {
  setObjectName(QStringLiteral("ledgerPeriodPicker"));
  setUiRole(this, UiRole::outlinedButton);
  setIconSize(QSize(18, 18));
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("ledgerPeriodMenu"));
  // Made when it opens, so the presets follow the day it is opened on.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    // Drops the entries of the last opening, which would otherwise pile up each time the menu is
    // shown.
    menu_->clear();
    const PosStrings strings = t(this);
    for (const LedgerPreset& preset : ledgerPresets(today_(), allowAllTime_)) {
      QAction* action = menu_->addAction(buttonLabel(strings(preset.key)));
      // The list of presets is gone once the menu is built, so each action keeps its own copy of
      // its period.
      const LedgerPeriod period = preset.period;
      connect(action, &QAction::triggered, this, [this, period] {
        if (onChanged_) onChanged_(period);
      });
    }
    menu_->addSeparator();
    QAction* custom = menu_->addAction(buttonLabel(strings("sf.range.custom")));
    connect(custom, &QAction::triggered, this, [this] { openDialog(); });
  });
  setMenu(menu_);
  render();
}

void LedgerPeriodPicker::setValue(const LedgerPeriod& value) {
  value_ = value;
  render();
}

// A value without a range opens the dialog on a single day, today to today.
void LedgerPeriodPicker::openDialog() {
  const QDate today = today_();
  const DayRange current = value_.range.value_or(DayRange{today, today});
  auto* dialog = new DateRangeDialog(current, QDate(2000, 1, 1), today, this);
  dialog->setObjectName(QStringLiteral("ledgerRangeDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<LedgerPeriodPicker> self(this);
  // Only acceptance is connected, so a cancelled dialog leaves the period alone. The range is read
  // while the signal is handled, when the dialog still exists.
  connect(dialog, &QDialog::accepted, this, [self, dialog] {
    if (self && self->onChanged_) self->onChanged_(LedgerPeriod::of(dialog->range()));
  });
  // Returns at once without waiting for an answer, which is why the dialog lives on the heap and
  // deletes itself on closing.
  dialog->open();
}

void LedgerPeriodPicker::render() {
  const PosStrings strings = t(this);
  setText(buttonLabel(ledgerPeriodLabel(strings, value_, today_())));
  setToolTip(strings("sf.range.choose"));
  setIcon(glyphIcon(Glyph::calendar, themeColorsOrLight().ink, 18));
}

// Without platform services the dialogs and the printing are null, and without a screen the
// strings are default ones.
LedgerFileDeps ledgerFileDeps(ProviderContainer& container, QWidget* screen) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  return {.http = container.read(httpClientProvider),
          .dialogs = services ? services->get<platform::FileDialogs>() : nullptr,
          .printing = services ? services->get<platform::Printing>() : nullptr,
          .feedback = std::make_shared<WidgetFeedback>(screen),
          .strings = screen ? t(screen) : PosStrings()};
}

// This widget is not built yet when the dependencies are gathered, so they start without a screen.
// The body then ties the feedback to the widget, and depsNow() supplies the strings.
LedgerFileButtons::LedgerFileButtons(ProviderContainer& container, QString path, LedgerQuery query, QString fileName,
                                     QWidget* parent)
    : LedgerFileButtons(ledgerFileDeps(container, nullptr), std::move(path), std::move(query), std::move(fileName),
                        parent) {
  deps_.feedback = std::make_shared<WidgetFeedback>(this);
}

LedgerFileButtons::LedgerFileButtons(LedgerFileDeps deps, QString path, LedgerQuery query, QString fileName,
                                     QWidget* parent)
    : Live<QWidget>(parent),
      deps_(std::move(deps)),
      path_(std::move(path)),
      query_(std::move(query)),
      fileName_(std::move(fileName)) {
  setObjectName(QStringLiteral("ledgerFileButtons"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const BusyButton::Style outlined{.outlined = true};
  // Each press takes the file as it is then: a period changed since points the next one elsewhere.
  const QColor ink = themeColorsOrLight().ink;
  // The labels start empty and are filled by render(), which therefore has to run after all three
  // buttons are made.
  pdf_ = new BusyButton(
      {}, [this] { return saveLedgerFile(depsNow(), LedgerFormat::pdf, fileName_, path_, query_); },
      glyphIcon(Glyph::document, ink, 16), outlined, this);
  xlsx_ = new BusyButton(
      {}, [this] { return saveLedgerFile(depsNow(), LedgerFormat::xlsx, fileName_, path_, query_); },
      glyphIcon(Glyph::sheet, ink, 16), outlined, this);
  print_ = new BusyButton(
      {}, [this] { return printLedgerPdf(depsNow(), fileName_, path_, query_); }, glyphIcon(Glyph::printer, ink, 16),
      outlined, this);
  pdf_->setObjectName(QStringLiteral("ledgerPdf"));
  xlsx_->setObjectName(QStringLiteral("ledgerXlsx"));
  print_->setObjectName(QStringLiteral("ledgerPrint"));
  row->addWidget(pdf_);
  row->addWidget(xlsx_);
  row->addWidget(print_);
  render();
}

// Path, query and name describe one file and change together. Nothing is redrawn, since the labels
// do not depend on them.
void LedgerFileButtons::setFile(QString path, LedgerQuery query, QString fileName) {
  path_ = std::move(path);
  query_ = std::move(query);
  fileName_ = std::move(fileName);
}

// Works on a copy, so deps_ keeps its default strings and a press after a language change uses the
// new language.
LedgerFileDeps LedgerFileButtons::depsNow() const {
  LedgerFileDeps deps = deps_;
  deps.strings = t(this);
  return deps;
}

void LedgerFileButtons::render() {
  const PosStrings strings = t(this);
  pdf_->setLabel(strings("lg.pdf"));
  xlsx_->setLabel(strings("lg.xlsx"));
  print_->setLabel(strings("lg.print"));
}

}  // namespace ivrelt

#include "features/ledgers/public/moc_ledger_widgets.cpp"
