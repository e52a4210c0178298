/*
 * Shows the notification list beside the topic switches. followAccess() gates everything: with the
 * right to read it starts the watches and calls setQuery(), which moves the list watch to the
 * wanted filter and length and then renders; without it those watches are dropped. Later changes
 * of a watched state run a render method that reads the providers afresh. The rows are one list
 * view, made as tall as its content for the page's scroll area to move, and its delegate measures
 * and paints through the same geometry. Opening, marking and muting go to command objects.
 */
#include "features/inbox/ui/notifications_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "core/access/shop_access.h"
#include "core/format/dates.h"
#include "core/format/relative_time.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/tone.h"
#include "features/inbox/model/notification_commands.h"
#include "features/inbox/model/notification_summary.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Screen width from which the panel stands beside the list instead of under it.
constexpr int kWideFrom = 1000;
constexpr int kPanelWidth = 380;
constexpr int kBadge = 36;
// Not a constant: setFadeMilliseconds() changes it for every list at once.
int fadeMs = 200;

Glyph glyphOf(NotificationMark mark) {
  switch (mark) {
    case NotificationMark::error:
      return Glyph::errorFilled;
    case NotificationMark::warning:
      return Glyph::errorOutline;
    case NotificationMark::check:
      return Glyph::checkCircleFilled;
    case NotificationMark::bell:
      break;
  }
  return Glyph::bell;
}

QWidget* spinnerBox(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 40, 0, 40);
  layout->addWidget(new Spinner(box, 28), 0, Qt::AlignCenter);
  return box;
}

// The columns of a row in the model: the title with the body as its second line, the severity's
// tone and glyph, semibold while unread; the relative time with the exact one as its tip; the
// action's label.
enum NotificationColumn { kTitleColumn = 0, kTimeColumn = 1, kActionColumn = 2 };

// Builds the model's row from one item. Two cells carry meaning beyond their look: strong stands
// for unread and an empty action text for no action, and rowGeometry() reads both.
TableRow notificationRow(const PosStrings& strings, const api::InboxItemDto& item) {
  const NotificationLook look = notificationLook(item.severity);
  TableRow row{item.id, {}};
  TableCell title;
  title.text = item.title;
  title.sub = item.body;
  title.tone = look.tone;
  title.marks = {CellMark{glyphOf(look.mark), look.tone}};
  title.strong = !item.readAt;
  TableCell time;
  time.text = relativeTime(strings, item.createdAt);
  time.tip = shortDateTime(item.createdAt);
  TableCell action;
  action.text = item.actionLabel.value_or(QString());
  row.cells = {title, time, action};
  return row;
}

// Takes a style from the theme in use or, when reading it throws logic_error, from a light theme
// built once and kept. It is returned by value, so a later theme change does not reach the
// caller's copy.
TextStyle notificationStyle(TextStyle TextTheme::*style) {
  try {
    return currentTheme().text.*style;
  } catch (const std::logic_error&) {
    static const Theme light = buildTheme(Brightness::light, false);
    return light.text.*style;
  }
}

// Where the parts of one row go at a width; the same sums measure the row and paint it.
struct NotificationRowGeometry {
  QRect badge;
  QRect title;
  QRect body;
  QRect time;
  QRect action;
  QRect dot;
  // Includes the row's padding and the one pixel of divider.
  int height = 0;
};

constexpr int kRowPadH = 16;
constexpr int kRowPadV = 12;
constexpr int kRowGap = 12;
constexpr int kLineGap = 2;
constexpr int kDot = 8;
constexpr int kActionPadH = 12;
constexpr int kActionHeight = 36;

struct NotificationFonts {
  QFont title;
  QFont titleStrong;
  QFont body;
  QFont time;
  QFont action;
};

