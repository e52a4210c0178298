/*
 * Scripts a fake service with a message inbox for one shop, held in memory and changed by the
 * requests it answers. scriptInbox builds one DemoInbox, whose contents depend only on index
 * arithmetic and the clock, and the handlers share it through a shared_ptr. Handlers that touch it
 * take its mutex first. Writes to a thread release the lock, then push an event on the inbox
 * stream; saved-reply writes push none. Routes are registered by full path, so each thread, note
 * and saved-reply id gets its own.
 */
#include "demo_inbox.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

namespace demo_inbox {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr char kThreadsBase[] = "/api/v1/app/threads";
constexpr char kInboxStream[] = "/api/v1/app/stream";
// In the event-stream format a blank line ends an event, so both newlines are needed. The event
// names no thread; a client learns only that something in the list changed.
constexpr char kThreadsLive[] = "data: {\"type\":\"threads\"}\n\n";
// The thread list and the counts are filled only for this tenant; other tenants get empty answers
// there.
constexpr char kInboxShop[] = "demo-shop-1";
// Of the 60 threads 48 start as OPEN, so the default view pages as 20, 20 and 8.
constexpr int kThreadCount = 60;
constexpr int kThreadPage = 20;
constexpr int kMessagePage = 20;
// With kMessagePage at 20 the pages hold 20, 20 and 5 messages.
constexpr int kMessagesEach = 45;  // three pages
constexpr int kReplySlots = 40;    // saved replies the demo can hold, each with its routes

// Small square pictures the demo serves itself, so avatars load without the internet.
const std::vector<std::vector<unsigned char>> kAvatars = {
    {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
     0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00, 0x4b, 0x6d, 0x29, 0xdc, 0x00, 0x00, 0x00, 0x11, 0x49,
     0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf0, 0xef, 0x3a, 0x89, 0x15, 0x31, 0x0c, 0x2d, 0x09, 0x00, 0xb6, 0xa0, 0x68,
     0x81, 0x5f, 0x11, 0x4f, 0x7b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82},
    {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
     0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00, 0x4b, 0x6d, 0x29, 0xdc, 0x00, 0x00, 0x00, 0x11, 0x49,
     0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xd0, 0x9b, 0x97, 0x8d, 0x15, 0x31, 0x0c, 0x2d, 0x09, 0x00, 0x52, 0x4a, 0x4d,
     0xc1, 0xdd, 0xff, 0xf5, 0xab, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82},
    {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
     0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00, 0x4b, 0x6d, 0x29, 0xdc, 0x00, 0x00, 0x00, 0x11, 0x49,
     0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x99, 0xe5, 0x8f, 0x15, 0x31, 0x0c, 0x2d, 0x09, 0x00, 0xd3, 0x73, 0x60,
     0x81, 0x39, 0xe0, 0x8c, 0x89, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82}};

// One conversation with all that its routes serve. The thread member is the very JSON sent to
// clients, so a field set there shows up in both the list and the detail answer.
struct DemoThread {
  Json thread;
  // The messages route depends on this order: it walks from the front and stops once a page is
  // full.
  std::vector<Json> messages;  // newest first
  // The starting position, which stays the same when a reply moves the thread to the front. The
  // detail route derives the reply permissions from it, so they don't change with the order.
  int index = 0;
  // Oldest first: the starting notes are added in that order and new ones go to the end.
  Json notes = Json::array();
};

// The state shared by the handlers. The mutex guards all the other members, and a pointer to an
// element of threads is good only while it is held, because a reply erases and inserts elements.
struct DemoInbox {
  std::mutex mutex;
  std::vector<DemoThread> threads;  // newest message first
  std::vector<Json> replies;
  // The three counters only rise, so an id is not handed out again after its item is deleted.
  int nextReply = 1;
  int nextMessage = 1;
  int nextNote = 1;
};

// Gives the UTC time that many minutes ago, with 0 meaning now. The form has a fixed width down to
// milliseconds, which lets the messages route compare times as text. Each call reads the clock
// again, so two calls with the same argument can differ slightly.
std::string inboxIso(qint64 minutesAgo) {
  return QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs).toStdString();
}

