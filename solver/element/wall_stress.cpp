// Boundary element stress and the law of the wall behind its factor.
#include "solver/element/wall_stress.hpp"

#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/sutherland.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil {

namespace {

constexpr double kRhoFloor = 1.0000000195414814e-25;  // 1e-25 in single precision
constexpr double kInvKappa = 2.4390244115186124;      // 1 / 0.41, 0.41 in single precision
constexpr double kIntercept = 5.25;
constexpr double kTol = 9.999999747378752e-06;  // 1e-5 in single precision
constexpr int kMaxIter = 1001;

[[noreturn]] void bad_element(const std::string& who, const std::string& why) {
  rt::fatal({who + " of element " + std::to_string(EW.IM) + ": " + why, "Program stop"});
}

// The element's nodes (C.NPE after s), checked against the node list and
// against an array of `per` values per node.
void element_nodes(const char* who, std::span<const int32_t> node_list, int32_t s, int64_t values,
                   int64_t per, int32_t* m) {
  const int32_t npe = C.NPE;
  if (npe < 0 || npe > MAXNPE) bad_element(who, std::to_string(npe) + " nodes");
  if (s < 0 || static_cast<int64_t>(s) + npe > static_cast<int64_t>(node_list.size()))
    bad_element(who, "its nodes lie outside the node list");
  const int64_t count = per > 0 ? values / per : 0;
  for (int i = 0; i < npe; ++i) {
    m[i] = node_list[static_cast<std::size_t>(s + i)];
    if (m[i] < 1 || m[i] > count)
      bad_element(who, "local node " + std::to_string(i + 1) + " is node " + std::to_string(m[i]) +
                           ", which lies outside the nodal arrays");
  }
}

}  // namespace

double wall_distance(std::span<const int32_t> node_list, std::span<const double> X, int32_t s,
                     const WallFace& face) {
  const int32_t npe = C.NPE;
  const int dim = C.NDIM1 >= 3 ? 3 : 2;
  const int64_t per = C.NDIM1;
  int32_t m[MAXNPE];
  element_nodes("Wall distance", node_list, s, static_cast<int64_t>(X.size()), per, m);
  double n[3] = {face.SNORM[0], face.SNORM[1], dim == 3 ? face.SNORM[2] : 0.0};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0.0) || face.nodes.empty()) return 0.0;
  for (double& v : n) v /= len;
  auto coord = [&](int local, int c) {
    return X[static_cast<std::size_t>(m[local - 1] - 1) * static_cast<std::size_t>(per) +
             static_cast<std::size_t>(c)];
  };
  bool on_face[MAXNPE + 1] = {};
  double ref[3] = {0, 0, 0};
  for (int32_t l : face.nodes) {
    if (l < 1 || l > npe)
      bad_element("Wall distance", "the face names local node " + std::to_string(l));
    on_face[l] = true;
    for (int c = 0; c < dim; ++c) ref[c] += coord(l, c);
  }
  for (double& v : ref) v /= static_cast<double>(face.nodes.size());
  double best = -1.0;
  for (int l = 1; l <= npe; ++l) {
    if (on_face[l]) continue;
    double d = 0.0;
    for (int c = 0; c < dim; ++c) d += (coord(l, c) - ref[c]) * n[c];
    d = std::fabs(d);
    if (best < 0.0 || d < best) best = d;
  }
  return best < 0.0 ? 0.0 : best;
}