NotificationFonts notificationFonts() {
  NotificationFonts f;
  f.title = notificationStyle(&TextTheme::bodyLarge).font();
  // Only the weight differs, so followFonts() need not compare the strong font on its own.
  f.titleStrong = f.title;
  f.titleStrong.setWeight(QFont::DemiBold);
  f.body = notificationStyle(&TextTheme::bodyMedium).font();
  f.time = notificationStyle(&TextTheme::bodySmall).font();
  f.action = notificationStyle(&TextTheme::labelLarge).font();
  return f;
}

// Places parts from the right edge inwards, then gives the text what is left. Unread, 600 wide at
// left 0, with 50 pixels of action text: right goes from 584 to 564 past the dot and to 478 past
// the 74 pixel action; the text starts at 64 and is 414 wide.
NotificationRowGeometry rowGeometry(const TableRow& row, const NotificationFonts& fonts, int left, int top, int width) {
  NotificationRowGeometry g;
  const TableCell& title = row.cells[kTitleColumn];
  const QString& action = row.cells[kActionColumn].text;
  const bool unread = title.strong;
  int right = left + width - kRowPadH;
  if (unread) {
    // The top stays 0 until the row's height is known; the end of the method moves dot and action
    // to the middle.
    g.dot = QRect(right - kDot, 0, kDot, kDot);
    right -= kDot + kRowGap;
  }
  if (!action.isEmpty()) {
    const int w = QFontMetrics(fonts.action).horizontalAdvance(action) + 2 * kActionPadH;
    g.action = QRect(right - w, 0, w, kActionHeight);
    right -= w + kRowGap;
  }
  g.badge = QRect(left + kRowPadH, top + kRowPadV, kBadge, kBadge);
  const int textLeft = g.badge.right() + 1 + kRowGap;
  // Never below 40, so a narrow row still wraps its text instead of getting a zero or negative
  // width.
  const int textWidth = std::max(40, right - textLeft);
  const QFontMetrics titleMetrics(unread ? fonts.titleStrong : fonts.title);
  int y = top + kRowPadV;
  const int titleHeight =
      titleMetrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, title.text).height();
  g.title = QRect(textLeft, y, textWidth, titleHeight);
  y += titleHeight + kLineGap;
  if (title.sub) {
    const int bodyHeight =
        QFontMetrics(fonts.body).boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, *title.sub).height();
    g.body = QRect(textLeft, y, textWidth, bodyHeight);
    y += bodyHeight + kLineGap;
  }
  const QFontMetrics timeMetrics(fonts.time);
  g.time = QRect(textLeft, y, timeMetrics.horizontalAdvance(row.cells[kTimeColumn].text) + 2, timeMetrics.height());
  y += timeMetrics.height();
  // Short text must not cut off the badge: from top 0 the badge ends at 48, so the smallest height
  // is 48 + 12 + 1 = 61, with the action at 12 and the dot at 26.
  const int contentBottom = std::max(y, g.badge.bottom() + 1);
  g.height = contentBottom + kRowPadV + 1 - top;  // and the divider under it
  const int middle = top + (g.height - 1) / 2;
  if (!g.action.isNull()) g.action.moveTop(middle - kActionHeight / 2);
  if (!g.dot.isNull()) g.dot.moveTop(middle - kDot / 2);
  return g;
}

