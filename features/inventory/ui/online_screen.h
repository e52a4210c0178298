#pragma once
// The online listing: how each product shows on the shop's website, counted by visibility,
// searched and filtered, changed one at a time from a row's menu or for a selection at once,
// and the quota dialog that sets a product's visibility with a web quota per variant.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

#include "core/ui/form_dialog.h"
#include "core/ui/live.h"
#include "features/inventory/model/online_listing.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace ivrelt {
class ChoiceRow;
class ListFrame;
class ProviderContainer;
class SettingSwitch;
class SfSearch;
class TableModel;
class Watch;
}  // namespace ivrelt

namespace ivrelt::inventory {

class OnlineScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit OnlineScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const OnlineQuery& query() const { return query_; }
  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  ChoiceRow* chips() const { return chips_; }
  SfSearch* searchField() const { return search_; }
  bool mayManage() const;
  void setQuery(OnlineQuery query);
  // The row menu's entries for a product, as offered: the three other visibilities then the quota.
  QCoro::Task<> setVisibility(QString productId, QString visibility);
  QCoro::Task<> openQuota(QString productId);
  QCoro::Task<> bulk(QStringList ids, QString visibility);

 protected:
  void render() override;

 private:
  void follow();
  void refresh();
  void openMenu(const QString& productId);
  const api::OnlineProductDto* productOf(const QString& id) const;

  ProviderContainer& container_;
  OnlineQuery query_;
  TableModel* model_;
  ListFrame* frame_;
  ChoiceRow* chips_;
  SfSearch* search_;
  Watch* pageWatch_;
  Watch* dataWatch_;
};

// One product's visibility and its variants' web quotas.
class OnlineQuotaDialog : public FormDialog {
  Q_OBJECT

 public:
  OnlineQuotaDialog(QWidget* parent, ProviderContainer& container, api::OnlineProductDto product);

  const OnlineQuotaForm& form() const { return form_; }
  QRadioButton* visibilityButton(const QString& visibility) const;
  SettingSwitch* limitSwitch(const QString& variantId) const;
  QLineEdit* quotaField(const QString& variantId) const;
  QLabel* quotaProblem(const QString& variantId) const;
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  struct VariantRows {
    QWidget* box;
    QLabel* title;
    QLabel* stock;
    SettingSwitch* limit;
    QWidget* quotaBox;
    QLabel* upTo;
    QLineEdit* quota;
    QLabel* hint;
    QLabel* problem;
  };
  QCoro::Task<> save();

  ProviderContainer& container_;
  OnlineQuotaForm form_;
  DialogHeader* header_;
  QLabel* hint_;
  QLabel* caption_;
  std::map<QString, QRadioButton*> choices_;
  std::map<QString, QLabel*> helps_;
  QWidget* variants_;
  std::map<QString, VariantRows> rows_;
  DialogTail* tail_;
};

// True when saved; false when cancelled or dismissed.
QCoro::Task<bool> showOnlineDialog(QPointer<QWidget> context, ProviderContainer& container,
                                   api::OnlineProductDto product);

}  // namespace ivrelt::inventory
