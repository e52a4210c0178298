/*
 * Shows the shop's discounts one page at a time and lets a manager create, edit, pause, resume or
 * archive them. A single key holds the phase, search text and page; the chips, search field and
 * pager copy it, change the copy and pass it to apply(), which moves the list watch to the new
 * key. Everything on screen is redrawn by render() from the container's current values, so
 * handlers change state and then render rather than touching widgets. Access gates it all: until
 * reading is allowed, no list is watched or read. Changes to a discount run as detached coroutines
 * that may outlive the screen.
 */
#include "features/discounts/ui/discounts_screen.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/action_menu.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/discounts/ui/discount_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr std::chrono::milliseconds kDiscountsSearchPause{350};
constexpr int kDiscountsSearchWidth = 260;
constexpr int kDiscountRowHeight = 60;
constexpr char kTagPath[] = "M3 12L12 3L20 3Q21 3 21 4L21 12L12 21Z O16.5 7.5 1.5";

// Reads the brand colour at the moment of the call, which is why the frame gets a function for its
// empty icon rather than a finished one.
QIcon discountsTagIcon() {
  const QColor ink = themeColorsOrLight().brandInk;
  return QIcon(paintedPixmap(48, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, kTagPath, box, ink); }));
}

}  // namespace

// The buttons come before the frame because its options take them, and followAccess() comes last
// because it ends in render(), which touches the chips, the search field, the model and both
// watches.
DiscountsScreen::DiscountsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("discountsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  outer_ = new QStackedWidget(this);
  layout->addWidget(outer_);
  forbidden_ = new EmptyState({}, QIcon(), {}, outer_);
  forbidden_->setObjectName(QStringLiteral("discountsForbidden"));
  outer_->addWidget(forbidden_);

  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("discountsRefresh"));
  refresh_->setAutoRaise(true);
  // The key is read at the click, not captured here, so the refresh hits the page and filters then
  // shown and leaves other cached pages alone.
  connect(refresh_, &QToolButton::clicked, this, [this] { container_.invalidate(discountsProvider(key_)); });
  new_ = new QPushButton;
  new_->setObjectName(QStringLiteral("discountsNew"));
  setUiRole(new_, UiRole::filledButton);
  connect(new_, &QPushButton::clicked, this, [this] { runDetached(open(std::nullopt)); });
  emptyNew_ = new QPushButton;
  emptyNew_->setObjectName(QStringLiteral("discountsEmptyNew"));
  setUiRole(emptyNew_, UiRole::filledButton);
  connect(emptyNew_, &QPushButton::clicked, this, [this] { runDetached(open(std::nullopt)); });

  model_ = new TableModel(discountColumns(), this);
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen = [this](const QString& id) { openRow(id); },
                                    .rowHeight = kDiscountRowHeight,
                                    .onCell = [this](const QString& id, int column) { pressCell(id, column); }},
                          .paging = ListPaging::pager,
                          .onPage =
                              [this](int page) {
                                DiscountsKey next = key_;
                                next.page = page;
                                apply(next);
                              },
                          .onRefresh = [this] { container_.invalidate(discountsProvider(key_)); },
                          .onRetry = [this] { container_.invalidate(discountsProvider(key_)); },
                          .emptyIcon = [] { return discountsTagIcon(); },
                          .actionsAfter = {refresh_, new_},
                          .emptyAction = emptyNew_},
                         outer_);
  chips_ = frame_->addChips([this](const std::optional<QString>& phase) {
    // The chip already chosen also goes back to the first page.
    DiscountsKey next = key_;
    next.phase = phase;
    next.page = 1;
    apply(next);
  });
  chips_->setObjectName(QStringLiteral("discountsPhases"));
  search_ = frame_->addSearch(
      container_.read(screenSchedulerProvider),
      [this](const QString& text) {
        DiscountsKey next = key_;
        // Trimming makes "eid" and " eid " the same key, so apply() sees no change and asks
        // nothing again. The page goes back to 1 because a narrower result may not reach the old
        // page number.
        next.q = text.trimmed();
        next.page = 1;
        apply(next);
      },
      kDiscountsSearchPause);
  search_->setObjectName(QStringLiteral("discountsSearch"));
  search_->setFixedWidth(kDiscountsSearchWidth);
  search_->setClearButtonEnabled(true);
  outer_->addWidget(frame_);

  // Two watches, so that the list's can be cleared at each change of key without losing the ones
  // on access and currency.
  accessWatch_ = new Watch(this, container_);
  listWatch_ = new Watch(this, container_);
  accessWatch_->on(
      accessProvider, [this](const auto&) { followAccess(); }, false);
  accessWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  followAccess();
}

// False while access is still unknown and also when it is known but empty, so manager controls
// stay hidden until the permission is certain.
bool DiscountsScreen::mayManage() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("discounts.manage"));
}

bool DiscountsScreen::showsForbidden() const { return outer_->currentWidget() == forbidden_; }

