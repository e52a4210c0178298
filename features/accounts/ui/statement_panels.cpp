/*
 * Shows the accounting figures as read-only panels: overview, profit and loss, balance sheet,
 * aging and VAT. Each panel's setValue() stores the figures and the currency and then calls
 * render(), which builds all texts from that stored state, so it can run again at any time with
 * the same result. Before the first value render() sets little more than titles. Statements are
 * drawn through a shared list of lines, aging through a table. Panels with a PDF button also hand
 * it the days of the figures in setValue(), so that the PDF asked for covers what is on screen.
 */
#include "features/accounts/ui/statement_panels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/money/money.h"
#include "core/ui/data_table.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/accounts/ui/accounts_icons.h"
#include "features/accounts/ui/pdf_panels.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// QLabel guesses the format by default and would render text that looks like markup as rich text.
// Plain text shows names and amounts literally.
QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One line of a statement, or the rule between two groups of lines.
class LineRow : public QWidget {
 public:
  explicit LineRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    label_ = new WrappedLabel({}, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("lineLabel"));
    amount_ = plainLabel(this);
    amount_->setObjectName(QStringLiteral("lineAmount"));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rule_ = new QFrame(this);
    rule_->setFrameShape(QFrame::HLine);
    rule_->setObjectName(QStringLiteral("lineRule"));
    row->addWidget(label_, 1);
    row->addWidget(amount_);
    row->addWidget(rule_, 1);
  }

  // Rows are reused by position, so a row that was a divider may now carry text, or the other way
  // round. All three visibilities are therefore set on each call; a divider returns early and its
  // old texts stay behind, hidden.
  void setLine(const StatementLine& line) {
    label_->setVisible(!line.divider);
    amount_->setVisible(!line.divider);
    rule_->setVisible(line.divider);
    if (line.divider) return;
    label_->setText(line.label);
    amount_->setText(line.amount);
    for (QLabel* part : {label_, amount_}) {
      setTextStyle(part, line.strong ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
      setInk(part, line.strong ? &AppColors::ink : &AppColors::inkSoft);
    }
  }

 private:
  QLabel* label_;
  QLabel* amount_;
  QFrame* rule_;
};

// Stacks the parts in one box so that they can be shown or hidden together. The layout already
// belongs to the box, so adding a part makes the box its parent and owner; callers can pass
// widgets without a parent.
QWidget* column(QWidget* parent, std::initializer_list<QWidget*> parts, int spacing = 14) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* part : parts) layout->addWidget(part);
  return box;
}

// The order here must match the cells that AgingPanel::render() puts in each row: party, the four
// age bands, then the total. The first entry of each column is a string key, not the text shown.
std::vector<ColumnSpec> agingColumns() {
  return {{"desk.acct.party", {.flex = 3}},
          {"m.acctAgeCurrent", {.flex = 2, .numeric = true}},
          {"m.acctAge31", {.flex = 2, .numeric = true}},
          {"m.acctAge61", {.flex = 2, .numeric = true}},
          {"m.acctAge91", {.flex = 2, .numeric = true}},
          {"m.acctTotal", {.flex = 2, .numeric = true}}};
}

}  // namespace

// ---- lines and notes

StatementLines::StatementLines(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(this);
  rows_->setSpacing(0);
  layout->addWidget(rows_);
}

// Lines have no id of their own, so their position serves as the key: three lines give "0", "1"
// and "2", and a line inserted at the top refills the existing rows instead of moving them. The
// fill callback borrows the lines argument by reference, so it relies on sync() calling it before
// this method returns.
void StatementLines::setLines(const std::vector<StatementLine>& lines) {
  lines_ = lines;
  QStringList keys;
  for (std::size_t i = 0; i < lines.size(); ++i) keys << QString::number(i);
  rows_->sync<LineRow>(
      keys, [](const QString&) { return new LineRow; },
      [&](LineRow* row, qsizetype i) { row->setLine(lines[static_cast<std::size_t>(i)]); });
}

NoteBox::NoteBox(QWidget* parent) : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("accountsNote"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute, and
  // the box would lose the colour set in render().
  setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  icon_ = new QLabel(this);
  text_ = new WrappedLabel({}, this);
  text_->setTextFormat(Qt::PlainText);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addWidget(text_, 1);
  render();
}

// The icon travels as the integer value of an AccountsIcon, and render() casts it back, so callers
// must pass a value of that enum.
void NoteBox::setNote(const QString& text, int icon) {
  text_->setText(text);
  iconKind_ = icon;
  render();
}

void NoteBox::render() {
  const AppColors& colors = themeColorsOrLight();
  // The selector matches the object name given in the constructor, so the two must change
  // together. It also keeps the background off the icon and the text inside. name() yields no
  // alpha, so the colour is painted opaque.
  setStyleSheet(QStringLiteral("#accountsNote { background: %1; border-radius: 10px; }").arg(colors.warnSoft.name()));
  icon_->setPixmap(accountsIcon(static_cast<AccountsIcon>(iconKind_), colors.inkSoft, 20).pixmap(20, 20));
  setInk(text_, &AppColors::ink);
}

