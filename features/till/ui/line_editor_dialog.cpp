/*
 * Edits one bill line in a dialog whose widgets are built once and filled by start() at each
 * opening. Edits to the numbers or serials end in render(), which checks all fields together and
 * refreshes the labels, colours and Apply button; the bill is written only through the till's
 * notifier, by apply() or the remove button. A dialog made ahead has no line until reopen() gives
 * it one. bindOpening() is needed for each opening, because closing drops the owner's callbacks.
 */
#include "features/till/ui/line_editor_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/platform/stall_phase.h"
#include "core/providers.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/kept_dialog.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/sounds.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/bill_panel_model.h"
#include "features/till/model/counter_calls.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/scan_guard.h"
#include "features/till/ui/till_widgets.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Made ahead after the till's first frame, once the quick-product dialog is ready; a part a turn.
constexpr int kEditorAheadPauseMs = 800;
constexpr int kEditorAheadGapMs = 15;
constexpr int kEditorTallest = 720;

// Looks the line up by variant and returns a copy, so a result kept in opened_ stays as it was
// while the bill moves on. None means the variant is not on the bill.
std::optional<CartLine> billLineOf(const TillState& till, const QString& variantId) {
  for (const CartLine& line : till.cart.lines)
    if (line.variantId == variantId) return line;
  return std::nullopt;
}

}  // namespace

// type_ is taken from line_, not from the parameter, which has been moved from by then. This
// relies on line_ being declared before type_ in the class.
LineEditorDialog::LineEditorDialog(ProviderContainer& container, CartLine line, PosContext context, bool adding,
                                   QWidget* parent)
    : Live<QDialog>(parent),
      container_(container),
      line_(std::move(line)),
      context_(std::move(context)),
      adding_(adding),
      type_(line_.discount ? line_.discount->type : DiscountType::amount) {
  const platform::StallPhase phase("till.lineEditor");
  build();
  start();
}

// Builds the widgets but does not call start(): there is no line to read from the bill yet, and
// the fields stay empty until reopen().
LineEditorDialog::LineEditorDialog(ProviderContainer& container, PosContext context, QWidget* parent, Ahead)
    : Live<QDialog>(parent),
      container_(container),
      context_(std::move(context)),
      adding_(false),
      type_(DiscountType::amount) {
  const platform::StallPhase phase("till.lineEditor");
  build();
}

bool LineEditorDialog::buildStep() {
  const platform::StallPhase phase("till.lineEditor");
  const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
  // The height handed on leaves 40 pixels of the available screen free, up to the limit: 700 gives
  // 660, while 1080 would give 1040 and is held at 720. Without a valid screen the limit itself is
  // used.
  return ahead_.step(this, screen.isValid() ? std::min(kEditorTallest, screen.height() - 40) : kEditorTallest);
}

