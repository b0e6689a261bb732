// The two stages of one explicit incompressible step: element states from
// the nodal fluxes (the Lax-Wendroff half step) with the switch sums, then
// the nodal residuals from the upwind flux of each element state, the
// far-field, wall and viscous terms, and the update of the free unknowns
// into block 2.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/element/bad_element.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"
#include "solver/incompressible/explicit/art.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

namespace {

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

constexpr int kMaxNodes = 8, kMaxUnknowns = 5;

StoreArrays geo_of(const ArtArrays& a) {
  return {a.in.coord, a.in.node_list, a.in.elem_table, a.in.yavg, a.in.store, element_use(C)};
}

// Per-node fluxes of the element in hand: the unknowns and their x, y, z
// fluxes, and the axisymmetric block (the y flux without the pressure).
struct ElementFluxes {
  std::array<std::array<double, kMaxUnknowns>, kMaxNodes> U, F, G, H, S;
};

void INC_FLUXES(int32_t start, std::span<const int32_t> node_list, std::span<const double> state,
                ElementFluxes& x) {
  const int d = C.IDIM, idef = C.IDEF, p = idef - 1;
  const bool heat = C.ITYPE == Problem::inco_heat;
  for (int i = 0; i < EW.NPE; ++i) {
    const double* s = &state[at((node_list[at(start + i)] - 1) * idef)];
    const double u = s[0], v = d >= 2 ? s[1] : 0.0, w = d == 3 ? s[2] : 0.0, pr = s[p];
    const std::array<double, 3> vel{u, v, w};
    auto& U = x.U[at(i)];
    auto& F = x.F[at(i)];
    auto& G = x.G[at(i)];
    auto& H = x.H[at(i)];
    auto& S = x.S[at(i)];
    for (int k = 0; k < idef; ++k) U[at(k)] = s[k], F[at(k)] = G[at(k)] = H[at(k)] = S[at(k)] = 0.0;
    for (int k = 0; k < d; ++k) {
      F[at(k)] = u * vel[at(k)] + (k == 0 ? pr : 0.0);
      if (d >= 2) G[at(k)] = v * vel[at(k)] + (k == 1 ? pr : 0.0);
      if (d == 3) H[at(k)] = w * vel[at(k)] + (k == 2 ? pr : 0.0);
    }
    if (heat) F[at(d)] = u * s[d], G[at(d)] = v * s[d], H[at(d)] = w * s[d];
    F[at(p)] = u, G[at(p)] = d >= 2 ? v : 0.0, H[at(p)] = d == 3 ? w : 0.0;
    if (C.IAXIAL == 1) {
      S[0] = u * v;
      if (d >= 2) S[1] = v * v;
      if (heat) S[at(d)] = v * s[d];
      S[at(p)] = v;
    }
  }
}

const double* node_state(std::span<const double> state, int32_t n) {
  return &state[at((n - 1) * C.IDEF)];
}

// The predictor: the switch before the element loop, the element states of
// the element in hand, the switch sums after the loop.
struct Predictor {
  ArtArrays& a;
  const int32_t nem = C.NEM, inode = C.INODE, idef = C.IDEF, d = C.IDIM, jw = C.Jwave;
  const std::span<const double> st;
  const std::span<const int32_t> nl;
  const double cy = d >= 2 ? 1.0 : 0.0, cz = d == 3 ? 1.0 : 0.0;

  explicit Predictor(ArtArrays& arrays) : a(arrays), st(arrays.in.state), nl(arrays.in.node_list) {
    if (C.Iupwin == 0) {
      const std::size_t w = at(int64_t{inode} * jw);
      std::fill_n(a.sw_a.begin(), w, 0.0);
      std::fill_n(a.sw_b.begin(), w, 0.0);
      std::fill_n(a.sw_s.begin(), w, 0.0);
      if (jw == 1) INC_SWITCH(a.in.elem_table, nl, a.sw_a, a.sw_b, a.sw_s, st);
    }
  }

