#include "features/sell/ui/till_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/shell/sidebar.h"
#include "core/async/async.h"
#include "core/platform/stall_phase.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/own_style_sheet.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/print_settings.h"
#include "features/printing/public/sounds.h"
#include "features/quotations/public/quotation_picker.h"
#include "features/quotations/public/save_quotation_dialog.h"
#include "features/sell/model/offline_search.h"
#include "features/sell/model/product_search.h"
#include "features/sell/model/scan_add.h"
#include "features/sell/model/till_keys.h"
#include "features/sell/ui/after_payment.h"
#include "features/sell/ui/category_rows.h"
#include "features/sell/ui/category_tree.h"
#include "features/sell/ui/customer_dialog.h"
#include "features/sell/ui/exchange_dialog.h"
#include "features/sell/ui/first_run_card.h"
#include "features/sell/ui/held_bills_dialog.h"
#include "features/sell/ui/more_menu.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/quick_product_dialog.h"
#include "features/sell/ui/shortcuts_dialog.h"
#include "features/sell/ui/sync_dialog.h"
#include "features/sell/ui/till_key_filter.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/till/public/bill_math.h"
#include "features/till/public/bill_panel.h"
#include "features/till/public/counter_calls.h"
#include "features/till/public/done_panel.h"
#include "features/till/public/line_editor_dialog.h"
#include "features/till/public/pay_panel.h"
#include "features/till/public/sale_queue.h"
#include "features/till/public/scan_guard.h"
#include "features/till/public/till_controller.h"
#include "features/till/public/till_widgets.h"

namespace ivrelt {

namespace {

constexpr int kTillGap = 14;
constexpr int kTillRightWidth = 420;
constexpr int kTillTreeWidth = 220;
constexpr int kTillRegisterWidth = 240;
constexpr int kTillCustomerWidth = 140;

// The top bar's row: items side by side, wrapping onto a new run when the width runs out.
class TillBarFlow : public QLayout {
 public:
  explicit TillBarFlow(QWidget* parent, int gap) : QLayout(parent), gap_(gap) { setContentsMargins(0, 0, 0, 0); }
  ~TillBarFlow() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    QSize size;
    for (const QLayoutItem* item : items_)
      if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    return size;
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    place(rect, true);
  }

 private:
  // Lays the shown items out in runs, each run's items centred on its height.
  int place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int runHeight = 0;
    QList<QPair<QLayoutItem*, QPoint>> run;
    const auto flush = [&] {
      for (auto& [item, at] : run) {
        const QSize hint = item->sizeHint();
        if (apply) item->setGeometry(QRect(QPoint(at.x(), y + (runHeight - hint.height()) / 2), hint));
      }
      run.clear();
    };
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const QSize hint = item->sizeHint();
      if (x > rect.x() && x + hint.width() > rect.right() + 1) {
        flush();
        y += runHeight + gap_;
        x = rect.x();
        runHeight = 0;
      }
      run.append({item, QPoint(x, y)});
      runHeight = std::max(runHeight, hint.height());
      x += hint.width() + gap_;
    }
    flush();
    return y + runHeight - rect.y();
  }

  QList<QLayoutItem*> items_;
  int gap_;
};

// A magnifier: a ring and its handle.
QIcon tillSearchIcon(const QColor& color) {
  return QIcon(paintedPixmap(18, 2.0, [color](QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, box.width() * 0.11, Qt::SolidLine, Qt::RoundCap));
    const double r = box.width() * 0.3;
    const QPointF centre(box.left() + box.width() * 0.42, box.top() + box.height() * 0.42);
    painter.drawEllipse(centre, r, r);
    painter.drawLine(centre + QPointF(r * 0.72, r * 0.72),
                     QPointF(box.right() - box.width() * 0.1, box.bottom() - box.height() * 0.1));
  }));
}

// A scan from the key filter: nobody waits for it.
QCoro::Task<> tillScanDetached(QCoro::Task<bool> scan) { co_await std::move(scan); }

QCoro::Task<> tillPrintDone(QPointer<AfterPayment> after, DoneInfo done) {
  if (after) co_await after->printDone(std::move(done));
}

QCoro::Task<> tillSaveQuotation(QPointer<TillScreen> screen, ProviderContainer* container) {
  if (!screen) co_return;
  const bool saved = co_await showSaveQuotation(screen, *container);
  if (saved && screen) screen->focusSearch();
}

QPushButton* tillBarButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, UiRole::outlinedButton);
  return button;
}

}  // namespace

// What a scan reads and changes: the till of the shop shown, and this screen's list and dialogs.
class TillScreen::ScanCounter final : public ScanAdd::Counter {
 public:
  explicit ScanCounter(TillScreen& screen) : screen_(screen), container_(screen.container_) {}
  const PosContext* context() const override { return container_.read(posContextProvider).valueOrPrevious(); }
  const TillState& till() const override { return container_.read(tillProvider); }
  QCoro::Task<api::CounterItemDto> lookup(QString code, QString registerId) override {
    return lookupCode(container_, std::move(code), std::move(registerId));
  }
  QCoro::Task<std::optional<api::CounterItemDto>> quickProduct(QString registerId, QString code) override {
    return showQuickProduct(&screen_, container_, std::move(registerId), std::move(code));
  }
  QList<api::CounterItemDto> listed() const override { return screen_.area_.list; }
  std::shared_ptr<const OfflineIndex> offlineIndex() const override { return container_.read(offlineIndexProvider); }
  PosStrings strings() const override { return t(&screen_); }
  bool add(const api::CounterItemDto& item) override { return container_.notifier(tillProvider).add(item); }
  void markOffline() override { container_.notifier(tillProvider).markOffline(); }
  void goPay() override { container_.notifier(tillProvider).goPay(); }

