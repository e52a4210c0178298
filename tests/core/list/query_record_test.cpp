// A list's filters through the route's query string and back.
#include "core/list/query_record.h"

#include <gtest/gtest.h>

#include <optional>

namespace ivrelt {
namespace {

// One field for each kind of value a QueryRecord can map. An invalid date, an empty text, no
// status, false and page 1 are the defaults that stay out of a location.
struct ProbeFilter {
  QDate from;
  QDate to;
  QString q;
  std::optional<QString> status;
  bool flagged = false;
  int page = 1;
  friend bool operator==(const ProbeFilter&, const ProbeFilter&) = default;
};

// Built once, on the first call. The order of the calls is the order of the keys in a location,
// which the round-trip test relies on for its prefix.
const QueryRecord<ProbeFilter>& probeRecord() {
  static const QueryRecord<ProbeFilter> record = QueryRecord<ProbeFilter>()
                                                     .date(QStringLiteral("from"), &ProbeFilter::from)
                                                     .date(QStringLiteral("to"), &ProbeFilter::to)
                                                     .text(QStringLiteral("q"), &ProbeFilter::q)
                                                     .optionalText(QStringLiteral("status"), &ProbeFilter::status)
                                                     .flag(QStringLiteral("flagged"), &ProbeFilter::flagged)
                                                     .number(QStringLiteral("page"), &ProbeFilter::page);
  return record;
}

TEST(QueryRecord, ARecordSurvivesTheRoundTripThroughALocation) {
  ProbeFilter filter;
  filter.from = QDate(2025, 6, 1);
  filter.to = QDate(2025, 6, 30);
  // Holds characters that would break a query string if written as they are: a bare & would end q
  // and start another key. The Bengali letters check that text outside ASCII survives.
  filter.q = QStringLiteral("রহিম & co=1");
  filter.status = QStringLiteral("PAID");
  filter.flagged = true;
  filter.page = 3;
  const QString location = probeRecord().toUri(QStringLiteral("/orders"), filter);
  // Stops at "q=", so the exact escaping of the search text is left open. The check on fromUri()
  // below settles whether it can be read back.
  EXPECT_TRUE(location.startsWith(QStringLiteral("/orders?from=2025-06-01&to=2025-06-30&q=")));
  EXPECT_FALSE(location.contains(u' '));
  EXPECT_EQ(probeRecord().fromUri(location), filter);
  EXPECT_EQ(probeRecord().hash(probeRecord().fromUri(location)), probeRecord().hash(filter));

  // The defaults are left out, so an unfiltered list is its bare path.
  EXPECT_EQ(probeRecord().toUri(QStringLiteral("/orders"), ProbeFilter()), QStringLiteral("/orders"));
}

TEST(QueryRecord, WhatALinkGetsWrongKeepsTheDefault) {
  struct Case {
    const char* name;
    const char* location;
    ProbeFilter want;
  };
  ProbeFilter blankQ;
  blankQ.q = QStringLiteral("red shirt");
  ProbeFilter page2;
  page2.page = 2;
  // February has no 30th, so that date is refused although it is well formed. Of page=5 and page=2
  // the later one wins. Bad values and unknown keys fall back one by one and do not raise an
  // error.
  const Case cases[] = {
      {"no query", "/orders", ProbeFilter()},
      {"a day that is no day", "/orders?from=2025-02-30&to=tomorrow", ProbeFilter()},
      {"a page below 1 or not a number", "/orders?page=0&page=x", ProbeFilter()},
      {"the last of a repeated key", "/orders?page=5&page=2", page2},
      {"a plus reads as a blank", "/orders?q=red+shirt", blankQ},
      {"an empty status is none", "/orders?status=", ProbeFilter()},
      {"a flag that is no flag", "/orders?flagged=maybe", ProbeFilter()},
      {"unknown keys", "/orders?sort=asc", ProbeFilter()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probeRecord().fromUri(QString::fromUtf8(c.location)), c.want);
  }
}

TEST(QueryRecord, ChangingAFilterGoesBackToTheFirstPage) {
  ProbeFilter filter;
  filter.page = 4;
  // Returns a changed copy with the page set from 4 back to 1, since a narrower result may have no
  // page 4. The original filter stays as it was and is compared again below.
  const ProbeFilter searched = withField(filter, &ProbeFilter::q, QStringLiteral("karim"));
  EXPECT_EQ(searched.page, 1);
  EXPECT_EQ(searched.q, QStringLiteral("karim"));
  const ProbeFilter status = withField(filter, &ProbeFilter::status, std::optional<QString>(QStringLiteral("PAID")));
  EXPECT_EQ(status.page, 1);
  EXPECT_NE(probeRecord().hash(searched), probeRecord().hash(filter));
}

}  // namespace
}  // namespace ivrelt
