/*
 * Shows a shop's categories as a list of indented rows and turns clicks on them into dialogs and
 * stored writes. Data runs one way: render() reads the providers, the filter, the collapsed ids
 * and the commands' busy id, derives one view per visible line and hands it to a CategoryRow. A
 * click travels back through the row's Actions to the screen, which opens a dialog or starts a
 * command. The row keeps showing the stored state until a later render() brings it new data. Since
 * render() touches widgets from the whole page, the constructor builds them before it sets up the
 * watches and calls it.
 */
#include "features/categories/ui/categories_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/categories/model/category_tree.h"
#include "features/categories/ui/catalogue_dialog.h"
#include "features/categories/ui/category_dialog.h"
#include "features/categories/ui/category_icons.h"
#include "features/products/public/product_thumb.h"
#include "features/products/public/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

using category_icons::lineIcon;

// Pixels added to a row's left margin for each level of depth.
constexpr int kRowIndent = 28;
constexpr int kSearchWidth = 300;

QToolButton* categoryToolButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize({18, 18});
  return button;
}

// Plain text is forced because category names and slugs are data: a name such as "<b>Tea" is shown
// as typed, where QLabel's default would try to detect markup.
QLabel* categoryPlainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One line of the tree. Its controls call back into the screen through the given actions.
class CategoryRow : public Live<QFrame> {
 public:
  // The row calls these without testing them, and an empty std::function throws when called, so
  // set() has to receive all seven filled in. CategoriesScreen::render() does so for each row.
  struct Actions {
    std::function<void()> toggle, edit, addChild, remove, up, down;
    std::function<void(bool)> setActive;
  };