  void element(int32_t e, int32_t start) {
    static ElementFluxes x;
    double dt = C.DT;
    if (EW.VOLUME < BAD_VOLUME) BAD_ELEM(nl, a.in.coord, e, start, integrals_of(EW));
    if (C.ITLOCA == 1) dt = INC_ELMDT(st, nullptr, nl, 1, start);
    INC_FLUXES(start, nl, st, x);
    double* e1 = &a.ue1[at((e - 1) * idef)];
    double* e2 = &a.ue2[at((e - 1) * idef)];
    for (int j = 0; j < idef; ++j) {
      double ub = 0.0, phi = 0.0;
      for (int i = 0; i < EW.NPE; ++i) {
        const int li = i + 1;
        ub += EW.A1J(li) * x.U[at(i)][at(j)];
        phi += EW.B1J(li) * x.F[at(i)][at(j)] + cy * EW.C1J(li) * x.G[at(i)][at(j)] +
               cz * EW.D1J(li) * (x.H[at(i)][at(j)] + C.ITYPGE * x.S[at(i)][at(j)]);
      }
      const double h = 0.5 * dt * phi;
      e1[j] = (ub - C.Q1ST * h) / EW.VOLUME;
      e2[j] = (ub - C.Q2ND * h) / EW.VOLUME;
    }
    if (C.IAXIAL == 1) {
      double y = 0.0;
      for (int i = 0; i < EW.NPE; ++i) y += a.in.coord[at((nl[at(start + i)] - 1) * d + 1)];
      EW.YAVG = y / EW.NPE;
      a.in.yavg[at(e - 1)] = EW.YAVG;
    }
    if (C.ITLOCA == 1) dt = INC_ELMDT(st, e1, nl, 2, start);
    a.dte[at(e - 1)] = dt;
    if (C.Iupwin == 0 && jw != 1) {
      for (int i = 1; i <= EW.NPE; ++i) {
        const int32_t n = nl[at(start + i - 1)];
        C.LNOD = n;
        std::array<double, 3> wave{};
        const std::array<double, 3> dir{EW.B1J(i), d >= 2 ? EW.C1J(i) : 0.0,
                                        d == 3 ? EW.D1J(i) : 0.0};
        INC_ROE(nullptr, e2, node_state(st, n), nullptr, wave.data(), EW.A1J(i), dir, 1);
        for (int k = 0; k < jw && k < 3; ++k) {
          a.sw_a[at((n - 1) * jw + k)] += wave[at(k)];
          a.sw_b[at((n - 1) * jw + k)] += std::fabs(wave[at(k)]);
        }
      }
    }
  }

  void finish() {
    if (C.Iupwin == 0 && jw != 1) DISS_POW(a.sw_b, a.sw_a, a.sw_s);
  }
};

// The second stage: the residuals cleared before the element loop, each
// element's contributions to its nodes, the update after the loop.
struct SecondStage {
  ArtArrays& a;
  const int32_t nem = C.NEM, inode = C.INODE, idef = C.IDEF, d = C.IDIM, jw = C.Jwave;
  const bool visc = C.IVSCO == 1, axial = C.IAXIAL == 1;
  const std::span<const double> st;
  const std::span<const int32_t> nl, ibn, ifr, fixed;
  const std::span<double> res;
  const std::span<const double> wall_normal;
  // where the level is set by shifting the pressure (LEVEL_SHIFT), the
  // shift takes up the net mass
  const bool conserve;

  explicit SecondStage(ArtArrays& arrays)
      : a(arrays),
        st(arrays.in.state),
        nl(arrays.in.node_list),
        ibn(arrays.in.ibn),
        ifr(arrays.in.ifr),
        fixed(arrays.in.bc_flags),
        res(arrays.in.eq_sol),
        wall_normal(std::span<const double>(arrays.in.normals).subspan(at(int64_t{inode} * d))),
        conserve(arrays.level_node == 0) {
    std::fill_n(res.begin(), at(int64_t{inode} * idef), 0.0);
  }