double waldrg(std::span<const double> U, std::span<const int32_t> node_list,
              std::span<const double> X, int32_t s, const WallFace& face) {
  const int32_t npe = C.NPE, idef = C.IDEF;
  const int64_t kmidef = C.KMIDEF;
  if (idef < 3 || idef > MAXIDEF || idef > kmidef)
    bad_element("Wall function", "a state of " + std::to_string(idef) + " unknowns in " +
                                     std::to_string(kmidef) + " values per node");
  int32_t m[MAXNPE];
  element_nodes("Wall function", node_list, s, static_cast<int64_t>(U.size()), kmidef, m);

  // 1. element averages
  double ra = 0, ua = 0, va = 0, wa = 0, pa = 0;
  for (int i = 0; i < npe; ++i) {
    const double* u =
        U.data() + static_cast<std::size_t>(m[i] - 1) * static_cast<std::size_t>(kmidef);
    const double rho = u[0];
    const double uu = u[1] / rho;
    const double vv = idef >= 4 ? u[2] / rho : 0.0;
    const double ww = idef >= 5 ? u[3] / rho : 0.0;
    const double E = u[idef - 1];
    ra += rho;
    ua += uu;
    va += vv;
    wa += ww;
    pa += (C.GAM - 1.0) * (E - 0.5 * rho * (uu * uu + vv * vv + ww * ww));
  }
  const double w = npe > 0 ? 1.0 / npe : 0.0;
  ra *= w;
  ua *= w;
  va *= w;
  wa *= w;
  pa *= w;
  // 2. a vanishing density stops the run
  if (!(ra >= kRhoFloor)) {
    static const rt::Format d_line("(1X,'Element Density is too small, density = ',E12.6)");
    static const rt::Format e_line("(1X,'Element number = ',I8)");
    const std::string a = rt::format_text(d_line, {ra}), b = rt::format_text(e_line, {EW.IM});
    rt::fatal({"", "In subroutine waldrg ", std::string_view(a).substr(1),
               std::string_view(b).substr(1), "Program will stop ! "});
  }
  const double Ta = C.GAM * pa / ra;

  // 3. face direction
  const double nx = face.SNORM[0], ny = face.SNORM[1], nz = face.SNORM[2];
  const double nlen = std::sqrt(nx * nx + ny * ny + nz * nz);
  // 4. dimensional density and the molecular viscosity of the mean state
  const double rd = ra * C.Redn;
  const double mu = sutherland(Ta);
  WSW.YWALL = wall_distance(node_list, X, s, face);
  WSW.ELAVG[0] = 0.0;
  if (!(nlen > 0.0)) return mu;  // no face direction: no friction
  const double ex = nx / nlen, ey = idef >= 4 ? ny / nlen : 0.0, ez = idef >= 5 ? nz / nlen : 0.0;

  // 5. tangential speed
  const double un = ex * ua + ey * va + ez * wa;
  const double tx = ua - ex * un, ty = va - ey * un, tz = C.IDIM == 2 ? 0.0 : wa - ez * un;
  const double Ut = std::sqrt(tx * tx + ty * ty + tz * tz) * C.Refu;

  // 6. start of the iteration
  const double y = C.Refl * WSW.YWALL;
  if (!(Ut > 0.0) || !(y > 0.0) || !(mu > 0.0))
    return mu;  // no slip speed or no distance: no friction
  double ut = std::sqrt(Ut * mu / (y * rd));
  double up = Ut / ut;
  double yp = 0.0;

  // 7. friction velocity
  bool settled = false;
  for (int k = 1; k <= kMaxIter; ++k) {
    yp = ut * y * rd / mu;
    if (yp <= 30.0) {
      up = yp;
    } else if (yp <= 350.0) {
      up = kInvKappa * std::log(yp) + kIntercept;
    } else {
      static const rt::Format warn("(1X,'element numbe = ',I9,' y_plus = ',ES13.6)");
      rt::say("");
      rt::say(" Warning! y_plus value too large");
      rt::say(rt::format_text(warn, {EW.IM, yp}));
    }
    const double next = Ut / up;
    const bool done = std::fabs(next - ut) < kTol;
    ut = next;
    if (done) {
      settled = true;
      break;
    }
  }
  if (!settled) {
    static const rt::Format l1("(1X,'After ',I6,' iterations. ')");
    static const rt::Format l2("(1X,'element number = ',I9)");
    static const rt::Format l3("(1X,'y_plus = ',ES13.6,' u_tau = ',ES13.6)");
    rt::say("");
    rt::say(rt::format_text(l1, {kMaxIter}));
    rt::say(rt::format_text(l2, {EW.IM}));
    rt::say(rt::format_text(l3, {yp, ut}));
  }

  // 8. wall stress and turbulent viscosity
  const double tw = ut * ut * rd;
  const double mut = tw * y / Ut - mu;
  WSW.ELAVG[0] = mut;
  // 9. a large ratio is reported
  if (mut / mu >= 400.0) {
    static const rt::Format ratio(
        "(1X,'elem=',I8,1X,'ratio=',ES8.4,1X,'air_viscosity=',ES12.6,1X,'turb_viscosity=',ES12.6)");
    rt::say(rt::format_text(ratio, {EW.IM, mut / mu, mu, mut}));
  }
  return mu;
}