// Lays out everything but the serials' section and leaves most texts to render(), which sets them
// at each opening.
void LineEditorDialog::build() {
  setObjectName(QStringLiteral("lineEditor"));
  setMinimumWidth(420);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(8);
  // Kept so that buildSerials() can insert its section later.
  column_ = column;

  title_ = plainLabel(this);
  title_->setWordWrap(true);
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  costRow_ = new QWidget(this);
  auto* costLayout = new QHBoxLayout(costRow_);
  costLayout->setContentsMargins(0, 0, 0, 0);
  cost_ = plainLabel(costRow_);
  costToggle_ = new QToolButton(costRow_);
  costToggle_->setAutoRaise(true);
  connect(costToggle_, &QToolButton::clicked, this, [this] {
    costShown_ = !costShown_;
    render();
  });
  costLayout->addWidget(cost_);
  costLayout->addWidget(costToggle_);
  costLayout->addStretch(1);
  column->addWidget(costRow_);

  quantityLabel_ = plainLabel(this);
  quantity_ = new QLineEdit(this);
  quantity_->setObjectName(QStringLiteral("lineQuantity"));
  quantity_->setMaxLength(5);
  // Digits only, so no sign or fraction can be typed. Empty text passes, which lets the field be
  // cleared before a new number; checkLine() judges the result.
  quantity_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), quantity_));
  // textEdited fires for the user's typing but not for setText(), so code that fills a field has
  // to call render() itself.
  connect(quantity_, &QLineEdit::textEdited, this, [this] { render(); });
  column->addWidget(quantityLabel_);
  column->addWidget(quantity_);

  discountBox_ = new QWidget(this);
  auto* discountColumn = new QVBoxLayout(discountBox_);
  discountColumn->setContentsMargins(0, 0, 0, 0);
  priceLabel_ = plainLabel(discountBox_);
  price_ = new QLineEdit(discountBox_);
  price_->setObjectName(QStringLiteral("linePrice"));
  price_->setValidator(moneyInput(price_));
  connect(price_, &QLineEdit::textEdited, this, [this] { render(); });
  listPrice_ = plainLabel(discountBox_);
  discountHeading_ = plainLabel(discountBox_);
  auto* discountRow = new QHBoxLayout;
  amountType_ = new QPushButton(discountBox_);
  percentType_ = new QPushButton(discountBox_);
  for (QPushButton* b : {amountType_, percentType_}) {
    b->setCheckable(true);
    // In a dialog, a focused auto-default button takes Enter for itself. Turning that off here and
    // on the other buttons keeps Enter with Apply.
    b->setAutoDefault(false);
    discountRow->addWidget(b);
  }
  // The typed value stays and is read under the new type: 10 changes from an amount of 10 to 10
  // percent.
  connect(amountType_, &QPushButton::clicked, this, [this] {
    type_ = DiscountType::amount;
    render();
  });
  connect(percentType_, &QPushButton::clicked, this, [this] {
    type_ = DiscountType::percent;
    render();
  });
  discount_ = new QLineEdit(discountBox_);
  discount_->setObjectName(QStringLiteral("lineDiscount"));
  discount_->setPlaceholderText(QStringLiteral("0"));
  discount_->setValidator(moneyInput(discount_));
  connect(discount_, &QLineEdit::textEdited, this, [this] { render(); });
  discountRow->addWidget(discount_, 1);
  capped_ = plainLabel(discountBox_);
  capped_->setWordWrap(true);
  discountColumn->addWidget(priceLabel_);
  discountColumn->addWidget(price_);
  discountColumn->addWidget(listPrice_);
  discountColumn->addWidget(discountHeading_);
  discountColumn->addLayout(discountRow);
  discountColumn->addWidget(capped_);
  column->addWidget(discountBox_);

  noteLabel_ = plainLabel(this);
  note_ = new QLineEdit(this);
  note_->setObjectName(QStringLiteral("lineNote"));
  note_->setMaxLength(250);
  column->addWidget(noteLabel_);
  column->addWidget(note_);

  auto* actions = new QHBoxLayout;
  remove_ = new QPushButton(this);
  remove_->setAutoDefault(false);
  setDanger(remove_, true);
  connect(remove_, &QPushButton::clicked, this, guarded([this] {
            // A refused removal keeps the dialog open, and the till is read again after the call
            // so that the message fits its present state.
            if (!container_.notifier(tillProvider).removeLine(line_.variantId)) {
              sayBillRefused(this, container_.read(tillProvider));
              return;
            }
            accept();
          }));
  cancel_ = new QPushButton(this);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  apply_ = new QPushButton(this);
  apply_->setObjectName(QStringLiteral("lineApply"));
  apply_->setDefault(true);
  setUiRole(apply_, UiRole::filledButton);
  connect(apply_, &QPushButton::clicked, this, guarded([this] { apply(); }));
  // finished comes for accept, reject and done alike, so each way of closing ends here. closed_ is
  // emptied before it is called: it runs once, and a callback that opens the editor again can bind
  // a new one without losing it.
  connect(this, &QDialog::finished, this, [this] {
    QObject::disconnect(ownerGone_);
    scanSink_ = {};
    if (std::function<void()> closed = std::exchange(closed_, {})) closed();
  });
  actions->addWidget(remove_);
  actions->addStretch(1);
  actions->addWidget(cancel_);
  actions->addWidget(apply_);
  column->addLayout(actions);

  // A scanner's burst in a number is a scan, not a quantity of thousands; the serial numbers
  // and the note take scanned text as typed.
  for (QLineEdit* number : {quantity_, price_, discount_}) {
    // The guards are installed once per dialog, so the lambda looks up scanSink_ at the time of
    // the scan instead of capturing it. With no sink bound the code is dropped.
    guardFromScans(number, [this](const QString& code) {
      if (scanSink_) scanSink_(code);
    });
  }
}

