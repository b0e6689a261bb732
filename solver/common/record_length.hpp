// Length of one element coefficient record SHPREC, in doubles.  The element
// section sizes the store with it (NTOL, MEMTOL), the coefficient-store
// builders write records of this length and the element read-back recomputes
// the record pointers with it, so all of them call this one function.
#pragma once
#include <cstdint>

#include "solver/common/globals.hpp"

namespace tharsil {

// n: the element's node count after the vertex reduction.  The layout
// behind each term: four n-vectors (4n), the element matrices (k n^2) and
// VOLUME plus, for compressible and one-dimensional records, one mean
// coordinate.
constexpr int32_t shprec_length(int32_t n, int32_t idim, int32_t itype, int32_t ivsco, int32_t mono,
                                int32_t iaxial, int32_t isimpl) {
  const int32_t n2 = n * n;
  if (idim == 1) return 5 * n2 + 4 * n + 2;
  const bool three_d = idim != 2;
  if (itype == 2) {
    int32_t len = three_d ? 4 * n + 1 : 4 * n + 2;
    if (ivsco == 0 && (mono == 3 || mono == 4)) len += (three_d ? 3 : 2) * n2;
    if (ivsco == 1) len += (three_d ? 9 : 5) * n2;
    // the extra matrix of axisymmetric planar runs and of the storage option
    if (isimpl >= 2 || (!three_d && iaxial == 1)) len += n2;
    return len;
  }
  const bool inco = itype == 1 || itype == 5;
  if (three_d) return (inco ? 16 : 9) * n2 + 4 * n + 1;
  if (iaxial == 1) return (inco ? 16 : 12) * n2 + 4 * n + 1;
  return (inco ? 9 : 5) * n2 + 4 * n + 1;
}

// The same with the run's control values.
inline int32_t shprec_length(int32_t n, const Control& c = C) {
  return shprec_length(n, c.IDIM, code(c.ITYPE), c.IVSCO, code(c.MONO), c.IAXIAL, c.ISIMPL);
}

}  // namespace tharsil
