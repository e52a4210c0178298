/*
 * Shows the shop's books behind a row of tabs and keeps the shown tab in step with its providers.
 * A change of access, tab or period goes through render(), which settles whether the page is
 * loading, forbidden or open, then has watchTab() subscribe to the current tab's providers and
 * showTab() fill its panel. A provider's change calls showTab() alone. Each panel sits in a host
 * that switches between spinner, failure and content. page_ must be set before watchTab() and
 * showTab() run, since neither goes on unless it says open.
 */
#include "features/accounts/ui/accounts_screen.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/access/shop_access.h"
#include "core/list/shop_floor_providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/accounts/model/accounts_commands.h"
#include "features/accounts/model/accounts_providers.h"
#include "features/accounts/ui/accounts_icons.h"
#include "features/accounts/ui/money_panels.h"
#include "features/accounts/ui/pdf_panels.h"
#include "features/accounts/ui/statement_panels.h"
#include "l10n/strings.h"

namespace ivrelt {

// Pages of which one is shown, the stack as tall as that one: a stacked layout is as tall as its
// tallest page, which would leave a short tab a blank the height of a long one.
class ShownPageStack : public QWidget {
 public:
  explicit ShownPageStack(QWidget* parent = nullptr) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
  }
  void addWidget(QWidget* page) {
    column_->addWidget(page);
    // The first page added starts out visible and becomes the current one; later pages wait
    // hidden, which leaves the column one page to lay out.
    page->setVisible(pages_.empty());
    pages_.push_back(page);
    if (current_ == nullptr) current_ = page;
  }
  void setCurrentWidget(QWidget* page) {
    // showTab() asks for the same page each time a provider reports, so this spares needless
    // visibility changes.
    if (page == current_) return;
    current_ = page;
    for (QWidget* each : pages_) each->setVisible(each == page);
  }
  QWidget* currentWidget() const { return current_; }

 private:
  QVBoxLayout* column_;
  std::vector<QWidget*> pages_;
  QWidget* current_ = nullptr;
};

// A tab's spinner, its failure with a retry of its own provider, or its content.
class AccountsTabHost : public ShownPageStack {
 public:
  AccountsTabHost(QWidget* content, QWidget* parent = nullptr) : ShownPageStack(parent), content_(content) {
    auto* spinnerPage = new QWidget(this);
    auto* box = new QVBoxLayout(spinnerPage);
    box->setContentsMargins(0, 80, 0, 80);
    box->addWidget(new Spinner(spinnerPage, 28), 0, Qt::AlignCenter);
    spinner_ = spinnerPage;
    spinnerPage->setParent(this);
    error_ = new ErrorState(
        nullptr,
        [this] {
          // Read at the click, so the button runs the retry of the latest show() call and does
          // nothing before one has come.
          if (retry_) retry_();
        },
        this);
    // The spinner goes in first and is therefore what shows until the first show() call, matching
    // the initial shows_.
    addWidget(spinner_);
    addWidget(error_);
    addWidget(content_);
  }

  // Hides QWidget::show(), so a host is made visible through setVisible(), as the stack does. The
  // retry is replaced on every call because it belongs to the provider just read, which can change
  // with the period.
  void show(TabShows shows, const std::exception_ptr& error, std::function<void()> retry) {
    retry_ = std::move(retry);
    shows_ = shows;
    if (shows == TabShows::content) {
      setCurrentWidget(content_);
    } else if (shows == TabShows::problem) {
      error_->setError(error);
      setCurrentWidget(error_);
    } else {
      setCurrentWidget(spinner_);
    }
  }
  // Only the page shown counts, so a tall hidden tab leaves no blank below a short one.
  TabShows shows() const { return shows_; }
  QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return currentWidget() ? currentWidget()->minimumSizeHint() : QSize(); }

 private:
  QWidget* content_;
  QWidget* spinner_;
  ErrorState* error_;
  std::function<void()> retry_;
  TabShows shows_ = TabShows::loading;
};

