// The plate of the heat and user benchmarks: the square grid with the field
// coefficient records of its four-node squares in memory, the node values and
// flags of the run, and the frontal system and heat element arrays over them.
#pragma once
#include <cstdint>
#include <vector>

#include "bench/square_grid.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/heat/heat_element.hpp"
#include "solver/frontal/frontal.hpp"

namespace bench_grid {

struct HeatPlate : SquareGrid {
  std::vector<int32_t> fixed, face_none;
  std::vector<double> yavg, store, node_val, face_val;
  tharsil::FrontArrays front;

  explicit HeatPlate(int n) : SquareGrid(n) {}

  // The records of every element, with the run's control values set.
  void build_store() {
    using namespace tharsil;
    C.MEMTOL = int64_t{C.NEM} * shprec_length(4);
    C.NTOL = shprec_length(4);
    yavg.assign(static_cast<std::size_t>(C.NEM), 0.0);
    store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
    BUILD_STORE(StoreFamily::Field, geometry());
  }
  tharsil::StoreArrays geometry() {
    return tharsil::StoreArrays{coords, node_list, elem_table,
                                yavg,   store,     tharsil::element_use(tharsil::C)};
  }
  tharsil::FrontSystem system() { return {geometry(), node_dof, node_last, eq_sol, front}; }
  tharsil::HeatElementArrays element_arrays(bool user) const {
    return {tharsil::FaceInputs{{face_none, face_none, face_none}, face_val, node_list, coords},
            node_val,
            fixed,
            {},
            {},
            user};
  }
};

}  // namespace bench_grid
