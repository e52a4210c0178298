// The label sheet: copies in a row, the places on A4 sheets and roll pages, the page sizes and
// texts read back from the PDF bytes, the SKU in place of a missing barcode, the price switch, the
// ids asked for in chunks of the service's size, a code without bars refused by name, and the
// dialog printing through the system print dialog against the fake service.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/theme_fonts.h"
#include "fake_printing.h"
#include "features/inventory/model/label_sheet.h"
#include "features/inventory/ui/barcode_dialogs.h"
#include "pdf_read_back.h"
#include "session_rig.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Used to script the answer and to pick the label requests out of everything the rig recorded,
// sign-in included.
constexpr char kLabelsPath[] = "/api/v1/app/pos/labels";

// Builds the label through fromJson(), as a service answer would be. The price is above a thousand
// so that its grouping, "1,250.00", can be looked for in the printed text.
api::LabelDto sheetLabel(const std::string& id, const std::string& name, std::optional<std::string> barcode,
                         std::optional<std::string> variant = std::nullopt) {
  Json json{{"variantId", id}, {"productName", name}, {"sku", "SKU-" + id}, {"price", "1250.00"}, {"currency", "BDT"}};
  // The key is left out rather than set to null or an empty text, so an absent barcode stays
  // distinct from the blank one tested further down.
  if (barcode) json["barcode"] = *barcode;
  if (variant) json["label"] = *variant;
  return api::LabelDto::fromJson(json);
}

// The answer as the service sends it, with no barcode: what gets printed is the SKU, such as
// "SKU-v-1", which has bars. Tests wanting a bad code add a barcode to it.
Json sheetLabelJson(const QString& id) {
  return Json{{"variantId", id.toStdString()},
              {"productName", "Item " + id.toStdString()},
              {"sku", "SKU-" + id.toStdString()},
              {"price", "10.00"},
              {"currency", "BDT"}};
}

// Every "/MediaBox [0 0 w h]" of the file, in page order, as written.
std::vector<QSizeF> mediaBoxes(const QByteArray& pdf) {
  std::vector<QSizeF> out;
  // Searches the raw file instead of a parsed one, to see the numbers as written. Spaces before
  // the closing bracket are accepted, so a box padded to keep its length in bytes still matches.
  static const QRegularExpression box(QStringLiteral(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+) *\])"));
  // Latin-1 maps each byte to one character, so the binary streams in the file cannot upset the
  // decoding.
  auto it = box.globalMatch(QString::fromLatin1(pdf));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return out;
}

// The page number counts from 0. The buffer is declared before the document because the document
// reads from it and has to be destroyed first.
QString pageText(const QByteArray& pdf, int page) {
  QBuffer buffer;
  buffer.setData(pdf);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  return doc.getAllText(page).text();
}

// Dark pixels of a rendered page in gray, 0..1.
double inkShare(const QImage& gray, const QRect& area) {
  // Needs an 8-bit gray image and a non-empty area inside it, as the bytes are read without a
  // bounds check. Three dark pixels in an area of 4 by 2 give 0.375.
  int dark = 0;
  // QRect's bottom() and right() are the last row and column inside the area, hence <= in both
  // loops.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uchar* line = gray.constScanLine(y);
    for (int x = area.left(); x <= area.right(); ++x) dark += line[x] < 128 ? 1 : 0;
  }
  return double(dark) / (double(area.width()) * area.height());
}

