/*
 * Shows one party's ledger: its period picker and file buttons, four figures, a table of lines
 * with links and remarks, and a pager. The shared state is key_, which names the party, period and
 * page; setPeriod() and setPage() change it and then call follow(), which moves the watches to the
 * new key. Data comes back through showStatement(), which reads the provider for key_ and shows
 * failure, loading or the content. Clicks on the table read that same provider again, so key_ has
 * to be up to date before anything is followed or drawn.
 */
#include "features/ledgers/public/party_ledger_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "core/access/shop_access.h"
#include "core/api/endpoint_support.h"
#include "core/async/async.h"
#include "core/list/shop_floor_providers.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/ledgers/model/ledger_remarks.h"
#include "features/ledgers/model/party_ledger_view.h"
#include "features/ledgers/public/ledger_widgets.h"
#include "features/ledgers/ui/remark_dialog.h"

namespace ivrelt {

namespace {

constexpr int kLedgerRowHeight = 56;

}  // namespace

PartyLedgerPanel::PartyLedgerPanel(ProviderContainer& container, PartyLedgerPanelSetup setup, QWidget* parent)
    : Live<QWidget>(parent), container_(container), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("partyLedgerPanel"));
  const std::function<QDate()> today = container_.read(shopTodayProvider);
  // Set before any widget is made, because the picker and the file buttons below take their first
  // period from it. The panel starts on page 1 of the last 90 days.
  key_ = {setup_.partyId, 1, setup_.party, lastDays(90, today())};
  // A caller that gives no way to open links gets the app's router.
  if (!setup_.open) {
    setup_.open = [this](const QString& route) { container_.read(routerProvider)->go(route); };
  }
  // Both objects have to exist before remarks_ is made, since its setup dereferences these
  // pointers.
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
  feedback_ = std::make_unique<WidgetFeedback>(this);
  remarks_ = new LedgerRemarks(
      {.client = container_.read(posApiProvider),
       .invalidator = *invalidator_,
       .feedback = *feedback_,
       .ask = [this](std::optional<QString> current) { return RemarkDialog::ask(this, std::move(current)); }},
      setup_.party, setup_.partyId, this);

  // Made inside the panel from the start, so every piece finds the screen's language at once.
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* controls = new QWidget(content);
  auto* flow = new FlowRow(10);
  controls->setLayout(flow);
  picker_ = new LedgerPeriodPicker(
      key_.period, [this](const LedgerPeriod& period) { setPeriod(period); }, true, today, controls);
  files_ = new LedgerFileButtons(container_, exportPath(), query(key_.period), fileName(), controls);
  flow->addWidget(picker_);
  flow->addWidget(files_);
  column->addWidget(controls);

  // Not added to the column itself: it is handed to states_ further down, and states_ takes its
  // place in the layout.
  auto* statement = new QWidget(content);
  auto* lines = new QVBoxLayout(statement);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(12);
  body_ = plainTextLabel(statement);
  body_->setWordWrap(true);
  setTextStyle(body_, &TextTheme::bodySmall);
  lines->addWidget(body_);
  auto* figures = new QHBoxLayout();
  figures->setSpacing(14);
  // The order is opening, debit, credit, closing, and showStatement() fills the boxes by the same
  // index. Four boxes of 220 with three gaps of 14 take 922 pixels, and the stretch after them
  // keeps them to the left.
  for (int i = 0; i < 4; ++i) {
    auto* box = new QWidget(statement);
    box->setFixedWidth(220);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    figureLabels_[i] = plainTextLabel(box);
    setTextStyle(figureLabels_[i], &TextTheme::labelSmall);
    setInk(figureLabels_[i], &AppColors::inkMuted);
    figureValues_[i] = figure(QString(), i == 3, std::nullopt, box);
    stack->addWidget(figureLabels_[i]);
    stack->addWidget(figureValues_[i]);
    figures->addWidget(box);
  }
  figureLabels_[3]->setObjectName(QStringLiteral("ledgerClosingLabel"));
  figureValues_[3]->setObjectName(QStringLiteral("ledgerClosing"));
  figures->addStretch(1);
  lines->addLayout(figures);
  drift_ = new NoticeStrip(Tone::warn, Glyph::errorOutline, statement);
  drift_->setObjectName(QStringLiteral("ledgerDrift"));
  drift_->hide();
  lines->addWidget(drift_);

  model_ = new TableModel(ledgerColumns(), this);
  // The table keeps its width below 980 and scrolls sideways in its own area; the page scrolls
  // it up and down with everything else.
  scroller_ = new QScrollArea(statement);
  scroller_->setObjectName(QStringLiteral("ledgerScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Made without a parent because setWidget() below takes ownership of it.
  tableBox_ = new QWidget();
  // With a resizable scroll area the box grows with a wide area but never goes below this width,
  // which is what brings up the sideways bar.
  tableBox_->setMinimumWidth(kLedgerTableWidth);
  auto* tableColumn = new QVBoxLayout(tableBox_);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  table_ = new DataTable(model_, {.fitRows = true, .rowHeight = kLedgerRowHeight}, tableBox_);
  table_->setObjectName(QStringLiteral("ledgerTable"));
  // The view emits entered() for plain mouse movement only with tracking on; without it the cursor
  // would change only while a button is held.
  table_->setMouseTracking(true);
  tableColumn->addWidget(table_);
  scroller_->setWidget(tableBox_);
  // Lets eventFilter() see the area's resizes. Installed after table_ is made, because fitTable()
  // reads it.
  scroller_->installEventFilter(this);
  lines->addWidget(scroller_);
  pager_ = new Pager(
      1, 1, [this](int page) { setPage(page); }, statement);
  pager_->hide();
  lines->addWidget(pager_, 0, Qt::AlignRight);
  lines->addStretch(1);

  // A click on a link opens its target; one on the remark column's button opens the remark.
  connect(table_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // Read at the time of the click, so the line comes from the page now held for key_, and is
    // looked up by the row's id rather than by its position. If the page or the line is gone, the
    // click does nothing.
    const AsyncValue<api::PartyLedgerDto>& value = container_.read(partyLedgerProvider(key_));
    const api::PartyLedgerDto* page = value.valueOrPrevious();
    if (page == nullptr) return;
    const api::LedgerLineDto* line = ledgerLineOf(*page, model_->idAt(index.row()));
    if (line == nullptr) return;
    if (index.column() == linkColumn) {
      const std::optional<LedgerLinkView> link = ledgerLinkView(t(this), line->link);
      if (link && link->target) setup_.open(*link->target);
    } else if (index.column() == remarkButtonColumn && canEdit()) {
      editRemark(line->id);
    }
  });
  // The hand cursor follows what the row shows: a link cell counts when it has a tone, a remark
  // cell when it carries marks. It is set on the viewport, the widget the mouse is really over.
  connect(table_, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
    const bool link = index.column() == linkColumn && model_->rowAt(index.row()).cells[linkColumn].tone.has_value();
    const bool button =
        index.column() == remarkButtonColumn && !model_->rowAt(index.row()).cells[index.column()].marks.empty();
    table_->viewport()->setCursor(link || button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });

  // Retry reads key_ when it is pressed, so it reloads the period and page chosen last, not those
  // the panel started with.
  states_ = new PageStates(statement, {.onRetry = [this] { container_.invalidate(partyLedgerProvider(key_)); }});
  column->addWidget(states_);
  panel_ = new Panel(content, {.title = QString()}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel_);

  // These steps come last: follow() needs the watch, and both it and render() end in
  // showStatement(), which touches the widgets made above.
  watch_ = new Watch(this, container_);
  follow();
  render();
}