// ---- overview

OverviewPanel::OverviewPanel(QWidget* parent) : Live<QWidget>(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  off_ = new EmptyState({}, {}, {}, this);
  off_->setObjectName(QStringLiteral("accountsBooksOff"));
  layout->addWidget(off_);
  for (NoteBox*& note : notes_) note = new NoteBox;
  cards_ = new WrapGrid([](int width) { return cardGrid(width).perRow; }, kCardGap);
  cards_->setObjectName(QStringLiteral("accountsCards"));
  for (int i = 0; i < 8; ++i) {
    auto* card = new StatCard({}, {});
    cardWidgets_.push_back(card);
    cards_->addWidget(card);
  }
  money_ = new StatementLines;
  months_ = new StatementLines;
  moneyPanel_ = new Panel(money_, {.title = QString()});
  monthsPanel_ = new Panel(months_, {.title = QString()});
  // All figures share this one box, so render() swaps them against the "books off" state with a
  // single visibility change. The parts were created without a parent and get theirs here.
  figures_ = column(this, {notes_[0], notes_[1], cards_, moneyPanel_, monthsPanel_});
  layout->addWidget(figures_);
  render();
}

void OverviewPanel::setValue(const api::AccountingOverviewDto& overview, const QString& currency) {
  overview_ = overview;
  currency_ = currency;
  render();
}

void OverviewPanel::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  off_->setTitle(strings("m.acctBooksOffTitle"));
  off_->setBody(strings("m.acctBooksOffBody"));
  off_->setIcon(accountsIcon(AccountsIcon::book, colors.brandInk));
  moneyPanel_->setTitle(strings("m.acctWhereMoneyIs"));
  monthsPanel_->setTitle(strings("m.acctLastSixMonths"));
  if (!overview_) return;
  const OverviewView view = overviewView(strings, *overview_, currency_);
  off_->setVisible(view.booksOff);
  figures_->setVisible(!view.booksOff);
  // With the books off the figures keep their former contents, hidden. A later overview with the
  // books on fills them again below.
  if (view.booksOff) return;
  const bool backfilling = overview_->status == api::AccountingOverviewDtoStatus::backfilling;
  for (std::size_t i = 0; i < 2; ++i) {
    notes_[i]->setVisible(i < view.notes.size());
    if (i >= view.notes.size()) continue;
    // Only the first note can get the hourglass, which relies on overviewView() putting the
    // backfilling note first. With two notes while backfilling, note 0 shows the hourglass and
    // note 1 the warning sign; with one note and no backfilling, note 0 shows the warning sign and
    // note 1 is hidden.
    const bool hourglass = i == 0 && backfilling;
    notes_[i]->setNote(view.notes[i], static_cast<int>(hourglass ? AccountsIcon::hourglass : AccountsIcon::warning));
  }
  // Stops at the shorter list, so a card without an entry keeps its former label and value instead
  // of reading past the end.
  for (std::size_t i = 0; i < cardWidgets_.size() && i < view.cards.size(); ++i) {
    cardWidgets_[i]->setLabel(view.cards[i].label);
    cardWidgets_[i]->setValue(view.cards[i].value);
  }
  money_->setLines(view.money);
  months_->setLines(view.months);
}

// ---- profit and loss

PnlPanel::PnlPanel(AccountsCommands* commands, QWidget* parent) : Live<QWidget>(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pdf_ = new PdfButton(commands);
  pdf_->setObjectName(QStringLiteral("pnlPdf"));
  lines_ = new StatementLines;
  panel_ = new Panel(lines_, {.title = QString(), .actions = {pdf_}}, this);
  layout->addWidget(panel_);
  render();
}

void PnlPanel::setValue(const FetchedPnl& pnl, const QString& currency) {
  pnl_ = pnl;
  currency_ = currency;
  // The days the figures were fetched for, not a window of today.
  pdf_->setRequest(periodReport(api::ReportJobInputDtoReport::profitAndLoss, pnl.window));
  render();
}

void PnlPanel::render() {
  const PosStrings strings = t(this);
  panel_->setTitle(strings("m.acctProfitLoss"));
  pdf_->setLabel(strings("m.acctMakePdf"));
  // Until the first value arrives there is a title but no lines. Only the current part of the
  // statement is shown here.
  if (pnl_) lines_->setLines(pnlLines(strings, pnl_->statement.current, currency_));
}

// ---- balance sheet

BalanceSheetPanel::BalanceSheetPanel(AccountsCommands* commands, QWidget* parent) : Live<QWidget>(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pdf_ = new PdfButton(commands);
  pdf_->setObjectName(QStringLiteral("balancePdf"));
  lines_ = new StatementLines;
  panel_ = new Panel(lines_, {.title = QString(), .actions = {pdf_}}, this);
  layout->addWidget(panel_);
  render();
}