TEST(LabelSheet, CopiesStandInARowAndFillSheetsAndRolls) {
  const std::vector<api::LabelDto> two{sheetLabel("a", "Tea", "8901000000011"), sheetLabel("b", "Rice", std::nullopt)};
  // The copies of one item stay together, a a b b and not a b a b, so they can be peeled off side
  // by side.
  const std::vector<api::LabelDto> expanded = expandLabels(two, 2);
  ASSERT_EQ(expanded.size(), 4u);
  EXPECT_EQ(expanded[0].variantId, "a");
  EXPECT_EQ(expanded[1].variantId, "a");
  EXPECT_EQ(expanded[2].variantId, "b");
  EXPECT_EQ(expanded[3].variantId, "b");
  // The count is clamped for each item and not for the whole list: 0 becomes 1 and gives 2 labels,
  // 99 becomes 50 and gives 100.
  EXPECT_EQ(expandLabels(two, 0).size(), 2u) << "at least one copy";
  EXPECT_EQ(expandLabels(two, 99).size(), 100u) << "at most fifty";

  struct Case {
    const char* name;
    LabelSize size;
    int count;
    std::size_t pages;
    QSizeF page;
  };
  // Page sizes are in points, millimetres times 72 / 25.4: 38 mm is 107.7165, 25 mm is 70.8661,
  // and A4's 210 by 297 mm is 595.2756 by 841.8898. A sheet holds 65 labels, so 2,000 need 31
  // sheets, as 30 hold only 1,950.
  const Case cases[] = {
      {"a full sheet", LabelSize::a4, 65, 1, {595.2756, 841.8898}},
      {"one over a sheet", LabelSize::a4, 66, 2, {595.2756, 841.8898}},
      {"31 sheets of 2,000", LabelSize::a4, 2000, 31, {595.2756, 841.8898}},
      {"a page a copy on the narrow roll", LabelSize::roll38x25, 4, 4, {107.7165, 70.8661}},
      {"a page a copy on the wide roll", LabelSize::roll50x25, 3, 3, {141.7323, 70.8661}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelLayout layout = labelLayout(c.size, c.count);
    ASSERT_EQ(layout.pages.size(), c.pages);
    ASSERT_EQ(layout.places.size(), std::size_t(c.count));
    EXPECT_NEAR(layout.pages.back().width(), c.page.width(), 1e-3);
    EXPECT_NEAR(layout.pages.back().height(), c.page.height(), 1e-3);
    for (const LabelPlace& place : layout.places) {
      // The box is shrunk by a thousandth of a point on each side, so a label that ends exactly on
      // the page's edge is not counted as outside through rounding.
      const QRectF page(QPointF(0, 0), layout.pages[std::size_t(place.page)]);
      EXPECT_TRUE(page.contains(place.box.adjusted(0.001, 0.001, -0.001, -0.001))) << place.page;
    }
  }

  const LabelLayout sheet = labelLayout(LabelSize::a4, 66);
  // The 66th label alone in the top-left cell of the second sheet, inside its margins.
  EXPECT_EQ(sheet.places[65].page, 1);
  // The margins in points: 14.1732 is 5 mm at the left and 28.3465 is 10 mm at the top.
  EXPECT_NEAR(sheet.places[65].box.left(), 14.1732, 1e-3);
  EXPECT_NEAR(sheet.places[65].box.top(), 28.3465, 1e-3);
  EXPECT_NEAR(sheet.places[65].box.width(), 38.1 * kPtPerMm, 1e-3);
  EXPECT_NEAR(sheet.places[65].box.height(), 21.2 * kPtPerMm, 1e-3);
  // The 65th closes the first sheet at its bottom right, within the right and bottom margins;
  // rows touch, the columns share the spare width.
  const QRectF last = sheet.places[64].box;
  // Index 64 is row 13, column 5. Five labels of 38.1 mm take 190.5 of the 200 mm between the side
  // margins, which leaves 9.5 mm for the four gaps; thirteen rows of 21.2 mm take 275.6 of the 277
  // mm in height, so the last row ends just above the bottom margin.
  EXPECT_EQ(sheet.places[64].page, 0);
  EXPECT_NEAR(last.right(), 595.2756 - 14.1732, 1e-3);
  EXPECT_LE(last.bottom(), 841.8898 - 28.3465 + 1e-3);
  // Place 5 is directly below place 0, as a row has five labels.
  EXPECT_NEAR(sheet.places[5].box.top(), sheet.places[0].box.bottom(), 1e-6);
  EXPECT_GT(sheet.places[1].box.left(), sheet.places[0].box.right());
}

TEST(LabelSheet, ThePdfPagesAreTheLabelsSizeWhenReadBack) {
  ASSERT_TRUE(registerFonts());
  const std::vector<api::LabelDto> two{sheetLabel("a", "Tea", "8901000000011"), sheetLabel("b", "Rice", std::nullopt)};
  struct Case {
    const char* name;
    LabelSize size;
    int copies;
    int pages;
    QSizeF page;
  };
  // Each case prints both labels, so the copies count double: 2 copies make 4 roll pages, and 33
  // make 66 labels, one more than a sheet holds.
  const Case cases[] = {
      {"narrow roll", LabelSize::roll38x25, 2, 4, {107.7165, 70.8661}},
      {"wide roll", LabelSize::roll50x25, 1, 2, {141.7323, 70.8661}},
      {"A4, 66 labels", LabelSize::a4, 33, 2, {595.2756, 841.8898}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray pdf = buildLabelPdf(two, c.copies, c.size, true);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const std::vector<QSizeF> boxes = mediaBoxes(pdf);
    ASSERT_EQ(boxes.size(), std::size_t(c.pages));
    for (const QSizeF& box : boxes) {
      // Tight enough to catch a size rounded to whole points, 108 instead of 107.7165, which would
      // make a roll's pages drift against its labels.
      EXPECT_NEAR(box.width(), c.page.width(), 1e-4);
      EXPECT_NEAR(box.height(), c.page.height(), 1e-4);
    }
    // Opens the same bytes with a real PDF reader, since matching text in the file does not prove
    // that its structure is still intact.
    test::ReadPdf read(pdf);
    ASSERT_EQ(read.pages(), c.pages) << "the boxes rewritten in place leave the file readable";
    EXPECT_NEAR(read.pagePoints(c.pages - 1).width(), c.page.width(), 0.01);
    EXPECT_NEAR(read.pagePoints(c.pages - 1).height(), c.page.height(), 0.01);
    EXPECT_EQ(read.title(), u"Labels");
  }
}

TEST(LabelSheet, ALabelCarriesItsNamePriceAndCodeWithBarsAcrossIt) {
  ASSERT_TRUE(registerFonts());
  struct Case {
    const char* name;
    api::LabelDto label;
    bool price;
    const char* code;
    const char* nameLine;
  };
  // The code line is the barcode where there is one and otherwise the SKU. The name line adds the
  // variant after a dot only when the label has one.
  const Case cases[] = {
      {"barcode and price", sheetLabel("a", "Tea", "8901000000011", "500 g"), true, "8901000000011", "Tea · 500 g"},
      {"the SKU without a barcode", sheetLabel("b", "Rice", std::nullopt), true, "SKU-b", "Rice"},
      {"price switched off", sheetLabel("c", "Oil", "ABC-123"), false, "ABC-123", "Oil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray pdf = buildLabelPdf({c.label}, 1, LabelSize::roll50x25, c.price);
    const QString text = pageText(pdf, 0);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.nameLine))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.code))) << text.toStdString();
    // One comparison for both directions: the price has to be there when switched on and missing
    // when switched off.
    EXPECT_EQ(text.contains(u"1,250.00"), c.price) << text.toStdString();
    // The bars fill the width under the texts: a third of the band is ink at least.
    test::ReadPdf read(pdf);
    // Rendered at four pixels to the point, which is why the positions below are points times 4.
    const QImage page = read.render(0, 4);
    // Without the price line the bars begin higher, so the band starts from 18 points instead of
    // 28. It lies 8 pixels lower still and is 16 high, with 6 points left out at either side, to
    // stay clear of the texts and edges.
    const int top = c.price ? 28 * 4 : 18 * 4;
    const QRect band(int(6 * 4), top + 8, page.width() - 12 * 4, 16);
    // Bars alternate with gaps, so the share of ink has a limit on both sides: an empty band would
    // be near 0 and a solid block near 1.
    EXPECT_GT(inkShare(page, band), 0.3);
    EXPECT_LT(inkShare(page, band), 0.8);
  }
}