 private:
  TillScreen& screen_;
  ProviderContainer& container_;
};

TillScreen::TillScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  const platform::StallPhase phase("till.open");
  setObjectName(QStringLiteral("tillScreen"));
  ProviderContainer* c = &container_;
  // Read now so that the index follows the catalogue from here on, built on a worker, and is
  // ready before the first offline scan or keystroke.
  c->read(offlineIndexProvider);

  ProductSearch::Hooks searchHooks;
  searchHooks.till = [c]() -> std::optional<ProductSearch::Till> {
    const PosContext* context = c->read(posContextProvider).valueOrPrevious();
    const TillState& till = c->read(tillProvider);
    if (!context || !till.registerId) return std::nullopt;
    return ProductSearch::Till{*till.registerId, till.online, till.tenantId};
  };
  searchHooks.fetch = [c](QString registerId, api::AppPosProductsQuery query) {
    return searchProducts(*c, std::move(registerId), kOnlineSearchLimit, std::move(query));
  };
  searchHooks.offline = [c](const QString& text, int limit) {
    // The index is built once per catalogue, not per keystroke.
    const std::shared_ptr<const OfflineIndex> index = c->read(offlineIndexProvider);
    return index ? searchOffline(*index, text, limit) : QList<api::CounterItemDto>();
  };
  searchHooks.markOffline = [c] { c->notifier(tillProvider).markOffline(); };
  searchHooks.changed = [this] { render(); };
  productSearch_ = std::make_unique<ProductSearch>(container_.read(screenSchedulerProvider), std::move(searchHooks));

  scanCounter_ = std::make_unique<ScanCounter>(*this);
  scanAdd_ = std::make_unique<ScanAdd>(*scanCounter_);
  connect(scanAdd_.get(), &ScanAdd::scanOk, this, [] { Sounds::instance().scanOk(); });
  connect(scanAdd_.get(), &ScanAdd::scanBad, this, [] { Sounds::instance().scanBad(); });
  connect(scanAdd_.get(), &ScanAdd::toast, this,
          [this](const QString& text, ToastTone tone) { showToast(this, text, tone); });
  connect(scanAdd_.get(), &ScanAdd::problem, this, [this](const ApiProblem& problem) { showProblem(this, problem); });
  connect(scanAdd_.get(), &ScanAdd::exchangeWanted, this,
          [this](const QString& code) { runDetached(openExchange(code)); });
  connect(scanAdd_.get(), &ScanAdd::editLine, this, [this](const CartLine& line, bool newLine) {
    const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
    if (!context) return;
    openLineEditor(
        this, container_, line, *context, newLine, [this](const QString& code) { scanned(code); },
        [this] { focusSearch(); });
  });
  connect(scanAdd_.get(), &ScanAdd::focusSearch, this, [this] { focusSearch(); });
  connect(scanAdd_.get(), &ScanAdd::submitted, this, [this](const QString& submitted) {
    // Only what was submitted goes: anything typed since stays for its own Enter.
    const QString text = search_->text();
    search_->setText(text.startsWith(submitted) ? text.mid(submitted.size()) : text);
    productSearch_->reload(true);
  });
  connect(scanAdd_.get(), &ScanAdd::payWaitingChanged, this, [this](bool waiting) {
    for (QWidget* panel : {panel_.data(), comingPanel_.data()})
      if (auto* bill = qobject_cast<BillPanel*>(panel)) bill->setPayBusy(waiting);
  });
  afterPayment_ = new AfterPayment(container_, this, [this] { productSearch_->reload(true); });

  TillKeyHooks keyHooks;
  keyHooks.isCurrent = [this] { return isCurrent(); };
  keyHooks.isEditing = [this] { return isEditing(); };
  keyHooks.facts = [c] { return tillFactsOf(c->read(tillProvider), c->read(posContextProvider).valueOrPrevious()); };
  keyHooks.scan = [this](const QString& code) { scanNow(code); };
  keyHooks.focusSearch = [this] { focusSearch(); };
  keyHooks.goPay = [this] { runDetached(scanAdd_->pay()); };
  keyHooks.hold = [this] { hold(); };
  keyHooks.toggleFullscreen = [this, c] { runDetached(toggleFullscreen(this, *c)); };
  keyHooks.toggleRail = [c] { c->notifier(sidebarProvider).toggleHidden(); };
  keyHooks.showShortcuts = [this] { runDetached(showShortcuts(this)); };
  keys_ = new TillKeyFilter(this, container_, std::move(keyHooks));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  progress_ = new QWidget(stack_);
  auto* progressBox = new QVBoxLayout(progress_);
  progressBox->addWidget(new Spinner(progress_, 28), 0, Qt::AlignCenter);
  stack_->addWidget(progress_);

  // The pages for a member without the right, a shop without registers and a closed shift are
  // built when first shown: a till that sells never needs them.

  main_ = new QWidget(stack_);
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(kTillGap, kTillGap, kTillGap, kTillGap);
  column->setSpacing(kTillGap);
  buildTopBar(main_, column);
  body_ = new QStackedWidget(main_);
  column->addWidget(body_, 1);

  selling_ = buildSelling(body_);
  body_->addWidget(selling_);
  stack_->addWidget(main_);

  watch_ = new Watch(this, container_);
  watch_->on(posContextProvider, [this](const AsyncValue<PosContext>&) { render(); });
  watch_->on(tillProvider, [this](const TillState&) { render(); });
  watch_->on(queuedSalesProvider, [this](const AsyncValue<std::vector<QueuedSale>>&) { render(); });
  // The favourites are read through the index: a new catalogue's shows once its index is built.
  watch_->on(offlineIndexProvider, [this](const std::shared_ptr<const OfflineIndex>&) { render(); });
  watch_->on(tillProvider, [this](const TillState&) { followSyncResults(); });
  QTimer::singleShot(0, this, [this] { focusSearch(); });
}