// Draws the rows and answers their sizes. It takes the row from the view's model and the
// background from the view, which knows the fades; the cached state is mutable because Qt declares
// these methods const.
class NotificationRowDelegate : public QStyledItemDelegate {
 public:
  explicit NotificationRowDelegate(NotificationRows* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TableRow& row = view_->rows()->rowAt(index.row());
    // Wrapping needs a real width, so an option without one falls back to the viewport's.
    const int width = option.rect.width() > 0 ? option.rect.width() : view_->viewport()->width();
    // Measured once per text and width: a longer answer measures only its new rows.
    Measured& known = measured_[row.id];
    // A new entry has width -1 and so does not match. Comparing the whole row also catches a
    // relative time that has moved on.
    if (known.width != width || known.row != row || known.fontKey != fontKey_) {
      known = {width, row, fontKey_, rowGeometry(row, fonts(), 0, 0, width).height};
    }
    return {width, known.height};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TableRow& row = view_->rows()->rowAt(index.row());
    const AppColors& colors = themeColorsOrLight();
    const NotificationFonts& f = fonts();
    const QRect box = option.rect;
    const NotificationRowGeometry g = rowGeometry(row, f, box.left(), box.top(), box.width());
    painter->save();
    if (index.row() == 0) {
      // The first row keeps the card's rounded top corners.
      QPainterPath card;
      // The rectangle reaches 16 pixels below the row, so its lower corners, with radius 15, fall
      // outside and only the top ones clip.
      card.addRoundedRect(QRectF(box.adjusted(0, 0, 0, 16)), 15, 15);
      painter->setClipPath(card);
    }
    // The last pixel line is left to the divider, which the last row goes without.
    painter->fillRect(box.adjusted(0, 0, 0, -1), view_->backgroundOf(index.row()));
    painter->setClipping(false);
    if (index.row() + 1 < view_->rows()->rowCount()) {
      painter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1), colors.divider);
    }
    const TableCell& title = row.cells[kTitleColumn];
    const ToneColors tone = toneColors(title.tone.value_or(Tone::info), colors);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tone.background);
    painter->drawEllipse(g.badge);
    if (!title.marks.empty()) {
      paintGlyph(*painter, title.marks.front().glyph,
                 QRectF(QPointF(g.badge.center()) - QPointF(8.5, 8.5), QSizeF(18, 18)), tone.foreground);
    }
    painter->setPen(colors.ink);
    painter->setFont(title.strong ? f.titleStrong : f.title);
    painter->drawText(g.title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title.text);
    if (title.sub) {
      painter->setPen(colors.inkSoft);
      painter->setFont(f.body);
      painter->drawText(g.body, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *title.sub);
    }
    painter->setPen(colors.inkMuted);
    painter->setFont(f.time);
    painter->drawText(g.time, Qt::AlignLeft | Qt::AlignVCenter, row.cells[kTimeColumn].text);
    if (!g.action.isNull()) {
      // The state covers the whole row, and so does the click: mouseReleaseEvent() opens the item
      // wherever the row is hit, so the action is a label and not a button of its own.
      if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.brandTint);
        painter->drawRoundedRect(g.action, 10, 10);
      }
      painter->setPen(colors.brandInk);
      painter->setFont(f.action);
      painter->drawText(g.action, Qt::AlignCenter, row.cells[kActionColumn].text);
    }
    if (!g.dot.isNull()) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(colors.brand);
      painter->drawEllipse(g.dot);
    }
    if ((option.state & QStyle::State_HasFocus) && view_->hasFocus()) {
      painter->setPen(QPen(colors.brand, 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRectF(box).adjusted(1, 1, -1, -2));
    }
    painter->restore();
  }

  // The exact time under the pointer, as the time's tip.
  std::optional<QString> tipAt(const QModelIndex& index, const QRect& box, const QPoint& at) const {
    const TableRow& row = view_->rows()->rowAt(index.row());
    const NotificationRowGeometry g = rowGeometry(row, fonts(), box.left(), box.top(), box.width());
    if (g.time.contains(at)) return row.cells[kTimeColumn].tip;
    return std::nullopt;
  }

  // A new theme or language brings other fonts: every row is measured again then, and only then.
  void followFonts() {
    NotificationFonts now = notificationFonts();
    if (fonts_ && fonts_->title == now.title && fonts_->body == now.body && fonts_->time == now.time &&
        fonts_->action == now.action)
      return;
    fonts_ = std::move(now);
    // Raises the key instead of emptying the cache: entries with an older key are measured again
    // when next asked for.
    ++fontKey_;
  }

 private:
  struct Measured {
    int width = -1;
    TableRow row;
    int fontKey = -1;
    int height = 0;
  };
  const NotificationFonts& fonts() const {
    if (!fonts_) fonts_ = notificationFonts();
    return *fonts_;
  }

  NotificationRows* view_;
  mutable QHash<QString, Measured> measured_;
  mutable std::optional<NotificationFonts> fonts_;
  int fontKey_ = 0;
};

}  // namespace

