// The implicit incompressible layout keeps the rules every family's layout
// keeps: array starts on a double boundary, the three store modes and the
// stop when the work array is too small.
#include <gtest/gtest.h>

#include "solver/common/globals.hpp"
#include "solver/incompressible/implicit/inco.hpp"
#include "tests/support/layout_fixture.hpp"

namespace tharsil {
namespace {

class IncoLayout : public testing_support::LayoutFixture {};

TEST_F(IncoLayout, KeepsTheSharedRules) {
  C.ITYPE = Problem::incompressible;
  C.MONO = Method::mix;  // the implicit run (the explicit one reports after its own arrays)
  C.IDEF = C.KMIDEF = 3;  // u, v, p
  expect_common_layout({"inco", INCO_ADRS, nullptr, 22, 21});
}

}  // namespace
}  // namespace tharsil
