/*
 * Builds the invoice design editor: panels of inputs beside a live picture of the page. form_ is
 * the working copy of the settings; a switch, radio or upload copies it, changes one thing and
 * passes it to set(), which redraws the controls, the images and the preview. Typed text reaches
 * it through the FormDraft, whose signal runs typed(), which looks for inputs that differ from
 * shownTexts_. Records come from the provider through followRecord() and load(). save() sends the
 * whole body under a key, and editing is locked while that key is pending.
 */
#include "features/settings/ui/invoice_design_screen.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/media.h"
#include "core/async/async.h"
#include "core/form/form_draft.h"
#include "core/media/media_uploader.h"
#include "core/media/media_uploader_provider.h"
#include "core/net/http_client.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_rows.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/printing/public/invoice/invoice_data.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/invoice/policy_markup.h"
#include "features/printing/public/print_output.h"
#include "features/settings/model/store_settings_data.h"
#include "features/settings/ui/settings_parts.h"
#include "l10n/strings.h"

namespace ivrelt::settings {

namespace {

using api::InvoiceImageDto;
using api::InvoiceSettingsDto;
using Layout = api::InvoiceSettingsDtoLayout;
using Placement = api::InvoiceSettingsDtoPolicyPlacement;

// The width of content_ from which eventFilter() shows the preview. At exactly 1100 px the panels
// keep 1100 - 440 for the preview column - 16 spacing = 644 px.
constexpr int kPreviewFrom = 1100;
constexpr int kPreviewWidth = 440;
constexpr int kThumbWidth = 72;
constexpr int kThumbHeight = 48;

// Indexed by int(InvoiceField), so the order has to follow the enum. The size is fixed by
// kInvoiceFieldCount: a surplus key does not compile, but a forgotten one leaves a null pointer at
// the end and so an empty key. The same keys name the draft's fields and the inputs' object names.
const char* const kFieldKeys[kInvoiceFieldCount] = {"tagline", "email",    "website",   "fax",         "accent",
                                                    "footer",  "receiver", "signatory", "policyTitle", "policy",
                                                    "thermal", "top",      "bottom",    "left",        "right"};
QString fieldKey(InvoiceField field) { return QString::fromLatin1(kFieldKeys[int(field)]); }

// The position here is the radio button's id in layoutGroup_ and the index of its row and
// description. The loop that makes the rows and the range check in the click handler use a literal
// 3, so a new layout needs those changed too.
const Layout::Member kLayouts[] = {Layout::plain, Layout::digitalPad, Layout::preprinted};
// Used like kLayouts, with the ids of placementGroup_ and a literal 4 in policyPanel().
const Placement::Member kPlacements[] = {Placement::everySheet, Placement::once, Placement::footer, Placement::off};
// Has to keep the order of the margin entries in InvoiceField, because applyText() finds a side by
// its distance from InvoiceField::top. It is also the order of the inputs from left to right in
// the margins panel.
const MarginSide kSides[] = {MarginSide::top, MarginSide::bottom, MarginSide::left, MarginSide::right};

// A value that is not a string gives an empty text instead of the exception get<std::string>()
// would throw.
QString jsonText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QLabel* line(const char* name, TextStyle TextTheme::*style) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  // QLabel guesses the format by default and would render a text that looks like rich text; this
  // shows it as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

QPushButton* outlined(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, UiRole::outlinedButton);
  return button;
}

QPushButton* textButton(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, UiRole::textButton);
  return button;
}

QLabel* thumbLabel(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  // The fixed size keeps the row from moving when a picture arrives in place of the glyph. thumb()
  // scales to the same two constants.
  label->setFixedSize(kThumbWidth, kThumbHeight);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A radio row's title with its description under it, indented to the title.
QRadioButton* radioRow(QVBoxLayout* into, QButtonGroup* group, int id, const char* name,
                       std::vector<QLabel*>& descriptions) {
  auto* radio = new QRadioButton;
  radio->setObjectName(QString::fromLatin1(name));
  // The id comes back through idClicked and serves as the index into kLayouts or kPlacements, so
  // it has to be the row's position.
  group->addButton(radio, id);
  into->addWidget(radio);
  QLabel* description = mutedLine("radioDescription");
  description->setContentsMargins(26, 0, 0, 4);
  into->addWidget(description);
  // The caller stores the returned button in a list of its own in the same order, so
  // descriptions[i] belongs to button i; render() relies on that when it sets both texts.
  descriptions.push_back(description);
  return radio;
}

}  // namespace

PagePreview::PagePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("invoicePreviewPage"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Takes over the page and measures it at the nominal page width before it can be painted. The
// cached picture is dropped by hand, because paintEvent() compares size and pixel ratio only and
// would otherwise go on showing the previous page. A null page leaves a blank sheet.
void PagePreview::setPage(doc::ElementPtr page) {
  page_ = std::move(page);
  if (page_) page_->measure(invoice::kPageWidth);
  drawn_ = QImage();
  update();
}

// The sheet has a border of 10 px on each side, hence the 20 in both directions. A width of 420
// gives a sheet 400 wide, its height in the page's proportions, plus 20. Widths below 20 count as
// an empty sheet, giving 20 and not a negative height.
int PagePreview::heightForWidth(int width) const {
  const qreal inner = std::max(0, width - 20);
  return int(inner * invoice::kPageHeight / invoice::kPageWidth) + 20;
}

// 440 - 40 = 400 px wide, which leaves room in the fixed preview column for the panel's padding.
QSize PagePreview::sizeHint() const { return {kPreviewWidth - 40, heightForWidth(kPreviewWidth - 40)}; }

// Works in two coordinate systems: the border, shadow and sheet are drawn in widget pixels, while
// the page paints itself in page units that scale maps onto the sheet. The page goes into drawn_
// once, and later repaints just copy that image.
void PagePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const AppColors& c = themeColorsOrLight();
  painter.fillRect(rect(), c.surfaceAlt);
  const qreal inner = std::max(0, width() - 20);
  const qreal scale = inner / invoice::kPageWidth;
  const QRectF page(10, 10, inner, invoice::kPageHeight * scale);
  painter.setRenderHint(QPainter::Antialiasing);
  // Three faint layers, each closer to the sheet than the one before, overlap into a soft shadow:
  // right at the edge all three add up, three pixels out there is one.
  for (int i = 3; i >= 1; --i) {
    painter.fillRect(page.translated(0, i).adjusted(-i, 0, i, 0), QColor(0, 0, 0, 14));
  }
  painter.fillRect(page, Qt::white);
  if (!page_) return;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (page.size() * ratio).toSize();
  // The image is made in device pixels, so it stays sharp on dense screens: a sheet 400 wide at
  // ratio 2 needs 800 pixels. Moving to a screen with another ratio or resizing the widget makes a
  // new one; otherwise the cached image is used again.
  if (drawn_.size() != pixels || !qFuzzyCompare(drawn_.devicePixelRatio(), ratio)) {
    drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the painter works in logical units and the scale
    // below needs no extra factor for the pixel ratio.
    drawn_.setDevicePixelRatio(ratio);
    drawn_.fill(Qt::white);
    QPainter into(&drawn_);
    into.setRenderHint(QPainter::Antialiasing);
    into.scale(scale, scale);
    page_->paint(into);
  }
  painter.drawImage(page.topLeft(), drawn_);
}

