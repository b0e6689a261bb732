// The benchmark mesh of the frontal and heat programs: nx x ny four-node
// squares (n x n of the unit plate), elements and nodes numbered row by row,
// with fresh globals, the screen and log in memory and an empty work array.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal/frontal.hpp"

namespace bench_grid {

struct SquareGrid {
  std::vector<int32_t> elem_table, node_list;  // ELEM_TABLE (five blocks), NODE_LIST
  std::vector<double> coords;                  // x, y per node
  std::vector<int32_t> node_dof, node_last;    // the unknown table and last elements
  std::vector<double> eq_sol;

  explicit SquareGrid(int n) : SquareGrid(n, n) {}
  SquareGrid(int nx, int ny) {
    using tharsil::C;
    rt::units::reset();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    rt::reset_run_state();
    const int a = nx + 1, nem = nx * ny, inode = a * (ny + 1);
    C.NEM = nem;
    C.NEM2 = 2 * nem;
    C.NEM3 = 3 * nem;
    C.NEM4 = 4 * nem;
    C.INODE = inode;
    C.IDEF = C.KMIDEF = 1;
    C.ITYPE = tharsil::Problem::heat;
    elem_table.assign(5 * static_cast<std::size_t>(nem), 0);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int e = j * nx + i;
        elem_table[static_cast<std::size_t>(e)] = 4;
        elem_table[static_cast<std::size_t>(2 * nem + e)] = static_cast<int32_t>(node_list.size());
        elem_table[static_cast<std::size_t>(4 * nem + e)] = 1;
        const int32_t c = 1 + i + a * j;
        for (int32_t v : {c, c + 1, c + 1 + a, c + a}) node_list.push_back(v);
      }
    C.NCONN = static_cast<int32_t>(node_list.size());
    for (int k = 0; k < inode; ++k) {
      coords.push_back(double(k % a) / ny);
      coords.push_back(double(k / a) / ny);
    }
  }

  // The frontal solver's preparation from the start values v and flags f
  // (`per_node` unknowns at every node, node-major).
  tharsil::FrontArrays prepare(std::span<const double> v, std::span<const int32_t> f,
                               int32_t per_node = 1,
                               tharsil::FrontFamily family = tharsil::FrontFamily::Heat) {
    using namespace tharsil;
    const std::size_t inode = static_cast<std::size_t>(C.INODE);
    node_dof.assign(2 * inode, per_node);
    for (std::size_t k = 0; k < inode; ++k)
      node_dof[inode + k] = static_cast<int32_t>(k + 1) * per_node;
    FR = FrontFigures{};
    FR.NTDOF = C.INODE * per_node;
    FR.MAXDEF = per_node;
    node_last.assign(inode, 0);
    C.LOFRNT = 1;
    C.NLAST = 1;
    eq_sol.assign(inode * static_cast<std::size_t>(per_node), 0.0);
    return front_prepare(family, elem_table, node_list, node_last, node_dof, v, f, eq_sol);
  }
};

}  // namespace bench_grid
