#pragma once
// A QR code of a text, drawn black on white with a margin.
#include <QString>
#include <QWidget>

#include <vector>

namespace ivrelt {

// The modules of the code, row by row (true for dark); empty when the text cannot be encoded.
std::vector<std::vector<bool>> qrModules(const QString& text);

class QrCodeView : public QWidget {
  Q_OBJECT

 public:
  QrCodeView(QString text, int size, int margin, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  void setText(const QString& text);
  void setOpacity(qreal opacity);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  std::vector<std::vector<bool>> modules_;
  int margin_;
  qreal opacity_ = 1.0;
};

}  // namespace ivrelt
