// What the reacting-flow tests and benchmarks start from: the node state
// row and the uold record of a mixture given by its temperature, pressure,
// velocity and mass fractions, from the loaded gas-phase library.  No test
// framework: the benchmarks use it too.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/chemistry/gas_library.hpp"
#include "solver/common/globals.hpp"
#include "solver/realgas/mixture_state.hpp"
#include "solver/realgas/rgas_arrays.hpp"

namespace tharsil::rgas_test {

// A reacting run of idim dimensions and ns species (Kmix 1, no reactions,
// inviscid) after the deck is read, with the loaded library's molecular
// weights; the step's method 5 with three waves, global time steps.
inline void reacting_run(int idim, int ns, const int32_t* ik, double* rk) {
  C.IUNIT = 0;
  RGAS_UNITS();
  chem::KIN_MOLWT(ik, rk, MIX.WTMOL.data());
  C.ICHEM = 1;
  C.Nspecs = ns;
  C.Kmix = 1;
  C.KREACT = 0;
  C.IDIM = C.NDIM1 = idim;
  C.IDEF = idim + 2;
  C.KMIDEF = C.IDEF + ns;
  C.IVSCO = 0;
  C.Kduff = C.Kenduf = 0;
  C.GAM = sp(1.4f);
  C.Refu = 400.0;
  C.Redn = 1.0;
  C.Reft = 300.0;
  C.Refl = 1.0;
  C.Repr = C.Redn * C.Refu * C.Refu / C.GAM;
  C.CFL = 0.5;
  C.ESION = sp(0.001f);
  C.MONO = Method::wav;
  C.Jwave = 3;
  C.JFAST = 0;
  C.Iupwin = 0;
  C.Q1ST = 1.0;
  C.Q2ND = 0.0;
  C.ITLOCA = 0;
  C.NSTOR = 2;
  C.Nfar = 1;
  C.ITYPGE = 1;
  C.DLOW = 0.0;
  C.DUPR = 1.0;
  C.NPOWER = 1;
  C.NDT = 1;
  C.DT = 1e-4;
  C.DTALLOW = 1e6;
}

// The record lengths of the run's control values.
inline void size_records() {
  RGS.Lelmdo = C.KMIDEF + 2;
  RGS.LUOLD = C.KMIDEF + 2 * C.IVSCO + 3 + C.Nspecs * (C.KREACT + C.Kduff + C.Kenduf);
}

// T (K), P (Pa), velocity vel (m/s, IDEF - 2 components) and mass fractions
// Y: the KMIDEF values of the state row s and the uold record r (its
// production rates with KREACT 1), non-dimensional.  The pressure and sound
// speed are those the element records get from the same temperature.
inline void mixture_node(const int32_t* ik, double* rk, double T, double P, const double* vel,
                         const double* Y, double* s, double* r) {
  MixtureState& m = MIX;
  const int idef = C.IDEF, ns = C.Nspecs, nv = idef - 2;
  for (int k = 0; k < ns; ++k) m.YMASS[static_cast<std::size_t>(k)] = Y[k];
  double wbar = 0, e = 0, cp = 0, cv = 0;
  chem::KIN_MEANWT(m.YMASS.data(), ik, rk, wbar);
  chem::KIN_UMIX(T, m.YMASS.data(), ik, rk, e);
  chem::KIN_CPMIX(T, m.YMASS.data(), ik, rk, cp);
  chem::KIN_CVMIX(T, m.YMASS.data(), ik, rk, cv);
  const double rho = P * wbar / (m.RGAS * T) / C.Redn;
  double q2 = 0;
  s[0] = rho;
  for (int d = 0; d < nv; ++d) {
    const double u = vel[d] / C.Refu;
    s[1 + d] = rho * u;
    q2 += u * u;
  }
  s[idef - 1] = rho * (m.UFACE * e / (C.Refu * C.Refu) + 0.5 * q2);
  for (int k = 0; k < ns; ++k) s[idef + k] = rho * Y[k];
  const UoldPos q = uold_positions();
  r[q.T] = T / C.Reft;
  for (int d = 0; d < nv; ++d) r[q.u + d] = s[1 + d] / rho;
  r[q.p] = rho * C.Redn * m.RGAS * T / wbar / (C.GAM * C.Repr);
  r[q.c] = std::sqrt(T * cp * m.RGAS / (wbar * cv)) / C.Refu;
  r[q.H] = (s[idef - 1] + r[q.p]) / rho;
  r[q.rho] = rho;
  for (int k = 0; k < ns; ++k) r[q.Y + k] = Y[k];
  if (C.KREACT == 1) {
    double w[RGAS_MAX_SPECIES];
    chem::KIN_WDOT_Y(P / m.UFACP, T, m.YMASS.data(), ik, rk, w);
    for (int k = 0; k < ns; ++k)
      r[q.wdot + k] =
          w[k] * m.UFACW * m.WTMOL[static_cast<std::size_t>(k)] * C.Refl / (C.Refu * C.Redn);
  }
}

// The arrays of a step on a small mesh, as vectors, and their view.
struct StepArrays {
  std::vector<double> coord, state, res, mass, normals, yavg, dt_elem, dt_node, farrec, sw_a, sw_b,
      sw_s, elmdo, elmdo1, uold, store;
  std::vector<int32_t> table, list, ibn, ifr, fixed, num;

