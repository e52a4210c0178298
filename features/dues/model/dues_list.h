#pragma once
// The rules of the counter's dues list: the filter that keys a page, what it sends, a customer's
// row, how long someone has owed, and the frame's view with its two figures.
#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/list/query_record.h"
#include "core/state/async_value.h"
#include "core/time/instant.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kDuesPageSize = 20;
// From this many days a due is overdue and its age is shown in the danger ink.
inline constexpr int kDueOverdueDays = 31;

struct DuesFilter {
  bool all = false;  // everyone with a due history, not only who owes now
  int page = 1;
  QString q;  // trimmed

  friend bool operator==(const DuesFilter&, const DuesFilter&) = default;
};
size_t qHash(const DuesFilter& filter, size_t seed = 0) noexcept;
const QueryRecord<DuesFilter>& duesFilterRecord();

// A segment or a search goes back to page 1; a page keeps the rest.
DuesFilter withDuesAll(DuesFilter filter, bool all);
DuesFilter withDuesSearch(DuesFilter filter, const QString& typed);
DuesFilter withDuesPage(DuesFilter filter, int page);

// "all" only when true, "q" only when not empty.
api::AppPosDueListQuery duesQuery(const DuesFilter& filter);

// How long someone has owed, in words: 0 "Since today", 1 "1 day", else "{count} days".
QString owedLabel(const PosStrings& strings, int days);

// The owing-for cell: "—" without an instant, the age in words, overdue from 31 days.
struct OwedFor {
  QString text;
  bool overdue = false;
  friend bool operator==(const OwedFor&, const OwedFor&) = default;
};
OwedFor owedFor(const PosStrings& strings, const std::optional<Instant>& since, const Instant& now = Instant::nowUtc());

// The name, else the phone, else nothing; the phone under a name when there is both.
struct DueCustomerName {
  QString title;
  std::optional<QString> phoneLine;
  friend bool operator==(const DueCustomerName&, const DueCustomerName&) = default;
};
DueCustomerName dueCustomerName(const api::DueCustomerDto& customer);

inline const QString kDuesEveryoneValue = QStringLiteral("all");
std::vector<Choice> duesSegments(const PosStrings& strings);

std::vector<ColumnSpec> duesColumns();
TableRow dueTableRow(const PosStrings& strings, const api::DueCustomerDto& customer, const QString& currency,
                     const Instant& now = Instant::nowUtc());

ListFrameView duesListView(const PosStrings& strings, const DuesFilter& filter, const AsyncValue<api::DuePageDto>* page,
                           const QString& currency);

}  // namespace ivrelt