TEST(LabelSheet, ABengaliNameIsDrawnInTheBengaliFace) {
  ASSERT_TRUE(registerFonts());
  // The name is Bengali while the SKU and price are Latin, so this one label needs both faces.
  const QByteArray pdf =
      buildLabelPdf({sheetLabel("bn", "\xE0\xA6\xAE\xE0\xA7\x81\xE0\xA6\xA1\xE0\xA6\xBC\xE0\xA6\xBF", std::nullopt)}, 1,
                    LabelSize::roll38x25, true);
  EXPECT_TRUE(pdf.contains("NotoSansBengali")) << "the fallback face is embedded";
  EXPECT_TRUE(pdf.contains("Geist")) << "the Latin face is embedded";
}

TEST(LabelSheet, IdsGoInChunksOfTheServicesSizeAndComeBackAsOneList) {
  struct Case {
    const char* name;
    int ids;
    std::vector<qsizetype> chunks;
  };
  // No ids make no chunk at all, rather than one empty chunk that would ask the service for
  // nothing. Exactly 500 must not leave an empty second one either.
  const Case cases[] = {
      {"none", 0, {}},
      {"one", 1, {1}},
      {"exactly the most", 500, {500}},
      {"one over", 501, {500, 1}},
      {"1,001", 1001, {500, 500, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList ids;
    for (int i = 0; i < c.ids; ++i) ids.push_back(QStringLiteral("v-%1").arg(i));
    std::vector<qsizetype> sizes;
    for (const QStringList& chunk : labelIdChunks(ids)) sizes.push_back(chunk.size());
    EXPECT_EQ(sizes, c.chunks);
  }

  test::SessionRig rig;
  rig.service.on(  // answers the ids it was asked for, in order
      "GET", kLabelsPath, [](const FakeRequest& r) {
        // Answering just the ids in each request makes the joined result show whether the chunks
        // came back complete and in order; a fixed answer could not.
        const QUrlQuery query(QString::fromStdString(r.query));
        Json labels = Json::array();
        for (const QString& id : query.queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded).split(u',')) {
          labels.push_back(sheetLabelJson(id));
        }
        return FakeAnswer::json(labels);
      });
  rig.startSignedIn({"s-1"});
  QStringList ids;
  for (int i = 0; i < 1001; ++i) ids.push_back(QStringLiteral("v-%1").arg(i));
  // Runs the coroutine to its end and returns its result, so all requests have been recorded by
  // the time they are counted below.
  const std::vector<api::LabelDto> labels = test::run(fetchLabels(rig.container->read(posApiProvider), ids));
  ASSERT_EQ(labels.size(), 1001u);
  EXPECT_EQ(labels.front().variantId, u"v-0");
  // v-500 is the first id of the second chunk, so its place shows that the answers are joined
  // without a gap or an overlap.
  EXPECT_EQ(labels[500].variantId, u"v-500");
  EXPECT_EQ(labels.back().variantId, u"v-1000");
  std::vector<qsizetype> asked;
  for (const FakeRequest& r : rig.service.requests()) {
    // Requests from signing in are in the same list and are skipped.
    if (r.path != kLabelsPath) continue;
    const QUrlQuery query(QString::fromStdString(r.query));
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("ids")).size(), 1) << "one ids key, the ids joined";
    asked.push_back(query.queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded).split(u',').size());
  }
  EXPECT_EQ(asked, (std::vector<qsizetype>{500, 500, 1}));
}

