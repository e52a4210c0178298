/*
 * Feeds texts with credentials and harmless texts to scrubReportText and compares the whole
 * result, so a secret left in and an ordinary word taken out both fail.
 */
#include <gtest/gtest.h>

#include "core/observability/report_scrubber.h"

namespace ivrelt {
namespace {

struct ScrubCase {
  const char* input;
  const char* expected;
};

TEST(ReportScrubber, MasksCredentialsAndKeepsTheRest) {
  // URLs lose user info, query and fragment without a mark, and the full stop after #frag goes
  // too. In the Authorization row both the word Bearer and the token are masked, hence two marks.
  // Length alone is no reason to mask: the 34 characters of mixed letters and digits are replaced,
  // the 45-letter word stays.
  const ScrubCase cases[] = {
      {"GET https://api.example.test/api/v1/app/me?token=abc&x=1 failed",
       "GET https://api.example.test/api/v1/app/me failed"},
      {"see http://user:pw@host:8080/a/b#frag.", "see http://host:8080/a/b"},
      {"header Authorization: Bearer abc.def-123 rejected", "header Authorization: [redacted] [redacted] rejected"},
      {"sent bearer s3cr3t", "sent bearer [redacted]"},
      {"Basic dXNlcjpwYXNz", "Basic [redacted]"},
      {"password=hunter2, user=ann", "password=[redacted], user=ann"},
      {R"({"refreshToken": "r-123", "name": "x"})", R"({"refreshToken": "[redacted]", "name": "x"})"},
      {"otp: 123456", "otp: [redacted]"},
      {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln end", "jwt [redacted] end"},
      {"key a1b2c3d4e5f6a7b8c9d0a1b2c3d4e5f6a7 done", "key [redacted] done"},
      // Not secrets: UUIDs, long words without digits, ordinary text.
      {"sale 3f2a1b4c-1d2e-4f50-8a9b-0c1d2e3f4a5b not found", "sale 3f2a1b4c-1d2e-4f50-8a9b-0c1d2e3f4a5b not found"},
      {"Pneumonoultramicroscopicsilicovolcanoconiosis", "Pneumonoultramicroscopicsilicovolcanoconiosis"},
      {"index 3 out of range (size 2)", "index 3 out of range (size 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrubReportText(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected));
  }
}

}  // namespace
}  // namespace ivrelt
