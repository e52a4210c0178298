// The invoice design page over the fake service answering as the demo shop, with a fake print
// service: the save's body on the wire, a body the reader refuses, the cache written only after
// a success, a batch of logo uploads that fails halfway, a refresh with a clean and a dirty form,
// and the test print of a member who may not change the design.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "../printing/fake_printing.h"
#include "core/access/shop_access.h"
#include "core/api/json_text.h"
#include "core/ui/busy_button.h"
#include "core/ui/page_states.h"
#include "core/ui/settings_elements.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/settings/model/store_settings_data.h"
#include "features/settings/ui/invoice_design_screen.h"
#include "invoice_design_rig.h"

namespace ivrelt {
namespace {

using settings::InvoiceDesignScreen;
using settings::InvoiceField;
using test::drainEvents;
using test::FakeAnswer;
using test::FakeRequest;
using test::InvoiceRig;
using test::SessionRig;
using test::spinUntil;

using test::kDesignPath;

// setText emits textChanged but neither textEdited nor editingFinished, so a test that needs the
// effect of leaving the field has to emit editingFinished itself.
void typeInvoice(QLineEdit* input, const QString& text) {
  input->setFocus();
  input->setText(text);
}

// Runs one form through a refused save and then an accepted one, so that the missing cache file
// after the first and its content after the second can be told apart.
TEST(InvoiceDesignSave, TheBodyOnTheWireTheCacheOnlyAfterASuccessAndTheAnswerLoaded) {
  InvoiceRig r;
  InvoiceDesignScreen& screen = r.open();
  EXPECT_EQ(screen.saveBar()->count(), 0) << "a clean form hides the save bar";
  // Blank text stands for no tagline: it is expected as null in the body below, not as three
  // spaces.
  typeInvoice(screen.input(InvoiceField::tagline), QStringLiteral("   "));
  // One hex digit short, as happens in the middle of typing; the form must go on holding the
  // demo's colour until the text is complete.
  typeInvoice(screen.input(InvoiceField::accent), QStringLiteral("#1F4E9"));
  EXPECT_EQ(screen.form()->accentColor, QStringLiteral("#0f766e")) << "an invalid colour changes nothing";
  typeInvoice(screen.input(InvoiceField::accent), QStringLiteral("#1F4E9C"));
  EXPECT_EQ(screen.saveBar()->count(), 1);

  // A refusal: nothing reaches the cache and the edits stay.
  r.rig.service.on("PATCH", kDesignPath,
                   FakeAnswer::json({{"statusCode", 422}, {"message", "The accent is not allowed."}}, 422));
  screen.saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "The accent is not allowed."; }));
  // The cache must hold only what the service has accepted, so a refusal may not even create the
  // file.
  EXPECT_FALSE(QFile::exists(r.settingsFile()));
  EXPECT_EQ(screen.saveBar()->count(), 1);

  // The service answers with its own spelling of the colour: the form shows it and is clean.
  Json answer = screen.saved()->toJson();
  // The answer is built from the record still held as saved, which has the old tagline and colour.
  // Both are changed here to match the edits, otherwise the page would load the old tagline back.
  answer.erase("tagline");
  answer["accentColor"] = "#1F4E9C";
  r.rig.service.on("PATCH", kDesignPath, FakeAnswer::json(answer));
  // A click on a disabled button does nothing, so the second save has to wait until the first has
  // let the button go.
  ASSERT_TRUE(spinUntil([&] { return screen.saveBar()->saveButton()->isEnabled(); }));
  screen.saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast().startsWith(QStringLiteral("Invoice saved.")); }));
  const std::vector<FakeRequest> sent = r.requests("PATCH", kDesignPath);
  // Both the refused and the accepted request are in the log; the ASSERT guards the two indexes
  // used below.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key")) << "a refusal frees the key";
  // The policy's HTML is dumped from the record instead of written out, which gives it the same
  // JSON escaping as the body.
  const std::string policy = Json(answer["policyHtml"]).dump();
  // The whole text is compared, so key order and number format count as well. The colour typed as
  // #1F4E9C goes out in lower case, the images go out as bare ids, and the left margin keeps its
  // 12.5 because nobody edited it.
  EXPECT_EQ(sent[1].body,
            R"({"layout":"DIGITAL_PAD","tagline":null,"email":null,"website":"https://cornerstore.test","fax":null,)"
            R"("accentColor":"#1f4e9c","watermark":true,"watermarkMediaId":null,)"
            R"("brandLogoMediaIds":["media-brand-cover","media-brand-share"],)"
            R"("footerText":"12 Lake Road, Dhanmondi · Branch: Mirpur 10, Dhaka","marginTopMm":45,)"
            R"("marginBottomMm":40,"marginLeftMm":12.5,"marginRightMm":12,"showAmountInWords":true,)"
            R"("showDueSummary":true,"showSignatures":true,"signatureMediaId":null,)"
            R"("signatoryLabel":"For Corner Store","receiverLabel":"Customer","policyEnabled":true,)"
            R"("policyTitle":"Warranty and returns","policyHtml":)" +
                policy +
                R"(,"policyPlacement":"EVERY_SHEET","thermalPolicy":null,"applyToPos":false,)"
                R"("applyToOnline":true})");
  EXPECT_EQ(screen.saveBar()->count(), 0) << "the answer is the form now";
  // The upper case shows that the input was loaded from the answer, since the body sent had the
  // colour in lower case.
  EXPECT_EQ(screen.input(InvoiceField::accent)->text(), "#1F4E9C");
  EXPECT_EQ(screen.input(InvoiceField::tagline)->text(), "");
  QFile cached(r.settingsFile());
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << "written for the shop the save was sent for";
  // The file is parsed and compared as a record, so its formatting does not matter.
  EXPECT_EQ(api::InvoiceSettingsDto::fromJson(*parseJson(cached.readAll())), *screen.saved());
}

