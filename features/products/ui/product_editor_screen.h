#pragma once
// The page of "/products/new" and "/products/:id": the product's form once it is at hand, a
// spinner or the load's error before. The form draws its model (model/product_editor.h) and
// forwards input; leaving it by any way asks once while anything is unsaved.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/ui/live.h"
#include "features/products/model/product_editor.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace ivrelt {

class BusyButton;
class DetailFrame;
class Feedback;
class FormRow;
class ImageLoader;
class Invalidator;
class InfoRow;
class Panel;
class PhotoGrid;
class PhotoGridModel;
class ProviderContainer;
class SettingSwitch;
class VariantsPanel;
class VariantsPanelModel;
class Watch;

using OpenRoute = std::function<void(const QString&)>;

inline constexpr int kEditorTwoColumnsFrom = 980;

class ProductEditorForm : public Live<QWidget> {
  Q_OBJECT

 public:
  ProductEditorForm(ProviderContainer& container, ProductEditor* editor, Feedback& feedback, Invalidator& invalidator,
                    QWidget* parent = nullptr);
  ~ProductEditorForm() override;

  ProductEditor* editor() const { return editor_; }
  DetailFrame* frame() const { return frame_; }
  BusyButton* saveButton() const { return save_; }
  QPushButton* shopButton() const { return shop_; }
  QToolButton* menuButton() const { return menu_; }
  FormRow* row(const QString& key) const;
  QPlainTextEdit* shortField() const { return short_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QComboBox* categoryBox() const { return category_; }
  SettingSwitch* featuredSwitch() const { return featured_; }
  PhotoGrid* photoGrid() const { return grid_; }
  Panel* stockSection() const { return stock_; }
  Panel* optionsNote() const { return optionsNote_; }
  VariantsPanel* variantsPanel() const { return variants_; }
  QLabel* banner(int i) const { return bannerTexts_[i]; }
  QWidget* bannerBox(int i) const { return banners_[i]; }
  QPushButton* publishButton() const { return publish_; }
  EditorAccess access() const { return access_; }
  // The product's menu entries as shown.
  QStringList menuEntries() const;
  // Where typing goes when the page opens: a new product's empty name; else none.
  QWidget* openingFocus() const;

 protected:
  void render() override;

 private:
  void build();
  void fillCategories();
  void showProduct();

  ProviderContainer& container_;
  Feedback& feedback_;
  Invalidator& invalidator_;
  ProductEditor* editor_;
  EditorAccess access_;
  int categoryRoots_ = -1;
  DetailFrame* frame_ = nullptr;
  BusyButton* save_ = nullptr;
  QPushButton* shop_ = nullptr;
  QToolButton* menu_ = nullptr;
  QWidget* banners_[3] = {};
  QLabel* bannerTexts_[3] = {};
  QPushButton* publish_ = nullptr;
  Panel* main_ = nullptr;
  std::vector<FormRow*> rows_;
  QLabel* shortLabel_ = nullptr;
  QPlainTextEdit* short_ = nullptr;
  QLabel* descriptionLabel_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QLabel* descriptionHint_ = nullptr;
  Panel* optionsNote_ = nullptr;
  QLabel* optionsText_ = nullptr;
  VariantsPanelModel* variantsModel_ = nullptr;
  VariantsPanel* variants_ = nullptr;
  Panel* photos_ = nullptr;
  ImageLoader* pictures_ = nullptr;
  PhotoGridModel* gridModel_ = nullptr;
  PhotoGrid* grid_ = nullptr;
  Panel* organise_ = nullptr;
  QLabel* categoryLabel_ = nullptr;
  QComboBox* category_ = nullptr;
  SettingSwitch* featured_ = nullptr;
  Panel* stock_ = nullptr;
  InfoRow* available_ = nullptr;
  Watch* watch_ = nullptr;
};

class ProductEditorScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  // Without an id a new product, from the studio's draft when the slot holds one.
  ProductEditorScreen(ProviderContainer& container, std::optional<QString> id, OpenRoute open,
                      QWidget* parent = nullptr);
  ~ProductEditorScreen() override;

  ProductEditorForm* form() const { return form_; }
  QWidget* placeholder() const { return placeholder_; }

 protected:
  void render() override;
  // The router focuses the page it opened: a new product hands that on to its name.
  void focusInEvent(QFocusEvent* event) override;

 private:
  void showForm(ProductEditor* editor);

  ProviderContainer& container_;
  std::optional<QString> id_;
  OpenRoute open_;
  std::unique_ptr<Feedback> feedback_;
  std::unique_ptr<Invalidator> invalidator_;
  QStackedLayout* stack_;
  QWidget* placeholder_;
  QLabel* placeholderTitle_;
  QWidget* placeholderBody_ = nullptr;
  ProductEditorForm* form_ = nullptr;
  Watch* watch_ = nullptr;
};

}  // namespace ivrelt
