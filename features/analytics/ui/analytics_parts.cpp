/*
 * Builds the widgets the analytics tabs are made of and fills them with the texts and numbers the
 * caller hands in. The four lists share one pattern: the constructor sets up a layout and reserves
 * hidden rows, then setRows() or setLines() shows as many as the data needs and fills their child
 * widgets, found by object name. Rows are never deleted, so each list also records what it last
 * showed; a hidden row may still hold older text. The card row and the pair choose their
 * arrangement from the width, while the legend and the source list take their translated texts in
 * render().
 */
#include "features/analytics/ui/analytics_parts.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ui/flow_row.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Fixed columns around the bar: with the same label, orders and revenue widths in each row, the
// stretching bars start at the same x and have the same room, so their lengths can be compared.
// The orders width is a minimum that setRows() may raise.
constexpr int kSourceLabelWidth = 160;
constexpr int kSourceOrdersWidth = 170;
constexpr int kSourceRevenueWidth = 120;
constexpr int kSourceBarHeight = 14;

// A row with a hairline along its top edge.
class RuledRow : public QWidget {
 public:
  explicit RuledRow(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The colour is looked up at each paint and not stored, so a repaint after a theme change is
    // enough to show the new one.
    p.setPen(QPen(themeColorsOrLight().divider, 1));
    p.drawLine(0, 0, width(), 0);
  }
};

// Small muted text that wraps, used for the empty note of the sources and the second line of an
// outcome.
QLabel* partsSmall(QWidget* parent) {
  QLabel* label = plainTextLabel(parent);
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

// Shows the first `count` rows, making more only when more were never needed before.
template <class Make>
void showRows(std::vector<QWidget*>& rows, QVBoxLayout* lines, std::size_t count, Make make) {
  // The number of rows only grows: going from 8 to 3 hides five and keeps them, and going to 10
  // after that makes two. A new row joins the layout and the vector together, so both hold the
  // rows in the same order.
  while (rows.size() < count) {
    QWidget* row = make();
    lines->addWidget(row);
    rows.push_back(row);
  }
  // Runs over old and new rows alike, since a reused row may have been hidden by an earlier,
  // shorter list. A box layout gives a hidden widget neither room nor spacing.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->setVisible(i < count);
}

template <class Make>
void reserveRows(std::vector<QWidget*>& rows, QVBoxLayout* lines, std::size_t count, Make make) {
  // Making the rows through showRows() keeps layout and vector in step; hiding them afterwards
  // leaves them out of sight until the first data arrives. The layout must exist before this is
  // called.
  showRows(rows, lines, count, make);
  for (QWidget* row : rows) row->hide();
}

}  // namespace

// ---- CardRow

CardRow::CardRow(int count, int wide, QWidget* parent)
    : WrapGrid([wide](int width) { return cardRowColumns(width, wide); }, kCardGap, parent) {
  setObjectName(QStringLiteral("analyticsCards"));
  for (int i = 0; i < count; ++i) {
    auto* card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("analyticsCard"));
    addWidget(card);
    cards_.push_back(card);
  }
}

void CardRow::setCards(const std::vector<AnalyticsCard>& cards) {
  // Stops at the shorter of the two: with four cards and three entries the fourth card keeps its
  // earlier contents and stays in the grid, and a surplus entry is dropped.
  for (std::size_t i = 0; i < cards_.size() && i < cards.size(); ++i) {
    cards_[i]->setLabel(cards[i].label);
    cards_[i]->setValue(cards[i].value);
    cards_[i]->setHint(cards[i].hint);
    cards_[i]->setChange(cards[i].change);
  }
  // New texts may change the height a card needs, so the grid is laid out again even when its own
  // width has not changed.
  relayout();
}

// ---- AnalyticsPair

AnalyticsPair::AnalyticsPair(QWidget* first, QWidget* second, int flex, QWidget* parent)
    : QWidget(parent), flex_(flex) {
  setObjectName(QStringLiteral("analyticsPair"));
  box_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(kPairGap);
  // The order matters: arrange() sets the stretch by index, 0 for `first` and 1 for `second`.
  // Aligning to the top lets the shorter panel keep its own height beside a taller one.
  box_->addWidget(first, 0, Qt::AlignTop);
  box_->addWidget(second, 0, Qt::AlignTop);
  arrange(width());
}

void AnalyticsPair::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width());
}

