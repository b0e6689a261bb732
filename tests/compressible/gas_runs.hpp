// The runs the compressible kernel tests and benchmarks start from: the
// control values of a gas run after the deck is read, the k-epsilon model
// switched on with the deck reader's own constants, and conservative node
// states from primitive values.  No test framework: the benchmarks use it too.
#pragma once
#include <array>

#include "solver/common/globals.hpp"
#include "solver/common/keps_constants.hpp"

namespace tharsil::gas_test {

// The run as the compressible families see it after the deck is read.
inline void gas_run(int idim, int idef = 0) {
  C.ITYPE = Problem::compressible;
  C.IDIM = idim;
  C.NDIM1 = idim;
  C.IDEF = idef ? idef : idim + 2;
  C.KMIDEF = C.IDEF;
  C.GAM = sp(1.4f);
  C.CFL = sp(0.95f);
  C.ESION = sp(0.001f);
  C.LIMYEE = 0;
  C.MONO = Method::wav;
  C.Jwave = 3;
  C.Alpha = 1.0;
  C.DTEL = 1.0;
  C.DT = 0.01;
  C.VOLEL = 1.0;
  C.ITYPGE = 1;
  C.IAXIAL = 0;
  C.TC2 = sp(110.4f);
  C.Reft = 300.0;
  C.Refu = 1.0;
  C.Refl = 1.0;
  C.Redn = 1.0;
  C.VISC = 1.8126880206768785e-05;
  C.CP = C.GAM * 717.5;
  C.CONDUT = 0.0257;
  C.NART = 6;
  C.NPOWER = 1;
  C.DLOW = 0.0;
  C.DUPR = 1.0;
  C.MACF = 0;
  C.FMACH = sp(0.1f);
}

// The k-epsilon model on in the run set up so far: two more values per node,
// the property section's constants, production and sink on, and the
// reference scales of k and epsilon from Refu and Refl.
inline void turbulence_on() {
  C.ITURB = 1;
  C.KMIDEF = C.IDEF + 2;
  keps_constants();
  C.PRD1 = C.PRD2 = C.SINK = 1;
  keps_scales();
}

using St = std::array<double, MAXDEF>;

// Conservative state of density rho, velocity vel (the first IDEF - 2 used)
// and pressure p, with the run's GAM and IDEF.
inline St state(double rho, std::array<double, 3> vel, double p) {
  const int nv = C.IDEF - 2;
  St U{};
  U[0] = rho;
  double q2 = 0;
  for (int k = 0; k < nv; ++k) {
    U[1 + k] = rho * vel[k];
    q2 += vel[k] * vel[k];
  }
  U[nv + 1] = p / (C.GAM - 1.0) + 0.5 * rho * q2;
  return U;
}

}  // namespace tharsil::gas_test