// Returns the decoded value of the first field with this key; a missing field and an empty one
// both give an empty string. For "view=mine&q=a%20b" and key "q", the first field ends at 9, the
// second starts at 10, and the value "a%20b" becomes "a b".
std::string inboxQuery(const std::string& query, const std::string& key) {
  // The equals sign is part of the comparison, so key "q" doesn't match a field named "query".
  const std::string prefix = key + "=";
  size_t at = 0;
  // A start equal to the size is still valid for compare, as with an empty query or a trailing
  // "&". The step to end + 1 then passes the size and ends the loop.
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    if (query.compare(at, prefix.size(), prefix) == 0) {
      std::string value = query.substr(at + prefix.size(), end - at - prefix.size());
      // Percent-escapes, enough for a search and an ISO time.
      std::string out;
      for (size_t i = 0; i < value.size(); ++i) {
        // A percent sign with fewer than two characters after it is kept as it is.
        if (value[i] == '%' && i + 2 < value.size()) {
          out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          // In form encoding a plus sign stands for a space.
          out.push_back(value[i] == '+' ? ' ' : value[i]);
        }
      }
      return out;
    }
    at = end + 1;
  }
  return {};
}

// The unsigned char parameter matters: tolower is undefined for negative values, which the bytes
// of Bengali text would be where char is signed. In the default C locale only ASCII letters
// change.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Builds the starting state. Each trait follows from a remainder of the thread's index, so the
// same threads have the same traits on every run and only the times move with the clock.
std::shared_ptr<DemoInbox> startingInbox(const std::string& baseUrl) {
  const char* names[] = {"Rahim Uddin",  "নাসরিন আক্তার",   "Farhana Hoque", "তানভীর আহমেদ", "Sadia Islam",
                         "মাহমুদ হাসান",  "Arif Chowdhury", "সুমাইয়া খান",    "Imran Kabir",  "রুবিনা ইয়াসমিন",
                         "Nusrat Jahan", "Karim Mia",      "শাহানা পারভীন", "Jamal Sheikh", "Tania Sultana"};
  const char* said[] = {"Is the blue kurta still in stock?",
                        "আমার অর্ডার কবে আসবে?",
                        "Can I pay with bKash?",
                        "Do you deliver to Chattogram?",
                        "সাইজ চার্টটা পাঠাবেন?",
                        "I want two of the red ones",
                        "Thank you, got it!",
                        "The parcel was late again"};
  const char* origins[] = {"CUSTOMER", "HUMAN", "CUSTOMER", "AI", "CUSTOMER", "SYSTEM"};
  const char* tags[] = {"vip", "wholesale", "dhaka", "eid", "late-delivery"};
  auto inbox = std::make_shared<DemoInbox>();
  for (int i = 0; i < kThreadCount; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "th-%02d", i + 1);
    // Each thread is 37 minutes older than the one before, so building them in index order already
    // gives newest first. Thread 0 is 3 minutes old, thread 59 is 2186 minutes, about a day and a
    // half.
    const qint64 minutes = 3 + static_cast<qint64>(i) * 37;
    // Indexes ending in 8 are snoozed and those ending in 9 are closed, six of each.
    const char* status = i % 10 == 8 ? "SNOOZED" : i % 10 == 9 ? "CLOSED" : "OPEN";
    // Every third thread has 1 to 5 unread messages: index 9 gives 9 % 5 + 1 = 5, index 10 gives
    // 0.
    Json conversation{{"id", std::string("cv-") + id},
                      {"mode", i % 3 == 0 ? "AI" : "HUMAN"},
                      {"unreadCount", i % 3 == 0 ? i % 5 + 1 : 0}};
    // Indexes 12, 25, 38 and 51 get no name at all, so readers must test for the key, as matches
    // does.
    if (i % 13 != 12) conversation["name"] = names[i % 15];
    // The remainder by 3 must stay within the pictures in kAvatars, since scriptInbox registers
    // one route for each of them.
    if (i % 4 == 2) conversation["pictureUrl"] = baseUrl + "/demo/avatars/" + std::to_string(i % 3) + ".png";
    conversation["lastCustomerMessageAt"] = inboxIso(minutes);
    Json threadTags = Json::array();
    // A thread takes the first 0 to 5 tags of the list, so "vip" is on 50 threads and
    // "late-delivery" on 10.
    for (int t = 0; t < i % 6; ++t) threadTags.push_back(tags[t]);
    Json thread{{"id", id},           {"channel", "MESSENGER"},
                {"status", status},   {"lastMessageAt", inboxIso(minutes)},
                {"tags", threadTags}, {"conversation", conversation}};
    // An unassigned thread lacks the key, which is what inView tests. Index 2 stays unassigned,
    // while index 3 fails the first two tests and has 3 % 7 == 3, so it goes to the former member.
    if (i % 4 == 0)
      thread["assigneeUserId"] = "demo-user";
    else if (i % 4 == 1)
      thread["assigneeUserId"] = "member-2";
    else if (i % 7 == 3)
      thread["assigneeUserId"] = "former-member";  // left the shop: no name
    if (i % 5 == 0 && std::string(status) == "OPEN") thread["awaitingSince"] = inboxIso(minutes);
    if (std::string(status) == "SNOOZED") {
      thread["snoozedUntil"] = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODateWithMs).toStdString();
    }
    // Every eleventh thread has no preview, and a preview with an attachment has no text, so both
    // keys need a test before use.
    if (i % 11 != 10) {
      const char* origin = origins[i % 6];
      Json preview{{"origin", origin}, {"hasAttachment", i % 9 == 4}};
      if (i % 9 != 4) preview["text"] = said[i % 8];
      thread["preview"] = preview;
    }
    if (i % 6 == 1) thread["customerId"] = "cus-" + std::to_string(100 + i % 20);
    if (i % 4 == 0) thread["lastResponseSeconds"] = 60 * (i % 9) + 45;
    // The JSON is copied here, so thread fields must be set above this line to reach the inbox.
    DemoThread entry{thread, {}, i};
    if (i % 3 == 0) {
      entry.notes.push_back(Json{{"id", std::string(id) + "-n1"},
                                 {"body", "Prefers a call after 5 pm."},
                                 {"createdAt", inboxIso(minutes + 90)},
                                 {"authorUserId", "member-2"}});
      entry.notes.push_back(Json{{"id", std::string(id) + "-n2"},
                                 {"body", "Asked for the wholesale price list."},
                                 {"createdAt", inboxIso(minutes + 30)},
                                 {"authorUserId", "demo-user"}});
    }
    // Message 0 is the newest and each next one is 17 minutes older, so the id ending in "-m1" is
    // the latest message and "-m45" the oldest. Message 0 repeats the preview's text when there is
    // one, which keeps the list and the open conversation in agreement.
    for (int m = 0; m < kMessagesEach; ++m) {
      const bool fromCustomer = m % 3 != 1;
      Json message{{"id", std::string(id) + "-m" + std::to_string(m + 1)},
                   {"origin", fromCustomer ? "CUSTOMER" : "HUMAN"},
                   {"direction", fromCustomer ? "INBOUND" : "OUTBOUND"},
                   {"images", Json::array()},
                   {"otherAttachment", false},
                   {"createdAt", inboxIso(minutes + static_cast<qint64>(m) * 17)},
                   {"text", m == 0 && thread.contains("preview") && thread["preview"].contains("text")
                                ? thread["preview"]["text"].get<std::string>()
                                : std::string(said[(i + m) % 8])}};
      if (!fromCustomer) message["sentByUserId"] = "demo-user";
      // Odd positions are marked read and even ones delivered: message 1 gets readAt, message 4
      // gets deliveredAt.
      if (!fromCustomer) message[m % 2 ? "readAt" : "deliveredAt"] = inboxIso(minutes + static_cast<qint64>(m) * 17);
      if (m == 4 && i % 4 == 2) message["images"] = Json::array({baseUrl + "/demo/avatars/1.png"});
      entry.messages.push_back(message);
    }
    inbox->threads.push_back(std::move(entry));
  }
  const char* replies[][2] = {
      {"Delivery times", "Inside Dhaka we deliver in 1–2 days, outside Dhaka in 3–5 days."},
      {"bKash payment", "Send the total to 01700-000000 (merchant) and reply with the last four digits."},
      {"সাইজ চার্ট", "S: বুক ৩৬\", M: ৩৮\", L: ৪০\", XL: ৪২\"। মাপ নিয়ে জানাবেন।"},
      {"Thanks", "Thank you for shopping with Corner Store!"}};
  for (const auto& reply : replies) {
    // Braced lists are evaluated left to right, so the counter has already risen when updatedAt is
    // computed: "sr-1" is dated two days ago and "sr-4" five.
    inbox->replies.push_back(Json{{"id", "sr-" + std::to_string(inbox->nextReply++)},
                                  {"title", reply[0]},
                                  {"body", reply[1]},
                                  {"updatedAt", inboxIso(60 * 24 * inbox->nextReply)}});
  }
  return inbox;
}