void AnalyticsPair::arrange(int width) {
  const bool side = pairSideBySide(width);
  // A resize that does not change the arrangement ends here, so the layout is not touched again
  // from within resizeEvent().
  if (side == side_ && box_->direction() == (side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) return;
  side_ = side;
  box_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // The stretch shares out the width while side by side: a flex of 2 gives the first panel about
  // two thirds of what the gap leaves. Stacked, it would share out the height instead, so both go
  // back to 0.
  box_->setStretch(0, side ? flex_ : 0);
  box_->setStretch(1, side ? 1 : 0);
}

// ---- ChartLegend

ChartLegend::ChartLegend(std::vector<Entry> entries, QWidget* parent)
    : Live<QWidget>(parent), entries_(std::move(entries)) {
  setObjectName(QStringLiteral("analyticsLegend"));
  auto* flow = new FlowRow(14, this);
  flow->setContentsMargins(0, 0, 0, 0);
  // labels_ gets one label per entry in the same order, and render() relies on that index. Text
  // and dot colour are left to render(), as they depend on language and theme.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* entry = new QWidget(this);
    auto* line = new QHBoxLayout(entry);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* dot = new QLabel(entry);
    dot->setObjectName(QStringLiteral("legendDot"));
    dot->setFixedSize(10, 10);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    QLabel* label = plainTextLabel(entry);
    setTextStyle(label, &TextTheme::bodySmall);
    line->addWidget(label);
    labels_.push_back(label);
    flow->addWidget(entry);
  }
  render();
}

void ChartLegend::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  // The dots are not stored but found by name. Each sits in its own entry widget, and those were
  // created in entry order, so dot i belongs to entry i.
  const QList<QLabel*> dots = findChildren<QLabel*>(QStringLiteral("legendDot"));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    labels_[i]->setText(strings(entries_[i].key));
    if (static_cast<qsizetype>(i) < dots.size()) {
      // `colour` points to a member of AppColors, so it is resolved against the present theme at
      // each render. The radius is half of the dot's 10 px side, which turns the square into a
      // circle.
      dots[static_cast<qsizetype>(i)]->setStyleSheet(
          QStringLiteral("background: %1; border-radius: 5px;").arg(((colors).*(entries_[i].colour)).name()));
    }
  }
}

// ---- CountList

CountList::CountList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analyticsCounts"));
  lines_ = new QVBoxLayout(this);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(0);
  // The usual rows are made with the list, so an answer only fills them in.
  reserveRows(rows_, lines_, kFraudListRows, [this] { return makeRow(); });
}

// setRows() and labelAt() find the parts of a row by the object names given here, so a name
// changed here has to change there too.
QWidget* CountList::makeRow() {
  auto* row = new RuledRow(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 8, 0, 8);
  auto* label = new ElidedLabel({}, row);
  label->setObjectName(QStringLiteral("countLabel"));
  label->setTextFormat(Qt::PlainText);
  line->addWidget(label, 1);
  QLabel* count = figure({}, false, std::nullopt, row);
  count->setObjectName(QStringLiteral("countValue"));
  count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(count);
  return row;
}

void CountList::setRows(const std::vector<CountRow>& rows) {
  showRows(rows_, lines_, rows.size(), [this] { return makeRow(); });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows_[i]->findChild<ElidedLabel*>(QStringLiteral("countLabel"))->setFullText(rows[i].label);
    rows_[i]->findChild<QLabel*>(QStringLiteral("countValue"))->setText(QString::number(rows[i].count));
  }
  shown_ = static_cast<int>(rows.size());
}

QString CountList::labelAt(int row) const {
  // Checked against shown_ and not rows_.size(), since later rows are hidden and may hold labels
  // of an earlier answer. With three rows shown, labelAt(3) gives an empty string.
  if (row < 0 || row >= shown_) return {};
  return rows_[static_cast<std::size_t>(row)]->findChild<ElidedLabel*>(QStringLiteral("countLabel"))->fullText();
}

// ---- SourceList

