// The counter context as a value: its snapshot form read back, its derived members.
#include "features/pos/public/pos_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/api/generated/models/auth.h"
#include "core/api/model_read_error.h"
#include "features/pos/public/pos_context_controller.h"
#include "pos_fixtures.h"

namespace ivrelt {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Baseline that the tests below copy and change. One register is active and one is not, while
// store.facebook, store.slug and snapshotAt stay unset, so tests can tell a missing value from a
// filled one.
PosContext sampleContext() {
  PosContext c;
  c.tenantId = u("s-1");
  c.tenantName = u("Shop s-1");
  c.tenantSlug = u("shop-1");
  c.memberName = u("Rina Das");
  c.posOnly = true;
  c.permissions = {u("pos.sell"), u("shop.read")};
  c.settings = api::ShopSettingsDto::fromJson(test::settingsJson(12.5));
  c.store.name = u("Rina's");
  c.store.phone = u("0170");
  c.store.currency = u("BDT");
  c.registers = {api::PosRegisterDto::fromJson(test::registerJson("r-1")),
                 api::PosRegisterDto::fromJson(test::registerJson("r-2", false))};
  c.storefrontUrl = u("https://rina.example.com");
  return c;
}

const QDateTime kSaved(QDate(2026, 3, 5), QTime(14, 7, 9));

TEST(PosContextSnapshot, WritesEveryKeyInOrderAndReadsBackWithTheSavedTime) {
  const PosContext c = sampleContext();
  // The key check walks the JSON in its stored order. The expected list is not alphabetical, so it
  // also pins that Json keeps the order in which toJson wrote the keys.
  const Json json = c.toJson();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"tenantId", "tenantName", "tenantSlug", "memberName", "posOnly",
                                            "permissions", "settings", "store", "registers", "storefrontUrl"}));
  // Unset optionals are written as null and not left out, so the store block has the same five
  // keys whatever is filled in.
  EXPECT_EQ(json["store"].dump(), R"({"name":"Rina's","phone":"0170","currency":"BDT","facebook":null,"slug":null})");

  // The trip goes through text, not just the Json object, because a snapshot is kept as text. The
  // saved time is passed beside it: toJson writes no key for it, so comparing the two JSON forms
  // could not catch a lost time and snapshotAt needs its own check.
  const PosContext back = PosContext::fromJson(Json::parse(json.dump()), kSaved);
  EXPECT_EQ(back.toJson(), json);
  EXPECT_EQ(back.snapshotAt, kSaved);
  EXPECT_EQ(back.registers, c.registers);
  EXPECT_EQ(back.settings, c.settings);
  EXPECT_FALSE(back.store.facebook.has_value());

  // The optional storefront address has to survive in both directions: unset becomes null, and
  // null becomes unset again rather than an empty text.
  PosContext bare = c;
  bare.storefrontUrl.reset();
  EXPECT_TRUE(bare.toJson()["storefrontUrl"].is_null());
  EXPECT_FALSE(PosContext::fromJson(bare.toJson(), kSaved).storefrontUrl.has_value());
}