PartyLedgerPanel::~PartyLedgerPanel() = default;

// A customer with the id 42 gives dues/42/statement/export, a supplier
// suppliers/42/statement/export.
QString PartyLedgerPanel::exportPath() const {
  const QString root = setup_.party == LedgerParty::customer ? QStringLiteral("dues/") : QStringLiteral("suppliers/");
  return root + api::detail::pathSegment(setup_.partyId) + QStringLiteral("/statement/export");
}

// A party called North Stall gives "North Stall-ledger". A missing or empty name falls back to the
// kind of party, as in "customer-ledger".
QString PartyLedgerPanel::fileName() const {
  const QString name =
      setup_.partyName && !setup_.partyName->isEmpty()
          ? *setup_.partyName
          : (setup_.party == LedgerParty::customer ? QStringLiteral("customer") : QStringLiteral("supplier"));
  return name + QStringLiteral("-ledger");
}

bool PartyLedgerPanel::canEdit() const {
  // No right while the access loads: the button appears once it is known.
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  // A null pointer and an empty optional both mean no right. The right asked for depends on
  // whether the party is a customer or a supplier.
  return access != nullptr && access->has_value() && (*access)->can(QLatin1String(ledgerEditRight(setup_.party)));
}

void PartyLedgerPanel::setPeriod(const LedgerPeriod& period) {
  key_.period = period;
  // Another period can have fewer pages, so a page number from the old one is not carried over.
  key_.page = 1;
  // The picker does not take over a choice by itself, so its label changes only through this call.
  picker_->setValue(period);
  files_->setFile(exportPath(), query(period), fileName());
  follow();
}