  // Every array but the mesh's (coord, table, list) sized for the run's
  // counts and cleared; nodes numbered as the deck has them.
  void size_arrays() {
    const std::size_t nn = std::size_t(C.INODE), ne = std::size_t(C.NEM);
    const std::size_t km = std::size_t(C.KMIDEF), le = std::size_t(RGS.Lelmdo);
    ibn.assign(nn, 0);
    ifr.assign(nn, 0);
    state.assign((km + 1) * nn, 0.0);
    res.assign(2 * (km + 1) * nn, 0.0);
    mass.assign(nn, 0.0);
    normals.assign(2 * std::size_t(C.IDIM) * nn, 0.0);
    fixed.assign((km + 1) * nn, 0);
    yavg.assign(ne, 0.0);
    dt_elem.assign(ne, 0.0);
    dt_node.assign(nn, 0.0);
    num.resize(nn);
    for (std::size_t n = 0; n < nn; ++n) num[n] = int32_t(n + 1);
    farrec.assign(le * nn, 0.0);
    sw_a.assign(std::size_t(C.Jwave) * nn, 0.0);
    sw_b = sw_s = sw_a;
    elmdo.assign(le * ne, 0.0);
    elmdo1 = elmdo;
    uold.assign(std::size_t(RGS.LUOLD) * nn, 0.0);
  }

  // ne line elements on [0, 1] with walls at both ends, the arrays sized.
  void closed_line(int ne) {
    const int nn = ne + 1;
    C.NEM = ne;
    C.INODE = nn;
    C.NEM2 = 2 * ne;
    C.NEM3 = 3 * ne;
    size_records();
    coord.resize(std::size_t(nn));
    for (int n = 0; n < nn; ++n) coord[std::size_t(n)] = double(n) / ne;
    table.assign(5 * std::size_t(ne), 0);
    list.clear();
    for (int e = 0; e < ne; ++e) {
      table[std::size_t(e)] = 2;
      table[std::size_t(2 * ne + e)] = 2 * e;
      list.push_back(e + 1);
      list.push_back(e + 2);
    }
    size_arrays();
    ibn.front() = ibn.back() = 1;
    normals[std::size_t(nn)] = -1.0;
    normals[std::size_t(2 * nn - 1)] = 1.0;
  }

  RgasArrays view(std::vector<int32_t>& ik, std::vector<double>& rk) {
    RgasArrays a;
    a.ibn = ibn;
    a.ifr = ifr;
    a.elem_table = table;
    a.state = state;
    a.elmdo = elmdo;
    a.res = res;
    a.coord = coord;
    a.node_list = list;
    a.mass = mass;
    a.normals = normals;
    a.fixed = fixed;
    a.yavg = yavg;
    a.dt_elem = dt_elem;
    a.dt_node = dt_node;
    a.node_num = num;
    a.farrec = farrec;
    a.sw_a = sw_a;
    a.sw_b = sw_b;
    a.sw_s = sw_s;
    a.elmdo1 = elmdo1;
    a.uold = uold;
    a.iknwrk = ik;
    a.rknwrk = rk;
    a.store = store;
    return a;
  }
};

}  // namespace tharsil::rgas_test
