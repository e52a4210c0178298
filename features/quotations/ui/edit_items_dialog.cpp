/*
 * Shows the modal dialog that edits a quotation's lines. The edit model owns the draft lines,
 * search results, problem and save; the dialog forwards typing, row clicks and the save to it, and
 * the model calls back into render(), which rewrites the widgets from its state. Rows identify
 * themselves by variant id, not by position. Closing the dialog by any route ends in finish(),
 * which wakes the waiting showEditItems() once, and the updated quotation travels through a shared
 * result that outlives the dialog.
 */
#include "features/quotations/ui/edit_items_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <utility>

#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/problem_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

namespace {

// Plain text keeps product names and server messages from being read as markup, which QLabel would
// otherwise detect and render.
QLabel* editItemsLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QToolButton* editItemsButton(QWidget* parent, const QString& text, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setFixedSize(32, 32);
  button->setAutoRaise(true);
  return button;
}

// One draft line with its buttons. The step callback gets -1 or +1 for a change of quantity, while
// 0 is the remove button's signal and not a change by nothing.
class EditItemsLineRow : public QWidget {
 public:
  EditItemsLineRow(QWidget* parent, std::function<void(const QString&, int)> step) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new ElidedLabel({}, this);
    sub_ = editItemsLabel(this);
    texts->addWidget(name_);
    texts->addWidget(sub_);
    row->addLayout(texts, 1);
    less_ = editItemsButton(this, QStringLiteral("\u2212"), "quoteLess");
    quantity_ = editItemsLabel(this);
    quantity_->setFixedWidth(32);
    quantity_->setAlignment(Qt::AlignCenter);
    more_ = editItemsButton(this, QStringLiteral("+"), "quoteMore");
    remove_ = editItemsButton(this, QStringLiteral("\U0001F5D1"), "quoteRemove");
    row->addWidget(less_);
    row->addWidget(quantity_);
    row->addWidget(more_);
    row->addWidget(remove_);
    // The handlers read variantId_ at the click, not at construction, so a row that set() has
    // since pointed at another line reports the line it now shows.
    connect(less_, &QToolButton::clicked, this, [this, step] { step(variantId_, -1); });
    connect(more_, &QToolButton::clicked, this, [this, step] { step(variantId_, +1); });
    connect(remove_, &QToolButton::clicked, this, [this, step] { step(variantId_, 0); });
  }

  void set(const PosStrings& strings, const DraftLine& line, const QString& currency) {
    variantId_ = line.variantId;
    name_->setFullText(line.name);
    sub_->setText(draftLineSub(strings, line, currency));
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    quantity_->setText(QString::number(line.quantity));
    less_->setToolTip(strings("quote.less"));
    more_->setToolTip(strings("quote.moreOne"));
    remove_->setToolTip(strings("quote.remove"));
    setInk(remove_, &AppColors::bad);
  }

 private:
  QString variantId_;
  ElidedLabel* name_;
  QLabel* sub_;
  QToolButton* less_;
  QLabel* quantity_;
  QToolButton* more_;
  QToolButton* remove_;
};

// One search result, clickable as a whole. Like the line row it reports its current variant id,
// and the dialog's model finds the product behind it.
class EditItemsResultRow : public QFrame {
 public:
  EditItemsResultRow(QWidget* parent, std::function<void(const QString&)> pick)
      : QFrame(parent), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("quoteResult"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    plus_ = editItemsLabel(this);
    plus_->setText(QStringLiteral("+"));
    row->addWidget(plus_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    name_ = new ElidedLabel({}, this);
    sub_ = editItemsLabel(this);
    texts->addWidget(name_);
    texts->addWidget(sub_);
    row->addLayout(texts, 1);
    price_ = editItemsLabel(this);
    price_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(price_);
  }

  void set(const PosStrings& strings, const api::CounterItemDto& item, const QString& currency) {
    variantId_ = item.variantId;
    name_->setFullText(item.name);
    sub_->setText(productResultSub(strings, item));
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    setInk(plus_, &AppColors::brand);
    price_->setText(money(item.price, currency));
  }

 protected:
  // A pick needs the left button released inside the row: pressing here and dragging off before
  // letting go picks nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) pick_(variantId_);
  }