TillScreen::~TillScreen() {
  // The panels go with the children, after this; a change of the till they make then must not
  // reach a screen that is half gone.
  delete watch_;
  syncListen_.reset();
}

// Another shop makes another till controller: the passes shown are the current one's, and the
// one left behind (which may still finish a pass) reaches the screen no more.
void TillScreen::followSyncResults() {
  TillController& till = container_.notifier(tillProvider);
  if (syncSource_.lock().get() == &till) return;
  syncListen_.reset();
  syncSource_ = till.weak_from_this();
  QPointer<TillScreen> self(this);
  syncListen_ = till.queue().results().listen([self](const SyncResult& result) {
    if (!self) return;
    for (const auto& [text, tone] : syncToasts(result, t(self))) showToast(self, text, tone);
  });
}

void TillScreen::buildTopBar(QWidget* parent, QVBoxLayout* column) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("tillBar"));
  auto* flow = new TillBarFlow(bar, 8);
  registerBox_ = new QComboBox(bar);
  registerBox_->setObjectName(QStringLiteral("tillRegister"));
  registerBox_->setFixedWidth(kTillRegisterWidth);
  connect(registerBox_, &QComboBox::activated, this, [this](int index) { chooseRegister(index); });
  flow->addWidget(registerBox_);

  shiftBadge_ = new QWidget(bar);
  shiftBadge_->setObjectName(QStringLiteral("tillShiftBadge"));
  auto* badgeLine = new QHBoxLayout(shiftBadge_);
  badgeLine->setContentsMargins(4, 0, 4, 0);
  badgeLine->setSpacing(6);
  shiftDot_ = new QLabel(shiftBadge_);
  shiftDot_->setTextFormat(Qt::PlainText);
  shiftDot_->setFixedSize(8, 8);
  shiftText_ = plainLabel(shiftBadge_);
  badgeLine->addWidget(shiftDot_);
  badgeLine->addWidget(shiftText_);
  flow->addWidget(shiftBadge_);

  sync_ = tillBarButton(bar, "tillSync");
  connect(sync_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return openSync(); }));
  flow->addWidget(sync_);
  customer_ = tillBarButton(bar, "tillCustomer");
  connect(customer_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return openCustomer(); }));
  flow->addWidget(customer_);
  quotations_ = tillBarButton(bar, "tillQuotations");
  connect(quotations_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return openQuotations(); }));
  flow->addWidget(quotations_);
  bills_ = tillBarButton(bar, "tillBills");
  connect(bills_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return openHeldBills(); }));
  flow->addWidget(bills_);
  newBill_ = tillBarButton(bar, "tillNewBill");
  connect(newBill_, &QPushButton::clicked, this, [this] { hold(); });
  flow->addWidget(newBill_);
  MoreMenu::Actions actions;
  actions.hold = [this] { hold(); };
  actions.openExchange = [this](std::optional<QString> code) { runDetached(openExchange(std::move(code))); };
  actions.toggleFullscreen = [this] { runDetached(toggleFullscreen(this, container_)); };
  more_ = new MoreMenu(container_, std::move(actions), bar);
  more_->setObjectName(QStringLiteral("tillMore"));
  flow->addWidget(more_);
  column->addWidget(bar);
}

QWidget* TillScreen::buildSelling(QWidget* parent) {
  auto* selling = new QWidget(parent);
  auto* row = new QHBoxLayout(selling);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kTillGap);

  auto* left = new QWidget(selling);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(10);
  // The slot is the managers'; the card inside shows itself only while the shop has not sold yet.
  firstRun_ = new QWidget(left);
  firstRun_->setObjectName(QStringLiteral("tillFirstRunSlot"));
  auto* firstRunBox = new QVBoxLayout(firstRun_);
  firstRunBox->setContentsMargins(0, 0, 0, 0);
  // The card itself is built the first time the slot shows (managers only).
  firstRun_->hide();
  leftColumn->addWidget(firstRun_);

  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(10);
  search_ = new QLineEdit(left);
  search_->setObjectName(QStringLiteral("tillSearch"));
  search_->setClearButtonEnabled(true);
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    productSearch_->setText(text);
    // The field's own clear button empties the text; an empty text searches at once anyway.
    productSearch_->reload();
  });
  search_->installEventFilter(this);
  // A scanner typing into the field is a scan of its own: the field keeps what the cashier typed.
  guardFromScans(search_, [this](const QString& code) { scanned(code); });
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    runDetached(scanAdd_->submit(search_->text()));
    // An empty field's Enter went on to payment: the pay panel's cash row keeps the focus.
    if (container_.read(tillProvider).panel == TillPanel::bill) focusSearch();
  });
  searchRow->addWidget(search_, 1);
  viewToggle_ = new QToolButton(left);
  viewToggle_->setObjectName(QStringLiteral("tillViewToggle"));
  connect(viewToggle_, &QToolButton::clicked, this,
          [this] { container_.notifier(tillProvider).setListView(!container_.read(tillProvider).listView); });
  searchRow->addWidget(viewToggle_);
  leftColumn->addLayout(searchRow);

  productArea_ = new QWidget(left);
  productArea_->setObjectName(QStringLiteral("tillProductArea"));
  productArea_->installEventFilter(this);
  auto* areaRow = new QHBoxLayout(productArea_);
  areaRow->setContentsMargins(0, 0, 0, 0);
  areaRow->setSpacing(10);
  // Its tree, chip rows and grid come after the first frame (buildProductArea).
  leftColumn->addWidget(productArea_, 1);
  row->addWidget(left, 1);

  rightCard_ = new QFrame(selling);
  rightCard_->setObjectName(QStringLiteral("tillRight"));
  setUiRole(rightCard_, UiRole::card);
  rightCard_->setFixedWidth(kTillRightWidth);
  rightColumn_ = new QVBoxLayout(rightCard_);
  rightColumn_->setContentsMargins(0, 0, 0, 0);
  row->addWidget(rightCard_);
  return selling;
}