TEST(PosContextSnapshot, SettingsWithoutTheCustomerRuleReadItAsFalseAndAStoredValueWins) {
  struct Case {
    const char* name;
    bool remove;
    bool stored;
    bool want;
  };
  const Case cases[] = {
      {"written before the setting existed", true, false, false},
      {"stored true", false, true, true},
      {"stored false", false, false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The fixture sets requireSaleCustomer to true, so reading false after the key is erased can
    // only come from the default, not from a leftover value.
    Json json = sampleContext().toJson();
    if (row.remove) {
      json["settings"].erase("requireSaleCustomer");
    } else {
      json["settings"]["requireSaleCustomer"] = row.stored;
    }
    EXPECT_EQ(PosContext::fromJson(json, kSaved).settings.requireSaleCustomer, row.want);
  }
}

TEST(PosContextSnapshot, TheStoreBlockFillsItsDefaults) {
  // A null and an absent key are treated alike: the currency falls back to BDT, while optional
  // fields stay unset. Unlike the top-level keys of the context, nothing here is required.
  const TillStore nulls = TillStore::fromJson(Json::parse(R"({"name":null,"currency":null,"phone":null})"));
  EXPECT_EQ(nulls.name, u(""));
  EXPECT_EQ(nulls.currency, u("BDT"));
  EXPECT_FALSE(nulls.phone.has_value());
  const TillStore empty = TillStore::fromJson(Json::object());
  EXPECT_EQ(empty.currency, u("BDT"));
  EXPECT_FALSE(empty.slug.has_value());
  const TillStore full = TillStore::fromJson(Json::parse(R"({"name":"A","currency":"USD","facebook":"f","slug":"s"})"));
  EXPECT_EQ(full.currency, u("USD"));
  EXPECT_EQ(full.facebook, u("f"));
  EXPECT_EQ(full.slug, u("s"));
}

// Each row spoils one key of a good snapshot and expects the error to carry that key's name.
// Defaults are for the store block and the customer rule; for the keys listed here a missing or
// wrongly typed value must fail the whole read.
TEST(PosContextSnapshot, ADamagedSnapshotFailsNamingTheKey) {
  struct Case {
    const char* name;
    const char* key;
    Json value;  // null: the key is removed
  };
  const std::vector<Case> cases = {
      {"no shop id", "tenantId", nullptr},
      {"shop name a number", "tenantName", 5},
      {"no slug", "tenantSlug", nullptr},
      {"member name a list", "memberName", Json::array()},
      {"counter-only flag a text", "posOnly", "yes"},
      {"permissions an object", "permissions", Json::object()},
      {"a permission not a text", "permissions", Json::array({"pos.sell", 3})},
      {"settings a list", "settings", Json::array()},
      {"settings lacking a required key", "receiptLogo", nullptr},
      {"no store block", "store", nullptr},
      {"registers an object", "registers", Json::object()},
      {"a register without an id", "id", nullptr},
      {"storefront a number", "storefrontUrl", 7},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Json json = sampleContext().toJson();
    // These two keys sit inside settings and inside the first register, so they cannot be erased
    // at the top level. The error names the inner key alone: a register without its id reports
    // "id", not "registers".
    if (std::string(row.key) == "receiptLogo") {
      json["settings"].erase("receiptLogo");
    } else if (std::string(row.key) == "id") {
      json["registers"][0].erase("id");
    } else if (row.value.is_null()) {
      json.erase(row.key);
    } else {
      json[row.key] = row.value;
    }
    // A plain EXPECT_THROW would check the type only; catching the error by hand gives access to
    // its key. ADD_FAILURE records the miss without throwing, so the remaining rows still run.
    try {
      (void)PosContext::fromJson(json, kSaved);
      ADD_FAILURE() << "read a damaged snapshot";
    } catch (const api::ModelReadError& e) {
      EXPECT_EQ(e.key(), u(row.key));
    }
  }
  // A snapshot that is not an object at all has no key to blame, so only the error type is
  // checked.
  EXPECT_THROW((void)PosContext::fromJson(Json::array(), kSaved), api::ModelReadError);
}

TEST(PosContextMembers, ReceiptQrPrefersAFacebookLinkWithItsSchemeThenASecureStorefront) {
  struct Case {
    const char* name;
    std::optional<QString> facebook;
    std::optional<QString> storefront;
    std::optional<ReceiptQr> want;
  };
  const ReceiptQr facebook{u("receipt.qrFacebook"), u("https://fb.com/x")};
  const ReceiptQr shop{u("receipt.qrShop"), u("https://x.shop")};
  const std::vector<Case> cases = {
      {"facebook with https", u("https://fb.com/x"), u("https://x.shop"), facebook},
      {"facebook with plain http", u("http://fb.com/x"), std::nullopt,
       ReceiptQr{u("receipt.qrFacebook"), u("http://fb.com/x")}},
      {"facebook without a scheme falls through", u("fb.com/x"), u("https://x.shop"), shop},
      {"facebook scheme in capitals falls through", u("HTTPS://fb.com/x"), u("https://x.shop"), shop},
      {"storefront with plain http gives none", std::nullopt, u("http://x.shop"), std::nullopt},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    PosContext c = sampleContext();
    c.store.facebook = row.facebook;
    c.storefrontUrl = row.storefront;
    EXPECT_EQ(c.receiptQr(), row.want);
  }
}

// JsonNumber can hold an integer or a real, so both kinds are tried at each end. Converting an
// out-of-range real to int is undefined in C++, so the limits must apply before the conversion:
// 12.9 gives 12, 1e300 gives the largest int, and both NaN and -3.7 give 0.
TEST(PosContextMembers, DiscountCapDropsTheFractionAndStaysAWholePercent) {
  struct Case {
    const char* name;
    api::JsonNumber cap;
    int want;
  };
  const Case cases[] = {
      {"fraction dropped", api::JsonNumber(12.9), 12},
      {"whole", api::JsonNumber(15), 15},
      {"huge real", api::JsonNumber(1e300), std::numeric_limits<int>::max()},
      {"huge integer", api::JsonNumber(9'000'000'000'000LL), std::numeric_limits<int>::max()},
      {"infinite", api::JsonNumber(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max()},
      {"not a number", api::JsonNumber(std::nan("")), 0},
      // Below zero every bill, even one without a discount, would count as over the cap.
      {"negative real", api::JsonNumber(-3.7), 0},
      {"negative integer", api::JsonNumber(-5), 0},
      {"huge negative", api::JsonNumber(-1e300), 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    PosContext c = sampleContext();
    c.settings.cashierDiscountCap = row.cap;
    EXPECT_EQ(c.discountCap(), row.want);
  }
}

TEST(PosContextMembers, PermissionsRegistersAndTheRegisterCopy) {
  PosContext c = sampleContext();
  // The second "pos.sell" is dropped and the rest keep their first-seen order and their letter
  // case. That leaves "POS.REFUND" in the list without granting the refund right.
  c.permissions = permissionSet({u("pos.sell"), u("shop.manage"), u("pos.sell"), u("POS.REFUND")});
  EXPECT_EQ(c.permissions, (QStringList{u("pos.sell"), u("shop.manage"), u("POS.REFUND")}));
  EXPECT_TRUE(c.canSell());
  EXPECT_TRUE(c.isManager());
  EXPECT_FALSE(c.canRefund()) << "keys are compared exactly";
  // A permission is matched whole: holding "pos.sell" does not grant its prefix "pos".
  EXPECT_FALSE(c.can(u("pos")));

  // The sample's r-2 is inactive, so one register remains. The size is asserted first because
  // front() on an empty vector is undefined.
  ASSERT_EQ(c.activeRegisters().size(), 1u);
  EXPECT_EQ(c.activeRegisters().front().id, u("r-1"));

  c.snapshotAt = kSaved;
  const PosContext copy = c.withRegisters({api::PosRegisterDto::fromJson(test::registerJson("r-9"))});
  ASSERT_EQ(copy.registers.size(), 1u);
  EXPECT_EQ(copy.registers.front().id, u("r-9"));
  // The copy swaps the registers only. The saved time must come along, or a context started from a
  // snapshot would lose its offline mark after a register change.
  EXPECT_EQ(copy.snapshotAt, kSaved);
  EXPECT_EQ(copy.toJson()["settings"], c.toJson()["settings"]);
}

// Blank counts as missing at each step: " " and "" as names lead to the e-mail, and an empty
// e-mail leads to the phone. Names are joined without a stray blank when one is absent, and with
// nothing filled in the result is empty, not an error.
TEST(PosContextMembers, TheMemberIsNamedByNameThenEmailThenPhone) {
  struct Case {
    const char* name;
    std::optional<QString> first, last, email, phone;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"first and last", u("Rina"), u("Das"), u("r@x"), u("017"), "Rina Das"},
      {"first only, no trailing blank", u("Rina"), std::nullopt, u("r@x"), std::nullopt, "Rina"},
      {"last only", std::nullopt, u("Das"), std::nullopt, std::nullopt, "Das"},
      {"blank names fall to the e-mail", u(" "), u(""), u("r@x"), u("017"), "r@x"},
      {"phone when there is nothing else", std::nullopt, std::nullopt, std::nullopt, u("017"), "017"},
      {"an empty e-mail falls to the phone", std::nullopt, std::nullopt, u(""), u("017"), "017"},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    api::AuthenticatedUserDto user;
    user.firstName = row.first;
    user.lastName = row.last;
    user.email = row.email;
    user.phone = row.phone;
    EXPECT_EQ(memberNameOf(user), u(row.want));
  }
}

}  // namespace
}  // namespace ivrelt
