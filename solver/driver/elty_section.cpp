// Element-type section: the element kinds the element section will use.  Keeps
// the largest node count in MAXNPE and checks the last family against the
// space dimension.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"

namespace tharsil {

namespace {

struct KindNodes {
  int kind, nodes, reduced;
};

// Family 1: line elements.
constexpr KindNodes kLines[] = {{1, 2, 2}, {2, 3, 2}, {3, 4, 2}};
// Families 2 and 3: quadrilaterals (1-4) and triangles (5-7, 10-12).
constexpr KindNodes kPlane[] = {{1, 4, 4}, {2, 8, 4}, {3, 9, 4},  {4, 5, 4},  {5, 3, 3},
                                {6, 6, 3}, {7, 7, 3}, {10, 3, 3}, {11, 6, 3}, {12, 7, 3}};
// Family 4: hexahedra (1-3), prisms (4-6, 10-12), tetrahedra (7-8, 20-21),
// pyramids (9, 30-31).
constexpr KindNodes kSolid[] = {{1, 8, 8},  {2, 20, 8},  {3, 27, 8},  {4, 6, 6},
                                {5, 15, 6}, {6, 18, 6},  {7, 4, 4},   {8, 10, 4},
                                {9, 5, 5},  {10, 6, 6},  {11, 15, 6}, {12, 18, 6},
                                {20, 4, 4}, {21, 10, 4}, {30, 5, 5},  {31, 13, 5}};

// Node count of a family and kind; 0 when the pair is not known.
template <std::size_t N>
int32_t lookup(const KindNodes (&table)[N], int32_t kind, bool reduced) {
  for (const auto& e : table)
    if (e.kind == kind) return reduced ? e.reduced : e.nodes;
  return 0;
}

int32_t node_count(int32_t family, int32_t kind, bool reduced) {
  switch (family) {
    case 1:
      return lookup(kLines, kind, reduced);
    case 2:
    case 3:
      return lookup(kPlane, kind, reduced);
    case 4:
      return lookup(kSolid, kind, reduced);
    default:
      return 0;
  }
}

// The last family does not fit IDIM: ask whether the run should take the
// family's dimension; any other answer ends the run.
void ask_dimension(int32_t family, int32_t wanted) {
  static const rt::Format to3d(
      "(/,/,'The element type, NKTP = ',I2,' is for 3D elements',/,/,'While dime = ',I1,' is for 2D flow')");
  static const rt::Format to2d(
      "(/,/,'The element type, NKTP = ',I2,' is for 2D elements',/,/,'While dime = ',I1,' is for 3D flow')");
  static const rt::Format ask3(
      "(/,/,'If you are solving 3D problems, Please enter 3',/,/,'Or ',/,/,'Hit the return key to stop the prohram')");
  static const rt::Format ask2(
      "(/,/,'If you are solving 2D problems, Please enter 2',/,/,'Or ',/,/,'Hit the return key to stop the prohram')");
  static const rt::Format i2("(I2)");

  rt::write_list(U.IOUT, {"Wrong dimension or element type !"});
  rt::write_list(U.ILOG, {"Wrong dimension or element type !"});
  rt::say(wanted == 3 ? to3d : to2d, {family, C.IDIM});
  rt::say(wanted == 3 ? ask3 : ask2, std::span<const rt::Item>{});

  const std::string answer = rt::keyboard_line("the answer to the element dimension question");
  int32_t k = 0;
  if (!rt::read_text(answer.substr(0, std::min<std::size_t>(answer.size(), 2)), i2, {k}).ok())
    rt::fatal({"Element-type section: the answer \"" + trim_right(answer) + "\" is not a number."});
  if (k != wanted) rt::stop(1);
  C.IDIM = wanted;
}

}  // namespace

void ELTY_SECT(std::string& card) {
  C.MAXNPE = 2;
  int32_t family = 0;
  const bool reduced = C.is_compressible() || C.is_explicit_incompressible();
  while (next_body_line(card)) {
    echo_card(card);
    const std::string line = card;
    int ni = 0, nr = 0, nw = 0;
    ITEG(card, ni, nr, nw);
    if (ni < 3)
      rt::fatal({"Element-type section: a line needs three integers (group, element family, kind):",
                 trim_right(line)});
    family = ITEG_ITEMS.IITEM[2];
    const int32_t n = node_count(family, ITEG_ITEMS.IITEM[3], reduced);
    if (n > 0) C.NPE = n;

    if (C.is_incompressible() && C.MONO == Method::mix) {
      const int32_t e = C.NPE;
      if ((C.IDIM == 2 && (e == 3 || e == 4)) ||
          (C.IDIM == 3 && (e == 4 || e == 5 || e == 6 || e == 8)))
        C.MONO = Method::pen;
    }
    if (C.NPE >= C.MAXNPE) C.MAXNPE = C.NPE;
  }

  rt::write_list(U.IOUT, std::span<const rt::Item>{});
  rt::write_list(U.ILOG, std::span<const rt::Item>{});
  if (family == 4 && C.IDIM == 2)
    ask_dimension(family, 3);
  else if ((family == 2 || family == 3) && C.IDIM == 3)
    ask_dimension(family, 2);
}

}  // namespace tharsil