// Only "closed" and "snoozed" look beyond open threads. Any other name, "all" included, lists open
// ones, so a snoozed thread of the user's is not in "mine".
bool inView(const Json& thread, const std::string& view) {
  const std::string status = thread["status"];
  if (view == "closed") return status == "CLOSED";
  if (view == "snoozed") return status == "SNOOZED";
  if (status != "OPEN") return false;
  if (view == "mine") return thread.value("assigneeUserId", "") == "demo-user";
  if (view == "unassigned") return !thread.contains("assigneeUserId");
  return true;
}

// Finds the text, ignoring ASCII case, in the customer's name or the preview. Older messages
// aren't searched, so a reply, which replaces the preview, can change what a search finds.
bool matches(const Json& thread, const std::string& q) {
  if (q.empty()) return true;
  const std::string needle = lowered(q);
  const Json& conversation = thread["conversation"];
  if (conversation.contains("name") && lowered(conversation["name"]).find(needle) != std::string::npos) return true;
  return thread.contains("preview") && thread["preview"].contains("text") &&
         lowered(thread["preview"]["text"]).find(needle) != std::string::npos;
}

// Counts through inView, so the numbers agree with the lists. The starting inbox gives 48 open, 12
// mine, 21 unassigned, 6 snoozed and 12 waiting. The caller must hold the mutex.
Json countsOf(const DemoInbox& inbox) {
  int mine = 0, unassigned = 0, open = 0, snoozed = 0, waiting = 0;
  for (const DemoThread& t : inbox.threads) {
    open += inView(t.thread, "all");
    mine += inView(t.thread, "mine");
    unassigned += inView(t.thread, "unassigned");
    snoozed += inView(t.thread, "snoozed");
    // Closing or snoozing a thread leaves awaitingSince in place, so the view has to be tested
    // too.
    waiting += t.thread.contains("awaitingSince") && inView(t.thread, "all");
  }
  return Json{{"mine", mine}, {"unassigned", unassigned}, {"open", open}, {"snoozed", snoozed}, {"waiting", waiting}};
}

