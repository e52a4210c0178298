// The customers page's and the pane's rules without a screen: labels, the figures strip, the
// list row, the summary, the export's name, the contact card, the links it opens and the rows
// of the message history.
#include <gtest/gtest.h>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "customers_fixtures.h"
#include "features/customers/model/customers_view.h"

namespace ivrelt {
namespace {

const PosStrings kViewEnglish(QStringLiteral("en"));

// Decodes as UTF-8 because the expected texts hold Bengali letters, dashes and middle dots, which
// a Latin-1 conversion would garble.
QString viewQ(const char* text) { return QString::fromUtf8(text); }

TEST(CustomersViewTest, RepeatRateRoundsHalvesAwayFromZero) {
  struct Case {
    double rate;
    int want;
  };
  // 0.125 is 12.5 percent and must give 13, where rounding halves to even would give 12. 0.344 is
  // 34.4 and goes down to 34, and 0.005 is exactly half a percent and goes up to 1.
  for (const Case& c : {Case{0.125, 13}, Case{0.344, 34}, Case{1.0, 100}, Case{0.0, 0}, Case{0.005, 1}}) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(repeatRatePercent(c.rate), c.want);
  }
}

TEST(CustomersViewTest, TheFiguresStripWithAndWithoutStatistics) {
  // A null pointer stands for statistics that are not there: the strip keeps its four cards, so
  // the layout does not jump, and each value is a dash.
  const std::vector<ListStat> none = customerStatCards(kViewEnglish, nullptr);
  // An assertion, not an expectation, because the indexing below would read past the end of a
  // shorter list.
  ASSERT_EQ(none.size(), 4u);
  for (const ListStat& card : none) EXPECT_EQ(card.value, viewQ("—"));
  EXPECT_EQ(none[0].hint, viewQ("30 days"));
  // The third card's hint is worked out from the statistics, so without them there is none, while
  // the first card's fixed period stays.
  EXPECT_EQ(none[2].hint, std::nullopt);

  const api::CustomerStatsDto stats = api::CustomerStatsDto::fromJson(test::customerStatsJson());
  const std::vector<ListStat> cards = customerStatCards(kViewEnglish, &stats);
  EXPECT_EQ(cards[0].label, viewQ("New customers"));
  EXPECT_EQ(cards[0].value, viewQ("12"));
  EXPECT_EQ(cards[1].label, viewQ("Ordered"));
  EXPECT_EQ(cards[1].value, viewQ("40"));
  EXPECT_EQ(cards[2].value, viewQ("9"));
  EXPECT_EQ(cards[2].hint, viewQ("13% came back"));
  EXPECT_EQ(cards[3].value, money(QStringLiteral("2450.00"), u"BDT"));
  EXPECT_EQ(cards[3].hint, viewQ("Lifetime, per customer who ordered"));
}

// The widths asserted here fit a gap of 14 between cards. Four cards of 180 need 4 * 180 + 3 * 14
// = 762, so 762 still holds four and 761 drops to three. At 1318 the four share the rest: (1318 -
// 42) / 4 = 319. Below four columns the cards stay at 180 and do not stretch: 400 holds two, which
// need 374, and 300 holds one.
TEST(CustomersViewTest, StatCardsShareALineUntilTheyWouldBeNarrowerThan180) {
  struct Case {
    int width;
    int card;
    int columns;
  };
  for (const Case& c :
       {Case{1318, 319, 4}, Case{762, 180, 4}, Case{761, 180, 3}, Case{400, 180, 2}, Case{300, 180, 1}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(customerStatCardWidth(c.width), c.card);
    EXPECT_EQ(customerStatColumns(c.width), c.columns);
  }
}

TEST(CustomersViewTest, LabelsOfSegmentsAndSortsFallBackForUnknownValues) {
  EXPECT_EQ(segmentName(kViewEnglish, std::nullopt), viewQ("All"));
  EXPECT_EQ(segmentName(kViewEnglish, QStringLiteral("lapsed")), viewQ("Lapsed"));
  // A segment this build does not know is named like no filter at all, and an unknown sort like
  // the first sort choice, so the label is never blank.
  EXPECT_EQ(segmentName(kViewEnglish, QStringLiteral("vip")), viewQ("All"));
  EXPECT_EQ(sortName(kViewEnglish, QStringLiteral("totalSpent")), viewQ("Spent the most"));
  EXPECT_EQ(sortName(kViewEnglish, QStringLiteral("name")), viewQ("Last order"));
  std::vector<QString> labels;
  for (const Choice& c : segmentChoices(kViewEnglish)) labels.push_back(c.label);
  // Comparing whole vectors pins the order of the choices as well as their words.
  EXPECT_EQ(labels,
            (std::vector<QString>{viewQ("All"), viewQ("New"), viewQ("Repeat"), viewQ("Lapsed"), viewQ("Guest")}));
  labels.clear();
  for (const Choice& c : sortChoices(kViewEnglish)) labels.push_back(c.label);
  EXPECT_EQ(labels, (std::vector<QString>{viewQ("Last order"), viewQ("Spent the most"), viewQ("Most orders"),
                                          viewQ("Newest customers")}));
}

TEST(CustomersViewTest, SummaryAndEmptyTextFollowTheListAndTheQuery) {
  const CustomersQuery plain;
  CustomersState loaded;
  loaded.total = 57;
  // A null state means the list has not loaded, so only the sort is named; a count appears once
  // there is a total to show.
  EXPECT_EQ(customersSummary(kViewEnglish, plain, nullptr), viewQ("Last order"));
  EXPECT_EQ(customersSummary(kViewEnglish, plain, &loaded), viewQ("Last order · 57 customers"));
  EXPECT_EQ(customersEmptyTitle(kViewEnglish, plain), viewQ("No customers yet"));
  // Either a search text or a segment is enough to turn the empty title from "none yet" into "no
  // matches", since customers may exist outside the filter.
  EXPECT_EQ(customersEmptyTitle(kViewEnglish, {QStringLiteral("rah"), std::nullopt}), viewQ("No matches"));
  EXPECT_EQ(customersEmptyTitle(kViewEnglish, {QString(), QStringLiteral("guest")}), viewQ("No matches"));
}

TEST(CustomersViewTest, RowTextsShowThePresentContactsAndTheGuestBadge) {
  // A fixed present keeps the relative time stable: an order at 06:00 seen at 08:00 is two hours
  // ago.
  const Instant now = *parseInstant(QStringLiteral("2026-12-15T08:00:00Z"));
  struct Case {
    const char* name;
    Json fields;
    const char* title;
    std::optional<QString> sub;
    bool guest;
  };
  // The fields of each case override those of a default customer, and an explicit null takes a
  // default away. The second line joins the parts that are present, in the order phone, city, last
  // order. With none of them it is absent, not an empty string, and no stray separator is left
  // behind.
  const Case cases[] = {
      {"phone, city and last order", Json{{"city", "Dhaka"}, {"lastOrderAt", "2026-12-15T06:00:00.000Z"}},
       "Rahim Uddin", viewQ("01711-000001 · Dhaka · Last order 2 h ago"), false},
      {"a guest without a name or phone",
       Json{{"firstName", nullptr}, {"lastName", nullptr}, {"phone", nullptr}, {"guest", true}}, "Customer",
       std::nullopt, true},
      {"city only", Json{{"phone", nullptr}, {"city", "চট্টগ্রাম"}}, "Rahim Uddin", viewQ("চট্টগ্রাম"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow row = customerTableRow(kViewEnglish, test::customer(c.fields), QStringLiteral("BDT"), now);
    // Both cells are indexed below, so a row of another size must stop the test here.
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_EQ(row.id, viewQ("c-1"));
    EXPECT_EQ(row.cells[0].text, viewQ(c.title));
    EXPECT_EQ(row.cells[0].sub, c.sub);
    EXPECT_EQ(row.cells[0].badges.size(), c.guest ? 1u : 0u);
    EXPECT_EQ(row.cells[1].text, viewQ("2 orders"));
    EXPECT_EQ(row.cells[1].sub, money(QStringLiteral("2450.00"), u"BDT"));
  }
}

// Updates one row cache three times: with the first page, with a changed and a longer list, and
// with another language. Each result must match what a row built from scratch would show.
TEST(CustomersViewTest, TableRowsFollowChangedCustomersAndTheLanguage) {
  const Instant now = *parseInstant(QStringLiteral("2026-12-15T08:00:00Z"));
  CustomerRows rows;
  std::vector<api::CustomerDto> list{api::CustomerDto::fromJson(test::customerJson("c-1")),
                                     api::CustomerDto::fromJson(test::customerJson("c-2"))};
  EXPECT_EQ(rows.update(kViewEnglish, list, QStringLiteral("BDT"), now).size(), 2u);
  // A further page, and a changed first customer: both show as the service now has them.
  list[0] = api::CustomerDto::fromJson(test::customerJson("c-1", Json{{"firstName", "Karim"}}));
  // The first customer keeps the id c-1 but has a new first name, so reusing a row because its id
  // is known would leave "Rahim" on the screen.
  list.push_back(api::CustomerDto::fromJson(test::customerJson("c-3", Json{{"guest", true}})));
  // Held by reference, so it may change with the next update; its checks have to come before that
  // call.
  const std::vector<TableRow>& grown = rows.update(kViewEnglish, list, QStringLiteral("BDT"), now);
  ASSERT_EQ(grown.size(), 3u);
  EXPECT_EQ(grown[0].cells[0].text, viewQ("Karim Uddin"));
  // The expected row is built directly by customerTableRow, so this also covers the parts of the
  // row that are not spelled out here.
  EXPECT_EQ(grown[2], customerTableRow(kViewEnglish, list[2], QStringLiteral("BDT"), now));
  const PosStrings bengali(QStringLiteral("bn"));
  // Neither this customer nor the list has changed, only the language, and that alone must be
  // enough to rebuild the row.
  EXPECT_EQ(rows.update(bengali, list, QStringLiteral("BDT"), now)[1],
            customerTableRow(bengali, list[1], QStringLiteral("BDT"), now));
}

TEST(CustomersViewTest, TheExportIsNamedByTheShopsDate) {
  // 19:00 UTC on 6 March is already 7 March in Dhaka.
  EXPECT_EQ(customersExportName(*parseInstant(QStringLiteral("2025-03-06T19:00:00Z"))),
            viewQ("customers-2025-03-07.csv"));
  // Six hours on, 17:59:59 UTC is 23:59:59 in Dhaka, the last second of the same 7 March. Together
  // the two instants show that the date turns over at the shop's midnight, not at UTC's.
  EXPECT_EQ(customersExportName(*parseInstant(QStringLiteral("2025-03-07T17:59:59Z"))),
            viewQ("customers-2025-03-07.csv"));
}

TEST(CustomersViewTest, TheContactCardShowsOnlyWhatIsPresent) {
  const ContactView bare =
      contactView(kViewEnglish, test::customer(Json{{"firstName", nullptr}, {"lastName", nullptr}, {"phone", nullptr}}),
                  QStringLiteral("BDT"));
  EXPECT_EQ(bare.initial, viewQ("?"));
  EXPECT_EQ(bare.name, viewQ("Customer"));
  EXPECT_EQ(bare.since, viewQ("Customer since 5 Mar 2024"));
  EXPECT_TRUE(bare.info.empty());
  EXPECT_FALSE(bare.phone || bare.email);
  // Orders and spending are always figures of the card, while the third, the last order, is added
  // only when there is a date for it.
  EXPECT_EQ(bare.figures.size(), 2u);

  const ContactView full = contactView(kViewEnglish,
                                       test::customer(Json{{"email", "r@shop.test"},
                                                           {"city", "Dhaka"},
                                                           {"acquisitionSource", "MANUAL"},
                                                           {"lastOrderAt", "2026-12-14T08:00:00.000Z"}}),
                                       QStringLiteral("BDT"));
  EXPECT_EQ(full.initial, viewQ("R"));
  EXPECT_EQ(full.figures, (std::vector<LabelValue>{{viewQ("Orders"), viewQ("2")},
                                                   {viewQ("Spent"), money(QStringLiteral("2450.00"), u"BDT")},
                                                   {viewQ("Last order"), viewQ("14 Dec")}}));
  // Vector equality fixes the order of the rows too: phone, email, city, source.
  EXPECT_EQ(full.info, (std::vector<LabelValue>{{viewQ("Customer phone"), viewQ("01711-000001")},
                                                {viewQ("Email"), viewQ("r@shop.test")},
                                                {viewQ("City / district"), viewQ("Dhaka")},
                                                {viewQ("Came from"), viewQ("Added by hand")}}));

  struct Source {
    const char* name;
    Json source;
    std::optional<QString> cameFrom;
  };
  // Two stored sources have wording of their own. The traffic source has only its capitals toned
  // down, FACEBOOK to Facebook, and a null source leaves the row out.
  const Source sources[] = {
      {"the online store", "WEB", viewQ("Online store")},
      {"by hand", "MANUAL", viewQ("Added by hand")},
      {"a traffic source", "FACEBOOK", viewQ("Facebook")},
      {"none", nullptr, std::nullopt},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    const ContactView view =
        contactView(kViewEnglish, test::customer(Json{{"acquisitionSource", s.source}}), QStringLiteral("BDT"));
    // Stays empty when no row carries the label, so a missing row is told apart from one with a
    // blank value.
    std::optional<QString> shown;
    for (const LabelValue& row : view.info) {
      if (row.label == viewQ("Came from")) shown = row.value;
    }
    EXPECT_EQ(shown, s.cameFrom);
  }
}

TEST(CustomersViewTest, TheAvatarTakesOneUserPerceivedCharacter) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  // The first character a reader sees can be several code points: the consonant with its vowel
  // sign is two, the conjunct three, and the emoji two that take four UTF-16 units. Taking the
  // first QChar would split each of these. Latin letters are upper-cased as well, and empty text
  // gives empty text instead of reading past its end.
  const Case cases[] = {
      {"latin lower case", "rahim", "R"},
      {"a Bengali consonant with its vowel sign", "কিরণ", "কি"},
      {"a conjunct", "ক্ষমা", "ক্ষ"},
      {"an emoji with a modifier", "👍🏽 fan", "👍🏽"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstGrapheme(viewQ(c.text)), viewQ(c.want));
  }
}

TEST(CustomersViewTest, LinksCarryTheDigitsAndTheAddressAsItIs) {
  struct Phone {
    const char* phone;
    const char* want;
  };
  // Only the ASCII digits are kept, so the plus, spaces and hyphens fall away. A local number
  // keeps its leading zero and gains no country code. Bengali digits are dropped like letters, so
  // text without ASCII digits gives a link with no number.
  for (const Phone& p :
       {Phone{"+880 1711-000 001", "https://wa.me/8801711000001"}, Phone{"01711000001", "https://wa.me/01711000001"},
        Phone{"ext. --", "https://wa.me/"}, Phone{"০১৭১১", "https://wa.me/"}}) {
    SCOPED_TRACE(p.phone);
    EXPECT_EQ(whatsappUrl(viewQ(p.phone)).toString(), viewQ(p.want));
  }
  // A "?" or "&" in a stored address cannot add a recipient, a subject or a body.
  const QUrl mail = mailtoUrl(viewQ("a?cc=boss@x.test&body=hi@shop.test"));
  EXPECT_EQ(mail.scheme(), viewQ("mailto"));
  EXPECT_FALSE(mail.hasQuery());
  EXPECT_EQ(mail.path(), viewQ("a?cc=boss@x.test&body=hi@shop.test"));
  // In the encoded form the question mark becomes %3F, which stops it from starting a query; "&"
  // and "=" may stay, as they have no such meaning within a path.
  EXPECT_EQ(mail.toString(QUrl::FullyEncoded), viewQ("mailto:a%3Fcc=boss@x.test&body=hi@shop.test"));
  EXPECT_EQ(mailtoUrl(viewQ("rahim@shop.test")).toString(), viewQ("mailto:rahim@shop.test"));
}

TEST(CustomersViewTest, MessageRowsByChannelKindDirectionAndFailure) {
  struct Case {
    const char* name;
    Json fields;
    MessageChannel channel;
    const char* firstLine;
    std::optional<QString> body;
    bool inbound;
    bool failed;
  };
  // Each case changes only the named fields of a default message, an outbound automatic SMS with a
  // text. The first line is the channel, then the label or, without one, the kind, then a note if
  // the customer wrote it. A subject is shown in place of the text, images alone become
  // "Attachment", and with nothing to show the body is absent. A message counts as failed by its
  // status, FAILED or BOUNCED, or by carrying an error under another status.
  const Case cases[] = {
      {"outbound automatic SMS without a label", Json::object(), MessageChannel::sms, "SMS · Automatic",
       viewQ("Your order is on its way"), false, false},
      {"inbound e-mail with a label",
       Json{{"channel", "EMAIL"}, {"direction", "INBOUND"}, {"label", "Reply"}, {"subject", "Where is it?"}},
       MessageChannel::email, "Email · Reply · from the customer", viewQ("Where is it?"), true, false},
      {"direct Messenger, images only",
       Json{{"channel", "MESSENGER"}, {"kind", "DIRECT"}, {"text", nullptr}, {"images", {"https://x/1.png"}}},
       MessageChannel::messenger, "Messenger · Written by your team", viewQ("Attachment"), false, false},
      {"conversation with no body", Json{{"kind", "CONVERSATION"}, {"text", nullptr}}, MessageChannel::sms,
       "SMS · Conversation", std::nullopt, false, false},
      {"bounced without an error", Json{{"channel", "EMAIL"}, {"status", "BOUNCED"}}, MessageChannel::email,
       "Email · Automatic", viewQ("Your order is on its way"), false, true},
      {"an error under another status", Json{{"status", "SENT"}, {"error", "Number unreachable"}}, MessageChannel::sms,
       "SMS · Automatic", viewQ("Your order is on its way"), false, true},
      {"status FAILED", Json{{"status", "FAILED"}}, MessageChannel::sms, "SMS · Automatic",
       viewQ("Your order is on its way"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MessageRowView view = messageRowView(kViewEnglish, test::message(c.fields));
    EXPECT_EQ(view.channel, c.channel);
    EXPECT_EQ(view.firstLine, viewQ(c.firstLine));
    EXPECT_EQ(view.body, c.body);
    EXPECT_EQ(view.inbound, c.inbound);
    EXPECT_EQ(view.failed, c.failed);
    // The tone follows the failed flag, not the status word, so a SENT message with an error is
    // marked bad too.
    EXPECT_EQ(view.statusTone, c.failed ? Tone::bad : Tone::neutral);
  }
  // Sets the optional fields together to show that they do not disturb each other: the ids become
  // routes within the app, and the error is kept beside the status.
  const MessageRowView linked = messageRowView(kViewEnglish, test::message(Json{{"orderId", "o-9"},
                                                                                {"threadId", "t-3"},
                                                                                {"openedAt", "2026-12-10T09:00:00Z"},
                                                                                {"error", "Number unreachable"},
                                                                                {"status", "SENT"}}));
  EXPECT_EQ(linked.orderRoute, viewQ("/orders/o-9"));
  EXPECT_EQ(linked.threadRoute, viewQ("/inbox/t-3"));
  EXPECT_TRUE(linked.opened);
  EXPECT_EQ(linked.error, viewQ("Number unreachable"));
  // The status is passed through as stored even though the error makes the row a failed one.
  EXPECT_EQ(linked.status, viewQ("SENT"));
  // This is not the time of opening: 09:00 UTC would read 15:00 on the shop's clock.
  EXPECT_EQ(linked.at, viewQ("10/12/2026, 14:00"));
}

}  // namespace
}  // namespace ivrelt
