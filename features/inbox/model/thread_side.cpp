/*
 * Works out what the side panel of a thread shows and carries out its writes. The free functions
 * turn service data and the member's rights into plain view structs and tag lists without changing
 * anything. ThreadSideCommands sends the changes, most of them through act, which shows a failure
 * or marks the affected data stale after a success. The panel is thus not patched by hand: the
 * providers fetch again and the views are computed anew. Texts and copies are taken before each
 * await, since the panel may close during it.
 */
#include "features/inbox/model/thread_side.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <set>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/relative_time.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/customers/public/customer_data.h"
#include "features/inbox/model/threads_state.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

// Whole units of `unit` seconds, halves away from zero (seconds are never negative here).
qint64 roundedUnits(qint64 seconds, qint64 unit) { return (seconds + unit / 2) / unit; }

// A status this app does not know gives an empty string, which sideView takes as neither closed
// nor snoozed: such a thread offers no reopening but can be snoozed.
QString statusCode(const api::ThreadDto& thread) {
  switch (thread.status.member()) {
    case api::ThreadDtoStatus::open:
      return QStringLiteral("OPEN");
    case api::ThreadDtoStatus::snoozed:
      return QStringLiteral("SNOOZED");
    case api::ThreadDtoStatus::closed:
      return QStringLiteral("CLOSED");
    default:
      return QString();
  }
}

// The write's answer is not read.
template <class T>
QCoro::Task<void> dropAnswer(QCoro::Task<T> task) {
  (void)co_await std::move(task);
}

}  // namespace

// The unit is chosen from the unrounded seconds, and only then is the number rounded. So 90 gives
// "2 min" ((90 + 30) / 60), 5400 gives "2 h", and a value just below a limit keeps its unit: 3599
// gives "60 min", not "1 h". Negative input counts as 0.
QString formatDuration(qint64 seconds) {
  seconds = std::max<qint64>(seconds, 0);
  if (seconds < 60) return QStringLiteral("%1s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min").arg(roundedUnits(seconds, 60));
  if (seconds < 86400) return QStringLiteral("%1 h").arg(roundedUnits(seconds, 3600));
  return QStringLiteral("%1 days").arg(roundedUnits(seconds, 86400));
}

// Duplicates are found after cleaning, and the first one keeps its place: {" VIP ", "new", "vip"}
// gives {"vip", "new"}. Blank tags and repeats do not count towards kThreadTagsMax; tags after the
// last one that fits are dropped.
std::vector<QString> normaliseTags(const std::vector<QString>& tags) {
  std::vector<QString> out;
  for (const QString& tag : tags) {
    const QString clean = tag.trimmed().toLower();
    if (clean.isEmpty() || std::find(out.begin(), out.end(), clean) != out.end()) continue;
    out.push_back(clean);
    if (int(out.size()) == kThreadTagsMax) break;
  }
  return out;
}

// Keeps the order of `inUse`. Tags the thread has and repeats are passed over without using up a
// place. The comparison is exact, so both lists need the same spelling of a tag.
std::vector<QString> tagSuggestions(const std::vector<api::TagCountDto>& inUse,
                                    const std::vector<QString>& threadTags) {
  std::vector<QString> out;
  for (const api::TagCountDto& entry : inUse) {
    if (int(out.size()) == kTagSuggestionsMax) break;
    if (std::find(threadTags.begin(), threadTags.end(), entry.tag) != threadTags.end()) continue;
    if (std::find(out.begin(), out.end(), entry.tag) != out.end()) continue;
    out.push_back(entry.tag);
  }
  return out;
}

// Tells whether the typed text added anything by the length alone: {"a", "b"} with " C " grows to
// three, while "A" leaves two and gives nothing. A blank text or an already full list gives
// nothing as well. This holds only if `tags` is normalised already; otherwise cleaning could
// shorten the list and hide the addition.
std::optional<std::vector<QString>> tagsWithTyped(const std::vector<QString>& tags, const QString& typed) {
  std::vector<QString> next = tags;
  next.push_back(typed);
  next = normaliseTags(next);
  if (next.size() == tags.size()) return std::nullopt;
  return next;
}

