/*
 * Scripts the team endpoints of a fake HTTP service over in-memory state. One call to scriptTeam
 * seeds a book of members and invitations, then registers handlers under /api/v1/app/team that
 * capture it. The handlers lock the book's mutex before reading or changing it, so a change made
 * by one request shows up in the next listing. State lasts only as long as the handlers do, and a
 * fresh call starts again from the seed rows.
 */
#include "demo_team.h"

#include <QDateTime>

#include <memory>
#include <mutex>

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

// Offsets count from the moment of the call, in UTC: 0 is now, -3 is three days ago. Seed dates
// therefore stay relative to the start of the run instead of going stale.
std::string teamIso(qint64 daysFromNow) {
  return QDateTime::currentDateTimeUtc().addDays(daysFromNow).toString(Qt::ISODateWithMs).toStdString();
}

Json teamMember(const std::string& id, const std::string& userId, const char* role, const char* status, Json extra) {
  Json m = {{"id", id},
            {"userId", userId},
            {"role", role},
            {"status", status},
            {"permissions", Json::array()},
            {"deniedPermissions", Json::array()},
            {"effectivePermissions", Json::array()},
            {"posOnly", false},
            {"createdAt", "2025-09-01T08:00:00.000Z"}};
  // Runs after the defaults are set, so a key in `extra` replaces a default of the same name: m-7
  // passes posOnly true and loses the false above.
  for (const auto& [k, v] : extra.items()) m[k] = v;
  return m;
}

// Takes only the expiry and derives creation from a seven-day lifetime. An `expiresIn` of -2 gives
// an invitation created nine days ago that lapsed two days ago; 5 gives one created two days ago.
Json teamInvitation(const std::string& id, const char* email, const char* role, bool posOnly, qint64 expiresIn) {
  return {{"id", id},
          {"email", email},
          {"role", role},
          {"posOnly", posOnly},
          {"expiresAt", teamIso(expiresIn)},
          {"createdAt", teamIso(expiresIn - 7)}};
}

struct TeamBook {
  std::mutex mutex;
  Json members;
  Json invitations;
  // Starts past the seeded i-1 to i-3; raise it if more invitations are seeded, or new ids would
  // collide with them.
  int nextInvitation = 4;
};

// With exceptions turned off, malformed input yields a discarded value instead of throwing.
// Callers must test is_object() first, which is false for it.
Json teamBody(const FakeRequest& r) { return Json::parse(r.body, nullptr, false); }

FakeAnswer teamRefused(const char* message) {
  return FakeAnswer::json({{"statusCode", 400}, {"code", "INVALID_BODY"}, {"message", message}}, 400);
}

}  // namespace