// A list with no scrolling of its own: both bars are off and fitHeight() sets its height. The
// three blank headers match the three columns of a row.
NotificationRows::NotificationRows(std::function<void(const api::InboxItemDto&)> onOpen, QWidget* parent)
    : QListView(parent), onOpen_(std::move(onOpen)), model_(new TableModel({{""}, {""}, {""}}, this)) {
  setObjectName(QStringLiteral("notificationRows"));
  setModel(model_);
  setModelColumn(kTitleColumn);
  setItemDelegate(new NotificationRowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setResizeMode(QListView::Adjust);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  clock_.start();
  fadeTick_ = new QTimer(this);
  fadeTick_->setInterval(16);
  // Runs every 16 ms, about 60 times a second, while a fade lasts. Finished fades go before the
  // repaint, so the last repaint shows the plain target colour with the timer already stopped.
  connect(fadeTick_, &QTimer::timeout, this, [this] {
    const qint64 now = clock_.elapsed();
    for (auto it = fades_.begin(); it != fades_.end();) {
      it = now - it->startedMs >= fadeMs ? fades_.erase(it) : std::next(it);
    }
    if (fades_.isEmpty()) fadeTick_->stop();
    viewport()->update();
  });
  connect(this, &QListView::activated, this, [this](const QModelIndex& index) {
    if (const api::InboxItemDto* item = itemAt(index.row())) onOpen_(*item);
  });
}

NotificationRows::~NotificationRows() = default;

// 0 or less turns fading off: setItems() starts none and backgroundOf() gives the target at once.
void NotificationRows::setFadeMilliseconds(int ms) { fadeMs = ms; }

// Null for a row outside the list, including -1 from an invalid index. The pointer is into items_
// and holds only until the next setItems().
const api::InboxItemDto* NotificationRows::itemAt(int row) const {
  return row >= 0 && std::size_t(row) < items_.size() ? &items_[std::size_t(row)] : nullptr;
}

QColor NotificationRows::backgroundOf(int row) const {
  const AppColors& colors = themeColorsOrLight();
  const api::InboxItemDto* item = itemAt(row);
  const QColor target = item != nullptr && !item->readAt ? colors.brandSoft : colors.surface;
  if (item == nullptr) return target;
  const auto fade = fades_.find(item->id);
  if (fade == fades_.end() || fadeMs <= 0) return target;
  // The fade's progress, held between 0 and 1: 50 ms of 200 give 0.25, and a channel going from
  // 200 to 100 is then 175. The end colour comes from the item as it is now, not from the fade
  // entry.
  const double t = std::clamp(double(clock_.elapsed() - fade->startedMs) / fadeMs, 0.0, 1.0);
  const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  return QColor(mix(fade->from.red(), target.red()), mix(fade->from.green(), target.green()),
                mix(fade->from.blue(), target.blue()));
}

// Order matters here: the fades compare with what the previous call stored in shownUnread_, items_
// and the model must change together because backgroundOf() looks items up by the model's row, and
// fonts are checked before anything is measured.
void NotificationRows::setItems(const PosStrings& strings, const std::vector<api::InboxItemDto>& items) {
  const AppColors& colors = themeColorsOrLight();
  // Only a row that turns read (or unread) fades; a new row takes its colour at once.
  for (const api::InboxItemDto& item : items) {
    const bool unread = !item.readAt;
    const auto shown = shownUnread_.find(item.id);
    // Needs a row seen before in the other state, and a visible list: rows filled in behind the
    // spinner do not fade.
    if (shown != shownUnread_.end() && *shown != unread && fadeMs > 0 && isVisible()) {
      fades_[item.id] = {*shown ? colors.brandSoft : colors.surface, unread ? colors.brandSoft : colors.surface,
                         clock_.elapsed()};
      fadeTick_->start();
    }
    shownUnread_[item.id] = unread;
  }
  items_ = items;
  static_cast<NotificationRowDelegate*>(itemDelegate())->followFonts();
  model_->setRowsOf(items_, [&](const api::InboxItemDto& item) { return notificationRow(strings, item); });
  fitHeight();
  viewport()->update();
}

void NotificationRows::fitHeight() {
  // As tall as the rows: the page's scroll area scrolls them, and only the rows in sight paint.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // Before the first layout the viewport can have no width, so the widget's own stands in.
  option.rect = QRect(0, 0, viewport()->width() > 0 ? viewport()->width() : width(), 0);
  int total = 0;
  for (int r = 0; r < model_->rowCount(); ++r) total += itemDelegate()->sizeHint(option, model_->index(r, 0)).height();
  // Rows of 61 and 80 pixels give 141, plus the frame, which is 0 with NoFrame. A new height leads
  // to resizeEvent() and back here; for the same rows the sum depends on the width alone, so the
  // second pass sets the same height and it ends.
  setFixedHeight(total + 2 * frameWidth());
}

void NotificationRows::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  fitHeight();
}

