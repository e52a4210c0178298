#pragma once
// The failure of reading an API model from JSON.
#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

#include "core/api/json.h"

namespace ivrelt::api {

// Names the model and the key that failed and why; holds the JSON object being read.
// Its text (what()) never includes JSON values: they may carry tokens and codes.
class ModelReadError : public std::exception {
 public:
  ModelReadError(QString model, QString key, QString cause, Json json = {})
      : model_(std::move(model)), key_(std::move(key)), cause_(std::move(cause)), json_(std::move(json)) {
    QString text = QStringLiteral("ModelReadError(") + model_;
    if (!key_.isEmpty()) text += QLatin1Char('.') + key_;
    text += QStringLiteral(": ") + cause_ + QLatin1Char(')');
    what_ = text.toUtf8();
  }

  const QString& model() const { return model_; }
  // Empty when the value as a whole had the wrong JSON type.
  const QString& key() const { return key_; }
  const QString& cause() const { return cause_; }
  // The JSON object (or value) whose reading failed.
  const Json& json() const { return json_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString model_;
  QString key_;
  QString cause_;
  Json json_;
  QByteArray what_;
};

}  // namespace ivrelt::api
