/*
 * Finds an earlier sale, lets the cashier mark what comes back from it, and hands the result to
 * the till as an exchange. One dialog holds two views, search and return, and which one shows
 * depends only on whether the form holds a sale. Input goes into the form or the lookup object,
 * and render() then redraws the widgets from those two. A loaded sale must get its line rows from
 * makeLines() before render() can fill them. Closing by any path ends in finish(), which releases
 * the coroutine waiting in showExchangeDialog().
 */
#include "features/sell/ui/exchange_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/till/public/till_controller.h"
#include "features/till/public/till_widgets.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The body height is a ceiling passed to the frame, while the width is fixed: the frame is asked
// for 540 + 48 = 588.
constexpr int kExchangeBodyHeight = 600;
constexpr int kExchangeContentWidth = 540;

// Plain text keeps product names and other data from being read as markup, and letting the mouse
// through leaves clicks to the widget beneath. Pass wrap = false for amounts and counts, which
// must stay on one line.
QLabel* exchangeLabel(QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Read once per opening and then kept in the dialog. A context that is reloading still gives its
// previous value; with none at all the currency falls back to BDT.
QString exchangeCurrency(ProviderContainer& container) {
  const PosContext* context = container.read(posContextProvider).valueOrPrevious();
  return context ? context->store.currency : QStringLiteral("BDT");
}

// Shared by the result rows and the return view's heading, so a sale reads the same before and
// after it is picked. The total arrives as text and is parsed before formatting.
QString exchangeHeading(const QString& number, const QString& grandTotal, const QString& currency) {
  return number + QStringLiteral(" · ") + formatMoney(parseMoney(grandTotal), currency);
}

// One sale found: number and total, customer and time; a tap loads it.
class ExchangeSaleRow : public SearchResultRow {
 public:
  explicit ExchangeSaleRow(QWidget* parent) : SearchResultRow(QStringLiteral("exchangeSaleRow"), parent) {}
  // Can be called again on the same row: the id and both texts are replaced together, so a click
  // loads the sale the row shows.
  void present(const api::SaleListItemDto& sale, const QString& currency) {
    saleId_ = sale.id;
    QStringList parts;
    // A missing or empty name falls back to the phone, and if that is empty too the second line
    // holds only the time. The name is dereferenced only once it is known to be present and not
    // empty.
    const QString who =
        sale.customerName.value_or(QString()).isEmpty() ? sale.phone.value_or(QString()) : *sale.customerName;
    if (!who.isEmpty()) parts << who;
    parts << shortDateTime(parseInstant(sale.placedAt).value_or(Instant::nowUtc()));
    setTexts(exchangeHeading(sale.orderNumber, sale.grandTotal, currency), parts.join(QStringLiteral(" · ")));
  }
  const QString& saleId() const { return saleId_; }

 private:
  QString saleId_;
};

}  // namespace