class SourceList::Bar : public QWidget {
 public:
  explicit Bar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sourceBar"));
    setFixedHeight(kSourceBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // Keeps the two numbers and not a pixel width, so the bar follows a later resize: barWidth()
  // works the length out from the present width.
  void setShare(double orders, double top) {
    orders_ = orders;
    top_ = top;
    update();
  }
  double barWidth() const { return sourceBarWidth(width(), orders_, top_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double w = barWidth();
    if (w <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColorsOrLight().brand);
    p.drawRoundedRect(QRectF(0, 0, w, height()), 3, 3);
  }

 private:
  double orders_ = 0;
  double top_ = 0;
};

// The bar has no meta-object of its own, so it is found by name.
SourceList::Bar* SourceList::barOf(QWidget* row) {
  // The cast is valid because makeRow() gives this name to a Bar and to nothing else in the row.
  return static_cast<Bar*>(row->findChild<QWidget*>(QStringLiteral("sourceBar")));
}

SourceList::SourceList(QWidget* parent) : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("analyticsSources"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  nothing_ = partsSmall(this);
  nothing_->setObjectName(QStringLiteral("sourcesNothing"));
  column->addWidget(nothing_);
  // The rows have a layout of their own, so their 10 px spacing stays apart from the empty note
  // above them.
  auto* rows = new QWidget(this);
  lines_ = new QVBoxLayout(rows);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(10);
  column->addWidget(rows);
  // nothing_ has to exist by now, since render() writes to it.
  render();
  // The usual rows are made with the list, so an answer only fills them in.
  reserveRows(rows_, lines_, 8, [this] { return makeRow(); });
}

QWidget* SourceList::makeRow() {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* label = new ElidedLabel({}, row);
  label->setObjectName(QStringLiteral("sourceLabel"));
  label->setTextFormat(Qt::PlainText);
  label->setFixedWidth(kSourceLabelWidth);
  // An elided label's hint is ignored by a layout, which would lay the bar over it.
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  line->addWidget(label);
  // The bar is the one stretching item, so it gets what the fixed columns and the gap leave over.
  line->addWidget(new Bar(row), 1);
  line->addSpacing(14);
  QLabel* orders = figure({}, false, std::nullopt, row);
  orders->setObjectName(QStringLiteral("sourceOrders"));
  setTextStyle(orders, &TextTheme::bodySmall);
  orders->setFixedWidth(kSourceOrdersWidth);
  orders->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(orders);
  QLabel* revenue = figure({}, false, std::nullopt, row);
  revenue->setObjectName(QStringLiteral("sourceRevenue"));
  revenue->setFixedWidth(kSourceRevenueWidth);
  revenue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(revenue);
  return row;
}

void SourceList::setRows(std::vector<SourceRow> rows) {
  data_ = std::move(rows);
  showRows(rows_, lines_, data_.size(), [this] { return makeRow(); });
  // The first row sets the scale, so the largest count has to come first. With counts 40 and 10
  // the bars get 40 of 40 and 10 of 40.
  const double top = data_.empty() ? 0 : data_.front().count;
  // The orders column is 170 wide, wider only when a language's text needs it, the same in every row.
  int ordersWidth = kSourceOrdersWidth;
  // Measures every text in its label's own font before any width is set. The width starts from 170
  // again on each call, so a long text of an earlier answer does not keep the column wide: a
  // widest text of 190 px gives 194, one of 150 px leaves 170.
  for (std::size_t i = 0; i < data_.size(); ++i) {
    const QLabel* orders = rows_[i]->findChild<QLabel*>(QStringLiteral("sourceOrders"));
    ordersWidth = std::max(ordersWidth, orders->fontMetrics().horizontalAdvance(data_[i].orders) + 4);
  }
  // One width goes to every row, including those just made. With differing widths the bars would
  // have different room, and equal shares would be drawn at unequal lengths.
  for (QWidget* row : rows_) row->findChild<QLabel*>(QStringLiteral("sourceOrders"))->setFixedWidth(ordersWidth);
  for (std::size_t i = 0; i < data_.size(); ++i) {
    rows_[i]->findChild<ElidedLabel*>(QStringLiteral("sourceLabel"))->setFullText(data_[i].label);
    barOf(rows_[i])->setShare(data_[i].count, top);
    rows_[i]->findChild<QLabel*>(QStringLiteral("sourceOrders"))->setText(data_[i].orders);
    rows_[i]->findChild<QLabel*>(QStringLiteral("sourceRevenue"))->setText(data_[i].revenue);
  }
  shown_ = static_cast<int>(data_.size());
  nothing_->setVisible(data_.empty());
}

std::vector<double> SourceList::barWidths() const {
  std::vector<double> out;
  for (int i = 0; i < shown_; ++i) out.push_back(barOf(rows_[static_cast<std::size_t>(i)])->barWidth());
  return out;
}

// Only the empty note is translated here. The row texts arrive finished in setRows(), so a change
// of language reaches them with the next call.
void SourceList::render() { nothing_->setText(t(this)("m.noOrdersYet")); }

// ---- OutcomeList

OutcomeList::OutcomeList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analyticsOutcomes"));
  lines_ = new QVBoxLayout(this);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(0);
  // The usual rows are made with the list, so an answer only fills them in.
  reserveRows(rows_, lines_, 3, [this] { return makeRow(); });
}

// The title stays on one line and is cut short when space is tight, while the line under it wraps,
// so a narrow list makes the row taller.
QWidget* OutcomeList::makeRow() {
  auto* row = new RuledRow(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 10, 0, 10);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* title = new ElidedLabel({}, row);
  title->setObjectName(QStringLiteral("outcomeTitle"));
  title->setTextFormat(Qt::PlainText);
  texts->addWidget(title);
  QLabel* subtitle = partsSmall(row);
  subtitle->setObjectName(QStringLiteral("outcomeLine"));
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);
  QLabel* value = figure({}, false, std::nullopt, row);
  value->setObjectName(QStringLiteral("outcomeValue"));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(value);
  return row;
}