InvoiceDesignScreen::InvoiceDesignScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("invoiceDesignScreen"));
  draft_ = new FormDraft(this);
  // The fields are added before the panels are built, since the rows and text areas bind to the
  // draft by these keys.
  for (int i = 0; i < kInvoiceFieldCount; ++i) draft_->addField(fieldKey(InvoiceField(i)), "");

  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("invoiceRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { container_.invalidate(invoiceDesignProvider); });

  content_ = new QWidget;
  readOnly_ = new Callout(Tone::info);
  readOnly_->setObjectName(QStringLiteral("invoiceReadOnly"));
  auto* column = new QWidget;
  auto* panels = new QVBoxLayout(column);
  panels->setContentsMargins(0, 0, 8, 16);
  panels->setSpacing(14);
  panels->addWidget(readOnly_);
  panels->addWidget(layoutPanel());
  panels->addWidget(letterheadPanelMade());
  panels->addWidget(marginsPanelMade());
  panels->addWidget(onInvoicePanel());
  panels->addWidget(policyPanel());
  panels->addStretch(1);
  list_ = new QScrollArea;
  list_->setObjectName(QStringLiteral("invoicePanels"));
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidget(column);

  previewScroll_ = new QScrollArea;
  previewScroll_->setObjectName(QStringLiteral("invoicePreviewColumn"));
  previewScroll_->setWidgetResizable(true);
  previewScroll_->setFrameShape(QFrame::NoFrame);
  previewScroll_->setFixedWidth(kPreviewWidth);
  previewScroll_->setWidget(previewPanel());

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addWidget(list_, 1);
  row->addWidget(previewScroll_, 0);
  saveBar_ = new SaveBar;
  saveBar_->setObjectName(QStringLiteral("invoiceSaveBar"));
  saveBar_->setOnDiscard([this] { discard(); });
  auto* contentLayout = new QVBoxLayout(content_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(8);
  contentLayout->addLayout(row, 1);
  contentLayout->addWidget(saveBar_);
  // The filter sits on content_ and not on the screen, because the room for the preview depends on
  // the width the frame leaves to the content.
  content_->installEventFilter(this);

  // A retry only invalidates the provider, as the refresh button does; the outcome comes back
  // through recordWatch_ and followRecord().
  states_ = new PageStates(content_, {.onRetry = [this] { container_.invalidate(invoiceDesignProvider); }});
  frame_ = new PageFrame({}, states_, {.actions = {refresh_}, .scroll = false}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  connect(draft_, &FormDraft::changed, this, [this] { typed(); });
  watch_ = new Watch(this, container_);
  recordWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const auto&) { followAccess(); }, false);
  recordWatch_->on(
      invoiceDesignProvider, [this](const AsyncValue<InvoiceSettingsDto>&) { followRecord(); }, false);
  render();
  // Access is read before the record, so the first refresh() that has a form already knows what
  // the user may do. Without a form this call just stores the two permissions.
  followAccess();
  followRecord();
}

InvoiceDesignScreen::~InvoiceDesignScreen() = default;

QWidget* InvoiceDesignScreen::previewColumn() const { return previewScroll_; }
QWidget* InvoiceDesignScreen::letterheadPanel() const { return letterhead_; }
QWidget* InvoiceDesignScreen::marginsPanel() const { return margins_; }

// Gives nullptr for the policy and thermal texts, which are FormTextArea widgets and not rows.
// Callers that use the result unchecked have to name a field made by field().
QLineEdit* InvoiceDesignScreen::input(InvoiceField field) const {
  auto* row = qobject_cast<FormRow*>(inputs_[std::size_t(field)]);
  return row ? row->input() : nullptr;
}

// Makes a row bound to the draft and registers it in inputs_, where input() and the labels in
// render() look it up. A field has to be made this way, or be put into inputs_ by hand, before
// render() first runs.
FormRow* InvoiceDesignScreen::field(InvoiceField which, int maxLength) {
  auto* row = new FormRow(draft_, fieldKey(which), {.maxLength = maxLength});
  row->setObjectName(QStringLiteral("invoiceField.") + fieldKey(which));
  // Caps the hint at three lines of text and 2 px of slack: with a line spacing of 18 px that is
  // 18 * 3 + 2 = 56 px.
  row->hintLine()->setMaximumHeight(row->hintLine()->fontMetrics().lineSpacing() * 3 + 2);
  inputs_[std::size_t(which)] = row;
  return row;
}

QWidget* InvoiceDesignScreen::layoutPanel() {
  paperHint_ = mutedLine("paperHint");
  auto* rows = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(2);
  layoutGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i)
    layoutRows_.push_back(radioRow(rowsLayout, layoutGroup_, i, "invoiceLayout", layoutDescs_));
  connect(layoutGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    // The click has already moved the check mark by the time this runs. When the change is
    // refused, refresh() puts the mark back where form_ has it. idClicked is sent for clicks and
    // not for setChecked(), so that does not come back here.
    if (!editable() || !form_ || id < 0 || id >= 3) {
      refresh();
      return;
    }
    InvoiceSettingsDto next = *form_;
    next.layout = kLayouts[id];
    set(next);
  });
  layoutPanel_ = new Panel(stacked({paperHint_, rows}, 10), {.title = QString()});
  layoutPanel_->setObjectName(QStringLiteral("invoiceLayoutPanel"));
  return layoutPanel_;
}

QWidget* InvoiceDesignScreen::letterheadPanelMade() {
  letterheadHint_ = mutedLine("letterheadHint");
  FormRow* tagline = field(InvoiceField::tagline, 150);
  tagline->input()->setPlaceholderText(QStringLiteral("Your trust, our inspiration"));
  FormRow* email = field(InvoiceField::email, 320);
  FormRow* website = field(InvoiceField::website, 250);
  website->input()->setPlaceholderText(QStringLiteral("https://www.example.com.bd"));
  FormRow* fax = field(InvoiceField::fax, 40);

  FormRow* accent = field(InvoiceField::accent, 7);
  accent->setFixedWidth(220);
  accent->input()->setPlaceholderText(QString::fromLatin1(kDefaultAccent));
  // Reads the draft's text and not form_, because an invalid colour does not get into form_ and
  // could not be reported from there.
  accent->setError([this] {
    return accentInvalid(draft_->text(fieldKey(InvoiceField::accent))) ? t(this)("desk.invoice.accentInvalid")
                                                                       : QString();
  });
  swatch_ = new QFrame;
  swatch_->setObjectName(QStringLiteral("invoiceSwatch"));
  swatch_->setFixedSize(36, 36);
  auto* accentRow = new QWidget;
  auto* accentLine = new QHBoxLayout(accentRow);
  accentLine->setContentsMargins(0, 0, 0, 0);
  accentLine->setSpacing(12);
  accentLine->addWidget(accent, 0, Qt::AlignTop);
  accentLine->addWidget(swatch_, 0, Qt::AlignTop);
  accentLine->addStretch(1);

  watermark_ = new SettingSwitch;
  watermark_->setObjectName(QStringLiteral("invoiceWatermark"));
  watermarkRow_ = new QWidget;
  auto* watermarkFlow = new FlowRow(10, watermarkRow_);
  watermarkThumb_ = thumbLabel("watermarkThumb");
  chooseWatermark_ = outlined("chooseWatermark");
  useLogo_ = textButton("useLogo");
  watermarkFlow->addWidget(watermarkThumb_);
  watermarkFlow->addWidget(chooseWatermark_);
  watermarkFlow->addWidget(useLogo_);
  connect(chooseWatermark_, &QPushButton::clicked, this, [this] { runDetached(uploadWatermark()); });
  connect(useLogo_, &QPushButton::clicked, this, [this] {
    if (!editable() || !form_) return;
    InvoiceSettingsDto next = *form_;
    next.watermarkImage = logoWatermark(next);
    set(next);
  });

  FormRow* footer = field(InvoiceField::footer, 500);
  brandsLabel_ = line("brandsLabel", &TextTheme::labelLarge);
  brandsBox_ = new QWidget;
  brandsBox_->setObjectName(QStringLiteral("brandLogos"));
  // This becomes the layout of brandsBox_, and refreshBrands() casts that layout to FlowRow
  // without a check, so the box must not be given another kind.
  new FlowRow(10, brandsBox_);
  // Neither this button nor the spinner is placed here; refreshBrands() puts both into the flow
  // behind the logos.
  addLogos_ = outlined("addLogos");
  connect(addLogos_, &QPushButton::clicked, this, [this] { runDetached(uploadLogos()); });
  logosSpinner_ = new Spinner(nullptr, 20);
  brandsHint_ = mutedLine("brandsHint");

  // Grouped in one widget so that refresh() can show or hide the parts that belong to the
  // digitalPad layout with a single call.
  padPart_ = stacked({accentRow, watermark_, watermarkRow_, footer, brandsLabel_, brandsBox_, brandsHint_}, 12);
  letterhead_ =
      new Panel(stacked({letterheadHint_, tagline, sideBySide({{email, 1}, {website, 1}, {fax, 1}}), padPart_}),
                {.title = QString()});
  letterhead_->setObjectName(QStringLiteral("invoiceLetterhead"));
  return letterhead_;
}

