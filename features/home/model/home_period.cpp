#include "features/home/model/home_period.h"

#include <memory>

#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

const QString kPeriodKey = QStringLiteral("homePeriod");

}  // namespace

std::optional<int> parseHomePeriod(const std::optional<QString>& stored) {
  bool ok = false;
  const int days = stored.value_or(QString()).toInt(&ok);
  if (!ok) return std::nullopt;
  if (days == 1 || days == 7 || days == 30 || days == 90) return days;
  return std::nullopt;
}

int HomePeriod::build() {
  runDetached(readStored());
  return kDefaultHomePeriod;
}

void HomePeriod::set(int days) {
  chosen_ = true;
  setState(days);
  runDetached(store(days));
}

QCoro::Task<> HomePeriod::readStored() {
  auto self = retain();
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  std::optional<QString> stored;
  try {
    stored = co_await db->pref(kPeriodKey);
  } catch (...) {
    // An unreadable preference leaves the default.
    co_return;
  }
  // A period the user picked while the read ran is newer than the stored one.
  if (!mounted() || chosen_) co_return;
  if (const std::optional<int> days = parseHomePeriod(stored)) setState(*days);
}

QCoro::Task<> HomePeriod::store(int days) {
  auto self = retain();
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  try {
    co_await db->setPref(kPeriodKey, QString::number(days));
  } catch (...) {
    // The period still holds for this run; only the next start falls back to the default.
  }
}

const NotifierProvider<HomePeriod> homePeriodProvider{"homePeriodProvider"};

}  // namespace ivrelt
