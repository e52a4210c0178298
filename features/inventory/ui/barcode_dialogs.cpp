/*
 * Shows two modal dialogs and lets a coroutine wait until they close. Each show function creates
 * its dialog on the heap and waits in barcodeDialogClosed for the finished signal; the dialog
 * deletes itself on close, so a result has to be taken out before that. BarcodeDialog sends one
 * keyed write and accepts once there is a record. LabelDialog gathers size, copies and price in a
 * LabelChoice and hands it to printLabels with the ids. In both, render puts the current state
 * into widgets that the constructor has already built.
 */
#include "features/inventory/ui/barcode_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/platform/platform_services.h"
#include "core/platform/printing.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/inventory/model/barcodes_list.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

QVBoxLayout* barcodeDialogColumn(QDialog* dialog, int width) {
  // The dialog frees itself once closed, so code that runs on after a wait needs a QPointer or a
  // value copied out earlier.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  // The 48 is the left and right margin of 24 each, so width means the content: 420 fixes the
  // dialog at 468.
  dialog->setMinimumWidth(width + 48);
  dialog->setMaximumWidth(width + 48);
  return column;
}

// Ends when the dialog is finished, whatever closed it.
QCoro::Task<> barcodeDialogClosed(QDialog* dialog) {
  auto answer = std::make_unique<DialogAnswer>();
  QPointer<DialogAnswer> carrier(answer.get());
  // The answer object belongs to this coroutine's frame, not to the dialog. The QPointer makes the
  // handler do nothing if the frame is destroyed while the dialog is still open.
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int) {
    if (carrier) emit carrier->answered(true);
  });
  // open returns at once, without a nested event loop, and the wait below takes over; the handler
  // has to be connected before it.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace

// The row is held as the dialog's own copy, so a reload of the list behind it does not change what
// is being edited.
BarcodeDialog::BarcodeDialog(QWidget* parent, KeyedSend send, api::BarcodeRowDto row)
    : FormDialog(parent), send_(std::move(send)), row_(std::move(row)) {
  setObjectName(QStringLiteral("barcodeDialog"));
  QVBoxLayout* column = barcodeDialogColumn(this, 420);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  hint_ = plainTextLabel(this);
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  fieldLabel_ = plainTextLabel(this);
  column->addWidget(fieldLabel_);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("barcodeField"));
  field_->setMaxLength(kBarcodeMost);
  // An item without a barcode starts with an empty field.
  field_->setText(row_.barcode.value_or(QString()));
  column->addWidget(field_);
  tail_ = new DialogTail(this, QStringLiteral("barcodeCancel"), QStringLiteral("barcodeSave"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->triggerOnEnter(field_);
  field_->setFocus(Qt::OtherFocusReason);
  // With the old code selected, the first character typed replaces it.
  field_->selectAll();
  render();
}

void BarcodeDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(barcodeDialogTitle(row_));
  header_->setBody(QString());
  hint_->setText(s("sf.bar.dialogHint"));
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  fieldLabel_->setText(s("sf.bar.barcode"));
  setTextStyle(fieldLabel_, &TextTheme::labelMedium);
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
  tail_->setAction([this] { return save(); });
}

QCoro::Task<> BarcodeDialog::save() {
  QPointer<BarcodeDialog> self(this);
  // Read once before the wait, so that the request and the toast use the same text.
  const QString typed = field_->text();
  KeyedWrite write;
  write.send = send_;
  // The service answers the row or nothing at all; either is a stored change.
  write.readable = [](const Json&) { return true; };
  const KeyedRequest made = barcodeRequest(row_.variantId, typed);
  const std::optional<Json> record = co_await attemptWrite(write, made);
  // The dialog may have been closed and deleted during the write; from here on its members may be
  // used only if self still holds.
  if (!self) co_return;
  render();
  // Without a record the dialog stays open with saved_ still false, and the typed text is kept.
  if (!record) co_return;
  // Has to be set before accept, which emits finished, and the handler in showBarcodeDialog reads
  // saved() at that moment.
  saved_ = true;
  // The field is frozen while an outcome is unknown, so its text is what went out.
  showToast(parentWidget(), barcodeSavedText(t(this), row_, typed), ToastTone::good);
  accept();
}

QCoro::Task<bool> showBarcodeDialog(QPointer<QWidget> context, ProviderContainer& container, api::BarcodeRowDto row) {
  if (!context) co_return false;
  auto* dialog =
      new BarcodeDialog(context->window(), keyedSender(container.read(apiProvider)->httpClient()), std::move(row));
  // The flag is shared by the handler and this coroutine because the dialog may be deleted before
  // the coroutine resumes. Its handler is connected ahead of the one in barcodeDialogClosed, and
  // Qt calls slots in connection order, so the flag is written before the wait ends.
  auto saved = std::make_shared<bool>(false);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, saved](int) { *saved = dialog->saved(); });
  co_await barcodeDialogClosed(dialog);
  co_return bool(*saved);
}

