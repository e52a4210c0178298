#pragma once
// The invoice design page: the shop's A4 invoice as one form (paper, letterhead, margins of a
// pre-printed pad, what the invoice carries, the policy), a live preview of the sample invoice
// drawn by the printing area's own page builder, a test print of the unsaved form, and one save
// of the whole record, whose answer becomes this computer's cached design.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/api/generated/models/invoice_settings.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/invoice/policy_markup.h"
#include "features/settings/model/invoice_design.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class Callout;
class ChoiceRow;
class FormDraft;
class FormRow;
class FormTextArea;
class PageFrame;
class PageStates;
class Panel;
class SaveBar;
class SettingSwitch;
class Spinner;
class Watch;

namespace settings {

// One A4 page element, scaled to the width given with its shape kept, on the surface colour.
class PagePreview : public QWidget {
  Q_OBJECT

 public:
  explicit PagePreview(QWidget* parent = nullptr);
  void setPage(doc::ElementPtr page);
  const doc::Element* page() const { return page_.get(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  doc::ElementPtr page_;
  // The page as last drawn at this size: a repaint of the column (a scroll, a tooltip over it)
  // copies it instead of drawing every line of the page again.
  QImage drawn_;
};

class InvoiceDesignScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit InvoiceDesignScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~InvoiceDesignScreen() override;

  PageStates* states() const { return states_; }
  QToolButton* refreshButton() const { return refresh_; }
  SaveBar* saveBar() const { return saveBar_; }
  Callout* readOnlyCallout() const { return readOnly_; }
  QWidget* previewColumn() const;
  PagePreview* preview() const { return preview_; }
  ChoiceRow* sides() const { return sides_; }
  QWidget* letterheadPanel() const;
  QWidget* marginsPanel() const;
  QLineEdit* input(InvoiceField field) const;
  QRadioButton* layoutRow(int index) const { return layoutRows_.at(std::size_t(index)); }
  QRadioButton* placementRow(int index) const { return placementRows_.at(std::size_t(index)); }
  SettingSwitch* printPolicySwitch() const { return printPolicy_; }
  QLabel* footerCountLine() const { return footerCount_; }
  QPushButton* testPrintButton() const { return testPrint_; }
  QPushButton* addLogosButton() const { return addLogos_; }
  QPushButton* starterButton(bool bengali) const { return bengali ? starterBn_ : starterEn_; }

  // The form as edited and as last loaded or saved; none before the first record.
  const std::optional<api::InvoiceSettingsDto>& form() const { return form_; }
  const std::optional<api::InvoiceSettingsDto>& saved() const { return saved_; }
  bool dirty() const { return form_ && saved_ && !(*form_ == *saved_); }
  bool backShown() const;
  const QHash<QString, QImage>& images() const { return images_; }
  // How a save's body is made from the form; tests put in one the update model's reader refuses.
  using BodyMaker = std::function<Json(const api::InvoiceSettingsDto&)>;
  void setBodyMaker(BodyMaker maker) { bodyOf_ = std::move(maker); }
  // The pages the preview draws from, for a side (the back: its last page alone). Built for
  // print, they share nothing with the preview's kept policy blocks.
  doc::Elements pages(bool back) const;

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* layoutPanel();
  QWidget* letterheadPanelMade();
  QWidget* marginsPanelMade();
  QWidget* onInvoicePanel();
  QWidget* policyPanel();
  QWidget* previewPanel();
  FormRow* field(InvoiceField field, int maxLength);

  void followAccess();
  void followRecord();
  void load(const api::InvoiceSettingsDto& record);
  void set(const api::InvoiceSettingsDto& next);
  void typed();
  void applyText(InvoiceField field, const QString& text);
  void setText(InvoiceField field, const QString& text);
  void refresh();
  void refreshBrands();
  void schedulePreview();
  void rebuildPreview();
  doc::Elements pagesOf(bool back, invoice::PolicyBlockCache* blocks) const;
  void refreshImages();
  void discard();
  bool editable() const;
  QPixmap thumb(const std::optional<QString>& url) const;

  QCoro::Task<> loadImages(QString key, api::InvoiceSettingsDto settings);
  QCoro::Task<std::vector<api::InvoiceImageDto>> upload(QString slot, int limit);
  QCoro::Task<> uploadWatermark();
  QCoro::Task<> uploadLogos();
  QCoro::Task<> uploadSignature();
  QCoro::Task<> save();
  QCoro::Task<> testPrint();

  ProviderContainer& container_;
  bool mayEdit_ = false;
  bool mayUpload_ = false;
  std::optional<api::InvoiceSettingsDto> handed_;
  std::optional<api::InvoiceSettingsDto> saved_;
  std::optional<api::InvoiceSettingsDto> form_;
  InvoiceTexts shownTexts_;
  std::set<QString> busy_;
  bool back_ = false;
  QHash<QString, QImage> images_;
  QString imageKey_;
  bool previewDue_ = false;
  // The policy blocks of the last preview, so that a keystroke in a long policy lays out only
  // the block it changed.
  invoice::PolicyBlockCache policyBlocks_;
  OpeningKey saveKey_;
  BodyMaker bodyOf_ = invoiceBody;

  FormDraft* draft_;
  std::array<QWidget*, kInvoiceFieldCount> inputs_{};
  PageFrame* frame_;
  QToolButton* refresh_;
  PageStates* states_;
  QWidget* content_;
  QScrollArea* list_;
  QScrollArea* previewScroll_;
  SaveBar* saveBar_;
  Callout* readOnly_;

  Panel* layoutPanel_ = nullptr;
  QLabel* paperHint_ = nullptr;
  QButtonGroup* layoutGroup_ = nullptr;
  std::vector<QRadioButton*> layoutRows_;
  std::vector<QLabel*> layoutDescs_;

  Panel* letterhead_ = nullptr;
  QLabel* letterheadHint_ = nullptr;
  QWidget* padPart_ = nullptr;
  QFrame* swatch_ = nullptr;
  SettingSwitch* watermark_ = nullptr;
  QWidget* watermarkRow_ = nullptr;
  QLabel* watermarkThumb_ = nullptr;
  QPushButton* chooseWatermark_ = nullptr;
  QPushButton* useLogo_ = nullptr;
  QLabel* brandsLabel_ = nullptr;
  QWidget* brandsBox_ = nullptr;
  QPushButton* addLogos_ = nullptr;
  Spinner* logosSpinner_ = nullptr;
  QLabel* brandsHint_ = nullptr;
  std::vector<QWidget*> brandColumns_;

  Panel* margins_ = nullptr;
  QLabel* marginsHint_ = nullptr;
  QPushButton* testPrint_ = nullptr;
  QLabel* testPrintHint_ = nullptr;

  Panel* onInvoice_ = nullptr;
  SettingSwitch* words_ = nullptr;
  SettingSwitch* dueBox_ = nullptr;
  SettingSwitch* signatures_ = nullptr;
  QWidget* signatureRows_ = nullptr;
  QLabel* signatureThumb_ = nullptr;
  QPushButton* signatureButton_ = nullptr;
  QPushButton* removeSignature_ = nullptr;
  QLabel* useFor_ = nullptr;
  SettingSwitch* applyPos_ = nullptr;
  SettingSwitch* applyOnline_ = nullptr;

  Panel* policy_ = nullptr;
  QLabel* policyHint_ = nullptr;
  QPushButton* starterEn_ = nullptr;
  QPushButton* starterBn_ = nullptr;
  Callout* starterWarn_ = nullptr;
  QLabel* policySyntax_ = nullptr;
  SettingSwitch* printPolicy_ = nullptr;
  QLabel* footerCount_ = nullptr;
  QLabel* placementLabel_ = nullptr;
  QWidget* placementBox_ = nullptr;
  QButtonGroup* placementGroup_ = nullptr;
  std::vector<QRadioButton*> placementRows_;
  std::vector<QLabel*> placementDescs_;
  QLabel* thermalHint_ = nullptr;

  Panel* previewPanel_ = nullptr;
  ChoiceRow* sides_ = nullptr;
  PagePreview* preview_ = nullptr;

  Watch* watch_;
  Watch* recordWatch_;
  bool watchingRecord_ = false;
};

}  // namespace settings
}  // namespace ivrelt