void ELMSTRESS(std::span<const int32_t> node_list, std::span<const double> U,
               std::span<const double> X, std::span<double> VFORCE, int32_t s, const WallFace& face,
               const ViscousKernels& kernels, const ElementUse& use) {
  const int32_t npe = C.NPE, ndim = C.NDIM1, idef = C.IDEF;
  if (ndim < 1 || ndim > 3 || idef < ndim + 1 || idef > MAXIDEF)
    bad_element("Boundary element stress", std::to_string(ndim) + " components with " +
                                               std::to_string(idef) + " unknowns per node");
  if (npe < 0 || npe > MAXNPE || static_cast<int64_t>(VFORCE.size()) < int64_t{ndim} * npe)
    bad_element("Boundary element stress",
                "the force array has room for " + std::to_string(VFORCE.size()) + " values");
  const ViscousKernel kernel = C.IAXIAL == 0 ? kernels.plane : kernels.axial;
  if (kernel == nullptr)
    bad_element("Boundary element stress", "no viscous kernel was handed over for this run");

  // 1. the wall function
  const double mu = waldrg(U, node_list, X, s, face);

  // 2. the element's coordinates, the forces cleared
  int32_t m[MAXNPE];
  element_nodes("Boundary element stress", node_list, s, static_cast<int64_t>(X.size()), ndim, m);
  for (int i = 1; i <= npe; ++i) {
    const std::size_t o = static_cast<std::size_t>(m[i - 1] - 1) * static_cast<std::size_t>(ndim);
    EW.XX(i) = X[o];
    if (ndim >= 2) EW.YY(i) = X[o + 1];
    if (ndim == 3) EW.ZZ(i) = X[o + 2];
    for (int c = 0; c < ndim; ++c) VFORCE[static_cast<std::size_t>((i - 1) * ndim + c)] = 0.0;
  }

  // 3. the element integrated afresh; the kind may lower NPE
  EW.NPE = npe;
  if (npe < 1 || !run_element_routine(ndim, npe, use, true)) return;
  const int32_t n = EW.NPE;

  // 4. the viscous kernel; the axisymmetric one leaves the ratio alone, so it
  // is set here from the wall function's own viscosity
  WSW.ELAVG[1] = mu > 0.0 ? WSW.ELAVG[0] / mu : 0.0;
  if (C.IAXIAL != 0) {
    double sy = 0.0;
    for (int i = 1; i <= n; ++i) sy += EW.YY(i);
    EW.YAVG = sy / n;
  }
  WSW.FV.fill(0.0);
  WSW.GV.fill(0.0);
  WSW.HV.fill(0.0);
  kernel(U, node_list, s, WSW.FV, WSW.GV, WSW.HV, WSW.ELAVG);

  // 5. the nodes' forces with the wall factor
  const double g = 1.0 + WSW.ELAVG[1];
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= ndim; ++c) {
      const std::size_t k = static_cast<std::size_t>((i - 1) * idef + c);
      VFORCE[static_cast<std::size_t>((i - 1) * ndim + c - 1)] =
          (WSW.FV[k] + WSW.GV[k] + WSW.HV[k]) * g;
    }
}

}  // namespace tharsil
