/*
 * Shows the barcode table for one query and keeps both in step. Paging, search and the
 * missing-only chip all go through setQuery, which stores the new query and lets follow move the
 * page watch to the provider for it. Changes of page data, access, currency or ticks end in
 * render, which reads the current values from the container and derives the view through
 * barcodesView. An edit does not patch a row: it invalidates the page provider, and the reloaded
 * page comes back through the watch. Dialogs run as detached coroutines, so the screen may be gone
 * when they end.
 */
#include "features/inventory/ui/barcodes_screen.h"

#include <QPushButton>

#include <utility>

#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/count_chip.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/inventory/ui/barcode_dialogs.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

BarcodesScreen::BarcodesScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("barcodesScreen"));
  // The commands work with the objects behind invalidator_ and feedback_, so these two are created
  // first; being declared earlier in the class, they are also destroyed later.
  commands_ = std::make_unique<BarcodeCommands>(BarcodeCommands::Deps{
      .client = container_.read(posApiProvider), .invalidator = *invalidator_, .feedback = *feedback_});
  generate_ = new BusyButton(QString(), {}, {}, {.outlined = true});
  generate_->setObjectName(QStringLiteral("barcodesGenerate"));
  print_ = new QPushButton;
  print_->setObjectName(QStringLiteral("barcodesPrint"));
  setUiRole(print_, UiRole::filledButton);
  // The selection is read at the click, so ticks changed afterwards do not reach the open dialog.
  connect(print_, &QPushButton::clicked, this,
          [this] { runDetached(showLabelDialog(QPointer<QWidget>(this), container_, selection())); });

  model_ = new TableModel(barcodeColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.rowHeight = 52,
                                    .tickable = true,
                                    .keepTicks = true,
                                    .onCell = [this](const QString& id, int column) { pressCell(id, column); }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setQuery(query_.withPage(page)); },
                          .onRefresh = [this] { container_.invalidate(barcodesPageProvider); },
                          .onRetry = [this] { container_.invalidate(barcodesPageProvider); },
                          .actionsBefore = {generate_},
                          .actionsAfter = {print_}},
                         this);
  missing_ = new CountChip;
  missing_->setObjectName(QStringLiteral("barcodesMissingOnly"));
  missing_->setCheckable(true);
  // render sets the chip from the query, which emits toggled again when the state differs; the
  // comparison stops that echo from becoming a new query.
  connect(missing_, &QPushButton::toggled, this, [this](bool on) {
    if (on != query_.missing) setQuery(query_.withMissing(on));
  });
  frame_->addFilterWidget(missing_);
  // The trimmed text is compared, so "lamp " after a search for "lamp" starts nothing new.
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider), [this](const QString& text) {
    if (text.trimmed() != query_.q) setQuery(query_.withSearch(text));
  });
  // The number of ticks is an input of the view, so each change has to render again.
  connect(frame_->table(), &DataTable::ticksChanged, this, [this] { render(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches, because follow clears the page's subscription at each new query while those on
  // access and currency have to last as long as the screen.
  dataWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  dataWatch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  // Comes last, since it renders at once and needs the buttons, the table, the search field and
  // pageWatch_.
  follow();
}

// Defined here because the header only forward-declares the feedback and invalidator classes, and
// unique_ptr needs the complete types to delete them.
BarcodesScreen::~BarcodesScreen() = default;

QStringList BarcodesScreen::selection() const { return frame_->table()->ticks().all(); }

void BarcodesScreen::setQuery(const BarcodesQuery& query) {
  // An unchanged query keeps its subscription and costs no render.
  if (query == query_) return;
  query_ = query;
  follow();
}

void BarcodesScreen::follow() {
  // Drops the former query's subscription; otherwise its late results would go on causing renders.
  pageWatch_->clear();
  pageWatch_->on(
      barcodesPageProvider(query_), [this](const auto&) { render(); }, false);
  // Rendered without waiting for a change, so that the new query's loading state or a page already
  // held shows at once.
  render();
}

const api::BarcodeRowDto* BarcodesScreen::rowOf(const QString& variantId) const {
  // Also takes the page held during a reload, so a click on a row still on screen finds it. The
  // pointer returned leads into the provider's value and should not be kept across a wait.
  const api::BarcodePageDto* page = container_.read(barcodesPageProvider(query_)).valueOrPrevious();
  if (page == nullptr) return nullptr;
  for (const api::BarcodeRowDto& row : page->data) {
    if (row.variantId == variantId) return &row;
  }
  return nullptr;
}

void BarcodesScreen::pressCell(const QString& variantId, int column) {
  if (column == labelColumn) {
    runDetached(showLabelDialog(QPointer<QWidget>(this), container_, QStringList{variantId}));
  } else if (column == editColumn && mayManageShop(container_.read(accessProvider).valueOrPrevious())) {
    // The right to edit is read again at the click, as it may have changed since the last render;
    // the label column asks for no right, and other columns do nothing.
    runDetached(editBarcode(variantId));
  }
}

QCoro::Task<> BarcodesScreen::editBarcode(QString variantId) {
  const api::BarcodeRowDto* row = rowOf(variantId);
  if (row == nullptr) co_return;
  QPointer<BarcodesScreen> self(this);
  // The row is passed by value, so the dialog works on a copy even if the page is replaced while
  // it is open.
  const bool saved = co_await showBarcodeDialog(QPointer<QWidget>(this), container_, *row);
  if (!self || !saved) co_return;
  // Named without a query, so it is not limited to the page in view.
  container_.invalidate(barcodesPageProvider);
}

// Both arguments are held in this coroutine's frame, so they outlast the lambda that passed them.
QCoro::Task<> BarcodesScreen::generate(PosStrings strings, qint64 missing) {
  co_await commands_->generate(std::move(strings), missing);
}

void BarcodesScreen::render() {
  const PosStrings strings = t(this);
  const bool may = mayManageShop(container_.read(accessProvider).valueOrPrevious());
  const QString currency = container_.read(currencyProvider);
  const AsyncValue<api::BarcodePageDto>& page = container_.read(barcodesPageProvider(query_));
  BarcodesInput input;
  input.page = &page;
  input.mayManage = may;
  input.selected = frame_->table()->ticks().count();
  const BarcodesView view = barcodesView(strings, query_, input);

  // The optional text is also the switch: a button without a text is hidden.
  generate_->setVisible(view.generate.has_value());
  if (view.generate) generate_->setLabel(buttonLabel(*view.generate));
  const qint64 missing = view.missing;
  // A plain lambda that hands the task on: the button may replace it while the task runs.
  generate_->setAction(view.generate
                           ? BusyButton::Action([this, strings, missing] { return generate(strings, missing); })
                           : BusyButton::Action());
  print_->setVisible(view.print.has_value());
  if (view.print) print_->setText(buttonLabel(*view.print));
  print_->setIcon(glyphIcon(Glyph::printer, themeColorsOrLight().onBrand, 18));
  missing_->setText(buttonLabel(view.missingChip));
  missing_->setChecked(query_.missing);
  search_->setPlaceholderText(strings("sf.po.addItem"));

  // With no page held, the model keeps the rows it had, and the list view set below decides what
  // the frame shows.
  if (const api::BarcodePageDto* held = page.valueOrPrevious()) {
    model_->setRowsOf(held->data,
                      [&](const api::BarcodeRowDto& row) { return barcodeTableRow(strings, row, currency, may); });
  }
  model_->setStrings(strings);
  frame_->setView(view.list);
}

}  // namespace ivrelt::inventory

#include "moc_barcodes_screen.cpp"
