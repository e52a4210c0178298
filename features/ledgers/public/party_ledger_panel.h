#pragma once
// One customer's or supplier's running statement for a chosen period, page by page, with its
// file buttons and the shop's remarks on its lines. Placed by the due ledger and the supplier
// page.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/ui/live.h"
#include "features/ledgers/public/ledger_common.h"
#include "features/ledgers/public/party_ledger_provider.h"

class QLabel;
class QScrollArea;

namespace ivrelt {

class ContainerInvalidator;
class DataTable;
class Feedback;
class LedgerFileButtons;
class LedgerPeriodPicker;
class LedgerRemarks;
class NoticeStrip;
class PageStates;
class Pager;
class Panel;
class TableModel;
class Watch;

struct PartyLedgerPanelSetup {
  LedgerParty party = LedgerParty::customer;
  QString partyId;
  QString currency;
  std::optional<QString> partyName = std::nullopt;
  // Where a link of a line leads; the router's location by default.
  std::function<void(const QString& route)> open = {};
};

class PartyLedgerPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  PartyLedgerPanel(ProviderContainer& container, PartyLedgerPanelSetup setup, QWidget* parent = nullptr);
  ~PartyLedgerPanel() override;

  const PartyLedgerKey& key() const { return key_; }
  // A new period starts again at page 1, also when it is the same period.
  void setPeriod(const LedgerPeriod& period);
  void setPage(int page);
  // The remark flow of one line by its source key.
  void editRemark(const QString& sourceKey);

  LedgerPeriodPicker* periodPicker() const { return picker_; }
  LedgerFileButtons* fileButtons() const { return files_; }
  PageStates* states() const { return states_; }
  DataTable* table() const { return table_; }
  TableModel* rows() const { return model_; }
  QScrollArea* scroller() const { return scroller_; }
  Pager* pager() const { return pager_; }
  NoticeStrip* driftNotice() const { return drift_; }
  QLabel* closingLabel() const { return figureLabels_[3]; }
  QLabel* closingValue() const { return figureValues_[3]; }

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void showStatement();
  void fitTable();
  bool canEdit() const;
  QString fileName() const;
  QString exportPath() const;

  ProviderContainer& container_;
  PartyLedgerPanelSetup setup_;
  PartyLedgerKey key_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  std::unique_ptr<Feedback> feedback_;
  LedgerRemarks* remarks_;
  Panel* panel_;
  LedgerPeriodPicker* picker_;
  LedgerFileButtons* files_;
  PageStates* states_;
  QLabel* body_;
  QLabel* figureLabels_[4];
  QLabel* figureValues_[4];
  NoticeStrip* drift_;
  TableModel* model_;
  DataTable* table_;
  QWidget* tableBox_;
  QScrollArea* scroller_;
  Pager* pager_;
  Watch* watch_;
};

}  // namespace ivrelt
