/*
 * Pins the text that query components, whole queries, path segments and request URLs turn into.
 * Query and path differ in one point: a space becomes + in a query but %20 in a path segment,
 * while a real plus is %2B in both. buildRequestUrl takes a path that is already encoded and
 * encodes only the query it appends, so %2F in the path stays as it is.
 */
#include <gtest/gtest.h>

#include "core/net/url_encoding.h"

using namespace ivrelt::net;

// Text outside ASCII is escaped byte by byte as UTF-8: the three Bengali code points take three
// bytes each and give nine escapes.
TEST(QueryEncoding, EncodesComponentsAsTheServiceReadsThem) {
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {"+8801711 000", "%2B8801711+000"},  // a phone number keeps its plus
      {"a b  c", "a+b++c"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c/d?e#f%g", "a%26b%3Dc%2Fd%3Fe%23f%25g"},
      {"*'()!$,;:@[]", "%2A%27%28%29%21%24%2C%3B%3A%40%5B%5D"},
      {QString::fromUtf8("দাম"), "%E0%A6%A6%E0%A6%BE%E0%A6%AE"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(encodeQueryComponent(text), encoded) << text.toStdString();
}

TEST(QueryEncoding, KeepsOrderRepeatsListKeysAndSendsEmptyValues) {
  // An empty value and an empty list differ: {""} sends empty=, while {} drops the key none
  // altogether.
  const Query query = {{"status", {"paid"}}, {"empty", {""}}, {"tag", {"a b", "c+d"}}, {"none", {}}, {"page", {"2"}}};
  EXPECT_EQ(encodeQuery(query), "status=paid&empty=&tag=a+b&tag=c%2Bd&page=2");
  EXPECT_EQ(encodeQuery({}), "");
}

TEST(PathEncoding, KeepsAnIdInOneSegment) {
  EXPECT_EQ(encodePathSegment("a/b?c"), "a%2Fb%3Fc");
  EXPECT_EQ(encodePathSegment("ord 1+2%"), "ord%201%2B2%25");
  EXPECT_EQ(encodePathSegment("plain-id_1.2~"), "plain-id_1.2~");
  // Only one or two dots have a meaning in a path, so three pass as an ordinary id.
  EXPECT_EQ(encodePathSegment("..."), "...");
}

// Left as they are, URL handling would remove them and the request would name the parent.
TEST(PathEncoding, RefusesIdsThatCannotStayInsideTheirSegment) {
  for (const char* id : {"", ".", ".."}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(encodePathSegment(QString::fromUtf8(id)), InvalidPathSegment);
  }
}

TEST(RequestUrl, JoinsBaseAndPathAndAppendsTheQuery) {
  // Base and path meet in exactly one slash, whether the base ends in one or the path lacks it.
  // The query follows a ?, or an & when the URL already has a query.
  const struct {
    QString base, path;
    Query query;
    QByteArray url;
  } cases[] = {
      {"http://h:1", "/api/v1/app/me", {}, "http://h:1/api/v1/app/me"},
      {"http://h:1/", "/api/x", {}, "http://h:1/api/x"},
      {"http://h:1", "api/x", {{"q", {"a b"}}}, "http://h:1/api/x?q=a+b"},
      {"http://h:1", "/s/a%2Fb%3Fc", {}, "http://h:1/s/a%2Fb%3Fc"},
      // A full URL (a presigned upload) replaces the base and keeps its own query.
      {"http://h:1",
       "https://bucket.example/k.jpg?X-Sig=a%2Bb",
       {{"n", {"1"}}},
       "https://bucket.example/k.jpg?X-Sig=a%2Bb&n=1"},
      {"", "http://other/x", {}, "http://other/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(buildRequestUrl(c.base, c.path, c.query), c.url) << c.path.toStdString();
}
