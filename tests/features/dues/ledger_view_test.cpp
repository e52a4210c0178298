// The printed due statement: what it draws line by line, and its layout at each paper's width.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "features/dues/model/ledger_view.h"
#include "features/printing/public/document/render.h"

namespace ivrelt {
namespace {

// The type goes through the same fromJson as a service answer, so a word the enum does not know
// can be tried too. The id is type and amount joined, such as "CHARGE1500.00".
api::DueEntryDto statementEntry(const char* type, const char* amount, const char* after, std::optional<QString> note) {
  api::DueEntryDto e;
  e.id = QString::fromLatin1(type) + QString::fromLatin1(amount);
  e.type = api::DueEntryDtoType::fromJson(QString::fromLatin1(type));
  e.amount = QString::fromLatin1(amount);
  e.balanceAfter = QString::fromLatin1(after);
  e.createdAt = QStringLiteral("2026-11-04T20:30:00Z");  // 5 Nov in Dhaka
  e.note = std::move(note);
  return e;
}

// The balance is 1250.00 whatever the entries say; the statement prints it as given. The number of
// entries left out is not set here, so a test that needs it sets it on the result.
LedgerView statementOf(std::vector<api::DueEntryDto> entries, std::optional<QString> name, std::optional<QString> phone,
                       const char* lang = "en") {
  LedgerView view;
  view.ledger.customer.id = QStringLiteral("c1");
  view.ledger.customer.name = std::move(name);
  view.ledger.customer.phone = std::move(phone);
  view.ledger.customer.dueBalance = QStringLiteral("1250.00");
  view.ledger.data = std::move(entries);
  view.store.name = QStringLiteral("Corner Store");
  view.store.currency = QStringLiteral("BDT");
  view.texts = PosStrings(QString::fromLatin1(lang));
  // Six in the morning UTC is noon in Dhaka, which is why the printed line ends in 12:00.
  view.printTime = *Instant::parseIso8601(u"2026-12-01T06:00:00Z");
  return view;
}

// The statement as it prints, in the screenshots folder to look at.
void saveStatementImage(const QImage& image, const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // A failure here returns from this helper only; the calling test goes on.
  ASSERT_TRUE(QDir().mkpath(dir));
  // The drawn statement is laid on white in a format without transparency, so that areas nothing
  // was drawn on come out as paper.
  QImage paper(image.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  QPainter painter(&paper);
  painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
  // The painter has to let go of the image before it is saved.
  painter.end();
  EXPECT_TRUE(paper.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The texts drawn, without their places.
QStringList statementTexts(const LedgerView& view, qreal width = 272) {
  doc::ElementPtr element = view.build();
  QStringList out;
  // Each run is described as its place, then ": ", then its text. Everything after the first ": "
  // is kept, so a text with a colon of its own stays whole.
  for (const QString& run : doc::drawnRuns(*element, width)) out << run.section(QStringLiteral(": "), 1);
  return out;
}

// Compares the full list of drawn texts in order, so an extra line fails as well as a lost one.
TEST(LedgerViewTest, WhatTheStatementPrints) {
  struct Case {
    const char* name;
    std::vector<api::DueEntryDto> entries;
    std::optional<QString> customerName;
    std::optional<QString> phone;
    QStringList want;
  };
  // The escape takes exactly four hex digits, so this is the taka sign followed by 1,250.00.
  const QString owes = QString::fromUtf8("\u09f31,250.00");
  const QString printed = QStringLiteral("Printed 01/12/2026, 12:00");
  const Case cases[] = {
      {"no entries: heading, balance, rule and the time only",
       {},
       QStringLiteral("Karim"),
       QStringLiteral("01711000000"),
       {QStringLiteral("Corner Store"), QStringLiteral("Due ledger"), QString::fromUtf8("Karim \u00b7 01711000000"),
        QStringLiteral("Owes now"), owes, printed}},
      {"only a phone, no separator",
       {},
       std::nullopt,
       QStringLiteral("01711000000"),
       {QStringLiteral("Corner Store"), QStringLiteral("Due ledger"), QStringLiteral("01711000000"),
        QStringLiteral("Owes now"), owes, printed}},
      {"each type, a note on its own line, an empty note none, an unknown type no label",
       {statementEntry("CHARGE", "1500.00", "1500.00", std::nullopt),
        statementEntry("PAYMENT", "500.00", "1000.00", QStringLiteral("")),
        statementEntry("ADJUST", "250.00", "1250.00", QStringLiteral("Old bill")),
        statementEntry("REFUND", "10.00", "1240.00", std::nullopt)},
       QStringLiteral("Karim"),
       std::nullopt,
       {QStringLiteral("Corner Store"), QStringLiteral("Due ledger"), QStringLiteral("Karim"),
        QStringLiteral("Owes now"), owes, QStringLiteral("5 Nov Sale on due"), QString::fromUtf8("\u09f31,500.00"),
        QString::fromUtf8("= \u09f31,500.00"), QStringLiteral("5 Nov Payment"), QString::fromUtf8("\u09f3500.00"),
        QString::fromUtf8("= \u09f31,000.00"), QStringLiteral("5 Nov Adjustment"), QStringLiteral("Old bill"),
        QString::fromUtf8("\u09f3250.00"), QString::fromUtf8("= \u09f31,250.00"),
        QStringLiteral("5 Nov"),  // the blank after the date is all there is
        QString::fromUtf8("\u09f310.00"), QString::fromUtf8("= \u09f31,240.00"), printed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Joined into one string each, so that a failure shows both statements whole and not just the
    // first entry that differs.
    EXPECT_EQ(statementTexts(statementOf(c.entries, c.customerName, c.phone)).join(u'|').toStdString(),
              c.want.join(u'|').toStdString());
  }
  LedgerView longOne =
      statementOf({statementEntry("CHARGE", "1.00", "1.00", std::nullopt)}, std::nullopt, std::nullopt);
  // With more than zero left out, the statement gains a line that says so.
  longOne.leftOut = 300;
  const QStringList texts = statementTexts(longOne, 718);
  // The store's name and the title come first, so the third text shows what follows when the
  // customer's line is empty.
  EXPECT_EQ(texts[2], QStringLiteral("Owes now")) << "neither name nor phone: nothing on the customer's line";
  EXPECT_TRUE(texts.contains(QStringLiteral("\u2026 and 300 more entries, not printed here.")))
      << texts.join('|').toStdString();
}

// Draws the same six entries in two languages at three widths. The amounts are long and one note
// mixes Bangla with Latin letters, to press the columns at the narrowest paper.
TEST(LedgerViewTest, LaidOutAtEachPapersWidth) {
  std::vector<api::DueEntryDto> entries;
  for (int i = 0; i < 6; ++i)
    entries.push_back(statementEntry(
        i % 2 ? "PAYMENT" : "CHARGE", "12500.00", "1234567.50",
        i == 2 ? std::optional<QString>(QString::fromUtf8("বাকি পরিশোধের কথা হয়েছে, long note")) : std::nullopt));
  for (const char* lang : {"en", "bn"}) {
    for (const qreal width : {181.0, 272.0, 718.0}) {
      SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QString::fromLatin1(lang)).arg(width).toStdString());
      doc::ElementPtr element =
          statementOf(entries, QStringLiteral("Karim Uddin"), QStringLiteral("01711000000"), lang).build();
      // Drawn at twice the size, so a width of 181 gives an image 362 pixels wide.
      const QImage image = doc::renderToImage(*element, width, 2);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.width(), int(width * 2));
      // Every amount stays inside the paper: the right column ends at its edge.
      for (const QString& run : doc::drawnRuns(*element, width)) {
        // The second word of a run's description, up to its comma, is its x.
        const qreal x = run.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(','), 0, 0).toDouble();
        EXPECT_GE(x, 0) << run.toStdString();
        EXPECT_LT(x, width) << run.toStdString();
      }
      saveStatementImage(image, QStringLiteral("due_statement_%1_%2").arg(QString::fromLatin1(lang)).arg(int(width)));
    }
  }
}

}  // namespace
}  // namespace ivrelt