// Access has three outcomes here. Unknown keeps the frame up, which render() shows as loading;
// known without "discounts.read" shows the forbidden page; known with it starts the list. The list
// watch is touched only when the permission flips, so other access changes just redraw.
void DiscountsScreen::followAccess() {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool known = access != nullptr;
  const bool may = known && access->has_value() && (*access)->can(QStringLiteral("discounts.read"));
  outer_->setCurrentWidget(known && !may ? static_cast<QWidget*>(forbidden_) : frame_);
  if (may != allowed_) {
    allowed_ = may;
    // Nothing is asked of the service until the member may read the discounts.
    if (allowed_) {
      // follow() renders by itself, hence the return before the render() below.
      follow();
      return;
    }
    listWatch_->clear();
  }
  render();
}

// Does nothing for an equal key, so a repeated choice neither scrolls nor restarts the watch. The
// key must be stored before follow(), which reads it to pick the provider.
void DiscountsScreen::apply(const DiscountsKey& key) {
  if (key == key_) return;
  key_ = key;
  frame_->table()->scrollToTop();
  follow();
}

void DiscountsScreen::follow() {
  if (!allowed_) return;
  // Without this the previous page's provider would go on redrawing the screen after the key has
  // moved on.
  listWatch_->clear();
  listWatch_->on(
      discountsProvider(key_), [this](const auto&) { render(); }, false);
  render();
}

// Looks only in the page now shown, so a discount on another page or under another filter gives
// null. The pointer leads into the provider's own data: use it at once or copy what you need
// before any co_await or invalidate.
const api::DiscountDto* DiscountsScreen::discountOf(const QString& id) const {
  if (!allowed_) return nullptr;
  const api::GetApiV1AppDiscountsResponse* page = container_.read(discountsProvider(key_)).valueOrPrevious();
  if (page == nullptr || !page->data) return nullptr;
  for (const api::DiscountDto& d : *page->data) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

std::vector<DiscountAction> DiscountsScreen::menuOf(const QString& id) const {
  const api::DiscountDto* d = discountOf(id);
  // A row with a status change under way offers no menu, which keeps a second change from starting
  // on it.
  if (d == nullptr || busy_.contains(id)) return {};
  return discountActions(*d, mayManage());
}

void DiscountsScreen::openRow(const QString& id) {
  const api::DiscountDto* d = discountOf(id);
  // A row without any action for this member does not open the editor either.
  if (d == nullptr || discountActions(*d, mayManage()).empty()) return;
  runDetached(open(*d));
}

void DiscountsScreen::pressCell(const QString& id, int column) {
  if (column == kDiscountCopyColumn) {
    copyCode(id);
    return;
  }
  if (column == kDiscountMenuColumn) {
    openMenu(id);
    return;
  }
  openRow(id);
}

void DiscountsScreen::copyCode(const QString& id) {
  const api::DiscountDto* d = discountOf(id);
  if (d == nullptr || !d->code || d->code->isEmpty()) return;
  // Copied out first, since the code is needed for both the clipboard and the toast.
  const QString code = *d->code;
  QGuiApplication::clipboard()->setText(code);
  showToast(this, t(this)("m.codeCopied", {{QStringLiteral("code"), code}}));
}

void DiscountsScreen::openMenu(const QString& id) {
  const std::vector<DiscountAction> actions = menuOf(id);
  if (actions.empty()) return;
  const PosStrings s = t(this);
  auto* menu = new ActionMenu(this);
  menu->setObjectName(QStringLiteral("discountRowMenu"));
  // popup() returns at once, so the menu cannot live on the stack; without this flag closed menus
  // would pile up as children of the screen.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const DiscountAction action : actions) {
    QAction* entry =
        menu->addAction(buttonLabel(s(discountActionKey(action))), this, [this, id, action] { runAction(id, action); });
    if (action == DiscountAction::archive) ActionMenu::markDanger(entry);
  }
  menu->popup(QCursor::pos());
}

void DiscountsScreen::runAction(const QString& id, DiscountAction action) {
  // Looked up again because the list may have been reloaded while the menu stood open; a discount
  // no longer on the page is left alone.
  const api::DiscountDto* d = discountOf(id);
  if (d == nullptr) return;
  switch (action) {
    case DiscountAction::edit:
      runDetached(open(*d));
      return;
    case DiscountAction::pause:
      runDetached(setStatus(id, api::UpdateDiscountDtoStatus::paused));
      return;
    case DiscountAction::resume:
      runDetached(setStatus(id, api::UpdateDiscountDtoStatus::active));
      return;
    case DiscountAction::archive:
      runDetached(archive(id));
      return;
  }
}

