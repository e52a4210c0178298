/*
 * Builds the dialog in which a cashier picks what comes back from a sale, and sends the return.
 * The constructor creates the widgets once; after that each handler changes draft_ and calls
 * render(), which writes the draft back into the widgets, so the draft is the one source of what
 * is shown and sent. typed_ holds the picks and the reason beside it, for the reason's row and the
 * guard on closing. submit() sends the draft, renders the outcome and closes the sheet only when a
 * record came back.
 */
#include "features/sales/ui/return_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/form/opening_key.h"
#include "core/money/money.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"

namespace ivrelt {

namespace {

// Plain text, so that a name or serial containing markup characters is shown as written. The text
// itself is set by render().
QLabel* sheetLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The sale is moved into draft_, so from here on it is read through draft_.sale().
ReturnSheet::ReturnSheet(ProviderContainer& container, api::SaleDetailDto sale, const PosContext& context,
                         QWidget* parent)
    : FormDialog(parent), commands_(container), draft_(std::move(sale), context) {
  // The opening values must equal what notePicks() builds with nothing picked, an empty object, so
  // that taking every pick back leads to the opening state again.
  typed_.addField(QStringLiteral("picks"), Json::object());
  typed_.addField(QStringLiteral("reason"), "");
  setObjectName(QStringLiteral("returnSheet"));
  setModal(true);
  setFixedWidth(540);
  // Taken once: positions in this list are also the positions in the tender box, and both the
  // handler and render() rely on that.
  choices_ = draft_.tenderChoices();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  // The layout has to be on the content before setWidget(), which also makes the scroll area its
  // owner.
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 12);
  column->setSpacing(10);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  header_ = new DialogHeader(this);
  // Moved into the scrolled content, so the title scrolls away with the lines while the buttons at
  // the bottom stay in view.
  header_->setParent(content);
  column->addWidget(header_);

  // Rows are added in the order of draft_.lines(), and render() pairs the two by index; the draft
  // must not reorder or drop lines while the sheet is open.
  for (const ReturnLine& line : draft_.lines()) {
    LineRow row;
    row.id = line.id;
    row.serials = draft_.soldSerialsOf(line.id);
    auto* box = new QWidget(content);
    auto* lineColumn = new QVBoxLayout(box);
    lineColumn->setContentsMargins(0, 4, 0, 4);
    lineColumn->setSpacing(4);
    row.name = new ElidedLabel(line.name, box);
    // A line sold with serials is picked serial by serial, any other by a count. row.hint is made
    // only for the first kind, and render() tells the two apart by it.
    if (!row.serials.isEmpty()) {
      lineColumn->addWidget(row.name);
      row.hint = sheetLabel(box);
      lineColumn->addWidget(row.hint);
      // Wide enough for a full IMEI after the "S/N" label.
      auto* chips = new WrapGrid([](int width) { return std::max(1, width / 230); }, 6, box);
      for (const QString& serial : row.serials) {
        auto* chip = new QPushButton(box);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("serialChip"));
        // Copied, because the handler runs long after the loop's `line` has gone.
        const QString id = line.id;
        // A press, not a toggle: render() setting the chip to what the draft holds is no pick.
        connect(chip, &QPushButton::clicked, this, [this, id, serial](bool on) {
          // toggleSerial() flips the pick, so calling it when the draft already agrees with the
          // chip would undo the pick.
          if (draft_.pickedSerials(id).contains(serial) == on) return;
          draft_.toggleSerial(id, serial);
          // The picks are noted before render(), so both the form's copy and the widgets follow
          // the draft. A pick the draft did not take is undone on the chip by render().
          notePicks();
          render();
        });
        chips->addWidget(chip);
        row.chips.push_back(chip);
      }
      lineColumn->addWidget(chips);
    } else {
      auto* counter = new QHBoxLayout;
      counter->setSpacing(6);
      counter->addWidget(row.name, 1);
      row.each = sheetLabel(box);
      row.each->setWordWrap(false);
      counter->addWidget(row.each);
      row.less = new QToolButton(box);
      row.less->setText(QString(QChar(0x2212)));
      row.less->setToolTip(QString(QChar(0x2212)));
      row.count = sheetLabel(box);
      row.count->setFixedWidth(28);
      row.count->setAlignment(Qt::AlignCenter);
      row.more = new QToolButton(box);
      row.more->setText(QStringLiteral("+"));
      row.more->setToolTip(QStringLiteral("+"));
      const QString id = line.id;
      // The handlers do not check limits themselves; render() disables a button when canLess() or
      // canMore() says no.
      connect(row.less, &QToolButton::clicked, this, [this, id] {
        draft_.less(id);
        notePicks();
        render();
      });
      connect(row.more, &QToolButton::clicked, this, [this, id] {
        draft_.more(id);
        notePicks();
        render();
      });
      counter->addWidget(row.less);
      counter->addWidget(row.count);
      counter->addWidget(row.more);
      lineColumn->addLayout(counter);
    }
    column->addWidget(box);
    lines_.push_back(row);
  }

  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* refundRow = new QHBoxLayout;
  refundLabel_ = sheetLabel(content);
  refund_ = sheetLabel(content);
  refund_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  refundRow->addWidget(refundLabel_, 1);
  refundRow->addWidget(refund_);
  column->addLayout(refundRow);

