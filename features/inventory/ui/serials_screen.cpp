/*
 * Looks up a scanned or typed serial number and shows the matching units as cards that are kept
 * and refilled. The find button runs find(), which stores the answer in results_ and calls
 * render() to copy texts and results into the widgets. results_ is unset until a look-up succeeds,
 * and an empty answer is a state of its own that brings up the empty panel. The screen adds cards
 * when an answer needs more and hides the surplus when it needs fewer. A click on a card's order
 * link goes to the callback that the screen was given.
 */
#include "features/inventory/ui/serials_screen.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/inventory/model/serial_lookup.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// Rows built per card. setUnit() walks these rows, so a line from unitLines() beyond this number
// would not be shown.
constexpr int kSerialLines = 7;

}  // namespace

// Builds the rows, link, badge and panel once, with no unit data in them; setUnit() fills them and
// can be called again for another unit.
SerialUnitCard::SerialUnitCard(std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), open_(std::move(open)) {
  setObjectName(QStringLiteral("serialUnit"));
  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  grid->setColumnMinimumWidth(0, 160);
  grid->setColumnStretch(1, 1);
  for (int i = 0; i < kSerialLines; ++i) {
    // The value, and the order link right after it on the sale's line.
    auto* cell = new QWidget(body);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The value's parent is the cell, not the body: setUnit() finds the cell and its row layout
    // through value->parentWidget().
    Line line{plainTextLabel(body), plainTextLabel(cell)};
    line.label->setFixedWidth(160);
    line.value->setWordWrap(true);
    line.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(line.value, 1, Qt::AlignTop);
    grid->addWidget(line.label, i, 0, Qt::AlignTop);
    grid->addWidget(cell, i, 1, Qt::AlignTop);
    lines_.push_back(line);
  }
  // One button serves the whole card. It starts under the body, outside the grid, and setUnit()
  // moves it into the row that needs it.
  link_ = new QPushButton(body);
  link_->setObjectName(QStringLiteral("serialOrderLink"));
  setUiRole(link_, UiRole::textButton);
  link_->setCursor(Qt::PointingHandCursor);
  link_->hide();
  // The target is read at the click, so this single connection stays right when the card is
  // refilled with another unit.
  connect(link_, &QPushButton::clicked, this, [this] {
    if (linkTo_ && open_) open_(*linkTo_);
  });
  badge_ = new StatusBadge(QString(), Tone::neutral);
  panel_ = new Panel(body, {.title = QString(), .actions = {badge_}}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel_);
}

void SerialUnitCard::setUnit(const api::SerialLookupDto& unit, const QString& currency) {
  const PosStrings s = t(this);
  title_ = unitTitle(unit);
  panel_->setTitle(title_);
  const SerialBadge badge = serialStatusBadge(s, unit.status);
  badge_->setLabel(badge.text);
  badge_->setTone(badge.tone);
  const std::vector<UnitLine> shown = unitLines(s, unit, currency);
  // The link is cleared before the rows are filled, so a unit without an order keeps neither the
  // button nor the target of the unit before it. On the first fill the parent's grid does not hold
  // the link and removeWidget() changes nothing.
  link_->hide();
  if (QLayout* held = link_->parentWidget()->layout()) held->removeWidget(link_);
  linkTo_.reset();
  linkRow_ = -1;
  // The loop runs over the built rows, not the unit's lines: with 5 lines, rows 0 to 4 are filled
  // and rows 5 and 6 are hidden.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const bool on = i < shown.size();
    lines_[i].label->setVisible(on);
    lines_[i].value->parentWidget()->setVisible(on);
    if (!on) continue;
    const UnitLine& line = shown[i];
    lines_[i].label->setText(line.label);
    setTextStyle(lines_[i].label, &TextTheme::bodySmall);
    setInk(lines_[i].label, &AppColors::inkMuted);
    lines_[i].value->setText(line.value);
    // A value wraps in the width of the card; the sale's time keeps to its text so that the link
    // stands right after it.
    auto* row = static_cast<QHBoxLayout*>(lines_[i].value->parentWidget()->layout());
    // Wrap and stretch are set again on each fill, because a row that carried the link for one
    // unit may hold a plain value for the next. With a link, the value gets stretch 0 and the link
    // takes the spare width.
    const bool linked = line.linkText && line.linkTo;
    lines_[i].value->setWordWrap(!linked);
    row->setStretchFactor(lines_[i].value, linked ? 0 : 1);
    setInk(lines_[i].value, line.danger ? &AppColors::bad : &AppColors::ink);
    if (line.linkText && line.linkTo) {
      // Inserting the link at index 1 of the row also makes the cell its parent, which is how the
      // next setUnit() finds the layout to take it out of.
      link_->setText(buttonLabel(*line.linkText));
      linkTo_ = line.linkTo;
      linkRow_ = int(i);
      // The link stands right after the sale's time.
      row->insertWidget(1, link_, 1, Qt::AlignTop | Qt::AlignLeft);
      link_->show();
    }
  }
}

