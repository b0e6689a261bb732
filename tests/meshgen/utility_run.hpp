// A mesh utility run in process: the deck read and the utility run as the
// driver does, keyboard lines after the deck choice.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "tests/support/fixture.hpp"

namespace meshgen_test {

class UtilityRun : public testing_support::RunFixture {
 protected:
  // The exit status of the run.
  int run(const std::string& deck, const std::string& keys = "") {
    using namespace tharsil;
    write_file("deck.thr", deck);
    keyboard("1\n" + keys);
    try {
      READ_DECK();
      EXPECT_EQ(C.IMESHG, 1);
      Adrcvt();
      int64_t starts[20] = {};
      for (std::size_t k = 0; k < 20; ++k) starts[k] = IADR.at(k);
      MESH_UTIL(starts);
    } catch (const rt::Stop& s) {
      return s.status;
    }
    return 0;
  }
};

}  // namespace meshgen_test
