// Restart file and node results of k-epsilon runs.
#include <array>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/meshbase/int_field.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"

namespace tharsil {

namespace {

const char* turbulent_titles(int32_t idim) {
  switch (idim) {
    case 1:
      return "       I       density    x-velocity      pressure"
             "   mach number   temperature             k             e"
             "         vist";
    case 2:
      return "       I       density    x-velocity    y-velocity"
             "      pressure   mach number   temperature             k"
             "             e         vist";
    default:
      return "       I       density    x-velocity    y-velocity"
             "    z-velocity      pressure   mach number   temperature"
             "             k             e         vist";
  }
}

}  // namespace

void RSTWR_TB(std::span<const double> U, std::span<const int32_t> node_num) {
  keps::require_turbulent_rows();
  RESTART_WR(U, node_num, C.KMIDEF);
}

// A laminar restart (IDEF values a node) starts a turbulent run as well as a
// turbulent one (KMIDEF); prescribed values stay as the deck gives them.
void RSTRD_TB(std::span<double> U, std::span<const int32_t> node_map,
              std::span<const int32_t> fixed) {
  rt::say(" ");
  rt::say(" Reading data from previous calculation");
  keps::require_turbulent_rows();
  const int32_t inode = C.INODE, idef = C.IDEF, km = C.KMIDEF;
  need_size(U, int64_t(inode) * km, "RSTRD_TB", "node solution");
  need_size(fixed, int64_t(inode) * km, "RSTRD_TB", "fixed-value flags");
  const auto counts = [&](const std::string& name, int32_t n, int32_t nv) {
    if (n != inode || (nv != idef && nv != km)) {
      bad_restart(name,
                  "holds " + std::to_string(n) + " nodes of " + std::to_string(nv) +
                      " values; this run has " + std::to_string(inode) + " nodes of " +
                      std::to_string(idef) + " flow values (" + std::to_string(km) +
                      " with k and epsilon).",
                  "It was not written for this mesh and problem.");
    }
    return nv;
  };
  const auto put = [&](const std::string& name, int32_t i, int32_t number, const double* v,
                       int32_t nv) {
    const int32_t at = number >= 1 && number <= int32_t(node_map.size())
                           ? node_map[static_cast<std::size_t>(number - 1)]
                           : 0;
    if (at < 1 || at > inode)
      bad_restart(name,
                  "holds node " + std::to_string(number) + " (record " + std::to_string(i + 1) +
                      "), which this mesh does not have.",
                  "It was not written for this mesh.");
    check_restart_record(name, number, v, nv, FlowRecord::compressible);
    double* row = U.data() + int64_t(at - 1) * km;
    const int32_t* held = fixed.data() + int64_t(at - 1) * km;
    for (int32_t k = 0; k < nv; ++k)
      if (held[k] == 0) row[k] = v[k];
  };
  read_restart_file(counts, put);
}

void NODRES_TB(std::span<const double> U, std::span<const int32_t> node_num) {
  static const rt::Format record("(A,1X,10(E13.7,1X))");
  keps::require_turbulent_rows();
  const int unit = tharsil::U.IRESU;
  const int32_t inode = C.INODE, idef = C.IDEF, km = C.KMIDEF, idim = C.IDIM;
  need_size(U, int64_t(inode) * km, "NODRES_TB", "node solution");
  need_size(node_num, inode, "NODRES_TB", "node number list");

  write_results_head(unit, idim + 7, turbulent_titles(idim));
  const double redn = C.Redn, refk = C.REFK, refe = C.REFE, cvis = C.CVIS;
  std::array<double, 10> v{};
  rt::Items items;
  for (int32_t i = 1; i <= inode; ++i) {
    const double* w = U.data() + int64_t(i - 1) * km;
    const double rho = w[0];
    const double k = w[idef] / rho * refk;
    const double e = w[idef + 1] / rho * refe;
    const double vist = e > keps::TINY_25 ? k * k * (rho * redn) * cvis / e : 0.0;
    const std::string label = int_field(node_num[static_cast<std::size_t>(i - 1)], 8);
    const int nv = gas_record_values(w, idim, true, v.data());
    items.clear();
    items.add(label);
    for (int q = 0; q < nv; ++q) items.add(v[static_cast<std::size_t>(q)]);
    items.add(k).add(e).add(vist);
    rt::write(unit, record, items.span());
  }
  rt::units::flush(unit);
  PLRES_COPY();
}

}  // namespace tharsil
