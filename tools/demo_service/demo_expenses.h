#pragma once
// Corner Store's expenses of this month and the last in three categories (one switched off),
// the period's page with its total, and the expense and category writes.
namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

void scriptExpenses(test::FakeService& service);

}  // namespace ivrelt::demo
