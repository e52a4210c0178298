/*
 * Shows the router's state as widgets standing in stacked widgets. live_ mirrors the matched
 * chain, outermost first: on each stateChanged, sync keeps the leading levels that still hold,
 * drops the rest from the inside out, tells the kept pages of a new match and builds the new
 * levels. A level stands in its parent's child area, or over the parent in the same stack if there
 * is none. The not-found and error pages take the place of the whole chain.
 */
#include "app/router/router_view.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "l10n/strings.h"

namespace ivrelt {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : Live<QWidget>(parent),
      title_(title),
      empty_(new EmptyState(title, glyphIcon(Glyph::storefront, Qt::black, 32), {}, this)) {
  setObjectName(QStringLiteral("placeholderPage"));
  // Relies on EmptyState having made a label of this name in its constructor.
  empty_->findChild<QLabel*>(QStringLiteral("emptyTitle"))->setObjectName(QStringLiteral("placeholderTitle"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(empty_);
}

PlaceholderPage* PlaceholderPage::titled(QString titleKey, QWidget* parent) {
  auto* page = new PlaceholderPage(QString(), parent);
  page->titleKey_ = std::move(titleKey);
  // The constructor ran before the key was set, so the translated title is filled in here.
  page->render();
  return page;
}

QString PlaceholderPage::title() const { return empty_->title(); }

void PlaceholderPage::render() { empty_->setTitle(titleKey_.isEmpty() ? title_ : t(this)(titleKey_)); }

RouterView::RouterView(Router* router, QWidget* parent)
    : QWidget(parent), router_(router), top_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(top_);
  notFoundPage_ = [](const RouteMatch&) {
    auto* page = new PlaceholderPage(QStringLiteral("Page not found"));
    page->setObjectName(QStringLiteral("routerNotFound"));
    return page;
  };
  errorPage_ = [](const RouterState& state) {
    auto* page = new PlaceholderPage(state.error);
    page->setObjectName(QStringLiteral("routerError"));
    return page;
  };
  connect(router_, &Router::stateChanged, this, &RouterView::sync);
  // The router may have settled before the view was made, and this shows that state. It can
  // already need the default pages, which is why they are set above.
  sync();
}

RouterView::~RouterView() = default;

void RouterView::setNotFoundPage(PageBuilder build) { notFoundPage_ = std::move(build); }

void RouterView::setErrorPage(std::function<QWidget*(const RouterState&)> build) { errorPage_ = std::move(build); }

// Null while the router has not settled anywhere yet.
QWidget* RouterView::currentPage() const {
  if (special_) return special_;
  return live_.empty() ? nullptr : live_.back().widget;
}

void RouterView::dropFrom(std::size_t keep) {
  while (live_.size() > keep) {
    Live gone = live_.back();
    live_.pop_back();
    gone.slot->removeWidget(gone.widget);
    gone.widget->hide();
    // Later: the navigation may have come from a click inside this very page.
    gone.widget->deleteLater();
  }
}

void RouterView::sync() {
  const RouterState& state = router_->state();
  // Taken before any page is hidden, since hiding a page moves the focus off it. Focus held by a
  // widget outside the view is left alone.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const bool focusHere = !focus || isAncestorOf(focus);
  const bool page = state.kind == RouterState::Kind::page;

  std::size_t kept = 0;
  if (page) {
    while (kept < live_.size() && kept < state.levels.size()) {
      Live& level = live_[kept];
      const MatchedLevel& next = state.levels[kept];
      if (!level.level.sameAs(next)) {
        // The innermost page of the same route may take other parameters in place.
        const auto* routed = dynamic_cast<RoutedWidget*>(level.widget);
        // Going from "/inbox/1" to "/inbox/2" changes only the last level's path. If the page
        // there follows its parameters, it is kept with its level updated; otherwise the loop
        // stops and the page is built anew.
        const bool innermost = kept + 1 == live_.size() && kept + 1 == state.levels.size();
        if (!innermost || level.level.route != next.route || routed == nullptr || !routed->followsParams()) break;
        level.level = next;
      }
      ++kept;
    }
  }
  dropFrom(kept);
  if (special_) {
    top_->removeWidget(special_);
    special_->hide();
    special_->deleteLater();
    special_ = nullptr;
  }

  if (!page) {
    shownMatch_ = {};
    if (state.kind == RouterState::Kind::none) return;
    special_ = state.kind == RouterState::Kind::notFound ? notFoundPage_(state.match) : errorPage_(state);
    top_->addWidget(special_);
    top_->setCurrentWidget(special_);
    if (focusHere) moveFocusInto(special_, focus);
    return;
  }

  // Kept widgets hear of the match before new children are built; new ones get it from their
  // builder. When the router commits the same match again, nobody is told.
  if (!(shownMatch_ == state.match)) {
    for (std::size_t i = 0; i < kept; ++i) {
      if (auto* routed = dynamic_cast<RoutedWidget*>(live_[i].widget)) routed->routeUpdated(state.match);
    }
  }
  shownMatch_ = state.match;

  for (std::size_t i = kept; i < state.levels.size(); ++i) {
    Live level;
    level.level = state.levels[i];
    if (i == 0) {
      level.slot = top_;
    } else {
      // Parents are built before their children, so the level above is already in live_ here.
      const Live& parent = live_[i - 1];
      // A parent without a child area is covered by its child and lives on underneath.
      level.slot = parent.childArea ? parent.childArea : parent.slot;
    }
    const Route& route = *level.level.route;
    if (route.buildFrame) {
      level.childArea = new QStackedWidget;
      level.widget = route.buildFrame(state.match, level.childArea);
      // A frame that did not place its child area still becomes its owner, so the area is deleted
      // with the frame.
      if (!level.childArea->parent()) level.childArea->setParent(level.widget);
    } else {
      level.widget = route.build(state.match, level.slot);
    }
    level.slot->addWidget(level.widget);
    live_.push_back(level);
  }
  // Each slot shows the innermost level standing in it.
  for (const Live& level : live_) level.slot->setCurrentWidget(level.widget);
  if (focusHere) moveFocusInto(live_.back().widget, focus);
}

// Focus on a widget that is still visible, such as one in a frame that stayed, is not taken away.
// A widget destroyed in the meantime reads as null, and the page then gets the focus.
void RouterView::moveFocusInto(QWidget* page, const QPointer<QWidget>& before) {
  // Keys go to the screen that holds the focus: none may stay behind on a page that went away
  // or got covered.
  if (before && before->isVisibleTo(this)) return;
  page->setFocus(Qt::OtherFocusReason);
}

}  // namespace ivrelt

#include "moc_router_view.cpp"