void scriptTeam(test::FakeService& service, const std::string& ownerUserId) {
  // Shared ownership: the handlers copy this pointer, which keeps the book alive after the
  // function returns.
  auto book = std::make_shared<TeamBook>();
  book->members = Json::array({
      teamMember(
          "m-1", ownerUserId, "OWNER", "ACTIVE",
          {{"firstName", "Demo"}, {"lastName", "Owner"}, {"email", "demo@ivrelt.test"}, {"lastAccessAt", teamIso(0)}}),
      teamMember("m-2", "u-karim", "ADMIN", "SUSPENDED",
                 {{"firstName", "Karim"}, {"lastName", "Hossain"}, {"email", "karim@cornerstore.bd"}}),
      teamMember("m-3", "u-nadia", "MANAGER", "ACTIVE",
                 {{"firstName", "Nadia"},
                  {"lastName", "Islam"},
                  {"email", "nadia@cornerstore.bd"},
                  {"phone", "+8801712000003"},
                  {"lastAccessAt", teamIso(-1)}}),
      teamMember("m-4", "u-sabbir", "ORDER_MANAGER", "ACTIVE",
                 {{"firstName", "Sabbir"},
                  {"lastName", "Rahman"},
                  {"phone", "+8801812000004"},
                  {"lastAccessAt", teamIso(-3)}}),
      teamMember("m-5", "u-invited", "INVENTORY_MANAGER", "INVITED", {{"phone", "+8801912000005"}}),
      teamMember("m-6", "u-tania", "STAFF", "REVOKED",
                 {{"firstName", "Tania"}, {"lastName", "Akter"}, {"email", "tania@cornerstore.bd"}}),
      teamMember("m-7", "u-jamal", "CASHIER", "ACTIVE",
                 {{"firstName", "Jamal"}, {"lastName", "Uddin"}, {"posOnly", true}, {"lastAccessAt", teamIso(0)}}),
      teamMember("m-8", "u-farhana", "ACCOUNTANT", "ACTIVE",
                 {{"firstName", "Farhana"}, {"lastName", "Chowdhury"}, {"email", "books@cornerstore.bd"}}),
  });
  book->invitations = Json::array({
      teamInvitation("i-1", "rafi@cornerstore.bd", "MARKETING", false, 5),
      teamInvitation("i-2", "old.hire@cornerstore.bd", "STAFF", false, -2),
      teamInvitation("i-3", "counter2@cornerstore.bd", "CASHIER", true, 6),
  });
  const std::string base = "/api/v1/app/team";
  service.on("GET", base + "/members", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->members);
  });
  service.on("GET", base + "/invitations", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->invitations);
  });
  // Routes are registered per id up front, so the bound must match the seeded m-1 to m-8.
  for (int n = 1; n <= 8; ++n) {
    const std::string id = "m-" + std::to_string(n);
    service.on("POST", base + "/members/" + id, [book, id](const FakeRequest& r) {
      const Json change = teamBody(r);
      // Exactly one key is accepted: role and posOnly sent together get a 400, as does an empty
      // object. The check needs no lock because it touches only the request.
      if (!change.is_object() || change.size() != 1) return teamRefused("Change one thing at a time.");
      std::lock_guard lock(book->mutex);
      for (Json& m : book->members)
        if (m["id"] == id) {
          if (change.contains("role")) m["role"] = change["role"];
          if (change.contains("posOnly")) m["posOnly"] = change["posOnly"];
          return FakeAnswer::json(m);
        }
      // Reached once the member has been deleted, since its route outlives its row.
      return FakeAnswer::json({{"statusCode", 404}, {"message", "No such member."}}, 404);
    });
    // Rebuilds the list without the id, keeping the order of the rest. Repeating the removal
    // changes nothing and gives the same answer.
    service.on("DELETE", base + "/members/" + id, [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      Json kept = Json::array();
      for (const Json& m : book->members)
        if (m["id"] != id) kept.push_back(m);
      book->members = kept;
      return FakeAnswer::json({{"message", "Removed"}});
    });
  }
  service.on("POST", base + "/invitations", [book](const FakeRequest& r) {
    const Json body = teamBody(r);
    if (!body.is_object() || !body.contains("email") || !body.contains("role")) return teamRefused("Unreadable.");
    std::lock_guard lock(book->mutex);
    for (const Json& i : book->invitations)
      if (i["email"] == body["email"])
        return FakeAnswer::json(
            {{"statusCode", 409}, {"code", "ALREADY_INVITED"}, {"message", "That address already has an invitation."}},
            409);
    // The counter only goes up, so a revoked invitation's id is not reused: the first created is
    // i-4, the next i-5.
    const std::string id = "i-" + std::to_string(book->nextInvitation++);
    Json created = {{"id", id},
                    {"email", body["email"]},
                    {"role", body["role"]},
                    {"posOnly", body.value("posOnly", false)},
                    {"expiresAt", teamIso(7)},
                    {"createdAt", teamIso(0)}};
    book->invitations.push_back(created);
    return FakeAnswer::json(created, 201);
  });
  // These routes exist before their invitations do; resending i-5 before it is created falls
  // through to the 404.
  for (int n = 1; n <= 9; ++n) {
    const std::string id = "i-" + std::to_string(n);
    service.on("DELETE", base + "/invitations/" + id, [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      Json kept = Json::array();
      for (const Json& i : book->invitations)
        if (i["id"] != id) kept.push_back(i);
      book->invitations = kept;
      return FakeAnswer::json({{"message", "Revoked"}});
    });
    service.on("POST", base + "/invitations/" + id + "/resend", [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      for (Json& i : book->invitations)
        if (i["id"] == id) {
          // Both dates move together to keep the seven-day lifetime, so resending the lapsed i-2
          // makes it current again under the same id.
          i["expiresAt"] = teamIso(7);
          i["createdAt"] = teamIso(0);
          return FakeAnswer::json(i);
        }
      return FakeAnswer::json({{"statusCode", 404}, {"message", "No such invitation."}}, 404);
    });
  }
}

}  // namespace ivrelt::demo