QWidget* InvoiceDesignScreen::marginsPanelMade() {
  marginsHint_ = mutedLine("marginsHint");
  // Allows up to three digits, Western or Bengali, and also an empty input. It limits the
  // characters and not the range: 999 passes here, and marginValue() decides what number the form
  // gets.
  static const QRegularExpression digits(QStringLiteral("[0-9\u09E6-\u09EF]{0,3}"));
  std::array<FormRow*, 4> rows{};
  for (std::size_t i = 0; i < 4; ++i) {
    const MarginSide side = kSides[i];
    FormRow* row = field(marginField(side), 3);
    row->input()->setValidator(new QRegularExpressionValidator(digits, row->input()));
    row->input()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Once the input is left it shows what the form holds: a clamped or unreadable margin never
    // stays on screen as typed.
    connect(row->input(), &QLineEdit::editingFinished, this, [this, side] {
      if (!form_) return;
      InvoiceSettingsDto shown = *form_;
      const QString held = invoiceFieldTexts(shown)[std::size_t(marginField(side))];
      // setText() marks the text as already shown before it writes it, so tidying the input does
      // not count as another edit.
      setText(marginField(side), held);
    });
    rows[i] = row;
  }
  testPrint_ = outlined("invoiceTestPrint");
  connect(testPrint_, &QPushButton::clicked, this, [this] { runDetached(testPrint()); });
  testPrintHint_ = mutedLine("testPrintHint");
  auto* printRow = new QWidget;
  auto* printLine = new QHBoxLayout(printRow);
  printLine->setContentsMargins(0, 0, 0, 0);
  printLine->setSpacing(12);
  printLine->addWidget(testPrint_, 0, Qt::AlignTop);
  printLine->addWidget(testPrintHint_, 1);
  margins_ =
      new Panel(stacked({marginsHint_, sideBySide({{rows[0], 1}, {rows[1], 1}, {rows[2], 1}, {rows[3], 1}}), printRow}),
                {.title = QString()});
  margins_->setObjectName(QStringLiteral("invoiceMargins"));
  return margins_;
}

QWidget* InvoiceDesignScreen::onInvoicePanel() {
  // Makes a switch for one bool of the record. The pointer to member is captured by value, so one
  // handler body serves the five plain switches. The handler tests editable() at the moment of the
  // toggle and works on a copy, leaving form_ to set().
  const auto flag = [this](const char* name, bool InvoiceSettingsDto::*member) {
    auto* row = new SettingSwitch;
    row->setObjectName(QString::fromLatin1(name));
    row->setOnChanged([this, member](bool on) {
      if (!editable() || !form_) return;
      InvoiceSettingsDto next = *form_;
      next.*member = on;
      set(next);
    });
    return row;
  };
  words_ = flag("invoiceWords", &InvoiceSettingsDto::showAmountInWords);
  dueBox_ = flag("invoiceDueBox", &InvoiceSettingsDto::showDueSummary);
  signatures_ = flag("invoiceSignatures", &InvoiceSettingsDto::showSignatures);
  applyPos_ = flag("invoiceApplyPos", &InvoiceSettingsDto::applyToPos);
  applyOnline_ = flag("invoiceApplyOnline", &InvoiceSettingsDto::applyToOnline);
  FormRow* receiver = field(InvoiceField::receiver, 60);
  FormRow* signatory = field(InvoiceField::signatory, 60);
  signatureThumb_ = thumbLabel("signatureThumb");
  signatureButton_ = outlined("invoiceSignatureUpload");
  connect(signatureButton_, &QPushButton::clicked, this, [this] { runDetached(uploadSignature()); });
  removeSignature_ = textButton("removeSignature");
  connect(removeSignature_, &QPushButton::clicked, this, [this] {
    if (!editable() || !form_) return;
    InvoiceSettingsDto next = *form_;
    // Clears the reference in the form; the stored picture itself is not deleted here, so
    // discard() can bring it back.
    next.signature = std::nullopt;
    set(next);
  });
  auto* images = new QWidget;
  auto* imagesFlow = new FlowRow(10, images);
  imagesFlow->addWidget(signatureThumb_);
  imagesFlow->addWidget(signatureButton_);
  imagesFlow->addWidget(removeSignature_);
  signatureRows_ = stacked({sideBySide({{receiver, 1}, {signatory, 1}}), images}, 10);
  useFor_ = line("useFor", &TextTheme::labelLarge);
  useFor_->setContentsMargins(0, 8, 0, 0);
  onInvoice_ = new Panel(stacked({words_, dueBox_, signatures_, signatureRows_, useFor_, applyPos_, applyOnline_}, 10),
                         {.title = QString()});
  onInvoice_->setObjectName(QStringLiteral("invoiceOnInvoice"));
  return onInvoice_;
}