void NotificationRows::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first, then the row under the release point; a release outside the rows
  // gives an invalid index and opens nothing.
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (const api::InboxItemDto* item = index.isValid() ? itemAt(index.row()) : nullptr) onOpen_(*item);
}

// Answers tooltips itself, so the delegate's helpEvent() is not used. Only the time has a tip;
// elsewhere an earlier one is hidden and the event ignored, though true still ends the handling.
bool NotificationRows::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const auto* delegate = static_cast<NotificationRowDelegate*>(itemDelegate());
    const std::optional<QString> tip =
        index.isValid() ? delegate->tipAt(index, visualRect(index), help->pos()) : std::nullopt;
    if (tip) {
      QToolTip::showText(help->globalPos(), plainTip(*tip), viewport());
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QListView::viewportEvent(event);
}

NotificationsScreen::NotificationsScreen(ProviderContainer& container, std::function<void(const QString&)> go,
                                         QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("notificationsScreen"));
  feedback_ = std::make_unique<WidgetFeedback>(this);
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
  // Both command objects take these deps, which refer to the feedback and the invalidator, so
  // those two are made first. go is moved in here and must not be used afterwards.
  const NotificationDeps deps{container_.read(apiProvider), *invalidator_, *feedback_, std::move(go)};
  commands_ = new NotificationCommands(deps, this);
  muted_ = new MutedTopics(deps, this);
  connect(muted_, &MutedTopics::changed, this, [this] { renderPreferences(); });

  markAll_ = new QPushButton;
  markAll_->setObjectName(QStringLiteral("notificationsMarkAll"));
  setUiRole(markAll_, UiRole::outlinedButton);
  connect(markAll_, &QPushButton::clicked, this, [this] { runDetached(commands_->markAll()); });
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("notificationsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  // The list column.
  auto* listColumn = new QWidget;
  auto* list = new QVBoxLayout(listColumn);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(12);
  auto* chips = new QHBoxLayout;
  allChip_ = new QPushButton(listColumn);
  unreadChip_ = new QPushButton(listColumn);
  allChip_->setObjectName(QStringLiteral("notificationsAll"));
  unreadChip_->setObjectName(QStringLiteral("notificationsUnread"));
  // Both chips start again from one step; only "Show more" raises the limit.
  connect(allChip_, &QPushButton::clicked, this, [this] { setQuery({NotificationsQuery::kStep, false}); });
  connect(unreadChip_, &QPushButton::clicked, this, [this] { setQuery({NotificationsQuery::kStep, true}); });
  chips->addWidget(allChip_);
  chips->addWidget(unreadChip_);
  chips->addStretch(1);
  list->addLayout(chips);
  listStack_ = new QStackedWidget;
  loading_ = spinnerBox(listStack_);
  // The retry reads query_ when pressed, so it reloads whatever the list shows by then.
  listError_ = new ErrorState(
      nullptr, [this] { container_.invalidate(notificationsProvider(query_)); }, listStack_);
  empty_ = new EmptyState({}, QIcon(), {}, listStack_);
  rowsBox_ = new QWidget(listStack_);
  auto* rowsLayout = new QVBoxLayout(rowsBox_);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  rows_ = new NotificationRows([this](const api::InboxItemDto& item) { runDetached(commands_->open(item)); }, rowsBox_);
  rowsLayout->addWidget(rows_);
  showMore_ = new QPushButton(rowsBox_);
  showMore_->setObjectName(QStringLiteral("notificationsShowMore"));
  setUiRole(showMore_, UiRole::textButton);
  connect(showMore_, &QPushButton::clicked, this, [this] {
    // One more step with the same filter: from one step, two presses make three. It is another
    // query, so the list watch moves to another member of the provider.
    setQuery({query_.limit + NotificationsQuery::kStep, query_.unread});
  });
  rowsLayout->addWidget(showMore_, 0, Qt::AlignHCenter);
  for (QWidget* w : {loading_, static_cast<QWidget*>(listError_), static_cast<QWidget*>(empty_), rowsBox_})
    listStack_->addWidget(w);
  auto* card = new Panel(listStack_, {.padding = QMargins(0, 0, 0, 0)});
  list->addWidget(card);
  list->addStretch(1);

  // The preferences panel.
  auto* prefsBody = new QWidget;
  auto* prefs = new QVBoxLayout(prefsBody);
  prefs->setContentsMargins(0, 0, 0, 0);
  mutedBody_ = new QLabel(prefsBody);
  mutedBody_->setWordWrap(true);
  setTextStyle(mutedBody_, &TextTheme::bodySmall);
  prefs->addWidget(mutedBody_);
  prefsStack_ = new QStackedWidget(prefsBody);
  prefsLoading_ = spinnerBox(prefsStack_);
  prefsError_ = new ErrorState(
      nullptr, [this] { container_.invalidate(notificationPreferencesProvider); }, prefsStack_);
  switches_ = new QWidget(prefsStack_);
  switchesLayout_ = new QVBoxLayout(switches_);
  switchesLayout_->setContentsMargins(0, 0, 0, 0);
  prefsStack_->addWidget(prefsLoading_);
  prefsStack_->addWidget(prefsError_);
  prefsStack_->addWidget(switches_);
  prefs->addWidget(prefsStack_);
  preferences_ = new Panel(prefsBody, {.title = QString()});
  preferences_->setObjectName(QStringLiteral("notificationsPreferences"));

  auto* body = new QWidget;
  columns_ = new QBoxLayout(QBoxLayout::LeftToRight, body);
  columns_->setContentsMargins(0, 0, 0, 0);
  columns_->setSpacing(16);
  columns_->addWidget(listColumn, 1);
  columns_->addWidget(preferences_, 0, Qt::AlignTop);

  outerStack_ = new QStackedWidget(this);
  page_ = new PageFrame({}, body, {.actions = {markAll_, refresh_}, .scroll = true}, outerStack_);
  forbidden_ = new EmptyState({}, QIcon(), {}, outerStack_);
  forbidden_->setObjectName(QStringLiteral("notificationsForbidden"));
  // The page is added first, so it stands while access is unknown.
  outerStack_->addWidget(page_);
  outerStack_->addWidget(forbidden_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(outerStack_);

  // Three watches because they end at different times: this one is kept for access changes,
  // listWatch_ is cleared on each new query and pageWatch_ when the right to read is lost.
  watch_ = new Watch(this, container_);
  listWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { followAccess(); }, false);
  // Takes up the access that is already there; the watch above covers the changes.
  followAccess();
}

