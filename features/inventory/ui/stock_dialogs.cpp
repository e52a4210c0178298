/*
 * Runs three modal dialogs that change stock: one adjusts a quantity, one moves units to another
 * location and one sets the low-stock threshold. Each show function opens its dialog, waits for it
 * to finish and answers a level for the caller. Inside a dialog, save() or send() builds a keyed
 * request and passes it to attemptWrite() with a sender and a check of the answer. A returned
 * record is kept in saved_ or moved_ and closes the dialog; without one it stays open for another
 * try. The show functions read that member while the dialog still exists, since it deletes itself
 * once closed.
 */
#include "features/inventory/ui/stock_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "core/ui/feedback.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/inventory/model/inventory_providers.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// Shared set-up of the dialogs. WA_DeleteOnClose makes a dialog delete itself after closing, so
// whoever opens it must take the result while finished is being emitted, as runStockDialog() does.
QVBoxLayout* stockDialogColumn(QDialog* dialog, int width) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  // The caller gives the content width; 48 is the left and right margin of 24 each. A width of 460
  // makes a dialog of 508, and equal minimum and maximum keep it fixed while the height follows
  // the content.
  dialog->setMinimumWidth(width + 48);
  dialog->setMaximumWidth(width + 48);
  return column;
}

// The label starts empty; render() of the dialog gives it its text.
QLabel* stockLabel(QWidget* parent, const char* name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

// ASCII digits only: a locale's validator would take Bengali digits as well.
QLineEdit* digitsField(QWidget* parent, const char* name, int most) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMaxLength(most);
  // The pattern's lower bound of 0 keeps an empty field acceptable, so it can be cleared while
  // typing. With most = 4 the pattern is [0-9]{0,4}. Callers must therefore handle empty text
  // themselves.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(most)), field));
  return field;
}

// Tries the parse and drops the result, turning an exception into false. The adjust and threshold
// writes use it as their readable check, and levelOf() later repeats the parse to get the value.
bool readsAsLevel(const Json& answer) {
  try {
    (void)api::StockLevelDto::fromJson(answer);
    return true;
  } catch (...) {
    return false;
  }
}

std::optional<api::StockLevelDto> levelOf(const Json& record) {
  try {
    return api::StockLevelDto::fromJson(record);
  } catch (...) {
    // Stored under a reused key whose record was not fetched: the page's reload shows it.
    return std::nullopt;
  }
}

// An entry that does not parse is left out and the rest are kept: three entries with one
// unreadable give two levels. A record that is not an array gives an empty list.
std::vector<api::StockLevelDto> levelsOf(const Json& record) {
  std::vector<api::StockLevelDto> out;
  if (!record.is_array()) return out;
  for (const Json& item : record) {
    if (std::optional<api::StockLevelDto> level = levelOf(item)) out.push_back(*level);
  }
  return out;
}

// The order here is the order of the choices in the adjust dialog, and the choice callback matches
// against the same list, so a new kind must be added here to be both offered and accepted.
const api::AdjustStockDtoType kKinds[] = {api::AdjustStockDtoType::purchase, api::AdjustStockDtoType::valueReturn,
                                          api::AdjustStockDtoType::damage, api::AdjustStockDtoType::adjustment};

// The locations once their load ended; none after a failed load.
QCoro::Task<std::vector<api::LocationDto>> settledLocations(ProviderContainer& container) {
  // The relay turns the provider's callback into a signal that the coroutine can await. It and
  // settled are declared before the subscription, so they are destroyed after it, and the listener
  // captures both.
  auto relay = std::make_unique<DialogAnswer>();
  bool settled = false;
  DialogAnswer* raw = relay.get();
  const Subscription watching = container.listen(
      locationsProvider,
      [&settled, raw](const AsyncValue<std::vector<api::LocationDto>>& value) {
        // Loading values are passed over, and the first settled one ends the wait; later changes
        // emit nothing more.
        if (value.isLoading() || settled) return;
        settled = true;
        emit raw->answered(true);
      },
      true);
  // The listener may already have run by now, with the signal emitted before anybody waited for
  // it. Awaiting then could hang, so the flag is tested first.
  if (!settled) co_await qCoro(raw, &DialogAnswer::answered);
  const AsyncValue<std::vector<api::LocationDto>>& value = container.read(locationsProvider);
  // An error gives an empty list even when an earlier value is still held. Otherwise the list is
  // copied, so the caller has its own after this coroutine ends.
  if (value.hasError() || value.valueOrPrevious() == nullptr) co_return std::vector<api::LocationDto>{};
  co_return std::vector<api::LocationDto>(*value.valueOrPrevious());
}

}  // namespace

