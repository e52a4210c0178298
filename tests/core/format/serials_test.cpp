// Serial numbers as one field holds them: the separators, blanks and repeats.
#include "core/format/serials.h"

#include <gtest/gtest.h>

namespace ivrelt {
namespace {

// Commas, semicolons and line breaks split; blanks are only trimmed from the ends, so SN 1 stays
// one serial. Pieces left empty are dropped, which is why a run of separators or a trailing one
// adds nothing.
TEST(ParseSerials, SplitsAtRunsOfSeparatorsAndKeepsOrderAndRepeats) {
  struct Case {
    const char* name;
    const char* text;
    QStringList want;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"blanks only", "  \t ", {}},
      {"one", " SN1 ", {"SN1"}},
      {"every separator", "A,B;C\nD\r\nE", {"A", "B", "C", "D", "E"}},
      {"runs and blanks", " A ,, ;\n\n B ;", {"A", "B"}},
      {"a repeat stays", "A,A", {"A", "A"}},
      {"blanks inside stay", "SN 1, SN 2", {"SN 1", "SN 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseSerials(QString::fromUtf8(c.text)), c.want);
  }
}

}  // namespace
}  // namespace ivrelt
