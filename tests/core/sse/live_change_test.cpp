/*
 * Checks how one line of stream text becomes a LiveChange by calling parseLiveLine directly, with
 * no connection involved. Three outcomes are kept apart: a known type gives a value, a line with
 * nothing usable gives nullopt, and valid JSON that is not an object throws LiveLineError.
 */
#include <gtest/gtest.h>

#include "core/sse/live_change.h"

using namespace ivrelt;

namespace {

TEST(ParseLiveLine, ReadsTheTypeOfDataLinesAndIgnoresEverythingElse) {
  // The field name must be lower case and start the line. The space after the colon is optional,
  // and blanks after the object are tolerated.
  const struct {
    const char* line;
    std::optional<LiveChange> change;
  } cases[] = {
      {R"(data: {"type":"threads"})", LiveChange::threads},
      {R"(data:{"type":"threads"})", LiveChange::threads},
      {R"(data: {"type":"notifications","id":7}  )", LiveChange::notifications},
      {"data:", std::nullopt},
      {"data:   \t", std::nullopt},
      {R"(Data: {"type":"threads"})", std::nullopt},
      {R"( data: {"type":"threads"})", std::nullopt},
      {R"(data: {"type":"orders"})", std::nullopt},
      {R"(data: {"type":"Threads"})", std::nullopt},
      {R"(data: {"type":1})", std::nullopt},
      {R"(data: {"kind":"threads"})", std::nullopt},
      {"data: {not json", std::nullopt},
      {"event: threads", std::nullopt},
      {R"(: {"type":"threads"})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseLiveLine(QString::fromUtf8(c.line)), c.change) << c.line;
}

// Deeper than any reading of JSON in the program goes: not JSON, so the line gives nothing.
TEST(ParseLiveLine, TakesALineNestedTooDeeplyForTextThatIsNotJson) {
  // The brackets balance, so it is the depth alone that makes this text unreadable.
  const QString deep = QString(100'000, u'[') + QString(100'000, u']');
  EXPECT_EQ(parseLiveLine(QStringLiteral("data: {\"type\":\"threads\",\"x\":") + deep + QStringLiteral("}")),
            std::nullopt);
  EXPECT_EQ(parseLiveLine(QStringLiteral("data: ") + deep), std::nullopt) << "not a failure of the connection either";
}

TEST(ParseLiveLine, FailsOnJsonThatIsNotAnObject) {
  // All four parse as JSON, which sets them apart from "{not json" above: that is skipped, these
  // throw.
  for (const char* line : {"data: 42", "data: [1]", R"(data: "threads")", "data: null"})
    EXPECT_THROW(parseLiveLine(QString::fromUtf8(line)), LiveLineError) << line;
}

TEST(LiveChange, TextNamesTheMember) {
  EXPECT_EQ(liveChangeText(LiveChange::notifications), "LiveChange.notifications");
  EXPECT_EQ(liveChangeText(LiveChange::threads), "LiveChange.threads");
}

}  // namespace