// The body is read back before it is sent, and a body that does not read ends in the general error
// message without a request.
TEST(InvoiceDesignSave, ABodyTheReaderRefusesSendsNothing) {
  InvoiceRig r;
  InvoiceDesignScreen& screen = r.open();
  // Swaps in a body whose top margin is a string instead of a number, a mistake the real
  // invoiceBody does not make, as the only way to reach the refusal from the page.
  screen.setBodyMaker([](const api::InvoiceSettingsDto& form) {
    Json body = settings::invoiceBody(form);
    body["marginTopMm"] = "45";
    return body;
  });
  typeInvoice(screen.input(InvoiceField::fax), QStringLiteral("02-9660000"));
  screen.saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Something went wrong."; }));
  // The toast has already appeared by now, so the attempt is over and a count of zero is not just
  // a request still on its way.
  EXPECT_EQ(r.requests("PATCH", kDesignPath).size(), 0u);
  EXPECT_EQ(screen.saveBar()->count(), 1) << "the edits stay";
  EXPECT_FALSE(QFile::exists(r.settingsFile()));
}

// Each file takes three calls in turn: a presign, a PUT to the address it returns, and a confirm.
// The script carries the first file through all three and fails the second at its presign.
TEST(InvoiceDesignUpload, TheSecondOfThreeLogosFailsTheFirstIsAddedTheThirdNeverSent) {
  InvoiceRig r;
  QTemporaryDir dir;
  QStringList files;
  // Real PNG files are written because the page gets only paths from the dialog and has to read
  // the files itself.
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    files << dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(image.save(files.back()));
  }
  r.dialogs->answer = files;
  // The upload address must point back at the fake service, so that the PUT ends up in the script
  // below.
  const std::string base = r.rig.service.baseUrl().toStdString();
  // The answers are given in order: the first presign succeeds, the second is refused. There is no
  // third answer, as no third request is expected.
  r.rig.service.onSequence("POST", "/api/v1/app/media/presign",
                           {FakeAnswer::json({{"id", "m-a"},
                                              {"uploadUrl", base + "/put/m-a"},
                                              {"requiredHeaders", Json::object()},
                                              {"key", "branding/a.png"},
                                              {"expiresIn", 900}}),
                            FakeAnswer::json({{"statusCode", 500}, {"message", "Storage is full."}}, 500)});
  r.rig.service.on("PUT", "/put/m-a", FakeAnswer::empty(200));
  r.rig.service.on("POST", "/api/v1/app/media/m-a/confirm",
                   FakeAnswer::json({{"id", "m-a"},
                                     {"key", "branding/a.png"},
                                     {"mimeType", "image/png"},
                                     {"size", 100},
                                     {"status", "READY"},
                                     {"createdAt", "2025-01-02T00:00:00.000Z"},
                                     {"url", base + "/put/m-a"}}));
  InvoiceDesignScreen& screen = r.open();
  ASSERT_TRUE(screen.addLogosButton()->isEnabled());
  screen.addLogosButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Storage is full."; }));
  // The demo design starts with two brand logos, so three means that exactly one upload was added.
  ASSERT_TRUE(spinUntil([&] { return screen.form()->brandLogos.size() == 3; }));
  // The new logo goes to the end of the list, under the id given by the presign and the confirm.
  EXPECT_EQ(screen.form()->brandLogos.back().id, "m-a");
  EXPECT_EQ(r.requests("POST", "/api/v1/app/media/presign").size(), 2u) << "the third is never sent";
  EXPECT_EQ(Json::parse(r.requests("POST", "/api/v1/app/media/presign").front().body).value("folder", ""), "branding");
  EXPECT_TRUE(screen.addLogosButton()->isEnabled()) << "the slot is free again";
  // The logo that did get through is an unsaved change like any other, so the save bar shows
  // although the batch failed.
  EXPECT_EQ(screen.saveBar()->count(), 1);
}

