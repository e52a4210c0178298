#include "features/inbox/ui/notifications_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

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
#include "core/ui/theme.h"
#include "core/ui/tone.h"
#include "features/inbox/model/notification_commands.h"
#include "features/inbox/model/notification_summary.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kWideFrom = 1000;
constexpr int kPanelWidth = 380;
constexpr int kBadge = 36;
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

}  // namespace

NotificationTile::NotificationTile(std::function<void(const api::InboxItemDto&)> onOpen, QWidget* parent)
    : Live<QFrame>(parent), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("notificationTile"));
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  badge_ = new QLabel(this);
  badge_->setFixedSize(kBadge, kBadge);
  badge_->setAlignment(Qt::AlignCenter);
  row->addWidget(badge_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setTextStyle(title_, &TextTheme::bodyLarge);
  body_ = new QLabel(this);
  body_->setTextFormat(Qt::PlainText);
  body_->setWordWrap(true);
  setInk(body_, &AppColors::inkSoft);
  time_ = new QLabel(this);
  time_->setTextFormat(Qt::PlainText);
  setTextStyle(time_, &TextTheme::bodySmall);
  setInk(time_, &AppColors::inkMuted);
  texts->addWidget(title_);
  texts->addWidget(body_);
  texts->addWidget(time_);
  row->addLayout(texts, 1);
  action_ = new QPushButton(this);
  setUiRole(action_, UiRole::textButton);
  connect(action_, &QPushButton::clicked, this, [this] { onOpen_(item_); });
  row->addWidget(action_, 0, Qt::AlignVCenter);
  dot_ = new QLabel(this);
  dot_->setFixedSize(8, 8);
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  fade_ = new QVariantAnimation(this);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, value.value<QColor>());
    setPalette(palette);
  });
}

void NotificationTile::setFadeMilliseconds(int ms) { fadeMs = ms; }

void NotificationTile::setItem(api::InboxItemDto item) {
  // A longer list brings the rows already shown again: only a changed row is drawn anew.
  if (shownUnread_ && item == item_) return;
  item_ = std::move(item);
  render();
}

void NotificationTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onOpen_(item_);
  QFrame::mouseReleaseEvent(event);
}

void NotificationTile::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  const NotificationLook look = notificationLook(item_.severity);
  const ToneColors tone = toneColors(look.tone, colors);
  const bool unread = !item_.readAt;
  // Painted rather than styled: a style sheet per row costs more than the row itself.
  const Glyph glyph = glyphOf(look.mark);
  badge_->setPixmap(paintedPixmap(kBadge, devicePixelRatioF(), [&](QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone.background);
    painter.drawEllipse(box);
    paintGlyph(painter, glyph, QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), tone.foreground);
  }));
  title_->setText(item_.title);
  QFont font = title_->font();
  font.setWeight(unread ? QFont::DemiBold : QFont::Normal);
  title_->setFont(font);
  body_->setVisible(item_.body.has_value());
  body_->setText(item_.body.value_or(QString()));
  time_->setText(relativeTime(strings, item_.createdAt));
  setPlainTip(time_, shortDateTime(item_.createdAt));
  action_->setVisible(item_.actionLabel.has_value());
  action_->setText(buttonLabel(item_.actionLabel.value_or(QString())));
  dot_->setVisible(unread);
  if (unread) {
    dot_->setPixmap(paintedPixmap(8, devicePixelRatioF(), [&](QPainter& painter, const QRectF& box) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(colors.brand);
      painter.drawEllipse(box);
    }));
  }
  const QColor background = unread ? colors.brandSoft : colors.surface;
  // Only a row that turns read (or unread) fades; a new row or a new theme takes its colour at once.
  const bool fades = shownUnread_.has_value() && *shownUnread_ != unread && fadeMs > 0 && isVisible();
  shownUnread_ = unread;
  fade_->stop();
  if (fades) {
    fade_->setDuration(fadeMs);
    fade_->setStartValue(palette().color(QPalette::Window));
    fade_->setEndValue(background);
    fade_->start();
  } else {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
  }
}