namespace {

// Hands a loaded value to the panel first and turns the host's page afterwards, so the content
// appears already filled. With no value the callback is skipped and the panel keeps what it had.
// That callback runs within this call, while the retry is stored by the host and runs later.
template <class T, class Show>
void showIn(AccountsTabHost* host, const AsyncValue<T>& value, std::function<void()> retry, Show show) {
  const TabState<T> state = tabState(value);
  if (state.value != nullptr) show(*state.value);
  host->show(state.shows, state.error, std::move(retry));
}

}  // namespace

AccountsScreen::AccountsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("accountsScreen"));
  feedback_ = std::make_unique<WidgetFeedback>(this);
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
  // Takes the invalidator and the feedback made above, and must itself exist before the panels
  // below, which are given its pointer.
  commands_ = new AccountsCommands(accountsDeps(container_, *invalidator_, *feedback_), this);

  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("accountsRefresh"));
  refresh_->setAutoRaise(true);
  refresh_->setIconSize(QSize(20, 20));
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  pages_ = new ShownPageStack;
  loading_ = new QWidget(pages_);
  auto* spinnerBox = new QVBoxLayout(loading_);
  spinnerBox->setContentsMargins(0, 80, 0, 80);
  spinnerBox->addWidget(new Spinner(loading_, 28), 0, Qt::AlignCenter);
  forbidden_ = new EmptyState({}, {}, {}, pages_);
  forbidden_->setObjectName(QStringLiteral("accountsForbidden"));

  body_ = new QWidget(pages_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* bar = new QWidget;
  auto* barRow = new FlowRow(12, bar);
  tabs_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // A choice's value is the enum's number as text, the way render() writes it: a tab
        // numbered 3 travels as "3" and is cast back here.
        if (value) selectTab(static_cast<AccountsTab>(value->toInt()));
      },
      nullptr, true);
  tabs_->setObjectName(QStringLiteral("accountsTabs"));
  periods_ = new ChoiceRow(false, [this](const std::optional<QString>& value) {
    if (value) selectPeriod(static_cast<AccountsPeriod>(value->toInt()));
  });
  periods_->setObjectName(QStringLiteral("accountsPeriods"));
  barRow->addWidget(tabs_);
  barRow->addWidget(periods_);
  column->addWidget(bar);

  overview_ = new OverviewPanel;
  pnl_ = new PnlPanel(commands_);
  couriers_ = new CouriersPanel(container_, commands_);
  transfers_ = new TransfersPanel(commands_);
  balance_ = new BalanceSheetPanel(commands_);
  receivables_ = new AgingPanel;
  payables_ = new AgingPanel;
  vat_ = new VatPanel(commands_);
  pdf_ = new PdfJobsPanel(commands_);
  tabStack_ = new ShownPageStack;
  // This order must match the values of AccountsTab, because host() uses the enum as an index into
  // hosts_. A new tab goes in at the same position in both and needs its case in watchTab() and
  // showTab().
  for (QWidget* content : std::initializer_list<QWidget*>{overview_, pnl_, couriers_, transfers_, balance_,
                                                          receivables_, payables_, vat_, pdf_}) {
    auto* host = new AccountsTabHost(content, tabStack_);
    hosts_.push_back(host);
    tabStack_->addWidget(host);
  }
  column->addWidget(tabStack_);
  column->addStretch(1);

  pages_->addWidget(loading_);
  pages_->addWidget(forbidden_);
  pages_->addWidget(body_);
  frame_ = new PageFrame({}, pages_, {.actions = {refresh_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches, because they are cleared apart: the tab's is emptied on every render, while the
  // page's keeps following currency and access.
  pageWatch_ = new Watch(this, container_);
  tabWatch_ = new Watch(this, container_);
  // The set-up first: its request goes out whatever the member may see.
  pageWatch_->on(
      accountsCurrencyProvider, [this](const AsyncValue<QString>&) { showTab(); }, false);
  // Access decides the page's state, so its change needs the whole render(); a changed currency
  // only needs the shown tab filled again.
  pageWatch_->on(
      accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); }, false);
  render();
}

// Defaulted here, where WidgetFeedback and ContainerInvalidator are complete types: the header
// only declares them, and unique_ptr needs the full type to delete its object.
AccountsScreen::~AccountsScreen() = default;

