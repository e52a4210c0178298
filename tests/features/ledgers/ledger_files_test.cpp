// Ledger files over the fake service through the main client: the save dialog asked first, the
// "format" added to the query, the exact bytes written or printed, and anything that is not the
// asked file refused with nothing written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

#include "../printing/fake_printing.h"
#include "core/providers.h"
#include "features/ledgers/public/ledger_files.h"
#include "ledgers_fixtures.h"
#include "session_rig.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;

// Runs saveLedgerFile and printLedgerPdf to their end against a rig of fakes, then looks at the
// requests, the disk, the print jobs and the feedback. A test sets the export's answer and the
// dialog's answer first, since the call under test consumes both. A finished save leaves one
// toast, a refused or failed one leaves one problem and no file, and a cancelled one leaves
// neither.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
// The length is given because the bytes contain zeros, at the first of which a plain C string
// would end. The 14 are eight leading bytes, "sheet" and the literal's own closing zero.
const QByteArray kXlsx = QByteArray("PK\x03\x04\x14\x00\x00\x00sheet", 14);
// The calls below pass the path from "dues/" on; the request arrives under this full one.
constexpr char kExport[] = "/api/v1/app/pos/dues/c-1/statement/export";

// The content type names neither format, so an accepted file has to be recognised without its
// help. The std::string keeps the zeros inside the bytes.
FakeAnswer fileAnswer(const QByteArray& bytes) {
  return FakeAnswer::text(bytes.toStdString(), 200, "application/octet-stream");
}

// Everything one save or print needs. The deps hold the addresses of the rig's own dialogs and
// printing, so a rig must stay where it was built and not be copied.
struct FilesRig {
  FilesRig() {
    // Sign-in comes before the client is read, so the deps get the one from the signed-in
    // container.
    rig.startSignedIn({"s-1"});
    deps = {.http = rig.container->read(httpClientProvider),
            .dialogs = &dialogs,
            .printing = &printing,
            .feedback = feedback,
            .strings = PosStrings(QStringLiteral("en"))};
  }
  // Filters by path, so whatever signing in requests does not enter the counts.
  std::vector<test::FakeRequest> exports() const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : rig.service.requests())
      if (r.path == kExport) out.push_back(r);
    return out;
  }
  QString target(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  test::SessionRig rig;
  test::LedgerSaveDialogs dialogs;
  test::FakePrinting printing;
  std::shared_ptr<test::RecordingFeedback> feedback = std::make_shared<test::RecordingFeedback>();
  LedgerFileDeps deps;
  QTemporaryDir dir;
  // Has no "to", so the tests can check that none is added on the way.
  const LedgerQuery query{{QStringLiteral("from"), QStringLiteral("2025-02-28T18:00:00.000Z")}};
};

// A file that cannot be opened reads as empty, which still fails a comparison with the non-empty
// bodies used here.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LedgerFiles, ACancelledSaveFetchesNothing) {
  FilesRig r;
  // No path stands for a cancelled dialog. The export has no answer set up, as the call must stop
  // before asking for it.
  r.dialogs.answer = std::nullopt;
  test::run(saveLedgerFile(r.deps, LedgerFormat::pdf, QStringLiteral("Green & Co-ledger"),
                           QStringLiteral("dues/c-1/statement/export"), r.query));
  ASSERT_EQ(r.dialogs.asked.size(), 1u);
  EXPECT_EQ(r.dialogs.asked[0].suggestedName, QStringLiteral("Green---Co-ledger.pdf"));
  ASSERT_EQ(r.dialogs.asked[0].types.size(), 1u);
  EXPECT_EQ(r.dialogs.asked[0].types[0].label, QStringLiteral("PDF"));
  EXPECT_EQ(r.dialogs.asked[0].types[0].extensions, QStringList{QStringLiteral("pdf")});
  EXPECT_TRUE(r.exports().empty());
  EXPECT_TRUE(r.feedback->toasts.empty());
  EXPECT_TRUE(r.feedback->problems.empty());
}

