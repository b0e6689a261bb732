// Shape-function derivatives at the nodes of every element kind, and the
// nodal temperature gradient of the surface heat flux.
#include "solver/element/nodal_derivatives.hpp"

#include <algorithm>
#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/jacobian.hpp"
#include "solver/element/shape_functions.hpp"

namespace tharsil {

namespace {

constexpr double T = 1.0 / 3.0;

// A kind: its shape functions, the domain of its local coordinates and the
// independent local coordinates (xi, eta, zeta) of its nodes.
struct NodalKind {
  int dim;
  int npe;
  ShapeFn shape;
  Domain domain;
  const double (*node)[3];
  int apex;  // the collapsed pyramid node, 0 for the other kinds
};

constexpr double kT3[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
constexpr double kQ4[][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
constexpr double kQ5[][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}};
constexpr double kT6[][3] = {{1, 0, 0}, {.5, .5, 0}, {0, 1, 0}, {0, .5, 0}, {0, 0, 0}, {.5, 0, 0}};
constexpr double kT7[][3] = {{1, 0, 0}, {.5, .5, 0}, {0, 1, 0}, {0, .5, 0},
                             {0, 0, 0}, {.5, 0, 0},  {T, T, 0}};
constexpr double kQ8[][3] = {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0},
                             {1, 1, 0},   {0, 1, 0},  {-1, 1, 0}, {-1, 0, 0}};
constexpr double kQ9[][3] = {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0},
                             {0, 1, 0},   {-1, 1, 0}, {-1, 0, 0}, {0, 0, 0}};

constexpr double kTE4[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
constexpr double kTE10[][3] = {{1, 0, 0},   {.5, .5, 0}, {0, 1, 0},  {0, .5, .5}, {0, 0, 1},
                               {.5, 0, .5}, {.5, 0, 0},  {0, .5, 0}, {0, 0, .5},  {0, 0, 0}};
constexpr double kPY5[][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {0, 0, 1}};
constexpr double kPY13[][3] = {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {1, 0, -1},  {1, 1, -1},
                               {0, 1, -1},   {-1, 1, -1}, {-1, 0, -1}, {-1, -1, 0}, {1, -1, 0},
                               {1, 1, 0},    {-1, 1, 0},  {0, 0, 1}};
constexpr double kPR6[][3] = {{1, 0, -1}, {0, 1, -1}, {0, 0, -1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
constexpr double kPR15[][3] = {{1, 0, -1},  {.5, .5, -1}, {0, 1, -1}, {0, .5, -1}, {0, 0, -1},
                               {.5, 0, -1}, {1, 0, 0},    {0, 1, 0},  {0, 0, 0},   {1, 0, 1},
                               {.5, .5, 1}, {0, 1, 1},    {0, .5, 1}, {0, 0, 1},   {.5, 0, 1}};
constexpr double kPR18[][3] = {{1, 0, -1}, {.5, .5, -1}, {0, 1, -1},  {.5, 0, -1}, {0, .5, -1},
                               {0, 0, -1}, {1, 0, 0},    {.5, .5, 0}, {0, 1, 0},   {.5, 0, 0},
                               {0, .5, 0}, {0, 0, 0},    {1, 0, 1},   {.5, .5, 1}, {0, 1, 1},
                               {.5, 0, 1}, {0, .5, 1},   {0, 0, 1}};
constexpr double kHE8[][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
constexpr double kHE20[][3] = {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {1, 0, -1},  {1, 1, -1},
                               {0, 1, -1},   {-1, 1, -1}, {-1, 0, -1}, {-1, -1, 0}, {1, -1, 0},
                               {1, 1, 0},    {-1, 1, 0},  {-1, -1, 1}, {0, -1, 1},  {1, -1, 1},
                               {1, 0, 1},    {1, 1, 1},   {0, 1, 1},   {-1, 1, 1},  {-1, 0, 1}};
// lexicographic, xi fastest, then eta, then zeta
constexpr auto kHE27 = [] {
  struct {
    double v[27][3];
  } t{};
  int m = 0;
  for (int k = -1; k <= 1; ++k)
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        t.v[m][0] = i;
        t.v[m][1] = j;
        t.v[m][2] = k;
        ++m;
      }
  return t;
}();

const NodalKind K_T3{2, 3, shape_t3, Domain::Triangle, kT3, 0};
const NodalKind K_Q4{2, 4, shape_q4, Domain::Quad, kQ4, 0};
const NodalKind K_Q5{2, 5, shape_q5, Domain::Quad, kQ5, 0};
const NodalKind K_T6{2, 6, shape_t6, Domain::Triangle, kT6, 0};
const NodalKind K_T7{2, 7, shape_t7, Domain::Triangle, kT7, 0};
const NodalKind K_Q8{2, 8, shape_q8, Domain::Quad, kQ8, 0};
const NodalKind K_Q9{2, 9, shape_q9, Domain::Quad, kQ9, 0};
const NodalKind K_TE4{3, 4, shape_tet4, Domain::Tet, kTE4, 0};
const NodalKind K_PY5{3, 5, shape_pyr5, Domain::Hex, kPY5, 5};
const NodalKind K_PR6{3, 6, shape_prism6, Domain::Prism, kPR6, 0};
const NodalKind K_HE8{3, 8, shape_hex8, Domain::Hex, kHE8, 0};
const NodalKind K_TE10{3, 10, shape_tet10, Domain::Tet, kTE10, 0};
const NodalKind K_PY13{3, 13, shape_pyr13, Domain::Hex, kPY13, 13};
const NodalKind K_PR15{3, 15, shape_prism15, Domain::Prism, kPR15, 0};
const NodalKind K_PR18{3, 18, shape_prism18, Domain::Prism, kPR18, 0};
const NodalKind K_HE20{3, 20, shape_hex20, Domain::Hex, kHE20, 0};
const NodalKind K_HE27{3, 27, shape_hex27, Domain::Hex, kHE27.v, 0};

struct Local {
  double N[MAXNPE], d1[MAXNPE], d2[MAXNPE], d3[MAXNPE];
};

void eval_local(const NodalKind& k, const double* indep, Local& L) {
  double c[4] = {0, 0, 0, 0};
  local_point(k.domain, indep, c);
  k.shape(c, L.N, L.d1, L.d2, L.d3);
}

// Local derivatives at node i.  At a pyramid's apex the xi and eta
// derivatives of every function and so the first two Jacobian rows vanish
// like (1 - zeta) along the axis; both are replaced by their limits after
// division by (1 - zeta).  Divided by h = 1 - zeta they are linear in h for
// both pyramid kinds, so two axis points give the limit exactly.
void node_local(const NodalKind& k, int i, Local& L) {
  const double* u = k.node[i - 1];
  if (i != k.apex) {
    eval_local(k, u, L);
    return;
  }
  Local a, b;
  const double at0[3] = {0, 0, 0}, at_half[3] = {0, 0, 0.5};
  eval_local(k, at0, a);      // h = 1
  eval_local(k, at_half, b);  // h = 1/2
  eval_local(k, u, L);        // the apex: N and the zeta derivatives
  for (int m = 0; m < k.npe; ++m) {
    L.d1[m] = 4.0 * b.d1[m] - a.d1[m];
    L.d2[m] = 4.0 * b.d2[m] - a.d2[m];
  }
}

// The local values of kind K at each of its nodes, formed once: they
// depend on the kind alone.
template <const NodalKind& K>
const Local* node_locals() {
  static const std::array<Local, MAXNPE> table = [] {
    std::array<Local, MAXNPE> t{};
    for (int i = 1; i <= K.npe; ++i) node_local(K, i, t[static_cast<std::size_t>(i - 1)]);
    return t;
  }();
  return table.data();
}

// The kind's local coordinates of its nodes, and the local values at the
// last node, as the workspace keeps them.
void keep_nodes(const NodalKind& k, const Local* locals) {
  for (int i = 1; i <= k.npe; ++i) {
    const double* u = k.node[i - 1];
    EW.NODE_XI(i) = u[0];
    EW.NODE_ETA(i) = u[1];
    EW.NODE_ZETA(i) = u[2];
  }
  const Local& L = locals[k.npe - 1];
  for (int m = 0; m < k.npe; ++m) {
    EW.SHPFN[0].v[static_cast<std::size_t>(m)] = L.N[m];
    EW.SHPFN[1].v[static_cast<std::size_t>(m)] = L.d1[m];
    EW.SHPFN[2].v[static_cast<std::size_t>(m)] = L.d2[m];
    EW.SHPFN[3].v[static_cast<std::size_t>(m)] = L.d3[m];
  }
}

// Kind K of N nodes: the Jacobian at every node first, then the derivative
// matrices column by column (the nodes of a column lie side by side).
template <int N>
void nodal_2d(const NodalKind& k, const Local* locals, const NodeVec& X, const NodeVec& Y) {
  double* S0 = EW.SHPMAT[0].data();
  double* S1 = EW.SHPMAT[1].data();
  double A[N], B[N], D[N], E[N], det[N];
  for (int i = 0; i < N; ++i) {
    const Local& L = locals[i];
    double a = 0, b = 0, d = 0, e = 0;
    for (int m = 0; m < N; ++m) {
      a += L.d1[m] * X.v[static_cast<std::size_t>(m)];
      b += L.d1[m] * Y.v[static_cast<std::size_t>(m)];
      d += L.d2[m] * X.v[static_cast<std::size_t>(m)];
      e += L.d2[m] * Y.v[static_cast<std::size_t>(m)];
    }
    A[i] = a, B[i] = b, D[i] = d, E[i] = e;
    det[i] = a * e - b * d;
  }
  for (int j = 0; j < N; ++j) {
    double p[N], q[N];
    for (int i = 0; i < N; ++i) p[i] = locals[i].d1[j], q[i] = locals[i].d2[j];
    double* s0 = S0 + MAXNPE * j;
    double* s1 = S1 + MAXNPE * j;
    for (int i = 0; i < N; ++i) {
      s0[i] = (E[i] * p[i] - B[i] * q[i]) / det[i];
      s1[i] = (A[i] * q[i] - D[i] * p[i]) / det[i];
    }
  }
  keep_nodes(k, locals);
}

void nodal_3d(const NodalKind& k, const Local* locals, const NodeVec& X, const NodeVec& Y,
              const NodeVec& Z) {
  const int n = k.npe;
  Mat27 &S0 = EW.SHPMAT[0], &S1 = EW.SHPMAT[1], &S2 = EW.SHPMAT[2];
  for (int i = 1; i <= n; ++i) {
    const Local& L = locals[i - 1];
    Jacobian3 jac;
    for (int m = 0; m < n; ++m) {
      const std::size_t s = static_cast<std::size_t>(m);
      jac.add(L.d1[m], L.d2[m], L.d3[m], X.v[s], Y.v[s], Z.v[s]);
    }
    const InverseJacobian3 inv(jac, jac.det());
    for (int j = 1; j <= n; ++j) {
      const double p = L.d1[j - 1], q = L.d2[j - 1], r = L.d3[j - 1];
      S0(i, j) = inv.dx(p, q, r);
      S1(i, j) = inv.dy(p, q, r);
      S2(i, j) = inv.dz(p, q, r);
    }
  }
  keep_nodes(k, locals);
}

}  // namespace

void NDER_T3(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<3>(K_T3, node_locals<K_T3>(), XX, YY);
}
void NDER_Q4(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<4>(K_Q4, node_locals<K_Q4>(), XX, YY);
}
void NDER_Q5(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<5>(K_Q5, node_locals<K_Q5>(), XX, YY);
}
void NDER_T6(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<6>(K_T6, node_locals<K_T6>(), XX, YY);
}
void NDER_T7(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<7>(K_T7, node_locals<K_T7>(), XX, YY);
}
void NDER_Q8(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<8>(K_Q8, node_locals<K_Q8>(), XX, YY);
}
void NDER_Q9(const NodeVec& XX, const NodeVec& YY) {
  nodal_2d<9>(K_Q9, node_locals<K_Q9>(), XX, YY);
}
void NDER_TE4(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_TE4, node_locals<K_TE4>(), XX, YY, ZZ);
}
void NDER_PY5(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_PY5, node_locals<K_PY5>(), XX, YY, ZZ);
}
void NDER_PR6(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_PR6, node_locals<K_PR6>(), XX, YY, ZZ);
}
void NDER_HE8(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_HE8, node_locals<K_HE8>(), XX, YY, ZZ);
}
void NDER_TE10(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_TE10, node_locals<K_TE10>(), XX, YY, ZZ);
}
void NDER_PY13(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_PY13, node_locals<K_PY13>(), XX, YY, ZZ);
}
void NDER_PR15(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_PR15, node_locals<K_PR15>(), XX, YY, ZZ);
}
void NDER_PR18(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_PR18, node_locals<K_PR18>(), XX, YY, ZZ);
}
void NDER_HE20(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_HE20, node_locals<K_HE20>(), XX, YY, ZZ);
}
void NDER_HE27(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ) {
  nodal_3d(K_HE27, node_locals<K_HE27>(), XX, YY, ZZ);
}

