// Restart file and node results of k-epsilon runs, on hand-built node rows.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/restart.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

class TurbFiles : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    run(2, 3);
  }
  void run(int idim, int n) {
    rt::reset_run_state();
    set_card(2, "run");
    RESULT_NAMES();  // "data.run" in record 5, "pl.run" on IRESU, "pl.res"
    C.ITYPE = Problem::compressible;
    C.ITURB = 1;
    C.IDIM = C.NDIM1 = idim;
    C.IDEF = idim + 2;
    C.KMIDEF = C.IDEF + 2;
    C.INODE = n;
    C.NOMAX = 2 * n;
    C.GAM = 1.4;
    C.Redn = 1.2;
    C.Repr = 2.0;
    C.Reft = 300.0;
    C.Refu = 3.0;
    C.Refl = 0.5;
    C.CVIS = 0.09;
    C.REFK = C.Refu * C.Refu;
    C.REFE = C.REFK * C.Refu / C.Refl;
    U.assign(static_cast<std::size_t>((C.KMIDEF + 1) * n), 0.0);
    fixed.assign(static_cast<std::size_t>((C.KMIDEF + 1) * n), 0);
    numbers.clear();
    map.assign(static_cast<std::size_t>(C.NOMAX), 0);
    for (int i = 1; i <= n; ++i) {
      numbers.push_back(2 * i);  // input numbers 2, 4, 6, ...
      map[static_cast<std::size_t>(2 * i - 1)] = i;
      double* r = row(i);
      r[0] = 1.0 + 0.1 * i;
      for (int k = 1; k <= idim; ++k) r[k] = 0.3 * k * r[0] / 7.0;
      r[C.IDEF - 1] = 2.5 + i / 3.0;
      r[C.IDEF] = 1e-3 * i / 7.0;
      r[C.IDEF + 1] = 2e-3 * i / 11.0;
    }
  }
  double* row(int n) { return U.data() + (n - 1) * C.KMIDEF; }
  std::vector<std::string> file_lines(const std::string& name) {
    std::vector<std::string> out;
    std::istringstream in(read_file(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::vector<double> U;
  std::vector<int32_t> fixed, numbers, map;
};

TEST_F(TurbFiles, RestartValuesComeBackBitForBitThroughTheNodeMap) {
  const std::vector<double> written = U;
  RSTWR_TB(U, numbers);
  EXPECT_EQ(file_lines("data.run")[0], "           3  6");
  std::fill(U.begin(), U.end(), -7.0);
  RSTRD_TB(U, map, fixed);
  for (std::size_t k = 0; k < static_cast<std::size_t>(3 * C.KMIDEF); ++k)
    EXPECT_EQ(std::bit_cast<uint64_t>(U[k]), std::bit_cast<uint64_t>(written[k])) << k;
  const auto lines = screen_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(testing_support::rtrim(lines[lines.size() - 2]), "");
  EXPECT_EQ(lines.back(), " Reading data from previous calculation");
}

TEST_F(TurbFiles, ALaminarRestartKeepsKAndEpsilonAndHeldEntriesKeepTheirValues) {
  // The laminar run of the same mesh writes IDEF values per node.
  // (a state of positive density and pressure at every node)
  const auto value = [](int n, int k) { return 10.0 * n + k + (k == C.IDEF - 1 ? 100.0 : 0.0); };
  std::vector<double> laminar;
  for (int n = 1; n <= 3; ++n)
    for (int k = 0; k < C.IDEF; ++k) laminar.push_back(value(n, k));
  const int32_t km = C.KMIDEF;
  C.KMIDEF = C.IDEF;
  RESTART_WR(laminar, numbers);
  C.KMIDEF = km;
  EXPECT_EQ(file_lines("data.run")[0], "           3  4");
  const std::vector<double> before = U;
  fixed[static_cast<std::size_t>(km + 1)] = 1;  // node 2 holds its x-momentum
  RSTRD_TB(U, map, fixed);
  for (int n = 1; n <= 3; ++n) {
    for (int k = 0; k < C.IDEF; ++k) {
      const double want =
          (n == 2 && k == 1) ? before[static_cast<std::size_t>(km + 1)] : value(n, k);
      EXPECT_EQ(row(n)[k], want) << n << " " << k;
    }
    EXPECT_EQ(row(n)[C.IDEF], before[static_cast<std::size_t>((n - 1) * km + C.IDEF)]);
    EXPECT_EQ(row(n)[C.IDEF + 1], before[static_cast<std::size_t>((n - 1) * km + C.IDEF + 1)]);
  }
}

TEST_F(TurbFiles, RestartFilesThatDoNotFitStopTheRunNamingThem) {
  RSTWR_TB(U, numbers);
  const std::string good = read_file("data.run");
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  std::string foreign = good;
  foreign.replace(foreign.find("\n           4 ") + 1, 12, "           5");
  const std::string shortened = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
  std::string values = good;
  values.replace(0, 15, "           3  5");
  const Case cases[] = {
      {"missing", "", "cannot be opened"},
      {"a node the mesh lacks", foreign, "holds node 5 (record 3), which this mesh does not have."},
      {"short", shortened, "ends or cannot be read at the record of node 3 of 3"},
      {"other value count", values, "holds 3 nodes of 5 values"},
  };
  for (const Case& c : cases) {
    fresh();
    run(2, 3);
    if (!c.file.empty()) write_file("data.run", c.file);
    EXPECT_THROW(RSTRD_TB(U, map, fixed), rt::Stop) << c.what;
    EXPECT_NE(screen().find("The restart file \"data.run\""), std::string::npos) << c.what;
    EXPECT_NE(screen().find(c.message), std::string::npos) << c.what << "\n" << screen();
  }
}

TEST_F(TurbFiles, NodeResultsCarryKEpsilonAndEddyViscosityColumns) {
  struct Case {
    int idim;
    int nval;
    const char* tail;  // the end of the title line
  };
  for (const Case c : {Case{1, 8, "temperature             k             e         vist"},
                       Case{2, 9, "   temperature             k             e         vist"},
                       Case{3, 10, "temperature             k             e         vist"}}) {
    fresh();
    run(c.idim, 3);
    row(3)[C.IDEF + 1] = 1e-26;  // epsilon below the floor after scaling: no eddy viscosity
    row(3)[C.IDEF + 1] /= C.REFE;
    try {
      NODRES_TB(U, numbers);
      NODRES_TB(U, numbers);  // the second dump replaces the first
    } catch (...) {
      FAIL() << screen();
    }
    rt::units::flush(tharsil::U.IRESU);
    rt::units::flush(tharsil::U.NRESF);
    const auto lines = file_lines("pl.run");
    ASSERT_EQ(lines.size(), 4u + 3u) << c.idim;
    EXPECT_EQ(lines[0].substr(0, 17), "NODE RESULTS FILE");
    const std::string nv = std::to_string(c.nval);
    EXPECT_EQ(lines[1].substr(39, 8), std::string(8 - nv.size(), ' ') + nv) << c.idim;
    const std::string& title = lines[3];
    EXPECT_EQ(title.substr(title.size() - std::string(c.tail).size()), c.tail) << c.idim;
    for (int n = 1; n <= 3; ++n) {
      const std::string& l = lines[static_cast<std::size_t>(3 + n)];
      EXPECT_EQ(l.substr(0, 8), "       " + std::to_string(2 * n)) << c.idim;
      std::istringstream in(l.substr(8));
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      ASSERT_EQ(v.size(), static_cast<std::size_t>(c.nval)) << l;
      const double* r = row(n);
      const double rho = r[0];
      const double k = r[C.IDEF] / rho * C.REFK, e = r[C.IDEF + 1] / rho * C.REFE;
      EXPECT_NEAR(v[0], rho * C.Redn, 1e-6 * rho * C.Redn);
      EXPECT_NEAR(v[1], r[1] / rho * C.Refu, 1e-6);
      EXPECT_NEAR(v[static_cast<std::size_t>(c.nval - 3)], k, 1e-6 * k);
      EXPECT_NEAR(v[static_cast<std::size_t>(c.nval - 2)], e, 1e-6 * std::abs(e) + 1e-30);
      const double vist = n == 3 ? 0.0 : k * k * rho * C.Redn * C.CVIS / e;
      EXPECT_NEAR(v[static_cast<std::size_t>(c.nval - 1)], vist, 1e-6 * vist) << n;
    }
  }
  // Both dumps were gathered in "pl.res", ten values a node for 3D.
  int gathered = 0;
  for (const auto& l : file_lines("pl.res")) gathered += l.rfind("NODE RESULTS FILE", 0) == 0;
  EXPECT_EQ(gathered, 2);
}

}  // namespace
}  // namespace tharsil