// Bundles what a dialog needs for its writes, so that the dialogs themselves do not depend on the
// container.
StockWriteDeps stockWriteDeps(ProviderContainer& container) {
  return {keyedSender(container.read(apiProvider)->httpClient()), std::make_shared<ContainerInvalidator>(container)};
}

// Builds the form around a copy of the level it was opened for. form_ holds the input, and the
// callbacks write to it and then call render(), which derives labels, preview and enabled state
// from it.
AdjustDialog::AdjustDialog(QWidget* parent, StockWriteDeps deps, api::StockLevelDto level)
    : FormDialog(parent), deps_(std::move(deps)), level_(std::move(level)) {
  setObjectName(QStringLiteral("adjustDialog"));
  QVBoxLayout* column = stockDialogColumn(this, 460);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  title_ = stockLabel(this, "adjustTitle");
  column->addWidget(title_);

  kinds_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        // A value that matches no kind, or no value at all, leaves the chosen type as it was;
        // render() then puts the selection back in line with form_.
        for (const api::AdjustStockDtoType kind : kKinds) {
          if (value == kind.toString()) form_.type = kind;
        }
        render();
      },
      this);
  kinds_->setObjectName(QStringLiteral("adjustKinds"));
  column->addWidget(kinds_);
  signs_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // Anything other than "remove", including no choice, counts as adding.
        form_.remove = value == u"remove";
        render();
      },
      this);
  signs_->setObjectName(QStringLiteral("adjustSigns"));
  column->addWidget(signs_, 0, Qt::AlignLeft);

  quantityLabel_ = stockLabel(this, "adjustQuantityLabel");
  quantityLabel_->setAlignment(Qt::AlignHCenter);
  column->addWidget(quantityLabel_);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addStretch(1);
  less_ = new QPushButton(this);
  less_->setObjectName(QStringLiteral("adjustLess"));
  more_ = new QPushButton(this);
  more_->setObjectName(QStringLiteral("adjustMore"));
  quantity_ = digitsField(this, "adjustQuantity", kAdjustDigits);
  quantity_->setFixedWidth(140);
  quantity_->setAlignment(Qt::AlignHCenter);
  // Set before textChanged is connected: the handler calls render(), which uses widgets that are
  // not made yet, such as preview_ and tail_.
  quantity_->setText(form_.quantity);
  row->addWidget(less_);
  row->addWidget(quantity_);
  row->addWidget(more_);
  row->addStretch(1);
  column->addLayout(row);
  // The step changes form_ first and then the field. The field's textChanged writes the same text
  // back and renders, so the buttons do not call render() themselves.
  connect(less_, &QPushButton::clicked, this, [this] {
    form_.step(-1);
    quantity_->setText(form_.quantity);
  });
  connect(more_, &QPushButton::clicked, this, [this] {
    form_.step(1);
    quantity_->setText(form_.quantity);
  });
  connect(quantity_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.quantity = text;
    render();
  });
  preview_ = stockLabel(this, "adjustPreview");
  preview_->setAlignment(Qt::AlignHCenter);
  column->addWidget(preview_);

  reasonLabel_ = stockLabel(this, "adjustReasonLabel");
  column->addWidget(reasonLabel_);
  reason_ = new QLineEdit(this);
  reason_->setObjectName(QStringLiteral("adjustReason"));
  reason_->setMaxLength(kReasonMost);
  column->addWidget(reason_);
  reasonCount_ = stockLabel(this, "adjustReasonCount");
  reasonCount_->setAlignment(Qt::AlignRight);
  column->addWidget(reasonCount_);
  connect(reason_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.reason = text;
    render();
  });

  tail_ = new DialogTail(this, QStringLiteral("adjustCancel"), QStringLiteral("adjustSave"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->triggerOnEnter(quantity_);
  // The preset quantity is selected, so the first typed digit replaces it.
  quantity_->setFocus(Qt::OtherFocusReason);
  quantity_->selectAll();
  render();
}

// Runs after each input change and each write attempt. It leaves the texts of quantity_ and
// reason_ alone, so typing and the cursor are not disturbed.
void AdjustDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("m.adjustStock"));
  header_->setBody(level_.sku + QStringLiteral(" · ") + level_.locationName);
  title_->setText(stockRowTitle(level_));
  setTextStyle(title_, &TextTheme::titleSmall);
  std::vector<Choice> kinds;
  for (const api::AdjustStockDtoType kind : kKinds) kinds.push_back({adjustLabel(s, kind), kind.toString()});
  kinds_->setChoices(kinds, form_.type.toString());
  // The add or remove choice is shown for a correction alone. Switching to another kind hides it
  // but keeps form_.remove, so the choice is still there on switching back.
  const bool correction = form_.type == api::AdjustStockDtoType::adjustment;
  signs_->setVisible(correction);
  signs_->setChoices({{s("m.stockAdd"), QStringLiteral("add")}, {s("m.stockRemove"), QStringLiteral("remove")}},
                     form_.remove ? QStringLiteral("remove") : QStringLiteral("add"));
  quantityLabel_->setText(s("m.quantityLabel"));
  setTextStyle(quantityLabel_, &TextTheme::labelMedium);
  setTextStyle(quantity_, &TextTheme::headlineSmall);
  less_->setText(QStringLiteral("−"));
  setPlainTip(less_, s("m.a11yLess"));
  more_->setText(QStringLiteral("+"));
  setPlainTip(more_, s("m.a11yMore"));
  // Frozen while an outcome is unknown: what went out is what a retry sends.
  less_->setEnabled(!frozen() && form_.count() > 0);
  more_->setEnabled(!frozen());
  // The level can come out below zero, for example -2, and is then shown in the bad ink. This is a
  // display matter; canSave() decides below whether saving is offered.
  const int after = form_.after(level_);
  preview_->setText(s("desk.inventory.onHandAfter",
                      {{QStringLiteral("before"), form_.before(level_)}, {QStringLiteral("after"), after}}));
  setInk(preview_, after < 0 ? &AppColors::bad : &AppColors::inkMuted);
  reasonLabel_->setText(s("m.reasonLabel"));
  reasonCount_->setText(QStringLiteral("%1/%2").arg(form_.reason.size()).arg(kReasonMost));
  setTextStyle(reasonCount_, &TextTheme::bodySmall);
  setInk(reasonCount_, &AppColors::inkMuted);
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
  // An empty action leaves the button with nothing to run. While frozen the action stays even if
  // the form could not be saved as it stands, because the pending write must remain open to a
  // retry.
  tail_->setAction(form_.canSave() || frozen() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

// Sends the adjustment and closes once a record is there. The dialog may be destroyed during the
// await, so self is tested before any member is used again.
QCoro::Task<> AdjustDialog::save() {
  QPointer<AdjustDialog> self(this);
  KeyedWrite write;
  // The product's id goes to the sender here; the transfer and threshold writes pass none.
  write.send = stockWriteSender(deps_.send, deps_.invalidator, level_.productId);
  write.readable = readsAsLevel;
  const KeyedRequest made = form_.request(level_);
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self) co_return;
  // Rendered before the result is looked at, because an attempt can change frozen(), on which the
  // buttons and the save action depend.
  render();
  // No record means the attempt did not complete; the dialog stays open with its input.
  if (!record) co_return;
  saved_ = levelOf(*record);
  // The change is stored even if the record cannot be read as a level. The toast is then left out,
  // as its name and count come from that level, but the dialog still closes and the caller gets
  // none.
  if (saved_) {
    const PosStrings s = t(this);
    // Shown on the parent, since the dialog itself is about to close.
    showToast(parentWidget(),
              s("m.stockUpdated", {{QStringLiteral("name"), saved_->productName},
                                   {QStringLiteral("count"), qint64(saved_->available.toInt64())}}),
              ToastTone::good);
  }
  accept();
}