NotificationsScreen::NotificationsScreen(ProviderContainer& container, std::function<void(const QString&)> go,
                                         QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("notificationsScreen"));
  feedback_ = std::make_unique<WidgetFeedback>(this);
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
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
  connect(allChip_, &QPushButton::clicked, this, [this] { setQuery({NotificationsQuery::kStep, false}); });
  connect(unreadChip_, &QPushButton::clicked, this, [this] { setQuery({NotificationsQuery::kStep, true}); });
  chips->addWidget(allChip_);
  chips->addWidget(unreadChip_);
  chips->addStretch(1);
  list->addLayout(chips);
  listStack_ = new QStackedWidget;
  loading_ = spinnerBox(listStack_);
  listError_ = new ErrorState(
      nullptr, [this] { container_.invalidate(notificationsProvider(query_)); }, listStack_);
  empty_ = new EmptyState({}, QIcon(), {}, listStack_);
  rows_ = new QWidget(listStack_);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  showMore_ = new QPushButton(rows_);
  showMore_->setObjectName(QStringLiteral("notificationsShowMore"));
  setUiRole(showMore_, UiRole::textButton);
  connect(showMore_, &QPushButton::clicked, this, [this] {
    setQuery({query_.limit + NotificationsQuery::kStep, query_.unread});
  });
  rowsLayout_->addWidget(showMore_, 0, Qt::AlignHCenter);
  for (QWidget* w : {loading_, static_cast<QWidget*>(listError_), static_cast<QWidget*>(empty_), rows_})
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
  outerStack_->addWidget(page_);
  outerStack_->addWidget(forbidden_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(outerStack_);

  watch_ = new Watch(this, container_);
  listWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { followAccess(); }, false);
  followAccess();
}

NotificationsScreen::~NotificationsScreen() = default;

bool NotificationsScreen::showsForbidden() const { return outerStack_->currentWidget() == forbidden_; }

void NotificationsScreen::followAccess() {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool known = access != nullptr;
  const bool may = known && access->has_value() && (*access)->can(QStringLiteral("inbox.read"));
  if (may == allowed_) {
    if (known && !may) outerStack_->setCurrentWidget(forbidden_);
    render();
    return;
  }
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
  muted_->seed(container_.read(notificationPreferencesProvider));
  setQuery(query_);
}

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
    preferences_->setMinimumWidth(0);
    preferences_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  columns_->setAlignment(preferences_, wide ? Qt::AlignTop : Qt::Alignment());
}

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

void NotificationsScreen::renderList() {
  const PosStrings strings = t(this);
  const AsyncValue<NotificationList>& state = container_.read(notificationsProvider(query_));
  const NotificationList* list = state.valueOrPrevious();
  // A new member (another chip, "Show more") loads from nothing: the previous value is the same
  // member's only while it refreshes.
  if (!list || (state.isLoading() && !state.isRefreshing())) {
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
  // Rows already shown are updated in place; only the new ones are made.
  while (tiles_.size() < list->items.size()) {
    if (!tiles_.empty()) {
      auto* divider = new QFrame(rows_);
      divider->setFrameShape(QFrame::HLine);
      divider->setFixedHeight(1);
      rowsLayout_->insertWidget(rowsLayout_->count() - 1, divider);
      dividers_.push_back(divider);
    }
    auto* tile =
        new NotificationTile([this](const api::InboxItemDto& item) { runDetached(commands_->open(item)); }, rows_);
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, tile);
    tiles_.push_back(tile);
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const bool shown = i < list->items.size();
    tiles_[i]->setVisible(shown);
    if (shown) tiles_[i]->setItem(list->items[i]);
    if (i > 0) dividers_[i - 1]->setVisible(shown);
  }
  showMore_->setVisible(list->more);
  listStack_->setCurrentWidget(rows_);
}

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
    const QString key = topic.topic;
    switchRows_[i]->setOnChanged([this, key](bool on) { muted_->toggle(key, on); });
  }
  prefsStack_->setCurrentWidget(switches_);
}

}  // namespace ivrelt

#include "moc_notifications_screen.cpp"
