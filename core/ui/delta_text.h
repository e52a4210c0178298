#pragma once
// The change against the previous period under a figure: a trend icon and "+25% vs previous
// period", rising in good and falling in bad. Without a change it takes no space.
#include <QString>
#include <QWidget>

#include <optional>

#include "core/ui/live.h"
#include "l10n/strings.h"

class QLabel;

namespace ivrelt {

class ElidedLabel;

struct DeltaContent {
  bool rising = true;  // 0 counts as rising
  QString text;

  friend bool operator==(const DeltaContent&, const DeltaContent&) = default;
};

// None without a change (or a change that is not finite); the magnitude shows as a whole percentage, a fall with
// U+2212.
std::optional<DeltaContent> deltaContent(const PosStrings& strings, std::optional<double> change);

class DeltaText : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit DeltaText(std::optional<double> change, QWidget* parent = nullptr);

  const std::optional<DeltaContent>& content() const { return content_; }
  void setChange(std::optional<double> change);

 protected:
  void render() override;

 private:
  std::optional<double> change_;
  std::optional<DeltaContent> content_;
  QLabel* icon_ = nullptr;
  ElidedLabel* text_ = nullptr;
};

}  // namespace ivrelt