TEST(LedgerFiles, SavesTheExactBytesOfTheAskedFormat) {
  struct Case {
    const char* name;
    LedgerFormat format;
    QByteArray body;
    const char* label;
  };
  const Case cases[] = {{"a PDF", LedgerFormat::pdf, kPdf, "PDF"},
                        {"a spreadsheet", LedgerFormat::xlsx, kXlsx, "Excel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so requests and toasts are counted from zero.
    FilesRig r;
    r.rig.service.on("GET", kExport, fileAnswer(c.body));
    // The case's name serves as file name and has no extension; the file is expected at exactly
    // the path the dialog gave.
    const QString path = r.target(c.name);
    // An older file there is replaced whole.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than either body, so a write that did not cut the old file would leave x's behind and
    // fail the comparison.
    old.write(QByteArray(4096, 'x'));
    old.close();
    r.dialogs.answer = path;
    test::run(saveLedgerFile(r.deps, c.format, QStringLiteral("customer-ledger"),
                             QStringLiteral("dues/c-1/statement/export"), r.query));
    EXPECT_EQ(r.dialogs.asked.at(0).types.at(0).label, QString::fromLatin1(c.label));
    ASSERT_EQ(r.exports().size(), 1u);
    const QUrlQuery sent(QString::fromStdString(r.exports()[0].query));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("format")), ledgerFormatName(c.format));
    // Decoded in full, because the colons of the instant may travel percent-encoded.
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded),
              QStringLiteral("2025-02-28T18:00:00.000Z"));
    EXPECT_FALSE(sent.hasQueryItem(QStringLiteral("to")));
    EXPECT_TRUE(r.exports()[0].header("authorization").has_value()) << "the main client's chain";
    EXPECT_EQ(readAll(path), c.body);
    ASSERT_EQ(r.feedback->toasts.size(), 1u);
    EXPECT_EQ(r.feedback->toasts[0].message, QStringLiteral("Saved to ") + path);
    EXPECT_EQ(r.feedback->toasts[0].tone, ToastTone::good);
    EXPECT_TRUE(r.feedback->problems.empty());
  }
}

TEST(LedgerFiles, WhatIsNotTheAskedFileIsNeverWrittenOrPrinted) {
  struct Case {
    const char* name;
    FakeAnswer answer;
    LedgerFormat format;
  };
  // All four answer with a success status, so the status alone cannot decide. The third is a valid
  // PDF, refused because the check is against the format asked for.
  const Case cases[] = {
      {"an empty body", FakeAnswer::empty(200), LedgerFormat::pdf},
      {"a JSON body", FakeAnswer::json(Json{{"message", "no"}}), LedgerFormat::pdf},
      {"a PDF where a spreadsheet was asked", fileAnswer(kPdf), LedgerFormat::xlsx},
      {"a sign-in page answered as 200", FakeAnswer::text("<html>Sign in</html>", 200, "text/html"), LedgerFormat::pdf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig r;
    r.rig.service.on("GET", kExport, c.answer);
    const QString path = r.target("refused.pdf");
    r.dialogs.answer = path;
    test::run(
        saveLedgerFile(r.deps, c.format, QStringLiteral("x"), QStringLiteral("dues/c-1/statement/export"), r.query));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(r.feedback->toasts.empty());
    EXPECT_EQ(r.feedback->problems.size(), 1u);

    // Printing takes PDF alone, so the spreadsheet case ends with the save. The rig is the same,
    // so the print's problem is the second one.
    if (c.format == LedgerFormat::pdf) {
      test::run(printLedgerPdf(r.deps, QStringLiteral("x"), QStringLiteral("dues/c-1/statement/export"), r.query));
      EXPECT_TRUE(r.printing.jobs.empty());
      EXPECT_EQ(r.feedback->problems.size(), 2u);
    }
  }
}

TEST(LedgerFiles, AFailedWriteLeavesNoFile) {
  FilesRig r;
  r.rig.service.on("GET", kExport, fileAnswer(kPdf));
  // The folder does not exist while the answer is a good PDF, so the write is the step that fails.
  const QString path = r.target("missing-folder/ledger.pdf");
  r.dialogs.answer = path;
  test::run(saveLedgerFile(r.deps, LedgerFormat::pdf, QStringLiteral("x"), QStringLiteral("dues/c-1/statement/export"),
                           r.query));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(r.feedback->problems.size(), 1u);
  EXPECT_TRUE(r.feedback->toasts.empty());
}

TEST(LedgerFiles, PrintsTheBytesUnchangedUnderTheGivenName) {
  FilesRig r;
  r.rig.service.on("GET", kExport, fileAnswer(kPdf));
  test::run(printLedgerPdf(r.deps, QStringLiteral("Green & Co-ledger"), QStringLiteral("dues/c-1/statement/export"),
                           r.query));
  ASSERT_EQ(r.printing.jobs.size(), 1u);
  EXPECT_TRUE(r.printing.jobs[0].dialog);
  // The job keeps the blanks and the ampersand, which a suggested file name would turn into
  // hyphens.
  EXPECT_EQ(r.printing.jobs[0].jobName, QStringLiteral("Green & Co-ledger"));
  EXPECT_EQ(r.printing.jobs[0].pdf, kPdf);
  ASSERT_EQ(r.exports().size(), 1u);
  EXPECT_EQ(QUrlQuery(QString::fromStdString(r.exports()[0].query)).queryItemValue(QStringLiteral("format")),
            QStringLiteral("pdf"));
  EXPECT_TRUE(r.feedback->problems.empty());
}

}  // namespace
}  // namespace ivrelt