NotificationsScreen::~NotificationsScreen() = default;

bool NotificationsScreen::showsForbidden() const { return outerStack_->currentWidget() == forbidden_; }

// Compares the right to read with the state acted on last. Unchanged, it only renders, and shows
// the notice once access is known to lack the right. Lost, it drops the list and page watches; an
// unknown access leaves the page in view. Gained, it starts them and loads.
void NotificationsScreen::followAccess() {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool known = access != nullptr;
  const bool may = known && access->has_value() && (*access)->can(QStringLiteral("inbox.read"));
  if (may == allowed_) {
    if (known && !may) outerStack_->setCurrentWidget(forbidden_);
    render();
    return;
  }
  // Set before setQuery() and render(), which both stop early without it.
  allowed_ = may;
  if (!may) {
    pageWatch_->clear();
    listWatch_->clear();
    if (known) outerStack_->setCurrentWidget(forbidden_);
    render();
    return;
  }
  outerStack_->setCurrentWidget(page_);
  pageWatch_->on(
      notificationSummaryProvider, [this](const AsyncValue<api::InboxSummaryDto>&) { render(); }, false);
  pageWatch_->on(
      unreadNotificationsProvider, [this](int) { render(); }, false);
  pageWatch_->on(
      notificationPreferencesProvider,
      [this](const AsyncValue<api::InboxPreferencesDto>& v) {
        muted_->seed(v);
        renderPreferences();
      },
      false);
  // The watch covers later states; the one already there is seeded here, before setQuery() renders
  // the switches.
  muted_->seed(container_.read(notificationPreferencesProvider));
  setQuery(query_);
}

