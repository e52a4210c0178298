// The customer dialog's rules by table: what counts as a phone or an e-mail, when two contacts
// are the same customer, which search answer counts, what Enter does and the editor's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/json.h"
#include "features/sell/model/customer_dialog_model.h"

namespace ivrelt {
namespace {

// Goes through fromJson, as an answer from the service would. What extra holds replaces the
// defaults, so a dueBalance of -5 overrides the 0, and a name, phone or e-mail not given stays
// out, which is how the tests get customers lacking a contact.
api::CounterCustomerDto customerOf(const std::string& id, Json extra = Json::object()) {
  Json j{{"id", id}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 1}};
  for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  return api::CounterCustomerDto::fromJson(j);
}

// The ids run from c0 upwards, so a test can tell not just how many customers were kept but which
// ones.
std::vector<api::CounterCustomerDto> customersNumbered(int n) {
  std::vector<api::CounterCustomerDto> out;
  for (int i = 0; i < n; ++i)
    out.push_back(customerOf("c" + std::to_string(i), Json{{"name", "Rina " + std::to_string(i)}}));
  return out;
}

// Both questions are put to every text, so each row also shows that a phone is not taken for an
// e-mail or the other way round.
TEST(CustomerText, PhoneLikeAndEmailLike) {
  struct Case {
    const char* name;
    const char* text;
    bool phone;
    bool email;
  };
  // A phone needs 6 to 20 digits, both ends included, and Bengali digits count like ASCII ones.
  // Blanks and one leading plus are allowed and not counted: +880 1712 345678 has 13 digits. An
  // e-mail needs exactly one at sign, something before it, a dot after it and no blank inside.
  const Case cases[] = {
      {"a local mobile number", "01712345678", true, false},
      {"with a plus and blanks", "+880 1712 345678", true, false},
      {"Bengali digits", "০১৭১২৩৪৫৬৭৮", true, false},
      {"blanks around are trimmed", "  01712345678  ", true, false},
      {"six digits is the least", "123456", true, false},
      {"five digits is too few", "12345", false, false},
      {"twenty digits is the most", "12345678901234567890", true, false},
      {"twenty-one is too many", "123456789012345678901", false, false},
      {"a hyphen is not a phone", "017-1234-5678", false, false},
      {"a plus in the middle", "0171+2345678", false, false},
      {"two pluses", "++01712345", false, false},
      {"a plain e-mail", "rina@shop.com", false, true},
      {"capitals are e-mail-like too", "Rina@Shop.COM", false, true},
      {"two dots after the at", "rina@mail.shop.com", false, true},
      {"no dot after the at", "rina@shop", false, false},
      {"nothing before the at", "@shop.com", false, false},
      {"two ats", "rina@@shop.com", false, false},
      {"a blank inside", "rina khatun@shop.com", false, false},
      {"a name", "Rina Khatun", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(customerPhoneLike(QString::fromUtf8(c.text)), c.phone);
    EXPECT_EQ(customerEmailLike(QString::fromUtf8(c.text)), c.email);
  }
}

// The text decides which contact is compared: an e-mail is held against the customer's e-mail,
// anything else against the phone. A contact the customer lacks matches nothing.
TEST(CustomerText, SameKeyComparesEmailsWithoutCaseAndPhonesWithoutBlanks) {
  struct Case {
    const char* name;
    Json customer;
    const char* text;
    bool same;
  };
  // Blanks are dropped on both sides and Bengali digits become ASCII, so 0171 2345 678 equals
  // 01712345678. Country prefixes are not worked out: +8801712345678 is another key, and such a
  // customer can be added a second time.
  const Case cases[] = {
      {"blanks differ only", Json{{"phone", "01712 345 678"}}, "01712345678", true},
      {"the query has the blanks", Json{{"phone", "01712345678"}}, "0171 2345 678", true},
      {"Bengali digits in the query", Json{{"phone", "01712345678"}}, "০১৭১২৩৪৫৬৭৮", true},
      {"a country prefix is another key", Json{{"phone", "01712345678"}}, "+8801712345678", false},
      {"e-mails without case", Json{{"email", "Rina@Shop.com"}}, "rina@SHOP.com", true},
      {"another e-mail", Json{{"email", "rina@shop.com"}}, "rima@shop.com", false},
      {"an e-mail query never matches a phone", Json{{"phone", "01712345678"}}, "rina@shop.com", false},
      {"a customer without a phone", Json{{"name", "Rina"}}, "01712345678", false},
      {"a name is compared as digits", Json{{"phone", "01712345678"}}, "Rina", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(customerSameKey(customerOf("c1", c.customer), QString::fromUtf8(c.text)), c.same);
  }
}

// Two ways into the form: customerFromText keys the customer by what was typed and leaves one more
// contact to ask for, while blankCustomerFrom sets manual, so that both contacts are asked for.
// Both sort the text into phone, e-mail or name in the same manner.
TEST(CustomerText, TypedTextBecomesATypedInCustomer) {
  struct Case {
    const char* name;
    bool blank;  // "Add new customer" rather than the add row or Enter
    const char* text;
    const char* phone;
    const char* email;
    const char* customerName;
    // True for a typed name as well as for an e-mail, as in both cases the phone is the contact
    // still to be asked for. The blank form leaves it false and relies on manual.
    bool byEmail;
    bool manual;
  };
  // Cleaning differs by kind: an e-mail is trimmed and lower-cased, and a phone gets ASCII digits
  // but keeps its inner blanks, so 01712 345678 stays as typed. Those blanks do no harm later,
  // since customerSameKey ignores them.
  const Case cases[] = {
      {"an e-mail, lower-cased; a phone is asked for", false, " Rina@Shop.COM ", "", "rina@shop.com", "", true, false},
      {"a phone; an e-mail is asked for", false, "01712 345678", "01712 345678", "", "", false, false},
      {"a phone in Bengali digits is kept in ASCII", false, "০১৭১২৩৪৫৬৭৮", "01712345678", "", "", false, false},
      {"a name; a phone is asked for", false, "Rina Khatun", "", "", "Rina Khatun", true, false},
      {"blank from nothing: all empty, both asked", true, "", "", "", "", false, true},
      {"blank from a phone", true, "01712345678", "01712345678", "", "", false, true},
      {"blank from an e-mail", true, "Rina@Shop.com", "", "rina@shop.com", "", false, true},
      {"blank from a name", true, "Rina", "", "", "Rina", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUtf8(c.text);
    const NewCustomer got = c.blank ? blankCustomerFrom(text) : customerFromText(text);
    EXPECT_EQ(got.phone.toStdString(), c.phone);
    EXPECT_EQ(got.email.toStdString(), c.email);
    EXPECT_EQ(got.name.toStdString(), c.customerName);
    EXPECT_EQ(got.byEmail, c.byEmail);
    EXPECT_EQ(got.manual, c.manual);
  }
}

// begin() hands out a mark for each search, and answered() and ended() go by it. Answers may come
// back in any order, so the mark, not the time of arrival, decides what is listed. The steps share
// one CustomerSearch, so each check depends on those before it.
TEST(CustomerSearchState, OnlyTheNewestSearchCountsAndShowsFiveAtMost) {
  CustomerSearch search;
  EXPECT_TRUE(search.loading()) << "the recent customers are not loaded yet";
  search.setRecent(customersNumbered(2));
  EXPECT_FALSE(search.loading());
  EXPECT_EQ(search.list().size(), 2u);

  EXPECT_EQ(search.queryChanged(QStringLiteral("ri")), std::nullopt) << "two characters send nothing";
  EXPECT_FALSE(search.searchMode());
  EXPECT_EQ(search.list().size(), 2u) << "the recent list stays";
  // Three characters are enough, counted after trimming, and the trimmed text is what should be
  // sent. With two, the result is empty and no search should begin.
  EXPECT_EQ(search.queryChanged(QStringLiteral(" rin ")), QStringLiteral("rin"));
  EXPECT_TRUE(search.searchMode());

  // The second begin() makes the first mark stale, though neither search has come back yet.
  const auto first = search.begin();
  const auto second = search.begin();
  EXPECT_TRUE(search.loading()) << "searching with nothing listed";
  EXPECT_FALSE(search.answered(first, customersNumbered(1))) << "an older answer is dropped";
  search.ended(first);
  EXPECT_TRUE(search.searching()) << "only the newest search clears the flag";
  // Eight customers come in and the first five are listed, c0 to c4, in the order the service gave
  // them.
  EXPECT_TRUE(search.answered(second, customersNumbered(8)));
  EXPECT_EQ(search.list().size(), 5u);
  EXPECT_EQ(search.list().back().id.toStdString(), "c4");
  EXPECT_FALSE(search.loading()) << "results are listed while the flag is still set";
  search.ended(second);
  EXPECT_FALSE(search.searching());

  // A failed search: the results keep what they held.
  const auto third = search.begin();
  search.ended(third);
  EXPECT_EQ(search.list().size(), 5u);

  EXPECT_EQ(search.queryChanged(QStringLiteral("ri")), std::nullopt);
  EXPECT_TRUE(search.results().empty()) << "a short query empties the results";
  EXPECT_EQ(search.list().size(), 2u);

  // A search still on its way when the query went short, or when a customer was set, fills
  // nothing when it comes back.
  search.queryChanged(QStringLiteral("rina"));
  const auto late = search.begin();
  search.queryChanged(QStringLiteral("ri"));
  // Going short clears the flag by itself. The search under way is no longer the newest, so its
  // own ended() could not do it.
  EXPECT_FALSE(search.searching());
  EXPECT_FALSE(search.answered(late, customersNumbered(3)));
  search.queryChanged(QStringLiteral("rina"));
  const auto beforePick = search.begin();
  search.clear();
  EXPECT_FALSE(search.answered(beforePick, customersNumbered(3)));
  EXPECT_TRUE(search.results().empty());
}

// Offering to add and pressing Enter are separate decisions and may differ. Each row sets up the
// query and its results, then asks for both.
TEST(CustomerSearchState, AddOfferAndEnter) {
  using Kind = CustomerSubmit::Kind;
  struct Case {
    const char* name;
    const char* query;
    std::vector<api::CounterCustomerDto> results;
    // When true, ended() is not called, so the flag stays up although the answer is already in.
    bool searching;
    bool offer;
    Kind enter;
    const char* picked;  // the id Enter picks, or the text it adds
  };
  // In the rows with two phone customers other is listed before spaced, so picking spaced shows
  // that Enter goes by the matching phone and not by the first row.
  const api::CounterCustomerDto spaced = customerOf("spaced", Json{{"phone", "01712 345678"}, {"name", "Rina"}});
  const api::CounterCustomerDto other = customerOf("other", Json{{"phone", "01999999999"}, {"name", "Mita"}});
  const api::CounterCustomerDto mailed = customerOf("mailed", Json{{"email", "rina@shop.com"}});
  // Enter first looks for the same key, then for a single result, then for something to add. So
  // +8801712345678 is added when two customers are listed and none matches, but with spaced as the
  // one result Enter picks that customer, while the add row is still offered. A name is added just
  // when the list is empty and no search is running, since the person may yet turn up; a phone or
  // e-mail does not wait.
  const Case cases[] = {
      {"a phone equal but for blanks: no offer, Enter picks it",
       "01712345678",
       {other, spaced},
       false,
       false,
       Kind::pick,
       "spaced"},
      {"a phone with a country prefix: offered below, Enter adds it",
       "+8801712345678",
       {other, spaced},
       false,
       true,
       Kind::addNew,
       "+8801712345678"},
      {"one result is picked whatever its phone", "+8801712345678", {spaced}, false, true, Kind::pick, "spaced"},
      {"an e-mail of another case is the same key",
       "Rina@Shop.com",
       {mailed, other},
       false,
       false,
       Kind::pick,
       "mailed"},
      {"a new e-mail is offered and added", "new@shop.com", {mailed, other}, false, true, Kind::addNew, "new@shop.com"},
      {"a name with results: no offer, Enter does nothing", "Rin", {spaced, other}, false, false, Kind::nothing, ""},
      {"a name without results: offered, Enter adds the name",
       "Rina Khatun",
       {},
       false,
       true,
       Kind::addNew,
       "Rina Khatun"},
      {"the same while a search runs: no offer, Enter does nothing", "Rina Khatun", {}, true, false, Kind::nothing, ""},
      {"a phone while searching is added by Enter all the same",
       "01712345678",
       {},
       true,
       false,
       Kind::addNew,
       "01712345678"},
      {"two characters: nothing", "Ri", {}, false, false, Kind::nothing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomerSearch search;
    // An empty recent list still counts as loaded, and it cannot add rows that would be mistaken
    // for results.
    search.setRecent({});
    const std::optional<QString> text = search.queryChanged(QString::fromUtf8(c.query));
    // Two characters give no text to search for, so that row skips the search and tests the state
    // as the query left it.
    if (text) {
      const auto request = search.begin();
      search.answered(request, c.results);
      if (!c.searching) search.ended(request);
    }
    EXPECT_EQ(search.addOffer(), c.offer);
    const CustomerSubmit enter = search.submit();
    EXPECT_EQ(enter.kind, c.enter);
    if (c.enter == Kind::pick) {
      EXPECT_EQ(enter.pick->id.toStdString(), c.picked);
    }
    if (c.enter == Kind::addNew) {
      EXPECT_EQ(enter.text.toStdString(), c.picked);
    }
  }
}

// The customer tells which fields the form shows, and the three strings are what stands in them
// now. The checks go by the strings, so a good phone stored in the customer does not excuse a bad
// one in the field.
TEST(CustomerEditor, ChecksOfTheTypedInCustomer) {
  // One customer for each way into the form. byPhone and blank leave byEmail false, so their
  // e-mail is checked; byEmail is the one whose e-mail is already settled.
  NewCustomer byPhone;
  byPhone.phone = QStringLiteral("01712345678");
  NewCustomer byEmail;
  byEmail.email = QStringLiteral("rina@shop.com");
  byEmail.byEmail = true;
  NewCustomer blank;
  blank.manual = true;
  struct Case {
    const char* name;
    NewCustomer customer;
    const char* customerName;
    const char* phone;
    const char* email;
    bool nameMissing;
    bool phoneBad;
    bool emailBad;
  };
  // The name is the one thing required, and blanks do not make a name. Contacts may be left empty
  // but must be well formed once filled in: 017-12345678 is refused for its hyphen, as in the
  // phone table above.
  const Case cases[] = {
      {"all good", blank, "Rina", "01712345678", "rina@shop.com", false, false, false},
      {"a blank name is missing", blank, "   ", "", "", true, false, false},
      {"empty contacts are accepted", blank, "Rina", "", "", false, false, false},
      {"a hyphen makes the phone bad", blank, "Rina", "017-12345678", "", false, true, false},
      {"a Bengali number is a phone", blank, "Rina", "০১৭১২৩৪৫৬৭৮", "", false, false, false},
      {"a bad e-mail with both fields shown", blank, "Rina", "", "rina@", false, false, true},
      {"a bad e-mail of a phone customer", byPhone, "Rina", "01712345678", "rina@", false, false, true},
      {"keyed by e-mail: no e-mail field, never bad", byEmail, "Rina", "", "not an e-mail", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CustomerChecks checks = customerChecks(c.customer, QString::fromUtf8(c.customerName),
                                                 QString::fromUtf8(c.phone), QString::fromUtf8(c.email));
    EXPECT_EQ(checks.nameMissing, c.nameMissing);
    EXPECT_EQ(checks.phoneBad, c.phoneBad);
    EXPECT_EQ(checks.emailBad, c.emailBad);
    // ok() must agree with the three flags in every row, so a new check has to be counted there
    // too.
    EXPECT_EQ(checks.ok(), !c.nameMissing && !c.phoneBad && !c.emailBad);
  }
  EXPECT_FALSE(customerChecks(std::nullopt, QStringLiteral("Rina"), {}, QStringLiteral("bad")).emailBad)
      << "no typed-in customer, no e-mail check";
}

// Only the ends are trimmed: the blank inside the number stays, and the digits turn to ASCII. This
// gives the same form as customerFromText, so a contact reads the same on the bill whether it came
// from the search box or the editor.
TEST(CustomerEditor, FieldChangesReachTheBillCleaned) {
  EXPECT_EQ(customerPhoneInput(QStringLiteral(" ০১৭১২ ৩৪৫৬৭৮ ")), QStringLiteral("01712 345678"));
  EXPECT_EQ(customerEmailInput(QStringLiteral(" Rina@Shop.COM ")), QStringLiteral("rina@shop.com"));
}

// Covers the row in the list and the card on the bill, first for a customer the service knows,
// then for one typed in.
TEST(CustomerView, RowsAndTheCardOfTheBillsCustomer) {
  const api::CounterCustomerDto owing = customerOf(
      "c1", Json{{"name", "Rahima"}, {"phone", "01712345678"}, {"email", "r@shop.com"}, {"dueBalance", "1250.50"}});
  const CustomerLine row = customerLine(owing);
  EXPECT_EQ(row.title, QStringLiteral("Rahima"));
  EXPECT_EQ(row.subtitle, QStringLiteral("01712345678 · r@shop.com"));
  // The amount is there just when the customer owes something: 1250.50 is shown, while a balance
  // of 0 or of -5 gives no amount at all.
  EXPECT_EQ(row.owes, Decimal::parse("1250.50"));
  const CustomerLine mailOnly = customerLine(customerOf("c2", Json{{"email", "m@shop.com"}, {"name", ""}}));
  EXPECT_EQ(mailOnly.title, QStringLiteral("m@shop.com")) << "an empty name falls back";
  EXPECT_EQ(mailOnly.subtitle, QStringLiteral("m@shop.com"));
  EXPECT_EQ(mailOnly.owes, std::nullopt);
  EXPECT_EQ(customerLine(customerOf("c3", Json{{"dueBalance", "-5"}})).owes, std::nullopt) << "a credit owes nothing";

  // An empty cart has no card, which is why the later lines may open the optional once a customer
  // has been set.
  CartState cart;
  EXPECT_FALSE(customerCard(cart).has_value());
  cart.customer = owing;
  const CustomerCard picked = *customerCard(cart);
  EXPECT_EQ(picked.heading, QStringLiteral("Rahima"));
  EXPECT_EQ(picked.owes, Decimal::parse("1250.50"));
  EXPECT_FALSE(picked.typedIn);
  // Without a name the card is headed by the phone, so it still says whose bill this is.
  cart.customer = customerOf("c4", Json{{"phone", "01812345678"}});
  EXPECT_EQ(customerCard(cart)->heading, QStringLiteral("01812345678"));

  struct Case {
    const char* name;
    bool byEmail;
    bool manual;
    bool phone;
    bool email;
  };
  // The card shows the field for the contact that is still wanted: byEmail asks for the phone, its
  // absence for the e-mail, and manual for both. Compare the byEmail and manual values that typed
  // text gets in the table further up.
  const Case cases[] = {
      {"keyed by phone asks for an e-mail", false, false, false, true},
      {"keyed by e-mail or name asks for a phone", true, false, true, false},
      {"a blank form asks for both", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartState typed;
    NewCustomer customer;
    customer.byEmail = c.byEmail;
    customer.manual = c.manual;
    typed.newCustomer = customer;
    const CustomerCard card = *customerCard(typed);
    EXPECT_TRUE(card.typedIn);
    // The heading stays empty rather than holding a fixed text, which leaves the wording, and its
    // language, to whoever draws the card.
    EXPECT_EQ(card.heading, std::nullopt) << "no name yet: \"New customer\"";
    EXPECT_EQ(card.owes, std::nullopt);
    EXPECT_EQ(card.showPhone, c.phone);
    EXPECT_EQ(card.showEmail, c.email);
  }
}

}  // namespace
}  // namespace ivrelt
