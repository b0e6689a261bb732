// Unknown counts of the penalty and mixed methods.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/incompressible/implicit/inco.hpp"

namespace tharsil {

namespace {

// Mixed-method node kinds by position: V velocity, P velocity and pressure,
// Q pressure alone.
struct KindRow {
  int32_t idim, n;
  std::string_view kinds;
};
constexpr KindRow kMixed[] = {
    {2, 4, "VVVQ"},
    {2, 5, "VVVVQ"},
    {2, 6, "PVPVPV"},
    {2, 8, "PVPVPVPV"},
    {2, 9, "PVPVPVPVV"},
    {3, 5, "VVVVQ"},
    {3, 6, "VVVVVQ"},
    {3, 7, "VVVVVVQ"},
    {3, 9, "VVVVVVVVQ"},
    {3, 10, "PVPVPVVVVP"},
    {3, 18, "PVPVVPVVVVVVPVPVPV"},
    {3, 20, "PVPVPVPVVVVVPVPVPVPV"},
    {3, 27, "PVPVVVPVPVVVVVVVVVPVPVVVPVP"},
};

}  // namespace

char mixed_node_kind(int32_t idim, int32_t n, int32_t k) {
  for (const KindRow& r : kMixed)
    if (r.idim == idim && r.n == n && k >= 1 && k <= n)
      return r.kinds[static_cast<std::size_t>(k - 1)];
  return 0;
}

// Kinds whose pressure nodes match the element library's pressure functions.
bool mixed_kind_taken(int32_t idim, int32_t n) {
  if (idim == 2) return n == 6 || n == 8 || n == 9;
  if (idim == 3) return n == 10 || n == 18 || n == 20 || n == 27;
  return false;
}

void DOF_INC(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
             std::span<int32_t> node_dof) {
  const int32_t nem = C.NEM, inode = C.INODE, idim = C.IDIM;
  const bool heat = C.ITYPE == Problem::inco_heat;
  const int32_t vel = heat ? idim + 1 : idim;  // V node
  int32_t most = 0;
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t n = elem_table[static_cast<std::size_t>(e - 1)];
    const int32_t s = elem_table[static_cast<std::size_t>(2 * nem + e - 1)];
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t m = node_list[static_cast<std::size_t>(s + k - 1)];
      int32_t c = vel;
      if (C.MONO == Method::mix) {
        const char kind = mixed_node_kind(idim, n, k);
        c = kind == 'P' ? vel + 1 : kind == 'Q' ? 1 : kind == 'V' ? vel : idim + 1;
      }
      node_dof[static_cast<std::size_t>(m - 1)] = c;
      most = std::max(most, c);
    }
  }
  int32_t total = 0;
  for (int32_t i = 0; i < inode; ++i) {
    total += node_dof[static_cast<std::size_t>(i)];
    node_dof[static_cast<std::size_t>(inode + i)] = total;
  }
  FR.NTDOF = total;
  FR.MAXDEF = most;
  static const rt::Format f("(1X,/,1X,' TOTAL  DEGREE OF FREEDOM, NTDOF = ',I8)");
  rt::say(f, {total});
}

}  // namespace tharsil
