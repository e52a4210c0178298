/*
 * Builds and runs the dialogs for receiving a delivery, reviewing prices and returning goods. The
 * show functions open a dialog over the caller's window and wait in awaitDialog until it is
 * accepted, closed or destroyed. Inside a dialog, typed text goes into the model and render then
 * redraws all widgets from that model, including whether the foot button has an action. A send
 * marks the model as sending, waits for the answer, and then either accepts the dialog or redraws
 * it for another try. Since the window may go while a request is out, each coroutine checks that
 * its dialog still exists before touching it again.
 */
#include "features/purchases/ui/purchase_dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/purchases/model/purchase_detail.h"
#include "features/purchases/model/purchase_inputs.h"

namespace ivrelt {

namespace {

QString dialogDot() { return QStringLiteral(" \u00b7 "); }

// Wraps unless told otherwise; the captions over the entry fields and the currency symbol stay on
// one line.
QLabel* dialogLabel(QWidget* parent, bool wrap = true) {
  QLabel* label = plainTextLabel(parent);
  label->setWordWrap(wrap);
  return label;
}

// A scrolling body under the header, the tail at the foot; returns the body's column.
QVBoxLayout* dialogBody(QDialog* dialog, int width, int minHeight, DialogHeader** header) {
  dialog->setModal(true);
  dialog->setFixedWidth(width);
  // The lines scroll inside; below this the serial fields would hardly show.
  dialog->setMinimumHeight(minHeight);
  // This becomes the dialog's own layout. The constructors add the foot through layout()
  // afterwards, so it lands below the scroll area and does not scroll with the lines.
  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(dialog);
  // The content takes the width of the viewport, so long names wrap instead of running out of
  // sight; the horizontal bar is switched off to match.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 12);
  column->setSpacing(10);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  *header = new DialogHeader(dialog);
  (*header)->setParent(content);
  // The header has been handed over to the content widget, and the constructors get that widget
  // back through header_->parentWidget() to place their fields in it. Giving the header another
  // parent would put those fields in the wrong place.
  column->addWidget(*header);
  return column;
}

// A line of the receive or return dialog: name and what it holds at the left, the quantity at
// the right, the serial numbers under them while shown.
PurchaseLineFields lineFields(QWidget* parent, QVBoxLayout* column, const api::PurchaseItemDto& item, int fieldWidth,
                              int serialRows) {
  PurchaseLineFields f;
  f.id = item.id;
  auto* box = new QWidget(parent);
  auto* lineColumn = new QVBoxLayout(box);
  lineColumn->setContentsMargins(0, 4, 0, 4);
  lineColumn->setSpacing(4);
  auto* row = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  f.name = dialogLabel(box);
  f.sub = dialogLabel(box);
  texts->addWidget(f.name);
  texts->addWidget(f.sub);
  row->addLayout(texts, 1);
  auto* quantity = new QVBoxLayout;
  quantity->setSpacing(2);
  f.quantityLabel = dialogLabel(box, false);
  f.quantity = new QLineEdit(box);
  f.quantity->setObjectName(QStringLiteral("lineQuantity"));
  f.quantity->setFixedWidth(fieldWidth);
  f.quantity->setAlignment(Qt::AlignRight);
  // Only a hint for on-screen keyboards: other characters can still be typed, so the model
  // receives the text as it stands.
  f.quantity->setInputMethodHints(Qt::ImhDigitsOnly);
  quantity->addWidget(f.quantityLabel);
  quantity->addWidget(f.quantity);
  row->addLayout(quantity);
  lineColumn->addLayout(row);
  f.serialPart = new QWidget(box);
  auto* serialColumn = new QVBoxLayout(f.serialPart);
  serialColumn->setContentsMargins(0, 0, 0, 0);
  serialColumn->setSpacing(2);
  f.serialLabel = dialogLabel(f.serialPart);
  f.serials = new QPlainTextEdit(f.serialPart);
  f.serials->setObjectName(QStringLiteral("lineSerials"));
  // Tab moves on to the next field instead of putting a tab character among the serial numbers.
  f.serials->setTabChangesFocus(true);
  const int lineHeight = f.serials->fontMetrics().lineSpacing();
  // The height follows the font. With a line spacing of 18 and two rows the field is at least 18 *
  // 2 + 16 = 52 high and at most 18 * 2 * 3 + 16 = 124; with one row it runs from 34 to 70.
  f.serials->setMinimumHeight(lineHeight * serialRows + 16);
  f.serials->setMaximumHeight(lineHeight * serialRows * 3 + 16);
  f.serialHint = dialogLabel(f.serialPart);
  f.serialError = dialogLabel(f.serialPart);
  f.serialError->setObjectName(QStringLiteral("lineSerialError"));
  serialColumn->addWidget(f.serialLabel);
  serialColumn->addWidget(f.serials);
  serialColumn->addWidget(f.serialHint);
  serialColumn->addWidget(f.serialError);
  lineColumn->addWidget(f.serialPart);
  // Hidden until render asks the model whether this item shows serial numbers.
  f.serialPart->setVisible(false);
  column->addWidget(box);
  // The struct is returned by value, but its pointers refer to widgets owned by their Qt parents,
  // so each copy means the same fields.
  return f;
}

// Applied to each line on every render, together with its texts.
void styleLine(const PurchaseLineFields& f) {
  setTextStyle(f.name, &TextTheme::titleSmall);
  setTextStyle(f.sub, &TextTheme::bodySmall);
  setInk(f.sub, &AppColors::inkMuted);
  setTextStyle(f.quantityLabel, &TextTheme::bodySmall);
  setTextStyle(f.serialHint, &TextTheme::bodySmall);
  setInk(f.serialHint, &AppColors::inkMuted);
  setTextStyle(f.serialError, &TextTheme::bodySmall);
  setInk(f.serialError, &AppColors::bad);
}

// An empty text means no error: it hides the message and takes the error mark off the field in the
// same step, so the two can't disagree.
void showSerialError(const PurchaseLineFields& f, const QString& error) {
  f.serialError->setText(error);
  f.serialError->setVisible(!error.isEmpty());
  setInputError(f.serials, !error.isEmpty());
}

// Answered once the dialog is gone: finished for a close, destroyed for a dialog taken down with
// its window.
QCoro::Task<bool> awaitDialog(QDialog* dialog) {
  // The answer object lives in the coroutine's frame and is the context of both connections. When
  // the coroutine ends the object goes, and the connections go with it, so the destroyed signal
  // that follows a normal close finds no receiver.
  auto answer = std::make_unique<DialogAnswer>();
  DialogAnswer* a = answer.get();
  // Connected before open(), so that no close can be missed. Accepted gives true and any other
  // result false.
  QObject::connect(dialog, &QDialog::finished, a, [a](int result) { emit a->answered(result == QDialog::Accepted); });
  QObject::connect(dialog, &QObject::destroyed, a, [a] { emit a->answered(false); });
  // Shows the dialog and returns at once, without the nested event loop that exec() would run; the
  // waiting is done by the co_await below.
  dialog->open();
  const bool accepted = co_await qCoro(a, &DialogAnswer::answered);
  co_return accepted;
}

// A toast is put on the parent because the dialog closes right after it is shown. Without a parent
// the dialog itself has to do.
QWidget* toastOver(QDialog* dialog) { return dialog->parentWidget() != nullptr ? dialog->parentWidget() : dialog; }

}  // namespace

PurchaseLaunchers purchaseDialogLaunchers(ProviderContainer& container) {
  // The launchers capture this pointer and not the container, so the container must outlive them.
  ProviderContainer* c = &container;
  return {.receive =
              [c](QWidget* over, api::PurchaseOrderDetailDto order, QString currency) {
                return showReceiveDelivery(over, c->read(posApiProvider), std::move(order), std::move(currency));
              },
          .review =
              [c](QWidget* over, QString id, QString currency) {
                return showPriceReview(over, c->read(posApiProvider), std::move(id), std::move(currency));
              },
          .returnGoods =
              [c](QWidget* over, api::PurchaseOrderDetailDto order, QString currency) {
                return showPurchaseReturn(over, c->read(posApiProvider), std::move(order), std::move(currency));
              }};
}

QCoro::Task<bool> showReceiveDelivery(QWidget* over, std::shared_ptr<api::AppPosClient> client,
                                      api::PurchaseOrderDetailDto order, QString currency) {
  // With no widget to open over, the answer is the same as for a dialog closed without recording.
  if (over == nullptr) co_return false;
  auto* dialog = new ReceiveDialog(std::move(client), std::move(order), std::move(currency), over->window());
  // Nothing here deletes the dialog by hand: it deletes itself when closed, or goes with its
  // parent window. The pointer must therefore not be used after the await.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const bool recorded = co_await awaitDialog(dialog);
  co_return recorded;
}

QCoro::Task<> showPriceReview(QWidget* over, std::shared_ptr<api::AppPosClient> client, QString orderId,
                              QString currency) {
  if (over == nullptr) co_return;
  auto* dialog = new PriceReviewDialog(std::move(client), std::move(orderId), std::move(currency), over->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer is dropped, since the caller is only told that the dialog is gone.
  co_await awaitDialog(dialog);
}

QCoro::Task<bool> showPurchaseReturn(QWidget* over, std::shared_ptr<api::AppPosClient> client,
                                     api::PurchaseOrderDetailDto order, QString currency) {
  if (over == nullptr) co_return false;
  auto* dialog = new PurchaseReturnDialog(std::move(client), std::move(order), std::move(currency), over->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // True only through accept(), which submit calls once a record has come back. Cancel and a
  // window taken down both give false.
  const bool returned = co_await awaitDialog(dialog);
  co_return returned;
}

// ---- receive -----------------------------------------------------------------------------------

ReceiveDialog::ReceiveDialog(std::shared_ptr<api::AppPosClient> client, api::PurchaseOrderDetailDto order,
                             QString currency, QWidget* parent)
    : FormDialog(parent), client_(std::move(client)), model_(std::move(order), std::move(currency), openingStamp()) {
  setObjectName(QStringLiteral("receiveDialog"));
  // The form takes the model's key instead of one of its own, so both stand for the same delivery.
  useKey(OpeningKey::fixed(model_.key()));
  QVBoxLayout* column = dialogBody(this, 640, 560, &header_);
  QWidget* content = header_->parentWidget();
  for (const api::PurchaseItemDto& item : model_.items()) {
    PurchaseLineFields f = lineFields(content, column, item, 110, 2);
    // The field opens with the model's quantity already filled in, and this runs before the
    // connection below.
    f.quantity->setText(model_.quantityText(item.id));
    // The handlers outlive this loop, so they keep a copy of the id and not a reference to the
    // item.
    const QString id = item.id;
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // does not count as an edit.
    connect(f.quantity, &QLineEdit::textEdited, this, [this, id](const QString& text) {
      model_.setQuantity(id, text);
      noteTyped();
    });
    QPlainTextEdit* serials = f.serials;
    connect(serials, &QPlainTextEdit::textChanged, this, [this, id, serials] {
      // QPlainTextEdit has no signal for user edits alone, so textChanged also reports changes
      // made by code. Text the model already holds is ignored.
      if (serials->toPlainText() == model_.serialsText(id)) return;
      model_.setSerials(id, serials->toPlainText());
      noteTyped();
    });
    // Pushed in the order of model_.items(), because render pairs the two lists by index.
    lines_.push_back(f);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
  }
  vatLabel_ = dialogLabel(content);
  vat_ = new QLineEdit(content);
  vat_->setObjectName(QStringLiteral("receiveVat"));
  vat_->setFixedWidth(240);
  vat_->setValidator(moneyInputValidator());
  vatHint_ = dialogLabel(content);
  vatHint_->setMaximumWidth(420);
  vatError_ = dialogLabel(content);
  vatError_->setObjectName(QStringLiteral("receiveVatError"));
  for (QWidget* w : std::initializer_list<QWidget*>{vatLabel_, vat_, vatHint_, vatError_}) column->addWidget(w);
  connect(vat_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == model_.vatText()) return;
    model_.setVat(text);
    noteTyped();
  });
  column->addStretch(1);

  // The starting point is an empty object. noteTyped has to come back to an empty object when
  // everything typed is undone, or closing would still ask.
  typed_.addField(QStringLiteral("typed"), Json::object());
  tail_ = new DialogTail(this, QStringLiteral("receiveCancel"), QStringLiteral("receiveSubmit"));
  tail_->setContentsMargins(24, 8, 24, 20);
  // Enter submits from the VAT and quantity fields. The serial fields are left out, as Enter has
  // to start a new line there.
  tail_->triggerOnEnter(vat_);
  for (const PurchaseLineFields& f : lines_) tail_->triggerOnEnter(f.quantity);
  layout()->addWidget(tail_);
  // Needs the tail, so it comes after the tail is made; render follows last because it writes to
  // every widget created above.
  guardClose(&typed_, tail_);
  render();
}

// Gives nullptr for an unknown id. The pointer stays good for the dialog's life, as lines_ is
// filled only in the constructor.
const PurchaseLineFields* ReceiveDialog::line(const QString& itemId) const {
  for (const PurchaseLineFields& f : lines_)
    if (f.id == itemId) return &f;
  return nullptr;
}

void ReceiveDialog::noteTyped() {
  // Everything typed as one field against the dialog as it opened: closing with it asks first.
  Json typed = Json::object();
  // A quantity counts only when it differs from what was still to come. For an item with 6
  // remaining, typing 5 stores "5" under "q" and the item id; typing 6 again leaves the entry out.
  // The "q" and "s" prefixes keep the quantity and serials of one item apart.
  for (const api::PurchaseItemDto& item : model_.items()) {
    const int start = ReceiveModel::remaining(item);
    if (model_.quantityText(item.id) != QString::number(start)) {
      typed["q" + item.id.toStdString()] = model_.quantityText(item.id).toStdString();
    }
    if (!model_.serialsText(item.id).isEmpty())
      typed["s" + item.id.toStdString()] = model_.serialsText(item.id).toStdString();
  }
  if (!model_.vatText().isEmpty()) typed["vat"] = model_.vatText().toStdString();
  typed_.set(QStringLiteral("typed"), std::move(typed));
  render();
}

QCoro::Task<> ReceiveDialog::submit() {
  // The dialog can be deleted while the request is out; this pointer then turns null, and the
  // coroutine leaves without touching any member.
  QPointer<ReceiveDialog> self(this);
  // The request is built from the model before sending is switched on, so it holds what was on
  // screen when the button was pressed.
  const KeyedRequest made = receiveRequest(model_.order().id, model_.body());
  const KeyedWrite write = purchaseWrite(client_);
  model_.setSending(true);
  render();
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self) co_return;
  model_.setSending(false);
  // Copies the form's own frozen state into the model after the attempt. The model's frozen() is
  // what makes the fields read-only in render.
  model_.setHeld(frozen());
  // A record closes the dialog as accepted, which awaitDialog turns into true. Without one the
  // dialog stays open and is redrawn with its new state.
  if (record) {
    accept();
    co_return;
  }
  render();
}