LabelDialog::LabelDialog(QWidget* parent, LabelPrintDeps deps, QStringList ids)
    : Live<QDialog>(parent), deps_(std::move(deps)), ids_(std::move(ids)) {
  setObjectName(QStringLiteral("labelDialog"));
  QVBoxLayout* column = barcodeDialogColumn(this, 420);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  auto* group = new QButtonGroup(this);
  for (const LabelSizeSpec& sizeInfo : labelSizes()) {
    auto* button = new QRadioButton(this);
    // Only the part after the last dot of the text key is used: a key "a.b.c" would give
    // "labelSize_c".
    button->setObjectName(QStringLiteral("labelSize_") + QString::fromLatin1(sizeInfo.textKey).section(u'.', -1));
    group->addButton(button);
    column->addWidget(button);
    sizes_.push_back(button);
    const LabelSize size = sizeInfo.size;
    connect(button, &QRadioButton::toggled, this, [this, size](bool on) {
      // Picking another size toggles two buttons, and only the one switched on counts. This
      // handler renders, and render touches the copies, price and tail widgets, so the first size
      // may be checked only after all of those are built.
      if (!on) return;
      choice_.size = size;
      render();
    });
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  copiesLabel_ = plainTextLabel(this);
  row->addWidget(copiesLabel_, 1);
  less_ = new QPushButton(this);
  less_->setObjectName(QStringLiteral("labelLess"));
  copies_ = plainTextLabel(this);
  copies_->setObjectName(QStringLiteral("labelCopies"));
  copies_->setAlignment(Qt::AlignCenter);
  copies_->setMinimumWidth(36);
  more_ = new QPushButton(this);
  more_->setObjectName(QStringLiteral("labelMore"));
  row->addWidget(less_);
  row->addWidget(copies_);
  row->addWidget(more_);
  column->addLayout(row);
  connect(less_, &QPushButton::clicked, this, [this] {
    choice_.step(-1);
    render();
  });
  connect(more_, &QPushButton::clicked, this, [this] {
    choice_.step(1);
    render();
  });
  priceRow_ = new SettingSwitch(this);
  priceRow_->setObjectName(QStringLiteral("labelPriceRow"));
  price_ = priceRow_->toggle();
  price_->setObjectName(QStringLiteral("labelPrice"));
  // Set before the handler is attached, so that the handler cannot run render while tail_ does not
  // exist yet.
  priceRow_->setValue(choice_.showPrice);
  priceRow_->setOnChanged([this](bool on) {
    choice_.showPrice = on;
    render();
  });
  column->addWidget(priceRow_);
  tail_ = new DialogTail(this, QStringLiteral("labelCancel"), QStringLiteral("labelPrint"));
  column->addWidget(tail_);
  // Cancel (the tail's own) closes also while the labels are being made: the print then stops
  // before the print dialog.
  sizes_.front()->setChecked(true);
  render();
}

QRadioButton* LabelDialog::sizeButton(LabelSize size) const {
  const auto& all = labelSizes();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // sizes_ was filled in the order of labelSizes(), so one index fits both; render relies on the
    // same pairing. A size that is not listed gives null.
    if (all[i].size == size) return sizes_[i];
  }
  return nullptr;
}

void LabelDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("sf.bar.printTitle", {{QStringLiteral("count"), qint64(ids_.size())}}));
  header_->setBody(QString());
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    sizes_[i]->setText(buttonLabel(s(labelSizes()[i].textKey)));
    sizes_[i]->setEnabled(!printing_);
  }
  copiesLabel_->setText(s("sf.bar.copies"));
  copies_->setText(QString::number(choice_.copies));
  setTextStyle(copies_, &TextTheme::titleMedium);
  less_->setText(QStringLiteral("−"));
  setPlainTip(less_, s("m.a11yLess"));
  more_->setText(QStringLiteral("+"));
  setPlainTip(more_, s("m.a11yMore"));
  // With 1 copy less_ is off, with kLabelCopiesMost more_ is off, and while printing both are, so
  // the figures on screen stay those that print took.
  less_->setEnabled(!printing_ && choice_.copies > 1);
  more_->setEnabled(!printing_ && choice_.copies < kLabelCopiesMost);
  priceRow_->setTitle(s("sf.bar.showPrice"));
  priceRow_->setEnabled(!printing_);
  tail_->setLabels(s("desk.cancel"), s("sf.bar.print"));
  tail_->actionButton()->setIcon(glyphIcon(Glyph::printer, themeColorsOrLight().onBrand, 18));
  tail_->setAction([this] { return print(); });
}

QCoro::Task<> LabelDialog::print() {
  QPointer<LabelDialog> self(this);
  // Raised before render, so the size, copies and price controls are already disabled when the
  // work starts, and a problem from an earlier try is cleared with it.
  printing_ = true;
  tail_->setProblem(std::nullopt);
  render();
  // Copied into the coroutine's frame, because the dialog and its members may be gone while the
  // labels are being made.
  const LabelChoice choice = choice_;
  const QStringList ids = ids_;
  std::optional<ApiProblem> failed;
  try {
    // The last argument answers false once the dialog is hidden or deleted, which is how closing
    // it reaches the running work.
    co_await printLabels(deps_.client, deps_.printing, t(this), ids, choice,
                         [self] { return self && self->isVisible(); });
  } catch (const ApiProblem& problem) {
    // Kept for after the try block, so that a single check of self covers both success and
    // failure.
    failed = problem;
  }
  if (!self) co_return;
  printing_ = false;
  if (failed) {
    tail_->setProblem(failed);
    // printing_ is already false here, so this render enables the controls again for another try
    // beside the problem shown.
    render();
    co_return;
  }
  accept();
}

QCoro::Task<> showLabelDialog(QPointer<QWidget> context, ProviderContainer& container, QStringList ids) {
  // With no ids there is nothing to print, so no dialog opens.
  if (!context || ids.isEmpty()) co_return;
  platform::PlatformServices* services = container.read(platformServicesProvider);
  // Without platform services, printing is null and the dialog opens all the same.
  LabelPrintDeps deps{.client = container.read(posApiProvider),
                      .printing = services ? services->get<platform::Printing>() : nullptr};
  auto* dialog = new LabelDialog(context->window(), std::move(deps), std::move(ids));
  co_await barcodeDialogClosed(dialog);
}

}  // namespace ivrelt::inventory

#include "moc_barcode_dialogs.cpp"