void TillScreen::buildProductArea() {
  if (tree_ != nullptr) return;
  const platform::StallPhase phase("till.productArea");
  auto* areaRow = static_cast<QHBoxLayout*>(productArea_->layout());
  tree_ = new CategoryTree(productArea_);
  tree_->setObjectName(QStringLiteral("tillTree"));
  tree_->setFixedWidth(kTillTreeWidth);
  connect(tree_, &CategoryTree::categoryChosen, this,
          [this](const std::optional<QString>& category) { selectCategory(category); });
  connect(tree_, &CategoryTree::brandChosen, this, [this](const std::optional<QString>& brand) { selectBrand(brand); });
  areaRow->addWidget(tree_);
  auto* listColumn = new QVBoxLayout;
  listColumn->setSpacing(10);
  rows_ = new CategoryRows(productArea_);
  connect(rows_, &CategoryRows::categoryChosen, this,
          [this](const std::optional<QString>& category) { selectCategory(category); });
  connect(rows_, &CategoryRows::brandChosen, this, [this](const std::optional<QString>& brand) { selectBrand(brand); });
  listColumn->addWidget(rows_);
  listStack_ = new QStackedWidget(productArea_);
  listProgress_ = new QWidget(listStack_);
  auto* spin = new QVBoxLayout(listProgress_);
  spin->addWidget(new Spinner(listProgress_, 28), 0, Qt::AlignCenter);
  listStack_->addWidget(listProgress_);
  empty_ = new EmptyState({}, glyphIcon(Glyph::eyeOff, Qt::black));
  empty_->setObjectName(QStringLiteral("tillNoProducts"));
  emptyCard_ = new Panel(empty_, {}, listStack_);
  listStack_->addWidget(emptyCard_);
  grid_ = new ProductGrid(listStack_);
  grid_->setObjectName(QStringLiteral("tillGrid"));
  connect(grid_, &ProductGrid::tapped, this, [this](const api::CounterItemDto& item) {
    // A tile of the shop or register shown before a switch, not yet redrawn: it sells nothing here.
    const TillState& till = container_.read(tillProvider);
    if (gridFor_ != std::pair<QString, QString>{till.tenantId, till.registerId.value_or(QString())}) return;
    // The bill being paid stands still: a tap says so instead of changing it unseen.
    if (container_.read(tillProvider).panel != TillPanel::bill) {
      Sounds::instance().scanBad();
      showToast(this, t(this)("scan.whilePaying", {{QStringLiteral("code"), item.name}}), ToastTone::plain);
      return;
    }
    add(item, true);
  });
  connect(grid_, &ProductGrid::pinToggled, this, [this](const QList<api::CounterItemDto>& group) { pinGroup(group); });
  listStack_->addWidget(grid_);
  listColumn->addWidget(listStack_, 1);
  areaRow->addLayout(listColumn, 1);
}

void TillScreen::buildForbidden() {
  forbidden_ = new EmptyState({}, glyphIcon(Glyph::lock, Qt::black), {}, stack_);
  forbidden_->setObjectName(QStringLiteral("tillForbidden"));
  stack_->addWidget(forbidden_);
}

void TillScreen::buildNoRegister() {
  noRegisterPage_ = new QWidget(stack_);
  auto* noRegisterBox = new QVBoxLayout(noRegisterPage_);
  goToRegisters_ = new QPushButton;
  goToRegisters_->setObjectName(QStringLiteral("tillGoToRegisters"));
  setUiRole(goToRegisters_, UiRole::filledButton);
  connect(goToRegisters_, &QPushButton::clicked, this, [this] {
    if (open_) open_(QStringLiteral("/pos/shift"));
  });
  noRegister_ = new EmptyState({}, navIcon(NavIcon::sell, Qt::black), {.action = goToRegisters_}, noRegisterPage_);
  noRegister_->setObjectName(QStringLiteral("tillNoRegister"));
  noRegisterBox->addWidget(noRegister_, 0, Qt::AlignCenter);
  stack_->addWidget(noRegisterPage_);
}