 private:
  std::function<void(const QString&)> pick_;
  QString variantId_;
  QLabel* plus_;
  ElidedLabel* name_;
  QLabel* sub_;
  QLabel* price_;
};

}  // namespace

// Opens the dialog without blocking and waits for its answer. The answer object lives in this
// coroutine's frame, while the dialog deletes itself on close; the result is shared between them
// so it can still be read after that. None means there was no context widget or the dialog closed
// without a successful save.
QCoro::Task<std::optional<api::QuotationDto>> showEditItems(QWidget* context, ProviderContainer& container,
                                                            api::QuotationDto quotation) {
  if (context == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::QuotationDto>>();
  auto* dialog = new EditItemsDialog(context->window(), container, std::move(quotation), answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::QuotationDto>(*result);
}

// The edit model gets render() as its change callback, so it must not call it before the widgets
// below exist; the closing render() fills them for the first time.
EditItemsDialog::EditItemsDialog(QWidget* parent, ProviderContainer& container, api::QuotationDto quotation,
                                 DialogAnswer* answer, std::shared_ptr<std::optional<api::QuotationDto>> result)
    : Live<QDialog>(parent),
      container_(container),
      answer_(answer),
      result_(std::move(result)),
      edit_(std::move(quotation), container.read(posApiProvider), container.read(screenSchedulerProvider),
            [this] { render(); }) {
  setObjectName(QStringLiteral("editItemsDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(620);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 12);
  column->setSpacing(10);
  title_ = editItemsLabel(content);
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  hint_ = editItemsLabel(content);
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  error_ = editItemsLabel(content);
  error_->setObjectName(QStringLiteral("editItemsError"));
  error_->setWordWrap(true);
  column->addWidget(error_);
  noItems_ = editItemsLabel(content);
  noItems_->setAlignment(Qt::AlignCenter);
  column->addWidget(noItems_);
  lineRows_ = new RowList(content);
  column->addWidget(lineRows_);
  productCaption_ = editItemsLabel(content);
  column->addWidget(productCaption_);
  product_ = new QLineEdit(content);
  product_->setObjectName(QStringLiteral("editItemsProduct"));
  product_->setClearButtonEnabled(true);
  column->addWidget(product_);
  resultRows_ = new RowList(content);
  column->addWidget(resultRows_);
  column->addStretch(1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With neither the viewport nor the content painting a background, the dialog's own shows
  // through.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  scroll->setMinimumHeight(420);
  outer->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(24, 8, 24, 20);
  buttons->addStretch(1);
  discard_ = new QPushButton(this);
  discard_->setObjectName(QStringLiteral("editItemsDiscard"));
  // Push buttons in a dialog are auto-default unless told otherwise, so Enter in the product field
  // would click one of them and discard or save the edit.
  discard_->setAutoDefault(false);
  setUiRole(discard_, UiRole::textButton);
  save_ = new BusyButton(QString(), {}, {}, {}, this);
  save_->setObjectName(QStringLiteral("editItemsSave"));
  save_->setAutoDefault(false);
  setUiRole(save_, UiRole::filledButton);
  buttons->addWidget(discard_);
  buttons->addWidget(save_);
  outer->addLayout(buttons);

  connect(discard_, &QPushButton::clicked, this, &QDialog::reject);
  // QDialog emits finished for accept and reject alike, so this one connection covers saving,
  // discarding and Escape.
  connect(this, &QDialog::finished, this, [this] { finish(); });
  // The register is looked up on each change of text, so a search follows the till if its register
  // changes while the dialog is open.
  connect(product_, &QLineEdit::textChanged, this, [this](const QString& text) { edit_.typed(text, registerId()); });
  render();
}

EditItemsDialog::~EditItemsDialog() { finish(); }

// Runs from the finished signal and again from the destructor, which covers a dialog destroyed
// without being closed. The flag lets only the first call answer, and the guarded pointer skips an
// answer object that is already gone.
void EditItemsDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(result_->has_value());
}

// Asks isHidden() rather than isVisible(), since a label counts as invisible whenever its dialog
// is not on screen, even with a problem set.
QString EditItemsDialog::problemText() const { return error_->isHidden() ? QString() : error_->text(); }

bool EditItemsDialog::showsNoItems() const { return !noItems_->isHidden(); }

// Prefers the till's own register, then the first active one of the POS context, using its
// previous value if need be. With none, typing only clears the results.
std::optional<QString> EditItemsDialog::registerId() const {
  const TillState& till = container_.read(tillProvider);
  if (till.registerId) return till.registerId;
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) return std::nullopt;
  const std::vector<api::PosRegisterDto> active = pos->activeRegisters();
  if (active.empty()) return std::nullopt;
  return active.front().id;
}

void EditItemsDialog::setQuantity(std::size_t index, std::int64_t quantity) { edit_.setQuantity(index, quantity); }

void EditItemsDialog::add(const api::CounterItemDto& item) { edit_.add(item); }

QCoro::Task<> EditItemsDialog::save() {
  // The dialog may be deleted while the request runs, so members are touched after the wait only
  // if this pointer still holds. Without an updated quotation the dialog stays open with its
  // draft.
  QPointer<EditItemsDialog> self(this);
  QCoro::Task<std::optional<api::QuotationDto>> saving = edit_.save(container_.read(quotationClockProvider)());
  std::optional<api::QuotationDto> updated = co_await std::move(saving);
  if (!self || !updated) co_return;
  *result_ = std::move(updated);
  // Must come after the result is stored: accept() emits finished, and finish() reads the result
  // to tell the waiter whether there is one.
  accept();
}

// Safe to repeat at any time, as it derives every text and visibility from the edit model and
// keeps no state of its own.
void EditItemsDialog::render() {
  const PosStrings strings = t(this);
  const QString& currency = edit_.quotation().currency;
  const std::vector<DraftLine>& lines = edit_.lines();
  const std::vector<api::CounterItemDto>& results = edit_.results();
  const std::optional<ApiProblem>& problem = edit_.problem();
  title_->setText(strings("quote.editItems") + QStringLiteral(" \u00b7 ") + edit_.quotation().number);
  hint_->setText(strings("quote.editHint"));
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  error_->setText(problem ? describeProblem(strings, *problem) : QString());
  error_->setVisible(problem.has_value());
  setInk(error_, &AppColors::bad);
  noItems_->setText(strings("quote.noItems"));
  noItems_->setVisible(lines.empty());

  QStringList lineKeys;
  // Keys follow the order of the lines, so the index sync passes back for a key also finds its
  // line.
  for (const DraftLine& line : lines) lineKeys << line.variantId;
  // The rows keep this callback after render() returns, so it captures the dialog and no locals.
  // The row update below captures locals by reference and therefore relies on sync running it
  // before returning.
  auto step = [this](const QString& variantId, int delta) { edit_.step(variantId, delta); };
  lineRows_->sync<EditItemsLineRow>(
      lineKeys, [this, step](const QString&) { return new EditItemsLineRow(lineRows_, step); },
      [&](EditItemsLineRow* row, qsizetype i) { row->set(strings, lines[static_cast<std::size_t>(i)], currency); });

  productCaption_->setText(strings("quote.addProduct"));
  product_->setPlaceholderText(strings("quote.addProductHint"));
  QStringList resultKeys;
  for (const api::CounterItemDto& item : results) resultKeys << item.variantId;
  auto pick = [this](const QString& variantId) { edit_.pick(variantId); };
  resultRows_->sync<EditItemsResultRow>(
      resultKeys, [this, pick](const QString&) { return new EditItemsResultRow(resultRows_, pick); },
      [&](EditItemsResultRow* row, qsizetype i) { row->set(strings, results[static_cast<std::size_t>(i)], currency); });

  discard_->setText(buttonLabel(strings("quote.discard")));
  save_->setLabel(strings("quote.saveChanges"));
  // Decided anew on each render: the button gets an empty action while the model cannot save, and
  // one that starts save() once it can.
  save_->setAction(edit_.canSave() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

}  // namespace ivrelt

#include "moc_edit_items_dialog.cpp"
