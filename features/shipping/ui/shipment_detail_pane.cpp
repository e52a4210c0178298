/*
 * Shows one shipment in full and redraws it whenever the shipment or the user's access changes.
 * The constructor builds the fixed widgets once and sets up watches on both providers; render()
 * then turns the current values into a ShipmentDetailView and writes that into the widgets. The
 * click handlers use shown_, the copy of the shipment last drawn. Changes made through the action
 * buttons go out by setup_.onChanged, and the owner decides what to fetch again. Fact and timeline
 * rows are filled in place, so a redraw can reuse them.
 */
#include "features/shipping/ui/shipment_detail_pane.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/format/web_link.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/app_colors.h"
#include "core/ui/attempt.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/tone.h"
#include "features/shipping/public/parcel_actions.h"
#include "features/shipping/public/shipment_detail_provider.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// One fact of the parcel: label and value, and the copy button for the tracking number.
class DetailFactRow : public QWidget {
 public:
  explicit DetailFactRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shipmentFact"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    info_ = new InfoRow({}, {}, false, this);
    copy_ = new QToolButton(this);
    copy_->setObjectName(QStringLiteral("shipmentCopy"));
    copy_->setText(QStringLiteral("⧉"));
    copy_->setAutoRaise(true);
    row->addWidget(info_, 1);
    row->addWidget(copy_);
    // Copies value_ as it is at the click, so set() can change the fact without connecting again.
    connect(copy_, &QToolButton::clicked, this, [this] { copyText(this, value_); });
  }
  // Overwrites label, value, button and tip together, because render() reuses the row for
  // whichever fact now falls at its position. A copy button left over from the earlier fact would
  // otherwise stay visible.
  void set(const DetailInfoRow& fact, const QString& copyTip) {
    value_ = fact.value;
    info_->setLabel(fact.label);
    info_->setValue(fact.value);
    copy_->setVisible(fact.copyable);
    setPlainTip(copy_, copyTip);
  }

 private:
  InfoRow* info_;
  QToolButton* copy_;
  QString value_;
};

// A dot in the tone's colour.
class ToneDot : public QWidget {
 public:
  explicit ToneDot(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }
  void setTone(Tone tone) {
    tone_ = tone;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Looked up at each paint instead of being stored, so a plain repaint picks up a new theme.
    p.setBrush(toneColors(tone_, themeColorsOrLight()).foreground);
    // The widget is 10 by 10 pixels; taking one pixel from each side leaves a circle 8 across,
    // with room for its smoothed edge.
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
  }

 private:
  Tone tone_ = Tone::info;
};

// One event of the timeline: a dot in its tone, the title above an optional subtitle, and the time
// on the right. The dot and the time are aligned to the top so that they stay beside the first
// line when the texts wrap.
class TimelineRow : public QWidget {
 public:
  explicit TimelineRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shipmentEvent"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    dot_ = new ToneDot(this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = plainLabel(this);
    sub_ = plainLabel(this);
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    when_ = plainLabel(this);
    setTextStyle(when_, &TextTheme::bodySmall);
    texts->addWidget(title_);
    texts->addWidget(sub_);
    row->addWidget(dot_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(when_, 0, Qt::AlignTop);
  }
  void set(const TimelineLine& line) {
    dot_->setTone(line.tone);
    setPlainText(title_, line.title);
    setPlainText(sub_, line.subtitle);
    // Hidden when empty, so that the layout keeps no blank line under the title.
    sub_->setVisible(!line.subtitle.isEmpty());
    setPlainText(when_, line.when);
  }
  QString titleText() const { return title_->text(); }
  QString subText() const { return sub_->text(); }

 private:
  // Common start for the three labels. Word wrap lets a long text grow downwards instead of
  // forcing the pane wider.
  static QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    setPlainText(label, QString());
    return label;
  }
  ToneDot* dot_;
  QLabel* title_;
  QLabel* sub_;
  QLabel* when_;
};

}  // namespace