// Safe to repeat at any time after construction: it only copies model state into widgets and never
// writes to the model.
void ReceiveDialog::render() {
  const PosStrings strings = t(this);
  const api::PurchaseOrderDetailDto& order = model_.order();
  header_->setTitle(strings("sf.po.receiveTitle", {{QStringLiteral("number"), order.number}}));
  header_->setBody(strings("sf.po.receiveHint"));
  // This local hides the member function of the same name, which is why the button's label below
  // asks FormDialog::frozen() by its full name. The local is the model's answer, the other is the
  // form's.
  const bool frozen = model_.frozen();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const PurchaseLineFields& f = lines_[i];
    const api::PurchaseItemDto& item = model_.items()[i];
    styleLine(f);
    f.name->setText(item.name);
    f.sub->setText(strings("sf.po.toCome", {{QStringLiteral("count"), ReceiveModel::remaining(item)}}) + dialogDot() +
                   money(item.unitCost, model_.currency()));
    f.quantityLabel->setText(strings("sf.po.arrived"));
    // Read-only instead of disabled, so the text can still be selected and copied.
    f.quantity->setReadOnly(frozen);
    f.serials->setReadOnly(frozen);
    f.serialPart->setVisible(model_.showsSerials(item));
    f.serialLabel->setText(strings("sf.po.serials"));
    f.serialHint->setText(model_.serialsHint(strings, item));
    showSerialError(f, model_.serialsError(strings, item));
  }
  vatLabel_->setText(strings("sf.po.vatOnInvoice"));
  vat_->setReadOnly(frozen);
  vatHint_->setText(strings("sf.po.vatHint"));
  setTextStyle(vatHint_, &TextTheme::bodySmall);
  setInk(vatHint_, &AppColors::inkMuted);
  vatError_->setText(strings("sf.po.vatInvalid"));
  vatError_->setVisible(!model_.vatValid());
  setTextStyle(vatError_, &TextTheme::bodySmall);
  setInk(vatError_, &AppColors::bad);
  setInputError(vat_, !model_.vatValid());

  tail_->setLabels(strings("desk.cancel"),
                   FormDialog::frozen() ? strings("form.tryAgain") : model_.buttonText(strings));
  // submit calls render while its own action is still running, so an action that can't be used is
  // cleared only when the tail is not busy. The task is returned to the tail and not detached,
  // which lets the tail follow it to its end.
  if (model_.canSubmit()) {
    tail_->setAction([this] { return submit(); });
  } else if (!tail_->busy()) {
    tail_->setAction({});
  }
}

