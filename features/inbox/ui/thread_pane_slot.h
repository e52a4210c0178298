#pragma once
// The right-hand side of the inbox for one open thread, made anew for every thread id.
#include <QString>
#include <QWidget>

namespace ivrelt {

class ProviderContainer;

QWidget* makeThreadPane(ProviderContainer& container, const QString& threadId, QWidget* parent);

}  // namespace ivrelt
