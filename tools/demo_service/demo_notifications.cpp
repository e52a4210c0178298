/*
 * Plays the server side of a notification list: 40 made-up notes that can be listed, counted and
 * marked read, and the topics that are muted. startingNotes builds the state once, and all
 * handlers share it under one mutex. The three handlers that change something release the mutex
 * and then push a live event on the stream. Nothing is stored, so each start begins with the same
 * notes.
 */
#include "demo_notifications.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

namespace demo_notes {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr char kNotesBase[] = "/api/v1/app/notifications";
constexpr char kNotesStream[] = "/api/v1/app/stream";
// One server-sent event; the blank line at the end is what completes it.
constexpr char kNotesLive[] = "data: {\"type\":\"notifications\"}\n\n";

// The read flag is kept apart from the JSON; shown() turns it into readAt when a note is sent.
struct Note {
  Json item;
  bool read = false;
};

// The mutex guards the read flags and the muted topics. The list of notes must not grow or shrink
// once the handlers exist, since they reach notes by index.
struct Notes {
  std::mutex mutex;
  std::vector<Note> notes;  // newest first
  std::vector<std::string> muted{"marketing"};
};

// Builds a stable id whose last twelve digits are n + 1 in hex: 0 ends in 000000000001. The text
// takes 36 characters and a terminator, within the 40 here.
std::string idOf(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "5e0c7a2b-1d4f-4a6b-9c3e-%012x", n + 1);
  return text;
}

std::string isoMinutesAgo(int minutes) {
  return QDateTime::currentDateTimeUtc().addSecs(-60LL * minutes).toString(Qt::ISODateWithMs).toStdString();
}

std::shared_ptr<Notes> startingNotes() {
  struct Kind {
    const char* severity;
    const char* topic;
    const char* title;
    const char* body;  // nullptr: none
    const char* link;  // nullptr: none
    const char* action;
  };
  // These strings must stay alive while `kinds` points into them; the JSON items built below copy
  // the text. Numbers from 900 up keep the linked ids clear of the notes' own 0 to 39.
  const std::string order = "/orders/" + idOf(900);
  const std::string thread = "/inbox?thread=" + idOf(901);
  const std::string customer = "/customers/" + idOf(902);
  const std::string product = "/products/" + idOf(903);
  const Kind kinds[] = {
      {"INFO", "orders", "New order #1042 from Nasrin Akter", "3 items · ৳2,450", order.c_str(), "View order"},
      {"CRITICAL", "payments", "Payment failed for order #1039", "The card was declined.", "/payments", "Open"},
      {"WARNING", "stock", "Rice 5 kg is running low", "Only 4 left.", "/inventory?status=low", nullptr},
      {"CRITICAL", "stock", "Soybean oil 1 L is out of stock", nullptr, "/inventory?status=out", "Restock"},
      {"SUCCESS", "shipping", "Parcel delivered to Karim Traders", nullptr, "/shipping", nullptr},
      {"INFO", "messages", "New message from a customer", "Is the blue shirt in stock?", thread.c_str(), "Reply"},
      {"INFO", "customers", "A new customer signed up", nullptr, customer.c_str(), nullptr},
      {"SUCCESS", "products", "Product published", "Green tea 200 g is live.", product.c_str(), nullptr},
      {"INFO", "discounts", "Winter sale starts tomorrow", nullptr, "/discounts", nullptr},
      {"INFO", "team", "Rahim joined the team", nullptr, "/team", nullptr},
      {"WARNING", "store", "Add your shop's trade licence", nullptr, "/store/general", "Open settings"},
      {"INFO", "marketing", "Your SEO report is ready", nullptr, "/store/seo", nullptr},
      {"INFO", "marketing", "Campaign results are in", nullptr, "/marketing/campaigns", nullptr},
      {"INFO", "orders", "Daily summary", "12 orders yesterday.", nullptr, nullptr},
      {"SUCCESS", "shipping", "Shipment picked up", nullptr, "/shipments", nullptr},
      {"INFO", "orders", "All notifications", nullptr, "/notifications", nullptr},
  };
  auto notes = std::make_shared<Notes>();
  for (int i = 0; i < 40; ++i) {
    // The 16 kinds repeat, so note 16 has the text of note 0 with its own id and age.
    const Kind& kind = kinds[i % (sizeof kinds / sizeof kinds[0])];
    Json item{{"id", idOf(i)},
              {"kind", "demo"},
              {"topic", kind.topic},
              {"severity", kind.severity},
              {"title", kind.title},
              {"createdAt", isoMinutesAgo(i * i * 7 + 2)}};
    if (kind.body) item["body"] = kind.body;
    if (kind.link) item["linkPath"] = kind.link;
    if (kind.action) item["actionLabel"] = kind.action;
    // The first six are unread, then every third one, which makes 18 unread at the start.
    notes->notes.push_back({item, i >= 6 && i % 3 != 0});
  }
  return notes;
}

// Works on a copy, so the stored item never holds readAt. The time is set afresh for each answer,
// a minute before it.
Json shown(const Note& note) {
  Json item = note.item;
  if (note.read) item["readAt"] = isoMinutesAgo(1);
  return item;
}