// Without a context there is no window to open on, so it completes at once. Otherwise it completes
// on the dialog's answered signal, whose value is dropped: callers learn that the dialog closed,
// not whether an exchange began.
QCoro::Task<> showExchangeDialog(QWidget* context, ProviderContainer& container, std::optional<QString> search) {
  if (context == nullptr) co_return;
  // Outlives the dialog, so that a dialog taken down with its window still answers.
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog =
      new ExchangeDialog(context->window(), container, exchangeCurrency(container), std::move(search), answer.get());
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

// Builds both views up front, connects them, and leaves texts and visibility to render().
// commands_ has to be declared before form_ in the class, because form_ is initialised from it.
ExchangeDialog::ExchangeDialog(QWidget* parent, ProviderContainer& container, QString currency,
                               std::optional<QString> search, DialogAnswer* answer)
    : Live<QDialog>(parent),
      currency_(std::move(currency)),
      answer_(answer),
      commands_(new ExchangeLookup(container.read(posApiProvider), container.notifier(tillProvider), this)),
      form_(commands_->form()) {
  setObjectName(QStringLiteral("exchangeDialog"));
  // Each opening gets a new dialog that goes away on closing, so line rows and the answered flag
  // never carry over to another sale.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  frame_ = new ScrollDialogFrame(
      this, {.width = kExchangeContentWidth + 48, .spacing = 8, .maxBodyHeight = kExchangeBodyHeight});
  QWidget* content = frame_->body();
  QVBoxLayout* column = frame_->bodyColumn();

  // ---- the search view ----
  lookup_ = new SearchListFrame({}, content);
  query_ = lookup_->field();
  query_->setObjectName(QStringLiteral("exchangeQuery"));
  query_->setText(search.value_or(QString()));
  find_ = new QPushButton(lookup_);
  find_->setObjectName(QStringLiteral("exchangeFind"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
  // would then also click one of them. Enter is handled by the returnPressed connections instead.
  find_->setAutoDefault(false);
  setUiRole(find_, UiRole::filledButton);
  lookup_->addBesideField(find_);
  lookup_->messageLine()->setObjectName(QStringLiteral("exchangeNoSale"));
  lookup_->problemLine()->setObjectName(QStringLiteral("exchangeProblem"));
  sales_ = lookup_->rows();
  column->addWidget(lookup_);

  // ---- the return view ----
  returnPart_ = new QWidget(content);
  auto* back = new QVBoxLayout(returnPart_);
  back->setContentsMargins(0, 0, 0, 0);
  back->setSpacing(8);
  heading_ = exchangeLabel(returnPart_);
  heading_->setObjectName(QStringLiteral("exchangeHeading"));
  pickLabel_ = exchangeLabel(returnPart_);
  back->addWidget(heading_);
  back->addWidget(pickLabel_);
  linesColumn_ = new QVBoxLayout;
  linesColumn_->setSpacing(0);
  back->addLayout(linesColumn_);
  restock_ = new QCheckBox(returnPart_);
  restock_->setObjectName(QStringLiteral("exchangeRestock"));
  // Set before the toggled signal is connected, so taking over the form's starting value does not
  // count as a change by the cashier.
  restock_->setChecked(form_.restock());
  restockHint_ = exchangeLabel(returnPart_);
  restockHint_->setContentsMargins(26, 0, 0, 0);
  back->addWidget(restock_);
  back->addWidget(restockHint_);
  reasonCaption_ = exchangeLabel(returnPart_);
  reason_ = new QLineEdit(returnPart_);
  reason_->setObjectName(QStringLiteral("exchangeReason"));
  // The same limit is shown by the counter under the field, so the two must use one constant.
  reason_->setMaxLength(kExchangeReasonLength);
  reasonCount_ = exchangeLabel(returnPart_);
  reasonCount_->setAlignment(Qt::AlignRight);
  back->addWidget(reasonCaption_);
  back->addWidget(reason_);
  back->addWidget(reasonCount_);
  auto* creditRow = new QHBoxLayout;
  creditLabel_ = exchangeLabel(returnPart_);
  credit_ = exchangeLabel(returnPart_, false);
  credit_->setObjectName(QStringLiteral("exchangeCredit"));
  credit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  creditRow->addWidget(creditLabel_, 1);
  creditRow->addWidget(credit_);
  back->addLayout(creditRow);
  column->addWidget(returnPart_);

  // Takes up spare height, keeping whichever view is visible at the top of the body.
  column->addStretch(1);

  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("exchangeCancel"));
  cancel_->setAutoDefault(false);
  setUiRole(cancel_, UiRole::textButton);
  start_ = new QPushButton(this);
  start_->setObjectName(QStringLiteral("exchangeStart"));
  start_->setAutoDefault(false);
  setUiRole(start_, UiRole::filledButton);
  frame_->addButton(cancel_);
  frame_->addButton(start_);

  connect(query_, &QLineEdit::returnPressed, this, guarded([this] { return this->search(); }));
  connect(find_, &QPushButton::clicked, this, guarded([this] { return this->search(); }));
  // Both this and the reason handler store the value first and render after, since the start
  // button and the reason counter are redrawn from what is stored.
  connect(restock_, &QCheckBox::toggled, this, guarded([this](bool on) {
            form_.setRestock(on);
            render();
          }));
  connect(reason_, &QLineEdit::textChanged, this, guarded([this](const QString& text) {
            form_.setReason(text);
            render();
          }));
  connect(reason_, &QLineEdit::returnPressed, this, guarded([this] { start(); }));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(start_, &QPushButton::clicked, this, guarded([this] { start(); }));
  // Covers accept, reject and Escape, which all emit finished. A dialog destroyed without
  // finishing is covered by the destructor.
  connect(this, &QDialog::finished, this, [this] { finish(); });
  connect(commands_, &ExchangeLookup::changed, this, [this] { render(); });
  // The order matters: makeLines() creates the widgets that render() fills, and render() makes the
  // return view visible before the reason field takes the focus.
  connect(commands_, &ExchangeLookup::saleLoaded, this, guarded([this] {
            makeLines();
            render();
            reason_->setFocus(Qt::OtherFocusReason);
          }));

  render();
  query_->setFocus(Qt::OtherFocusReason);
  // A constructor cannot await, so a search text given by the caller is looked up detached. An
  // empty or blank text starts nothing and leaves the field ready for typing.
  if (!query_->text().trimmed().isEmpty()) runDetached(this->search());
}

ExchangeDialog::~ExchangeDialog() { finish(); }

// Reached from both the finished signal and the destructor, so the flag makes sure the answer is
// sent once. The value is false even after a started exchange, because the waiting coroutine
// ignores it.
void ExchangeDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(false);
}