// Builds from top to bottom, then sets up the watches, then draws. Most texts are left out here
// because render() sets them.
ShipmentDetailPane::ShipmentDetailPane(ProviderContainer& container, QString shipmentId, ShipmentDetailSetup setup,
                                       QWidget* parent)
    : Live<QWidget>(parent), container_(container), id_(std::move(shipmentId)), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("shipmentDetail"));
  // Has no parent yet; the scroll area becomes its owner in setWidget() further down.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);

  auto* headingRow = new QHBoxLayout;
  heading_ = new QLabel(content);
  heading_->setObjectName(QStringLiteral("shipmentHeading"));
  setPlainText(heading_, QString());
  setTextStyle(heading_, &TextTheme::headlineSmall);
  openOrder_ = new QPushButton(content);
  openOrder_->setObjectName(QStringLiteral("shipmentOpenOrder"));
  setUiRole(openOrder_, UiRole::textButton);
  // shown_ is empty until the first shipment has been drawn, and open is optional, so both are
  // tested before the route is built.
  connect(openOrder_, &QPushButton::clicked, this, [this] {
    if (shown_ && setup_.open) setup_.open(Routes::order(shown_->orderId));
  });
  headingRow->addWidget(heading_, 1);
  headingRow->addWidget(openOrder_);
  column->addLayout(headingRow);

  badgesBox_ = new QWidget(content);
  auto* badgeRow = new QHBoxLayout(badgesBox_);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  // A fixed set of three that render() fills from the left. With two badges in the view the third
  // is hidden; a fourth would have no widget to show it.
  for (int i = 0; i < 3; ++i) {
    auto* badge = new StatusBadge(QString(), Tone::info, badgesBox_);
    badgeRow->addWidget(badge);
    badges_.push_back(badge);
  }
  badgeRow->addStretch(1);
  column->addWidget(badgesBox_);

  auto* facts = new QWidget;
  rowsColumn_ = new QVBoxLayout(facts);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(6);
  failure_ = new QLabel(facts);
  failure_->setObjectName(QStringLiteral("shipmentFailure"));
  failure_->setWordWrap(true);
  setPlainText(failure_, QString());
  setInk(failure_, &AppColors::bad);
  // Added while the column is still empty. render() inserts the fact rows before it, so the
  // failure text stays at the bottom.
  rowsColumn_->addWidget(failure_);
  column->addWidget(new Panel(facts, {}, content));

  // Passes on copies of the callbacks, because setup_ must keep its own: the label button below
  // uses openLink as well.
  actions_ = new ParcelActions(
      {.client = container_.read(apiProvider), .onChanged = setup_.onChanged, .openLink = setup_.openLink}, content);
  column->addWidget(actions_);

  label_ = new QPushButton(content);
  label_->setObjectName(QStringLiteral("shipmentLabel"));
  setUiRole(label_, UiRole::textButton);
  connect(label_, &QPushButton::clicked, this, [this] {
    // Works from the drawn shipment's labelUrl and tests it with safeLink() at the click, so a
    // link that fails the test opens nothing.
    const std::optional<QUrl> url = shown_ ? safeLink(shown_->labelUrl) : std::nullopt;
    if (!url) return;
    if (setup_.openLink) {
      setup_.openLink(*url);
    } else {
      QDesktopServices::openUrl(*url);
    }
  });
  column->addWidget(label_, 0, Qt::AlignLeft);

  auto* timelineBox = new QWidget;
  auto* timelineColumn = new QVBoxLayout(timelineBox);
  timelineColumn->setContentsMargins(0, 0, 0, 0);
  timelineTitle_ = new QLabel(timelineBox);
  setTextStyle(timelineTitle_, &TextTheme::titleMedium);
  noEvents_ = new QLabel(timelineBox);
  noEvents_->setObjectName(QStringLiteral("shipmentNoEvents"));
  setInk(noEvents_, &AppColors::inkMuted);
  timeline_ = new RowList(timelineBox);
  timelineColumn->addWidget(timelineTitle_);
  timelineColumn->addWidget(noEvents_);
  timelineColumn->addWidget(timeline_);
  column->addWidget(new Panel(timelineBox, {}, content));
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // Retry only drops the provider's value for this shipment; the redraw comes through the watch.
  states_ = new PageStates(scroll, {.onRetry = [this] { container_.invalidate(shipmentDetailProvider(id_)); }}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(states_);

  // Access is watched beside the shipment because the rights also decide what is shown, and they
  // may arrive after the parcel has been drawn.
  watch_ = new Watch(this, container_);
  watch_->on(
      shipmentDetailProvider(id_), [this](const auto&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  // The first draw comes last because render() touches the widgets made above, and a shipment that
  // was already fetched is shown at once.
  render();
}

// Uses the last good value while a new fetch runs or after it fails, so a shipment once shown
// stays on screen. The loading and failed pages appear only while there is no shipment at all.
void ShipmentDetailPane::render() {
  const PosStrings s = t(this);
  const AsyncValue<api::ShipmentDto>& value = container_.read(shipmentDetailProvider(id_));
  const api::ShipmentDto* shipment = value.valueOrPrevious();
  if (shipment == nullptr) {
    states_->setState(value.hasError() ? PageState::failed : PageState::loading, value.error());
    return;
  }
  states_->setState(PageState::content);
  // A copy, since the click handlers run long after this call and should not hold on to the
  // provider's value.
  shown_ = *shipment;
  const AsyncValue<std::optional<ShopAccess>>& accessValue = container_.read(accessProvider);
  const std::optional<ShopAccess>* access = accessValue.valueOrPrevious();
  // Access that has not loaded and access that loaded without a ShopAccess both count as unknown.
  // Then canRead is false, but canManage stays empty, so the action buttons are told "not known"
  // and not "no".
  const bool known = access != nullptr && access->has_value();
  const bool canRead = known && (*access)->can(QStringLiteral("orders.read"));
  const std::optional<bool> canManage =
      known ? std::optional<bool>((*access)->can(QStringLiteral("shipments.manage"))) : std::nullopt;

  view_ = shipmentDetailView(s, *shipment, canRead);
  const ShipmentDetailView& v = *view_;
  setPlainText(heading_, v.heading);
  openOrder_->setText(buttonLabel(s("desk.shipments.openOrder")));
  openOrder_->setVisible(v.openOrder);
  // Runs over the widgets, not the view: with one badge in the view, index 0 is filled and indexes
  // 1 and 2 are hidden.
  for (std::size_t i = 0; i < badges_.size(); ++i) {
    badges_[i]->setVisible(i < v.badges.size());
    if (i < v.badges.size()) {
      badges_[i]->setLabel(v.badges[i].label);
      badges_[i]->setTone(v.badges[i].tone);
    }
  }
  // The list of rows grows but is never cut. Going from 4 facts to 6 adds two rows; going back to
  // 4 hides them for later use. Inserting at rows_.size() puts a new row after the existing facts
  // and before the failure text.
  while (rows_.size() < v.rows.size()) {
    auto* row = new DetailFactRow(failure_->parentWidget());
    rowsColumn_->insertWidget(static_cast<int>(rows_.size()), row);
    rows_.push_back(row);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i]->setVisible(i < v.rows.size());
    // The cast holds because the loop above is the only place that fills rows_. The header has to
    // store them as QWidget, since DetailFactRow is local to this file.
    if (i < v.rows.size()) static_cast<DetailFactRow*>(rows_[i])->set(v.rows[i], s("m.copy"));
  }
  setPlainText(failure_, v.failure.value_or(QString()));
  failure_->setVisible(v.failure.has_value());
  actions_->show(parcelFromShipment(*shipment), canManage);
  label_->setText(buttonLabel(s("desk.shipments.label")));
  label_->setVisible(v.labelUrl.has_value());
  timelineTitle_->setText(s("m.timeline"));
  noEvents_->setText(s("desk.shipments.noEvents"));
  noEvents_->setVisible(v.timeline.empty());
  // The keys are positions: three events give "0", "1" and "2". A new event at the top therefore
  // changes what each row says instead of giving it a new key, which is why TimelineRow::set()
  // rewrites all its parts.
  QStringList keys;
  for (std::size_t i = 0; i < v.timeline.size(); ++i) keys.push_back(QString::number(i));
  timeline_->sync<TimelineRow>(
      keys, [this](const QString&) { return new TimelineRow(timeline_); },
      [&v](TimelineRow* row, qsizetype i) { row->set(v.timeline[static_cast<std::size_t>(i)]); });
}

}  // namespace ivrelt

#include "moc_shipment_detail_pane.cpp"
