// The generator as the build runs it, on tiny row sources: good rows make the three files, and
// each kind of bad row fails with its file, line and reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
  // Also what run() returns after a crash, so a killed process matches neither the 0 nor the 1
  // that the tests expect.
  int exitCode = -1;
  QString errors;
};

class StrgenTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE needs a void function and leaves only this helper: after a failed open the caller
  // carries on with the failure recorded.
  void write(const QString& name, const QByteArray& content) {
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when f goes out of scope, before the script is started to
    // read it.
    f.write(content);
  }

  Outcome run(const QByteArray& rows, const QByteArray& todo = QByteArray()) {
    write(QStringLiteral("order.txt"), "# table order\nrows.tsv\n");
    write(QStringLiteral("rows.tsv"), rows);
    QStringList args = {QStringLiteral(IVRELT_STRGEN_SCRIPT), QStringLiteral("--order"),
                        dir_.filePath(QStringLiteral("order.txt")), QStringLiteral("--out"),
                        dir_.filePath(QStringLiteral("out"))};
    if (!todo.isNull()) {
      write(QStringLiteral("todo.txt"), todo);
      args << QStringLiteral("--todo") << dir_.filePath(QStringLiteral("todo.txt"));
    }
    QProcess p;
    p.start(QStringLiteral(IVRELT_PYTHON), args);
    // EXPECT rather than ASSERT, because this function returns a value. The wait is in
    // milliseconds, so a run may take thirty seconds.
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
  }

  // A file that cannot be opened reads as a null string, so a check that it contains some text
  // fails without a separate existence test.
  QString out(const QString& name) const {
    QFile f(dir_.filePath(QStringLiteral("out/") + name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir dir_;
};

// A \t splits fields and \n ends a row, but \\n puts a backslash and an n inside the text. The
// rows stand in reverse key order, so sorting has a visible effect, and m.usedOf swaps its
// placeholders in Bengali, which must still count as the same set.
const QByteArray kGood =
    "# comment\n"
    "\n"
    "shell.till\tSell\t\xe0\xa6\xac\xe0\xa6\xbf\xe0\xa6\x95\xe0\xa7\x8d\xe0\xa6\xb0\xe0\xa6\xbf\n"
    "m.usedOf\tUsed {used} of {limit}\t{limit}-\xe0\xa6\x8f\xe0\xa6\xb0 {used}\n"
    "m.parcelBooked\tParcel \"booked\" with {courier}.\t{courier} \\\\ ok\n"
    "m.discard\tDiscard\tline one\\nline two\n"
    "desk.acct.report.profit-and-loss\tProfit and loss\tP&L\n";

TEST_F(StrgenTest, GoodRowsMakeTheTablesAndTheFacade) {
  const Outcome r = run(kGood, "m.discard\n");
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  const QString tables = out(QStringLiteral("string_tables.cpp"));
  // Sorted keys, escaped texts, the rows' own order.
  EXPECT_LT(tables.indexOf(u"\"desk.acct.report.profit-and-loss\""), tables.indexOf(u"\"m.discard\""));
  EXPECT_TRUE(tables.contains(u"u\"Parcel \\\"booked\\\" with {courier}.\""));
  EXPECT_TRUE(tables.contains(u"u\"line one\\nline two\""));
  EXPECT_TRUE(tables.contains(u"u\"{courier} \\\\ ok\""));
  EXPECT_TRUE(tables.contains(u"\\u09ac\\u09bf"));
  // Positions in the sorted table, listed in file order. Sorted, the desk key is 0, m.discard 1,
  // m.parcelBooked 2, m.usedOf 3 and shell.till 4; the file starts with shell.till and ends with
  // the desk key, giving 4, 3, 2, 1, 0.
  EXPECT_TRUE(tables.contains(u"kRowOrder[] = {\n    4, 3, 2, 1, 0,"));
  const QString header = out(QStringLiteral("mobile_strings.h"));
  // Parameters follow the English order, used then limit, although the Bengali text names limit
  // first.
  EXPECT_TRUE(header.contains(u"QString usedOf(qint64 used, qint64 limit) const;"));
  EXPECT_TRUE(header.contains(u"QString parcelBooked(const QString& courier) const;"));
  EXPECT_TRUE(header.contains(u"QString discard() const;"));
  // A key outside the m. prefix goes into the tables but gets no member.
  EXPECT_FALSE(header.contains(u"till"));
}

// The singular form is read through its plural row's member, and makes none of its own.
TEST_F(StrgenTest, ASingularRowGoesInTheTablesWithoutAMember) {
  const Outcome r = run("m.items\t{count} items\t{count}টি পণ্য\nm.items.one\t{count} item\t{count}টি পণ্য\n");
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_TRUE(out(QStringLiteral("string_tables.cpp")).contains(u"\"m.items.one\""));
  const QString header = out(QStringLiteral("mobile_strings.h"));
  EXPECT_TRUE(header.contains(u"QString items(qint64 count) const;"));
  EXPECT_FALSE(out(QStringLiteral("mobile_strings.cpp")).contains(u"m.items.one"));
}

TEST_F(StrgenTest, EachBadRowFailsWithItsPlaceAndReason) {
  struct Case {
    const char* rows;
    // A fragment that standard error must contain, so it may stop before a part that varies, as
    // the duplicate key message does.
    const char* message;
  };
  const Case cases[] = {
      {"a.b\tOne\n", "rows.tsv:1: a.b: missing Bengali text"},
      {"a.b\n", "rows.tsv:1: a.b: missing English text"},
      {"a.b\t \tএক\n", "rows.tsv:1: a.b: empty English text"},
      {"a.b\tOne\t\n", "rows.tsv:1: a.b: empty Bengali text"},
      {"a.b\tOne\tএক\tদুই\n", "rows.tsv:1: a.b: more than three tab-separated fields"},
      {"a.b\t{count} days\t{n} দিন\n", "rows.tsv:1: a.b: placeholders differ: English {count}, Bengali {n}"},
      {"a.b\t{x} {y}\t{x}\n", "rows.tsv:1: a.b: placeholders differ: English {x, y}, Bengali {x}"},
      {"a.b\tOne\tএক\n# c\na.b\tTwo\tদুই\n", "rows.tsv:3: duplicate key \"a.b\" (first at "},
      {"single\tOne\tএক\n", "rows.tsv:1: malformed key \"single\""},
      {"a.b.c.d.e.f\tOne\tএক\n", "rows.tsv:1: malformed key \"a.b.c.d.e.f\""},
      {"a..b\tOne\tএক\n", "rows.tsv:1: malformed key \"a..b\""},
      {"a.b c\tOne\tএক\n", "rows.tsv:1: malformed key \"a.b c\""},
      {"a.ক\tOne\tএক\n", "rows.tsv:1: malformed key \"a.ক\""},
      {"desk.nav.cash-flow\tOne\tএক\n", "rows.tsv:1: malformed key \"desk.nav.cash-flow\""},
      {"desk.acct.report.-x\tOne\tএক\n", "rows.tsv:1: malformed key \"desk.acct.report.-x\""},
      {"m.delete\tDelete\tমুছুন\n", "rows.tsv:1: m.delete: \"delete\" cannot be a member name"},
      {"a.b.one\t{count} day\t{count} দিন\n", "rows.tsv:1: a.b.one: singular form without its plural row \"a.b\""},
      {"a.b\tDays\tদিন\na.b.one\tDay\tদিন\n", "rows.tsv:2: a.b.one: its plural row shows no {count} or {n}"},
      {"a.b\t{count} days\t{count} দিন\na.b.one\tOne day\tএক দিন\n",
       "rows.tsv:2: a.b.one: placeholders differ from its plural row: {} against {count}"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(QByteArray(c.rows));
    EXPECT_EQ(r.exitCode, 1) << c.rows;
    EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.message))) << c.rows << "\n" << r.errors.toStdString();
    // A failed run must not even create the output directory. As the cases share one directory, an
    // output left by one would fail the later ones too.
    EXPECT_FALSE(QDir(dir_.filePath(QStringLiteral("out"))).exists()) << c.rows;
  }
}