int ExchangeDialog::saleRowCount() const { return static_cast<int>(sales_->count()); }

QPushButton* ExchangeDialog::saleRowAt(int index) const { return qobject_cast<QPushButton*>(sales_->rowAt(index)); }

// isHidden() looks at the line's own state, not its parents', so the result does not depend on the
// dialog being on screen.
QString ExchangeDialog::noSaleText() const {
  const QLabel* line = lookup_->messageLine();
  return line->isHidden() ? QString() : line->text();
}

QString ExchangeDialog::problemText() const {
  const QLabel* line = lookup_->problemLine();
  return line->isHidden() ? QString() : line->text();
}

QString ExchangeDialog::creditText() const { return credit_->text(); }

QToolButton* ExchangeDialog::lessButton(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return row.less;
  }
  return nullptr;
}

QToolButton* ExchangeDialog::moreButton(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return row.more;
  }
  return nullptr;
}

// Empty for an unknown line and also for a line returned by count, which has no chips.
QList<QPushButton*> ExchangeDialog::chips(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return QList<QPushButton*>(row.chips.begin(), row.chips.end());
  }
  return {};
}

// Returns nothing to the caller: results and problems stay in commands_, and render() reads them
// from there when its changed signal fires.
QCoro::Task<> ExchangeDialog::search() { co_await commands_->search(query_->text()); }