  tenderLabel_ = sheetLabel(content);
  tender_ = new QComboBox(content);
  tender_->setObjectName(QStringLiteral("returnTender"));
  column->addWidget(tenderLabel_);
  column->addWidget(tender_);
  // The choices the cashier makes (activated), not the index render() sets from the draft.
  connect(tender_, &QComboBox::activated, this, [this](int index) {
    // activated carries a position in the box, which must also be valid in choices_ before it is
    // used as an index there.
    if (index < 0 || index >= static_cast<int>(choices_.size())) return;
    draft_.setTender(choices_[static_cast<std::size_t>(index)]);
    render();
  });
  note_ = sheetLabel(content);
  note_->setObjectName(QStringLiteral("returnSplitNote"));
  column->addWidget(note_);

  drawerPart_ = new QWidget(content);
  auto* drawerColumn = new QVBoxLayout(drawerPart_);
  drawerColumn->setContentsMargins(0, 0, 0, 0);
  drawerColumn->setSpacing(4);
  drawerLabel_ = sheetLabel(drawerPart_);
  drawer_ = new QComboBox(drawerPart_);
  drawer_->setObjectName(QStringLiteral("returnDrawer"));
  // The id travels as the item's data, so a drawer is found by id and two drawers with the same
  // name stay apart.
  for (const ReturnDrawer& d : draft_.drawers()) drawer_->addItem(d.name, d.id);
  drawerHint_ = sheetLabel(drawerPart_);
  drawerColumn->addWidget(drawerLabel_);
  drawerColumn->addWidget(drawer_);
  drawerColumn->addWidget(drawerHint_);
  column->addWidget(drawerPart_);
  connect(drawer_, &QComboBox::activated, this, [this] {
    // With no item selected the data is invalid, and the draft's drawer is cleared instead of
    // being set to an empty id.
    const QVariant data = drawer_->currentData();
    draft_.setDrawer(data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt);
    render();
  });

  restock_ = new QCheckBox(content);
  // Set before the signal is connected: the handler calls render(), which needs reason_ and tail_,
  // and those do not exist yet.
  restock_->setChecked(draft_.restock());
  restockHint_ = sheetLabel(content);
  column->addWidget(restock_);
  column->addWidget(restockHint_);
  connect(restock_, &QCheckBox::toggled, this, [this](bool on) {
    draft_.setRestock(on);
    render();
  });