TEST_F(StrgenTest, ReportsEveryProblemAndAStaleTodoKey) {
  const Outcome r =
      run("a.b\tOne\n"
          "c.d\tTwo\tদুই\n"
          "e\tThree\tতিন\n",
          "c.d\nx.y\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.errors.contains(u"rows.tsv:1: a.b: missing Bengali text"));
  EXPECT_TRUE(r.errors.contains(u"rows.tsv:3: malformed key \"e\""));
  EXPECT_TRUE(r.errors.contains(u"todo.txt:2: \"x.y\" is not a key of the tables"));
  EXPECT_FALSE(r.errors.contains(u"todo.txt:1"));
  EXPECT_TRUE(r.errors.contains(u"3 problem(s)"));
}

TEST_F(StrgenTest, AMissingRowFileIsNamed) {
  // Starts the process by hand, since run() would overwrite this order file with one that names
  // rows.tsv.
  write(QStringLiteral("order.txt"), "gone.tsv\n");
  QProcess p;
  p.start(QStringLiteral(IVRELT_PYTHON),
          {QStringLiteral(IVRELT_STRGEN_SCRIPT), QStringLiteral("--order"), dir_.filePath(QStringLiteral("order.txt")),
           QStringLiteral("--out"), dir_.filePath(QStringLiteral("out"))});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(u"order.txt:1: cannot read gone.tsv"));
}

}  // namespace