// Lets the user pick one of the given candidates and a quantity. The caller must pass at least one
// candidate, as showTransferDialog() checks before opening.
TransferDialog::TransferDialog(QWidget* parent, StockWriteDeps deps, api::StockLevelDto level,
                               std::vector<api::LocationDto> candidates)
    : FormDialog(parent), deps_(std::move(deps)), level_(std::move(level)), candidates_(std::move(candidates)) {
  setObjectName(QStringLiteral("transferDialog"));
  QVBoxLayout* column = stockDialogColumn(this, 400);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  auto* fromRow = new QHBoxLayout;
  fromLabel_ = stockLabel(this, "transferFromLabel");
  from_ = stockLabel(this, "transferFrom");
  from_->setAlignment(Qt::AlignRight);
  fromRow->addWidget(fromLabel_);
  fromRow->addWidget(from_, 1);
  column->addLayout(fromRow);
  toLabel_ = stockLabel(this, "transferToLabel");
  column->addWidget(toLabel_);
  to_ = new QComboBox(this);
  to_->setObjectName(QStringLiteral("transferTo"));
  // The id travels as item data, which send() reads back, so locations with equal names stay
  // distinct. The first one added becomes the current choice.
  for (const api::LocationDto& location : candidates_) to_->addItem(location.name, location.id);
  column->addWidget(to_);
  quantityLabel_ = stockLabel(this, "transferQuantityLabel");
  column->addWidget(quantityLabel_);
  quantity_ = digitsField(this, "transferQuantity", kPanelDigits);
  quantity_->setText(QStringLiteral("1"));
  column->addWidget(quantity_);
  available_ = stockLabel(this, "transferAvailable");
  column->addWidget(available_);
  reasonLabel_ = stockLabel(this, "transferReasonLabel");
  column->addWidget(reasonLabel_);
  reason_ = new QLineEdit(this);
  reason_->setObjectName(QStringLiteral("transferReason"));
  reason_->setMaxLength(kReasonMost);
  column->addWidget(reason_);
  tail_ = new DialogTail(this, QStringLiteral("transferCancel"), QStringLiteral("transferSend"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  // Set once, unlike the adjust dialog's action: the button is always live, and send() decides
  // what a quantity of 0 means.
  tail_->setAction([this] { return send(); });
  tail_->triggerOnEnter(quantity_);
  quantity_->setFocus(Qt::OtherFocusReason);
  quantity_->selectAll();
  render();
}

// Parsed from the field on each call, so there is no separate copy to keep in step.
int TransferDialog::quantity() const { return wholeCount(quantity_->text()); }

void TransferDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("m.transferStock"));
  header_->setBody({});
  fromLabel_->setText(s("desk.inventory.from"));
  from_->setText(level_.locationName);
  toLabel_->setText(s("m.toLocation"));
  quantityLabel_->setText(s("m.quantityLabel"));
  available_->setText(s("m.availableCount", {{QStringLiteral("count"), qint64(level_.available.toInt64())}}));
  setTextStyle(available_, &TextTheme::bodySmall);
  setInk(available_, &AppColors::inkMuted);
  reasonLabel_->setText(s("m.reasonLabel"));
  tail_->setLabels(s("desk.cancel"), s("m.transferStock"));
}