void BalanceSheetPanel::setValue(const api::BalanceSheetDto& sheet, const QString& currency) {
  sheet_ = sheet;
  currency_ = currency;
  // A balance sheet describes one day, so the request carries the sheet's own date, not a pair of
  // days as for profit and loss or VAT.
  pdf_->setRequest(asOfReport(api::ReportJobInputDtoReport::balanceSheet, sheet.asOf));
  render();
}

void BalanceSheetPanel::render() {
  const PosStrings strings = t(this);
  pdf_->setLabel(strings("m.acctMakePdf"));
  // The title built from the sheet needs its data; until it is there, the general name stands in.
  panel_->setTitle(sheet_ ? balanceSheetTitle(strings, *sheet_) : strings("m.acctBalanceSheet"));
  if (sheet_) lines_->setLines(balanceSheetLines(strings, *sheet_, currency_));
}

// ---- receivables and payables

AgingPanel::AgingPanel(QWidget* parent) : Live<QWidget>(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  empty_ = new EmptyState({}, {}, {}, this);
  empty_->setObjectName(QStringLiteral("agingEmpty"));
  layout->addWidget(empty_);
  table_ = new DataTable(new TableModel(agingColumns(), this), {.fitRows = true});
  table_->setObjectName(QStringLiteral("agingTable"));
  // Six columns need more than a narrow window: the table scrolls sideways instead.
  table_->setMinimumWidth(820);
  auto* scroll = new QScrollArea;
  scroll->setWidget(table_);
  // Lets the table grow with the viewport but not shrink below its minimum width. At 1000 pixels
  // it fills the width; at 600 it stays 820 wide and the remaining 220 are reached by the
  // horizontal bar.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // With the vertical bar switched off, the height has to come from the table itself, so the
  // scroll area takes its size hint from its contents.
  scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  panel_ = new Panel(scroll, {.title = QString()}, this);
  layout->addWidget(panel_);
  render();
}

void AgingPanel::setValue(const api::AgingDto& aging, const QString& currency) {
  aging_ = aging;
  currency_ = currency;
  render();
}

void AgingPanel::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  empty_->setTitle(strings("desk.acct.nothingOwed"));
  empty_->setIcon(accountsIcon(AccountsIcon::checkCircle, colors.brandInk));
  table_->tableModel()->setStrings(strings);
  // Three states come out of this: before the first value both the empty state and the panel are
  // hidden, a loaded list without rows shows the empty state, and a list with rows shows the
  // panel.
  const bool none = !aging_ || aging_->rows.empty();
  empty_->setVisible(aging_ && none);
  panel_->setVisible(!none);
  if (none) return;
  panel_->setTitle(agingTitle(strings, *aging_, currency_));
  std::vector<TableRow> rows;
  int index = 0;
  for (const api::PartyBalanceDto& party : aging_->rows) {
    // The position keeps row ids distinct when a party has no id or occurs twice. A party "p7" in
    // first place becomes "p7#0", and one without an id in second place becomes "#1".
    const QString id = party.partyId.value_or(QString()) + QLatin1Char('#') + QString::number(index++);
    rows.push_back({id,
                    {{party.name},
                     {money(party.current, currency_)},
                     {money(party.d31, currency_)},
                     {money(party.d61, currency_)},
                     {money(party.d91, currency_)},
                     {money(party.total, currency_)}}});
  }
  table_->tableModel()->setRows(std::move(rows));
}

// ---- VAT

VatPanel::VatPanel(AccountsCommands* commands, QWidget* parent) : Live<QWidget>(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pdf_ = new PdfButton(commands);
  pdf_->setObjectName(QStringLiteral("vatPdf"));
  lines_ = new StatementLines;
  panel_ = new Panel(lines_, {.title = QString(), .actions = {pdf_}}, this);
  layout->addWidget(panel_);
  render();
}

void VatPanel::setValue(const api::VatSummaryDto& vat, const QString& currency) {
  vat_ = vat;
  currency_ = currency;
  // The days the service echoed, which may differ from the window asked for.
  pdf_->setRequest(periodReport(api::ReportJobInputDtoReport::vat, {vat.from, vat.to}));
  render();
}

void VatPanel::render() {
  const PosStrings strings = t(this);
  pdf_->setLabel(strings("m.acctMakePdf"));
  // As on the balance sheet, the specific title and the lines need loaded data, so the
  // constructor's render() shows the general name alone.
  panel_->setTitle(vat_ ? vatTitle(strings, *vat_) : strings("m.acctVat"));
  if (vat_) lines_->setLines(vatLines(strings, *vat_, currency_));
}

}  // namespace ivrelt

#include "moc_statement_panels.cpp"