void LineEditorDialog::reopen(CartLine line, PosContext context, bool adding) {
  const platform::StallPhase phase("till.lineEditor");
  // A loadSerials() still waiting compares its own number with this one and gives up when they
  // differ.
  ++opening_;
  line_ = std::move(line);
  context_ = std::move(context);
  adding_ = adding;
  type_ = line_.discount ? line_.discount->type : DiscountType::amount;
  // Hides the stock picker until this line's own list arrives, as render() shows it only when
  // there is a value.
  inStock_.reset();
  costShown_ = false;
  start();
}

void LineEditorDialog::start() {
  // The bill's line as of now, which apply() later hands to lineToApply() beside the line as it is
  // then, so that changes made in between can be told apart.
  opened_ = billLineOf(container_.read(tillProvider), line_.variantId);
  const LineFields start = lineFieldsOf(line_);
  // fields() returns these for a line that does not track serials, so that they are carried
  // through unchanged.
  startSerials_ = start.serials;
  quantity_->setText(start.quantity);
  price_->setText(start.price);
  discount_->setText(start.discount);
  note_->setText(start.note);
  if (line_.trackSerials) {
    if (serialBox_ == nullptr) buildSerials();
    // As the line came: not an edit that sets the quantity from the count.
    const QSignalBlocker quiet(serials_);
    // With signals on, a line of 5 that came with 3 serials would have its quantity turned to 3 by
    // serialsEdited() before anyone touched it.
    serials_->setPlainText(start.serials);
    filter_->clear();
    chips_->clear();
  }
  // Once built, the section stays for later openings and is only hidden for a line that does not
  // track serials.
  if (serialBox_ != nullptr) serialBox_->setVisible(line_.trackSerials);
  render();
  (line_.trackSerials ? static_cast<QWidget*>(serials_) : quantity_)->setFocus();
  const TillState& till = container_.read(tillProvider);
  // The dialog does not wait for the list, and serials can be typed meanwhile. loadSerials()
  // dereferences registerId without a test, so the condition here must keep covering it.
  if (line_.trackSerials && till.online && till.registerId) runDetached(loadSerials());
}

void LineEditorDialog::bindOpening(QWidget* owner, std::function<void(const QString& code)> scanSink,
                                   std::function<void()> closed) {
  // Without this, the end of an earlier owner would still close the dialog under the new one.
  QObject::disconnect(ownerGone_);
  // Turns null when the owner is destroyed; both wrappers below test it before calling out.
  QPointer<QWidget> alive(owner);
  scanSink_ = [alive, sink = std::move(scanSink)](const QString& code) {
    if (alive && sink) sink(code);
  };
  closed_ = [alive, then = std::move(closed)] {
    if (alive && then) then();
  };
  ownerGone_ = connect(owner, &QObject::destroyed, this, [this] {
    // Nothing is told to a widget on its way out.
    scanSink_ = {};
    closed_ = {};
    // done() emits finished, whose handler would run closed_, so both callbacks have to be emptied
    // first. A kept dialog that is already hidden needs no closing.
    if (isVisible()) done(QDialog::Rejected);
  });
}

void prepareLineEditor(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) return;
  // The timer is tied to the context widget and does not fire if that goes first. The container is
  // captured by reference and has to outlive the wait.
  QTimer::singleShot(kEditorAheadPauseMs, context, [context, &container] {
    QWidget* window = context->window();
    const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
    // With no till context yet there is nothing to build with, and an existing kept editor must
    // not get a twin. In either case openLineEditor() still works, building one on demand if
    // needed.
    if (pos == nullptr || keptOf<LineEditorDialog>(window) != nullptr) return;
    auto* editor = new LineEditorDialog(container, *pos, window, LineEditorDialog::Ahead{});
    stepAhead(
        editor, [editor] { return editor->buildStep(); }, kEditorAheadGapMs);
  });
}