QCoro::Task<> TransferDialog::send() {
  QPointer<TransferDialog> self(this);
  // A quantity of 0 moves nothing: the dialog closes without a request.
  if (!frozen() && quantity() <= 0) {
    // The kit's reject waits for the running action, which this is: closed as a cancel would.
    done(QDialog::Rejected);
    co_return;
  }
  KeyedWrite write;
  write.send = stockWriteSender(deps_.send, deps_.invalidator, std::nullopt);
  // Any array is accepted as an answer. Its entries are read one by one in levelsOf(), so one
  // unreadable entry does not make a stored transfer look failed.
  write.readable = [](const Json& answer) { return answer.is_array(); };
  const KeyedRequest made = transferRequest(level_, to_->currentData().toString(), quantity(), reason_->text());
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self) co_return;
  render();
  if (!record) co_return;
  // Set even when the list comes out empty, so moved() tells a finished transfer from a cancelled
  // one.
  moved_ = levelsOf(*record);
  const PosStrings s = t(this);
  showToast(parentWidget(), s("m.transferDone", {{QStringLiteral("count"), quantity()}}), ToastTone::good);
  accept();
}

// Starts from the current threshold, selected for overtyping. As in the transfer dialog, the
// action is fixed and save() handles the special input.
ThresholdDialog::ThresholdDialog(QWidget* parent, StockWriteDeps deps, api::StockLevelDto level)
    : FormDialog(parent), deps_(std::move(deps)), level_(std::move(level)) {
  setObjectName(QStringLiteral("thresholdDialog"));
  QVBoxLayout* column = stockDialogColumn(this, 360);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  field_ = digitsField(this, "thresholdField", kPanelDigits);
  field_->setText(QString::number(level_.lowStockThreshold.toInt64()));
  column->addWidget(field_);
  hint_ = stockLabel(this, "thresholdHint");
  column->addWidget(hint_);
  tail_ = new DialogTail(this, QStringLiteral("thresholdCancel"), QStringLiteral("thresholdSave"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return save(); });
  tail_->triggerOnEnter(field_);
  field_->setFocus(Qt::OtherFocusReason);
  field_->selectAll();
  render();
}

// Sets labels and styles and leaves the field alone, so a threshold being typed survives a render.
void ThresholdDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("m.lowStockAlert"));
  header_->setBody({});
  hint_->setText(s("m.lowStockAlertHint"));
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
}