// A request without the header counts as coming from another shop.
bool corner(const FakeRequest& r) { return r.header("x-tenant-id").value_or("") == kInboxShop; }

// Call with the mutex held and drop the pointer before releasing it. An unknown id gives nullptr,
// which the handlers turn into a 404.
DemoThread* threadOf(DemoInbox& inbox, const std::string& id) {
  for (DemoThread& t : inbox.threads) {
    if (t.thread["id"] == id) return &t;
  }
  return nullptr;
}

// Registers the delete route of a single note. It is called for the starting notes and again for
// each note created later.
void routeNoteDelete(FakeService& service, const std::shared_ptr<DemoInbox>& inbox, const std::string& thread,
                     const std::string& note) {
  service.on("DELETE", std::string(kThreadsBase) + "/" + thread + "/notes/" + note,
             [inbox, thread, note, &service](const FakeRequest&) {
               {
                 // The inner block ends before pushEvent, so the event is sent without the mutex
                 // held.
                 std::lock_guard lock(inbox->mutex);
                 DemoThread* t = threadOf(*inbox, thread);
                 if (t == nullptr) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
                 Json kept = Json::array();
                 for (const Json& n : t->notes)
                   if (n["id"] != note) kept.push_back(n);
                 // An unchanged size means no note had this id, as when the same note is deleted
                 // twice.
                 if (kept.size() == t->notes.size()) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
                 t->notes = kept;
               }
               service.pushEvent(kInboxStream, kThreadsLive);
               return FakeAnswer::empty(204);
             });
}