AccountsTabHost* AccountsScreen::host(AccountsTab tab) const { return hosts_[static_cast<std::size_t>(tab)]; }

void AccountsScreen::selectTab(AccountsTab tab) {
  // Choosing the tab already shown ends here, without new subscriptions or a repaint.
  if (tab == tab_) return;
  tab_ = tab;
  render();
}

void AccountsScreen::selectPeriod(AccountsPeriod period) {
  if (period == period_) return;
  period_ = period;
  render();
}

TabShows AccountsScreen::shown() const { return host(tab_)->shows(); }

void AccountsScreen::refresh() { refreshAccounts(*invalidator_); }

// Subscribes to what the current tab reads. Keep the cases in step with showTab(): a tab's
// provider read there but not watched here would not refill the panel when it changes.
void AccountsScreen::watchTab() {
  // Without this every render would add another callback beside the old ones, and tabs left behind
  // would still be followed.
  tabWatch_->clear();
  if (page_.state != AccountsPageState::open) return;
  // A generic lambda, as the providers have different value types; the argument is ignored because
  // showTab() reads the values itself.
  const auto again = [this](const auto&) { showTab(); };
  switch (tab_) {
    case AccountsTab::overview:
      tabWatch_->on(accountsOverviewProvider, again, false);
      break;
    case AccountsTab::pnl:
      tabWatch_->on(accountsPnlProvider(period_), again, false);
      break;
    case AccountsTab::couriers:
      tabWatch_->on(accountsCouriersProvider, again, false);
      break;
    case AccountsTab::transfers:
      tabWatch_->on(accountsTransfersProvider, again, false);
      // The account names in a transfer come from this second provider, so its answer must refill
      // the rows too.
      tabWatch_->on(accountsMoneyAccountsProvider, again, false);
      break;
    case AccountsTab::balanceSheet:
      tabWatch_->on(accountsBalanceSheetProvider, again, false);
      break;
    case AccountsTab::receivables:
      tabWatch_->on(accountsAgingProvider(true), again, false);
      break;
    case AccountsTab::payables:
      tabWatch_->on(accountsAgingProvider(false), again, false);
      break;
    case AccountsTab::vat:
      tabWatch_->on(accountsVatProvider(period_), again, false);
      break;
    case AccountsTab::pdf:
      tabWatch_->on(accountsJobsProvider, again, false);
      break;
  }
}