// Builds one row per form line, in the form's order, because renderParts() pairs rows and lines by
// index. Rows are only appended, so this relies on one sale being loaded per dialog. Texts that
// depend on language or state are left to render().
void ExchangeDialog::makeLines() {
  for (const ExchangeForm::Line& line : form_.lines()) {
    LineRow row;
    row.id = line.line.id;
    row.serials = line.serials;
    auto* box = new QWidget(returnPart_);
    auto* lineColumn = new QVBoxLayout(box);
    lineColumn->setContentsMargins(0, 4, 0, 4);
    lineColumn->setSpacing(2);
    row.name = new ElidedLabel(line.line.name, box);
    // The handlers below capture this copy, since the loop's line and row are gone by the time a
    // button is clicked.
    const QString id = line.line.id;
    // Lines with serials are returned piece by piece through chips; the others get a minus, a
    // count and a plus.
    if (!row.serials.isEmpty()) {
      lineColumn->addWidget(row.name);
      row.hint = exchangeLabel(box);
      lineColumn->addWidget(row.hint);
      lineColumn->addSpacing(4);
      // Wide enough for a full IMEI after the "S/N" label.
      auto* chips = new WrapGrid([](int width) { return std::max(1, width / 230); }, 6, box);
      for (const QString& serial : row.serials) {
        auto* chip = new QPushButton(box);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setObjectName(QStringLiteral("exchangeSerialChip"));
        connect(chip, &QPushButton::toggled, this, guarded([this, id, serial] {
                  // renderParts() sets the checked state itself, which also emits toggled. Without
                  // this check a redraw would toggle the serial in the form again and call
                  // render() from inside itself.
                  if (filling_) return;
                  form_.toggleSerial(id, serial);
                  render();
                }));
        chips->addWidget(chip);
        // Chips are kept in the order of row.serials, which renderParts() uses to find the serial
        // for each chip.
        row.chips.push_back(chip);
      }
      lineColumn->addWidget(chips);
    } else {
      auto* counter = new QHBoxLayout;
      counter->setSpacing(6);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      texts->addWidget(row.name);
      row.hint = exchangeLabel(box);
      texts->addWidget(row.hint);
      counter->addLayout(texts, 1);
      row.less = new QToolButton(box);
      row.less->setObjectName(QStringLiteral("exchangeLess"));
      row.less->setText(QString(QChar(0x2212)));
      row.less->setToolTip(QString(QChar(0x2212)));
      row.count = exchangeLabel(box, false);
      // A fixed width keeps the two buttons from shifting when the count gains a digit.
      row.count->setFixedWidth(28);
      row.count->setAlignment(Qt::AlignCenter);
      row.more = new QToolButton(box);
      row.more->setObjectName(QStringLiteral("exchangeMore"));
      row.more->setText(QStringLiteral("+"));
      row.more->setToolTip(QStringLiteral("+"));
      connect(row.less, &QToolButton::clicked, this, guarded([this, id] {
                form_.less(id);
                render();
              }));
      connect(row.more, &QToolButton::clicked, this, guarded([this, id] {
                form_.more(id);
                render();
              }));
      counter->addWidget(row.less);
      counter->addWidget(row.count);
      counter->addWidget(row.more);
      lineColumn->addLayout(counter);
    }
    linesColumn_->addWidget(box);
    lines_.push_back(row);
  }
}

void ExchangeDialog::start() {
  // The till refuses while an addition to a sale is open, and while the bill is frozen; the dialog
  // then stays and says why.
  if (commands_->start()) {
    // Closing goes through finished to finish(), so nothing has to be answered here.
    accept();
    return;
  }
  sayBillRefused(this, commands_->till().state());
}

// The refit comes last because switching views or changing a text can alter the height the body
// needs.
void ExchangeDialog::render() {
  renderParts();
  frame_->fitSoon();
}