QString SerialUnitCard::title() const { return title_; }

QStringList SerialUnitCard::shownLines() const {
  QStringList out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // isHidden() tells whether the label itself was hidden, so the result is the same before the
    // window is on screen, when isVisible() would be false.
    if (lines_[i].label->isHidden()) continue;
    QString text = lines_[i].label->text() + QStringLiteral(": ") + lines_[i].value->text();
    if (int(i) == linkRow_) text += u' ' + link_->text();
    out.push_back(text);
  }
  return out;
}

SerialsScreen::SerialsScreen(ProviderContainer& container, std::function<void(const QString&)> open, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      open_(std::move(open)),
      feedback_(std::make_unique<WidgetFeedback>(this)) {
  setObjectName(QStringLiteral("serialsScreen"));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  heading_ = new SfHeading(QString(), QString(), {}, {}, content);
  column->addWidget(heading_);

  fieldLabel_ = plainTextLabel(content);
  column->addWidget(fieldLabel_);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  field_ = new QLineEdit(content);
  field_->setObjectName(QStringLiteral("serialField"));
  field_->setFixedWidth(360);
  field_->addAction(glyphIcon(Glyph::search, themeColorsOrLight().inkMuted, 18), QLineEdit::LeadingPosition);
  find_ = new BusyButton(
      QString(), [this] { return find(); }, {}, {}, content);
  find_->setObjectName(QStringLiteral("serialFind"));
  row->addWidget(field_);
  row->addWidget(find_);
  row->addStretch(1);
  column->addLayout(row);
  // A scanner ends its code with Enter.
  connect(field_, &QLineEdit::returnPressed, find_, &QPushButton::click);

  emptyState_ = new EmptyState(QString(), glyphIcon(Glyph::search, themeColorsOrLight().brandInk, 48));
  empty_ = new Panel(emptyState_, {}, content);
  empty_->setObjectName(QStringLiteral("serialNone"));
  empty_->hide();
  column->addWidget(empty_);
  cardsColumn_ = new QVBoxLayout;
  cardsColumn_->setSpacing(12);
  column->addLayout(cardsColumn_);
  column->addStretch(1);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  field_->setFocus(Qt::OtherFocusReason);
  setFocusProxy(field_);
  // The first render comes last because it writes to widgets made throughout the constructor.
  render();
}

// Defined here because the header just forward-declares WidgetFeedback, and the unique_ptr needs
// the complete type to delete it.
SerialsScreen::~SerialsScreen() = default;

std::vector<SerialUnitCard*> SerialsScreen::shownCards() const {
  std::vector<SerialUnitCard*> out;
  for (SerialUnitCard* card : cards_) {
    if (!card->isHidden()) out.push_back(card);
  }
  return out;
}

QCoro::Task<> SerialsScreen::find() {
  const std::optional<QString> serial = serialToFind(field_->text());
  // Without a serial to look for, no request goes out and the last answer stays on screen.
  if (!serial) co_return;
  // The screen can be destroyed while the request runs, so both the normal and the failing path
  // test self before touching a member.
  QPointer<SerialsScreen> self(this);
  const std::shared_ptr<api::AppClient> client = container_.read(apiProvider);
  try {
    std::vector<api::SerialLookupDto> units = co_await lookupSerial(client, *serial);
    if (!self) co_return;
    results_ = std::move(units);
  } catch (...) {
    if (!self) co_return;
    // The cards of the last answer and the typed text stay.
    feedback_->problem(std::current_exception());
  }
  // Reached after a failure too; results_ is then unchanged and the same cards are filled again.
  render();
}

void SerialsScreen::render() {
  const PosStrings s = t(this);
  heading_->setTitle(s("sf.ser.title"));
  heading_->setSubtitle(s("sf.ser.description"));
  fieldLabel_->setText(s("sf.ser.serial"));
  setTextStyle(fieldLabel_, &TextTheme::labelMedium);
  field_->setPlaceholderText(s("sf.ser.scan"));
  find_->setLabel(buttonLabel(s("sf.ser.find")));
  emptyState_->setTitle(s("sf.ser.none"));
  // Before the first answer results_ is unset and the panel stays hidden, so "nothing found" is
  // not claimed for a search that has not run.
  empty_->setVisible(results_ && results_->empty());
  const std::size_t count = results_ ? results_->size() : 0;
  // Cards are reused by position. An answer of 3 units makes three cards; a following answer of 1
  // refills card 0 and hides cards 1 and 2.
  while (cards_.size() < count) {
    auto* card = new SerialUnitCard(open_, cardsColumn_->parentWidget());
    cardsColumn_->addWidget(card);
    cards_.push_back(card);
  }
  const QString currency = container_.read(currencyProvider);
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setVisible(i < count);
    if (i < count) cards_[i]->setUnit((*results_)[i], currency);
  }
}

}  // namespace ivrelt::inventory

#include "moc_serials_screen.cpp"