// ---- price review ------------------------------------------------------------------------------

PriceReviewDialog::PriceReviewDialog(std::shared_ptr<api::AppPosClient> client, QString orderId, QString currency,
                                     QWidget* parent)
    : FormDialog(parent), client_(std::move(client)), model_(std::move(orderId), std::move(currency)) {
  setObjectName(QStringLiteral("priceReviewDialog"));
  QVBoxLayout* column = dialogBody(this, 760, 520, &header_);
  QWidget* content = header_->parentWidget();
  list_ = new QWidget;
  auto* listColumn = new QVBoxLayout(list_);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(10);
  hint_ = dialogLabel(list_);
  listColumn->addWidget(hint_);
  // The list sits inside the page states, so loading and failure take its place while the header
  // and the foot stay. A retry runs the same load as the opening.
  states_ = new PageStates(list_, {.onRetry = [this] { runDetached(load()); }}, content);
  column->addWidget(states_, 1);

  tail_ = new DialogTail(this, QStringLiteral("reviewKeep"), QStringLiteral("reviewSave"));
  tail_->setContentsMargins(24, 8, 24, 20);
  layout()->addWidget(tail_);
  // Drawn once before the load, so the dialog opens in its loading state and not blank.
  render();
  runDetached(load());
}

// Gives nullptr until the rows are made, and for a variant that is not in the review.
QCheckBox* PriceReviewDialog::tick(const QString& variantId) const {
  for (const Row& row : rows_)
    if (row.variantId == variantId) return row.tick;
  return nullptr;
}