// Without access the query is only remembered, and followAccess() passes it back in when access
// arrives. The old watch is cleared first, so one query is watched at a time.
void NotificationsScreen::setQuery(NotificationsQuery query) {
  query_ = query;
  listWatch_->clear();
  if (!allowed_) return;
  listWatch_->on(
      notificationsProvider(query_), [this](const AsyncValue<NotificationList>&) { renderList(); }, false);
  render();
}

void NotificationsScreen::refresh() {
  container_.invalidate(notificationsProvider(query_));
  container_.invalidate(notificationSummaryProvider);
  container_.invalidate(notificationPreferencesProvider);
}

void NotificationsScreen::resizeEvent(QResizeEvent* event) {
  Live<QWidget>::resizeEvent(event);
  const bool wide = width() >= kWideFrom;
  columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (wide) {
    preferences_->setFixedWidth(kPanelWidth);
  } else {
    // setFixedWidth() sets both the minimum and the maximum, so the stacked form must lift both
    // again.
    preferences_->setMinimumWidth(0);
    preferences_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  columns_->setAlignment(preferences_, wide ? Qt::AlignTop : Qt::Alignment());
}

// The notice is dressed first, as it is needed without the right to read; the return after it
// keeps the data providers from being read then.
void NotificationsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  forbidden_->setTitle(strings("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk, 28));
  if (!allowed_) return;
  page_->setTitle(strings("desk.nav.notifications"));
  const int unread = container_.read(unreadNotificationsProvider);
  page_->setSubtitle(unread != 0 ? std::optional<QString>(strings("desk.inbox.unreadCount",
                                                                  {{QStringLiteral("count"), QString::number(unread)}}))
                                 : std::nullopt);
  markAll_->setText(buttonLabel(strings("m.markAllRead")));
  markAll_->setIcon(glyphIcon(Glyph::checkCircleFilled, colors.inkSoft, 18));
  markAll_->setEnabled(unread != 0);
  refresh_->setToolTip(strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkSoft, 20));
  allChip_->setText(buttonLabel(strings("m.allLabel")));
  unreadChip_->setText(buttonLabel(strings("desk.notifications.unread")));
  setUiRole(allChip_, query_.unread ? UiRole::outlinedButton : UiRole::filledButton);
  setUiRole(unreadChip_, query_.unread ? UiRole::filledButton : UiRole::outlinedButton);
  showMore_->setText(buttonLabel(strings("m.showMore")));
  preferences_->setTitle(strings("m.notificationSettings"));
  mutedBody_->setText(strings("desk.notifications.mutedBody"));
  renderList();
  renderPreferences();
}

// Picks one of four views: spinner, error, empty or rows. A failed refresh keeps the rows, because
// the previous value is still there and nothing is loading.
void NotificationsScreen::renderList() {
  const PosStrings strings = t(this);
  const AsyncValue<NotificationList>& state = container_.read(notificationsProvider(query_));
  const NotificationList* list = state.valueOrPrevious();
  // A new member (another chip, "Show more") loads from nothing: the previous value is the same
  // member's only while it refreshes.
  if (!list || (state.isLoading() && !state.isRefreshing())) {
    // The error shows only when there is no value and no load under way, so a retry goes back to
    // the spinner.
    if (state.hasError() && !state.isLoading()) {
      listError_->setError(state.error());
      listStack_->setCurrentWidget(listError_);
    } else {
      listStack_->setCurrentWidget(loading_);
    }
    return;
  }
  if (list->items.empty()) {
    empty_->setIcon(glyphIcon(Glyph::bell, themeColorsOrLight().brandInk, 28));
    empty_->setTitle(strings(query_.unread ? "m.allCaughtUp" : "desk.notifications.empty"));
    empty_->setBody(query_.unread ? std::nullopt : std::optional<QString>(strings("desk.notifications.emptyBody")));
    listStack_->setCurrentWidget(empty_);
    return;
  }
  // Rows already shown are updated in place; only the new ones are inserted.
  rows_->setItems(strings, list->items);
  showMore_->setVisible(list->more);
  listStack_->setCurrentWidget(rowsBox_);
}

// A value held from before stays in use during a load or after an error, so the spinner and the
// error show only while there is none.
void NotificationsScreen::renderPreferences() {
  const AsyncValue<api::InboxPreferencesDto>& state = container_.read(notificationPreferencesProvider);
  const api::InboxPreferencesDto* value = state.valueOrPrevious();
  if (!value) {
    if (state.hasError() && !state.isLoading()) {
      prefsError_->setError(state.error());
      prefsStack_->setCurrentWidget(prefsError_);
    } else {
      prefsStack_->setCurrentWidget(prefsLoading_);
    }
    return;
  }
  // Switches are reused and none is deleted: after five topics, three fill rows 0 to 2 and hide 3
  // and 4.
  while (switchRows_.size() < value->topics.size()) {
    auto* row = new SettingSwitch(switches_);
    switchesLayout_->addWidget(row);
    switchRows_.push_back(row);
  }
  for (std::size_t i = 0; i < switchRows_.size(); ++i) {
    const bool shown = i < value->topics.size();
    switchRows_[i]->setVisible(shown);
    if (!shown) continue;
    const api::InboxTopicDto& topic = value->topics[i];
    switchRows_[i]->setTitle(topic.label);
    switchRows_[i]->setValue(muted_->isOn(topic.topic, topic.muted));
    // A copy for the handler, which can outlive this value of the provider. The handler is set on
    // each pass because row i may now stand for another topic.
    const QString key = topic.topic;
    switchRows_[i]->setOnChanged([this, key](bool on) { muted_->toggle(key, on); });
  }
  prefsStack_->setCurrentWidget(switches_);
}

}  // namespace ivrelt

#include "moc_notifications_screen.cpp"