bool run_nodal_derivatives(int32_t ndim, int32_t npe) {
  const NodeVec &X = EW.XX, &Y = EW.YY, &Z = EW.ZZ;
  if (ndim == 2) {
    switch (npe) {
      case 3:
        NDER_T3(X, Y);
        return true;
      case 4:
        NDER_Q4(X, Y);
        return true;
      case 5:
        NDER_Q5(X, Y);
        return true;
      case 6:
        NDER_T6(X, Y);
        return true;
      case 7:
        NDER_T7(X, Y);
        return true;
      case 8:
        NDER_Q8(X, Y);
        return true;
      case 9:
        NDER_Q9(X, Y);
        return true;
      default:
        return false;
    }
  }
  if (ndim == 3) {
    switch (npe) {
      case 4:
        NDER_TE4(X, Y, Z);
        return true;
      case 5:
        NDER_PY5(X, Y, Z);
        return true;
      case 6:
        NDER_PR6(X, Y, Z);
        return true;
      case 8:
        NDER_HE8(X, Y, Z);
        return true;
      case 10:
        NDER_TE10(X, Y, Z);
        return true;
      case 13:
        NDER_PY13(X, Y, Z);
        return true;
      case 15:
        NDER_PR15(X, Y, Z);
        return true;
      case 18:
        NDER_PR18(X, Y, Z);
        return true;
      case 20:
        NDER_HE20(X, Y, Z);
        return true;
      case 27:
        NDER_HE27(X, Y, Z);
        return true;
      default:
        return false;
    }
  }
  return false;
}