QWidget* InvoiceDesignScreen::policyPanel() {
  policyHint_ = mutedLine("policyHint");
  starterEn_ = outlined("starterEn");
  starterBn_ = outlined("starterBn");
  // Replaces the policy title and text with a ready-made policy. The inputs are filled first and
  // the record is set afterwards in one step through withStarter(), so the starter's HTML does not
  // make a detour through the markup conversion that typed text takes.
  const auto starter = [this](const QString& language) {
    if (!editable() || !form_) return;
    const StarterPolicy chosen = starterPolicy(language);
    // Put in as the inputs' own texts: their change handlers do not run for them.
    setText(InvoiceField::policyTitle, chosen.title);
    // The input shows markup while the starter carries HTML, so the text has to be converted for
    // display.
    setText(InvoiceField::policy, invoice::policyToMarkup(chosen.html));
    set(withStarter(*form_, chosen));
  };
  // Both handlers copy the lambda, because starter is a local and a reference to it would dangle
  // once this method returns.
  connect(starterEn_, &QPushButton::clicked, this, [starter] { starter(QStringLiteral("en")); });
  connect(starterBn_, &QPushButton::clicked, this, [starter] { starter(QStringLiteral("bn")); });
  auto* starters = new QWidget;
  auto* startersFlow = new FlowRow(10, starters);
  startersFlow->addWidget(starterEn_);
  startersFlow->addWidget(starterBn_);
  starterWarn_ = new Callout(Tone::warn);
  starterWarn_->setObjectName(QStringLiteral("starterWarn"));
  FormRow* title = field(InvoiceField::policyTitle, 150);
  auto* body = new FormTextArea(draft_, fieldKey(InvoiceField::policy), 8, 20000);
  body->setObjectName(QStringLiteral("invoiceField.policy"));
  body->input()->setMaximumHeight(body->input()->fontMetrics().lineSpacing() * 20 + 16);
  // Text areas are not made by field(), so they are registered here by hand; without this entry
  // render() would have no widget to label.
  inputs_[std::size_t(InvoiceField::policy)] = body;
  policySyntax_ = mutedLine("policySyntax");
  printPolicy_ = new SettingSwitch;
  printPolicy_->setObjectName(QStringLiteral("invoicePrintPolicy"));
  footerCount_ = line("footerCount", &TextTheme::bodySmall);
  placementLabel_ = line("placementLabel", &TextTheme::labelLarge);
  auto* placements = new QWidget;
  auto* placementsLayout = new QVBoxLayout(placements);
  placementsLayout->setContentsMargins(0, 0, 0, 0);
  placementsLayout->setSpacing(2);
  placementGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i)
    placementRows_.push_back(radioRow(placementsLayout, placementGroup_, i, "invoicePlacement", placementDescs_));
  connect(placementGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    if (!editable() || !form_ || id < 0 || id >= 4) {
      refresh();
      return;
    }
    InvoiceSettingsDto next = *form_;
    next.policyPlacement = kPlacements[id];
    set(next);
  });
  placementBox_ = stacked({placementLabel_, placements}, 6);
  auto* thermal = new FormTextArea(draft_, fieldKey(InvoiceField::thermal), 3, 500);
  thermal->setObjectName(QStringLiteral("invoiceField.thermal"));
  thermal->input()->setPlaceholderText(
      QStringLiteral("Warranty claims with this receipt. Unopened items exchangeable within 7 days."));
  inputs_[std::size_t(InvoiceField::thermal)] = thermal;
  thermalHint_ = mutedLine("thermalHint");
  policy_ = new Panel(stacked({policyHint_, starters, starterWarn_, title, stacked({body, policySyntax_}, 4),
                               printPolicy_, footerCount_, placementBox_, stacked({thermal, thermalHint_}, 4)}),
                      {.title = QString()});
  policy_->setObjectName(QStringLiteral("invoicePolicy"));
  return policy_;
}

QWidget* InvoiceDesignScreen::previewPanel() {
  sides_ = new ChoiceRow(true, [this](const std::optional<QString>& side) {
    // back_ records the wish and not what is shown: backShown() also asks for a policy. If the
    // policy is emptied the preview falls back to the front, and it returns to the back once there
    // is a policy again.
    back_ = side && *side == u"back";
    refresh();
  });
  sides_->setObjectName(QStringLiteral("invoiceSides"));
  preview_ = new PagePreview;
  previewPanel_ = new Panel(preview_, {.title = QString(), .actions = {sides_}, .padding = QMargins(12, 12, 12, 12)});
  previewPanel_->setObjectName(QStringLiteral("invoicePreview"));
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->addWidget(previewPanel_);
  holderLayout->addStretch(1);
  return holder;
}

// Uses the last known access while a new one is being loaded, so the controls do not lock for the
// length of a refresh.
void InvoiceDesignScreen::followAccess() {
  const StoreSettingsAccess access = storeSettingsAccess(container_.read(accessProvider).valueOrPrevious());
  mayEdit_ = access.edit;
  mayUpload_ = access.upload;
  if (form_) refresh();
}

void InvoiceDesignScreen::followRecord() {
  const AsyncValue<InvoiceSettingsDto>& record = container_.read(invoiceDesignProvider);
  // The previous value survives a reload or an error, so the loading and failed states appear only
  // while there is nothing to show. A refresh that fails later leaves the editor on screen.
  const InvoiceSettingsDto* value = record.valueOrPrevious();
  if (value == nullptr) {
    if (record.hasError())
      states_->setState(PageState::failed, record.error());
    else
      states_->setState(PageState::loading);
    return;
  }
  const bool first = !handed_.has_value();
  // handed_ is the last record received, whether or not it was loaded into the form. A
  // notification that brings an equal record changes nothing.
  if (first || !(*handed_ == *value)) {
    // Worked out before handed_ is replaced. The first record is loaded in every case, as there is
    // no form yet whose edits could be lost.
    const bool keep = !first && dirty();
    handed_ = *value;
    // A refresh never takes unsaved edits away.
    if (!keep) load(*value);
  }
  states_->setState(PageState::content);
}

// Starts a new editing round: the saved copy, the working copy and the texts come from the same
// record. shownTexts_ is filled before the draft is loaded, so when the draft reports a change
// typed() finds nothing that differs and does not write the texts back into form_.
void InvoiceDesignScreen::load(const InvoiceSettingsDto& record) {
  saved_ = record;
  form_ = record;
  shownTexts_ = invoiceFieldTexts(record);
  Json texts = Json::object();
  for (int i = 0; i < kInvoiceFieldCount; ++i)
    texts[fieldKey(InvoiceField(i)).toStdString()] = shownTexts_[std::size_t(i)].toStdString();
  // The inputs take the record's texts; none of them counts as typed.
  draft_->load(texts, FormDraft::Load::always);
  refresh();
  refreshImages();
}

// The one way in for a changed record outside load(). It does not touch the text inputs, so a
// change to a field that has one must also go through setText(), as the starter policy does.
void InvoiceDesignScreen::set(const InvoiceSettingsDto& next) {
  form_ = next;
  refresh();
  refreshImages();
}

// For texts put in by the program. The order matters: with shownTexts_ updated first, the draft's
// change signal finds both equal and applyText() is not called.
void InvoiceDesignScreen::setText(InvoiceField which, const QString& text) {
  shownTexts_[std::size_t(which)] = text;
  draft_->setText(fieldKey(which), text);
}

// The signal does not say which input changed, so the draft is compared with shownTexts_ field by
// field. Typing "5" into an empty fax input makes fax the one difference, and just that text is
// applied. Storing the new text before applyText() keeps a signal that arrives in between from
// applying it twice.
void InvoiceDesignScreen::typed() {
  for (int i = 0; i < kInvoiceFieldCount; ++i) {
    const InvoiceField which = InvoiceField(i);
    const QString now = draft_->text(fieldKey(which));
    if (now == shownTexts_[std::size_t(i)]) continue;
    shownTexts_[std::size_t(i)] = now;
    applyText(which, now);
  }
}