void routeThread(FakeService& service, const std::shared_ptr<DemoInbox>& inbox, const std::string& id) {
  const std::string base = std::string(kThreadsBase) + "/" + id;
  service.on("GET", base, [inbox, id](const FakeRequest&) {
    std::lock_guard lock(inbox->mutex);
    DemoThread* t = threadOf(*inbox, id);
    if (t == nullptr) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
    // Every fifth thread answers only under the tag, every tenth from the eighth on not at all.
    const bool closed = t->index % 10 == 7;
    return FakeAnswer::json(Json{{"thread", t->thread},
                                 {"notes", t->notes},
                                 {"canReply", !closed && t->index % 5 != 4},
                                 {"canReplyWithTag", !closed && t->index % 5 == 4},
                                 {"leadId", nullptr}});
  });
  // The "before" time is exclusive: a client passes the createdAt of the oldest message it has and
  // gets the ones older than that.
  service.on("GET", base + "/messages", [inbox, id](const FakeRequest& r) {
    const std::string before = inboxQuery(r.query, "before");
    std::lock_guard lock(inbox->mutex);
    DemoThread* t = threadOf(*inbox, id);
    if (t == nullptr) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
    Json data = Json::array();
    size_t taken = 0;
    bool more = false;
    for (const Json& m : t->messages) {
      // ISO texts of one form sort as their instants do.
      if (!before.empty() && m["createdAt"].get<std::string>() >= before) continue;
      // The page is closed only when a further match turns up, so hasMore is true only if another
      // message really follows. Of 45 messages the third page takes 5 and leaves it false.
      if (taken == kMessagePage) {
        more = true;
        break;
      }
      data.push_back(m);
      ++taken;
    }
    return FakeAnswer::json(Json{{"data", data}, {"hasMore", more}});
  });
  // Adds the reply and brings the thread to the front, which keeps the list ordered by newest
  // message without sorting.
  service.on("POST", base + "/reply", [inbox, id, &service](const FakeRequest& r) {
    // With exceptions switched off, bad JSON gives a discarded value that is not an object, so the
    // is_object tests below skip every field.
    const Json body = Json::parse(r.body, nullptr, false);
    std::string messageId;
    {
      std::lock_guard lock(inbox->mutex);
      auto at = std::find_if(inbox->threads.begin(), inbox->threads.end(),
                             [&](const DemoThread& t) { return t.thread["id"] == id; });
      if (at == inbox->threads.end()) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
      DemoThread moved = std::move(*at);
      inbox->threads.erase(at);
      const std::string now = inboxIso(0);
      // The "-r" part keeps new ids apart from the starting "-m" ones.
      messageId = id + "-r" + std::to_string(inbox->nextMessage++);
      Json message{
          {"id", messageId},          {"origin", "HUMAN"}, {"direction", "OUTBOUND"},    {"images", Json::array()},
          {"otherAttachment", false}, {"createdAt", now},  {"sentByUserId", "demo-user"}};
      const std::string text = body.is_object() && body.contains("text") ? body["text"].get<std::string>() : "";
      if (!text.empty()) message["text"] = text;
      // A photo reply shows the uploaded picture where the demo serves it.
      if (body.is_object() && body.contains("mediaId")) {
        message["images"] =
            Json::array({service.baseUrl().toStdString() + "/uploads/" + body["mediaId"].get<std::string>()});
      }
      if (body.is_object() && body.value("humanAgentTag", false)) message["messageTag"] = "HUMAN_AGENT";
      moved.messages.insert(moved.messages.begin(), message);
      moved.thread["lastMessageAt"] = now;
      moved.thread["preview"] = Json{{"origin", "HUMAN"}, {"hasAttachment", text.empty()}, {"text", text}};
      moved.thread["conversation"]["unreadCount"] = 0;
      // An answered customer no longer waits, so the thread leaves the waiting count. Erasing a
      // missing key does nothing.
      moved.thread.erase("awaitingSince");
      inbox->threads.insert(inbox->threads.begin(), std::move(moved));
    }
    // Every open inbox merges the change.
    service.pushEvent(kInboxStream, kThreadsLive);
    return FakeAnswer::json(Json{{"messageId", messageId}});
  });
  // The side panel's writes: each changes the thread and tells every open inbox.
  const auto change = [inbox, id, &service](std::function<std::optional<std::string>(DemoThread&, const Json&)> apply) {
    // Wraps apply in a handler that does the lookup, locking and event. A returned text refuses
    // the request with a 400 and no event; nullopt means done. Since apply runs with the mutex
    // held, it must not lock it again, and it should check the body before changing the thread.
    return [inbox, id, &service, apply](const FakeRequest& r) {
      // An empty body is read as an empty object, so apply can answer with its own refusal.
      const Json body = Json::parse(r.body.empty() ? std::string("{}") : r.body, nullptr, false);
      {
        std::lock_guard lock(inbox->mutex);
        DemoThread* t = threadOf(*inbox, id);
        if (t == nullptr) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
        if (const std::optional<std::string> refused = apply(*t, body)) {
          return FakeAnswer::json(Json{{"message", *refused}}, 400);
        }
      }
      service.pushEvent(kInboxStream, kThreadsLive);
      return FakeAnswer::empty(204);
    };
  };
  service.on("POST", base + "/status", change([](DemoThread& t, const Json& b) -> std::optional<std::string> {
               const std::string status = b.value("status", "");
               if (status != "OPEN" && status != "SNOOZED" && status != "CLOSED") return "Unknown status";
               t.thread["status"] = status;
               // Any other status drops the old time, and so does snoozing without a new one.
               if (status == "SNOOZED" && b.contains("snoozedUntil")) {
                 t.thread["snoozedUntil"] = b["snoozedUntil"];
               } else {
                 t.thread.erase("snoozedUntil");
               }
               return std::nullopt;
             }));
  service.on("POST", base + "/assign", change([](DemoThread& t, const Json& b) -> std::optional<std::string> {
               if (!b.contains("userId")) return "userId is required";
               // Null clears the assignee, while a missing key is refused. The key is erased and
               // not set to null because inView takes its mere presence as assigned.
               if (b["userId"].is_null()) {
                 t.thread.erase("assigneeUserId");
               } else {
                 t.thread["assigneeUserId"] = b["userId"];
               }
               return std::nullopt;
             }));
  service.on("POST", base + "/customer", change([](DemoThread& t, const Json& b) -> std::optional<std::string> {
               if (!b.contains("customerId")) return "customerId is required";
               if (b["customerId"].is_null()) {
                 t.thread.erase("customerId");
               } else {
                 t.thread["customerId"] = b["customerId"];
               }
               return std::nullopt;
             }));
  // Replaces the whole list; 10 tags pass and 11 are refused. It doesn't use change because it
  // answers with the stored tags instead of an empty 204.
  service.on("PUT", base + "/tags", [inbox, id, &service](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("tags") || !body["tags"].is_array() || body["tags"].size() > 10)
      return FakeAnswer::json(Json{{"message", "At most 10 tags"}}, 400);
    {
      std::lock_guard lock(inbox->mutex);
      DemoThread* t = threadOf(*inbox, id);
      if (t == nullptr) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
      t->thread["tags"] = body["tags"];
    }
    service.pushEvent(kInboxStream, kThreadsLive);
    return FakeAnswer::json(body["tags"]);
  });
  // The ids are copied under the lock and the routes registered after it is released.
  std::vector<std::string> seeded;
  {
    std::lock_guard lock(inbox->mutex);
    if (DemoThread* t = threadOf(*inbox, id)) {
      for (const Json& n : t->notes) seeded.push_back(n["id"]);
    }
  }
  for (const std::string& note : seeded) routeNoteDelete(service, inbox, id, note);
  service.on("POST", base + "/notes", [inbox, id, &service](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    // The missing or empty text is tested first, so the size is read only from a real string. The
    // limit counts UTF-8 bytes: Bengali letters take three each, so about 2666 of them fit.
    if (!body.is_object() || body.value("body", "").empty() || body["body"].get<std::string>().size() > 8000)
      return FakeAnswer::json(Json{{"message", "A note needs a text"}}, 400);
    Json note;
    {
      std::lock_guard lock(inbox->mutex);
      DemoThread* t = threadOf(*inbox, id);
      if (t == nullptr) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
      note = Json{{"id", id + "-nn" + std::to_string(inbox->nextNote++)},
                  {"body", body["body"]},
                  {"createdAt", inboxIso(0)},
                  {"authorUserId", "demo-user"}};
      t->notes.push_back(note);
    }
    // The delete route is registered before the answer goes out, so it exists by the time the
    // client learns the note's id.
    routeNoteDelete(service, inbox, id, note["id"]);
    service.pushEvent(kInboxStream, kThreadsLive);
    return FakeAnswer::json(note, 201);
  });
}

