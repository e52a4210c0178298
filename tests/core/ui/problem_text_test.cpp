/*
 * Checks how failures, percentage changes, tones, page numbers and paddings turn into the texts,
 * colours and sizes that screens show. Most tests run a table of inputs and expected results
 * through one function. A failure starts as an ApiProblem from problem(), and thrown() wraps it
 * into the exception_ptr that the snack bar and the error state take. No widget is created; the
 * tests compare plain values.
 */
#include "core/ui/problem_text.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <system_error>

#include "core/ui/delta_text.h"
#include "core/ui/screen_elements.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

const PosStrings kEnglish(QStringLiteral("en"));
const PosStrings kBengali(QStringLiteral("bn"));

QString q(const char* text) { return QString::fromUtf8(text); }

// The status is 400 whatever the kind, so the rows of a table differ by kind, messages and request
// id alone.
ApiProblem problem(ApiProblemKind kind, QStringList messages = {}, std::optional<QString> requestId = {}) {
  return ApiProblem(kind, {.status = 400, .messages = std::move(messages), .requestId = std::move(requestId)});
}

std::exception_ptr thrown(const ApiProblem& p) { return std::make_exception_ptr(p); }

std::exception_ptr fileSystemError() {
  return std::make_exception_ptr(std::filesystem::filesystem_error("cannot open", std::filesystem::path("/nope"),
                                                                   std::make_error_code(std::errc::permission_denied)));
}

// Server messages replace the fixed sentence and are joined by a newline: the two validation
// messages give one text of two lines. The network kind is the exception, since its message
// "ignored" must not appear.
TEST(DescribeProblemTest, ServerMessagesElseATextForTheKind) {
  const struct {
    ApiProblemKind kind;
    QStringList messages;
    const char* english;
  } cases[] = {
      {ApiProblemKind::network, {q("ignored")}, "No connection to the server."},
      {ApiProblemKind::timeout, {}, "No connection to the server."},
      {ApiProblemKind::forbidden, {}, "You do not have permission to do this."},
      {ApiProblemKind::forbidden, {q("Only owners may do this")}, "Only owners may do this"},
      {ApiProblemKind::validation,
       {q("Name is required"), q("Price must be positive")},
       "Name is required\nPrice must be positive"},
      {ApiProblemKind::server, {}, "Something went wrong."},
      {ApiProblemKind::notFound, {}, "Something went wrong."},
      {ApiProblemKind::cancelled, {}, "Something went wrong."},
      {ApiProblemKind::unknown, {}, "Something went wrong."},
      {ApiProblemKind::conflict, {q("দাম বদলেছে")}, "দাম বদলেছে"},
  };
  for (const auto& c : cases) {
    const ApiProblem p = problem(c.kind, c.messages);
    EXPECT_EQ(describeProblem(kEnglish, p), q(c.english)) << p.toString().toStdString();
    // The overload for a caught exception has to unwrap the problem and reach the same text as the
    // direct one.
    EXPECT_EQ(describeProblem(kEnglish, thrown(p)), q(c.english)) << p.toString().toStdString();
  }
  EXPECT_EQ(describeProblem(kBengali, problem(ApiProblemKind::network)), kBengali("desk.error.network"));
}

// Includes an int, which no handler for std::exception catches, and a null pointer.
// std::rethrow_exception has undefined behaviour on null, so that case must be recognised before
// any rethrow.
TEST(DescribeProblemTest, AnythingThatIsNotAProblemReadsAsTheGenericText) {
  for (const std::exception_ptr& error : {fileSystemError(), std::make_exception_ptr(std::runtime_error("disk full")),
                                          std::make_exception_ptr(42), std::exception_ptr()}) {
    EXPECT_EQ(describeProblem(kEnglish, error), q("Something went wrong."));
    const auto bar = problemSnackBar(kEnglish, error);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->reference, std::nullopt);
    EXPECT_EQ(errorStateContent(kEnglish, error).body, std::nullopt);
  }
}