TEST(InvoiceDesignRefresh, ACleanFormShowsTheNewRecordADirtyOneKeepsItsEdits) {
  InvoiceRig r;
  InvoiceDesignScreen& screen = r.open();
  // Scripts the current record with another tagline, refreshes, and reports whether it arrived. It
  // waits on the provider, not on the input, because with a dirty form the input is meant to stay
  // as it was.
  const auto answerTagline = [&](const char* tagline) {
    Json record = screen.saved()->toJson();
    record["tagline"] = tagline;
    r.rig.service.on("GET", kDesignPath, FakeAnswer::json(record));
    screen.refreshButton()->click();
    return spinUntil([&] {
      const api::InvoiceSettingsDto* value = r.rig.container->read(settings::invoiceDesignProvider).valueOrPrevious();
      return value && value->tagline == QString::fromLatin1(tagline);
    });
  };
  ASSERT_TRUE(answerTagline("Open late"));
  // The provider has the value before the page must have reacted to it; running the pending events
  // gives the page its turn.
  drainEvents();
  EXPECT_EQ(screen.input(InvoiceField::tagline)->text(), "Open late");
  EXPECT_EQ(screen.saveBar()->count(), 0);

  // An edit to a different field than the one the service changes, so that a partial merge would
  // show up: the tagline must stay old too.
  typeInvoice(screen.input(InvoiceField::fax), QStringLiteral("02-9660000"));
  ASSERT_TRUE(answerTagline("Open later still"));
  drainEvents();
  EXPECT_EQ(screen.input(InvoiceField::fax)->text(), "02-9660000");
  EXPECT_EQ(screen.input(InvoiceField::tagline)->text(), "Open late");
  // The page measures changes against this record, so it has to stay the one the form was loaded
  // from. Taking over the newer one would make its tagline look like an edit made here.
  EXPECT_EQ(screen.saved()->tagline, QStringLiteral("Open late")) << "the record it loaded earlier";
  EXPECT_EQ(screen.saveBar()->count(), 1);
}