// The file buttons are left alone here, because their query is built from the period and not from
// the page. Asking for the current page returns early and keeps the watches as they are.
void PartyLedgerPanel::setPage(int page) {
  if (page == key_.page) return;
  key_.page = page;
  follow();
}

void PartyLedgerPanel::editRemark(const QString& sourceKey) {
  const api::PartyLedgerDto* page = container_.read(partyLedgerProvider(key_)).valueOrPrevious();
  if (page == nullptr) return;
  const api::LedgerLineDto* line = ledgerLineOf(*page, sourceKey);
  if (line == nullptr) return;
  // Stays empty when the line has no remark, so a new remark can be told from a change to an
  // existing one.
  std::optional<QString> current;
  if (line->remark) current = line->remark->text;
  // The edit runs on its own, and this call returns without waiting for it to finish.
  runDetached(remarks_->edit(sourceKey, current));
}

void PartyLedgerPanel::follow() {
  // The new key is watched before the old one is let go, so a key watched again keeps its value.
  watch_->clear();
  watch_->on(
      partyLedgerProvider(key_), [this](const auto&) { showStatement(); }, false);
  // The access is watched too, because canEdit() goes into the view: a right that arrives after
  // the page has to redraw the rows.
  watch_->on(
      accessProvider, [this](const auto&) { showStatement(); }, false);
  // Draws the state of the new key right away, whether it is already loaded or still on its way.
  showStatement();
}

// An error wins even when an older value is there, while a reload without an error keeps showing
// the previous page. Both early returns leave the labels, table and pager untouched under the
// failed or loading state.
void PartyLedgerPanel::showStatement() {
  const AsyncValue<api::PartyLedgerDto>& value = container_.read(partyLedgerProvider(key_));
  const api::PartyLedgerDto* page = value.hasError() ? nullptr : value.valueOrPrevious();
  if (value.hasError()) {
    states_->setState(PageState::failed, value.error());
    return;
  }
  if (page == nullptr) {
    states_->setState(PageState::loading);
    return;
  }
  const PosStrings strings = t(this);
  const StatementView view = statementView(strings, {setup_.party, setup_.currency, key_.period, canEdit()}, *page);
  body_->setText(view.body);
  // Index 3 takes its label from the view, while the other three are fixed texts. The order has to
  // match the boxes made in the constructor.
  const QString labels[4] = {strings("lg.opening"), strings("lg.periodDebit"), strings("lg.periodCredit"),
                             view.figures.closingLabel};
  const QString values[4] = {view.figures.opening, view.figures.debit, view.figures.credit, view.figures.closing};
  for (int i = 0; i < 4; ++i) {
    figureLabels_[i]->setText(labels[i]);
    figureValues_[i]->setText(values[i]);
  }
  drift_->setVisible(view.drift.has_value());
  if (view.drift) drift_->setText(*view.drift);
  model_->setStrings(strings);
  model_->setRows(view.rows);
  pager_->setPage(view.page, view.pages);
  pager_->setVisible(view.pager);
  states_->setState(PageState::content);
  // Comes after the new rows are set, since the height of the table follows from them.
  fitTable();
}

void PartyLedgerPanel::fitTable() {
  // The area is as tall as the table, plus the sideways bar when the table is wider than it.
  const int height = table_->sizeHint().height();
  const bool narrow = scroller_->width() < kLedgerTableWidth;
  // If the table asks for 600 and the bar for 16, a narrow area becomes 616 high and a wide one
  // 600. Without the extra the bar would cover the end of the last row, and there is no upright
  // bar to reach it. An area exactly as wide as the table counts as wide.
  const int bar = narrow ? scroller_->horizontalScrollBar()->sizeHint().height() : 0;
  tableBox_->setFixedHeight(height);
  scroller_->setFixedHeight(height + bar);
}

bool PartyLedgerPanel::eventFilter(QObject* watched, QEvent* event) {
  // The area's own width decides the sideways bar; the panel's is known before its layout ran.
  if (watched == scroller_ && event->type() == QEvent::Resize) fitTable();
  return Live<QWidget>::eventFilter(watched, event);
}

// Figures, labels and rows hold finished text, so the statement is built again here along with the
// title to pick up the current language.
void PartyLedgerPanel::render() {
  panel_->setTitle(t(this)("lg.title"));
  showStatement();
}

}  // namespace ivrelt

#include "features/ledgers/public/moc_party_ledger_panel.cpp"