// Creates when editing is empty, edits otherwise. The discount is taken by value because the page
// it came from can be replaced while the dialog is open.
QCoro::Task<> DiscountsScreen::open(std::optional<api::DiscountDto> editing) {
  if (!mayManage()) co_return;
  QPointer<DiscountsScreen> self(this);
  // Kept as a local because the member cannot be reached once the screen is destroyed during the
  // wait.
  ProviderContainer* container = &container_;
  const QString currency = container_.read(currencyProvider);
  const std::optional<api::DiscountDto> saved =
      co_await showDiscountDialog(this, container_, currency, std::move(editing));
  // Every page and filter is stale after a save, whether or not this page still stands.
  if (saved) container->invalidate(discountsProvider);
  if (!self) co_return;
}

QCoro::Task<> DiscountsScreen::archive(QString id) {
  const api::DiscountDto* d = discountOf(id);
  if (d == nullptr) co_return;
  QPointer<DiscountsScreen> self(this);
  const PosStrings s = t(this);
  ConfirmRequest question{.confirmLabel = s("desk.discounts.archive"),
                          .title = s("desk.discounts.archiveTitle", {{QStringLiteral("name"), discountName(*d)}}),
                          .body = s("desk.discounts.archiveBody"),
                          .danger = true};
  const bool sure = co_await confirm(this, std::move(question));
  if (!self || !sure) co_return;
  // setStatus() checks the permission and the busy mark again, as either may have changed while
  // the question was open.
  co_await setStatus(id, api::UpdateDiscountDtoStatus::archived);
}

// Marks the row busy before the request and unmarks it after, refusing a second change in between.
// The id is a value, not a reference, because the coroutine uses it after suspending.
QCoro::Task<> DiscountsScreen::setStatus(QString id, api::UpdateDiscountDtoStatus status) {
  if (busy_.contains(id) || !mayManage()) co_return;
  QPointer<DiscountsScreen> self(this);
  ProviderContainer* container = &container_;
  busy_.insert(id);
  render();
  std::optional<ApiProblem> problem;
  try {
    const api::DiscountDto changed = co_await setDiscountStatus(container->read(apiProvider), id, status);
    static_cast<void>(changed);
  } catch (const ApiProblem& failure) {
    problem = failure;
  }
  // Done before the check on the screen, so the cached lists are refreshed even if the user has
  // already left. The whole provider is invalidated, since a paused discount may belong under
  // another phase chip.
  if (!problem) container->invalidate(discountsProvider);
  if (!self) co_return;
  busy_.remove(id);
  if (problem) showProblem(this, *problem);
  render();
}

void DiscountsScreen::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  forbidden_->setTitle(s("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk, 28));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted, 18));
  setPlainTip(refresh_, s("desk.refresh"));
  const bool may = mayManage();
  new_->setText(buttonLabel(QStringLiteral("+  ") + s("desk.discounts.new")));
  new_->setVisible(may);
  emptyNew_->setText(buttonLabel(s("desk.discounts.new")));
  search_->setPlaceholderText(s("desk.discounts.search"));
  // The chosen chip comes from the key, so it also follows an apply() called from elsewhere.
  chips_->setChoices(discountPhaseChoices(s), key_.phase);
  model_->setStrings(s);

  ListFrameView view;
  view.title = s("m.discountsTitle");
  view.subtitle = s("desk.discounts.subtitle");
  view.exportShown = false;
  const DiscountsEmpty empty = discountsEmpty(s, key_, may);
  view.emptyTitle = empty.title;
  view.emptyBody = empty.body;
  emptyNew_->setVisible(empty.newShown);
  view.page = key_.page;
  // Returns before the provider is read, as reading it could start the request.
  if (!allowed_) {
    view.state = PageState::loading;
    model_->setRows({});
    frame_->setView(view);
    return;
  }
  const AsyncValue<api::GetApiV1AppDiscountsResponse>& entry = container_.read(discountsProvider(key_));
  const api::GetApiV1AppDiscountsResponse* page = entry.valueOrPrevious();
  // A page at hand wins over an error: a failed reload keeps the rows, and the failed state
  // appears only when there is no page to show.
  if (page != nullptr) {
    // Stands in for a page without data; it must outlive the reference below, which binds to it
    // without copying.
    const std::vector<api::DiscountDto> none;
    const std::vector<api::DiscountDto>& discounts = page->data ? *page->data : none;
    model_->setRowsOf(discounts,
                      [&](const api::DiscountDto& d) { return discountTableRow(s, d, may, busy_.contains(d.id)); });
    view.state = discounts.empty() ? PageState::empty : PageState::content;
    view.pages = discountPages(*page);
  } else {
    view.state = entry.hasError() ? PageState::failed : PageState::loading;
    view.error = entry.hasError() ? entry.error() : nullptr;
    model_->setRows({});
  }
  frame_->setView(view);
  // A single page needs no pager.
  if (frame_->pager() != nullptr) frame_->pager()->setVisible(view.pages > 1);
  // The menu's column stays for a manager alone.
  frame_->table()->setColumnWithheld(kDiscountMenuColumn, !may);
}

}  // namespace ivrelt

#include "moc_discounts_screen.cpp"
