// The generated models of sample.api against the model rules.
#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>
#include <unordered_set>

#include "models/sample.h"
#include "support/read_failure.h"

namespace ivrelt::apigen_sample {
namespace {

using api::ModelReadError;

// Every key of SampleItemDto, in declared order, as the service would send it.
const char* const kItemText = R"({
  "id": "i1", "display_title": "Phone", "active": true, "quantity": 3, "weight": 2.0,
  "price": "1250.00", "status": "RETURN_REQUESTED", "next": ["PENDING", "SHIPPED_LATER"],
  "placedAt": "2024-03-05T10:20:30.123456Z", "placedAtText": "2024-03-05T16:20:30+06:00",
  "by": {"id": "u1", "name": "Ann"}, "tags": ["a", "b"], "attributes": {"ram": "8GB", "rom": "128GB"},
  "counts": {"x": 1, "y": 2}, "scores": {"s": 1.5}, "extra": {"k": [1, {"z": null}]},
  "payload": {"b": 1, "a": [true, "x"]}, "note": "fragile", "availability": "in-stock",
  "paper": 58, "currency": "USD", "step": 5, "reviewers": [{"id": "u2", "name": "Bo"}],
  "children": [{"id": "c1", "display_title": "Case", "active": false, "quantity": 1, "weight": 1,
                "price": "10.00", "status": "PENDING", "next": [], "placedAt": "2024-03-05T10:20:30.000",
                "placedAtText": "x", "by": {"id": "u1", "name": "Ann"}, "tags": [], "attributes": {},
                "counts": {}, "scores": {}, "extra": {}, "payload": [], "currency": "BDT", "step": 1,
                "children": []}],
  "accessToken": "tok-secret"
})";

// Parsed anew on each call, so a test can spoil its own value without touching what another one
// reads.
Json itemJson() { return Json::parse(kItemText); }

// A minimal valid item: required keys only.
Json minimalItem() {
  // Cut down from the full item, so the two stay in step when a required key is added. The list of
  // children is emptied, not erased, so a failure named SampleItemDto.x can only come from the
  // outer record.
  Json j = itemJson();
  for (const char* k : {"note", "availability", "paper", "currency", "step", "reviewers", "accessToken"}) j.erase(k);
  j["children"] = Json::array();
  return j;
}

// Turns the outcome of a read into text: "SampleItemDto.note" for a failure, "no error" for a
// success, so a mismatch prints what did happen. An exception of another type is not caught here
// and fails the test.
std::string failingKey(const Json& json) {
  try {
    SampleItemDto::fromJson(json);
  } catch (const ModelReadError& e) {
    return (e.model() + QLatin1Char('.') + e.key()).toStdString();
  }
  return "no error";
}

TEST(GeneratedModel, StoredRecordRoundTripsToTheSameBytes) {
  const Json in = itemJson();
  const SampleItemDto item = SampleItemDto::fromJson(in);
  EXPECT_EQ(item.title, QStringLiteral("Phone"));
  EXPECT_EQ(item.status, OrderStatus::returnRequested);
  EXPECT_EQ(item.placedAt.toIso8601(), QStringLiteral("2024-03-05T10:20:30.123456Z"));
  // The child's time, "2024-03-05T10:20:30.000", carries neither Z nor an offset, so it is read as
  // local time, unlike the parent's.
  EXPECT_TRUE(item.children.at(0).placedAt.isLocal());
  EXPECT_EQ(item.paper, ReceiptPaper::value58);

  const Json out = item.toJson();
  // Comparing bytes also covers key order, the weight 2.0 beside the child's 1, the null inside
  // extra and the unlisted status SHIPPED_LATER. The child spells out its currency because a
  // missing one would be filled in and written, and the bytes would differ.
  EXPECT_EQ(out.dump(), in.dump());
  const SampleItemDto back = SampleItemDto::fromJson(out);
  EXPECT_EQ(back, item);
  EXPECT_EQ(qHash(back), qHash(item));
  // Both hashes are checked because QSet looks up with qHash and the standard containers with
  // std::hash.
  EXPECT_EQ(std::hash<SampleItemDto>()(back), std::hash<SampleItemDto>()(item));
  EXPECT_EQ(back.toJson().dump(), out.dump());
}