TEST(ProblemSnackBarTest, ReferenceAndLifetimeFollowTheKind) {
  const struct {
    ApiProblem problem;
    std::optional<QString> reference;
    // An empty duration goes with a quoted reference in these rows: forbidden with r-4 has no time
    // limit, while server without an id gets 8 seconds.
    std::optional<std::chrono::milliseconds> duration;
  } cases[] = {
      // A request that never reached the server has no id worth quoting.
      {problem(ApiProblemKind::network, {}, q("r-1")), std::nullopt, 8s},
      {problem(ApiProblemKind::timeout, {}, q("r-2")), std::nullopt, 8s},
      {problem(ApiProblemKind::validation, {q("a"), q("b")}, q("r-3")), q("r-3"), std::nullopt},
      {problem(ApiProblemKind::server), std::nullopt, 8s},
      {problem(ApiProblemKind::forbidden, {}, q("r-4")), q("r-4"), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto bar = problemSnackBar(kEnglish, thrown(c.problem));
    ASSERT_TRUE(bar) << c.problem.toString().toStdString();
    EXPECT_EQ(bar->message, describeProblem(kEnglish, c.problem));
    EXPECT_EQ(bar->reference, c.reference) << c.problem.toString().toStdString();
    EXPECT_EQ(bar->duration, c.duration) << c.problem.toString().toStdString();
    EXPECT_TRUE(bar->closeButton);
    EXPECT_EQ(bar->width, 560);
    EXPECT_EQ(bar->tone, ToastTone::plain);
  }
}

// describeProblem still has a sentence for a cancelled call, so it is problemSnackBar that
// suppresses the bar, even when a message and an id are present.
TEST(ProblemSnackBarTest, ACancelledCallShowsNothing) {
  EXPECT_EQ(problemSnackBar(kEnglish, thrown(problem(ApiProblemKind::cancelled, {q("x")}, q("r-1")))), std::nullopt);
}

// Unlike a problem bar, a toast has no close button and carries a duration in each of the three
// tones.
TEST(ToastSnackBarTest, BadNoticesStayLonger) {
  const struct {
    ToastTone tone;
    std::chrono::milliseconds duration;
  } cases[] = {{ToastTone::plain, 3s}, {ToastTone::good, 3s}, {ToastTone::bad, 6s}};
  for (const auto& c : cases) {
    const SnackBarContent bar = toastSnackBar(q("Saved"), c.tone);
    EXPECT_EQ(bar.duration, c.duration);
    EXPECT_EQ(bar.tone, c.tone);
    EXPECT_EQ(bar.width, 520);
    EXPECT_FALSE(bar.closeButton);
    EXPECT_EQ(bar.reference, std::nullopt);
    EXPECT_EQ(bar.message, q("Saved"));
  }
}

TEST(ErrorStateContentTest, TitleReferenceAndIcon) {
  EXPECT_EQ(errorStateContent(kEnglish, thrown(problem(ApiProblemKind::server, {}, q("req-9")))),
            (ErrorStateContent{q("Something went wrong."), q("Reference: req-9"), Glyph::errorOutline}));
  EXPECT_EQ(errorStateContent(kEnglish, thrown(problem(ApiProblemKind::network, {}, q("req-9")))),
            (ErrorStateContent{q("No connection to the server."), std::nullopt, Glyph::wifiOff}));
  EXPECT_EQ(errorStateContent(kEnglish, thrown(problem(ApiProblemKind::timeout))).icon, Glyph::wifiOff);
  EXPECT_EQ(errorStateContent(kBengali, thrown(problem(ApiProblemKind::server, {}, q("req-9")))).body,
            kBengali("desk.error.requestId", {{QStringLiteral("id"), q("req-9")}}));
}

TEST(ToneTest, EachToneIsItsPairOfTokens) {
  const struct {
    Tone tone;
    // Pointers to members let one row serve both palettes: the loop reads the same token first
    // from light(), then from dark().
    QColor AppColors::*foreground;
    QColor AppColors::*background;
  } cases[] = {
      {Tone::good, &AppColors::goodInk, &AppColors::goodSoft},
      {Tone::warn, &AppColors::warn, &AppColors::warnSoft},
      {Tone::bad, &AppColors::bad, &AppColors::badSoft},
      {Tone::info, &AppColors::info, &AppColors::infoSoft},
      {Tone::neutral, &AppColors::inkSoft, &AppColors::surfaceAlt},
      {Tone::brand, &AppColors::brandInk, &AppColors::brandTint},
  };
  for (const auto& c : cases) {
    for (const AppColors* palette : {&AppColors::light(), &AppColors::dark()}) {
      EXPECT_EQ(toneColors(c.tone, *palette), (ToneColors{palette->*c.foreground, palette->*c.background}))
          << toneName(c.tone).toStdString();
    }
  }
  // The table compares tokens with tokens and would still pass if a token's own colour changed;
  // this literal catches that for one of them.
  EXPECT_EQ(toneColors(Tone::good, AppColors::light()).foreground, QColor::fromRgba(0xFF177547));
}

// Pages count from 1. Previous needs page > 1 and next needs page < pages, so 2 of 2 allows
// previous alone and 1 of 1 neither.
TEST(PagerStateTest, ButtonsAtTheEnds) {
  const struct {
    int page, pages;
    bool previous, next;
    const char* text;
  } cases[] = {
      {1, 1, false, false, "1 / 1"},
      {1, 5, false, true, "1 / 5"},
      {2, 2, true, false, "2 / 2"},
      {3, 12, true, true, "3 / 12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pagerState(c.page, c.pages), (PagerState{c.previous, c.next, q(c.text)})) << c.text;
  }
}

// The extra on the left and right is the wanted inset minus the padding already there, floored at
// zero: with inset 14, paddings of 0 and 10 get 14 and 4, while 19 - 30 gives 0. Top and bottom
// get nothing, even where their padding is 0.
TEST(PanelHeaderInsetsTest, TheHeaderStandsAtTheInsetWhateverThePadding) {
  const struct {
    QMargins padding;
    int inset;
    int left, right;
  } cases[] = {
      {QMargins(19, 19, 19, 19), 19, 0, 0},
      {QMargins(0, 19, 0, 19), 19, 19, 19},
      {QMargins(0, 0, 10, 0), 14, 14, 4},
      {QMargins(30, 0, 30, 0), 19, 0, 0},  // never negative: a wide padding wins
  };
  for (const auto& c : cases) {
    const QMargins extra = panelHeaderInsets(c.padding, c.inset);
    EXPECT_EQ(extra.left(), c.left);
    EXPECT_EQ(extra.right(), c.right);
    EXPECT_EQ(extra.top(), 0);
    EXPECT_EQ(extra.bottom(), 0);
  }
}

TEST(DeltaContentTest, SignedRoundedPercentage) {
  // U+2212, the true minus sign; a plain hyphen in the output would fail the comparison.
  const QString minus(QChar(0x2212));
  const struct {
    std::optional<double> change;
    std::optional<DeltaContent> content;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {0.25, DeltaContent{true, q("+25% vs previous period")}},
      {0.0, DeltaContent{true, q("+0% vs previous period")}},
      {-0.5, DeltaContent{false, minus + q("50% vs previous period")}},
      {0.126, DeltaContent{true, q("+13% vs previous period")}},
      {-0.004, DeltaContent{false, minus + q("0% vs previous period")}},
      {2.0, DeltaContent{true, q("+200% vs previous period")}},
      {0.005, DeltaContent{true, q("+1% vs previous period")}},
      {1.5, DeltaContent{true, q("+150% vs previous period")}},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(deltaContent(kEnglish, c.change), c.content);
  // The percentage keeps its Latin digits in Bengali; the words after it are translated.
  EXPECT_EQ(deltaContent(kBengali, 0.1)->text, q("+10% ") + kBengali("m.vsPrevious"));
}

}  // namespace
}  // namespace ivrelt
