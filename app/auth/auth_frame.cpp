#include "app/auth/auth_frame.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QResource>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/device_settings.h"
#include "core/platform/secure_storage.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/png_pixels.h"
#include "core/ui/screen_elements.h"
#include "l10n/strings.h"

static void initBrandResources() { Q_INIT_RESOURCE(brand); }

namespace ivrelt {

void ensureBrandResources() {
  static const bool done = (initBrandResources(), true);
  (void)done;
}

QPixmap brandMark(int size) {
  ensureBrandResources();
  const qreal ratio = 2.0;
  const QSize box = QSize(size, size) * ratio;
  const QString path = QStringLiteral(":/assets/brand/mark.png");
  // Read by our own reader: the first page need not wait for Qt's image plugins to be listed.
  QImage image = readPlainPng(QResource(path).uncompressedData());
  if (image.isNull()) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    image = reader.read();
  }
  if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QSize scaled = image.size().scaled(box, Qt::KeepAspectRatio);
    if (scaled != image.size()) image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QPixmap out = QPixmap::fromImage(std::move(image));
  out.setDevicePixelRatio(ratio);
  return out;
}

QLabel* authText(const QString& text, TextStyle TextTheme::*style, QColor AppColors::*ink) {
  auto* label = new WrappedLabel(text);
  setTextStyle(label, style);
  if (ink != nullptr) setInk(label, ink);
  return label;
}

QPushButton* authButton(const QString& text, UiRole role) {
  auto* button = new QPushButton(buttonLabel(text));
  setUiRole(button, role);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

LabelledField labelledField(const QString& label) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* caption = authText(label, &TextTheme::labelLarge);
  auto* field = new QLineEdit;
  auto* error = authText(QString(), &TextTheme::bodySmall, &AppColors::bad);
  error->setObjectName(QStringLiteral("fieldError"));
  error->hide();
  layout->addWidget(caption);
  layout->addWidget(field);
  layout->addWidget(error);
  return {box, caption, field, error};
}

DigitsValidator::DigitsValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}

QValidator::State DigitsValidator::validate(QString& input, int&) const {
  if (input.size() > max_) return Invalid;
  for (const QChar c : input) {
    if (c < u'0' || c > u'9') return Invalid;
  }
  return Acceptable;
}

void digitsOnly(QLineEdit* field, int max) {
  field->setValidator(new DigitsValidator(max, field));
  field->setMaxLength(max);
  field->setInputMethodHints(Qt::ImhDigitsOnly);
}

void syncText(QLineEdit* field, const QString& text) {
  if (field->text() != text) field->setText(text);
}

void setLine(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value() && !text->isEmpty());
}

AuthFrame::AuthFrame(QWidget* child, ProviderContainer& container, int width, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("authFrame"));
  // Built from the outside in: a widget that joins a parent is restyled with everything under it
  // (against the whole style sheet), so each part joins while it is still empty.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(12, 12, 12, 0);
  top->addStretch(1);
  layout->addLayout(top);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  layout->addWidget(scroll, 1);
  auto* page = new QWidget;
  scroll->setWidget(page);
  // The window's own background shows through: filling the viewport and the page again would
  // paint the whole window three times over in its first frame.
  scroll->viewport()->setAutoFillBackground(false);
  page->setAutoFillBackground(false);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(24, 48, 24, 24);
  auto* column = new QWidget(page);
  column->setObjectName(QStringLiteral("authColumn"));
  column->setMaximumWidth(width);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Centred between stretches that take only what the column leaves: it keeps its width.
  auto* centred = new QHBoxLayout;
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addStretch(1);
  centred->addWidget(column, 1000);
  centred->addStretch(1);
  pageLayout->addStretch(1);
  pageLayout->addLayout(centred);
  pageLayout->addStretch(2);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(16);
  auto* mark = new QLabel(column);
  mark->setPixmap(brandMark(48));
  mark->setAlignment(Qt::AlignHCenter);
  columnLayout->addWidget(mark);
  columnLayout->addWidget(new Panel(child, PanelOptions{.padding = QMargins(28, 28, 28, 28)}, column));
  // The notes under the card are in the body's size, muted: every size and weight of text on the
  // first page is a font to load for each script before the window can draw.
  runOnly_ = authText(QString(), &TextTheme::bodyMedium, &AppColors::warn);
  runOnly_->setObjectName(QStringLiteral("runOnlyNotice"));
  runOnly_->setAlignment(Qt::AlignHCenter);
  columnLayout->addWidget(runOnly_);
  version_ = authText(QString(), &TextTheme::bodyMedium, &AppColors::inkMuted);
  version_->setObjectName(QStringLiteral("versionLine"));
  version_->setAlignment(Qt::AlignHCenter);
  columnLayout->addWidget(version_);

  language_ = new QToolButton(this);
  language_->setObjectName(QStringLiteral("languageButton"));
  language_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  language_->setAutoRaise(true);
  language_->setCursor(Qt::PointingHandCursor);
  connect(language_, &QToolButton::clicked, this,
          [this] { runDetached(container_.notifier(deviceSettingsProvider).toggleLocale()); });
  top->addWidget(language_);
  render();
}

void AuthFrame::render() {
  const PosStrings strings = t(this);
  language_->setText(strings.isBangla() ? QStringLiteral("English") : QStringLiteral("বাংলা"));
  const auto* storage = container_.read(platformServicesProvider)->get<platform::SecureStorage>();
  const bool runOnly = storage != nullptr && storage->keptForThisRunOnly();
  runOnly_->setText(strings(u"desk.signIn.runOnly"));
  runOnly_->setVisible(runOnly);
  version_->setText(strings(u"desk.version", {{QStringLiteral("version"), container_.read(appEnvProvider).version}}));
}

}  // namespace ivrelt

#include "moc_auth_frame.cpp"