void TillScreen::buildClosedShift() {
  openShift_ = new QPushButton;
  openShift_->setObjectName(QStringLiteral("tillOpenShift"));
  setUiRole(openShift_, UiRole::filledButton);
  connect(openShift_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return openShift(); }));
  closed_ = new EmptyState({}, navIcon(NavIcon::shift, themeColorsOrLight().brandInk), {.action = openShift_});
  closed_->setObjectName(QStringLiteral("tillClosedShift"));
  closedCard_ = new Panel(closed_, {}, body_);
  body_->addWidget(closedCard_);
}

void TillScreen::buildFirstRunCard() {
  firstRunBuilt_ = true;
  auto* card = new FirstRunCard(container_, firstRun_);
  card->setObjectName(QStringLiteral("tillFirstRun"));
  firstRun_->layout()->addWidget(card);
}

bool TillScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // As the shortcuts sheet says: Esc clears the search.
    if (key->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
      search_->clear();
      return true;
    }
    // On the done panel Enter starts the new sale wherever the focus is; a held key does not.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && container_.read(tillProvider).panel == TillPanel::done) {
      if (!key->isAutoRepeat()) container_.notifier(tillProvider).newSale();
      return true;
    }
  }
  if (watched == productArea_ && event->type() == QEvent::Resize) {
    // Crossing the tree's width swaps the tree and the chip rows; the selection stays.
    const bool tree = area_.chips && productArea_->width() >= kTreeFromWidth;
    if (tree != area_.tree) QTimer::singleShot(0, this, [this] { render(); });
  }
  return Live<QWidget>::eventFilter(watched, event);
}

bool TillScreen::event(QEvent* event) {
  if (event->type() == QEvent::Paint && !framed_) {
    framed_ = true;
    QTimer::singleShot(0, this, [this] {
      buildProductArea();
      if (view_.shows == TillShows::selling) renderProductArea(t(this));
      showPanel();
    });
    // The first unknown code, line opened and tap on the bill's customer then only show their dialogs.
    prepareQuickProduct(this, container_);
    prepareLineEditor(this, container_);
    prepareCustomerDialog(this, container_);
  }
  // The window back from a dialog or another window (the devices, the line editor): on the bill
  // the search field takes the focus again, unless the cashier was in a text field.
  if (event->type() == QEvent::WindowActivate && container_.read(tillProvider).panel == TillPanel::bill) {
    QTimer::singleShot(0, this, [this] {
      if (isActiveWindow() && isCurrent() && !isEditing()) focusSearch();
    });
  }
  return Live<QWidget>::event(event);
}

bool TillScreen::isCurrent() const {
  if (!isVisible()) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  return true;
}

bool TillScreen::isEditing() const {
  // The keys the till sees are its window's, and go to that window's focus widget: right after a
  // dialog closes the application's focus may not be back in this window yet.
  QWidget* focus = window()->focusWidget();
  if (focus == nullptr) focus = QApplication::focusWidget();
  return focusIsEditable(focus);
}

void TillScreen::scanned(const QString& code) {
  container_.notifier(lastScanProvider).seen(code);
  scanNow(code);
}

void TillScreen::scanNow(const QString& code) {
  const platform::StallPhase phase("till.scan");
  // After a sale the next customer's first item is scanned straight away: it starts their sale.
  if (container_.read(tillProvider).panel == TillPanel::done) container_.notifier(tillProvider).newSale();
  runDetached(tillScanDetached(scanAdd_->scan(code)));
}