// The id need not exist yet. Both handlers look it up on each request, so a slot that is unused or
// already deleted answers 404.
void routeReplySlot(FakeService& service, const std::shared_ptr<DemoInbox>& inbox, const std::string& id) {
  const std::string path = std::string(kThreadsBase) + "/saved-replies/" + id;
  service.on("POST", path, [inbox, id](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("title") || !body.contains("body"))
      return FakeAnswer::json(Json{{"message", "title and body are required"}}, 400);
    std::lock_guard lock(inbox->mutex);
    for (Json& reply : inbox->replies) {
      if (reply["id"] != id) continue;
      reply["title"] = body["title"];
      reply["body"] = body["body"];
      reply["updatedAt"] = inboxIso(0);
      return FakeAnswer::empty(204);
    }
    return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
  });
  service.on("DELETE", path, [inbox, id](const FakeRequest&) {
    std::lock_guard lock(inbox->mutex);
    const auto gone = std::remove_if(inbox->replies.begin(), inbox->replies.end(),
                                     [&](const Json& reply) { return reply["id"] == id; });
    // The test must come before the erase, which invalidates the old end iterator.
    if (gone == inbox->replies.end()) return FakeAnswer::json(Json{{"message", "Not found"}}, 404);
    inbox->replies.erase(gone, inbox->replies.end());
    return FakeAnswer::empty(204);
  });
}

}  // namespace demo_inbox