TEST(GeneratedModel, NullCountsAsMissing) {
  Json j = minimalItem();
  j["note"] = nullptr;
  j["reviewers"] = nullptr;
  const SampleItemDto item = SampleItemDto::fromJson(j);
  EXPECT_FALSE(item.note.has_value());
  EXPECT_FALSE(item.reviewers.has_value());
  // An empty optional is left out when written, not sent as null, so a null that was read does not
  // come back.
  EXPECT_FALSE(item.toJson().contains("note"));

  // One key of several kinds: plain text, a list of enums, a nested model and free-form JSON. Even
  // payload, which takes an array as well as an object, refuses a null at its top.
  for (const char* key : {"id", "display_title", "next", "by", "payload"}) {
    SCOPED_TRACE(key);
    Json missing = minimalItem();
    missing.erase(key);
    Json null = minimalItem();
    null[key] = nullptr;
    EXPECT_EQ(failingKey(missing), std::string("SampleItemDto.") + key);
    EXPECT_EQ(failingKey(null), std::string("SampleItemDto.") + key);
  }
}

TEST(GeneratedModel, EachKindRefusesAnotherJsonType) {
  // Each value is wrong in one way. A JSON 2.0 is refused for quantity although it is whole, since
  // the JSON type decides, and month 13 has the right type but is no date. A bad list element or
  // map value is reported under the field's key, without an index or inner key.
  const struct {
    const char* key;
    Json value;
  } cases[] = {
      {"display_title", 5},
      {"active", 1},
      {"active", "true"},
      {"quantity", 2.0},
      {"quantity", "2"},
      {"weight", "2"},
      {"price", 1250.0},
      {"status", 1},
      {"placedAt", "2024-13-01T00:00:00Z"},
      {"placedAt", 0},
      {"placedAtText", 7},
      {"by", "u1"},
      {"tags", "a"},
      {"tags", Json::array({"a", 1})},
      {"attributes", Json::object({{"ram", 8}})},
      {"counts", Json::object({{"x", 1.5}})},
      {"note", 3},
      {"availability", true},
      {"paper", "58"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    Json j = minimalItem();
    // Replaces the value, or adds it for keys such as note and paper that the minimal item lacks,
    // so optional fields are checked for type as well.
    j[c.key] = c.value;
    EXPECT_EQ(failingKey(j), std::string("SampleItemDto.") + c.key);
  }
}

TEST(GeneratedModel, ReadErrorsNameTheInnermostModelAndKey) {
  Json j = minimalItem();
  // The person lacks its name, so the error comes from the nested model and not from the key "by"
  // that holds it.
  j["by"] = Json::object({{"id", "u1"}});
  EXPECT_EQ(failingKey(j), "PersonRef.name");

  j = minimalItem();
  // The second entry is text, not an object, so there is no person to name a key of and the list's
  // own field takes the blame.
  j["reviewers"] = Json::array({Json::object({{"id", "u1"}, {"name", "Ann"}}), "u2"});
  EXPECT_EQ(failingKey(j), "SampleItemDto.reviewers");

  j = minimalItem();
  Json child = minimalItem();
  child.erase("quantity");
  j["children"] = Json::array({child});
  EXPECT_EQ(failingKey(j), "SampleItemDto.quantity");  // the inner record's own key, not "children"

  j = minimalItem();
  // Offsets count from zero: the date fills 0 to 9, T is 10, "10:20" fills 11 to 15, and the stray
  // x stands at 16, as the cause must say.
  j["placedAt"] = "2024-03-05T10:20x";
  try {
    SampleItemDto::fromJson(j);
    FAIL();
  } catch (const ModelReadError& e) {
    EXPECT_TRUE(e.cause().contains(QStringLiteral("offset 16"))) << e.cause().toStdString();
    // The error carries the whole object that failed to read. It equals the input here because the
    // minimal item has no access token to mask.
    EXPECT_EQ(e.json(), j);
  }
  // A top-level value that is not an object fails as a read error too, not as an exception of the
  // JSON library.
  EXPECT_THROW(SampleItemDto::fromJson(Json::array()), ModelReadError);
}

// A chain of `levels` nodes, built without recursion.
Json nodeChain(int levels) {
  // Starts with the one node n1, which is also the result for a count of 1. A count of 3 gives n1
  // holding n2 holding n3, whose list of children stays empty.
  Json root = Json::object({{"id", "n1"}, {"children", Json::array()}});
  Json* at = &root;
  for (int i = 2; i <= levels; ++i) {
    (*at)["children"].push_back(Json::object({{"id", "n" + std::to_string(i)}, {"children", Json::array()}}));
    // Steps into the node just added, so the next round nests below it instead of beside it. The
    // pointer is taken after the push, as growing an array may move its elements.
    at = &(*at)["children"][0];
  }
  return root;
}

TEST(GeneratedModel, ADepthLimitFailsADeeperTreeNamingTheNestingKey) {
  // Three levels is the deepest tree the model takes, so this read must succeed down to n3.
  const SampleNodeDto three = SampleNodeDto::fromJson(nodeChain(3));
  ASSERT_EQ(three.children.size(), 1u);
  EXPECT_EQ(three.children[0].children.at(0).id, QStringLiteral("n3"));
  // 4 is the first depth past the limit. At 10000 the reader has to stop at the limit too, with
  // the same error, instead of following the chain down.
  for (const int levels : {4, 10000}) {
    SCOPED_TRACE(levels);
    try {
      SampleNodeDto::fromJson(nodeChain(levels));
      // Unlike FAIL, this does not leave the test, so the shallow read below and the other depth
      // still run.
      ADD_FAILURE() << "read";
    } catch (const ModelReadError& e) {
      EXPECT_EQ(e.model(), QStringLiteral("SampleNodeDto"));
      EXPECT_EQ(e.key(), QStringLiteral("children"));
      EXPECT_EQ(e.cause(), QStringLiteral("nested deeper than 3 levels"));
      EXPECT_TRUE(e.json().is_null()) << "the deep value is not copied into the error";
    }
    // The count unwinds with the failure: a shallow tree reads again afterwards.
    EXPECT_EQ(SampleNodeDto::fromJson(nodeChain(3)), three);
  }
  // Levels count down the nesting field only, not other nested models.
  Json withParent = nodeChain(3);
  withParent["parent"] = Json::object({{"id", "p"}});
  EXPECT_EQ(SampleNodeDto::fromJson(withParent).parent->id, QStringLiteral("p"));
}

TEST(GeneratedModel, ErrorTextNeverShowsValues) {
  Json j = minimalItem();
  // A number where text is expected makes the secret field itself the one that fails, the case in
  // which quoting the bad value would leak it.
  j["accessToken"] = 12345678;
  try {
    SampleItemDto::fromJson(j);
    FAIL();
  } catch (const ModelReadError& e) {
    EXPECT_STREQ(e.what(), "ModelReadError(SampleItemDto.accessToken: expected text)");
    const std::string what = e.what();
    // Looks for the refused value and for values of neighbouring fields, so the message may name
    // the key and the expected kind but quote nothing from the record.
    for (const char* value : {"12345678", "Phone", "1250.00", "u1"}) EXPECT_EQ(what.find(value), std::string::npos);
  }
  // The object an error carries has its secrets masked, whichever key failed.
  j["accessToken"] = "TOKEN-VALUE";
  // The token is now valid text and another field fails, so masking cannot depend on which key the
  // read stopped at.
  j["active"] = "yes";
  try {
    SampleItemDto::fromJson(j);
    FAIL();
  } catch (const ModelReadError& e) {
    EXPECT_EQ(e.key(), QStringLiteral("active"));
    // The fallback is an empty string, so a token key dropped from the copy would fail here as
    // well: it has to stay, with its value masked.
    EXPECT_EQ(e.json().value("accessToken", ""), "***");
    EXPECT_EQ(e.json().value("active", ""), "yes") << "other values stay for the log";
    // Searches the whole written object, so the token would be found under any key or nested
    // value.
    EXPECT_EQ(e.json().dump().find("TOKEN-VALUE"), std::string::npos);
    EXPECT_EQ(std::string(e.what()).find("TOKEN-VALUE"), std::string::npos);
  }
}

TEST(GeneratedModel, NumbersKeepTheirKind) {
  Json j = minimalItem();
  j["weight"] = 2.0;
  const SampleItemDto real = SampleItemDto::fromJson(j);
  j["weight"] = 2;
  const SampleItemDto whole = SampleItemDto::fromJson(j);
  EXPECT_TRUE(real.weight.isReal());
  EXPECT_TRUE(whole.weight.isInteger());
  // The kind survives writing: 2.0 goes back with its fraction and 2 without, which the
  // byte-for-byte round trip needs.
  EXPECT_EQ(real.toJson()["weight"].dump(), "2.0");
  EXPECT_EQ(whole.toJson()["weight"].dump(), "2");
  EXPECT_EQ(real, whole);
  // Equality goes by numeric value, so 2.0 and 2 must hash alike too, or a hash container would
  // keep both as different items.
  EXPECT_EQ(qHash(real), qHash(whole));
  j["weight"] = 2.5;
  EXPECT_NE(SampleItemDto::fromJson(j), whole);
}

TEST(GeneratedModel, ListOrderMattersAndMapOrderDoesNot) {
  const SampleItemDto item = SampleItemDto::fromJson(itemJson());

  SampleItemDto swappedList = item;
  // Turns the tags from a, b into b, a and changes nothing else.
  std::swap(swappedList.tags[0], swappedList.tags[1]);
  EXPECT_NE(swappedList, item);

  Json j = itemJson();
  j["attributes"] = Json::parse(R"({"rom": "128GB", "ram": "8GB"})");
  // The keys change places and b turns from 1 into 1.0. Neither may matter: free-form JSON
  // compares objects without order and numbers by value.
  j["payload"] = Json::parse(R"({"a": [true, "x"], "b": 1.0})");
  const SampleItemDto swappedMaps = SampleItemDto::fromJson(j);
  EXPECT_EQ(swappedMaps, item);
  EXPECT_EQ(qHash(swappedMaps), qHash(item));
  // Written back in the order received.
  EXPECT_EQ(swappedMaps.toJson()["attributes"].dump(), R"({"rom":"128GB","ram":"8GB"})");

  // Only the order inside the array differs now, with b back at 1 and the reordered attributes
  // already shown to be equal, so the inequality can come from nowhere else.
  j["payload"] = Json::parse(R"({"a": ["x", true], "b": 1})");
  EXPECT_NE(SampleItemDto::fromJson(j), item);
  // The item and its copy with reordered maps are equal and fall together, while the one with
  // swapped tags stays apart: three inserted, two kept.
  QSet<SampleItemDto> set{item, swappedMaps, swappedList};
  EXPECT_EQ(set.size(), 2);
}

TEST(GeneratedModel, DefaultsFillMissingKeysAndUnknownKeysAreIgnored) {
  Json j = minimalItem();
  j["surprise"] = "ignored";
  const SampleItemDto item = SampleItemDto::fromJson(j);
  EXPECT_EQ(item.currency, QStringLiteral("BDT"));
  EXPECT_EQ(item.step, 1);
  const Json out = item.toJson();
  // A filled default is written out like a received value, so a record read without this key does
  // not come back as the same bytes.
  EXPECT_EQ(out["currency"], "BDT");
  EXPECT_FALSE(out.contains("surprise"));
  // The default belongs to the member itself, so a record made in code starts with it as well.
  EXPECT_EQ(SampleItemDto().currency, QStringLiteral("BDT"));
}

TEST(GeneratedModel, TextFormListsFieldsAndMasksSecrets) {
  EXPECT_EQ((PersonRef{.id = QStringLiteral("1"), .name = QStringLiteral("Ann")}).toString(),
            QStringLiteral("PersonRef(id: 1, name: Ann)"));
  EXPECT_EQ((EmployeeRef{.id = QStringLiteral("1"), .name = QStringLiteral("Ann"), .role = QStringLiteral("owner")})
                .toString(),
            QStringLiteral("EmployeeRef(id: 1, name: Ann, role: owner)"));

  const QString text = SampleItemDto::fromJson(itemJson()).toString();
  // The text uses the member's name, title, and not its JSON key display_title. A listed enum
  // value shows its JSON text, while SHIPPED_LATER shows only as the catch-all, without the text
  // it was read from.
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("SampleItemDto(id: i1, title: Phone, active: true, quantity: 3, "
                                     "weight: 2.0, price: 1250.00, status: RETURN_REQUESTED, "
                                     "next: [PENDING, NextStatus.$unknown], "
                                     "placedAt: 2024-03-05T10:20:30.123456Z, ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("tags: [a, b], attributes: {ram: 8GB, rom: 128GB}")));
  EXPECT_TRUE(text.contains(QStringLiteral("paper: 58")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("accessToken: ***)")));
  EXPECT_FALSE(text.contains(QStringLiteral("tok-secret")));
  // The text form shows an empty optional as null, although writing the record to JSON leaves the
  // key out.
  EXPECT_TRUE(SampleItemDto::fromJson(minimalItem()).toString().contains(QStringLiteral("note: null")));
}

TEST(GeneratedModel, CopyWithReplacesNamedFieldsOnly) {
  const SampleItemDto item = SampleItemDto::fromJson(itemJson());
  // Giving api::null clears note, which leaving it unnamed would not do: an unnamed field keeps
  // its value, as title and children show below.
  const SampleItemDto copy =
      item.copyWith({.status = OrderStatus::pending, .note = api::null, .availability = Availability::soldOut});
  EXPECT_EQ(copy.status, OrderStatus::pending);
  EXPECT_FALSE(copy.note.has_value());
  EXPECT_EQ(copy.availability, Availability::soldOut);
  EXPECT_EQ(copy.title, item.title);
  EXPECT_EQ(copy.children, item.children);
  EXPECT_EQ(item.copyWith({}), item);
  // An empty list counts as a given value and replaces the children. It is not taken for a field
  // left unnamed.
  EXPECT_EQ(item.copyWith({.children = std::vector<SampleItemDto>{}}).children.size(), 0u);
}

TEST(GeneratedModel, AModelWithoutFieldsIsAnEmptyObject) {
  const EmptyAckDto ack = EmptyAckDto::fromJson(Json::parse(R"({"ignored": 1})"));
  EXPECT_EQ(ack.toJson().dump(), "{}");
  EXPECT_EQ(ack.toString(), QStringLiteral("EmptyAckDto()"));
  EXPECT_EQ(ack.copyWith({}), ack);
  // With no key to read, the type of the value is still checked, so an array is refused.
  EXPECT_THROW(EmptyAckDto::fromJson(Json::array()), ModelReadError);
}

TEST(GeneratedEnum, ReadsWritesAndNamesMembers) {
  EXPECT_EQ(OrderStatus::fromJson(QStringLiteral("RETURN_REQUESTED")), OrderStatus::returnRequested);
  // One wrong word and lower case: a text that is not exactly a member's JSON text gives the
  // catch-all instead of a read error.
  EXPECT_EQ(OrderStatus::fromJson(QStringLiteral("returned_requested")), OrderStatus::Unknown);
  EXPECT_EQ(Availability::fromJson(QStringLiteral("sold out")).toJson(), "sold out");
  // The underscore only keeps the name clear of the C++ keyword; the JSON text is written without
  // it.
  EXPECT_EQ(Availability(Availability::delete_).toJson(), "delete");
  EXPECT_EQ(Availability(Availability::landingPage).toString(), QStringLiteral("landing_page"));
  // The index counts from zero, so ownFleet is the third member.
  EXPECT_EQ(OrderStatus(OrderStatus::ownFleet).index(), 2);

  EXPECT_EQ(OrderStatus::values().size(), 4u);
  EXPECT_EQ(OrderStatus::values().back(), OrderStatus::Unknown);
  // Leaves the catch-all out, for callers that list the real choices: 3 of the 4 values.
  const auto defined = OrderStatus::valuesDefined();
  EXPECT_EQ(defined.size(), 3u);
  EXPECT_EQ(std::count(defined.begin(), defined.end(), OrderStatus::Unknown), 0);

  auto label = [](OrderStatus s) {
    // The enum object can stand in a switch directly. With each member listed and no default, a
    // compiler that warns about unhandled enumerators can point here when one is added.
    switch (s) {
      case OrderStatus::pending:
        return "p";
      case OrderStatus::returnRequested:
        return "r";
      case OrderStatus::ownFleet:
        return "o";
      case OrderStatus::Unknown:
        return "?";
    }
    // Needed after the switch because C++ lets an enum hold a value outside its enumerators, in
    // which case no label would match.
    return "";
  };
  EXPECT_STREQ(label(OrderStatus::fromJson(QStringLiteral("OWN_FLEET"))), "o");
  EXPECT_STREQ(label(OrderStatus::fromJson(QStringLiteral("LOST"))), "?");
}

TEST(GeneratedEnum, MemberNamesMayDifferFromTheirJsonTexts) {
  struct Row {
    const char* name;
    SeoRobots robots;
    const char* json;
  };
  for (const Row& row : {Row{"comma", SeoRobots::undefined0, "index,follow"},
                         Row{"no index", SeoRobots::undefined1, "noindex,nofollow"}}) {
    SCOPED_TRACE(row.name);
    // The member names tell nothing of the text, so each row is checked in both directions: the
    // text must find the member, and the member must write that text.
    EXPECT_EQ(SeoRobots::fromJson(QString::fromUtf8(row.json)), row.robots);
    EXPECT_EQ(row.robots.toJson(), row.json);
    EXPECT_EQ(row.robots.toString(), QString::fromUtf8(row.json));
  }
  EXPECT_TRUE(SeoRobots::fromJson(QStringLiteral("index, follow")).isUnknown()) << "exact match only";
  EXPECT_EQ(SeasonPack::fromJson(QStringLiteral("eid-ul-fitr")), SeasonPack::eidUlFitr);
  // A C++ name can neither start with a digit nor hold a hyphen, so the text "11-11" has the
  // member value1111.
  EXPECT_EQ(SeasonPack(SeasonPack::value1111).toJson(), "11-11");
  EXPECT_EQ(SeasonPack(SeasonPack::gemini).toJson(), "gemini");
  EXPECT_TRUE(SeasonPack::fromJson(QStringLiteral("GEMINI")).isUnknown());
}

TEST(GeneratedEnum, TheCatchAllKeepsWhatItWasReadFrom) {
  const OrderStatus lost = OrderStatus::fromJson(QStringLiteral("LOST"));
  EXPECT_EQ(lost.toString(), QStringLiteral("OrderStatus.$unknown"));
  EXPECT_EQ(lost.toJson(), "LOST");
  EXPECT_EQ(*lost.unknownValue(), QStringLiteral("LOST"));
  EXPECT_EQ(lost, OrderStatus::fromJson(QStringLiteral("LOST")));
  // The kept text is part of the value: two unlisted statuses are equal only when they were read
  // from the same text.
  EXPECT_NE(lost, OrderStatus::fromJson(QStringLiteral("GONE")));
  // Two objects compare their kept text as well, and one made in code has none. Against the bare
  // enumerator, as in the tests that expect OrderStatus::Unknown, a value with kept text does
  // match.
  EXPECT_NE(lost, OrderStatus(OrderStatus::Unknown));
  EXPECT_NE(qHash(lost), qHash(OrderStatus::fromJson(QStringLiteral("GONE"))));

  Json j = itemJson();
  j["status"] = "LOST";
  // 76 is no listed paper width. It is kept as a number, so the record goes back as 76 and not as
  // "76".
  j["paper"] = 76;
  EXPECT_EQ(SampleItemDto::fromJson(j).toJson().dump(), j.dump());

  try {
    // A catch-all made in code was never read from anything, so there is no text to write, and
    // writing has to fail instead of inventing one.
    OrderStatus(OrderStatus::Unknown).toJson();
    FAIL();
  } catch (const std::logic_error& e) {
    const std::string what = e.what();
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    EXPECT_EQ(what.rfind("Cannot convert enum value with null JSON representation to String.", 0), 0u);
    EXPECT_NE(what.find("$unknown"), std::string::npos);
  }
  SampleItemDto item = SampleItemDto::fromJson(minimalItem());
  item.status = OrderStatus::Unknown;
  // The failure passes up through the record: one status that cannot be written stops the whole
  // object.
  EXPECT_THROW(item.toJson(), std::logic_error);
}

TEST(GeneratedEnum, NumericMembersMatchByValue) {
  // Numbers match by value and not by JSON type, so 58.0 finds the member written as 58.
  EXPECT_EQ(ReceiptPaper::fromJson(58.0), ReceiptPaper::value58);
  EXPECT_EQ(ReceiptPaper::fromJson(0), ReceiptPaper::value0);
  EXPECT_EQ(ReceiptPaper(ReceiptPaper::value80).toJson().dump(), "80");
  EXPECT_EQ(ReceiptPaper(ReceiptPaper::value80).toString(), QStringLiteral("80"));
  const ReceiptPaper odd = ReceiptPaper::fromJson(76.5);
  EXPECT_EQ(odd, ReceiptPaper::Unknown);
  // The unlisted number is kept with its fraction, not rounded to a whole one or moved to the
  // nearest member.
  EXPECT_EQ(odd.toJson().dump(), "76.5");
  EXPECT_EQ(odd.toString(), QStringLiteral("ReceiptPaper.$unknown"));
}

TEST(GeneratedEnum, WriteOnlyEnumsHaveNoCatchAll) {
  EXPECT_EQ(RefundTender::values().size(), 2u);
  // Without a catch-all there is nothing to leave out, so both lists are the same.
  EXPECT_EQ(RefundTender::valuesDefined(), RefundTender::values());
  EXPECT_EQ(RefundTender(RefundTender::bankTransfer).toJson(), "BANK_TRANSFER");
  // This enum shows its type and member name as text, where one that is also read, such as
  // ReceiptPaper, shows its JSON value.
  EXPECT_EQ(RefundTender(RefundTender::bankTransfer).toString(), QStringLiteral("RefundTender.bankTransfer"));
  EXPECT_EQ(PriceStep(PriceStep::ten).toJson().dump(), "10");
  // The same member twice leaves one entry, which needs std::hash and equality to agree.
  std::unordered_set<RefundTender> set{RefundTender::cash, RefundTender::cash};
  EXPECT_EQ(set.size(), 1u);
}

TEST(GeneratedEnum, AWriteOnlyEnumMayKeepACatchAllThatNeverWrites) {
  EXPECT_TRUE(Window().isUnknown()) << "made in code, the catch-all is the default";
  // Two real members and the catch-all, which the list of defined values below leaves out.
  EXPECT_EQ(Window::values().size(), 3u);
  EXPECT_EQ(Window::valuesDefined(), (std::vector<Window>{Window::value7, Window::value30}));
  EXPECT_EQ(Window(Window::value30).toJson().dump(), "30");
  EXPECT_EQ(Window(Window::value7).toString(), QStringLiteral("7")) << "the text form is the JSON value";
  EXPECT_EQ(Window(Window::Unknown).toString(), QStringLiteral("Window.$unknown"));
  EXPECT_THROW(Window(Window::Unknown).toJson(), std::logic_error);
}

TEST(GeneratedRequest, WritesConstantsMoneyAndExplicitNulls) {
  // Neither source nor method is set here, yet both appear in the JSON as constants. The device
  // name is set and must not appear, and step and when are unset and left out.
  SampleRequestDto request{
      .amount = "1250",
      .total = "1250.00",
      .subtotal = QStringLiteral("99.5"),
      .tender = RefundTender::cash,
      .deviceName = QStringLiteral("never-sent"),
      .locationId = api::null,
      .default_ = QStringLiteral("d"),
      .pin = QStringLiteral("1234"),
  };
  // The same kind of decimal text is written in different forms: amount as a real number, 1250.0,
  // total without a needless fraction, 1250, and subtotal as text with two decimals, "99.50".
  EXPECT_EQ(request.toJson().dump(),
            R"({"amount":1250.0,"total":1250,"subtotal":"99.50","tender":"CASH","source":"PHONE",)"
            R"("method":"CASH","locationId":null,"default":"d","pin":"1234"})");

  request.amount = "99.50";
  request.total = "99.50";
  // One decimal too many: the text is rounded when written, 2.345 to "2.35", while the member
  // keeps what was set.
  request.subtotal = QStringLiteral("2.345");
  request.step = PriceStep::ten;
  request.locationId = QStringLiteral("loc-1");
  // Resetting leaves the key out of the JSON, while the null given to locationId above was written
  // as null.
  request.default_.reset();
  request.when = *Instant::parseIso8601(u"2024-03-05T10:20:30Z");
  EXPECT_EQ(request.toJson().dump(),
            R"({"amount":99.5,"total":99.5,"subtotal":"2.35","tender":"CASH","step":10,"source":"PHONE",)"
            R"("method":"CASH","locationId":"loc-1","when":"2024-03-05T10:20:30.000Z","pin":"1234"})");

  // Back to not given, so the key disappears. The field thus has three states: left out, sent as
  // null, or sent with a value.
  request.locationId = {};
  EXPECT_FALSE(request.toJson().contains("locationId"));
  // The text form shows the members and not the JSON: subtotal is still unrounded, the device name
  // that is never sent appears, and an unset location reads null. The pin is masked.
  EXPECT_EQ(request.toString(),
            QStringLiteral("SampleRequestDto(amount: 99.50, total: 99.50, subtotal: 2.345, tender: RefundTender.cash, "
                           "step: PriceStep.ten, source: PHONE, method: RefundTender.cash, deviceName: never-sent, "
                           "locationId: null, default: null, when: 2024-03-05T10:20:30.000Z, pin: ***)"));

  // A comma is no decimal point. Setting the member does not check the text, so the mistake
  // surfaces only when the request is written.
  request.amount = "12,50";
  EXPECT_THROW(request.toJson(), std::invalid_argument);
}

TEST(GeneratedRequest, NeverSendsACatchAllNotEvenOneReadFromJson) {
  const auto parked = OrderStatus::fromJson(QStringLiteral("PARKED"));
  EXPECT_EQ(SampleMoveDto{.status = OrderStatus::pending}.toJson().dump(), R"({"status":"PENDING"})");
  // The unlisted value sits in a plain field, in a list behind a valid entry, and in an optional
  // number. The other fields are valid, so only the catch-all can cause the refusal.
  const SampleMoveDto refused[] = {
      {.status = parked},
      {.status = OrderStatus::pending,
       .next = std::vector<NextStatus>{NextStatus::ownFleet, NextStatus::fromJson("X")}},
      {.status = OrderStatus::pending, .paper = ReceiptPaper::fromJson(57)},
  };
  for (const auto& request : refused) {
    SCOPED_TRACE(request.toString().toStdString());
    EXPECT_THROW(request.toJson(), std::logic_error);
  }
  EXPECT_EQ(parked.toJson(), "PARKED");  // outside a request it still writes back what it read
}

TEST(GeneratedRequest, AReadRequestReadsItsFormButNeverSendsACatchAll) {
  const auto form = SampleFormDto::fromJson(Json::parse(R"({"paper": 80, "note": null, "pin": "1234"})"));
  EXPECT_EQ(form.status, OrderStatus::pending);  // the default fills the missing key
  EXPECT_EQ(form.paper, ReceiptPaper::value80);
  // The pin had a value in the JSON and is still empty after reading, so it is not written back
  // below either.
  EXPECT_FALSE(form.note || form.pin);
  EXPECT_EQ(form.toJson().dump(), R"({"status":"PENDING","paper":80})");
  EXPECT_THROW(SampleFormDto::fromJson(Json{{"note", 5}}), ModelReadError);
  const auto unlisted = SampleFormDto::fromJson(Json{{"status", "LOST"}});
  ASSERT_TRUE(unlisted.status.isUnknown());
  // Reading accepts the unlisted status and keeps it; the refusal comes only on writing, even
  // though the text LOST is known.
  EXPECT_THROW(unlisted.toJson(), std::logic_error);

  // Its lines are read forms too, under the same rules.
  const auto lined = SampleFormDto::fromJson(Json::parse(R"({"lines": [{"status": "OWN_FLEET"}]})"));
  ASSERT_TRUE(lined.lines.has_value());
  EXPECT_EQ(lined.toJson().dump(), R"({"status":"PENDING","lines":[{"status":"OWN_FLEET"}]})");
  // A line's status has no default, unlike the form's own, so an empty line fails, and the error
  // names the line's model.
  EXPECT_EQ(test::readFailure([] { SampleFormDto::fromJson(Json::parse(R"({"lines": [{}]})")); }),
            "SampleFormLineDto.status");
  EXPECT_THROW(SampleFormDto::fromJson(Json::parse(R"({"lines": [{"status": "LOST"}]})")).toJson(), std::logic_error);
}

TEST(GeneratedRequest, FieldsThatExcludeEachOtherNeverGoOutTogether) {
  // The cleared key goes out as null without being set, so even an empty reply is not an empty
  // object.
  EXPECT_EQ(SampleReplyDto{}.toJson().dump(), R"({"cleared":null})");
  EXPECT_EQ(SampleReplyDto{.text = "hi"}.toJson().dump(), R"({"text":"hi","cleared":null})");
  EXPECT_EQ(SampleReplyDto{.photoId = "m1"}.toJson().dump(), R"({"photoId":"m1","cleared":null})");
  try {
    // Each field is accepted alone above, so it is the pair that is refused, at writing and not
    // when the record is built.
    SampleReplyDto{.text = "hi", .photoId = "m1"}.toJson();
    FAIL() << "written";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "SampleReplyDto: text and photoId cannot both be sent");
  }
  EXPECT_EQ(SampleReplyDto{}.toString(), QStringLiteral("SampleReplyDto(text: null, photoId: null, cleared: null)"));
}

TEST(GeneratedRequest, EqualityCoversEveryMember) {
  const SampleRequestDto a{.amount = "10", .subtotal = QStringLiteral("1"), .pin = QStringLiteral("1")};
  SampleRequestDto b = a;
  EXPECT_EQ(a, b);
  b.amount = "10.00";
  EXPECT_EQ(a, b);  // decimal value, not text
  EXPECT_EQ(qHash(a), qHash(b));
  b.deviceName = QStringLiteral("t");
  EXPECT_NE(a, b);  // never written, still part of the record
  // Starts again from the original, so the location is the only difference in the last check.
  b = a;
  // An explicit null and a field left unset produce different JSON, so they must not compare
  // equal.
  b.locationId = api::null;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ivrelt::apigen_sample
