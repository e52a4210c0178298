/*
 * Maps the dues filter to a query and the customers that come back to table rows and the frame
 * around them. The with... functions make a changed copy of a DuesFilter, which duesQuery turns
 * into request parameters and qHash into a key. dueTableRow builds a row from dueCustomerName and
 * owedFor, in the column order of duesColumns. duesListView adds titles, state, totals and page
 * count, and can be called before there is a page.
 */
#include "features/dues/model/dues_list.h"

#include <algorithm>

#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

const QString kDuesDash = QStringLiteral("\u2014");

bool dueHasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

}  // namespace

const QueryRecord<DuesFilter>& duesFilterRecord() {
  // Built once, on first use. qHash goes through this record while equality compares the members
  // themselves, so a field left out here would still tell two filters apart but not change their
  // hash.
  static const QueryRecord<DuesFilter> record = QueryRecord<DuesFilter>()
                                                    .flag(QStringLiteral("all"), &DuesFilter::all)
                                                    .text(QStringLiteral("q"), &DuesFilter::q)
                                                    .number(QStringLiteral("page"), &DuesFilter::page);
  return record;
}

size_t qHash(const DuesFilter& filter, size_t seed) noexcept { return duesFilterRecord().hash(filter, seed); }

DuesFilter withDuesAll(DuesFilter filter, bool all) { return withField(std::move(filter), &DuesFilter::all, all); }

DuesFilter withDuesSearch(DuesFilter filter, const QString& typed) {
  // Trimmed before it is stored, so " rahim " and "rahim" give equal filters and share one page.
  return withField(std::move(filter), &DuesFilter::q, typed.trimmed());
}

DuesFilter withDuesPage(DuesFilter filter, int page) {
  // 0 or a negative page becomes 1.
  filter.page = std::max(page, 1);
  return filter;
}

api::AppPosDueListQuery duesQuery(const DuesFilter& filter) {
  api::AppPosDueListQuery query;
  if (!filter.q.isEmpty()) query.q = filter.q;
  if (filter.all) query.all = true;
  query.page = filter.page;
  return query;
}

QString owedLabel(const PosStrings& strings, int days) {
  if (days == 0) return strings("age.today");
  if (days == 1) return strings("age.day");
  return strings("age.days", {{QStringLiteral("count"), QString::number(days)}});
}

OwedFor owedFor(const PosStrings& strings, const std::optional<Instant>& since, const Instant& now) {
  // Without a start date there is no age to judge, so the dash is never marked overdue.
  if (!since) return {kDuesDash, false};
  const int days = owedDays(*since, now);
  // The limit itself counts: 30 days is not overdue, 31 is.
  return {owedLabel(strings, days), days >= kDueOverdueDays};
}

DueCustomerName dueCustomerName(const api::DueCustomerDto& customer) {
  const bool named = dueHasText(customer.name);
  const bool phoned = dueHasText(customer.phone);
  // The phone goes on the second line only when the name has taken the title, so it is not shown
  // twice.
  if (named) return {*customer.name, phoned ? customer.phone : std::nullopt};
  if (phoned) return {*customer.phone, std::nullopt};
  return {QString(), std::nullopt};
}

std::vector<Choice> duesSegments(const PosStrings& strings) {
  // The owing segment has no value and stands for all = false; the other carries
  // kDuesEveryoneValue.
  return {{strings("dues.owing"), std::nullopt}, {strings("dues.everyone"), kDuesEveryoneValue}};
}

// The order here must match the cells filled in dueTableRow, which are placed by position:
// customer, age, last activity, balance.
std::vector<ColumnSpec> duesColumns() {
  return {
      {"", {.flex = 3}},
      {"dues.owingFor", {.flex = 2}},
      {"dues.lastActivity", {.flex = 2}},
      {"dues.owes", {.width = 150, .numeric = true}},
  };
}

TableRow dueTableRow(const PosStrings& strings, const api::DueCustomerDto& customer, const QString& currency,
                     const Instant& now) {
  const DueCustomerName name = dueCustomerName(customer);
  TableCell who{name.title};
  who.strong = true;
  who.sub = name.phoneLine;
  const OwedFor owed = owedFor(strings, parseInstant(customer.owingSince), now);
  TableCell age{owed.text};
  // Uses the flag from owedFor, so the text and the red ink come from one count of days.
  if (owed.overdue) {
    age.tone = Tone::bad;
    age.strong = true;
  }
  const std::optional<Instant> last = parseInstant(customer.lastActivityAt);
  TableCell owes{money(customer.dueBalance, currency)};
  owes.strong = true;
  // Only money still owed asks for attention; a settled or credited customer reads plain.
  const Decimal balance = parseMoney(customer.dueBalance.trimmed());
  if (!balance.isZero() && !balance.isNegative()) owes.tone = Tone::warn;
  TableRow row;
  row.id = customer.id;
  // A last activity that is absent or does not parse shows the dash.
  row.cells = {who, age, TableCell{last ? shortDateTime(*last) : kDuesDash}, owes};
  return row;
}

ListFrameView duesListView(const PosStrings& strings, const DuesFilter& filter, const AsyncValue<api::DuePageDto>* page,
                           const QString& currency) {
  ListFrameView view;
  view.title = strings("dues.title");
  view.subtitle = strings("dues.description");
  view.exportShown = false;
  // The empty text follows the filter: no one with a history at all, or no one who owes now.
  view.emptyTitle = strings(filter.all ? "dues.noHistory" : "dues.nobody");
  view.emptyBody = strings("dues.emptyBody");
  view.page = filter.page;
  const api::DuePageDto* shown = nullptr;
  // A null page leaves the view's state and error at their defaults, and both figures show the
  // dash.
  if (page != nullptr) {
    const PageStateOf<api::DuePageDto> state =
        pageStateOf(*page, [](const api::DuePageDto& p) { return p.data.empty(); });
    view.state = state.state;
    view.error = state.error;
    shown = state.value;
  }
  view.stats = {ListStat{.label = strings("dues.owedToYou"),
                         .value = shown ? money(shown->outstanding, currency) : kDuesDash,
                         .hint = std::nullopt},
                ListStat{.label = strings("dues.customersOwing"),
                         .value = shown ? QString::number(shown->customersOwing.toInt64()) : kDuesDash,
                         .hint = std::nullopt}};
  // The page count is set only from a loaded page, since total and limit come with it.
  if (shown != nullptr) view.pages = listPageCount(shown->total.toInt64(), shown->limit.toInt64());
  return view;
}

}  // namespace ivrelt