void AccountsScreen::showTab() {
  // The currency's watch can call this while access is still loading or refused, when no tab may
  // be filled.
  if (page_.state != AccountsPageState::open) return;
  // Read on each pass, so a currency that arrives after the tab's data still reaches the panel.
  const QString currency = accountsCurrency(container_.read(accountsCurrencyProvider));
  const bool manage = page_.mayManage;
  AccountsTabHost* shown = host(tab_);
  tabStack_->setCurrentWidget(shown);
  ProviderContainer& c = container_;
  switch (tab_) {
    case AccountsTab::overview:
      showIn(
          shown, c.read(accountsOverviewProvider), [&c] { c.invalidate(accountsOverviewProvider); },
          [&](const api::AccountingOverviewDto& v) { overview_->setValue(v, currency); });
      break;
    case AccountsTab::pnl: {
      // Copied into the retry, because the host keeps that callback after this local is gone. The
      // value callback may capture by reference, since showIn() calls it before returning.
      const auto provider = accountsPnlProvider(period_);
      showIn(
          shown, c.read(provider), [&c, provider] { c.invalidate(provider); },
          [&](const FetchedPnl& v) { pnl_->setValue(v, currency); });
      break;
    }
    case AccountsTab::couriers:
      showIn(
          shown, c.read(accountsCouriersProvider), [&c] { c.invalidate(accountsCouriersProvider); },
          [&](const std::vector<api::CourierCashDto>& v) { couriers_->setValue(v, currency, manage); });
      break;
    case AccountsTab::transfers: {
      const auto& accounts = c.read(accountsMoneyAccountsProvider);
      // Null after a failure, even if an earlier list is at hand; the panel then has no names to
      // look up. The host's page follows the transfers alone, so failed accounts do not hide them.
      const std::vector<api::MoneyAccountDto>* known = accounts.hasError() ? nullptr : accounts.valueOrPrevious();
      showIn(
          shown, c.read(accountsTransfersProvider), [&c] { c.invalidate(accountsTransfersProvider); },
          [&](const std::vector<api::MoneyTransferDto>& v) { transfers_->setValue(v, known, currency, manage); });
      break;
    }
    case AccountsTab::balanceSheet:
      showIn(
          shown, c.read(accountsBalanceSheetProvider), [&c] { c.invalidate(accountsBalanceSheetProvider); },
          [&](const api::BalanceSheetDto& v) { balance_->setValue(v, currency); });
      break;
    case AccountsTab::receivables:
    case AccountsTab::payables: {
      // Receivables and payables share one provider function and one panel class, told apart by
      // this flag, yet each has its own panel widget.
      const bool owedToUs = tab_ == AccountsTab::receivables;
      const auto provider = accountsAgingProvider(owedToUs);
      AgingPanel* panel = owedToUs ? receivables_ : payables_;
      showIn(
          shown, c.read(provider), [&c, provider] { c.invalidate(provider); },
          [&](const api::AgingDto& v) { panel->setValue(v, currency); });
      break;
    }
    case AccountsTab::vat: {
      const auto provider = accountsVatProvider(period_);
      showIn(
          shown, c.read(provider), [&c, provider] { c.invalidate(provider); },
          [&](const api::VatSummaryDto& v) { vat_->setValue(v, currency); });
      break;
    }
    case AccountsTab::pdf: {
      // The provider yields a function, called on each pass instead of keeping the day on which
      // the screen was built.
      const QDate today = c.read(shopTodayProvider)();
      showIn(
          shown, c.read(accountsJobsProvider), [&c] { c.invalidate(accountsJobsProvider); },
          [&](const std::vector<api::ReportJobDto>& v) { pdf_->setValue(v, today); });
      break;
    }
  }
  // New values can change the height while the same page stays shown, so the layout above is told
  // to ask for the size again.
  tabStack_->updateGeometry();
}

void AccountsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  // Settled before the rest, since the visibility, the subtitle, watchTab() and showTab() all
  // depend on it.
  page_ = accountsPage(container_.read(accessProvider));
  frame_->setTitle(strings("m.accountsTitle"));
  refresh_->setToolTip(strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkSoft, 20));
  forbidden_->setTitle(strings("m.errorForbidden"));
  forbidden_->setIcon(accountsIcon(AccountsIcon::lock, colors.brandInk));
  const bool open = page_.state == AccountsPageState::open;
  refresh_->setVisible(open);
  frame_->setSubtitle(open ? std::optional<QString>(strings("desk.acct.subtitle")) : std::nullopt);
  if (page_.state == AccountsPageState::loading) {
    // The early return skips watchTab(), so the watches of a tab shown before must be dropped
    // here.
    tabWatch_->clear();
    pages_->setCurrentWidget(loading_);
    return;
  }
  if (page_.state == AccountsPageState::forbidden) {
    tabWatch_->clear();
    pages_->setCurrentWidget(forbidden_);
    return;
  }
  pages_->setCurrentWidget(body_);
  std::vector<Choice> tabChoices;
  for (AccountsTab tab : kAccountsTabs)
    tabChoices.push_back({strings(accountsTabKey(tab)), QString::number(static_cast<int>(tab))});
  tabs_->setChoices(tabChoices, QString::number(static_cast<int>(tab_)));
  std::vector<Choice> periodChoices;
  for (AccountsPeriod period : kAccountsPeriods)
    periodChoices.push_back({strings(accountsPeriodKey(period)), QString::number(static_cast<int>(period))});
  periods_->setChoices(periodChoices, QString::number(static_cast<int>(period_)));
  // Hidden for tabs without a period; period_ keeps its value meanwhile, so the choice is there
  // again on return.
  periods_->setVisible(tabHasPeriods(tab_));
  // Watch what the tab shows now; a provider no tab watches is dropped (the kept ones stay).
  watchTab();
  // Runs after the watches are set, so its reads meet providers that are already being watched.
  showTab();
}

}  // namespace ivrelt

#include "moc_accounts_screen.cpp"