namespace {

// The element whose nodes start after node_list[p - 1] (C.NPE nodes) into
// EW.XX..ZZ, its node numbers into m and the nodal derivatives formed;
// false when its kind has no derivative routine.  `who` names the caller in
// a stop.
bool element_derivatives(const char* who, std::span<const int32_t> node_list,
                         std::span<const double> U, std::span<const double> X, int32_t p,
                         int32_t* m) {
  const int32_t npe = C.NPE, ndim = C.NDIM1;
  const int64_t kmidef = C.KMIDEF;
  auto stop = [&](const std::string& why) {
    rt::fatal(
        {std::string(who) + " of element " + std::to_string(EW.IM) + ": " + why, "Program stop"});
  };
  if (npe > MAXNPE) stop(std::to_string(npe) + " nodes");
  if (npe >= 1 && (p < 0 || static_cast<int64_t>(p) + npe > static_cast<int64_t>(node_list.size())))
    stop("its nodes lie outside the node list");
  const int64_t nodes = static_cast<int64_t>(X.size()) / ndim;
  const int64_t states = kmidef > 0 ? static_cast<int64_t>(U.size()) / kmidef : 0;
  for (int i = 1; i <= npe; ++i) {
    m[i - 1] = node_list[static_cast<std::size_t>(p + i - 1)];
    if (m[i - 1] < 1 || m[i - 1] > nodes || m[i - 1] > states)
      stop("local node " + std::to_string(i) + " is node " + std::to_string(m[i - 1]) +
           ", which has no coordinates or state");
    const std::size_t o = static_cast<std::size_t>(m[i - 1] - 1) * static_cast<std::size_t>(ndim);
    EW.XX(i) = X[o];
    if (ndim >= 2) EW.YY(i) = X[o + 1];
    if (ndim == 3) EW.ZZ(i) = X[o + 2];
  }
  EW.NPE = npe < 0 ? 0 : npe;
  return npe >= 1 && run_nodal_derivatives(ndim, npe);
}

}  // namespace