TEST(InvoiceDesignPanels, MarginsShowWhatIsHeldTheStarterFillsThePolicyAndThePrintSwitchFollowsIt) {
  InvoiceRig r;
  InvoiceDesignScreen& screen = r.open();
  // Row 2 is the pre-printed pad, which has its own letterhead, so the page offers margins in
  // place of the letterhead fields.
  screen.layoutRow(2)->click();
  ASSERT_TRUE(screen.marginsPanel()->isVisibleTo(&screen));
  EXPECT_FALSE(screen.letterheadPanel()->isVisibleTo(&screen));
  QLineEdit* top = screen.input(InvoiceField::top);
  typeInvoice(top, QStringLiteral("999"));
  // The form is clamped on every change, 999 to 120, while the input keeps the typed text until it
  // is left; rewriting it at once would disturb the typing.
  EXPECT_EQ(screen.form()->marginTopMm.toInt(), 120);
  emit top->editingFinished();
  EXPECT_EQ(top->text(), "120") << "once left, the input shows the clamped margin";
  QLineEdit* left = screen.input(InvoiceField::left);
  typeInvoice(left, QString::fromUtf8("১২"));
  emit left->editingFinished();
  EXPECT_EQ(screen.form()->marginLeftMm.toInt(), 12) << "Bengali digits count";
  EXPECT_EQ(left->text(), "12");
  screen.layoutRow(0)->click();
  EXPECT_TRUE(screen.letterheadPanel()->isVisibleTo(&screen));
  // Switching the layout only changes which panel is visible. The margin survives in the form
  // although its panel is hidden.
  EXPECT_EQ(screen.form()->marginTopMm.toInt(), 120) << "the margins keep their values";

  // A policy that is on is switched off; emptied it cannot go on again until a starter fills it,
  // which does not switch it on.
  auto* body = screen.findChild<QPlainTextEdit*>();
  ASSERT_NE(body, nullptr);
  // The switch has to go off first: a policy that is on may always be switched off, so the switch
  // would stay enabled even with an empty body.
  screen.printPolicySwitch()->toggle()->click();
  ASSERT_FALSE(screen.form()->policyEnabled);
  body->setPlainText(QString());
  EXPECT_EQ(screen.form()->policyHtml, std::nullopt);
  EXPECT_FALSE(screen.printPolicySwitch()->isEnabled()) << "nothing to print";
  // The argument picks the language of the starter: false fills in the English text, true the
  // Bengali one.
  screen.starterButton(false)->click();
  EXPECT_EQ(screen.input(InvoiceField::policyTitle)->text(), "Warranty, return and service policy");
  EXPECT_EQ(screen.form()->policyHtml, settings::starterPolicy(QStringLiteral("en")).html);
  EXPECT_FALSE(screen.form()->policyEnabled);
  EXPECT_TRUE(screen.printPolicySwitch()->isEnabled());
  screen.starterButton(true)->click();
  EXPECT_EQ(screen.form()->policyHtml, settings::starterPolicy(QStringLiteral("bn")).html) << "replaced without asking";
  // The input holds the markup, where a heading starts with two hashes, while the form holds HTML.
  EXPECT_TRUE(body->toPlainText().startsWith(QStringLiteral("## ")));
}

// Uses only the right to read the store, and a design that differs from the demo's, to show that
// printing follows the loaded record and needs no save.
TEST(InvoiceDesignTestPrint, AReadOnlyMemberPrintsTheFrontPagesThroughTheDialog) {
  InvoiceRig r({"store.read"});
  InvoiceDesignScreen& screen = r.open();
  // The demo's design on pre-printed pads, its policy at the foot of the front page.
  Json preprinted = screen.saved()->toJson();
  preprinted["layout"] = "PREPRINTED";
  // At the foot, the policy belongs to the front page itself, so the front sides alone carry the
  // whole design.
  preprinted["policyPlacement"] = "FOOTER";
  r.rig.service.on("GET", kDesignPath, FakeAnswer::json(preprinted));
  screen.refreshButton()->click();
  // The refreshed record is taken over because the form is clean. Without this wait the checks
  // below could still see the demo's pad layout.
  ASSERT_TRUE(spinUntil([&] { return screen.saved()->layout == api::InvoiceSettingsDtoLayout::preprinted; }));
  drainEvents();

  EXPECT_TRUE(screen.readOnlyCallout()->isVisibleTo(&screen));
  // Either way of blocking the input is accepted; what matters is that the text cannot be typed
  // over.
  EXPECT_TRUE(screen.input(InvoiceField::tagline)->isReadOnly() || !screen.input(InvoiceField::tagline)->isEnabled());
  EXPECT_FALSE(screen.saveBar()->saveButton()->isEnabled());
  EXPECT_FALSE(screen.layoutRow(0)->isEnabled());
  EXPECT_TRUE(screen.marginsPanel()->isVisibleTo(&screen));
  EXPECT_FALSE(screen.letterheadPanel()->isVisibleTo(&screen));
  ASSERT_TRUE(screen.testPrintButton()->isEnabled()) << "no permission needed";

  screen.testPrintButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.printing->jobs.size() == 1; }));
  const test::FakePrinting::Job& job = r.printing->jobs.front();
  EXPECT_EQ(job.jobName, "Test invoice");
  EXPECT_TRUE(job.dialog) << "always through the system dialog";
  // Counts the page objects in the PDF. The character after "Page" must not be an s, as the page
  // tree's own "/Type /Pages" would otherwise count as one more page.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  // pages(false) gives the preview's front pages, so the printed file must have as many pages as
  // the preview shows for that side.
  EXPECT_EQ(QString::fromLatin1(job.pdf).count(page), int(screen.pages(false).size())) << "the front pages only";
  EXPECT_EQ(r.requests("PATCH", kDesignPath).size(), 0u) << "nothing saved";
}

}  // namespace
}  // namespace ivrelt