TEST(LabelSheet, ACodeWithoutBarsIsFoundByItsItem) {
  const std::vector<api::LabelDto> fine{sheetLabel("a", "Tea", "8901000000011"), sheetLabel("b", "Rice", std::nullopt)};
  EXPECT_FALSE(firstUnencodable(fine));
  // A Bengali digit is no character Code 128 has; the blank barcode falls back to the SKU.
  std::vector<api::LabelDto> mixed = fine;
  // The list ends up as e, a, b, c, d. Both c and d have codes without bars, and c has to be the
  // one found because it comes first; e at the front has a blank barcode and must be passed over.
  mixed.push_back(sheetLabel("c", "Oil", "\xE0\xA7\xA7\xE0\xA7\xA8", "2 L"));
  mixed.push_back(sheetLabel("d", "Salt", "\xE0\xA7\xA9"));
  mixed.insert(mixed.begin(), sheetLabel("e", "Sugar", "   "));
  const std::optional<api::LabelDto> bad = firstUnencodable(mixed);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->variantId, u"c");
  const QString text = unencodableText(PosStrings(QStringLiteral("en")), *bad);
  // The message names the item the way its label would, variant included, so it can be found among
  // many.
  EXPECT_TRUE(text.contains(u"Oil · 2 L")) << text.toStdString();
}