LineEditorDialog* openLineEditor(QWidget* owner, ProviderContainer& container, const CartLine& line,
                                 const PosContext& context, bool adding,
                                 std::function<void(const QString& code)> scanSink, std::function<void()> closed) {
  // The dialog holds a reference to its container, so a kept one is accepted only for the same
  // container.
  const KeptDialog<LineEditorDialog> got = keptDialog<LineEditorDialog>(
      owner->window(), [&](QWidget* window) { return new LineEditorDialog(container, line, context, adding, window); },
      [&](const LineEditorDialog& kept) { return &kept.container() == &container; });
  // A new dialog was already started by its constructor; reopening it as well would fill it twice
  // and could ask for the serials twice.
  if (got.reopened) got.dialog->reopen(line, context, adding);
  got.dialog->bindOpening(owner, std::move(scanSink), std::move(closed));
  // open() returns at once, so the caller learns of the end through `closed`, not from this call.
  got.dialog->open();
  return got.dialog;
}

void LineEditorDialog::buildSerials() {
  // Only an item that tracks its serial numbers has the serials' editor and the stock picker:
  // for any other line they were widgets built for nothing.
  serialBox_ = new QWidget(this);
  auto* serialColumn = new QVBoxLayout(serialBox_);
  serialColumn->setContentsMargins(0, 0, 0, 0);
  serialsLabel_ = plainLabel(serialBox_);
  serials_ = new QPlainTextEdit(serialBox_);
  serials_->setObjectName(QStringLiteral("lineSerials"));
  const int lineHeight = serials_->fontMetrics().lineSpacing();
  // Between two and six lines of text plus 12 pixels: a line spacing of 16 gives 44 to 108.
  serials_->setMinimumHeight(2 * lineHeight + 12);
  serials_->setMaximumHeight(6 * lineHeight + 12);
  // Unlike textEdited, textChanged also fires when code sets the text, so a serial picked from the
  // stock passes through serialsEdited() too.
  connect(serials_, &QPlainTextEdit::textChanged, this, [this] { serialsEdited(); });
  serialsCount_ = plainLabel(serialBox_);
  serialsMismatch_ = plainLabel(serialBox_);
  serialsMismatch_->setWordWrap(true);
  serialColumn->addWidget(serialsLabel_);
  serialColumn->addWidget(serials_);
  serialColumn->addWidget(serialsCount_);
  serialColumn->addWidget(serialsMismatch_);
  stockBox_ = new QWidget(serialBox_);
  auto* stockColumn = new QVBoxLayout(stockBox_);
  stockColumn->setContentsMargins(0, 0, 0, 0);
  auto* stockHeader = new QHBoxLayout;
  stockLabel_ = plainLabel(stockBox_);
  filter_ = new QLineEdit(stockBox_);
  filter_->setObjectName(QStringLiteral("lineSerialFilter"));
  filter_->setMaximumWidth(160);
  connect(filter_, &QLineEdit::textEdited, this, [this] { render(); });
  stockHeader->addWidget(stockLabel_, 1);
  stockHeader->addWidget(filter_);
  stockColumn->addLayout(stockHeader);
  stockNone_ = plainLabel(stockBox_);
  stockColumn->addWidget(stockNone_);
  chips_ = new QListWidget(stockBox_);
  chips_->setObjectName(QStringLiteral("lineSerialChips"));
  chips_->setViewMode(QListView::IconMode);
  chips_->setFlow(QListView::LeftToRight);
  chips_->setWrapping(true);
  chips_->setResizeMode(QListView::Adjust);
  chips_->setMovement(QListView::Static);
  chips_->setSpacing(4);
  chips_->setMaximumHeight(110);
  // What is picked lives in the serials' text alone; render() marks the chips by colour, so the
  // list needs no selection of its own.
  chips_->setSelectionMode(QAbstractItemView::NoSelection);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  chips_->setFont(mono);
  connect(chips_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const PickedSerials picked = pickSerial(serials_->toPlainText(), item->text());
    // This already runs serialsEdited(), which may set the quantity from the count. A quantity
    // given by pickSerial() is written afterwards and so has the last word.
    serials_->setPlainText(picked.text);
    if (picked.quantity) quantity_->setText(QString::number(*picked.quantity));
    render();
  });
  stockColumn->addWidget(chips_);
  serialColumn->addWidget(stockBox_);
  // Places the section right below the quantity: that field is the fourth item, at index 3, so the
  // section goes in at 4, ahead of the discount box.
  column_->insertWidget(column_->indexOf(quantity_) + 1, serialBox_);
}