// Unlike tagsWithTyped, gives a list even when the tag was there already or did not fit.
std::vector<QString> tagsWithSuggestion(const std::vector<QString>& tags, const QString& tag) {
  std::vector<QString> next = tags;
  next.push_back(tag);
  return normaliseTags(next);
}

// Matches the exact spelling and takes out one entry; an absent tag leaves the list as it was.
std::vector<QString> tagsWithout(const std::vector<QString>& tags, const QString& tag) {
  std::vector<QString> next = tags;
  if (auto it = std::find(next.begin(), next.end(), tag); it != next.end()) next.erase(it);
  return next;
}

std::map<QString, QString> assigneeNames(const std::vector<api::AssigneeDto>& assignees) {
  std::map<QString, QString> out;
  // emplace keeps the first name if an id comes twice.
  for (const api::AssigneeDto& a : assignees) out.emplace(a.userId, a.name);
  return out;
}

// The first entry has an empty id and stands for no owner; assign reads an empty id the same way.
// The assignees follow in the order given.
std::vector<OwnerEntry> ownerEntries(const PosStrings& strings, const std::vector<api::AssigneeDto>& assignees,
                                     const std::optional<QString>& assignee) {
  std::vector<OwnerEntry> out{{QString(), strings("m.unassigned")}};
  bool known = false;
  for (const api::AssigneeDto& a : assignees) {
    out.push_back({a.userId, a.name});
    known = known || (assignee && a.userId == *assignee);
  }
  // An owner no longer among the assignees still gets an entry, so the current choice can be found
  // in the list.
  if (assignee && !assignee->isEmpty() && !known) out.push_back({*assignee, strings("desk.inbox.formerMember")});
  return out;
}

// The permission names are spelled here only; the views below read the flags.
SideRights sideRights(const ShopAccess* access) {
  if (access == nullptr) return {};
  return SideRights{.reply = access->can(QStringLiteral("messenger.reply")),
                    .editCustomer = access->can(QStringLiteral("customers.update")),
                    .createOrder = access->can(QStringLiteral("orders.create")),
                    .readCustomer = access->can(QStringLiteral("customers.read")),
                    .readOrders = access->can(QStringLiteral("orders.read"))};
}

// Combines the thread's state with the member's rights. Controls for answering, such as status,
// owner and tags, follow `reply`; linking a customer follows `editCustomer`, and an order from the
// chat `createOrder`.
SideView sideView(const PosStrings& strings, const api::ThreadDto& thread, const SideRights& rights,
                  const std::optional<QString>& me, const std::vector<api::TagCountDto>& tagsInUse) {
  SideView out;
  const QString status = statusCode(thread);
  out.ownerEditable = rights.reply;
  // Compares two optionals. `me` is known to be set by then, so a thread without an owner differs
  // from it and can be taken.
  out.assignToMe = rights.reply && me && !me->isEmpty() && thread.assigneeUserId != me;
  out.statusButton = rights.reply;
  // Says what the status button would do, not whether it is there: the right is not looked at
  // here.
  out.reopens = status == QLatin1String("CLOSED") || status == QLatin1String("SNOOZED");
  out.snooze = rights.reply && status != QLatin1String("CLOSED");
  // A snoozed thread without an end time gets no line.
  if (status == QLatin1String("SNOOZED") && thread.snoozedUntil) {
    out.snoozedLine =
        strings("desk.inbox.snoozedUntil", {{QStringLiteral("when"), shortDateTime(*thread.snoozedUntil)}});
  }
  if (thread.lastResponseSeconds) {
    out.lastAnswered = strings("desk.inbox.lastAnswered",
                               {{QStringLiteral("time"), formatDuration(thread.lastResponseSeconds->toInt64())}});
  }
  out.tags = thread.tags;
  out.tagDelete = rights.reply;
  // At the maximum the input goes but deleting stays, so a tag can be removed to make room.
  out.tagInput = rights.reply && int(thread.tags.size()) < kThreadTagsMax;
  if (out.tagInput) out.suggestions = tagSuggestions(tagsInUse, thread.tags);
  // Without the input the suggestions stay empty, and the fixed hint is used.
  out.tagHint = out.suggestions.empty() ? strings("desk.inbox.tagHint") : out.suggestions.front();
  // An empty id counts as not linked. A member who may edit customers gets exactly one of the two
  // actions, others neither.
  const bool linked = thread.customerId && !thread.customerId->isEmpty();
  out.linkCustomer = !linked && rights.editCustomer;
  out.unlinkCustomer = linked && rights.editCustomer;
  out.orderFromChat = rights.createOrder;
  return out;
}