// Drives the real dialog and label requests against the fake service, with FakePrinting collecting
// the jobs that would go to the system's print dialog.
class LabelPrintTest : public ::testing::Test {
 protected:
  // Set up here and not in a constructor because ASSERT cannot return from one; when it fails in
  // SetUp, the test body is not run.
  void SetUp() override {
    ASSERT_TRUE(registerFonts());
    // Reads `answer` again at each request, so a test changes what the service says by assigning
    // the member, even with the dialog already open.
    rig.service.on("GET", kLabelsPath, [this](const FakeRequest&) { return answer; });
    rig.startSignedIn({"s-1"});
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(800, 600);
    window.show();
  }
  size_t labelRequests() const {
    size_t n = 0;
    for (const FakeRequest& r : rig.service.requests()) n += r.path == kLabelsPath ? 1 : 0;
    return n;
  }

  // window is declared after rig and printing and so destroyed before them: a dialog still open in
  // it holds a pointer to printing.
  test::SessionRig rig;
  test::FakePrinting printing;
  QWidget window;
  FakeAnswer answer =
      FakeAnswer::json(Json::array({sheetLabelJson(QStringLiteral("v-1")), sheetLabelJson(QStringLiteral("v-2"))}));
};

TEST_F(LabelPrintTest, TheBytesReachThePrintDialogAsLabels) {
  auto* dialog = new LabelDialog(&window, {rig.container->read(posApiProvider), &printing},
                                 {QStringLiteral("v-1"), QStringLiteral("v-2")});
  // The dialog may delete itself once it closes, so the wait below looks through a pointer that
  // turns null then.
  QPointer<LabelDialog> watched(dialog);
  dialog->show();
  dialog->sizeButton(LabelSize::roll50x25)->click();
  // One click takes the copies from 1 to 2.
  dialog->moreButton()->click();
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !watched || !watched->isVisible(); })) << "closes once the dialog has";
  ASSERT_EQ(printing.jobs.size(), 1u);
  const test::FakePrinting::Job& job = printing.jobs[0];
  EXPECT_TRUE(job.dialog);
  EXPECT_EQ(job.jobName, u"Labels");
  EXPECT_TRUE(job.ownSettings);
  const std::vector<QSizeF> boxes = mediaBoxes(job.pdf);
  ASSERT_EQ(boxes.size(), 4u) << "two items, two copies, a page each";
  EXPECT_NEAR(boxes[0].width(), 141.7323, 1e-4);
}

