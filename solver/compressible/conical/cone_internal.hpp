// What the two conical steps share: the switch of the node in hand, the
// predictor's closing work, the masses and the stop of a wall node whose
// residual keeps a normal part.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>

#include "solver/common/globals.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil::cone {

// The switch of node n for ROE_FLUX: all ones for upwind runs, the node's
// Jwave switches (MONO 7), or DTEL from its one switch (MONO 6).
struct NodeSwitch {
  double S[NWAVES] = {1, 1, 1, 1, 1};
  void take(const PgasArrays& a, int32_t n) {
    if (C.Iupwin == 1) {
      for (double& s : S) s = 1.0;
    } else if (C.MONO == Method::conical) {
      C.DTEL = a.sw_s[static_cast<std::size_t>(n - 1)];
    } else if (C.MONO == Method::wing_conical) {
      const int32_t jw = C.Jwave;
      for (int w = 0; w < jw && w < NWAVES; ++w)
        S[w] = a.sw_s[static_cast<std::size_t>(int64_t(n - 1) * jw + w)];
    }
  }
};

using pgas::element_pass;

// A cross-section element's stable step (CONE_DT), its geometry formed once
// for both of the predictor's steps, four nodes per lane group.
class SectionDt {
 public:
  // The element of C.NPE nodes with integrals el, mean coordinates xim, etam.
  void form(const ElemIntegrals& el, double xim, double etam);
  // From the node states' sides (mode 1); U and nodes check the node numbers.
  double of_nodes(std::span<const double> U, std::span<const int32_t> nodes, int32_t p,
                  const gas::NodeSides& sides) const;
  // From the state UE at every node (mode 2).
  double of_state(const double* UE) const;

 private:
  static constexpr int W = gas::LANES, GROUPS = (PGAS_MAXNPE + W - 1) / W;
  double least(int g, gas::Lane u, gas::Lane v, gas::Lane w, gas::Lane cs, double dt) const;
  gas::Lane b[GROUPS], c[GROUPS], A[GROUPS], S[GROUPS], an[GROUPS];
  int npe = 0;
  double k = 0;
};

// The predictor of both steps: element steps, predicted states, switches.
void predict(const PgasArrays& a);

// Clears the switch sums (not in upwind runs) and, for MONO 6, builds the
// one switch per node (its pressure from `sides`).
void clear_switch(const PgasArrays& a, const gas::NodeSides& sides);
// After the residual of the cross-section: the nodal steps (local
// stepping), the largest stable step reported on step 1.
void finish_predictor(const PgasArrays& a);
// The masses of step 1 times Zloc, which the update divides by.
void scale_masses(const PgasArrays& a);

// The Roe fluxes of an element's nodes, with their normals and the pressure
// each left.  The element's dissipation (each flux less the Euler flux of
// the flux state and, on axisymmetric lines, its source) is taken back from
// the nodes in proportion to A1J, weighted by the radius x on axisymmetric
// lines, so that the upwinding conserves the fluxes across a shock.
struct ElementFluxes {
  double W1[MAXDEF], W2[MAXDEF];  // the element's predicted states
  double Phi[PGAS_MAXNPE][MAXDEF];
  double N[PGAS_MAXNPE][3];  // conical normals (b, c, -(x b + y c)) or (-x b, b, A1J / x)
  double pwal[PGAS_MAXNPE];
  int32_t npe = 0, p = 0;  // the element's node count and start in the node list
  ElemIntegrals el;        // its integrals, where its record lies or in EW
  // Loads element e in the pass (NPSIDE its wall sides), takes its predicted
  // states (and clears them) and forms its nodes' fluxes: a cross-section's
  // in vector lanes from the node sides (pgas/node_sides.hpp) when given.
  void element(const PgasArrays& a, StorePass& pass, int32_t e, const gas::NodeSides& sides = {});

 private:
  // The lanes' fluxes and dissipation sums (unit weights); false when a
  // face vector is too short for a normal.
  bool lane_fluxes(const PgasArrays& a, const gas::NodeSides& sides, double* Dsum);
};

// Adds the part of the wall node's momentum residual r (nd entries from
// r[1]) that lies in the wall's tangent plane, c its unit normal, to R.
// Returns the normal part left in R (f) and that of r (s) for the check.
inline void wall_momentum(double* R, const double* r, const double* c, int nd, double& f, double& s,
                          double& scale) {
  s = 0;
  for (int k = 0; k < nd; ++k) s += r[1 + k] * c[k];
  f = 0;
  double R2 = 0, r2 = 0;
  for (int k = 0; k < nd; ++k) {
    R[1 + k] += r[1 + k] - s * c[k];
    f += R[1 + k] * c[k];
    R2 += R[1 + k] * R[1 + k];
    r2 += r[1 + k] * r[1 + k];
  }
  scale = std::sqrt(R2) + std::sqrt(r2);
}

// What the stop of a wall node prints.
struct WallTrace {
  int32_t node, elem;
  double pwal;
  const double *W1, *UN, *Phi, *r, *c;
  double N[3], K[3];
  const double* R;
  double f, s;
};
[[noreturn]] void wall_stop(const WallTrace& t);

}  // namespace tharsil::cone