// Redraws everything from form_ and commands_ and keeps no state of its own, so it can run after
// any change. While no sale is chosen it stops after the search view.
void ExchangeDialog::renderParts() {
  const PosStrings strings = t(this);
  frame_->setTitle(strings("exchange.title"));
  cancel_->setText(buttonLabel(strings("desk.cancel")));
  start_->setText(buttonLabel(strings("exchange.start")));

  const bool chosen = form_.sale().has_value();
  lookup_->setVisible(!chosen);
  returnPart_->setVisible(chosen);
  start_->setVisible(chosen);
  start_->setEnabled(form_.canStart());
  // A problem is one of finding or loading a sale, so it shows with the search.
  const std::optional<ApiProblem>& problem = commands_->problem();
  lookup_->setProblem(problem ? describeProblem(strings, *problem) : QString());

  if (!chosen) {
    lookup_->setCaption(strings("exchange.find"));
    lookup_->setHint(strings("exchange.findHint"));
    find_->setText(buttonLabel(strings("exchange.search")));
    find_->setEnabled(!commands_->searching());
    const std::optional<std::vector<api::SaleListItemDto>>& results = commands_->results();
    // No results yet means no search has been answered, so nothing is said; an answered search
    // with an empty list shows the "no sale" line.
    lookup_->setMessage(results.has_value() && results->empty() ? strings("exchange.noSale") : QString());
    const std::vector<api::SaleListItemDto> found = results.value_or(std::vector<api::SaleListItemDto>{});
    QStringList keys;
    for (const api::SaleListItemDto& sale : found) keys << sale.id;
    // Rows are keyed by sale id. The first function makes and connects a row, the second fills it,
    // so the click handler asks the row for its id at click time instead of capturing one.
    sales_->sync<ExchangeSaleRow>(
        keys,
        [this](const QString&) {
          auto* row = new ExchangeSaleRow(sales_);
          connect(row, &QPushButton::clicked, this, guarded([this, row] { return commands_->pick(row->saleId()); }));
          return row;
        },
        [&](ExchangeSaleRow* row, qsizetype i) { row->present(found[static_cast<std::size_t>(i)], currency_); });
    // Everything below dereferences the form's sale, which is empty on this path.
    return;
  }

  const api::SaleDetailDto& sale = *form_.sale();
  heading_->setText(exchangeHeading(sale.orderNumber, sale.grandTotal, currency_));
  setTextStyle(heading_, &TextTheme::titleMedium);
  pickLabel_->setText(strings("exchange.pick"));
  setTextStyle(pickLabel_, &TextTheme::labelMedium);
  setInk(pickLabel_, &AppColors::inkMuted);
  // Silences the chip handlers while setChecked() below copies the form's picks into the chips; it
  // must be cleared again after the loop or clicks on chips would be ignored.
  filling_ = true;
  const std::vector<ExchangeForm::Line> lines = form_.lines();
  // Bounded by both lists, so a render that comes after the sale is set but before makeLines() has
  // run finds no rows and skips the loop.
  for (std::size_t i = 0; i < lines_.size() && i < lines.size(); ++i) {
    LineRow& row = lines_[i];
    const ExchangeForm::Line& line = lines[i];
    setTextStyle(row.hint, &TextTheme::bodySmall);
    setInk(row.hint, &AppColors::inkMuted);
    // Only lines with serials have chips. The other branch uses the count label and the two
    // buttons, which makeLines() creates only for lines without serials.
    if (!row.chips.empty()) {
      row.hint->setText(strings("ret.serialsHint"));
      const QStringList picked = form_.picks(row.id);
      for (std::size_t c = 0; c < row.chips.size(); ++c) {
        const QString& serial = row.serials[static_cast<qsizetype>(c)];
        row.chips[c]->setText(strings("receipt.serial") + QLatin1Char(' ') + serial);
        // The form decides which chips are on, and the filled or outlined role follows it, so look
        // and checked state cannot disagree after a redraw.
        const bool on = picked.contains(serial);
        row.chips[c]->setChecked(on);
        setUiRole(row.chips[c], on ? UiRole::filledButton : UiRole::outlinedButton);
      }
    } else {
      row.hint->setText(strings("exchange.canReturn", {{QStringLiteral("count"), QString::number(line.line.left)}}) +
                        QStringLiteral(" · ") + money(line.line.each, currency_) + QLatin1Char(' ') +
                        strings("bill.each"));
      row.count->setText(QString::number(line.count));
      // The limits live in the form; the buttons are merely enabled to match, for example going
      // grey once the form allows no more of the line.
      row.less->setEnabled(form_.canLess(row.id));
      row.more->setEnabled(form_.canMore(row.id));
    }
  }
  filling_ = false;
  restock_->setText(strings("exchange.restock"));
  restockHint_->setText(strings("exchange.restockHint"));
  setTextStyle(restockHint_, &TextTheme::bodySmall);
  setInk(restockHint_, &AppColors::inkMuted);
  reasonCaption_->setText(strings("exchange.reason"));
  setTextStyle(reasonCaption_, &TextTheme::labelMedium);
  reason_->setPlaceholderText(strings("exchange.reasonPlaceholder"));
  // Shows used against allowed, so 12 typed characters read as 12/ followed by the limit.
  // QString's size and the field's maximum length both count UTF-16 units, so the counter reaches
  // the limit just as typing stops.
  reasonCount_->setText(QStringLiteral("%1/%2").arg(reason_->text().size()).arg(kExchangeReasonLength));
  setTextStyle(reasonCount_, &TextTheme::labelSmall);
  setInk(reasonCount_, &AppColors::inkMuted);
  creditLabel_->setText(strings("exchange.credit"));
  // Asked from the form on each redraw instead of being tracked here, so it follows every change
  // to the picks and counts.
  credit_->setText(money(form_.credit(), currency_));
  setTextStyle(credit_, &TextTheme::titleMedium);
  setInk(credit_, &AppColors::good);
}

}  // namespace ivrelt

#include "moc_exchange_dialog.cpp"
