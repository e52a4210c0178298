#pragma once
// The editor's two choosers: the product picker, a dialog that searches the catalogue and hands
// back the whole ordered selection on Done; and the category picker, a panel over the shop's
// category tree with a local filter, which reports every tick to the editor and keeps nothing.
#include <QAbstractListModel>
#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/sse/scheduler.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/discounts/model/discount_pickers.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace ivrelt {

class ErrorState;
class Watch;

// Tick rows: a name, an optional muted line under it, an indent by depth.
class PickRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  struct Row {
    QString id;
    QString name;
    QString sub;
    int depth = 0;
    bool checked = false;
    bool enabled = true;
    friend bool operator==(const Row&, const Row&) = default;
  };
  enum Role { pickIdRole = Qt::UserRole + 1, pickSubRole, pickDepthRole };

  explicit PickRowsModel(QObject* parent = nullptr);
  void setRows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }
  int rowOf(const QString& id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // The user ticked or unticked the row.
  void toggled(const QString& id);

 private:
  std::vector<Row> rows_;
};

class ProductPickerDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  ProductPickerDialog(QWidget* parent, std::shared_ptr<api::AppClient> client, std::shared_ptr<Scheduler> scheduler,
                      ProductSelection initial);
  ~ProductPickerDialog() override;

  ProductPickerModel& model() { return *model_; }
  const ProductSelection& selection() const { return model_->picked(); }
  QLineEdit* searchField() const { return search_; }
  PickRowsModel* rows() const { return rows_; }
  QStackedWidget* states() const { return states_; }
  QLabel* countLine() const { return count_; }
  QPushButton* doneButton() const { return done_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void render() override;

 private:
  std::unique_ptr<ProductPickerModel> model_;
  QLabel* title_;
  QLineEdit* search_;
  QStackedWidget* states_;
  QWidget* spinner_;
  ErrorState* error_;
  QLabel* none_;
  QListView* list_;
  PickRowsModel* rows_;
  QLabel* count_;
  QPushButton* cancel_;
  QPushButton* done_;
};

// The whole selection on Done; none for Cancel, Escape or a click outside.
QCoro::Task<std::optional<ProductSelection>> pickDiscountProducts(QWidget* over, ProviderContainer& container,
                                                                  ProductSelection initial);

class CategoryPicker : public Live<QFrame> {
  Q_OBJECT

 public:
  CategoryPicker(ProviderContainer& container, std::function<void(const QStringList&)> onChanged,
                 QWidget* parent = nullptr);

  void setSelected(const QStringList& ids);
  void setError(const std::optional<QString>& text);
  // Starts watching the shop's tree; a panel never shown asks for nothing.
  void follow();

  QLineEdit* filterField() const { return filter_; }
  PickRowsModel* rows() const { return rows_; }
  QListView* list() const { return list_; }
  QLabel* countLine() const { return count_; }
  QLabel* noneLine() const { return none_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* retryButton() const { return retry_; }
  // The rows shown again for the filter's text; what the filter field runs at each change.
  void refilter();

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  std::function<void(const QStringList&)> onChanged_;
  QStringList selected_;
  QLabel* label_;
  QLabel* errorLine_;
  QProgressBar* loading_;
  QLabel* problem_;
  QPushButton* retry_;
  QWidget* panel_;
  QLineEdit* filter_;
  QListView* list_;
  PickRowsModel* rows_;
  QLabel* none_;
  QLabel* count_;
  Watch* watch_ = nullptr;
};

}  // namespace ivrelt