// Carries one typed text into a copy of the record. Nothing happens before a record is loaded or
// while editing is locked.
void InvoiceDesignScreen::applyText(InvoiceField which, const QString& text) {
  if (!form_ || !editable()) return;
  InvoiceSettingsDto next = *form_;
  switch (which) {
    case InvoiceField::tagline:
      next.tagline = orNull(text);
      break;
    case InvoiceField::email:
      next.email = orNull(text);
      break;
    case InvoiceField::website:
      next.website = orNull(text);
      break;
    case InvoiceField::fax:
      next.fax = orNull(text);
      break;
    case InvoiceField::accent: {
      // The form keeps the last readable colour, so the preview and the body of a save go on using
      // it while a colour is half typed.
      const std::optional<InvoiceSettingsDto> coloured = withAccent(next, text);
      // An invalid colour changes nothing; the rebuild shows its error.
      if (!coloured) {
        refresh();
        return;
      }
      next = *coloured;
      break;
    }
    case InvoiceField::footer:
      next.footerText = orNull(text);
      break;
    case InvoiceField::receiver:
      next.receiverLabel = orNull(text);
      break;
    case InvoiceField::signatory:
      next.signatoryLabel = orNull(text);
      break;
    case InvoiceField::policyTitle:
      next.policyTitle = orNull(text);
      break;
    case InvoiceField::policy:
      // The markup concerns more than a plain text member, so the helper returns a whole new
      // record.
      next = withPolicyMarkup(next, text);
      break;
    case InvoiceField::thermal:
      next.thermalPolicy = orNull(text);
      break;
    case InvoiceField::top:
    case InvoiceField::bottom:
    case InvoiceField::left:
    case InvoiceField::right: {
      // Turns the field into an index of kSides. With the order of kFieldKeys, top is 11 and left
      // is 13, so 13 - 11 = 2 picks MarginSide::left.
      const MarginSide side = kSides[int(which) - int(InvoiceField::top)];
      next = withMargin(next, side, marginValue(text, side));
      break;
    }
  }
  set(next);
}

// Locked while a write's outcome is open, so that form_ stays equal to the bytes that were sent
// and may have to go again. save() tests mayEdit_ alone and therefore still works in that state.
bool InvoiceDesignScreen::editable() const { return mayEdit_ && !saveKey_.pending(); }

bool InvoiceDesignScreen::backShown() const { return back_ && form_ && hasPolicy(*form_); }

