#pragma once
// The demo shop's chat inbox: sixty threads over every view with their counters, assignees,
// details and messages over three pages, and saved replies; a reply is followed by a live
// "threads" event.
namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

void scriptInbox(test::FakeService& service);

}  // namespace ivrelt::demo
