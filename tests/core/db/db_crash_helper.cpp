// Queues one sale into the database file argv[1] under the id argv[2], prints "queued" once the
// enqueue has completed, and then waits to be killed.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "core/db/app_database.h"

namespace {

QCoro::Task<> enqueueAndReport(ivrelt::AppDatabase& db, QString id) {
  try {
    co_await db.enqueue(ivrelt::QueuedSalesCompanion::insert(
        id, QStringLiteral("t1"), QStringLiteral("r1"), QStringLiteral(R"({"lines":[]})"),
        QDateTime::fromSecsSinceEpoch(1700000000), QStringLiteral("1250.00"), QStringLiteral("Sale 1"),
        QStringLiteral("pending")));
    std::fputs("queued\n", stdout);
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "enqueue failed: %s\n", e.what());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  ivrelt::AppDatabase db(QString::fromLocal8Bit(argv[1]));
  auto task = enqueueAndReport(db, QString::fromLocal8Bit(argv[2]));
  // Never outlive a test that lost track of us.
  QTimer::singleShot(30000, &app, [] { std::_Exit(3); });
  return app.exec();
}