NoteView noteView(const PosStrings& strings, const api::ThreadNoteDto& note, const std::map<QString, QString>& names,
                  const std::optional<QString>& me, const Instant& now) {
  NoteView out{.id = note.id, .body = note.body};
  const QString when = relativeTime(strings, note.createdAt, now);
  // end() stands both for a note without an author and for an author not in `names`; the line then
  // shows the time alone.
  const auto author = note.authorUserId ? names.find(*note.authorUserId) : names.end();
  out.meta = author != names.end() ? author->second + QStringLiteral(" \u00B7 ") + when : when;
  // Only the author may delete. `me` has to be set first, or two absent ids would compare equal.
  out.deletable = me && !me->isEmpty() && note.authorUserId == me;
  return out;
}

QString orderFromChatLocation(const QString& threadId, const std::optional<QString>& name) {
  QUrlQuery query;
  // Encoded before being added, so that characters with a meaning in a query stay part of the
  // value: the name "A & B" goes in as "A%20%26%20B" and does not start a new item.
  query.addQueryItem(QStringLiteral("thread"), QString::fromLatin1(QUrl::toPercentEncoding(threadId)));
  if (name && !name->isEmpty()) {
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(*name)));
  }
  return QStringLiteral("/orders/new?") + query.query(QUrl::FullyEncoded);
}

QString linkedCustomerName(const PosStrings& strings, const api::CustomerDto& customer) {
  return customerDisplayName(customer, strings("m.customerFallback"));
}

// The customer and the orders are treated apart: each may be null and each has its own right, so
// one part can be shown without the other. A missing phone or email leaves out its line, while the
// order count and the amount spent stand even at zero.
LinkedCustomerView linkedCustomerView(const PosStrings& strings, const api::CustomerDto* customer,
                                      const api::AppOrderPageDto* orders, const QString& currency,
                                      const SideRights& rights) {
  LinkedCustomerView out;
  out.pageButtonEnabled = rights.readCustomer;
  if (customer != nullptr && rights.readCustomer) {
    out.name = linkedCustomerName(strings, *customer);
    if (customer->phone && !customer->phone->isEmpty())
      out.lines.emplace_back(strings("m.customerPhone"), *customer->phone);
    if (customer->email && !customer->email->isEmpty())
      out.lines.emplace_back(strings("m.emailLabel"), *customer->email);
    out.lines.emplace_back(strings("m.tabOrders"), QString::number(customer->ordersCount.toInt64()));
    out.lines.emplace_back(strings("desk.customers.spent"), money(customer->totalSpent, currency));
  }
  if (orders != nullptr && rights.readOrders) {
    const MobileStrings m(strings);
    for (const api::AppOrderRowDto& row : orders->data) {
      // Keeps the first rows in the order received; further ones are left out.
      if (int(out.orders.size()) == kLinkedOrdersShown) break;
      out.orders.push_back({row.id, QStringLiteral("#") + row.orderNumber, orderStatusLabel(m, row.status),
                            orderStatusTone(row.status)});
    }
  }
  out.unlink = rights.editCustomer;
  return out;
}