QCoro::Task<> ThresholdDialog::save() {
  QPointer<ThresholdDialog> self(this);
  // An empty field answers nothing: the threshold stays as it was.
  if (!frozen() && field_->text().isEmpty()) {
    done(QDialog::Rejected);
    co_return;
  }
  const int threshold = wholeCount(field_->text());
  KeyedWrite write;
  write.send = stockWriteSender(deps_.send, deps_.invalidator, std::nullopt);
  write.readable = readsAsLevel;
  const KeyedRequest made = thresholdRequest(level_, threshold);
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self) co_return;
  render();
  if (!record) co_return;
  // The level for the caller is put together by thresholdLevel() from the level at opening, the
  // answer and the threshold. If the record is unreadable saved_ stays unset, yet the toast and
  // the closing follow, because the write went through.
  if (const std::optional<api::StockLevelDto> answer = levelOf(*record)) {
    saved_ = thresholdLevel(level_, *answer, threshold);
  }
  showToast(parentWidget(), t(this)("m.saved"), ToastTone::good);
  accept();
}

namespace {

// Opens the dialog and answers once it closed; the answer is read before the dialog goes.
template <class D, class Read>
QCoro::Task<std::optional<api::StockLevelDto>> runStockDialog(D* dialog, Read read) {
  // The relay belongs to this coroutine, while the handler below belongs to the dialog, which may
  // finish later than the coroutine lives. Hence the guarded pointer to the relay and the shared
  // ownership of out.
  auto answer = std::make_unique<DialogAnswer>();
  auto out = std::make_shared<std::optional<api::StockLevelDto>>();
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, carrier, out, read](int) {
    *out = read(dialog);
    if (carrier) emit carrier->answered(out->has_value());
  });
  // open() returns immediately instead of blocking, so finished is connected before it and the
  // wait is done through the relay.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::StockLevelDto>(*out);
}

}  // namespace

// The dialog is parented to the context's window, so its modality and toast apply there rather
// than to the inner widget. Without a context nothing is opened.
QCoro::Task<std::optional<api::StockLevelDto>> showAdjustDialog(QPointer<QWidget> context, ProviderContainer& container,
                                                                api::StockLevelDto level) {
  if (!context) co_return std::nullopt;
  auto* dialog = new AdjustDialog(context->window(), stockWriteDeps(container), std::move(level));
  const auto read = [](AdjustDialog* d) { return d->saved(); };
  const std::optional<api::StockLevelDto> answer = co_await runStockDialog(dialog, read);
  co_return std::optional<api::StockLevelDto>(answer);
}

QCoro::Task<std::optional<api::StockLevelDto>> showTransferDialog(QPointer<QWidget> context,
                                                                  ProviderContainer& container,
                                                                  api::StockLevelDto level) {
  // The locations are awaited before anything is shown. The context can vanish meanwhile and is
  // tested afterwards, and the container, held by reference, must outlive this wait.
  const std::vector<api::LocationDto> locations = co_await settledLocations(container);
  if (!context) co_return std::nullopt;
  const std::vector<api::LocationDto> candidates = transferCandidates(&locations, level);
  if (candidates.empty()) {
    showToast(context, t(context)("m.noOtherLocation"), ToastTone::plain);
    co_return std::nullopt;
  }
  // A copy for the read callback, as level itself is moved into the dialog on the next line.
  const api::StockLevelDto panel = level;
  auto* dialog = new TransferDialog(context->window(), stockWriteDeps(container), std::move(level), candidates);
  // Answers none for a closed dialog; after a transfer, transferredLevel() works out the level to
  // show from the one at opening and the returned list.
  const auto read = [panel](TransferDialog* d) -> std::optional<api::StockLevelDto> {
    if (!d->moved()) return std::nullopt;
    return transferredLevel(panel, *d->moved());
  };
  const std::optional<api::StockLevelDto> answer = co_await runStockDialog(dialog, read);
  co_return std::optional<api::StockLevelDto>(answer);
}

// The same course as showAdjustDialog(); saved() already holds the combined level, so the read
// callback passes it on as it is.
QCoro::Task<std::optional<api::StockLevelDto>> showThresholdDialog(QPointer<QWidget> context,
                                                                   ProviderContainer& container,
                                                                   api::StockLevelDto level) {
  if (!context) co_return std::nullopt;
  auto* dialog = new ThresholdDialog(context->window(), stockWriteDeps(container), std::move(level));
  const auto read = [](ThresholdDialog* d) { return d->saved(); };
  const std::optional<api::StockLevelDto> answer = co_await runStockDialog(dialog, read);
  co_return std::optional<api::StockLevelDto>(answer);
}

}  // namespace ivrelt::inventory

#include "moc_stock_dialogs.cpp"