void TillScreen::focusSearch() {
  if (search_->isVisible()) search_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> TillScreen::scan(QString code, bool quiet) { return scanAdd_->scan(std::move(code), quiet); }

void TillScreen::add(const api::CounterItemDto& item, bool tapped) { scanAdd_->add(item, tapped); }

void TillScreen::chooseRegister(int index) {
  if (index < 0 || index >= int(view_.registers.size())) return;
  const QString id = view_.registers[std::size_t(index)].id;
  if (!container_.notifier(tillProvider).setRegister(id)) {
    // A payment's answer belongs to the register that sent it.
    showToast(this, t(this)("pay.stillSending"), ToastTone::bad);
    render();
    return;
  }
  productSearch_->clearResults();
}

void TillScreen::selectCategory(const std::optional<QString>& category) {
  category_ = category;
  brand_ = std::nullopt;
  productSearch_->setCategory(category_);
  productSearch_->setBrand(brand_);
  productSearch_->reload(true);
  runDetached(loadBrands());
  render();
}

void TillScreen::selectBrand(const std::optional<QString>& brand) {
  brand_ = brand;
  productSearch_->setBrand(brand_);
  productSearch_->reload(true);
  render();
}

void TillScreen::pinGroup(const QList<api::CounterItemDto>& group) {
  TillController& till = container_.notifier(tillProvider);
  till.pinGroup(group);
  // With the last favourite gone the favourites are no choice any more; back to all products.
  if (till.state().favourites.isEmpty() && category_ == kFavouritesKey) selectCategory(std::nullopt);
}

void TillScreen::hold() {
  const platform::StallPhase phase("till.hold");
  // The bill is set aside only from the bill panel, never from under a payment.
  if (container_.read(tillProvider).panel != TillPanel::bill) return;
  holdCurrentBill(this, container_);
  focusSearch();
}

QCoro::Task<> TillScreen::openHeldBills() {
  QPointer<TillScreen> self(this);
  co_await showHeldBills(this, container_);
  if (self) focusSearch();
}

QCoro::Task<> TillScreen::openSync() {
  QPointer<TillScreen> self(this);
  co_await showSyncDialog(this, container_);
  if (self) focusSearch();
}

CategoryChoice TillScreen::choice() const {
  CategoryChoice out;
  out.categories = area_.categories;
  out.category = category_;
  out.hasFavourites = !container_.read(tillProvider).favourites.isEmpty();
  out.brands = brands_;
  out.brand = brand_;
  return out;
}

void TillScreen::afterShiftKey() {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const TillState& till = container_.read(tillProvider);
  if (!context) return;
  if (till.online) {
    runDetached(loadCategories());
    if (!context->posOnly) runDetached(prefetchInvoice());
  }
  productSearch_->reload(true);
}

QCoro::Task<> TillScreen::loadCategories() {
  QPointer<TillScreen> self(this);
  try {
    const std::vector<api::CounterCategoryDto> answer = co_await counterCategories(container_);
    if (!self) co_return;
    categories_ = QList<api::CounterCategoryDto>(answer.begin(), answer.end());
    render();
  } catch (const ApiProblem&) {
    // The old list stays; the till sells without categories.
  }
}

QCoro::Task<> TillScreen::loadBrands() {
  QPointer<TillScreen> self(this);
  const std::optional<QString> category = category_;
  const int number = ++brandRequests_;
  brands_.clear();
  const bool online = container_.read(tillProvider).online;
  if (!category || *category == kFavouritesKey || !isLeafCategory(categories_, *category) || !online) co_return;
  try {
    const std::vector<api::CounterBrandDto> answer = co_await counterBrands(container_, *category);
    if (!self || number != brandRequests_) co_return;
    brands_ = QList<api::CounterBrandDto>(answer.begin(), answer.end());
    render();
  } catch (const ApiProblem&) {
    // No brand row; the category's products are listed all the same.
  }
}

QCoro::Task<> TillScreen::prefetchInvoice() {
  // Only warms the invoice design's cache for printing later; nothing here uses it.
  ProviderContainer* container = &container_;
  const std::optional<api::InvoiceSettingsDto> settings = co_await invoice::invoiceSettings(*container);
  if (settings) co_await invoice::loadInvoiceAssets(*container, *settings);
}

QCoro::Task<> TillScreen::openShift() {
  if (!view_.current) co_return;
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const QString currency = context ? context->store.currency : QStringLiteral("BDT");
  QPointer<TillScreen> self(this);
  ProviderContainer* container = &container_;
  const std::optional<api::SessionDetailDto> opened =
      co_await showOpenShift(this, *container, *view_.current, currency);
  if (opened) co_await container->notifier(posContextProvider).reloadRegisters();
  if (self) focusSearch();
}

QCoro::Task<> TillScreen::openCustomer() {
  QPointer<TillScreen> self(this);
  co_await showCustomerDialog(this, container_);
  if (self) focusSearch();
}

QCoro::Task<> TillScreen::openQuotations() {
  QPointer<TillScreen> self(this);
  co_await showQuotationPicker(this, container_);
  if (self) focusSearch();
}

QCoro::Task<> TillScreen::openExchange(std::optional<QString> code) {
  if (!container_.read(posContextProvider).valueOrPrevious()) co_return;
  QPointer<TillScreen> self(this);
  co_await showExchangeDialog(this, container_, std::move(code));
  if (self) focusSearch();
}

void TillScreen::showPanel() {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const TillState& till = container_.read(tillProvider);
  if (!context || view_.shows != TillShows::selling) return;
  // The first panel waits for the screen's first frame; it then comes over turns of its own.
  if (!panel_) {
    if (framed_ && !firstPanelPosted_) {
      firstPanelPosted_ = true;
      QTimer::singleShot(0, this, [this] { buildFirstPanel(); });
    }
    return;
  }
  const TillPanel want = view_.panel;
  const QString registerId = view_.current ? view_.current->id : QString();
  const bool same = want == shownPanel_ && (want != TillPanel::done || shownDone_ == till.done) &&
                    (want != TillPanel::pay || registerId == panelRegister_);
  if (same) return;
  const TillPanel before = shownPanel_;
  panel_->deleteLater();
  QWidget* made = makePanel(*context, till);
  panel_ = made;
  rightColumn_->addWidget(made);
  // Shown now, not on the next turn: the cashier goes on at once on the panel that replaced one.
  made->show();
  // Back on the bill from paying or the done panel, the cashier goes on scanning.
  if (want == TillPanel::bill && before != TillPanel::bill) {
    QTimer::singleShot(0, this, [this] { focusSearch(); });
  }
}

// The first panel (some fifty widgets) is made in one turn and shown in a later one; the polish
// Qt posts for new widgets runs between the two. Each is a few milliseconds, where all of it in
// one turn took more than a frame. Until it shows, a scan or a tap goes to the till and is on
// the bill the panel renders.
void TillScreen::buildFirstPanel() {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  if (!context || view_.shows != TillShows::selling) {
    // Selling comes back through render, which starts this again.
    firstPanelPosted_ = false;
    return;
  }
  QWidget* made = makePanel(*context, container_.read(tillProvider));
  // Hidden on purpose: added to a shown layout it would otherwise show itself on the next turn.
  made->hide();
  rightColumn_->addWidget(made);
  comingPanel_ = made;
  QTimer::singleShot(0, this, [this] { showFirstPanel(); });
}

void TillScreen::showFirstPanel() {
  firstPanelPosted_ = false;
  if (!comingPanel_) return;
  panel_ = comingPanel_;
  comingPanel_ = nullptr;
  panel_->show();
  // The till may have moved on while the panel was being made: to paying, or to another register.
  showPanel();
  // A manager's first-run card comes after it, in a turn of its own.
  if (view_.firstRunCard && !firstRunBuilt_) QTimer::singleShot(0, this, [this] { render(); });
}

QWidget* TillScreen::makePanel(const PosContext& context, const TillState& till) {
  const TillPanel want = view_.panel;
  const QString registerId = view_.current ? view_.current->id : QString();
  QWidget* made = nullptr;
  switch (want) {
    case TillPanel::pay:
      made = new PayPanel(
          container_, context, registerId,
          [after = QPointer<AfterPayment>(afterPayment_)](const DoneInfo& done, bool cash) {
            if (after) after->onPaid(done, cash);
          },
          rightCard_);
      break;
    case TillPanel::done: {
      const DoneInfo done = *till.done;
      made = new DonePanel(
          container_, context, done,
          [after = QPointer<AfterPayment>(afterPayment_), done] { return tillPrintDone(after, done); }, rightCard_);
      break;
    }
    case TillPanel::bill:
      made = new BillPanel(
          container_, context,
          [self = QPointer<TillScreen>(this)] {
            if (self) runDetached(self->openCustomer());
          },
          rightCard_,
          [self = QPointer<TillScreen>(this), c = &container_] {
            // The dialog knows the bill's quotation and saves into it.
            if (self) runDetached(tillSaveQuotation(self, c));
          });
      break;
  }
  if (auto* pay = qobject_cast<PayPanel*>(made)) pay->setScanSink([this](const QString& code) { scanned(code); });
  if (auto* bill = qobject_cast<BillPanel*>(made)) {
    bill->setScanSink([this](const QString& code) { scanned(code); });
    bill->setAfterEditor([this] { focusSearch(); });
    bill->setPay([this] { runDetached(scanAdd_->pay()); });
    bill->setPayBusy(scanAdd_->payWaiting());
  }
  shownPanel_ = want;
  shownDone_ = till.done;
  panelRegister_ = registerId;
  return made;
}

void TillScreen::renderTopBar(const PosStrings& s) {
  const AppColors& colors = themeColorsOrLight();
  {
    const QSignalBlocker block(registerBox_);
    // Filled anew only when the choices changed, so that an open list is not pulled away.
    if (view_.registers != shownRegisters_) {
      shownRegisters_ = view_.registers;
      registerBox_->clear();
      for (const RegisterChoice& choice : view_.registers) registerBox_->addItem(choice.label, choice.id);
    }
    registerBox_->setCurrentIndex(view_.registerIndex);
  }
  shiftBadge_->setVisible(view_.shiftBadge.shown);
  shiftText_->setText(view_.shiftBadge.label);
  setOwnStyleSheet(shiftDot_, QStringLiteral("background: %1; border-radius: 4px;").arg(colors.good.name()));

  sync_->setVisible(view_.sync.shown);
  sync_->setText(buttonLabel(view_.sync.label));
  // Painted again only when what it shows changed: a render comes with every scan.
  const QColor syncInk = view_.sync.danger ? colors.bad : colors.inkSoft;
  const QString syncLook = syncInk.name() + (view_.offline ? u'o' : u'i');
  if (syncLook != syncLook_) {
    syncLook_ = syncLook;
    sync_->setIcon(glyphIcon(view_.offline ? Glyph::cloudOff : Glyph::refresh, syncInk, 18));
  }
  setDanger(sync_, false);
  setOwnStyleSheet(sync_, view_.sync.danger
                              ? QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(colors.bad.name())
                              : QString());

  const QString customer = view_.customer.label;
  customer_->setText(buttonLabel(customer_->fontMetrics().elidedText(customer, Qt::ElideRight, kTillCustomerWidth)));
  setPlainTip(customer_, customer);
  customer_->setEnabled(view_.customer.enabled);
  quotations_->setText(buttonLabel(view_.quotations.label));
  quotations_->setEnabled(view_.quotations.enabled);
  bills_->setText(buttonLabel(view_.bills.label));
  bills_->setEnabled(view_.bills.enabled);
  newBill_->setText(buttonLabel(QStringLiteral("+ ") + view_.newBill.label));
  newBill_->setToolTip(s("bar.newHint"));
  newBill_->setEnabled(view_.newBill.enabled);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  more_->setValues(context ? std::optional<PosContext>(*context) : std::nullopt, container_.read(tillProvider),
                   view_.current);
}

void TillScreen::renderProductArea(const PosStrings& s) {
  if (tree_ == nullptr) return;
  const TillState& till = container_.read(tillProvider);
  ProductAreaInput input;
  input.till = &till;
  input.categories = categories_;
  input.searchText = search_->text();
  input.category = category_;
  // The list of another shop or register (a switch) is not shown, nor tapped.
  const bool resultsHere = till.registerId && productSearch_->resultsAreFor(till.tenantId, *till.registerId);
  if (resultsHere) input.results = productSearch_->results();
  if (!resultsHere && till.registerId && category_ != kFavouritesKey && !productSearch_->loading() &&
      !productSearch_->pending())
    productSearch_->reload(true);
  if (std::shared_ptr<const OfflineIndex> index = container_.read(offlineIndexProvider)) {
    const CatalogueStore* catalogue = till.catalogue ? &*till.catalogue : nullptr;
    input.current = [index = std::move(index), catalogue](const QString& variantId) {
      return index->current(variantId, catalogue);
    };
  }
  input.loading = productSearch_->loading();
  input.width = productArea_->width();
  area_ = productAreaView(input, s);
  tree_->setVisible(area_.tree);
  rows_->setVisible(area_.chips && !area_.tree);
  const CategoryChoice chosen = choice();
  if (area_.tree) tree_->setChoice(chosen);
  if (area_.chips && !area_.tree) rows_->setChoice(chosen);
  switch (area_.shows) {
    case ProductsShow::progress:
      listStack_->setCurrentWidget(listProgress_);
      break;
    case ProductsShow::empty:
      empty_->setTitle(area_.emptyTitle);
      empty_->setBody(area_.emptyBody);
      if (const QString look = themeColorsOrLight().brandInk.name(); look != emptyLook_) {
        emptyLook_ = look;
        empty_->setIcon(glyphIcon(Glyph::eyeOff, themeColorsOrLight().brandInk));
      }
      listStack_->setCurrentWidget(emptyCard_);
      break;
    case ProductsShow::grid: {
      const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
      QSet<QString> favouriteIds;
      for (const api::CounterItemDto& f : till.favourites) favouriteIds.insert(f.variantId);
      grid_->setCurrency(context ? context->store.currency : QStringLiteral("BDT"));
      grid_->setCanManage(context && context->isManager());
      grid_->setListView(till.listView);
      grid_->setFavouriteIds(favouriteIds);
      grid_->setBillQuantities(billQuantitiesOf(till.cart));
      // A new list resets the grid's model (and its scroll); the bill changing is no new list.
      if (area_.list != gridItems_ || grid_->groups().isEmpty()) {
        gridItems_ = area_.list;
        grid_->setItems(gridItems_);
      }
      gridFor_ = {till.tenantId, till.registerId.value_or(QString())};
      listStack_->setCurrentWidget(grid_);
      break;
    }
  }
}

void TillScreen::render() {
  const platform::StallPhase phase("till.render");
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const TillState& till = container_.read(tillProvider);
  const AsyncValue<std::vector<QueuedSale>>& queuedValue = container_.read(queuedSalesProvider);
  const std::vector<QueuedSale>* queued = queuedValue.valueOrPrevious();
  view_ = tillScreenView(context, till, queued ? *queued : std::vector<QueuedSale>(), s);

  switch (view_.shows) {
    case TillShows::progress:
      stack_->setCurrentWidget(progress_);
      return;
    case TillShows::forbidden:
      if (forbidden_ == nullptr) buildForbidden();
      forbidden_->setTitle(s("desk.error.forbidden"));
      forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk));
      stack_->setCurrentWidget(forbidden_);
      return;
    case TillShows::noRegister:
      if (noRegisterPage_ == nullptr) buildNoRegister();
      noRegister_->setTitle(s("register.none"));
      noRegister_->setBody(s("register.noneBody"));
      noRegister_->setIcon(navIcon(NavIcon::sell, colors.brandInk));
      goToRegisters_->setText(buttonLabel(s("register.goTo")));
      stack_->setCurrentWidget(noRegisterPage_);
      return;
    case TillShows::closedShift:
    case TillShows::selling:
      break;
  }
  stack_->setCurrentWidget(main_);
  if (view_.switchRegister) {
    const QString id = view_.current->id;
    QTimer::singleShot(0, this, [this, id] {
      const TillState& now = container_.read(tillProvider);
      if (now.registerId != id) container_.notifier(tillProvider).setRegister(id);
    });
  }
  if (view_.shiftKey && view_.shiftKey != shiftKey_) {
    shiftKey_ = view_.shiftKey;
    QTimer::singleShot(0, this, [this] { afterShiftKey(); });
  }
  renderTopBar(s);

  // The icons follow the theme; painted again only when it changed.
  const QString iconLook = colors.brandInk.name() + colors.inkMuted.name();
  const bool paintIcons = iconLook != iconLook_;
  iconLook_ = iconLook;
  if (view_.shows == TillShows::closedShift && closedCard_ == nullptr) buildClosedShift();
  if (closedCard_ != nullptr) {
    closed_->setTitle(view_.closedTitle);
    closed_->setBody(view_.closedBody);
    if (paintIcons) closed_->setIcon(navIcon(NavIcon::shift, colors.brandInk));
    openShift_->setText(buttonLabel(s("register.open")));
    openShift_->setVisible(view_.openShiftShown);
  }
  body_->setCurrentWidget(view_.shows == TillShows::selling ? selling_ : static_cast<QWidget*>(closedCard_));

  // A manager's first-run card comes after the bill's panel, in a turn of its own.
  if (view_.firstRunCard && !firstRunBuilt_ && panel_) buildFirstRunCard();
  firstRun_->setVisible(view_.firstRunCard && firstRunBuilt_);
  search_->setPlaceholderText(view_.searchHint);
  if (paintIcons) searchIcon_->setIcon(tillSearchIcon(colors.inkMuted));
  viewToggle_->setToolTip(view_.viewToggleTip);
  viewToggle_->setText(view_.listView ? QStringLiteral("▦") : QStringLiteral("☰"));
  renderProductArea(s);
  showPanel();
}

}  // namespace ivrelt

#include "moc_till_screen.cpp"
