#pragma once
// What the customers page and a customer's pane show, as plain values: the labels of the
// segments and sorts, the statistics strip, a list row, the summary line, the contact card, the
// links it opens and one message of the history.
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/customers.h"
#include "core/api/generated/models/orders.h"
#include "core/time/instant.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "features/customers/public/customer_data.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppClient;
}
class ProviderContainer;

// Any value outside the tables reads as "All" and "Last order".
QString segmentName(const PosStrings& strings, const std::optional<QString>& value);
QString sortName(const PosStrings& strings, const QString& value);
std::vector<Choice> segmentChoices(const PosStrings& strings);
std::vector<Choice> sortChoices(const PosStrings& strings);

// repeatRate x 100, halves away from zero.
int repeatRatePercent(double rate);
// Without statistics every value is "—" and the third card has no hint.
std::vector<ListStat> customerStatCards(const PosStrings& strings, const api::CustomerStatsDto* stats);
// max(180, floor((width - 42) / 4)), and how many of those stand in one line with gaps of 14.
int customerStatCardWidth(int available);
int customerStatColumns(int available);

inline constexpr int kCustomersListWidth = 460;

// The sort's label, and " · {count} customers" once the list has a value.
QString customersSummary(const PosStrings& strings, const CustomersQuery& query, const CustomersState* list);
QString customersEmptyTitle(const PosStrings& strings, const CustomersQuery& query);

std::vector<ColumnSpec> customerColumns();
TableRow customerTableRow(const PosStrings& strings, const api::CustomerDto& customer, const QString& currency,
                          const Instant& now = Instant::nowUtc());

// The list's table rows, made again only for the customers that changed: a further page makes
// the rows of its own customers, not of the 2,000 before it. A new language or currency makes
// them all again.
class CustomerRows {
 public:
  const std::vector<TableRow>& update(const PosStrings& strings, const std::vector<api::CustomerDto>& customers,
                                      const QString& currency, const Instant& now = Instant::nowUtc());

 private:
  QString locale_;
  QString currency_;
  std::vector<api::CustomerDto> customers_;
  std::vector<TableRow> rows_;
};

// "customers-2025-03-07.csv" on the shop's date of `now`.
QString customersExportName(const Instant& now = Instant::nowUtc());
// The export of the query's first twenty, as the service makes it.
std::function<QCoro::Task<QString>()> customersExportFetch(std::shared_ptr<api::AppClient> client,
                                                           const CustomersQuery& query);
// The list of the query and the figures; with a customer open, also that customer, every
// orders page and the customer's messages.
void refreshCustomers(ProviderContainer& container, const CustomersQuery& query, const std::optional<QString>& openId);

struct LabelValue {
  QString label;
  QString value;
  friend bool operator==(const LabelValue&, const LabelValue&) = default;
};

struct ContactView {
  QString initial;  // one user-perceived character, upper case; "?" without any name
  QString name;
  bool guest = false;
  QString since;
  std::vector<LabelValue> figures;
  std::vector<LabelValue> info;
  std::optional<QString> phone;
  std::optional<QString> email;
  friend bool operator==(const ContactView&, const ContactView&) = default;
};
ContactView contactView(const PosStrings& strings, const api::CustomerDto& customer, const QString& currency);

// The first user-perceived character of the text, upper-cased; empty for an empty text.
QString firstGrapheme(const QString& text);

// The chat address with the phone's digits alone after it.
QUrl whatsappUrl(const QString& phone);
// A mailto address whose path is the e-mail: a "?" or "&" in it stays part of the address.
QUrl mailtoUrl(const QString& email);

// "WEB", "MANUAL", else the traffic source's label.
QString acquisitionLabel(const PosStrings& strings, const QString& source);

enum class MessageChannel { sms, email, messenger };

struct MessageRowView {
  MessageChannel channel = MessageChannel::messenger;
  bool inbound = false;
  bool failed = false;
  QString firstLine;
  std::optional<QString> body;
  std::optional<QString> error;
  QString at;
  bool opened = false;
  std::optional<QString> orderRoute;
  std::optional<QString> threadRoute;
  QString status;
  Tone statusTone = Tone::neutral;
  friend bool operator==(const MessageRowView&, const MessageRowView&) = default;
};
MessageRowView messageRowView(const PosStrings& strings, const api::MessageHistoryItemDto& item);

// The dashboards' order row of one of the customer's orders.
OrderRow customerOrderRow(const api::AppOrderRowDto& order);

}  // namespace ivrelt
