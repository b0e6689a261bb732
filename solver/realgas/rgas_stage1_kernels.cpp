// What stage 1 of the reacting step computes element by element from the
// node records: the nodal flux blocks of the flow unknowns, the element's
// CFL step, the switch from node differences, and the stop of an element or
// node whose state keeps no density or temperature.
#include <cmath>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/realgas/rgas_kernels.hpp"

namespace tharsil {

using gas::node_of;
using gas::node_row;

void RGAS_STG1KR(int32_t start, std::span<const int32_t> node_list, std::span<const double> state,
                 std::span<const double> uold, int32_t npe) {
  const int32_t idef = C.IDEF, km = C.KMIDEF, lu = RGS.LUOLD, idim = C.IDIM;
  if (npe > RGAS_MAXNPE) gas::too_many_nodes(npe);
  const UoldPos q = uold_positions();
  const bool gy = idim >= 2, gz = idim == 3 || C.MONO == Method::wing_conical, gs = C.IAXIAL == 1;
  for (int i = 1; i <= npe; ++i)
    for (int k = 1; k <= idef; ++k)
      for (int v = 1; v <= NodalVectors::NVEC; ++v) EMATK(i, k, v) = 0.0;
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = node_of(node_list, start, i);
    const double* U = node_row(state, n, km, idef, i);
    const double* r = node_row(uold, n, lu, lu, i);
    const double rho = r[q.rho], p = r[q.p], H = r[q.H];
    const double vel[3] = {r[q.u], idef >= 4 ? r[q.u + 1] : 0.0, idef == 5 ? r[q.u + 2] : 0.0};
    const double ur = idim == 1 ? vel[0] : vel[1];
    for (int k = 1; k <= idef; ++k) EMATK(i, k, 1) = U[k - 1];
    // block 2 + d: the flux along direction d of (rho, rho u_m + p, rho H)
    auto flux = [&](int block, int d) {
      const double ud = vel[d];
      EMATK(i, 1, block) = rho * ud;
      for (int m = 0; m < idef - 2; ++m)
        EMATK(i, 2 + m, block) = rho * ud * vel[m] + (m == d ? p : 0.0);
      EMATK(i, idef, block) = rho * ud * H;
    };
    flux(2, 0);
    if (gy) flux(3, 1);
    if (gz) flux(4, 2);
    if (gs) {
      EMATK(i, 1, 6) = rho * ur;
      for (int m = 0; m < idef - 2; ++m) EMATK(i, 2 + m, 6) = rho * vel[m] * ur;
      EMATK(i, idef, 6) = rho * H * ur;
    }
  }
}

double RGAS_ELMDT(std::span<const double> uold, std::span<const int32_t> node_list, int32_t start,
                  const ElemIntegrals& el) {
  const int32_t idim = C.IDIM, lu = RGS.LUOLD;
  const UoldPos q = uold_positions();
  double dt = DT_CAP;
  for (int i = 1; i <= el.NPE; ++i) {
    const double g[3] = {el.B1J[i - 1], idim >= 2 ? el.C1J[i - 1] : 0.0,
                         idim == 3 ? el.D1J[i - 1] : 0.0};
    const double* r = node_row(uold, node_of(node_list, start, i), lu, lu, i);
    double g2 = 0, ug = 0;
    for (int d = 0; d < idim; ++d) {
      g2 += g[d] * g[d];
      ug += r[q.u + d] * g[d];
    }
    if (!(g2 > 0.0)) continue;
    const double ag = std::sqrt(g2);
    const double dti = C.CFL * el.A1J[i - 1] / ((std::abs(ug) / ag + r[q.c]) * ag);
    if (dt >= dti) dt = dti;
  }
  return dt;
}

void RGAS_NODWGT(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                 std::span<double> A, std::span<double> B, std::span<double> S,
                 std::span<const double> uold) {
  const int32_t nem = C.NEM, inode = C.INODE, lu = RGS.LUOLD;
  const UoldPos q = uold_positions();
  int at = -1;
  switch (C.NART) {
    case 1:
      at = q.rho;
      break;
    case 5:
      at = q.H;
      break;
    case 6:
      at = q.p;
      break;
    case 7:
      at = q.T;
      break;
    default:
      break;
  }
  if (at >= 0) {
    for (int32_t e = 1; e <= nem; ++e) {
      const int32_t npe = elem_table[e - 1];
      const int32_t start = elem_table[C.NEM2 + e - 1];
      for (int j = 1; j <= npe; ++j) {
        const int32_t nj = node_of(node_list, start, j);
        const double qj = node_row(uold, nj, lu, lu, j)[at];
        double* a = node_row(A, nj, 1, 1, j);
        double* b = node_row(B, nj, 1, 1, j);
        for (int k = 1; k <= npe; ++k) {
          const double d = qj - node_row(uold, node_of(node_list, start, k), lu, lu, k)[at];
          *a += d;
          *b += std::abs(d);
        }
      }
    }
  }
  const double floor = sp(1e-9f), none = C.IVSCO == 1 ? 0.0 : 1.0;
  for (int32_t n = 0; n < inode; ++n) {
    double s = B[n] > floor ? std::pow(std::abs(A[n]) / B[n], C.NPOWER) : none;
    if (C.DUPR <= s) s = C.DUPR;
    if (s <= C.DLOW) s = C.DLOW;
    S[n] = s;
  }
}

void RGAS_NEGSTOP(int32_t number, int32_t cuts, double dt, double value, const char* what) {
  const bool temp = MIX.ITFAIL == 1;
  static const rt::Format t1("(1X,'Elemen number                 = ',I8)");
  static const rt::Format t2("(1X,'Number iterations             = ',I8)");
  static const rt::Format t3("(1X,'Time step,               DTM  = ',E12.6)");
  static const rt::Format t4("(1X,'Mixtured gas temperature      = ',E12.6)");
  static const rt::Format d1("(1X,'Elemen number            = ',I8)");
  static const rt::Format d2("(1X,'Number iterations        = ',I8)");
  static const rt::Format d3("(1X,'Time step,       DTM     = ',E12.6)");
  static const rt::Format d4("(1X,'Mixtured gas density     = ',E12.6)");
  rt::say(" ");
  rt::say(temp ? " After 1st step, temperature is negative"
               : " After 1st step, density is negative");
  rt::say(temp ? t1 : d1, {number});
  rt::say(temp ? t2 : d2, {cuts});
  rt::say(temp ? t3 : d3, {dt});
  rt::say(temp ? t4 : d4, {value});
  rt::say(" Program will stop");
  // The report says all of an element's stop; a node's number stands on its
  // element line, so the frame says whose it is.
  if (std::string_view(what) == "element") rt::fatal({"Program stop"});
  rt::fatal({std::string("The ") + what + " " + std::to_string(number) + " keeps no " +
                 (temp ? "temperature" : "positive density") + " after " + std::to_string(cuts) +
                 " cuts of its time step.",
             "Program stop"});
}

}  // namespace tharsil