PickerRow pickerRow(const PosStrings& strings, const api::CustomerDto& customer) {
  PickerRow out{.id = customer.id, .name = linkedCustomerName(strings, customer)};
  QStringList contact;
  if (customer.phone && !customer.phone->isEmpty()) contact.push_back(*customer.phone);
  if (customer.email && !customer.email->isEmpty()) contact.push_back(*customer.email);
  // Only parts that hold text were collected, so the dot appears just between a phone and an
  // email, never beside a single one.
  out.contact = contact.join(QStringLiteral(" \u00B7 "));
  out.orders =
      strings("m.ordersCount", {{QStringLiteral("count"), static_cast<qint64>(customer.ordersCount.toInt64())}});
  return out;
}

// ---- the writes

ThreadSideCommands::ThreadSideCommands(SideDeps deps, QString threadId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), threadId_(std::move(threadId)) {}

// The common path of the writes, apart from setTags. `call` starts the request, and `done` is the
// text shown after it, if any. What is needed after the await is copied first, since this object
// may be gone by then. An ApiProblem gives false and leaves the data unmarked; other exceptions
// pass on to the caller. A success marks the detail and the counters stale and bumps the tick,
// even with the panel closed.
QCoro::Task<bool> ThreadSideCommands::act(Call call, std::optional<QString> done) {
  QPointer<ThreadSideCommands> self(this);
  const std::shared_ptr<Invalidator> invalidator = deps_.invalidator;
  const QString id = threadId_;
  ThreadsTick* tick = &deps_.tick;
  try {
    co_await apiCall(call());
  } catch (const ApiProblem&) {
    if (self) deps_.feedback.problem(std::current_exception());
    co_return false;
  }
  invalidator->invalidate(threadDetailProvider(id));
  invalidator->invalidate(threadCountsProvider);
  // The tick lives as long as the program.
  tick->bump();
  // The toast needs the panel; the result is true without it, since the change is stored.
  if (self && done) deps_.feedback.toast(*done, ToastTone::good);
  co_return true;
}

QCoro::Task<bool> ThreadSideCommands::setStatus(api::SetThreadStatusDtoStatus status) {
  const PosStrings strings = t(this);
  // Each status but closed is announced as reopened; snoozing has its own method and text.
  const std::optional<QString> done =
      strings(status == api::SetThreadStatusDtoStatus::closed ? "desk.inbox.closed" : "desk.inbox.reopened");
  api::SetThreadStatusDto body;
  body.status = status;
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  // The lambda owns copies of the client, id and body, so the request does not depend on this
  // object.
  const bool ok = co_await act([client, id, body] { return client->appInboxThreadStatus(id, body); }, done);
  co_return ok;
}

QCoro::Task<bool> ThreadSideCommands::snooze(inbox::SnoozePreset preset) {
  const PosStrings strings = t(this);
  // The preset is turned into a status once, from the clock in deps_, before anything is sent.
  const api::SetThreadStatusDto body = inbox::snoozeStatus(preset, deps_.now());
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  const bool ok = co_await act([client, id, body] { return client->appInboxThreadStatus(id, body); },
                               strings("desk.inbox.snoozed"));
  co_return ok;
}

QCoro::Task<bool> ThreadSideCommands::assign(std::optional<QString> userId) {
  const PosStrings strings = t(this);
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  // No id and an empty id both remove the owner, which is a different call from setting one.
  if (!userId || userId->isEmpty()) {
    const api::UnassignThreadDto body;
    const bool ok = co_await act([client, id, body] { return client->appInboxUnassign(id, body); },
                                 strings("desk.inbox.unassigned"));
    co_return ok;
  }
  api::AssignThreadDto body;
  body.userId = *userId;
  const bool ok =
      co_await act([client, id, body] { return client->appInboxAssign(id, body); }, strings("desk.inbox.assigned"));
  co_return ok;
}