  reason_ =
      new FormRow(&typed_, QStringLiteral("reason"), {.maxLength = kReturnReasonLength, .counter = true}, content);
  reason_->input()->setObjectName(QStringLiteral("returnReason"));
  column->addWidget(reason_);
  connect(&typed_, &FormDraft::changed, this, [this] {
    // A change that leaves the reason as the draft has it, such as one from notePicks(), ends here
    // without another render.
    if (draft_.reason() == typed_.text(QStringLiteral("reason"))) return;
    draft_.setReason(typed_.text(QStringLiteral("reason")));
    render();
  });
  column->addStretch(1);

  // The problem over cancel and the busy submit; Enter in the reason and Ctrl+S submit once.
  tail_ = new DialogTail(this, QStringLiteral("returnCancel"), QStringLiteral("returnSubmit"));
  tail_->problemLine()->setObjectName(QStringLiteral("returnProblem"));
  tail_->setContentsMargins(24, 8, 24, 20);
  tail_->triggerOnEnter(reason_->input());
  // Added to the outer layout, outside the scroll area, so the problem line and buttons stay
  // visible with many lines.
  outer->addWidget(tail_);
  guardClose(&typed_, tail_);
  // Comes last because it touches every widget made above, the tail included. Until now most of
  // them have no text.
  render();
}

// Null when no line has this id.
QToolButton* ReturnSheet::moreButton(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return row.more;
  }
  return nullptr;
}

// Returns a copy of the list, empty for an unknown id or a line picked by count; the chips
// themselves still belong to the sheet.
QList<QPushButton*> ReturnSheet::chips(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return QList<QPushButton*>(row.chips.begin(), row.chips.end());
  }
  return {};
}

BusyButton* ReturnSheet::submitButton() const { return tail_->actionButton(); }

QLineEdit* ReturnSheet::reasonField() const { return reason_->input(); }

// Rebuilds the whole object and leaves out lines at zero. Two units of line "a" give {"a": 2};
// back at zero the object is empty, as it was on opening.
void ReturnSheet::notePicks() {
  Json picks = Json::object();
  for (const ReturnLine& line : draft_.lines()) {
    if (draft_.picked(line.id) > 0) picks[line.id.toStdString()] = draft_.picked(line.id);
  }
  typed_.set(QStringLiteral("picks"), std::move(picks));
}

QString ReturnSheet::problemText() const { return tail_->problemText(); }

QCoro::Task<> ReturnSheet::submit() {
  // The sheet can be destroyed while the write is under way. After the wait no member may be
  // touched until this pointer has been checked.
  QPointer<ReturnSheet> self(this);
  // A copy for the toast's text, taken before the wait.
  const QString currency = draft_.sale().currency;
  const std::optional<Json> record = co_await attemptWrite(commands_.write(), returnRequest(draft_));
  if (!self) co_return;
  // Runs for a failure too: the button's label and the locked counters depend on frozen(), which
  // the attempt may have changed.
  render();
  // Without a record the sheet stays open with its picks and reason, ready for another try.
  if (!record) co_return;
  // A record that holds no readable result still means the return exists, so the sheet says it was
  // already recorded and closes as after a success.
  const std::optional<api::ReturnResultDto> result = returnResultOf(*record);
  // Shown over the parent, because this sheet closes right after; the sheet itself serves only
  // when there is no parent.
  QWidget* over = parentWidget() != nullptr ? parentWidget() : this;
  showToast(over, result ? returnDoneText(t(this), *result, currency) : t(this)("ret.alreadyRecorded"),
            ToastTone::good);
  accept();
}