QLineEdit* PriceReviewDialog::priceField(const QString& variantId) const {
  for (const Row& row : rows_)
    if (row.variantId == variantId) return row.price;
  return nullptr;
}

QCoro::Task<> PriceReviewDialog::load() {
  QPointer<PriceReviewDialog> self(this);
  // A QCoro task starts running when it is called, so the model has already moved as far as its
  // first wait. The render below draws that state before the result is awaited.
  QCoro::Task<> loading = model_.load(client_);
  render();
  co_await std::move(loading);
  if (!self) co_return;
  // The rows must exist before render, which fills only the rows it finds.
  makeRows();
  render();
}

void PriceReviewDialog::makeRows() {
  // Rows are made once, from the first review that arrives. A load that failed leaves no review,
  // so a later retry can still make them.
  if (!model_.review() || !rows_.empty()) return;
  auto* listColumn = static_cast<QVBoxLayout*>(list_->layout());
  for (const api::PriceReviewLineDto& line : model_.review()->lines) {
    Row row;
    row.variantId = line.variantId;
    auto* box = new QWidget(list_);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 4, 0, 4);
    row.tick = new QCheckBox(box);
    // Set before the connection below, so the opening tick is not sent back to the model as a
    // change; the price text is handled the same way.
    row.tick->setChecked(model_.ticked(line.variantId));
    h->addWidget(row.tick, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.title = dialogLabel(box);
    row.cost = dialogLabel(box);
    texts->addWidget(row.title);
    texts->addWidget(row.cost);
    h->addLayout(texts, 1);
    auto* priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(2);
    row.priceLabel = dialogLabel(box, false);
    priceColumn->addWidget(row.priceLabel);
    auto* priceRow = new QHBoxLayout;
    row.symbol = dialogLabel(box, false);
    priceRow->addWidget(row.symbol);
    row.price = new QLineEdit(box);
    row.price->setObjectName(QStringLiteral("reviewPrice"));
    row.price->setFixedWidth(150);
    row.price->setValidator(moneyInputValidator());
    row.price->setText(model_.priceText(line.variantId));
    priceRow->addWidget(row.price);
    priceColumn->addLayout(priceRow);
    h->addLayout(priceColumn);
    const QString id = line.variantId;
    // Redraws at once, because the tick decides whether the price field beside it is enabled and
    // whether there is anything to save.
    connect(row.tick, &QCheckBox::toggled, this, [this, id](bool on) {
      model_.setTicked(id, on);
      render();
    });
    connect(row.price, &QLineEdit::textChanged, this, [this, id](const QString& text) {
      if (text == model_.priceText(id)) return;
      model_.setPrice(id, text);
      render();
    });
    listColumn->addWidget(box);
    // Kept in the order of the review's lines, which render uses to find the line of each row.
    rows_.push_back(row);
  }
  listColumn->addStretch(1);
}