  void element(int32_t e, int32_t start) {
    static std::array<double, kMaxNodes * kMaxUnknowns> FV, GV, HV;
    static std::array<double, kMaxNodes * 3> FEL;
    std::array<double, kMaxUnknowns> E1{}, E2{};
    for (int k = 0; k < idef; ++k) {
      E1[at(k)] = a.ue1[at((e - 1) * idef + k)];
      E2[at(k)] = a.ue2[at((e - 1) * idef + k)];
    }
    if (axial && visc) EW.YAVG = a.in.yavg[at(e - 1)];
    bool normals = false, viscous = false;
    // the wave dissipation's part of each node's continuity, and where it goes
    std::array<double, kMaxNodes> mass{};
    std::array<int64_t, kMaxNodes> into{};
    for (int i = 1; i <= EW.NPE; ++i) {
      const int32_t n = nl[at(start + i - 1)];
      C.LNOD = n;
      const double* U = node_state(st, n);
      const double* F = &a.ufar[at((n - 1) * idef)];
      std::array<double, kMaxUnknowns> R1{}, R2{}, Q{};
      std::array<double, 3> W{1.0, 1.0, 1.0};
      const double aw = EW.A1J(i), b = EW.B1J(i), c = d >= 2 ? EW.C1J(i) : 0.0;
      double dd = 0.0;
      if (d == 3) {
        dd = EW.D1J(i);
      } else if (axial) {
        const double r = a.in.coord[at((n - 1) * d + d - 1)];
        dd = r > 9.999999717180685e-10 ? aw / r : 0.0;
      }
      const bool far = ifr[at(n - 1)] == 1, wall = ibn[at(n - 1)] == 1;
      if (!far && C.Iupwin != 1)
        for (int k = 0; k < std::min(jw, 3); ++k) W[at(k)] = a.sw_s[at((n - 1) * jw + k)];
      mass[at(i - 1)] = INC_ROE(far ? E2.data() : E1.data(), E2.data(), U, R1.data(), W.data(), aw,
                                {b, c, dd}, 2);
      into[at(i - 1)] =
          fixed[at(n * idef - 1)] == 1 || (far && C.Nfar != 1) ? -1 : int64_t{n} * idef - 1;
      const double pwal = C.PWAL;
      if (visc && !viscous) {
        if (axial)
          INC_VISC_AX(st, FV.data(), GV.data(), HV.data(), nl, start);
        else if (d >= 2)
          INC_VISC_PL(st, FV.data(), GV.data(), HV.data(), nl, start);
        viscous = true;
      }
      if (wall && d >= 2 && !normals) {
        C.IFACEM = 0;
        const int32_t keep = C.IAXIAL;
        C.IAXIAL = 0;
        ELEM_NORMALS(nl, a.in.coord, FEL, start);
        C.IAXIAL = keep;
        normals = true;
      }
      const bool farflux = far && C.Nfar == 1;
      if (farflux) {
        ON_FLAGSIDE(ifr, nl, start, n);
        INC_FARFLUX(F, U, R2.data(), W.data(), {-b, -c, d == 3 ? -dd : 0.0});
      }
      for (int k = 0; k < idef; ++k) {
        const std::size_t ik = at((i - 1) * idef + k);
        const double v = visc ? -(FV[ik] + GV[ik] + HV[ik]) : 0.0;
        double r = R1[at(k)];
        if (!visc && wall && !far && k < d) r -= FEL[at((i - 1) * d + k)] * pwal;
        // the mass the node's given velocity carries through its wall sides
        if (wall && k == idef - 1 && d >= 2)
          for (int q = 0; q < d; ++q) r -= FEL[at((i - 1) * d + q)] * U[q];
        const double t = farflux ? r + R2[at(k)] : r;
        const bool held = fixed[at((n - 1) * idef + k)] == 1 || (far && C.Nfar != 1);
        Q[at(k)] = held ? 0.0 : t + v;
        if (!wall) res[at((n - 1) * idef + k)] += Q[at(k)];
      }
      if (wall) {
        double* rn = &res[at((n - 1) * idef)];
        for (int k = d; k < idef; ++k) rn[k] += Q[at(k)];
        if (visc) {
          for (int k = 0; k < d; ++k) rn[k] = 0.0;
        } else {
          // only the tangential part of the element's velocity contribution
          const double* m = &wall_normal[at((n - 1) * d)];
          double s = 0.0;
          for (int k = 0; k < d; ++k) s += Q[at(k)] * m[k];
          for (int k = 0; k < d; ++k) rn[k] += Q[at(k)] - s * m[k];
        }
      }
      if (C.NDT == 1) a.mlump[at(n - 1)] += aw;
    }
    // The jumps to the element mean are weighed by node-dependent wave
    // speeds and gradient lengths, and the pressure waves carry the squared
    // jumps of the normal velocity, so their mass does not cancel over the
    // element: take the net back from the nodes whose pressure is free, in
    // proportion to their own share.  Else the level drifts where no
    // pressure is held, and where one is (an outlet) the net drains through
    // it: a channel's nodal velocities then carry less mass than enters.
    double net = 0.0, gross = 0.0;
    for (int i = 0; i < EW.NPE; ++i) {
      net += mass[at(i)];
      if (into[at(i)] >= 0) gross += std::fabs(mass[at(i)]);
    }
    if (conserve && gross > 0.0)
      for (int i = 0; i < EW.NPE; ++i)
        if (into[at(i)] >= 0) res[at(into[at(i)])] -= std::fabs(mass[at(i)]) / gross * net;
  }