TEST_F(LabelPrintTest, AFailingRequestKeepsTheChoicesAndAnUnencodableCodeIsRefusedByName) {
  auto* dialog = new LabelDialog(&window, {rig.container->read(posApiProvider), &printing},
                                 {QStringLiteral("v-1"), QStringLiteral("v-2")});
  dialog->show();
  EXPECT_FALSE(dialog->lessButton()->isEnabled()) << "one copy at least";
  // Sixty clicks from one copy would give 61. The count stops at the most allowed, where the
  // button is disabled and further clicks do nothing.
  for (int i = 0; i < 60; ++i) dialog->moreButton()->click();
  EXPECT_EQ(dialog->choice().copies, kLabelCopiesMost);
  EXPECT_FALSE(dialog->moreButton()->isEnabled());
  // One step back from the most gives 49, so each of the three choices now differs from where the
  // dialog started and a reset after the failure would show.
  dialog->lessButton()->click();
  dialog->sizeButton(LabelSize::a4)->click();
  dialog->priceSwitch()->click();
  const LabelChoice chosen{.size = LabelSize::a4, .copies = 49, .showPrice = false};
  ASSERT_EQ(dialog->choice(), chosen);

  answer = FakeAnswer::json({{"statusCode", 500}, {"message", "Labels are down."}}, 500);
  dialog->tail()->actionButton()->click();
  // Waits for the message as well as for printing to end, as printing() is also false before the
  // work has begun.
  ASSERT_TRUE(spinUntil([&] { return !dialog->printing() && !dialog->tail()->problemText().isEmpty(); }));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->choice(), chosen);
  EXPECT_TRUE(dialog->sizeButton(LabelSize::a4)->isChecked());
  EXPECT_TRUE(dialog->tail()->actionButton()->isEnabled()) << "Print works again";
  EXPECT_TRUE(printing.jobs.empty());

  // Only the second label has a code without bars. The first could be printed, yet the whole job
  // is refused and no part of it reaches the printer.
  Json bad = sheetLabelJson(QStringLiteral("v-2"));
  bad["productName"] = "Mustard oil";
  bad["barcode"] = "\xE0\xA7\xAB\xE0\xA7\xAC";
  answer = FakeAnswer::json(Json::array({sheetLabelJson(QStringLiteral("v-1")), bad}));
  // The message of the failed request may still be showing, so it cannot mark the end of this
  // attempt; a higher request count together with printing() being false can.
  const size_t before = labelRequests();
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return labelRequests() > before && !dialog->printing(); }));
  EXPECT_TRUE(dialog->tail()->problemText().contains(u"Mustard oil")) << dialog->tail()->problemText().toStdString();
  EXPECT_TRUE(printing.jobs.empty()) << "refused before the print dialog";
  EXPECT_TRUE(dialog->isVisible());
  // A refused job leaves the dialog open, so the test deletes it itself.
  delete dialog;
}

TEST_F(LabelPrintTest, ASheetCancelledWhileItsLabelsComeOpensNoPrintDialog) {
  const PosStrings en(QStringLiteral("en"));
  const QStringList ids{QStringLiteral("v-1"), QStringLiteral("v-2")};
  // The last argument is asked whether the sheet is still wanted once the labels have come: the
  // one request is made either way, but with false no job follows. The same call with true prints,
  // so it is that answer alone which stops the first.
  test::run(printLabels(rig.container->read(posApiProvider), &printing, en, ids, {}, [] { return false; }));
  EXPECT_EQ(labelRequests(), 1u);
  EXPECT_TRUE(printing.jobs.empty());
  test::run(printLabels(rig.container->read(posApiProvider), &printing, en, ids, {}, [] { return true; }));
  EXPECT_EQ(printing.jobs.size(), 1u);
}

TEST_F(LabelPrintTest, TheTitleCountsEveryIdAndAllAreAsked) {
  QStringList ids;
  for (int i = 0; i < 501; ++i) ids.push_back(QStringLiteral("v-%1").arg(i));
  // The fake answers two labels to each request, so 501 in the title can only come from the ids
  // handed in, not from labels received.
  auto* dialog = new LabelDialog(&window, {rig.container->read(posApiProvider), &printing}, ids);
  dialog->show();
  EXPECT_EQ(dialog->windowTitle(), u"Print labels for 501 items");
  dialog->tail()->actionButton()->click();
  // The 501 ids need two requests, 500 and 1, but their labels are printed as a single job.
  ASSERT_TRUE(spinUntil([&] { return printing.jobs.size() == 1; }));
  EXPECT_EQ(labelRequests(), 2u);
  delete dialog;
}

}  // namespace
}  // namespace ivrelt::inventory
