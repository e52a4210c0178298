/*
 * Builds the dialog for this computer's receipt printer, cash drawer, till lock and scanner check.
 * Data runs in a circle: each watched provider writes its part of `in_` and calls render(), which
 * has devicesView() turn `in_` into `view_` and copies that onto the widgets. A handler for a
 * printer or drawer control derives a new record from `in_` and saves it, leaving the change to
 * come back through the watch. Work that waits (database, printing, drawer) runs in coroutines
 * that may outlast the dialog, so they reach it through a QPointer after each wait.
 */
#include "features/printing/ui/devices_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/device_settings.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/cash_drawer.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"

namespace ivrelt {

namespace {

constexpr int kContentWidth = 560;

// Plain text is forced because a QLabel otherwise guesses the format: a scanned code or an error
// message that looks like HTML would be rendered instead of shown as it stands.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A heading and its one-line explanation in small type.
QVBoxLayout* section(QVBoxLayout* column, const QString& title, const QString& body, QWidget* parent) {
  auto* heading = plainLabel(title, parent);
  setTextStyle(heading, &TextTheme::titleMedium);
  auto* explanation = plainLabel(body, parent);
  setTextStyle(explanation, &TextTheme::bodySmall);
  setInk(explanation, &AppColors::inkMuted);
  column->addSpacing(12);
  column->addWidget(heading);
  column->addWidget(explanation);
  // The returned inner layout is already in the column, so callers add a section's controls to it
  // and the sections keep their order.
  auto* controls = new QVBoxLayout();
  controls->setSpacing(6);
  column->addLayout(controls);
  return controls;
}

// Returns the box around caption and control, not the control itself. Callers that show or hide
// the pair, or fix its width, must do it on this box, or the caption stays behind. The control may
// come without a parent; the box takes it over.
QWidget* labelled(const QString& text, QWidget* control, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* label = plainLabel(text, box);
  setTextStyle(label, &TextTheme::labelMedium);
  layout->addWidget(label);
  control->setParent(box);
  layout->addWidget(control);
  return box;
}

// Makes the box show these entries with `index` selected, without signalling. The items are
// rebuilt only when their texts differ, so a render that changes something else leaves the list
// alone. The index is set after the rebuild because clear() drops the selection; -1 selects
// nothing.
void setEntries(QComboBox* box, const QStringList& entries, int index) {
  const QSignalBlocker block(box);
  QStringList current;
  for (int i = 0; i < box->count(); ++i) current << box->itemText(i);
  if (current != entries) {
    box->clear();
    box->addItems(entries);
  }
  box->setCurrentIndex(index);
}

// The default question before the till lock is switched on. It blocks until answered, and only the
// accept button gives true: Cancel, Escape and closing the window all count as a refusal.
bool confirmInDialog(QWidget* parent) {
  const PosStrings strings = t(parent);
  QMessageBox box(parent);
  box.setWindowTitle(strings("desk.posMode.confirmTitle"));
  box.setTextFormat(Qt::PlainText);
  box.setText(strings("desk.posMode.confirmTitle"));
  box.setInformativeText(strings("desk.posMode.confirmBody"));
  box.setMinimumWidth(440);
  QPushButton* confirm = box.addButton(strings("desk.posMode.confirm"), QMessageBox::AcceptRole);
  box.addButton(strings("desk.cancel"), QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == confirm;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. ApiProblem comes
// first because its message is preferred to what(), which serves only when there is no message.
QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    // A print that could not be made at all says why in its message.
    return problem.message().value_or(QString::fromUtf8(problem.what()));
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Passing no device paper makes paperFor() answer with the shop's own paper, even when this
// computer has chosen another; a shop value it does not know comes out as 80.
std::optional<int> paperOf(const api::ShopSettingsDto& settings) { return paperFor(std::nullopt, settings); }

}  // namespace

// The widgets are all made before the watch is set up at the end, since any of its callbacks ends
// in render(), which touches nearly every one of them. An empty `confirmPosMode` means the
// built-in message box.
DevicesDialog::DevicesDialog(ProviderContainer& container, QWidget* parent, Confirm confirmPosMode)
    : QDialog(parent),
      container_(container),
      confirmPosMode_(confirmPosMode ? std::move(confirmPosMode) : confirmInDialog) {
  const PosStrings strings = t(this);
  setWindowTitle(strings("desk.devices.title"));
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  content->setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(content);
  // The content is fixed at 560 px, so the scroll area asks for 584: the extra 24 px leave room
  // beside it for a vertical scroll bar.
  scroll->setMinimumWidth(kContentWidth + 24);
  outer->addWidget(scroll);

  // POS mode
  posBox_ = new QFrame(content);
  posBox_->setObjectName(QStringLiteral("posModeBox"));
  auto* posLayout = new QVBoxLayout(posBox_);
  posMode_ = new QCheckBox(strings("desk.posMode.title"), posBox_);
  auto* posBody = plainLabel(strings("desk.posMode.body"), posBox_);
  setTextStyle(posBody, &TextTheme::bodySmall);
  managersOnly_ = plainLabel(strings("desk.posMode.managersOnly"), posBox_);
  setInk(managersOnly_, &AppColors::inkMuted);
  posLayout->addWidget(posMode_);
  posLayout->addWidget(posBody);
  posLayout->addWidget(managersOnly_);
  column->addWidget(posBox_);
  // A check box emits toggled for setChecked() in code as well as for a click. Whoever sets this
  // box from code has to block its signals, as render() does, or the question is asked and the
  // lock stored again.
  connect(posMode_, &QCheckBox::toggled, this, [this](bool on) { switchPosMode(on); });

  // Receipt printer
  QVBoxLayout* printer = section(column, strings("desk.printer.title"), strings("desk.printer.body"), content);
  auto* printerRow = new QHBoxLayout();
  printer_ = new QComboBox();
  printer_->setObjectName(QStringLiteral("printer"));
  // The width follows the minimum of 20 characters set below rather than the longest entry, so a
  // long printer name cannot push the row past the fixed content width.
  printer_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  printer_->setMinimumContentsLength(20);
  printerRow->addWidget(labelled(strings("desk.printer.choose"), printer_, content), 1);
  auto* refresh = new QToolButton(content);
  refresh->setText(QStringLiteral("⟳"));
  refresh->setToolTip(strings("desk.printer.refresh"));
  printerRow->addWidget(refresh, 0, Qt::AlignBottom);
  printer->addLayout(printerRow);
  noPrinters_ = plainLabel(strings("desk.printer.empty"), content);
  printer->addWidget(noPrinters_);
  auto* paperRow = new QHBoxLayout();
  paper_ = new QComboBox();
  copies_ = new QComboBox();
  copies_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  paperRow->addWidget(labelled(strings("desk.printer.paper"), paper_, content), 1);
  QWidget* copies = labelled(strings("desk.printer.copies"), copies_, content);
  copies->setFixedWidth(110);
  paperRow->addWidget(copies);
  printer->addLayout(paperRow);
  autoPrint_ = new QCheckBox(strings("desk.printer.autoPrint"), content);
  printer->addWidget(autoPrint_);
  test_ = new BusyButton(
      strings("desk.printer.test"), [this] { return testPrint(); }, {}, {}, content);
  printer->addWidget(test_, 0, Qt::AlignLeft);
  // Invalidating drops the known list so that the printers are listed again; the result arrives
  // through the printersProvider watch below, not here.
  connect(refresh, &QToolButton::clicked, this, [this] { container_.invalidate(printersProvider); });
  // activated fires only for a choice made by the user, so setting the index from code does not
  // save. The index counts rows as last rendered, which is why it is resolved against the same
  // `in_.printers` that the entries were made from.
  connect(printer_, &QComboBox::activated, this,
          [this](int index) { savePrint(withPrinter(in_.print, in_.printers, index)); });
  connect(paper_, &QComboBox::activated, this, [this](int index) { savePrint(withPaper(in_.print, index)); });
  connect(copies_, &QComboBox::activated, this, [this](int index) { savePrint(withCopies(in_.print, index)); });
  connect(autoPrint_, &QCheckBox::toggled, this, [this](bool on) { savePrint(in_.print.copyWith({.autoPrint = on})); });

  // Cash drawer
  QVBoxLayout* drawer = section(column, strings("desk.drawer.title"), strings("desk.drawer.body"), content);
  via_ = new QComboBox();
  via_->setObjectName(QStringLiteral("via"));
  // The row order carries meaning: the handler below takes row 2 for the network printer, and
  // withVia() gets the bare row number. A new or moved entry needs both changed.
  via_->addItems(
      {strings("desk.drawer.viaNone"), strings("desk.drawer.viaPrinter"), strings("desk.drawer.viaNetwork")});
  drawer->addWidget(labelled(strings("desk.drawer.via"), via_, content));
  rawPrinter_ = new QComboBox();
  rawRow_ = labelled(strings("desk.drawer.rawPrinter"), rawPrinter_, content);
  drawer->addWidget(rawRow_);
  networkRow_ = new QWidget(content);
  auto* network = new QHBoxLayout(networkRow_);
  network->setContentsMargins(0, 0, 0, 0);
  host_ = new QLineEdit();
  host_->setObjectName(QStringLiteral("host"));
  host_->setPlaceholderText(QStringLiteral("192.168.1.50"));
  port_ = new QLineEdit();
  port_->setObjectName(QStringLiteral("port"));
  // Lets through any run of digits, including the empty text and 70000. The range 1 to 65535 is
  // not enforced while typing; DrawerSettings::portInRange() is what tells a usable port.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
  network->addWidget(labelled(strings("desk.drawer.host"), host_, networkRow_), 1);
  QWidget* port = labelled(strings("desk.drawer.port"), port_, networkRow_);
  port->setFixedWidth(100);
  network->addWidget(port);
  drawer->addWidget(networkRow_);
  drawerProblem_ = plainLabel(QString(), content);
  setInk(drawerProblem_, &AppColors::bad);
  drawer->addWidget(drawerProblem_);
  autoOpen_ = new QCheckBox(strings("desk.drawer.autoOpen"), content);
  drawer->addWidget(autoOpen_);
  openNow_ = new BusyButton(
      strings("desk.drawer.openNow"), [this] { return openDrawer(); }, {}, {}, content);
  drawer->addWidget(openNow_, 0, Qt::AlignLeft);
  connect(via_, &QComboBox::activated, this, [this](int index) {
    // The fields are filled from the stored record once per opening and keep what was typed.
    if (index == 2 && host_->property("filled").isNull()) {
      host_->setText(in_.drawer.host.value_or(QString()));
      port_->setText(QString::number(in_.drawer.port));
      host_->setProperty("filled", true);
    }
    saveDrawer(withVia(in_.drawer, in_.print, index));
  });
  connect(rawPrinter_, &QComboBox::activated, this,
          [this](int index) { saveDrawer(withRawPrinter(in_.drawer, in_.printers, index)); });
  // textEdited fires for typing but not for setText(), so filling the field from the record does
  // not save it back. Each keystroke saves, with no separate confirmation.
  connect(host_, &QLineEdit::textEdited, this, [this](const QString& text) { saveDrawer(withHost(in_.drawer, text)); });
  connect(port_, &QLineEdit::textEdited, this, [this](const QString& text) { saveDrawer(withPort(in_.drawer, text)); });
  connect(autoOpen_, &QCheckBox::toggled, this, [this](bool on) { saveDrawer(in_.drawer.copyWith({.autoOpen = on})); });

  // Scanner check: local to the dialog, it touches neither a bill nor the last scan.
  QVBoxLayout* scanner = section(column, strings("desk.scanner.title"), strings("desk.scanner.body"), content);
  scan_ = new QLineEdit(content);
  scan_->setObjectName(QStringLiteral("scan"));
  lastScan_ = plainLabel(strings("desk.scanner.none"), content);
  setInk(lastScan_, &AppColors::inkMuted);
  scanner->addWidget(scan_);
  scanner->addWidget(lastScan_);
  connect(scan_, &QLineEdit::returnPressed, this, [this] {
    // The code is taken before the field is cleared, and the field is cleared at once so that the
    // next scan does not append to this one. Surrounding blanks are dropped; a blank entry shows
    // the "none" text.
    const QString code = scan_->text().trimmed();
    scan_->clear();
    scanned_ = true;
    lastScan_->setText(code.isEmpty() ? t(this)("desk.scanner.none") : t(this)("desk.scanner.last", {{"code", code}}));
    setInk(lastScan_, &AppColors::good);
  });

  offline_ = plainLabel(QString(), content);
  column->addSpacing(12);
  column->addWidget(offline_);
  column->addStretch(1);

  // There is a close button but no OK or Cancel: every change was saved as it was made, so closing
  // has nothing to apply and takes nothing back.
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(strings("desk.close"), QDialogButtonBox::RejectRole);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  outer->addWidget(buttons);

  watch_ = new Watch(this, container_);
  watch_->on(printSettingsProvider, [this](const PrintSettings& s) {
    in_.print = s;
    render();
  });
  watch_->on(drawerSettingsProvider, [this](const DrawerSettings& s) {
    in_.drawer = s;
    render();
  });
  watch_->on(deviceSettingsProvider, [this](const DeviceSettings& s) {
    in_.posLock = s.posLock;
    render();
  });
  watch_->on(printersProvider, [this](const AsyncValue<std::vector<platform::PrinterEntry>>& v) {
    // A failed listing counts as no printers, even if the value still carries an earlier list.
    in_.printers = v.hasValue() && !v.hasError() ? *v.valueOrPrevious() : std::vector<platform::PrinterEntry>{};
    // Kept apart from the list so that an empty list that is still loading can be told from one
    // that is final.
    in_.printersLoaded = !v.isLoading();
    render();
  });
  watch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>& v) {
    // Two absences are possible: no value yet (a null pointer) and a value without access (an
    // empty optional). Both give false, so the right is withheld until it is known.
    const std::optional<ShopAccess>* access = v.valueOrPrevious();
    in_.canUpdateStore = access && *access && (*access)->can(QStringLiteral("store.update"));
    render();
  });
  watch_->on(posContextProvider, [this](const AsyncValue<PosContext>& v) {
    const PosContext* context = v.valueOrPrevious();
    // Compared before `context_` is replaced, as the old shop is lost afterwards. A context that
    // is merely refreshed for the same shop is no change and causes no database read; going from
    // none to a shop, or from one shop to another, is.
    const bool changed = (context ? std::optional<QString>(context->tenantId) : std::nullopt) !=
                         (context_ ? std::optional<QString>(context_->tenantId) : std::nullopt);
    context_ = context ? std::optional<PosContext>(*context) : std::nullopt;
    in_.contextLoaded = context != nullptr;
    in_.shopPaper = context ? paperOf(context->settings) : std::nullopt;
    in_.canDrawer = context && context->canDrawer();
    // Runs after `context_` is set, because readSnapshot() takes the shop from there.
    if (changed) readSnapshot();
    render();
  });
}

DevicesDialog::~DevicesDialog() = default;

// Safe to call as often as needed: it only carries `view_` to the widgets and saves nothing. The
// time is taken anew on each call, so whatever the view derives from the snapshot's age is as
// fresh as the last render, not ticking in between.
void DevicesDialog::render() {
  in_.now = Instant::nowUtc();
  view_ = devicesView(in_, t(this));
  {
    // Without the blocker, setChecked() would emit toggled and run switchPosMode(), opening the
    // confirmation for a change that came from the stored state. The blockers further down keep a
    // render from saving in the same way.
    const QSignalBlocker block(posMode_);
    posMode_->setChecked(view_.posModeOn);
  }
  posMode_->setEnabled(view_.posModeEnabled);
  managersOnly_->setVisible(view_.showManagersOnly);
  // The style names the frame by its object name so that the border and background stay on it; a
  // bare rule would pass down to the check box and labels inside.
  posBox_->setStyleSheet(
      view_.posModeOn
          ? QStringLiteral("#posModeBox { background: %1; border-radius: 8px; }").arg(appColors().brandSoft.name())
          : QStringLiteral("#posModeBox { border: 1px solid %1; border-radius: 8px; }").arg(appColors().border.name()));
  setEntries(printer_, view_.printerEntries, view_.printerIndex);
  noPrinters_->setVisible(view_.showNoPrinters);
  setEntries(paper_, view_.paperEntries, view_.paperIndex);
  {
    const QSignalBlocker block(copies_);
    copies_->setCurrentIndex(view_.copiesIndex);
  }
  {
    const QSignalBlocker block(autoPrint_);
    autoPrint_->setChecked(view_.autoPrint);
  }
  autoPrint_->setEnabled(view_.autoPrintEnabled);
  test_->setEnabled(view_.testEnabled);
  {
    const QSignalBlocker block(via_);
    via_->setCurrentIndex(view_.viaIndex);
  }
  rawRow_->setVisible(view_.showRawPrinter);
  setEntries(rawPrinter_, view_.rawPrinters, view_.rawPrinterIndex);
  // Covers a dialog that opens with the network printer already stored, where the choice handler
  // never runs. Filling on every render would overwrite the text and move the cursor while the
  // user types, since each keystroke saves and so renders again.
  if (view_.showNetwork && host_->property("filled").isNull()) {
    host_->setText(in_.drawer.host.value_or(QString()));
    port_->setText(QString::number(in_.drawer.port));
    host_->setProperty("filled", true);
  }
  networkRow_->setVisible(view_.showNetwork);
  autoOpen_->setVisible(view_.showDrawerActions);
  {
    const QSignalBlocker block(autoOpen_);
    autoOpen_->setChecked(view_.autoOpen);
  }
  openNow_->setVisible(view_.showDrawerActions);
  openNow_->setEnabled(view_.openNowEnabled);
  drawerProblem_->setText(view_.drawerProblem);
  drawerProblem_->setVisible(!view_.drawerProblem.isEmpty());
  offline_->setVisible(view_.showOffline);
  offline_->setText((view_.offlineReady ? QStringLiteral("☁✓ ") : QStringLiteral("☁✗ ")) + view_.offlineText);
  setInk(offline_, view_.offlineReady ? &AppColors::good : &AppColors::inkMuted);
}

void DevicesDialog::readSnapshot() {
  // Cleared before the read starts, so the previous shop's time is not shown for the new shop
  // while the database answers.
  in_.snapshotSavedAt.reset();
  if (!context_) return;
  // Numbers this read. If the shop changes while it waits, a later call raises the counter to,
  // say, 2, and the read holding 1 finds the mismatch and drops its result.
  const std::uint64_t read = ++snapshotReads_;
  QPointer<DevicesDialog> self(this);
  const std::shared_ptr<AppDatabase> db = container_.read(databaseProvider);
  QCoro::Task<std::optional<CachedJson>> entry = db->tillRead(context_->tenantId, QString::fromLatin1(kSnapshotEntry));
  // The lambda captures nothing and takes everything as parameters: parameters are moved into the
  // coroutine and live as long as it does, while captures would die with the temporary lambda at
  // the end of this statement, before the read is done.
  runDetached([](QPointer<DevicesDialog> dialog, std::uint64_t mine,
                 QCoro::Task<std::optional<CachedJson>> reading) -> QCoro::Task<> {
    std::optional<CachedJson> found;
    try {
      found = co_await std::move(reading);
    } catch (...) {
      // An unreadable entry is no snapshot.
    }
    // A newer read (another shop's context) wins.
    if (!dialog || dialog->snapshotReads_ != mine) co_return;
    dialog->in_.snapshotSavedAt = found ? Instant::fromQDateTime(found->savedAt) : std::nullopt;
    dialog->render();
  }(self, read, std::move(entry)));
}

// Returns without waiting for the write. The notifier holds the new record at once, so a second
// change made right after this one builds on it once the watch has delivered it.
void DevicesDialog::savePrint(const PrintSettings& next) {
  runDetached(container_.notifier(printSettingsProvider).save(next));
}

void DevicesDialog::saveDrawer(const DrawerSettings& next) {
  runDetached(container_.notifier(drawerSettingsProvider).save(next));
}

void DevicesDialog::switchPosMode(bool on) {
  // Only switching on asks. By now the box already shows a tick, so a refusal renders once more to
  // put it back to the stored state.
  if (on && !confirmPosMode_(this)) {
    render();
    return;
  }
  QPointer<DevicesDialog> self(this);
  QCoro::Task<> store = container_.notifier(deviceSettingsProvider).setPosLock(on);
  runDetached([](QPointer<DevicesDialog> dialog, bool locked, QCoro::Task<> storing) -> QCoro::Task<> {
    // The toast waits for the write: if storing fails, the exception leaves the coroutine here and
    // no success is announced.
    co_await std::move(storing);
    if (!dialog) co_return;
    showToast(dialog, t(dialog)(locked ? "desk.posMode.on" : "desk.posMode.off"), ToastTone::good);
  }(self, on, std::move(store)));
}

// Whatever is needed after the first wait is copied or referenced up front, because the dialog may
// be closed meanwhile and its members gone with it. The container is not the dialog's own, so the
// reference does not depend on it.
QCoro::Task<> DevicesDialog::testPrint() {
  if (!context_) co_return;
  QPointer<DevicesDialog> self(this);
  ProviderContainer& container = container_;
  const PosContext context = *context_;
  const PosStrings strings = t(this);
  try {
    const std::shared_ptr<AppDatabase> db = container.read(databaseProvider);
    // The mark is stored before printing and not taken back, so a test whose print then fails
    // still counts as made.
    co_await db->setPref(QStringLiteral("testPrinted"), QStringLiteral("1"));
  } catch (...) {
    co_return;  // not counted, not printed
  }
  // A dialog closed during the write prints nothing. Once the print has started, closing only
  // suppresses the toast.
  if (!self) co_return;
  try {
    ReceiptPrintOptions options;
    options.test = true;
    QCoro::Task<PrintOutcome> print = printReceipt(container, context, testReceipt(context, strings), options);
    const PrintOutcome outcome = co_await std::move(print);
    // Not every outcome has something to say: without a toast the test ends silently.
    const std::optional<TestPrintToast> toast = testPrintToast(outcome, strings);
    if (self && toast) showToast(self, toast->text, toast->failed ? ToastTone::bad : ToastTone::plain);
  } catch (...) {
    const QString why = errorText(std::current_exception());
    if (self) showToast(self, strings("desk.printer.failed", {{"error", why}}), ToastTone::bad);
  }
}

QCoro::Task<> DevicesDialog::openDrawer() {
  // The same right as every other drawer action.
  if (!view_.openNowEnabled) co_return;
  QPointer<DevicesDialog> self(this);
  const PosStrings strings = t(this);
  // A copy, so that edits to the fields while the drawer is being opened do not change the record
  // this attempt uses.
  const DrawerSettings drawer = in_.drawer;
  try {
    QCoro::Task<> kick = kickDrawer(container_, drawer);
    co_await std::move(kick);
    if (self) showToast(self, strings("desk.drawer.opened"), ToastTone::good);
  } catch (...) {
    const QString why = errorText(std::current_exception());
    if (self) showToast(self, strings("desk.drawer.failed", {{"error", why}}), ToastTone::bad);
  }
}

// The dialog lives on the stack for the length of exec() and is destroyed as soon as it closes,
// even with a print or drawer task still waiting. The container must outlive the call.
void showDevicesDialog(ProviderContainer& container, QWidget* parent) {
  DevicesDialog dialog(container, parent);
  dialog.exec();
}

}  // namespace ivrelt
