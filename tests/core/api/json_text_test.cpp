/*
 * Checks how text becomes JSON, from UTF-8, UTF-16 and QString input. One table sends the same
 * inputs through readJsonText, which reports a status, and parseJson, which gives only a value or
 * nothing, so the two must agree on what is accepted. The second test covers key order, non-ASCII
 * text and the parser callback.
 */
#include "core/api/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ivrelt {
namespace {

// The brackets are balanced whatever the depth, so nested(2) is "[[]]" and a refusal of it can
// only be about depth.
std::string nested(int depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(ReadJsonText, RefusesTextNestedDeeperThanTheLimitBeforeParsingIt) {
  const struct {
    const char* name;
    // A std::string carries its length, so the NUL case, built with length 4, keeps the NUL and
    // the x; cut at the NUL it would be a valid "{}".
    std::string text;
    JsonTextStatus status;
  } cases[] = {
      {"at the limit", nested(kMaxJsonDepth), JsonTextStatus::ok},
      {"one level more", nested(kMaxJsonDepth + 1), JsonTextStatus::tooDeep},
      {"100,000 levels", nested(100'000), JsonTextStatus::tooDeep},
      {"objects count as levels", std::string(kMaxJsonDepth + 1, '{'), JsonTextStatus::tooDeep},
      {"brackets inside a text are no levels", "[\"" + std::string(2000, '[') + "\"]", JsonTextStatus::ok},
      {"an escaped quote does not end the text", "[\"\\\"" + std::string(2000, '{') + "\"]", JsonTextStatus::ok},
      {"deep after a wide one", "[" + nested(10) + "," + nested(kMaxJsonDepth) + "]", JsonTextStatus::tooDeep},
      {"malformed", "{\"a\": ", JsonTextStatus::malformed},
      {"text after the value", "{} {}", JsonTextStatus::malformed},
      {"a NUL after the value", std::string("{}\0x", 4), JsonTextStatus::malformed},
      {"empty", "", JsonTextStatus::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JsonText read = readJsonText(c.text);
    EXPECT_EQ(read.status, c.status);
    // A refused text must not leave a partly built value behind.
    if (c.status != JsonTextStatus::ok) {
      EXPECT_TRUE(read.value.is_null());
    }
    EXPECT_EQ(parseJson(c.text).has_value(), c.status == JsonTextStatus::ok);
  }
}

TEST(ReadJsonText, KeepsOrderReadsUtf16AndHandsEveryElementToTheCallback) {
  const std::optional<Json> read = parseJson(QStringLiteral(R"({"b": 1, "a": "দাম"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->dump(), R"({"b":1,"a":"দাম"})");

  // The outer pair adds one level to kMaxJsonDepth, the smallest depth that is refused.
  const std::u16string deep = u"[" + std::u16string(kMaxJsonDepth, u'[') + std::u16string(kMaxJsonDepth, u']') + u"]";
  EXPECT_EQ(readJsonText(deep).status, JsonTextStatus::tooDeep);
  EXPECT_EQ(readJsonText(std::u16string(u"[\"\u09A6\"]")).value, Json::array({"দ"}));

  std::vector<int> depths;
  const Json::parser_callback_t callback = [&](int depth, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::value) depths.push_back(depth);
    return true;
  };
  // The 1 sits in the outer list at depth 1, the 2 one list further in.
  EXPECT_EQ(readJsonText(std::string_view("[1, [2]]"), callback).status, JsonTextStatus::ok);
  EXPECT_EQ(depths, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace ivrelt