// trackSerials is tested as well as the pointer, because the hidden section may still hold the
// text of an earlier line that had serials.
LineFields LineEditorDialog::fields() const {
  const QString serials = line_.trackSerials && serials_ != nullptr ? serials_->toPlainText() : startSerials_;
  return LineFields{quantity_->text(), price_->text(), discount_->text(), note_->text(), serials, type_};
}

QCoro::Task<> LineEditorDialog::loadSerials() {
  // The dialog can be destroyed or opened for another line during the wait. The pointer tells the
  // first and the opening number the second; `self` is tested before any member is read.
  QPointer<LineEditorDialog> self(this);
  const int opening = opening_;
  // Copied out, since the till's state may change while the call is on its way.
  const QString registerId = *container_.read(tillProvider).registerId;
  std::vector<api::CounterSerialDto> found;
  try {
    found = co_await serialsInStock(container_, line_.variantId, registerId);
  } catch (const ApiProblem&) {
    // No picker then: serials can still be typed or scanned.
    co_return;
  }
  // Gone, or opened again for another line.
  if (!self || self->opening_ != opening) co_return;
  QStringList serials;
  for (const api::CounterSerialDto& s : found) serials.append(s.serial);
  inStock_ = serials;
  // Every serial gets a chip once; filtering in render() only hides and shows them. start() has
  // emptied the list, so nothing of an earlier line is left among them.
  for (const QString& serial : serials) chips_->addItem(serial);
  render();
}

// The quantity follows the number of serials: a third serial turns 2 into 3. Clearing the text
// leaves the quantity alone rather than setting it to 0, and a quantity typed afterwards stands
// until the serials are next edited.
void LineEditorDialog::serialsEdited() {
  const QStringList pieces = parseSerials(serials_->toPlainText());
  if (!pieces.isEmpty() && quantity_->text() != QString::number(pieces.size()))
    quantity_->setText(QString::number(pieces.size()));
  render();
}

// Checks the fields, then whether the bill takes changes at all, then whether the line can still
// be merged. Each failure returns with the dialog open and the typed values in place.
void LineEditorDialog::apply() {
  const LineFields f = fields();
  if (!checkLine(line_, f, context_).valid) return;
  const TillState& till = container_.read(tillProvider);
  // Asked before the merge so that the cashier hears the bill's own reason first.
  if (billRefusal(till)) {
    sayBillRefused(this, till);
    return;
  }
  // A scan may have changed the line since the editor opened: only the fields changed here go.
  const std::optional<CartLine> line = lineToApply(line_, f, context_, opened_, billLineOf(till, line_.variantId));
  if (!line) {
    Sounds::instance().scanBad();
    showToast(this, t(this)("line.changedUnder"), ToastTone::bad);
    return;
  }
  // The notifier can still refuse, so its answer decides whether the dialog closes; the state is
  // read afresh for the message.
  if (!container_.notifier(tillProvider).putLine(*line)) {
    sayBillRefused(this, container_.read(tillProvider));
    return;
  }
  accept();
}