// The service must already know its base URL when this is called, because it is written into the
// picture links here. The handlers' shared_ptr copies keep the inbox alive after the return.
void scriptInbox(test::FakeService& service) {
  using namespace demo_inbox;
  const std::shared_ptr<DemoInbox> inbox = startingInbox(service.baseUrl().toStdString());
  for (size_t i = 0; i < kAvatars.size(); ++i) {
    // Building the string from a range keeps the zero bytes in the picture; a C string would stop
    // at the first.
    const std::string bytes(kAvatars[i].begin(), kAvatars[i].end());
    service.on("GET", "/demo/avatars/" + std::to_string(i) + ".png", FakeAnswer::text(bytes, 200, "image/png"));
  }
  service.on("GET", kThreadsBase, [inbox](const FakeRequest& r) {
    if (!corner(r)) return FakeAnswer::json(Json{{"data", Json::array()}, {"nextCursor", nullptr}});
    const std::string view = inboxQuery(r.query, "view");
    const std::string q = inboxQuery(r.query, "q");
    const std::string cursor = inboxQuery(r.query, "cursor");
    // A cursor is a letter and an offset, so "o20" starts at 20. Text that isn't a number, or a
    // negative one, starts at 0.
    const size_t from = cursor.empty() ? 0 : static_cast<size_t>(std::max(0, std::atoi(cursor.c_str() + 1)));
    std::lock_guard lock(inbox->mutex);
    // Pointers avoid copying every match; they hold because the lock is kept until the page is
    // built.
    std::vector<const Json*> listed;
    for (const DemoThread& t : inbox->threads) {
      if (inView(t.thread, view.empty() ? "all" : view) && matches(t.thread, q)) listed.push_back(&t.thread);
    }
    Json data = Json::array();
    for (size_t i = from; i < listed.size() && i < from + kThreadPage; ++i) data.push_back(*listed[i]);
    Json page{{"data", data}, {"nextCursor", nullptr}};
    // The offset counts within the filtered list, so a cursor belongs to the view and search it
    // came from. For 48 matches the cursors are "o20", "o40", then null.
    if (from + kThreadPage < listed.size()) page["nextCursor"] = "o" + std::to_string(from + kThreadPage);
    return FakeAnswer::json(page);
  });
  service.on("GET", std::string(kThreadsBase) + "/counts", [inbox](const FakeRequest& r) {
    if (!corner(r))
      return FakeAnswer::json(Json{{"mine", 0}, {"unassigned", 0}, {"open", 0}, {"snoozed", 0}, {"waiting", 0}});
    std::lock_guard lock(inbox->mutex);
    return FakeAnswer::json(countsOf(*inbox));
  });
  service.on("GET", std::string(kThreadsBase) + "/assignees",
             FakeAnswer::json(Json::array({Json{{"userId", "demo-user"}, {"name", "Demo Owner"}},
                                           Json{{"userId", "member-2"}, {"name", "Salma Begum"}},
                                           Json{{"userId", "member-3"}, {"name", "রফিক ইসলাম"}}})));
  service.on("GET", std::string(kThreadsBase) + "/tags", [inbox](const FakeRequest&) {
    std::lock_guard lock(inbox->mutex);
    // A vector keeps the tags in the order they are first met. Threads of every status are
    // counted.
    std::vector<std::pair<std::string, int>> counted;
    for (const DemoThread& t : inbox->threads) {
      for (const Json& tagJson : t.thread["tags"]) {
        const std::string tag = tagJson.get<std::string>();
        auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == tag; });
        if (it == counted.end()) {
          counted.emplace_back(tag, 1);
        } else {
          ++it->second;
        }
      }
    }
    for (const char* extra : {"cod", "gift", "bulk-order"}) counted.emplace_back(extra, 0);
    Json out = Json::array();
    for (const auto& [tag, count] : counted) out.push_back(Json{{"tag", tag}, {"count", count}});
    return FakeAnswer::json(out);
  });
  service.on("GET", std::string(kThreadsBase) + "/saved-replies", [inbox](const FakeRequest&) {
    std::lock_guard lock(inbox->mutex);
    return FakeAnswer::json(Json{{"data", inbox->replies}, {"limit", kReplySlots}});
  });
  service.on("POST", std::string(kThreadsBase) + "/saved-replies", [inbox](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("title") || !body.contains("body"))
      return FakeAnswer::json(Json{{"message", "title and body are required"}}, 400);
    std::lock_guard lock(inbox->mutex);
    // The four starting replies leave ids 5 to 40, so 36 more can be created. The check is on ids
    // handed out, so deleting one doesn't make room, and no id goes beyond the routes registered
    // below.
    if (inbox->nextReply > kReplySlots) return FakeAnswer::json(Json{{"message", "Too many saved replies"}}, 422);
    Json reply{{"id", "sr-" + std::to_string(inbox->nextReply++)},
               {"title", body["title"]},
               {"body", body["body"]},
               {"updatedAt", inboxIso(0)}};
    inbox->replies.push_back(reply);
    return FakeAnswer::json(reply, 201);
  });
  for (int i = 1; i <= kReplySlots; ++i) routeReplySlot(service, inbox, "sr-" + std::to_string(i));
  // routeThread locks the mutex itself, and std::mutex can't be locked twice by one thread, so
  // this loop must not hold it.
  for (const DemoThread& t : inbox->threads) routeThread(service, inbox, t.thread["id"]);
}

}  // namespace ivrelt::demo