// Writes the whole state of the draft into the widgets and may be called at any time after
// construction. It sets every text again, so a new language shows up without rebuilding the sheet.
void ReturnSheet::render() {
  const PosStrings strings = t(this);
  const QString& currency = draft_.sale().currency;
  header_->setTitle(strings("ret.title", {{QStringLiteral("number"), draft_.sale().orderNumber}}));
  header_->setBody(strings("ret.description"));

  for (std::size_t i = 0; i < lines_.size(); ++i) {
    LineRow& row = lines_[i];
    const ReturnLine& line = draft_.lines()[i];
    if (row.hint != nullptr) {
      row.hint->setText(strings("ret.serialsHint"));
      setTextStyle(row.hint, &TextTheme::bodySmall);
      setInk(row.hint, &AppColors::inkMuted);
      const QStringList picked = draft_.pickedSerials(row.id);
      for (std::size_t c = 0; c < row.chips.size(); ++c) {
        // Chip and serial share an index, as the constructor made one chip per serial in the same
        // order.
        const QString& serial = row.serials[static_cast<qsizetype>(c)];
        row.chips[c]->setText(strings("receipt.serial") + QLatin1Char(' ') + serial);
        const bool on = picked.contains(serial);
        row.chips[c]->setChecked(on);
        setUiRole(row.chips[c], on ? UiRole::filledButton : UiRole::outlinedButton);
      }
    } else {
      row.each->setText(formatMoney(line.each, currency, {.locale = QStringLiteral("bn")}) + QLatin1Char(' '));
      row.count->setText(QString::number(draft_.picked(row.id)));
      // While an outcome is unknown the picks that went out stay as they are.
      row.less->setEnabled(draft_.canLess(row.id) && !frozen());
      row.more->setEnabled(draft_.canMore(row.id) && !frozen());
    }
  }

  refundLabel_->setText(strings("ret.refund"));
  refund_->setText(money(draft_.refundTotal(), currency));
  setTextStyle(refund_, &TextTheme::titleMedium);
  tenderLabel_->setText(strings("ret.giveBackAs"));
  // Refilled only for a new language: the choices are fixed for the sheet's opening.
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    const QString label = ReturnDraft::tenderLabel(strings, choices_[i]);
    if (static_cast<int>(i) >= tender_->count()) {
      tender_->addItem(label);
    } else if (tender_->itemText(static_cast<int>(i)) != label) {
      tender_->setItemText(static_cast<int>(i), label);
    }
  }
  // A combo box selects its first item by itself when filled, so the draft's tender is put in
  // place after the fill.
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    if (choices_[i] == draft_.tender()) tender_->setCurrentIndex(static_cast<int>(i));
  }
  const std::optional<QString> note = draft_.splitNote(strings);
  note_->setText(note.value_or(QString()));
  // Hidden when there is no note, so that no empty line takes up room.
  note_->setVisible(note.has_value());
  setInk(note_, &AppColors::inkMuted);

  drawerPart_->setVisible(draft_.showsDrawerChoice());
  drawerLabel_->setText(strings("ret.fromDrawer"));
  drawerHint_->setText(strings("ret.fromDrawerHint"));
  setTextStyle(drawerHint_, &TextTheme::bodySmall);
  setInk(drawerHint_, &AppColors::inkMuted);
  // Without a drawer in the draft the box is left as it is. An id that is not in the list gives
  // -1, which clears the selection.
  if (draft_.drawer()) drawer_->setCurrentIndex(drawer_->findData(*draft_.drawer()));

  restock_->setText(strings("exchange.restock"));
  restockHint_->setText(strings("ret.restockHint"));
  setTextStyle(restockHint_, &TextTheme::bodySmall);
  setInk(restockHint_, &AppColors::inkMuted);
  reason_->setLabel(strings("exchange.reason"));
  reason_->input()->setPlaceholderText(strings("exchange.reasonPlaceholder"));

  tail_->setLabels(strings("desk.cancel"), strings(frozen() ? "form.tryAgain" : "ret.trigger"));
  // Without an action the busy button is disabled; a running one keeps its spinner.
  if (draft_.canSubmit() || frozen()) {
    tail_->setAction([this] { return submit(); });
  } else {
    tail_->setAction({});
  }
}

}  // namespace ivrelt

#include "moc_return_sheet.cpp"