QCoro::Task<> PriceReviewDialog::save() {
  QPointer<PriceReviewDialog> self(this);
  // The message of an earlier failed try is taken away before the new one starts.
  problem_.reset();
  render();
  QCoro::Task<PriceReviewModel::Saved> saving = model_.save(client_);
  const PriceReviewModel::Saved saved = co_await std::move(saving);
  if (!self) co_return;
  if (saved.done) {
    showToast(toastOver(this), PriceReviewModel::savedText(t(this), saved.updated), ToastTone::good);
    accept();
    co_return;
  }
  // A save can end neither done nor with a problem; then the dialog is only redrawn and stays
  // open.
  if (saved.problem) problem_ = saved.problem;
  render();
}

void PriceReviewDialog::render() {
  const PosStrings strings = t(this);
  header_->setTitle(strings("sf.po.reviewPrices"));
  header_->setBody({});
  // The order matters: a load problem wins, then a missing review counts as loading, and only then
  // is the content shown.
  if (model_.loadProblem()) {
    states_->setState(PageState::failed, std::make_exception_ptr(*model_.loadProblem()));
  } else if (!model_.review()) {
    states_->setState(PageState::loading);
  } else {
    states_->setState(PageState::content);
  }
  if (model_.review()) {
    hint_->setText(model_.hint(strings));
    setTextStyle(hint_, &TextTheme::bodySmall);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Row& row = rows_[i];
      const api::PriceReviewLineDto& line = model_.review()->lines[i];
      row.title->setText(model_.lineTitle(line));
      setTextStyle(row.title, &TextTheme::titleSmall);
      row.cost->setText(model_.costLine(strings, line));
      setTextStyle(row.cost, &TextTheme::bodySmall);
      setInk(row.cost, line.needsReview ? &AppColors::warn : &AppColors::inkMuted);
      row.symbol->setText(currencySymbol(model_.currency()));
      row.priceLabel->setText(strings("sf.po.newPrice"));
      setTextStyle(row.priceLabel, &TextTheme::bodySmall);
      // Only a ticked line's price can be edited, and nothing can be changed during a save.
      // Unticking greys the field out but leaves its text in place.
      row.price->setEnabled(model_.ticked(row.variantId) && !model_.busy());
      row.tick->setEnabled(!model_.busy());
    }
  }
  tail_->setProblem(problem_);
  tail_->setLabels(strings("sf.po.keepPrices"), model_.changeText(strings));
  if (model_.canSave()) {
    tail_->setAction([this] { return save(); });
  } else if (!tail_->busy()) {
    tail_->setAction({});
  }
}

