// The AI key's rules by table: the check of a typed key, the model kept, and the save body.
#include <gtest/gtest.h>

#include "core/api/generated/models/store_tenant.h"
#include "features/settings/model/ai_settings.h"

namespace ivrelt::settings {
namespace {

// Blank text means two things here: without a stored key it is a missing field, with one it leaves
// that key in place. The 19-letter row is 22 characters long as typed, so a check that forgot to
// trim would let it through a minimum of 20.
TEST(AiKey, CheckTheTrimmedKeyOnlyWhenOneIsNeededOrTyped) {
  using O = std::optional<QString>;
  struct Case {
    const char* name;
    QString typed;
    bool configured;
    O problem;
  };
  const Case cases[] = {
      {"empty without a stored key", QString(), false, QStringLiteral("m.fieldRequired")},
      {"blank without a stored key", QStringLiteral("   "), false, QStringLiteral("m.fieldRequired")},
      {"empty keeps the stored key", QString(), true, std::nullopt},
      {"19 after trimming", QStringLiteral("  ") + QString(19, u'k') + QStringLiteral(" "), true,
       QStringLiteral("m.aiKeyTooShort")},
      {"20 after trimming", QStringLiteral(" ") + QString(20, u'k') + QStringLiteral("  "), false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The trace puts the row's name into a failure message, as the expectation itself does not say
    // which row it was on.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(aiKeyProblem(c.typed, c.configured), c.problem);
  }
}

TEST(AiKey, SaveTheModelAlwaysAndTheKeyOnlyWhenTyped) {
  EXPECT_EQ(initialAiModel(std::nullopt), "gemini-2.5-flash");
  EXPECT_EQ(initialAiModel(QStringLiteral("gemini-1.5-pro")), "gemini-1.5-pro");
  // This has to be an ASSERT, because the next line reads index 3 of the list.
  ASSERT_EQ(aiModels().size(), 4u);
  EXPECT_STREQ(aiModels()[3], "gemini-2.0-flash");

  const QString key = QString(24, u'k');
  EXPECT_EQ(aiSaveBody(QStringLiteral("gemini-2.5-pro"), QStringLiteral(" ") + key + QStringLiteral(" ")).toJson(),
            Json({{"model", "gemini-2.5-pro"}, {"apiKey", key.toStdString()}, {"provider", "gemini"}}));
  // Spaces alone count as no key, so the body has no apiKey member at all rather than an empty
  // one.
  EXPECT_EQ(aiSaveBody(QStringLiteral("gemini-1.5-pro"), QStringLiteral("  ")).toJson(),
            Json({{"model", "gemini-1.5-pro"}, {"provider", "gemini"}}));
}

}  // namespace
}  // namespace ivrelt::settings