void OutcomeList::setRows(const std::vector<OutcomeRow>& rows) {
  showRows(rows_, lines_, rows.size(), [this] { return makeRow(); });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows_[i]->findChild<ElidedLabel*>(QStringLiteral("outcomeTitle"))->setFullText(rows[i].title);
    rows_[i]->findChild<QLabel*>(QStringLiteral("outcomeLine"))->setText(rows[i].subtitle);
    rows_[i]->findChild<QLabel*>(QStringLiteral("outcomeValue"))->setText(rows[i].value);
  }
  shown_ = static_cast<int>(rows.size());
}

// ---- PnlStatementView

PnlStatementView::PnlStatementView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analyticsStatement"));
  lines_ = new QVBoxLayout(this);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(6);
  // The usual rows are made with the list, so an answer only fills them in.
  reserveRows(rows_, lines_, 13, [this] { return makeRow(); });
}

// Each row carries both forms, label with amount and a rule, and setLines() shows one of them, so
// the same row can be a line in one answer and the divider in the next. Label and rule both
// stretch, but a hidden widget takes no room, so the visible one gets the space.
QWidget* PnlStatementView::makeRow() {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  QLabel* label = plainTextLabel(row);
  label->setObjectName(QStringLiteral("statementLabel"));
  line->addWidget(label, 1);
  QLabel* amount = figure({}, false, std::nullopt, row);
  amount->setObjectName(QStringLiteral("statementAmount"));
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(amount);
  auto* rule = new QFrame(row);
  rule->setObjectName(QStringLiteral("statementRule"));
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Plain);
  line->addWidget(rule, 1);
  return row;
}

void PnlStatementView::setLines(const std::vector<PnlLine>& lines) {
  showRows(rows_, lines_, lines.size(), [this] { return makeRow(); });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PnlLine& l = lines[i];
    auto* label = rows_[i]->findChild<QLabel*>(QStringLiteral("statementLabel"));
    auto* amount = rows_[i]->findChild<QLabel*>(QStringLiteral("statementAmount"));
    auto* rule = rows_[i]->findChild<QFrame*>(QStringLiteral("statementRule"));
    label->setVisible(!l.divider);
    amount->setVisible(!l.divider);
    rule->setVisible(l.divider);
    // A divider row keeps its old text and style in the hidden labels, so shownLabels() reads the
    // stored lines and not the widgets.
    if (l.divider) continue;
    label->setText(l.label);
    amount->setText(l.amount);
    // A style is set only when a row turns into a subtotal or back: each setting repolishes it.
    if (styled_.size() < rows_.size()) styled_.resize(rows_.size(), -1);
    // styled_ holds the style last set on each row: -1 for none yet, 0 for normal, 1 for strong.
    // As -1 equals neither, a new row is always styled; a row going from 0 to 1 is restyled, and
    // one staying at 0 is skipped.
    if (styled_[i] == static_cast<int>(l.strong)) continue;
    styled_[i] = static_cast<int>(l.strong);
    setTextStyle(label, l.strong ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
    setInk(label, l.strong ? &AppColors::ink : &AppColors::inkSoft);
    amount->setFont(figureFont(l.strong));
  }
  shown_ = lines;
}

QStringList PnlStatementView::shownLabels() const {
  QStringList out;
  for (const PnlLine& l : shown_) out.push_back(l.divider ? QString() : l.label);
  return out;
}

}  // namespace ivrelt

#include "moc_analytics_parts.cpp"