// ---- return ------------------------------------------------------------------------------------

PurchaseReturnDialog::PurchaseReturnDialog(std::shared_ptr<api::AppPosClient> client, api::PurchaseOrderDetailDto order,
                                           QString currency, QWidget* parent)
    : FormDialog(parent), client_(std::move(client)), model_(std::move(order), std::move(currency), openingStamp()) {
  setObjectName(QStringLiteral("purchaseReturnDialog"));
  useKey(OpeningKey::fixed(model_.key()));
  QVBoxLayout* column = dialogBody(this, 560, 360, &header_);
  QWidget* content = header_->parentWidget();
  for (const api::PurchaseItemDto& item : model_.lines()) {
    // Unlike on receiving, no quantity is filled in: the user says what goes back, and blank lines
    // are not counted as typed.
    PurchaseLineFields f = lineFields(content, column, item, 90, 1);
    const QString id = item.id;
    connect(f.quantity, &QLineEdit::textEdited, this, [this, id](const QString& text) {
      model_.setQuantity(id, text);
      noteTyped();
    });
    QPlainTextEdit* serials = f.serials;
    connect(serials, &QPlainTextEdit::textChanged, this, [this, id, serials] {
      if (serials->toPlainText() == model_.serialsText(id)) return;
      model_.setSerials(id, serials->toPlainText());
      noteTyped();
    });
    lines_.push_back(f);
  }
  column->addStretch(1);
  typed_.addField(QStringLiteral("typed"), Json::object());
  tail_ = new DialogTail(this, QStringLiteral("returnCancel"), QStringLiteral("returnSubmit"));
  tail_->setContentsMargins(24, 8, 24, 20);
  for (const PurchaseLineFields& f : lines_) tail_->triggerOnEnter(f.quantity);
  layout()->addWidget(tail_);
  guardClose(&typed_, tail_);
  render();
}