  // Builds the controls without texts or icons; render() fills those in. The click handlers look
  // up actions_ at the moment of the click, so set() can exchange the callbacks of a reused row
  // without connecting anything again.
  CategoryRow(ImageLoader* pictures, QWidget* parent) : Live<QFrame>(parent) {
    setObjectName(QStringLiteral("categoryRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(10);
    expand_ = categoryToolButton("categoryExpand", this);
    row->addWidget(expand_);
    thumb_ = new ProductThumb(pictures, 40, this);
    row->addWidget(thumb_);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    name_ = categoryPlainLabel(this);
    name_->setObjectName(QStringLiteral("categoryName"));
    setTextStyle(name_, &TextTheme::titleSmall);
    top->addWidget(name_);
    hidden_ = new StatusBadge(QString(), Tone::neutral, this);
    hiddenByParent_ = new StatusBadge(QString(), Tone::neutral, this);
    source_ = new StatusBadge(QString(), Tone::neutral, this);
    renamed_ = new StatusBadge(QString(), Tone::brand, this);
    retired_ = new StatusBadge(QString(), Tone::warn, this);
    // All badges sit in the layout from the start and render() switches their visibility. A hidden
    // widget takes no room, so the visible ones close up behind the name in this order.
    for (StatusBadge* badge : {hidden_, hiddenByParent_, source_, renamed_, retired_}) top->addWidget(badge);
    top->addStretch(1);
    text->addLayout(top);
    detail_ = categoryPlainLabel(this);
    setTextStyle(detail_, &TextTheme::bodySmall);
    setInk(detail_, &AppColors::inkMuted);
    text->addWidget(detail_);
    row->addLayout(text, 1);
    spinner_ = new Spinner(this, 16);
    row->addWidget(spinner_);
    active_ = new QCheckBox(this);
    active_->setObjectName(QStringLiteral("categoryActive"));
    row->addWidget(active_);
    up_ = categoryToolButton("categoryUp", this);
    down_ = categoryToolButton("categoryDown", this);
    addChild_ = categoryToolButton("categoryAddChild", this);
    edit_ = categoryToolButton("categoryEdit", this);
    remove_ = categoryToolButton("categoryRemove", this);
    for (QToolButton* b : {up_, down_, addChild_, edit_, remove_}) row->addWidget(b);
    connect(expand_, &QToolButton::clicked, this, [this] { actions_.toggle(); });
    // QCheckBox has already flipped itself when clicked arrives, so "on" is the wanted value and
    // has to be taken from the argument. Putting the box back does not start a second write,
    // because setChecked() does not emit clicked.
    connect(active_, &QCheckBox::clicked, this, [this](bool on) {
      // The switch shows what is stored; the reloaded tree moves it.
      active_->setChecked(category_.isActive);
      actions_.setActive(on);
    });
    connect(up_, &QToolButton::clicked, this, [this] { actions_.up(); });
    connect(down_, &QToolButton::clicked, this, [this] { actions_.down(); });
    connect(addChild_, &QToolButton::clicked, this, [this] { actions_.addChild(); });
    connect(edit_, &QToolButton::clicked, this, [this] { actions_.edit(); });
    connect(remove_, &QToolButton::clicked, this, [this] { actions_.remove(); });
  }

  // Called for new and reused rows alike. view.category must not be null, since it is dereferenced
  // here to take the copy that render() works from.
  void set(const CategoryRowView& view, bool canManage, Actions actions) {
    view_ = view;
    category_ = withoutChildren(*view.category);
    canManage_ = canManage;
    actions_ = std::move(actions);
    render();
  }

  QCheckBox* activeBox() const { return active_; }
  QToolButton* upButton() const { return up_; }

 protected:
  void render() override {
    // Only the null test uses the view's pointer; the fields below come from category_, so drawing
    // the row again does not reach into a tree that may be gone.
    if (view_.category == nullptr) return;
    const PosStrings s = t(this);
    const AppColors& colors = themeColorsOrLight();
    const api::CategoryTreeDto& c = category_;
    // Depth becomes left margin: a top-level row starts at 10, a row at depth 2 at 10 + 28 * 2 =
    // 66.
    layout()->setContentsMargins(10 + kRowIndent * view_.depth, 8, 12, 8);
    expand_->setVisible(true);
    // A leaf keeps its arrow button, disabled and without an icon, so that its picture and name
    // line up with those of siblings that can be expanded.
    expand_->setEnabled(view_.hasChildren);
    expand_->setIcon(
        view_.hasChildren
            ? lineIcon(view_.expanded ? category_icons::kChevronDown : category_icons::kChevronRight, colors.inkSoft)
            : QIcon());
    setPlainTip(expand_, view_.hasChildren ? s(view_.expanded ? "desk.categories.collapse" : "desk.categories.expand")
                                           : QString());
    thumb_->setUrl(c.imageUrl);
    name_->setText(c.name);
    hidden_->setLabel(s("desk.categories.hidden"));
    hidden_->setVisible(!c.isActive);
    hiddenByParent_->setLabel(s("desk.categories.hiddenByParent"));
    // Shown just for a category that is active itself but sits under a hidden one. With its own
    // switch off, the plain "hidden" badge already says it, so the two do not appear together.
    hiddenByParent_->setVisible(c.isActive && view_.hiddenByParent);
    const bool central = c.source == api::CategoryTreeDtoSource::central;
    source_->setLabel(s(central ? "desk.categories.central" : "desk.categories.local"));
    source_->setTone(central ? Tone::info : Tone::neutral);
    renamed_->setLabel(s("desk.categories.renamed"));
    renamed_->setVisible(c.isRenamed);
    retired_->setLabel(s("desk.categories.retired"));
    retired_->setVisible(c.isRetiredCentrally);
    // Gives a line such as "/tea · " followed by the translated product count for a category whose
    // slug is "tea".
    detail_->setText(u'/' + c.slug + QStringLiteral(" · ") +
                     s("desk.categories.products", {{"count", c.productCount.toInt()}}));
    spinner_->setVisible(view_.busy);
    // Without the right to manage, the row is for reading: these controls disappear, while the
    // expand arrow stays usable.
    for (QWidget* w : std::initializer_list<QWidget*>{active_, up_, down_, addChild_, edit_, remove_}) {
      w->setVisible(canManage_);
    }
    active_->setChecked(c.isActive);
    // A running write locks the switch, the two arrows and the remove button of the busy row,
    // which keeps a second such write from being started there by a click.
    active_->setEnabled(!view_.busy);
    setPlainTip(active_, s(c.isActive ? "desk.categories.shown" : "desk.categories.hidden"));
    up_->setIcon(lineIcon(category_icons::kArrowUp, colors.inkSoft));
    // canUp and canDown come from the model's walk, so the row itself does not need to know its
    // neighbours.
    up_->setEnabled(!view_.busy && view_.canUp);
    setPlainTip(up_, s("desk.categories.moveUp"));
    down_->setIcon(lineIcon(category_icons::kArrowDown, colors.inkSoft));
    down_->setEnabled(!view_.busy && view_.canDown);
    setPlainTip(down_, s("desk.categories.moveDown"));
    addChild_->setIcon(lineIcon(category_icons::kPlus, colors.inkSoft));
    setPlainTip(addChild_, s("desk.categories.addChild"));
    edit_->setIcon(lineIcon(category_icons::kPencil, colors.inkSoft));
    setPlainTip(edit_, s("desk.categories.edit"));
    remove_->setIcon(lineIcon(category_icons::kBin, colors.bad));
    remove_->setEnabled(!view_.busy);
    setPlainTip(remove_, s("desk.categories.remove"));
    // The hand cursor goes with mouseReleaseEvent(), where a click on the row opens the edit
    // dialog under the same condition.
    setCursor(canManage_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }

  // One-pixel dividers between the rows.
  void paintEvent(QPaintEvent* event) override {
    // The base class paints first so that the frame's own drawing cannot cover the line, which
    // lies on the last pixel row, height() - 1.
    Live<QFrame>::paintEvent(event);
    QPainter p(this);
    p.setPen(themeColorsOrLight().divider);
    p.drawLine(0, height() - 1, width(), height() - 1);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release has to happen inside the row: pressing here, dragging away and letting go
    // elsewhere cancels the click, as it does on a button.
    if (canManage_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      actions_.edit();
    }
    Live<QFrame>::mouseReleaseEvent(event);
  }

 private:
  CategoryRowView view_;
  // A copy: the tree the view points into is replaced by each reload.
  api::CategoryTreeDto category_;
  // False until the first set(), so a row grants nothing before the screen has told it what the
  // user may do.
  bool canManage_ = false;
  Actions actions_;
  QToolButton* expand_;
  ProductThumb* thumb_;
  QLabel* name_;
  StatusBadge* hidden_;
  StatusBadge* hiddenByParent_;
  StatusBadge* source_;
  StatusBadge* renamed_;
  StatusBadge* retired_;
  QLabel* detail_;
  Spinner* spinner_;
  QCheckBox* active_;
  QToolButton* up_;
  QToolButton* down_;
  QToolButton* addChild_;
  QToolButton* edit_;
  QToolButton* remove_;
};

// A row's write runs by itself; what it tells goes through the feedback.
QCoro::Task<> categoryWrite(QCoro::Task<bool> write) { co_await std::move(write); }

// The values are the strings that the constructor's ChoiceRow callback feeds to
// CategoryTreeDtoSource::fromJson(), so they must stay spelled as the API spells them. The choice
// without a value stands for no source filter.
std::vector<Choice> sourceChoices(const PosStrings& s) {
  return {{s("desk.categories.allSources"), std::nullopt},
          {s("desk.categories.central"), QStringLiteral("CENTRAL")},
          {s("desk.categories.local"), QStringLiteral("LOCAL")}};
}

// The reverse of the ChoiceRow callback: it turns the filter's source back into one of the values
// listed in sourceChoices(), so that render() can mark the current choice. A value added to one
// function has to be added to the other.
std::optional<QString> sourceValue(const std::optional<api::CategoryTreeDtoSource>& source) {
  if (!source) return std::nullopt;
  return source->toJson().get<std::string>() == "CENTRAL" ? QStringLiteral("CENTRAL") : QStringLiteral("LOCAL");
}

}  // namespace

CategoriesScreen::CategoriesScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)),
      pictures_(new ImageLoader({}, this)) {
  setObjectName(QStringLiteral("categoriesScreen"));
  // The commands get references to the invalidator and the feedback, so both exist before this
  // point. The API client is looked up through a function when it is needed, not captured once
  // here.
  commands_ = new CategoriesCommands({.client = [&container] { return container.read(apiProvider); },
                                      .invalidator = *invalidator_,
                                      .feedback = *feedback_},
                                     this);
  // A change of the busy id alone is enough to redraw, which is how a row's spinner and locks
  // appear without a new tree.
  connect(commands_, &CategoriesCommands::busyChanged, this, [this] { render(); });

  refresh_ = categoryToolButton("categoriesRefresh", this);
  // Refreshing drops the provider's value; the new tree then comes in through the watch below.
  connect(refresh_, &QToolButton::clicked, this, [this] { container_.invalidate(categoriesProvider); });
  fromCatalogue_ = new QPushButton(this);
  fromCatalogue_->setObjectName(QStringLiteral("categoriesFromCatalogue"));
  setUiRole(fromCatalogue_, UiRole::outlinedButton);
  connect(fromCatalogue_, &QPushButton::clicked, this, [this] { runDetached(openCatalogue()); });
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("categoriesNew"));
  setUiRole(add_, UiRole::filledButton);
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(openDialog(std::nullopt, std::nullopt)); });

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(12);
  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("categoriesSearch"));
  search_->setFixedWidth(kSearchWidth);
  search_->setClearButtonEnabled(true);
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  // Filtering works on the tree already loaded, so typing costs a render() and no request. The
  // clear button of the field takes the same path with an empty text.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_.query = text;
    render();
  });
  tools->addWidget(search_);
  sources_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // No value clears the source filter; otherwise the API string becomes the enum that
        // pruneTree() expects.
        filter_.source = value ? std::optional(api::CategoryTreeDtoSource::fromJson(*value)) : std::nullopt;
        render();
      },
      content);
  tools->addWidget(sources_);
  note_ = categoryPlainLabel(content);
  note_->setObjectName(QStringLiteral("categoriesNote"));
  setTextStyle(note_, &TextTheme::bodySmall);
  setInk(note_, &AppColors::inkMuted);
  tools->addWidget(note_);
  tools->addStretch(1);
  column->addLayout(tools);
  auto* card = new QFrame(content);
  setUiRole(card, UiRole::card);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  noMatch_ = new EmptyState(QString(), QIcon(), {}, card);
  noMatch_->setObjectName(QStringLiteral("categoriesNoMatch"));
  cardColumn->addWidget(noMatch_);
  scroll_ = new QScrollArea(card);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  rows_ = new RowList;
  rows_->setSpacing(0);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  holderColumn->addWidget(rows_);
  holderColumn->addStretch(1);
  scroll_->setWidget(holder);
  cardColumn->addWidget(scroll_);
  column->addWidget(card, 1);

  browse_ = new QPushButton;
  browse_->setObjectName(QStringLiteral("categoriesBrowse"));
  setUiRole(browse_, UiRole::filledButton);
  connect(browse_, &QPushButton::clicked, this, [this] { runDetached(openCatalogue()); });
  empty_ = new EmptyState(QString(), QIcon(), {.action = browse_});
  empty_->setObjectName(QStringLiteral("categoriesEmpty"));
  states_ =
      new PageStates(content, {.onRetry = [this] { container_.invalidate(categoriesProvider); }, .empty = empty_});
  frame_ = new PageFrame(QString(), states_, {.actions = {refresh_, fromCatalogue_, add_}}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // render() depends on both providers: the tree decides the rows, the access decides which
  // controls exist. Watching access as well lets the buttons follow a change of rights while the
  // page is open.
  watch_ = new Watch(this, container_);
  watch_->on(
      categoriesProvider, [this](const auto&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  render();
}

// Defined here, where the classes held by unique_ptr are complete; in the header they are just
// forward declarations, which a defaulted destructor could not delete.
CategoriesScreen::~CategoriesScreen() = default;

// Answers false while the access is not loaded and also when it is loaded but holds no shop
// access, so the managing controls stay hidden until a right is known.
bool CategoriesScreen::can(const char* permission) const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QString::fromLatin1(permission));
}

