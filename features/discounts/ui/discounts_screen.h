#pragma once
// The back office's discounts page: the phase chips and the search over a page of 25 discounts,
// each with what it gives, its use, when it runs and its phase; a manager creates and edits
// them in the editor and pauses, resumes or archives them from the row's menu.
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/discounts.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/discounts/model/discounts_list.h"

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class ChoiceRow;
class EmptyState;
class ListFrame;
class SfSearch;
class TableModel;
class Watch;

class DiscountsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit DiscountsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const DiscountsKey& key() const { return key_; }
  void apply(const DiscountsKey& key);
  bool mayManage() const;
  bool showsForbidden() const;

  // What the row's parts run; the tests press them.
  QCoro::Task<> open(std::optional<api::DiscountDto> editing);
  QCoro::Task<> setStatus(QString id, api::UpdateDiscountDtoStatus status);
  QCoro::Task<> archive(QString id);
  void copyCode(const QString& id);
  // The row's menu entries, in order; none for a row that has no menu.
  std::vector<DiscountAction> menuOf(const QString& id) const;
  void runAction(const QString& id, DiscountAction action);
  bool busy(const QString& id) const { return busy_.contains(id); }

  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  ChoiceRow* chips() const { return chips_; }
  SfSearch* searchField() const { return search_; }
  QPushButton* newButton() const { return new_; }
  QPushButton* emptyNewButton() const { return emptyNew_; }
  QToolButton* refreshButton() const { return refresh_; }

 protected:
  void render() override;

 private:
  void follow();
  void followAccess();
  void openRow(const QString& id);
  void pressCell(const QString& id, int column);
  void openMenu(const QString& id);
  const api::DiscountDto* discountOf(const QString& id) const;

  ProviderContainer& container_;
  DiscountsKey key_;
  QSet<QString> busy_;
  bool allowed_ = false;
  QStackedWidget* outer_;
  EmptyState* forbidden_;
  TableModel* model_;
  ListFrame* frame_;
  ChoiceRow* chips_;
  SfSearch* search_;
  QPushButton* new_;
  QPushButton* emptyNew_;
  QToolButton* refresh_;
  Watch* accessWatch_;
  Watch* listWatch_;
};

}  // namespace ivrelt