// Redraws from the fields, the line and the context. It does not write to any input's text, so the
// edit handlers can call it without setting each other off.
void LineEditorDialog::render() {
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  const QString currency = context_.store.currency;
  const LineFields f = fields();
  const LineCheck check = checkLine(line_, f, context_);
  setWindowTitle(line_.name);
  title_->setText(line_.name);

  costRow_->setVisible(context_.isManager());
  // The mask has a fixed length and so tells nothing about the figure. Once shown, a line with no
  // cost price gets a dash instead of an amount.
  cost_->setText(costShown_ ? (line_.costPrice ? money(parseMoney(line_.costPrice), currency) : QStringLiteral("—"))
                            : QStringLiteral("••••"));
  const QString costKey = costShown_ ? QStringLiteral("products.hideCost") : QStringLiteral("products.showCost");
  costToggle_->setIcon(glyphIcon(Glyph::eyeOff, c.inkSoft));
  costToggle_->setToolTip(s(costKey));
  costToggle_->setAccessibleName(s(costKey));

  quantityLabel_->setText(s("line.quantity"));
  if (serialBox_ != nullptr && line_.trackSerials) {
    serialsLabel_->setText(s("line.serials"));
    serials_->setPlaceholderText(s("line.serialsPlaceholder"));
    serialsCount_->setText(s("line.serialsCount", {{QStringLiteral("count"), check.serialCount},
                                                   {QStringLiteral("quantity"), check.quantity}}));
    setToneInk(serialsCount_, Tone::neutral);
    serialsMismatch_->setVisible(check.serialMismatch);
    serialsMismatch_->setText(s("line.serialsMismatch"));
    setToneInk(serialsMismatch_, Tone::bad);
    stockBox_->setVisible(inStock_.has_value());
    if (inStock_) {
      stockLabel_->setText(s("line.serialsAvailable", {{QStringLiteral("count"), int(inStock_->size())}}));
      filter_->setVisible(serialFilterShown(inStock_->size()));
      filter_->setPlaceholderText(s("line.serialsFilter"));
      stockNone_->setVisible(inStock_->isEmpty());
      stockNone_->setText(s("line.serialsNone"));
      chips_->setVisible(!inStock_->isEmpty());
      // Text left in a filter that is not visible must not hide chips, so the full list is used
      // then.
      const QStringList shown = filteredSerials(*inStock_, filter_->isVisible() ? filter_->text() : QString());
      const QStringList picked = parseSerials(f.serials);
      for (int i = 0; i < chips_->count(); ++i) {
        QListWidgetItem* item = chips_->item(i);
        item->setHidden(!shown.contains(item->text()));
        // Read from the serials' text, so a serial that was typed or scanned marks its chip just
        // as a clicked one does.
        const bool selected = picked.contains(item->text());
        item->setBackground(selected ? c.brandTint : c.surfaceAlt);
        item->setForeground(selected ? c.brandInk : c.ink);
      }
    }
  }

  // The box holds the price as well as the discount. When it is hidden, both fields still carry
  // the values start() put there, and fields() hands those on.
  discountBox_->setVisible(context_.canDiscount());
  priceLabel_->setText(s("line.price"));
  listPrice_->setText(s("line.list") + QStringLiteral(": ") + money(line_.listPrice, currency));
  setToneInk(listPrice_, Tone::neutral);
  discountHeading_->setText(s("line.discount"));
  amountType_->setText(s("line.amount"));
  percentType_->setText(s("line.percent"));
  amountType_->setChecked(type_ == DiscountType::amount);
  percentType_->setChecked(type_ == DiscountType::percent);
  capped_->setVisible(check.overCap);
  if (check.cap) capped_->setText(s("line.capped", {{QStringLiteral("cap"), *check.cap}}));
  setToneInk(capped_, Tone::bad);

  noteLabel_->setText(s("line.note"));
  note_->setPlaceholderText(s("line.notePlaceholder"));
  // A line being added is not on the bill yet, so there is nothing to remove.
  remove_->setVisible(!adding_);
  remove_->setText(buttonLabel(s("line.removeLine")));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  apply_->setText(buttonLabel(s("line.apply")));
  // Enter does nothing while the default button is disabled, so this holds back the keyboard as
  // well as the mouse.
  apply_->setEnabled(check.valid);
}

}  // namespace ivrelt

#include "moc_line_editor_dialog.cpp"