void CategoriesScreen::toggle(const QString& id) {
  // collapsed_ holds the closed branches, so a category not seen before starts out open.
  // QSet::remove() returns true if the id was there: one call opens a closed branch, and if
  // nothing was removed the branch gets closed.
  if (!collapsed_.remove(id)) collapsed_.insert(id);
  render();
}

// The two optionals choose the dialog's mode: a category means edit it, a parent alone means a new
// sub-category under it, and neither means a new category started from the page's button.
QCoro::Task<> CategoriesScreen::openDialog(std::optional<api::CategoryTreeDto> category,
                                           std::optional<api::CategoryTreeDto> parent) {
  // The upload right is read once, when the dialog opens, and passed in as a plain bool.
  co_await showCategoryDialog(this, container_, can("media.upload"), std::move(category), std::move(parent));
}

QCoro::Task<> CategoriesScreen::openCatalogue() { co_await showCatalogueDialog(this, container_); }

// Rebuilds what the page shows from the current state and may be called at any time after
// construction. Texts and icons are set first, before the early returns, so that the loading,
// failed and empty pages carry them too.
void CategoriesScreen::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  const bool canManage = can("categories.manage");
  const AsyncValue<std::vector<api::CategoryTreeDto>>& value = container_.read(categoriesProvider);
  const std::vector<api::CategoryTreeDto>* tree = value.valueOrPrevious();

  frame_->setTitle(s("desk.categories.title"));
  const QString summary = tree ? categoriesSummary(s, *tree) : QString();
  frame_->setSubtitle(summary.isEmpty() ? std::nullopt : std::optional(summary));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.ink, 20));
  setPlainTip(refresh_, s("desk.refresh"));
  fromCatalogue_->setText(buttonLabel(s("desk.categories.fromCatalogue")));
  fromCatalogue_->setVisible(canManage);
  add_->setText(buttonLabel(s("desk.categories.new")));
  add_->setVisible(canManage);
  empty_->setTitle(s("desk.categories.emptyTitle"));
  empty_->setBody(s("desk.categories.emptyBody"));
  empty_->setIcon(lineIcon(category_icons::kTiles, colors.brandInk, 24));
  browse_->setText(buttonLabel(s("desk.categories.browse")));
  browse_->setVisible(canManage);
  search_->setPlaceholderText(s("desk.categories.search"));
  searchIcon_->setIcon(glyphIcon(Glyph::search, colors.inkMuted, 18));
  sources_->setChoices(sourceChoices(s), sourceValue(filter_.source));
  noMatch_->setTitle(s("desk.categories.noMatch"));
  noMatch_->setBody(s("desk.categories.noMatchBody"));
  noMatch_->setIcon(lineIcon(category_icons::kFilterOff, colors.brandInk, 24));

  // The failed page appears only when there is no tree to show. If an error comes while an earlier
  // tree can still be had, the rows stay on screen.
  if (tree == nullptr) {
    states_->setState(value.hasError() ? PageState::failed : PageState::loading, value.error());
    return;
  }
  // This is a shop without categories. A filter that matches nothing is handled further down by
  // noMatch_, with the search field still in reach.
  if (tree->empty()) {
    states_->setState(PageState::empty);
    return;
  }
  states_->setState(PageState::content);
  const bool filtering = isFiltering(filter_);
  // Holds the filtered tree for the rest of this call. The row views made below point into it, so
  // it has to outlive them; without a filter it stays empty and the loaded tree is used directly,
  // without a copy.
  const std::vector<api::CategoryTreeDto> pruned =
      filtering ? pruneTree(*tree, filter_.query, filter_.source) : std::vector<api::CategoryTreeDto>{};
  const std::vector<api::CategoryTreeDto>& shown = filtering ? pruned : *tree;
  if (filtering) {
    // Both numbers come from countTree(), so the note compares like with like: the pruned tree
    // against the loaded one.
    note_->setText(s("desk.categories.showingOf", {{"count", countTree(pruned)}, {"total", countTree(*tree)}}));
  } else {
    note_->setText(canManage ? s("desk.categories.reorderHint") : QString());
  }
  note_->setVisible(!note_->text().isEmpty());
  // The loaded tree is not empty at this point, so an empty result can only come from the filter.
  // The message and the list take turns in the same card.
  noMatch_->setVisible(shown.empty());
  scroll_->setVisible(!shown.empty());

  const std::vector<CategoryRowView> views = categoryRows(shown, filtering, collapsed_, commands_->busyId());
  QStringList keys;
  keys.reserve(qsizetype(views.size()));
  // Keys and views are filled in the same order, so index i in the sync callback below refers to
  // the same category in both.
  for (const CategoryRowView& v : views) keys.push_back(v.category->id);
  // The whole tree for a move, whatever is shown.
  const auto whole = std::make_shared<const std::vector<api::CategoryTreeDto>>(*tree);
  // Rows are matched by category id. The first callback makes a widget for an id, the second
  // brings the row at index i up to date. The second captures locals by reference, so it may run
  // only while render() is still active.
  rows_->sync<CategoryRow>(
      keys, [this](const QString&) { return new CategoryRow(pictures_, rows_); },
      [&](CategoryRow* row, qsizetype i) {
        const CategoryRowView& v = views[size_t(i)];
        // The actions carry their own copy, because the view points into a tree that may not exist
        // any more when the user clicks.
        const api::CategoryTreeDto c = withoutChildren(*v.category);
        // The callbacks are stored in row widgets, so they hold the screen weakly and do nothing
        // once it has been destroyed.
        QPointer<CategoriesScreen> self(this);
        CategoryRow::Actions actions{.toggle =
                                         [self, id = c.id] {
                                           if (self) self->toggle(id);
                                         },
                                     .edit =
                                         [self, c] {
                                           if (self) runDetached(self->openDialog(c, std::nullopt));
                                         },
                                     .addChild =
                                         [self, c] {
                                           if (self) runDetached(self->openDialog(std::nullopt, c));
                                         },
                                     .remove =
                                         [self, c] {
                                           if (self) runDetached(categoryWrite(self->commands_->remove(c)));
                                         },
                                     .up =
                                         [self, whole, c] {
                                           if (self) runDetached(categoryWrite(self->commands_->move(*whole, c, -1)));
                                         },
                                     .down =
                                         [self, whole, c] {
                                           if (self) runDetached(categoryWrite(self->commands_->move(*whole, c, 1)));
                                         },
                                     .setActive =
                                         [self, c](bool on) {
                                           // "on" is the wanted state from the click, while c
                                           // still carries the stored one.
                                           if (self) runDetached(categoryWrite(self->commands_->setActive(c, on)));
                                         }};
        row->set(v, canManage, std::move(actions));
      });
}

}  // namespace ivrelt

#include "moc_categories_screen.cpp"
