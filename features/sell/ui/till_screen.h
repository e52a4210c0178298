#pragma once
// The counter's sell screen: the top bar (register, shift, sync, customer, quotations, held
// bills, new bill, more), the search field with the categories and the product grid on the
// left, and the bill, pay or done panel on the right. Made once per visit; every change of the
// counter context, the till or the queued sales renders it anew.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/sell/model/till_screen_model.h"
#include "features/till/public/till_state.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class AfterPayment;
class CategoryRows;
class CategoryTree;
class EmptyState;
class MoreMenu;
class ProductGrid;
class TillKeyFilter;
class Panel;
class ProductSearch;
class ScanAdd;
class Watch;

class TillScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  TillScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~TillScreen() override;

  const TillScreenView& view() const { return view_; }
  const ProductAreaView& productArea() const { return area_; }
  QLineEdit* searchField() const { return search_; }
  ProductSearch& search() const { return *productSearch_; }
  // The widget on the right: a BillPanel, PayPanel or DonePanel.
  QWidget* rightPanel() const { return panel_; }
  const QList<api::CounterBrandDto>& brands() const { return brands_; }
  const QList<api::CounterCategoryDto>& categories() const { return categories_; }
  const std::optional<QString>& selectedCategory() const { return category_; }
  const std::optional<QString>& selectedBrand() const { return brand_; }
  // The product area's parts, built now if the screen has not shown yet.
  ProductGrid* grid() {
    buildProductArea();
    return grid_;
  }
  CategoryTree* tree() {
    buildProductArea();
    return tree_;
  }
  CategoryRows* chipRows() {
    buildProductArea();
    return rows_;
  }
  TillKeyFilter* keyFilter() const { return keys_; }

  // A code from the scanner or the search field; true when it was dealt with.
  QCoro::Task<bool> scan(QString code, bool quiet = false);
  // Puts an item on the bill; `tapped` from the grid.
  void add(const api::CounterItemDto& item, bool tapped = false);
  void selectCategory(const std::optional<QString>& category);
  void selectBrand(const std::optional<QString>& brand);
  void focusSearch();
  // True while nothing covers the screen: no dialog or menu is open over its window.
  bool isCurrent() const;
  // True while the focus is in a text field.
  bool isEditing() const;
  // A code the scanner typed, read by the key filter or taken out of a field: recorded, scanned.
  void scanned(const QString& code);

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // A scan, from any panel: on the done panel it starts the next sale.
  void scanNow(const QString& code);
  // (Re)subscribes to the replay results of the current till controller.
  void followSyncResults();
  void buildTopBar(QWidget* parent, QVBoxLayout* column);
  void buildForbidden();
  void buildNoRegister();
  void buildClosedShift();
  void buildFirstRunCard();
  QWidget* buildSelling(QWidget* parent);
  void buildProductArea();
  void renderTopBar(const PosStrings& s);
  void renderProductArea(const PosStrings& s);
  void showPanel();
  void buildFirstPanel();
  void showFirstPanel();
  // The panel the till's state asks for, not shown yet; its kind, sale and register are noted as shown.
  QWidget* makePanel(const PosContext& context, const TillState& till);
  void afterShiftKey();
  QCoro::Task<> loadCategories();
  QCoro::Task<> loadBrands();
  QCoro::Task<> prefetchInvoice();
  QCoro::Task<> openShift();
  QCoro::Task<> openCustomer();
  QCoro::Task<> openQuotations();
  QCoro::Task<> openExchange(std::optional<QString> code);
  QCoro::Task<> openHeldBills();
  QCoro::Task<> openSync();
  void hold();
  CategoryChoice choice() const;
  void chooseRegister(int index);
  void pinGroup(const QList<api::CounterItemDto>& group);

  ProviderContainer& container_;
  OpenRoute open_;
  TillScreenView view_;
  ProductAreaView area_;
  std::optional<QString> shiftKey_;
  QList<api::CounterCategoryDto> categories_;
  std::optional<QString> category_;
  std::optional<QString> brand_;
  QList<api::CounterBrandDto> brands_;
  int brandRequests_ = 0;
  TillPanel shownPanel_ = TillPanel::bill;
  std::optional<DoneInfo> shownDone_;
  QString panelRegister_;
  std::unique_ptr<ProductSearch> productSearch_;
  class ScanCounter;
  std::unique_ptr<ScanCounter> scanCounter_;
  std::unique_ptr<ScanAdd> scanAdd_;
  AfterPayment* afterPayment_ = nullptr;
  TillKeyFilter* keys_ = nullptr;

  QStackedWidget* stack_ = nullptr;
  QWidget* progress_ = nullptr;
  EmptyState* forbidden_ = nullptr;
  QWidget* noRegisterPage_ = nullptr;
  EmptyState* noRegister_ = nullptr;
  QPushButton* goToRegisters_ = nullptr;
  QWidget* main_ = nullptr;

  QComboBox* registerBox_ = nullptr;
  QWidget* shiftBadge_ = nullptr;
  QLabel* shiftDot_ = nullptr;
  QLabel* shiftText_ = nullptr;
  QPushButton* sync_ = nullptr;
  QPushButton* customer_ = nullptr;
  QPushButton* quotations_ = nullptr;
  QPushButton* bills_ = nullptr;
  QPushButton* newBill_ = nullptr;
  MoreMenu* more_ = nullptr;

  QStackedWidget* body_ = nullptr;
  Panel* closedCard_ = nullptr;
  EmptyState* closed_ = nullptr;
  QPushButton* openShift_ = nullptr;
  QWidget* selling_ = nullptr;
  QWidget* firstRun_ = nullptr;  // the first-run card's slot, for managers
  bool firstRunBuilt_ = false;
  QLineEdit* search_ = nullptr;
  QAction* searchIcon_ = nullptr;
  QToolButton* viewToggle_ = nullptr;
  QWidget* productArea_ = nullptr;
  CategoryTree* tree_ = nullptr;
  CategoryRows* rows_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  QWidget* listProgress_ = nullptr;
  Panel* emptyCard_ = nullptr;
  EmptyState* empty_ = nullptr;
  ProductGrid* grid_ = nullptr;
  QFrame* rightCard_ = nullptr;
  QVBoxLayout* rightColumn_ = nullptr;
  QPointer<QWidget> panel_;
  // The product area and then the right panel are first built after the screen's first frame,
  // each in a turn of its own: the screen shows at once, and a scan meanwhile goes to the till
  // and is on the bill the panel renders.
  bool framed_ = false;
  bool firstPanelPosted_ = false;
  QPointer<QWidget> comingPanel_;  // the first panel, made and not shown yet
  // The shop and register whose items the grid shows.
  std::pair<QString, QString> gridFor_;
  std::vector<RegisterChoice> shownRegisters_;
  QList<api::CounterItemDto> gridItems_;
  std::shared_ptr<void> syncListen_;
  std::weak_ptr<NotifierBase> syncSource_;  // the controller syncListen_ listens to
  Watch* watch_ = nullptr;
  // What the painted icons were last painted for (their colours and state).
  QString syncLook_;
  QString iconLook_;
  QString emptyLook_;
};

}  // namespace ivrelt
