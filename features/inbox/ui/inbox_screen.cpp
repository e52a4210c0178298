/*
 * Builds the two-column inbox page and decides what it may show. The constructor lays out the
 * widgets once, with the forbidden notice and the page in one stack; followAccess() picks between
 * them and sets the gate allowed_. A route change ends in setThread(), a new view or search in
 * setKey(). Both store the wanted state first and pass it on only while the gate is open, so a
 * choice made before access is known takes effect once it arrives.
 */
#include "features/inbox/ui/inbox_screen.h"

#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/inbox/model/inbox_view.h"
#include "features/inbox/ui/inbox_icons.h"
#include "features/inbox/ui/saved_replies_dialog.h"
#include "features/inbox/ui/thread_list.h"
#include "features/inbox/ui/thread_pane_slot.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kListWidth = 360;

}  // namespace

InboxScreen::InboxScreen(ProviderContainer& container, std::optional<QString> threadId,
                         std::function<void(const QString&)> go, QWidget* parent)
    : Live<QWidget>(parent), container_(container), go_(std::move(go)), threadId_(std::move(threadId)) {
  setObjectName(QStringLiteral("inboxScreen"));
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
  // The commands are built on *invalidator_, so it must exist first; the member order in the class
  // also destroys them before it.
  commands_ = std::make_unique<InboxCommands>(*invalidator_, container_.notifier(threadsTickProvider));

  outer_ = new QStackedWidget(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(outer_);
  forbidden_ = new EmptyState({}, QIcon(), {}, outer_);
  forbidden_->setObjectName(QStringLiteral("inboxForbidden"));
  outer_->addWidget(forbidden_);

  savedReplies_ = new QPushButton;
  savedReplies_->setObjectName(QStringLiteral("inboxSavedReplies"));
  setUiRole(savedReplies_, UiRole::outlinedButton);
  connect(savedReplies_, &QPushButton::clicked, this, [this] { showSavedRepliesDialog(this, container_, mayReply()); });
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("inboxRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("inboxCard"));
  setUiRole(card, UiRole::card);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  detail_ = new QStackedWidget;
  pick_ = new EmptyState({}, QIcon());
  pick_->setObjectName(QStringLiteral("inboxPick"));
  detail_->addWidget(pick_);
  auto* listHolder = new QWidget;
  auto* listColumn = new QVBoxLayout(listHolder);
  listColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->addWidget(new MasterDetail(listHolder, kListWidth, detail_, card));
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(20, 0, 20, 20);
  bodyColumn->addWidget(card);
  page_ = new PageFrame({}, body, {.actions = {savedReplies_, refresh_}}, outer_);
  outer_->addWidget(page_);

  list_ = new ThreadList(container_,
                         {.onView =
                              [this](api::ThreadView view) {
                                setKey({key_.q, view});
                              },
                          .onSearch =
                              [this](const QString& text) {
                                setKey({text.trimmed(), key_.view});
                              },
                          .onOpen = [this](const QString& id) { go_(Routes::thread(id)); }},
                         listHolder);
  listColumn->addWidget(list_);

  watch_ = new Watch(this, container_);
  watch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { followAccess(); });
  setThread(threadId_);
  render();
}

// Defined here because the unique_ptr members need complete types, which the header only
// forward-declares.
InboxScreen::~InboxScreen() = default;

bool InboxScreen::showsForbidden() const { return outer_->currentWidget() == forbidden_; }

// False while access has not arrived, when it holds no value and when the right is missing.
bool InboxScreen::mayReply() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("messenger.reply"));
}

void InboxScreen::followAccess() {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool known = access != nullptr;
  const bool may = known && access->has_value() && (*access)->can(QStringLiteral("messenger.read"));
  // Until access is known the page stays in view: unknown shows the page, known without the right
  // the notice, known with the right the page.
  outer_->setCurrentWidget(known && !may ? static_cast<QWidget*>(forbidden_) : page_);
  // Only a change of the right goes further. Losing it leaves the pane and shown_ as they are, so
  // regaining it with the same thread brings that pane back.
  if (may == allowed_) return;
  allowed_ = may;
  // Nothing is asked of the service until the member may read the inbox.
  if (may) setThread(threadId_);
}

// A route without an id is ignored and the open thread stays.
void InboxScreen::routeUpdated(const RouteMatch& match) {
  const QString id = match.param(QStringLiteral("id"));
  if (id.isEmpty()) return;
  setThread(id);
}

void InboxScreen::setThread(const std::optional<QString>& threadId) {
  threadId_ = threadId;
  if (!allowed_) return;
  list_->setKey(key_, threadId_);
  // The same thread with a matching pane only needs to be brought to the front. On a first call
  // without a thread both ids are empty and there is no pane, so the hint is shown and no command
  // runs.
  if (threadId_ == shown_ && (pane_ != nullptr) == threadId_.has_value()) {
    detail_->setCurrentWidget(pane_ != nullptr ? pane_ : static_cast<QWidget*>(pick_));
    return;
  }
  // Told of the change while shown_ still holds the old id: going from a to b passes a and b.
  commands_->openChanged(shown_, threadId_);
  shown_ = threadId_;
  // Keyed by the id: another thread starts with a fresh pane.
  if (pane_ != nullptr) {
    detail_->removeWidget(pane_);
    // Deletion is deferred because the switch can be started from inside the pane, which was given
    // go_; its handlers may still be running.
    pane_->deleteLater();
    pane_ = nullptr;
  }
  if (threadId_) {
    pane_ = makeThreadPane(container_, *threadId_, go_, detail_);
    detail_->addWidget(pane_);
    detail_->setCurrentWidget(pane_);
  } else {
    detail_->setCurrentWidget(pick_);
  }
}

// Without access the key is only stored; setThread() hands it to the list once access arrives.
void InboxScreen::setKey(ThreadsKey key) {
  key_ = std::move(key);
  if (allowed_) list_->setKey(key_, threadId_);
}

void InboxScreen::refresh() { commands_->refresh(key_, threadId_); }

// Sets the texts and themed icons, which the constructor leaves empty, so another call is enough
// for a new language or theme.
void InboxScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  page_->setTitle(strings("m.messagesTab"));
  savedReplies_->setText(buttonLabel(strings("m.savedRepliesTitle")));
  savedReplies_->setIcon(boltIcon(colors.brandInk, 18));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkSoft, 20));
  refresh_->setToolTip(strings("desk.refresh"));
  pick_->setTitle(strings("desk.threads.pick"));
  pick_->setIcon(conversationIcon(colors.brandInk, 28));
  forbidden_->setTitle(strings("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk, 28));
}

}  // namespace ivrelt

#include "moc_inbox_screen.cpp"
