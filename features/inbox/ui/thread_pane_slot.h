#pragma once
// The right-hand side of the inbox for one open thread, made anew for every thread id.
#include <QString>
#include <QWidget>

#include <functional>

namespace ivrelt {

class ProviderContainer;

// `go` replaces the current location (a customer, an order, the phone order of the chat).
QWidget* makeThreadPane(ProviderContainer& container, const QString& threadId, std::function<void(const QString&)> go,
                        QWidget* parent);

}  // namespace ivrelt