// A missing address and a picture that has not been loaded look the same: both give the document
// glyph.
QPixmap InvoiceDesignScreen::thumb(const std::optional<QString>& url) const {
  const QImage image = url ? images_.value(*url) : QImage();
  const qreal ratio = devicePixelRatioF();
  if (image.isNull()) return glyphPixmap(Glyph::document, 24, themeColorsOrLight().inkMuted, ratio);
  // Scaled to device pixels and then marked with the ratio. At ratio 2 the limit is 144 x 96, so a
  // square picture becomes 96 x 96 pixels and takes up 48 x 48 on screen.
  QPixmap pixmap = QPixmap::fromImage(
      image.scaled(QSize(kThumbWidth, kThumbHeight) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// Puts the state of form_ into the controls and ends by asking for a new preview. It may run at
// any time and returns at once while there is no record. The contents of the text inputs are left
// alone: load() and setText() write those, so a refresh during typing does not overwrite them.
void InvoiceDesignScreen::refresh() {
  if (!form_) return;
  const PosStrings s = t(this);
  const InvoiceSettingsDto& f = *form_;
  const bool edit = editable();
  const bool upload = edit && mayUpload_;
  draft_->setEditable(edit);
  // Follows the permission and not edit, so the notice does not flash up while a save is under
  // way.
  readOnly_->setVisible(!mayEdit_);

  // Layout: a layout this client does not list chooses no row.
  layoutGroup_->setExclusive(false);
  // An exclusive QButtonGroup does not let its checked button be unchecked. With that switched off
  // the loop can clear every row, which is needed when the layout matches none of them; the group
  // is made exclusive again afterwards.
  for (std::size_t i = 0; i < layoutRows_.size(); ++i) {
    layoutRows_[i]->setChecked(f.layout == kLayouts[i]);
    layoutRows_[i]->setEnabled(edit);
  }
  layoutGroup_->setExclusive(true);
  // The letterhead and the margins exclude each other: preprinted paper brings its own head and
  // needs margins, the other layouts show the head and no margins.
  const bool preprinted = f.layout == Layout::preprinted;
  letterhead_->setVisible(!preprinted);
  margins_->setVisible(preprinted);

  // Letterhead.
  input(InvoiceField::email)->setPlaceholderText(f.store.email.value_or(QString()));
  padPart_->setVisible(f.layout == Layout::digitalPad);
  const QColor swatch = accentSwatch(f);
  const AppColors& c = themeColorsOrLight();
  swatch_->setStyleSheet(QStringLiteral("QFrame#invoiceSwatch { background: %1; border: 1px solid %2; "
                                        "border-radius: 8px; }")
                             .arg(swatch.name(), c.border.name(QColor::HexArgb)));
  watermark_->setValue(f.watermark);
  // The handler is set anew at each refresh and is empty while editing is locked. The test inside
  // it is made again when the switch is moved, as the state may have changed by then.
  watermark_->setOnChanged(edit ? std::function<void(bool)>([this](bool on) {
    if (!editable() || !form_) return;
    InvoiceSettingsDto next = *form_;
    next.watermark = on;
    set(next);
  })
                                : std::function<void(bool)>());
  watermarkRow_->setVisible(f.watermark);
  watermarkThumb_->setVisible(f.watermarkImage.has_value());
  if (f.watermarkImage) watermarkThumb_->setPixmap(thumb(f.watermarkImage->url));
  // busy_ holds one entry per upload slot, so a running watermark upload blocks this button and
  // leaves the signature and logo buttons usable.
  chooseWatermark_->setEnabled(upload && !busy_.count(QStringLiteral("watermark")));
  useLogo_->setVisible(watermarkIsOwnImage(f));
  useLogo_->setEnabled(edit);
  refreshBrands();

  // On the invoice.
  words_->setValue(f.showAmountInWords);
  dueBox_->setValue(f.showDueSummary);
  signatures_->setValue(f.showSignatures);
  applyPos_->setValue(f.applyToPos);
  applyOnline_->setValue(f.applyToOnline);
  for (SettingSwitch* row : {words_, dueBox_, signatures_, applyPos_, applyOnline_}) row->setEnabled(edit);
  signatureRows_->setVisible(f.showSignatures);
  signatureThumb_->setVisible(f.signature.has_value());
  if (f.signature) signatureThumb_->setPixmap(thumb(f.signature->url));
  signatureButton_->setText(buttonLabel(s(f.signature ? "desk.invoice.changeSignature" : "desk.invoice.addSignature")));
  signatureButton_->setEnabled(upload && !busy_.count(QStringLiteral("signature")));
  removeSignature_->setVisible(f.signature.has_value());
  removeSignature_->setEnabled(edit);

  // Margins: the test print needs no permission.
  testPrint_->setEnabled(true);

  // Policy.
  starterEn_->setEnabled(edit);
  starterBn_->setEnabled(edit);
  printPolicy_->setValue(f.policyEnabled);
  printPolicy_->setHint(policyHasBlanks(f) ? std::optional<QString>(s("desk.invoice.blanksLeft")) : std::nullopt);
  printPolicy_->setOnChanged(policySwitchEnabled(f, edit) ? std::function<void(bool)>([this](bool on) {
    if (!editable() || !form_) return;
    InvoiceSettingsDto next = *form_;
    next.policyEnabled = on;
    set(next);
  })
                                                          : std::function<void(bool)>());
  const bool footer = f.policyEnabled && f.policyPlacement == Placement::footer;
  footerCount_->setVisible(footer);
  if (footer) {
    // Counts the text of the HTML. A count equal to the limit is still accepted; one more changes
    // the wording and the colour. Nothing is cut off here.
    const int count = policyTextLength(f.policyHtml.value_or(QString()));
    const bool tooLong = count > kFooterPolicyLimit;
    footerCount_->setText(
        s(tooLong ? "desk.invoice.footerTooLong" : "desk.invoice.footerCount", {{QStringLiteral("count"), count}}));
    setInk(footerCount_, tooLong ? &AppColors::bad : &AppColors::inkMuted);
  }
  placementBox_->setVisible(f.policyEnabled);
  placementGroup_->setExclusive(false);
  // Done with exclusivity off for the same reason as the layout rows.
  for (std::size_t i = 0; i < placementRows_.size(); ++i) {
    placementRows_[i]->setChecked(f.policyPlacement == kPlacements[i]);
    placementRows_[i]->setEnabled(edit);
  }
  placementGroup_->setExclusive(true);

  // Preview sides: the back only with a policy.
  const bool back = backShown();
  sides_->setChoices(
      {{s("desk.invoice.front"), QStringLiteral("front")}, {s("desk.invoice.back"), QStringLiteral("back")}},
      back ? QStringLiteral("back") : QStringLiteral("front"));
  // Position 1 is the back, following the order given to setChoices(). It is enabled by the
  // presence of a policy alone, independent of the side shown now.
  if (sides_->buttons().size() == 2) sides_->buttons()[1]->setEnabled(hasPolicy(f));

  // The record is saved as a whole, so the bar counts one change however many fields differ.
  saveBar_->setCount(dirty() ? 1 : 0);
  // Depends on mayEdit_ and not on edit: while a write is pending the inputs are locked, but the
  // same write can still be sent again.
  saveBar_->setOnSave(mayEdit_ ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
  schedulePreview();
}

// Needs form_ to be set; its caller refresh() has checked that.
void InvoiceDesignScreen::refreshBrands() {
  const InvoiceSettingsDto& f = *form_;
  const bool edit = editable();
  auto* flow = static_cast<FlowRow*>(brandsBox_->layout());
  // The add button and its spinner are kept; the logo columns are made anew.
  flow->removeWidget(addLogos_);
  // The button and the spinner are taken out first and added again after the loop, which keeps
  // them behind the last logo.
  flow->removeWidget(logosSpinner_);
  for (QWidget* column : brandColumns_) {
    flow->removeWidget(column);
    // This can run inside a click on one of the column's own buttons, through set() and refresh().
    // Deleting the column at once would destroy the button while it is still sending its signal,
    // so it is hidden now and deleted when the event loop comes round.
    column->hide();
    column->deleteLater();
  }
  brandColumns_.clear();
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  for (int i = 0; i < int(f.brandLogos.size()); ++i) {
    auto* column = new QWidget(brandsBox_);
    column->setObjectName(QStringLiteral("brandLogo"));
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    QLabel* picture = thumbLabel("brandThumb");
    picture->setPixmap(thumb(f.brandLogos[std::size_t(i)].url));
    auto* left = new QToolButton;
    left->setObjectName(QStringLiteral("brandMoveLeft"));
    left->setAutoRaise(true);
    left->setIcon(glyphIcon(Glyph::chevronLeft, c.inkMuted, 18));
    left->setIconSize(QSize(18, 18));
    left->setToolTip(s("desk.invoice.moveLeft"));
    // The first logo has nowhere to go, so its button is disabled.
    left->setEnabled(edit && i > 0);
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("brandRemove"));
    remove->setAutoRaise(true);
    remove->setIcon(glyphIcon(Glyph::close, c.inkMuted, 18));
    remove->setIconSize(QSize(18, 18));
    remove->setToolTip(s("desk.invoice.remove"));
    remove->setEnabled(edit);
    // The index is captured when the column is made. It stays right because a change to the list
    // goes through refresh(), which replaces the columns and their handlers.
    connect(left, &QToolButton::clicked, this, [this, i] {
      if (!editable() || !form_) return;
      InvoiceSettingsDto next = *form_;
      next.brandLogos = logosMovedLeft(next.brandLogos, i);
      set(next);
    });
    connect(remove, &QToolButton::clicked, this, [this, i] {
      if (!editable() || !form_) return;
      InvoiceSettingsDto next = *form_;
      next.brandLogos = logosRemoved(next.brandLogos, i);
      set(next);
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addStretch(1);
    buttons->addWidget(left);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    lines->addWidget(picture);
    lines->addLayout(buttons);
    flow->addWidget(column);
    brandColumns_.push_back(column);
  }
  const bool busy = busy_.count(QStringLiteral("brands")) > 0;
  // With the maximum number of logos neither the button nor the spinner is shown. Below it exactly
  // one of them is: the spinner takes the button's place while an upload runs.
  const bool room = int(f.brandLogos.size()) < kMaxBrandLogos;
  flow->addWidget(addLogos_);
  flow->addWidget(logosSpinner_);
  addLogos_->setVisible(room && !busy);
  logosSpinner_->setVisible(room && busy);
  addLogos_->setEnabled(edit && mayUpload_ && !busy);
}

void InvoiceDesignScreen::schedulePreview() {
  // A rebuild already booked will read form_ when it runs, so it covers this request too. The
  // timer has the screen as its context object and does not fire after the screen is gone.
  if (previewDue_) return;
  previewDue_ = true;
  // Many edits in one turn of the event loop rebuild the preview once.
  QTimer::singleShot(0, this, [this] { rebuildPreview(); });
}

// Builds without a block cache, so pages made for printing do not use the preview's policyBlocks_.
doc::Elements InvoiceDesignScreen::pages(bool back) const { return pagesOf(back, nullptr); }

// Builds pages for a sample invoice from the settings as edited, saved or not. For the back only
// the last page is returned, since the pages before it belong to the front; an empty result is
// passed on as it is.
doc::Elements InvoiceDesignScreen::pagesOf(bool back, invoice::PolicyBlockCache* blocks) const {
  if (!form_) return {};
  invoice::InvoiceAssets assets;
  assets.settings = previewSettings(*form_, back);
  assets.images = images_;
  // Read once, so the sample invoice and the pages around it agree on the time.
  const Instant now = Instant::nowUtc();
  doc::Elements built = invoice::invoicePages(assets, invoice::sampleInvoice(now), now, t(this), blocks);
  if (back && !built.empty()) {
    doc::Elements last;
    last.push_back(std::move(built.back()));
    return last;
  }
  return built;
}

void InvoiceDesignScreen::rebuildPreview() {
  // Cleared before the early return: if the column is hidden the request is dropped, and a flag
  // left standing would block later ones. eventFilter() asks again when the column appears.
  previewDue_ = false;
  if (!form_ || previewScroll_->isHidden()) return;
  doc::Elements built = pagesOf(backShown(), &policyBlocks_);
  // The first page stands for the front; for the back the list holds a single page. With no pages
  // the preview gets nullptr and shows a blank sheet.
  preview_->setPage(built.empty() ? nullptr : std::move(built.front()));
}

void InvoiceDesignScreen::refreshImages() {
  if (!form_) return;
  const QString key = invoiceImageKey(*form_);
  // refresh() and set() run at each edit, but pictures have to be fetched only when the set of
  // images differs. The new key is stored before the load starts, so further edits do not start
  // the same load again.
  if (key == imageKey_) return;
  imageKey_ = key;
  runDetached(loadImages(key, *form_));
}

// The key and the settings are taken by value, because form_ may change and the caller's reference
// may end while this is suspended.
QCoro::Task<> InvoiceDesignScreen::loadImages(QString key, InvoiceSettingsDto settings) {
  QPointer<InvoiceDesignScreen> self(this);
  ProviderContainer& container = container_;
  const invoice::InvoiceAssets assets = co_await invoice::loadInvoiceAssets(container, std::move(settings));
  // A later set of images wins over this one.
  if (!self || self->imageKey_ != key) co_return;
  images_ = assets.images;
  // The thumbnails and the preview were drawn without the new pictures, so both are drawn again.
  // Until this point the earlier images_ stay in use.
  refresh();
}

void InvoiceDesignScreen::discard() {
  // Goes back to the record last loaded, including texts and images. Before the first record there
  // is nothing to go back to.
  if (saved_) load(*saved_);
}

// Lets the user pick up to limit files and uploads them one after another. The result holds what
// was stored, which may be fewer than picked or none; callers have to check that as well as
// whether the screen still exists.
QCoro::Task<std::vector<InvoiceImageDto>> InvoiceDesignScreen::upload(QString slot, int limit) {
  QPointer<InvoiceDesignScreen> self(this);
  std::vector<InvoiceImageDto> stored;
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr || limit <= 0) co_return stored;
  const std::vector<media::PickedFile> picked = co_await media::MediaUploader::pick(*dialogs, limit);
  if (picked.empty() || !self) co_return stored;
  // Marked busy only after the choice, so a cancelled file dialog has nothing to undo.
  busy_.insert(slot);
  refresh();
  const std::shared_ptr<media::MediaUploader> uploader = container_.read(media::mediaUploaderProvider);
  std::exception_ptr failure;
  for (const media::PickedFile& file : picked) {
    try {
      auto item = std::make_shared<media::PendingUpload>(file);
      const api::MediaDto medium = co_await uploader->upload(item, QStringLiteral("branding"), true);
      // An answer without an address is left out, as the invoice could not show such a picture.
      if (medium.url && !medium.url->isEmpty()) stored.push_back({medium.id, *medium.url});
    } catch (...) {
      // The batch stops here; what was stored before stays.
      failure = std::current_exception();
      break;
    }
    // The screen may have been closed during the upload. The next round and the lines below use
    // its members, so the loop ends here with what has been stored so far.
    if (!self) co_return stored;
  }
  if (!self) co_return stored;
  if (failure) showProblem(this, failure);
  // Reached after a failure as well as after success, since the catch block only leaves the loop;
  // otherwise the slot's button would stay disabled.
  busy_.erase(slot);
  refresh();
  co_return stored;
}

QCoro::Task<> InvoiceDesignScreen::uploadWatermark() {
  QPointer<InvoiceDesignScreen> self(this);
  // The conditions are tested again here although the button is disabled without them, because the
  // click and the last refresh() are separate moments.
  if (!editable() || !mayUpload_ || busy_.count(QStringLiteral("watermark"))) co_return;
  const std::vector<InvoiceImageDto> images = co_await upload(QStringLiteral("watermark"), 1);
  // An empty list means the choice was cancelled or the upload failed; the current watermark then
  // stays.
  if (!self || images.empty() || !form_) co_return;
  InvoiceSettingsDto next = *form_;
  next.watermarkImage = images.front();
  set(next);
}

QCoro::Task<> InvoiceDesignScreen::uploadLogos() {
  QPointer<InvoiceDesignScreen> self(this);
  // form_ is needed before the upload too, unlike for the other two pictures, because the number
  // of files allowed depends on the logos already in it.
  if (!editable() || !mayUpload_ || busy_.count(QStringLiteral("brands")) || !form_) co_return;
  const std::vector<InvoiceImageDto> images =
      co_await upload(QStringLiteral("brands"), logoUploadLimit(form_->brandLogos));
  if (!self || images.empty() || !form_) co_return;
  // Added after the logos as they are now, not as they were at the press.
  InvoiceSettingsDto next = *form_;
  next.brandLogos = logosAdded(next.brandLogos, images);
  set(next);
}

QCoro::Task<> InvoiceDesignScreen::uploadSignature() {
  QPointer<InvoiceDesignScreen> self(this);
  if (!editable() || !mayUpload_ || busy_.count(QStringLiteral("signature"))) co_return;
  const std::vector<InvoiceImageDto> images = co_await upload(QStringLiteral("signature"), 1);
  if (!self || images.empty() || !form_) co_return;
  // Copied after the upload, so edits made in the meantime are kept.
  InvoiceSettingsDto next = *form_;
  next.signature = images.front();
  set(next);
}

// Checks the body, takes a key, sends, settles the key and then loads the answer as the new
// record. After each suspension self is tested before a member is used, as the screen can be
// closed while the request runs.
QCoro::Task<> InvoiceDesignScreen::save() {
  QPointer<InvoiceDesignScreen> self(this);
  if (!form_ || !mayEdit_) co_return;
  const Json body = bodyOf_(*form_);
  // Tested before a key is taken, so a body that fails the check does not leave a write pending
  // and the inputs locked.
  if (!invoiceBodyReads(body)) {
    showProblem(this, ApiProblem::unknownProblem());
    co_return;
  }
  // The cache the answer goes to is the one of the shop this save was sent for.
  std::optional<QString> shop;
  try {
    // Reading the shop can throw; the save then goes on with shop left empty.
    shop = container_.read(activeShopIdProvider);
  } catch (...) {
  }
  // Taken as a local reference because it is used again after the request, when this may no longer
  // exist.
  ProviderContainer& container = container_;
  const std::shared_ptr<api::AppClient> client = container.read(apiProvider);
  const KeyedWrite write = invoiceDesignWrite(client);
  // While an earlier attempt's outcome is unknown the same bytes go again under the same key.
  const KeyedRequest request = saveKey_.take({"PATCH", QString::fromLatin1(kInvoiceSettingsPath), writeBody(body)});
  const QString key = saveKey_.value();
  // The key has just been taken, so editable() has to be evaluated again for the controls to
  // follow.
  if (self) refresh();
  const KeyedAttempt attempt = co_await sendAttempt(write, request, key);
  if (self) self->saveKey_.settle(attempt.outcome);
  std::optional<InvoiceSettingsDto> answer;
  if (attempt.record) {
    try {
      // An answer that cannot be read as settings leaves answer empty and is handled below like a
      // failed request.
      answer = InvoiceSettingsDto::fromJson(*attempt.record);
    } catch (...) {
    }
  }
  if (!answer) {
    if (self) {
      refresh();
      // When the attempt brought a record that could not be read there may be no problem to show,
      // so the unknown one stands in.
      showProblem(this, attempt.outcome.problem.value_or(ApiProblem::unknownProblem()));
    }
    co_return;
  }
  // Comes before the test of self on purpose: a save that succeeded reaches the shared settings
  // even if the screen was closed in the meantime.
  co_await invoice::invoiceSettings(container, false, *answer, shop);
  if (!self) co_return;
  // Set before load(), so that when the provider hands over this same record followRecord() finds
  // it equal and does not load it a second time.
  handed_ = *answer;
  load(*answer);
  showToast(this, t(this)("desk.invoice.saved"), ToastTone::good);
}

QCoro::Task<> InvoiceDesignScreen::testPrint() {
  QPointer<InvoiceDesignScreen> self(this);
  if (!form_) co_return;
  // Prints the front as it is being edited, unsaved changes included, whichever side the preview
  // shows. The pages are built before the first suspension, so later edits do not reach this
  // print.
  doc::Elements front = pages(false);
  try {
    co_await printPages(container_, std::move(front), QStringLiteral("Test invoice"), true);
  } catch (...) {
    if (self) showProblem(this, std::current_exception());
  }
}

bool InvoiceDesignScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) {
    // The preview stands beside the panels only where the form has 1100 px.
    const bool wide = content_->width() >= kPreviewFrom;
    // True exactly when the column is in the wrong state: wide but hidden, or narrow but shown. At
    // 1100 px it appears and at 1099 it goes; other resizes change nothing.
    if (wide == previewScroll_->isHidden()) {
      previewScroll_->setVisible(wide);
      // Rebuilds were skipped while the column was hidden, so its page may be out of date.
      if (wide) schedulePreview();
    }
  }
  // The event is observed and passed on, so content_ still lays itself out.
  return Live<QWidget>::eventFilter(watched, event);
}

// Sets the titles, labels and icons, which depend on language and theme and not on the record. The
// constructor calls it before a record is there, so nothing in it may use form_; the texts that do
// depend on the record are left to refresh() at the end.
void InvoiceDesignScreen::render() {
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  frame_->setTitle(s("desk.invoice.title"));
  frame_->setSubtitle(s("desk.invoice.subtitle"));
  refresh_->setToolTip(s("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, c.inkMuted));
  readOnly_->setText(s("desk.invoice.readOnly"));

  layoutPanel_->setTitle(s("desk.invoice.paper"));
  paperHint_->setText(s("desk.invoice.paperHint"));
  for (std::size_t i = 0; i < layoutRows_.size(); ++i) {
    // The key ends in the layout's JSON value and not in its C++ name, so the translations have to
    // be listed under the JSON values.
    const QString key = QStringLiteral("desk.invoice.layout.") + jsonText(Layout(kLayouts[i]).toJson());
    layoutRows_[i]->setText(buttonLabel(s(key)));
    layoutDescs_[i]->setText(s(key + QStringLiteral(".desc")));
  }

  letterhead_->setTitle(s("desk.invoice.letterhead"));
  letterheadHint_->setText(s("desk.invoice.letterheadHint"));
  // inputs_ holds rows and text areas under one base type. One of the two casts fits and the other
  // gives nullptr, so the caller need not know which kind a field has.
  const auto label = [this](InvoiceField which, const QString& text) {
    if (auto* row = qobject_cast<FormRow*>(inputs_[std::size_t(which)])) row->setLabel(text);
    if (auto* area = qobject_cast<FormTextArea*>(inputs_[std::size_t(which)])) area->setLabel(text);
  };
  label(InvoiceField::tagline, s("desk.invoice.tagline"));
  label(InvoiceField::email, s("desk.invoice.email"));
  label(InvoiceField::website, s("desk.invoice.website"));
  label(InvoiceField::fax, s("desk.invoice.fax"));
  label(InvoiceField::accent, s("desk.invoice.accent"));
  // The cast is used unchecked, which holds because accent is made by field() as a FormRow; the
  // footer hint below relies on the same.
  qobject_cast<FormRow*>(inputs_[std::size_t(InvoiceField::accent)])->setHint(s("desk.invoice.accentHint"));
  watermark_->setTitle(s("desk.invoice.watermark"));
  watermark_->setHint(s("desk.invoice.watermarkHint"));
  chooseWatermark_->setText(buttonLabel(s("desk.invoice.chooseWatermark")));
  chooseWatermark_->setIcon(glyphIcon(Glyph::download, c.brandInk, 18));
  useLogo_->setText(buttonLabel(s("desk.invoice.useLogo")));
  label(InvoiceField::footer, s("desk.invoice.footer"));
  qobject_cast<FormRow*>(inputs_[std::size_t(InvoiceField::footer)])->setHint(s("desk.invoice.footerHint"));
  brandsLabel_->setText(s("desk.invoice.brands"));
  addLogos_->setText(buttonLabel(s("desk.invoice.addLogos")));
  addLogos_->setIcon(glyphIcon(Glyph::noteAdd, c.brandInk, 18));
  brandsHint_->setText(s("desk.invoice.brandsHint"));

  margins_->setTitle(s("desk.invoice.margins"));
  marginsHint_->setText(s("desk.invoice.marginsHint"));
  const QString mm = s("desk.invoice.mm");
  label(InvoiceField::top, s("desk.invoice.top") + QStringLiteral(" (") + mm + u')');
  label(InvoiceField::bottom, s("desk.invoice.bottom") + QStringLiteral(" (") + mm + u')');
  label(InvoiceField::left, s("desk.invoice.left") + QStringLiteral(" (") + mm + u')');
  label(InvoiceField::right, s("desk.invoice.right") + QStringLiteral(" (") + mm + u')');
  testPrint_->setText(buttonLabel(s("desk.invoice.testPrint")));
  testPrint_->setIcon(glyphIcon(Glyph::printer, c.brandInk, 18));
  testPrintHint_->setText(s("desk.invoice.testPrintHint"));

  onInvoice_->setTitle(s("desk.invoice.onInvoice"));
  words_->setTitle(s("desk.invoice.words"));
  words_->setHint(s("desk.invoice.wordsHint"));
  dueBox_->setTitle(s("desk.invoice.dueBox"));
  dueBox_->setHint(s("desk.invoice.dueBoxHint"));
  signatures_->setTitle(s("desk.invoice.signatures"));
  label(InvoiceField::receiver, s("desk.invoice.receiverLabel"));
  input(InvoiceField::receiver)->setPlaceholderText(s("desk.invoice.receiverPlaceholder"));
  label(InvoiceField::signatory, s("desk.invoice.signatoryLabel"));
  input(InvoiceField::signatory)->setPlaceholderText(s("desk.invoice.signatoryPlaceholder"));
  signatureButton_->setIcon(glyphIcon(Glyph::noteEdit, c.brandInk, 18));
  removeSignature_->setText(buttonLabel(s("desk.invoice.removeSignature")));
  useFor_->setText(s("desk.invoice.useFor"));
  applyPos_->setTitle(s("desk.invoice.applyPos"));
  applyOnline_->setTitle(s("desk.invoice.applyOnline"));

  policy_->setTitle(s("desk.invoice.policy"));
  policyHint_->setText(s("desk.invoice.policyHint"));
  starterEn_->setText(buttonLabel(s("desk.invoice.starterEn")));
  starterBn_->setText(buttonLabel(s("desk.invoice.starterBn")));
  starterWarn_->setText(s("desk.invoice.starterWarn"));
  label(InvoiceField::policyTitle, s("desk.invoice.policyTitle"));
  input(InvoiceField::policyTitle)->setPlaceholderText(s("desk.invoice.policyTitlePlaceholder"));
  label(InvoiceField::policy, s("desk.invoice.policyText"));
  policySyntax_->setText(s("desk.invoice.policySyntax"));
  printPolicy_->setTitle(s("desk.invoice.printPolicy"));
  placementLabel_->setText(s("desk.invoice.placement"));
  for (std::size_t i = 0; i < placementRows_.size(); ++i) {
    // Built from the JSON value in the same way as the layout keys.
    const QString key = QStringLiteral("desk.invoice.place.") + jsonText(Placement(kPlacements[i]).toJson());
    placementRows_[i]->setText(buttonLabel(s(key)));
    placementDescs_[i]->setText(s(key + QStringLiteral(".desc")));
  }
  label(InvoiceField::thermal, s("desk.invoice.thermal"));
  thermalHint_->setText(s("desk.invoice.thermalHint"));
  previewPanel_->setTitle(s("desk.invoice.preview"));
  refresh();
}

}  // namespace ivrelt::settings

#include "moc_invoice_design_screen.cpp"