// Returns the first value of the key as it stands, without decoding it, or an empty string if the
// key is missing. The key must open its pair, so "read" does not match "unread=true".
std::string queryValue(const std::string& query, const std::string& key) {
  size_t at = 0;
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return {};
}

// Takes no lock itself: the caller must already hold the mutex, and locking it again here would
// deadlock. A muted key outside these five is kept in the state but not listed.
Json preferences(const Notes& notes) {
  const char* topics[][2] = {{"orders", "New orders"},
                             {"payments", "Payments"},
                             {"stock", "Low stock"},
                             {"messages", "Customer messages"},
                             {"marketing", "Tips and reports"}};
  Json list = Json::array();
  for (const auto& topic : topics) {
    const bool muted = std::find(notes.muted.begin(), notes.muted.end(), topic[0]) != notes.muted.end();
    list.push_back(Json{{"topic", topic[0]}, {"label", topic[1]}, {"muted", muted}});
  }
  return Json{{"topics", list}};
}

}  // namespace demo_notes

// The handlers keep the state alive through the shared pointer but hold the service by reference,
// so it must exist whenever they run.
void scriptNotifications(test::FakeService& service) {
  using namespace demo_notes;
  const std::shared_ptr<Notes> state = startingNotes();
  service.on("GET", kNotesBase, [state](const FakeRequest& r) {
    const bool unread = queryValue(r.query, "unread") == "true";
    // A missing or unreadable limit counts as 0 and is raised to 1, which also keeps the division
    // below from dividing by zero.
    const int limit = std::max(1, std::atoi(queryValue(r.query, "limit").c_str()));
    std::lock_guard lock(state->mutex);
    Json data = Json::array();
    int total = 0;
    for (const Note& note : state->notes) {
      if (unread && note.read) continue;
      // Goes on counting past the limit, so the total covers every match. With 18 unread and a
      // limit of 10, ten are sent and totalPages is (18 + 9) / 10 = 2.
      if (total++ < limit) data.push_back(shown(note));
    }
    return FakeAnswer::json(Json{{"data", data},
                                 {"meta",
                                  {{"page", 1},
                                   {"limit", limit},
                                   {"total", total},
                                   {"totalPages", (total + limit - 1) / limit},
                                   {"hasNextPage", total > limit},
                                   {"hasPreviousPage", false}}}});
  });
  service.on("GET", std::string(kNotesBase) + "/summary", [state](const FakeRequest&) {
    std::lock_guard lock(state->mutex);
    int unread = 0;
    int urgent = 0;
    for (const Note& note : state->notes) {
      if (note.read) continue;
      ++unread;
      // Only unread notes get this far; at the start three of the 18 are critical.
      if (note.item["severity"] == "CRITICAL") ++urgent;
    }
    return FakeAnswer::json(Json{{"unread", unread}, {"urgentUnread", urgent}});
  });
  // Each note gets a route of its own, with its index captured, so an unknown id has no handler
  // here.
  for (size_t i = 0; i < state->notes.size(); ++i) {
    service.on("POST", std::string(kNotesBase) + "/" + idOf(static_cast<int>(i)) + "/read",
               [state, i, &service](const FakeRequest&) {
                 Json item;
                 {
                   // The inner scope ends the lock before the event is pushed, so a client that
                   // asks again at once does not wait on it.
                   std::lock_guard lock(state->mutex);
                   state->notes[i].read = true;
                   item = shown(state->notes[i]);
                 }
                 service.pushEvent(kNotesStream, kNotesLive);
                 return FakeAnswer::json(item);
               });
  }
  service.on("POST", std::string(kNotesBase) + "/read-all", [state, &service](const FakeRequest&) {
    int updated = 0;
    {
      std::lock_guard lock(state->mutex);
      for (Note& note : state->notes) {
        // Counts just the notes that change: 18 on a first call, 0 if it is repeated.
        if (!note.read) ++updated;
        note.read = true;
      }
    }
    service.pushEvent(kNotesStream, kNotesLive);
    return FakeAnswer::json(Json{{"updated", updated}});
  });
  service.on("GET", std::string(kNotesBase) + "/preferences", [state](const FakeRequest&) {
    std::lock_guard lock(state->mutex);
    return FakeAnswer::json(preferences(*state));
  });
  service.on("PUT", std::string(kNotesBase) + "/preferences", [state, &service](const FakeRequest& r) {
    // With exceptions turned off, bad JSON gives a discarded value that is no object and so ends
    // in the 400 below.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("muted") || !body["muted"].is_array())
      return FakeAnswer::json(Json{{"message", "muted must be a list"}}, 400);
    Json answer;
    {
      std::lock_guard lock(state->mutex);
      // The list sent replaces the old one whole, so an empty list unmutes everything. Entries
      // that are not strings are skipped.
      state->muted.clear();
      for (const Json& key : body["muted"])
        if (key.is_string()) state->muted.push_back(key.get<std::string>());
      // Built under the same lock as the change, so the answer shows this request's own topics.
      answer = preferences(*state);
    }
    service.pushEvent(kNotesStream, kNotesLive);
    return FakeAnswer::json(answer);
  });
}

}  // namespace ivrelt::demo