void NODDERIV(std::span<const int32_t> node_list, std::span<const double> U,
              std::span<const double> X, std::span<double> G, int32_t p, bool stored_temperature) {
  const int32_t npe = C.NPE, ndim = C.NDIM1;
  const int64_t kmidef = C.KMIDEF;
  auto stop = [&](const std::string& why) {
    rt::fatal({"Nodal temperature gradient of element " + std::to_string(EW.IM) + ": " + why,
               "Program stop"});
  };
  if (ndim < 1 || ndim > 3 || static_cast<int64_t>(G.size()) < ndim)
    stop("the gradient has room for " + std::to_string(G.size()) + " of " + std::to_string(ndim) +
         " components");
  int32_t m[MAXNPE];
  const bool ran = element_derivatives("Nodal temperature gradient", node_list, U, X, p, m);
  for (int c = 0; c < ndim; ++c) G[static_cast<std::size_t>(c)] = 0.0;
  if (!ran) return;  // no kind of this node count: no gradient
  const int32_t l = C.LNOD;
  if (l < 1 || l > npe)
    stop("node " + std::to_string(l) + " asked for, the element has " + std::to_string(npe));

  const double D = (C.Redn * C.Refu * C.Refl) * (C.VISC * C.CP) / (C.VISC * C.CONDUT);
  const double a = stored_temperature ? 1.0 / D : C.CP * C.Reft / (C.Refu * C.Refu * D);
  const int32_t idef = C.IDEF;
  const int K = idef <= 3 ? 1 : idef == 4 ? 2 : 3;
  if (stored_temperature ? ndim + 1 > kmidef : (idef > kmidef || idef < 1 + K))
    stop("the state has " + std::to_string(kmidef) + " values per node");
  double Tn[MAXNPE];
  for (int j = 0; j < npe; ++j) {
    const double* u =
        U.data() + static_cast<std::size_t>(m[j] - 1) * static_cast<std::size_t>(kmidef);
    if (stored_temperature) {
      Tn[j] = a * u[ndim];
    } else {
      const double rho = u[0];
      double q2 = 0.0;
      for (int k = 1; k <= K; ++k) {
        const double v = u[k] / rho;
        q2 += v * v;
      }
      const double E = u[idef - 1];
      Tn[j] = a * C.GAM * (C.GAM - 1.0) * (E - 0.5 * rho * q2) / rho;
    }
  }
  for (int c = 0; c < ndim; ++c) {
    const Mat27& S = EW.SHPMAT[static_cast<std::size_t>(c)];
    double g = 0.0;
    for (int j = 1; j <= npe; ++j) g += S(l, j) * Tn[j - 1];
    G[static_cast<std::size_t>(c)] = g;
  }
}