// Does not use act, as it marks other data stale: the tags in use instead of the counters. The
// list replaces the thread's tags as a whole and is sent as given, so callers pass the complete
// result of the tag functions above, not just the change.
QCoro::Task<bool> ThreadSideCommands::setTags(std::vector<QString> tags) {
  QPointer<ThreadSideCommands> self(this);
  const std::shared_ptr<Invalidator> invalidator = deps_.invalidator;
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  ThreadsTick* tick = &deps_.tick;
  api::SetThreadTagsDto body;
  body.tags = std::move(tags);
  try {
    (void)co_await apiCall(client->appInboxAdminSetTags(id, body));
  } catch (const ApiProblem&) {
    if (self) deps_.feedback.problem(std::current_exception());
    co_return false;
  }
  // The counters do not count tags.
  invalidator->invalidate(threadDetailProvider(id));
  invalidator->invalidate(threadTagsProvider);
  tick->bump();
  co_return true;
}

QCoro::Task<bool> ThreadSideCommands::addNote(QString body) {
  const QString text = body.trimmed();
  if (text.isEmpty()) co_return false;
  api::AddThreadNoteDto note;
  // Cut after trimming, so outer white space does not use up the limit, which counts UTF-16 units.
  note.body = text.left(kThreadNoteMax);
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  // dropAnswer turns the call into a task without a value, so act can await it like the others.
  const bool ok =
      co_await act([client, id, note] { return dropAnswer(client->appInboxAdminAddNote(id, note)); }, std::nullopt);
  co_return ok;
}

QCoro::Task<bool> ThreadSideCommands::deleteNote(QString noteId) {
  QPointer<ThreadSideCommands> self(this);
  const PosStrings strings = t(this);
  const ConfirmRequest question{
      .confirmLabel = strings("desk.inbox.delete"), .title = strings("desk.inbox.deleteNoteTitle"), .danger = true};
  const bool sure = co_await deps_.feedback.confirm(question);
  // The panel may close while the question is open; the members read below would then be gone, and
  // nothing is deleted.
  if (!sure || !self) co_return false;
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  const bool ok =
      co_await act([client, id, noteId] { return client->appInboxAdminDeleteNote(id, noteId); }, std::nullopt);
  co_return ok;
}

QCoro::Task<bool> ThreadSideCommands::link(api::CustomerDto customer) {
  const PosStrings strings = t(this);
  api::LinkThreadCustomerDto body;
  body.customerId = customer.id;
  // The name comes from the customer picked, so the text is ready before the write and needs no
  // fresh detail.
  const QString done = strings("desk.inbox.linked", {{QStringLiteral("name"), linkedCustomerName(strings, customer)}});
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  const bool ok = co_await act([client, id, body] { return client->appInboxAdminLinkCustomer(id, body); }, done);
  co_return ok;
}

QCoro::Task<bool> ThreadSideCommands::unlink() {
  QPointer<ThreadSideCommands> self(this);
  const PosStrings strings = t(this);
  const ConfirmRequest question{.confirmLabel = strings("desk.inbox.unlink"),
                                .title = strings("desk.inbox.unlinkTitle"),
                                .body = strings("desk.inbox.unlinkBody")};
  const bool sure = co_await deps_.feedback.confirm(question);
  // A refusal and a panel closed meanwhile both end here, before any request.
  if (!sure || !self) co_return false;
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const QString id = threadId_;
  const api::UnlinkThreadCustomerDto body;
  const bool ok =
      co_await act([client, id, body] { return client->appInboxAdminUnlinkCustomer(id, body); }, std::nullopt);
  co_return ok;
}

namespace {

// Does not listen to live events, so setTags invalidates it by hand; a new client also makes it
// run again.
QCoro::Task<std::vector<api::TagCountDto>> fetchThreadTags(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::TagCountDto> tags = co_await apiCall(client->appInboxAdminTags());
  co_return tags;
}

}  // namespace

const FutureProvider<std::vector<api::TagCountDto>> threadTagsProvider{"threadTagsProvider", fetchThreadTags,
                                                                       Lifetime::autoDispose};

}  // namespace ivrelt
