#pragma once
// The demo shop's notifications: read and unread over every severity, their links, and the
// member's muted topics, each write followed by a live "notifications" event.
namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

void scriptNotifications(test::FakeService& service);

}  // namespace ivrelt::demo