void INCO_WALLFORCE(std::span<const int32_t> node_list, std::span<const double> U,
                    std::span<const double> X, int32_t p, std::span<const int32_t> side,
                    std::span<const std::array<double, 3>> W, std::span<double> VFORCE) {
  const int32_t npe = C.NPE, ndim = C.NDIM1;
  const int64_t kmidef = C.KMIDEF;
  if (ndim < 1 || ndim > 3 || kmidef < ndim || W.size() < side.size() ||
      static_cast<int64_t>(VFORCE.size()) < int64_t{ndim} * std::max(npe, 0))
    rt::fatal({"Wall force of element " + std::to_string(EW.IM) + ": " + std::to_string(ndim) +
                   " components in " + std::to_string(kmidef) + " values per node",
               "Program stop"});
  for (int64_t k = 0; k < int64_t{ndim} * std::max(npe, 0); ++k)
    VFORCE[static_cast<std::size_t>(k)] = 0.0;
  int32_t m[MAXNPE];
  if (!element_derivatives("Wall force", node_list, U, X, p, m)) return;
  const double mu = 1.0 / C.Renold;
  for (std::size_t k = 0; k < side.size(); ++k) {
    const int32_t l = side[k];
    if (l < 1 || l > npe)
      rt::fatal({"Wall force of element " + std::to_string(EW.IM) + ": the side names local node " +
                     std::to_string(l),
                 "Program stop"});
    // g[a][b] = du_a/dx_b at node l
    double g[3][3] = {};
    for (int j = 1; j <= npe; ++j) {
      const double* u =
          U.data() + static_cast<std::size_t>(m[j - 1] - 1) * static_cast<std::size_t>(kmidef);
      for (int b = 0; b < ndim; ++b) {
        const double d = EW.SHPMAT[static_cast<std::size_t>(b)](l, j);
        for (int a = 0; a < ndim; ++a) g[a][b] += d * u[a];
      }
    }
    for (int a = 0; a < ndim; ++a) {
      double f = 0.0;
      for (int b = 0; b < ndim; ++b)
        f += mu * (g[a][b] + g[b][a]) * W[k][static_cast<std::size_t>(b)];
      VFORCE[static_cast<std::size_t>((l - 1) * ndim + a)] = 2.0 * f;
    }
  }
}

}  // namespace tharsil