  void finish() {
    if (C.ITLOCA == 1) NODE_DT(a.dte, a.dtn, a.adj_ptr, a.adj_elems);
    // each node with its own step when the steps are local
    for (int32_t n = 1; n <= inode; ++n) {
      const double dt = C.ITLOCA == 1 ? a.dtn[at(n - 1)] : C.DT;
      const double m = a.mlump[at(n - 1)];
      for (int k = 0; k < idef; ++k) {
        const std::size_t w = at((n - 1) * idef + k);
        if (fixed[w] == 0) a.next[w] = st[w] + res[w] * dt / m;
        res[w] = 0.0;
      }
    }
  }
};

template <class... Stages>
void element_pass(ArtArrays& a, Stages&... stages) {
  const int32_t nem = C.NEM;
  StorePass pass(geo_of(a));
  pass.begin();
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t start = a.in.elem_table[at(2 * nem + e - 1)];
    C.NPSIDE = a.in.elem_table[at(nem + e - 1)];
    pass.load(e);
    (stages.element(e, start), ...);
  }
  (stages.finish(), ...);
}

}  // namespace

void ART_PRED(ArtArrays& a) {
  Predictor p(a);
  element_pass(a, p);
}

void ART_CORR(ArtArrays& a) {
  SecondStage s(a);
  element_pass(a, s);
}

void ART_STEP(ArtArrays& a) {
  // The switch sums of three waves need every element's predictor before
  // the second stage; else one pass over the elements serves both stages
  // (each element's second stage reads only its own element states).
  if (C.Iupwin == 0 && C.Jwave != 1) {
    ART_PRED(a);
    ART_CORR(a);
    return;
  }
  Predictor p(a);
  SecondStage s(a);
  element_pass(a, p, s);
}

void ART_DIVERGED(const ArtArrays& a) {
  const int64_t inode = C.INODE, idef = C.IDEF;
  const std::span<const double> st = a.in.state;
  for (int64_t w = 0; w < inode * idef; ++w) {
    if (std::isfinite(st[at(w)])) continue;
    const int64_t n = w / idef;
    const int k = static_cast<int>(w % idef);
    static const char* const velocity[] = {"x-velocity", "y-velocity", "z-velocity"};
    const char* what = k == idef - 1 ? "pressure" : k < C.IDIM ? velocity[k] : "temperature";
    const int32_t number =
        a.in.node_num.empty() ? static_cast<int32_t>(n + 1) : a.in.node_num[at(n)];
    rt::fatal({"The explicit step diverged: after step " + std::to_string(C.NDT) + " the " + what +
                   " of node " + std::to_string(number) + " is " + std::to_string(st[at(w)]) + ".",
               C.IFRAC == 1 ? "The time step is beyond the scheme's limit: lower dt."
                            : "The time step is beyond the scheme's limit: lower dt (or cfl in "
                              "the property section), or use loco = on.",
               "Program stop"});
  }
}

}  // namespace tharsil
