#pragma once
// The items card of the phone order screen: the product search with its results, the lines with
// their quantity buttons, and the figures of the quote. It draws the screen's model and forwards
// what is typed and pressed to it; it holds no state of its own.
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/ui/live.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace ivrelt {

class Debounce;
class ImageLoader;
class InfoRow;
class Panel;
class PhoneOrderModel;
class ProviderContainer;
class RowList;
class Watch;

// A 36 px square picture of a variant, the placeholder without one.
class PickThumb : public QWidget {
  Q_OBJECT

 public:
  PickThumb(ImageLoader* loader, QWidget* parent = nullptr);
  void setUrl(const std::optional<QString>& url);
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<ImageLoader> loader_;
  std::optional<QString> url_;
};

class OrderItemsPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  OrderItemsPanel(ProviderContainer& container, PhoneOrderModel* model, ImageLoader* pictures,
                  QWidget* parent = nullptr);
  ~OrderItemsPanel() override;

  QLineEdit* searchField() const { return search_; }
  RowList* results() const { return results_; }
  RowList* lineRows() const { return lines_; }
  QLabel* resultNote() const { return resultNote_; }
  QLabel* emptyNote() const { return empty_; }
  QLabel* zoneWarning() const { return zoneWarning_; }
  QLabel* quoteNotCurrent() const { return quoteNotCurrent_; }
  // The figures as shown: label and value per row.
  std::vector<std::pair<QString, QString>> shownFigures() const;

  // Draws the model's present state.
  void refresh();

 protected:
  void render() override;

 private:
  void follow();
  const std::vector<api::AppVariantPickDto>* loaded() const;

  ProviderContainer& container_;
  PhoneOrderModel* model_;
  ImageLoader* pictures_;
  std::unique_ptr<Debounce> pause_;
  QString followed_;
  Panel* card_;
  QLineEdit* search_;
  QLabel* hint_;
  QLabel* resultNote_;
  QProgressBar* progress_;
  QScrollArea* resultScroll_;
  RowList* results_;
  QLabel* empty_;
  RowList* lines_;
  QFrame* divider_;
  QVBoxLayout* figures_;
  InfoRow* total_;
  QLabel* zoneWarning_;
  QLabel* quoteNotCurrent_;
  Watch* watch_;
};

}  // namespace ivrelt
