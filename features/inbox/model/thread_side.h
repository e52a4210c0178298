#pragma once
// The panel beside an open conversation: who owns it, its status and snooze, its tags, the linked
// customer, the team's notes and the order placed from the chat. Every write is one call, after
// which the thread, its counters and the lists are fetched again; the panel keeps no copy.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/customers.h"
#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/threads.h"
#include "core/inbox/thread_requests.h"
#include "core/state/provider_container.h"
#include "core/time/instant.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppClient;
}
class Feedback;
class Invalidator;
class ThreadsTick;

inline constexpr int kThreadTagsMax = 10;
inline constexpr int kTagSuggestionsMax = 6;
inline constexpr int kThreadNoteMax = 2000;
inline constexpr int kLinkedOrdersShown = 5;

// "45s", "2 min", "3 h", "1 days": whole units, halves away from zero.
QString formatDuration(qint64 seconds);
// Trimmed, lower case, without blanks or repeats, at most ten.
std::vector<QString> normaliseTags(const std::vector<QString>& tags);
// The shop's tags in use that the thread does not carry, in the service's order, at most six.
std::vector<QString> tagSuggestions(const std::vector<api::TagCountDto>& inUse, const std::vector<QString>& threadTags);
// The tags after the typed one went in; none when nothing changes (blank, or already there).
std::optional<std::vector<QString>> tagsWithTyped(const std::vector<QString>& tags, const QString& typed);
std::vector<QString> tagsWithSuggestion(const std::vector<QString>& tags, const QString& tag);
// Only the first of equal tags goes.
std::vector<QString> tagsWithout(const std::vector<QString>& tags, const QString& tag);

// The owner drop-down: "Nobody" (an empty id), the assignees in the service's order, and the
// thread's assignee when no assignee has that id.
struct OwnerEntry {
  QString userId;
  QString label;
  friend bool operator==(const OwnerEntry&, const OwnerEntry&) = default;
};
std::vector<OwnerEntry> ownerEntries(const PosStrings& strings, const std::vector<api::AssigneeDto>& assignees,
                                     const std::optional<QString>& assignee);
std::map<QString, QString> assigneeNames(const std::vector<api::AssigneeDto>& assignees);

struct SideRights {
  bool reply = false;         // "messenger.reply"
  bool editCustomer = false;  // "customers.update"
  bool createOrder = false;   // "orders.create"
  bool readCustomer = false;  // "customers.read"
  bool readOrders = false;    // "orders.read"
  friend bool operator==(const SideRights&, const SideRights&) = default;
};
// Without a loaded access, none.
SideRights sideRights(const ShopAccess* access);

// What the panel shows and lets the member change, from the detail and the rights.
struct SideView {
  bool ownerEditable = false;
  bool assignToMe = false;
  bool statusButton = false;
  bool reopens = false;  // the status button reopens; else it closes
  bool snooze = false;
  std::optional<QString> snoozedLine;
  std::optional<QString> lastAnswered;
  std::vector<QString> tags;
  bool tagDelete = false;
  bool tagInput = false;
  QString tagHint;
  std::vector<QString> suggestions;  // shown only with the tag input
  bool linkCustomer = false;         // the link button of an unlinked thread
  bool unlinkCustomer = false;
  bool orderFromChat = false;
  friend bool operator==(const SideView&, const SideView&) = default;
};
SideView sideView(const PosStrings& strings, const api::ThreadDto& thread, const SideRights& rights,
                  const std::optional<QString>& me, const std::vector<api::TagCountDto>& tagsInUse);

struct NoteView {
  QString id;
  QString body;
  QString meta;  // the author's name when known and the time
  bool deletable = false;
  friend bool operator==(const NoteView&, const NoteView&) = default;
};
// Only the author deletes a note, whatever the member's rights.
NoteView noteView(const PosStrings& strings, const api::ThreadNoteDto& note, const std::map<QString, QString>& names,
                  const std::optional<QString>& me, const Instant& now);

// The phone order page for this thread, its query built and read with full encoding.
QString orderFromChatLocation(const QString& threadId, const std::optional<QString>& name);

// The linked customer's card.
struct LinkedOrderLine {
  QString id;
  QString number;  // "#1042"
  QString status;
  Tone tone = Tone::neutral;
  friend bool operator==(const LinkedOrderLine&, const LinkedOrderLine&) = default;
};
struct LinkedCustomerView {
  std::optional<QString> name;  // none: the "Customer page" button instead
  bool pageButtonEnabled = false;
  std::vector<std::pair<QString, QString>> lines;  // label, value
  std::vector<LinkedOrderLine> orders;
  bool unlink = false;
};
LinkedCustomerView linkedCustomerView(const PosStrings& strings, const api::CustomerDto* customer,
                                      const api::AppOrderPageDto* orders, const QString& currency,
                                      const SideRights& rights);

// A row of the customer picker.
struct PickerRow {
  QString id;
  QString name;
  QString contact;  // phone · e-mail, those present
  QString orders;
  friend bool operator==(const PickerRow&, const PickerRow&) = default;
};
PickerRow pickerRow(const PosStrings& strings, const api::CustomerDto& customer);
QString linkedCustomerName(const PosStrings& strings, const api::CustomerDto& customer);

struct SideDeps {
  std::shared_ptr<api::AppClient> client;
  // Shared: a write that ends after the panel went away still marks what it changed.
  std::shared_ptr<Invalidator> invalidator;
  Feedback& feedback;
  ThreadsTick& tick;
  std::function<Instant()> now = [] { return Instant::nowUtc(); };
};

// A child of the panel: messages are shown only while it stands; the refreshes happen anyway.
class ThreadSideCommands : public QObject {
  Q_OBJECT

 public:
  using Call = std::function<QCoro::Task<void>()>;
  ThreadSideCommands(SideDeps deps, QString threadId, QObject* parent = nullptr);

  // Runs the call; on success the detail and the counters are stale and the tick moves, then
  // `done` is shown. A problem is shown; false.
  QCoro::Task<bool> act(Call call, std::optional<QString> done);
  QCoro::Task<bool> setStatus(api::SetThreadStatusDtoStatus status);
  QCoro::Task<bool> snooze(inbox::SnoozePreset preset);
  // None unassigns: the assign path with a null user.
  QCoro::Task<bool> assign(std::optional<QString> userId);
  // The whole new list; true once stored (the typed tag leaves the input only then).
  QCoro::Task<bool> setTags(std::vector<QString> tags);
  // Trimmed; blank sends nothing. True once added.
  QCoro::Task<bool> addNote(QString body);
  // After the question.
  QCoro::Task<bool> deleteNote(QString noteId);
  QCoro::Task<bool> link(api::CustomerDto customer);
  // After the question; the thread's customer with a null id.
  QCoro::Task<bool> unlink();

 private:
  SideDeps deps_;
  QString threadId_;
};

extern const FutureProvider<std::vector<api::TagCountDto>> threadTagsProvider;

}  // namespace ivrelt
