#pragma once
// Writing the shop's remark on one statement line: the answer of the remark dialog sent, or
// nothing sent for an empty answer on a line without a remark; a saved remark makes every
// statement fetch again.
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/ledgers/public/ledger_common.h"

namespace ivrelt {

class Feedback;
class Invalidator;
namespace api {
class AppPosClient;
}

struct LedgerRemarkDeps {
  std::shared_ptr<api::AppPosClient> client;
  Invalidator& invalidator;
  Feedback& feedback;
  // The dialog over the screen: given the line's remark (none without one), the answer, or
  // nothing when closed.
  std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> current)> ask;
};

class LedgerRemarks : public QObject {
  Q_OBJECT

 public:
  LedgerRemarks(LedgerRemarkDeps deps, LedgerParty party, QString partyId, QObject* parent);

  // The whole flow for one line, from the question to the notice.
  QCoro::Task<> edit(QString sourceKey, std::optional<QString> current);

 private:
  LedgerRemarkDeps deps_;
  LedgerParty party_;
  QString partyId_;
};

}  // namespace ivrelt