const PurchaseLineFields* PurchaseReturnDialog::line(const QString& itemId) const {
  for (const PurchaseLineFields& f : lines_)
    if (f.id == itemId) return &f;
  return nullptr;
}

void PurchaseReturnDialog::noteTyped() {
  Json typed = Json::object();
  for (const api::PurchaseItemDto& item : model_.lines()) {
    // Fields start blank here, so any text counts, even "0". Clearing the field removes its entry
    // again.
    if (!model_.quantityText(item.id).isEmpty())
      typed["q" + item.id.toStdString()] = model_.quantityText(item.id).toStdString();
    if (!model_.serialsText(item.id).isEmpty())
      typed["s" + item.id.toStdString()] = model_.serialsText(item.id).toStdString();
  }
  typed_.set(QStringLiteral("typed"), std::move(typed));
  render();
}

QCoro::Task<> PurchaseReturnDialog::submit() {
  QPointer<PurchaseReturnDialog> self(this);
  const api::PurchaseReturnInputDto body = model_.body();
  // With no line to return there is nothing to send. A frozen form goes on regardless, so that its
  // try-again button always leads to a request.
  if (body.lines.empty() && !frozen()) co_return;
  const KeyedRequest made = returnRequest(model_.order().id, body);
  const KeyedWrite write = purchaseWrite(client_);
  model_.setSending(true);
  render();
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self) co_return;
  model_.setSending(false);
  model_.setHeld(frozen());
  if (record) {
    // A key the service had recorded answers no record: there is nothing to tell of it.
    std::optional<api::PurchaseReturnDto> stored;
    try {
      stored = api::PurchaseReturnDto::fromJson(*record);
    } catch (...) {
    }
    model_.setRecord(stored);
    if (model_.record()) showToast(toastOver(this), model_.doneText(t(this)));
    accept();
    co_return;
  }
  render();
}

void PurchaseReturnDialog::render() {
  const PosStrings strings = t(this);
  header_->setTitle(strings("tp.returnTitle", {{QStringLiteral("number"), model_.order().number}}));
  header_->setBody(strings("tp.returnBody"));
  const bool frozen = model_.frozen();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const PurchaseLineFields& f = lines_[i];
    // lines_ was filled from model_.lines() in the constructor, so the same index means the same
    // item.
    const api::PurchaseItemDto& item = model_.lines()[i];
    styleLine(f);
    f.name->setText(item.name);
    f.sub->setText(item.sku + dialogDot() + money(item.unitCost, model_.currency()) + dialogDot() +
                   strings("tp.canGoBack", {{QStringLiteral("count"), ReturnModel::returnable(item)}}));
    // The shared line layout has a caption over the quantity and a hint under the serials; this
    // dialog uses neither.
    f.quantityLabel->setVisible(false);
    f.quantity->setReadOnly(frozen);
    f.serials->setReadOnly(frozen);
    f.serialPart->setVisible(model_.showsSerials(item));
    f.serialLabel->setText(strings("tp.serials"));
    f.serialHint->setVisible(false);
    showSerialError(f, model_.serialsError(strings, item));
  }
  tail_->setLabels(strings("desk.cancel"), FormDialog::frozen() ? strings("form.tryAgain") : strings("tp.return"));
  if (model_.canSubmit()) {
    tail_->setAction([this] { return submit(); });
  } else if (!tail_->busy()) {
    tail_->setAction({});
  }
}

}  // namespace ivrelt

#include "moc_purchase_dialogs.cpp"
