// Surface loads over the boundary-face list.
#include "solver/mesh/surface_loads.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/nodal_derivatives.hpp"
#include "solver/meshbase/tables.hpp"

namespace tharsil {

namespace {

constexpr double kMachFloor = 9.999999974752427e-07;  // 1e-6 in single precision
constexpr double kDivFloor = 1.0000000036274937e-15;  // 1e-15 in single precision

// A flow state at a face node.
struct NodeFlow {
  double rho = 0, u = 0, v = 0, w = 0, p = 0, cp = 0;
};

NodeFlow node_flow(const double* s, const FlowKind& kind) {
  const FlowRecord record = kind.record;
  NodeFlow f;
  const double q = 0.5 * C.Refu * C.Refu * C.Redn;
  if (record == FlowRecord::incompressible) {
    f.rho = 1.0;
    f.u = s[0];
    f.v = C.NDIM1 >= 2 ? s[1] : 0.0;
    f.w = C.NDIM1 == 3 ? s[2] : 0.0;
    f.p = s[C.IDEF - 1];
    f.cp =
        kind.relative_pressure ? f.p * C.Refu * C.Refu * C.Redn / q : (C.Repr * f.p - C.Repr) / q;
  } else if (record == FlowRecord::compressible) {
    f.rho = s[0];
    f.u = s[1] / f.rho;
    f.v = s[2] / f.rho;
    f.w = C.IDIM == 3 ? s[3] / f.rho : 0.0;
    const double E = s[C.IDEF - 1];
    f.p = (C.GAM - 1.0) * (E - 0.5 * f.rho * (f.u * f.u + f.v * f.v + f.w * f.w));
    f.cp = C.FMACH > kMachFloor
               ? (C.GAM * f.p - 1.0) / (0.5 * C.GAM * C.FMACH * C.FMACH)
               : (C.GAM * f.p * C.Repr - C.Repr) / (0.5 * C.Redn * C.Refu * C.Refu);
  }
  // other problem types carry no flow state: the geometric sums alone
  return f;
}

std::string ef(const char* fmt, std::initializer_list<rt::Item> items) {
  return rt::format_text(rt::Format(fmt), items);
}

void dashes(int n) { rt::say(" " + std::string(static_cast<std::size_t>(n), '-')); }

void reference_block(double S) {
  rt::say(" ");
  rt::say(" The following parameters are all in nondimensional form");
  rt::say("");
  rt::say(" The real values could be obtained by multiplying");
  rt::say(" the dynamic pressure ");
  rt::say(" ");
  rt::say(" Q = 0.5*redn*refu*refu  ");
  rt::say(ef("(1X,'  = ',E12.6)", {0.5 * C.Redn * C.Refu * C.Refu}));
  rt::say(" ");
  rt::say(" and the reference area S ");
  rt::say(" ");
  rt::say(" S = refl            ,for 2d problems  ");
  rt::say(" S = refl*refl*pii   ,for axisymmetric problems");
  rt::say(" S = refl*refl       ,for 3d problems");
  rt::say(" ");
  rt::say(ef("(1X,'non-dimensioless area REFARA   = ',E12.6)", {S}));
  rt::say(" ");
  rt::say(ef("(1X,'reference area        AREA_ref = ',E12.6)", {C.Rarea}));
  dashes(54);
}

void pressure_table(const SurfaceSums& r, double f) {
  rt::say(" ");
  dashes(59);
  rt::say(" Pressure force coef. ( Cp ) in xyz directions are :        ");
  rt::say(ef("(1X,'x-axis Force Coefficient-- (drag) ---- CDX     = ',E12.6)", {r.CDX * f}));
  rt::say(ef("(1X,'y-axis Force Coefficient-- (lift) ---- CDY     = ',E12.6)", {r.CDY * f}));
  rt::say(ef("(1X,'z-axis Force Coefficient-- (side) ---- CDZ     = ',E12.6)", {r.CDZ * f}));
  rt::say("  ");
  rt::say(ef("(1X,'Total dimensionless area            -- AREA    = ',E12.6)", {r.AREA[1]}));
  rt::say("  ");
  rt::say(" Moment coef. and moment center about x,y,z axises are :    ");
  rt::say("  ");
  rt::say(ef("(1X,'x- axis Moment coefficient (Rolling) -- CMX     = ',E12.6)", {r.CMX * f}));
  rt::say(ef("(1X,'y- center of pressure      ------------ CMX/CDZ = ',E12.6)", {r.CPCENT[1]}));
  rt::say(ef("(1X,'y- axis Moment coefficient (Yawing) --- CMY     = ',E12.6)", {r.CMY * f}));
  rt::say(ef("(1X,'z- center of pressure      ------------ CMY/CDX = ',E12.6)", {r.CPCENT[2]}));
  rt::say(ef("(1X,'z- axis Moment coefficient (Pitching) - CMZ     = ',E12.6)", {r.CMZ * f}));
  rt::say(ef("(1X,'x- center of pressure      ------------ CMZ/CDY = ',E12.6)", {r.CPCENT[0]}));
  rt::say("  ");
  dashes(59);
}

void stress_heading() {
  rt::say(" ");
  rt::say(" Total integration for each stress tensor :");
}

void shear_table(double tx, double ty, double tz, double area, bool wide) {
  rt::say(" ");
  rt::say(" Total shear stress in xyz directions are :");
  rt::say(wide ? ef("(1X,'Tx = ',E13.6,' Ty = ',E13.6,' Tz = ',E13.6)", {tx, ty, tz})
               : ef("(1X,'Tx = ',E12.6,' Ty = ',E12.6,' Tz = ',E12.6)", {tx, ty, tz}));
  rt::say(ef("(1X,'Total dimensionless area for shear stress = ',E12.6)", {area}));
  rt::say("");
  dashes(54);
}

void projection_table(const SurfaceSums& r) {
  rt::say(" ");
  rt::say(ef("(1X,'x-projection area,        FRONTX = ',E12.6)", {r.FRONTX}));
  rt::say(ef("(1X,'y-projection area,        FRONTY = ',E12.6)", {r.FRONTY}));
  rt::say(ef("(1X,'z-projection area,        FRONTZ = ',E12.6)", {r.FRONTZ}));
  rt::say(ef("(1X,'Total x-directional area, AREAX  = ',E12.6)", {r.AREAX}));
  rt::say(ef("(1X,'Total y-directional area, AREAY  = ',E12.6)", {r.AREAY}));
  rt::say(ef("(1X,'Total z-directional area, AREAZ  = ',E12.6)", {r.AREAZ}));
}

void last_step_tables(SurfaceSums& r) {
  rt::say(rt::list_text({std::string(45, '-')}));
  const double pi = std::numbers::pi;
  const double S = C.NDIM1 >= 3 ? C.Refl * C.Refl : C.IAXIAL != 0 ? C.Refl * C.Refl * pi : C.Refl;
  reference_block(S);
  const double f = S / C.Rarea;
  if (C.ILIFT == 2) {
    if (C.IAXIAL == 1) r.CDY = C.CDY = 0.0;
    rt::say(
        ef("(1X,' CDX =',E14.7,1X,' CDY =',E14.7,' CDZ =',E14.7,1X,'CDX_1=',E14.7,1X,'CDY_1=',"
           "E14.7,'CDZ_1 =',E14.7)",
           {r.CDX, r.CDY, r.CDZ, r.CDX * f, r.CDY * f, r.CDZ * f}));
    return;
  }
  if (r.seen[2]) {
    if (C.IAXIAL == 1) r.CDY = C.CDY = 0.0;
    pressure_table(r, f);
  }
  if (C.IVSCO == 1 && C.IFRIC == 1) {
    stress_heading();
    shear_table(r.Tx * f, r.Ty * f, r.Tz * f, r.AREA[4], true);
  }
  if (r.seen[3]) {
    if (C.IAXIAL == 1) r.FORCEY = C.FORCEY = 0.0;
    rt::say(" ");
    rt::say(" Total inviscid flux for each momentum equation :");
    rt::say(
        ef("(1X,'Fnx = ',E12.6,' Fny = ',E12.6,' Fnz = ',E12.6)", {r.FORCEX, r.FORCEY, r.FORCEZ}));
    rt::say(ef("(1X,'Total dimensionless area for momentum flux = ',E12.6)", {r.AREA[3]}));
    rt::say("");
    dashes(54);
  }
  if (r.seen[4]) {
    stress_heading();
    const auto& T = r.T;
    rt::say(ef("(1X,'TXX = ',E12.6,' TXY = ',E12.6,' TXZ = ',E12.6)", {T[0][0], T[0][1], T[0][2]}));
    rt::say(ef("(1X,'TYX = ',E12.6,' TYY = ',E12.6,' TYZ = ',E12.6)", {T[1][0], T[1][1], T[1][2]}));
    rt::say(ef("(1X,'TZX = ',E12.6,' TZY = ',E12.6,' TZZ = ',E12.6)", {T[2][0], T[2][1], T[2][2]}));
    shear_table(r.Tx, r.Ty, r.Tz, r.AREA[4], false);
  }
  if (r.seen[5]) {
    rt::say(" ");
    rt::say(" Total mass flux in xyz-directions :");
    rt::say(
        ef("(1X,'Mas-x = ',E12.6,' Mas-y = ',E12.6,' Mas-z=',E12.6)", {r.MASX, r.MASY, r.MASZ}));
    rt::say(ef("(1X,'Net mass flux inside the control volume = ',ES12.6)", {-r.MASS}));
    rt::say(ef("(1X,'Total dimensionless area for mass flux  = ',E12.6)", {r.AREA[5]}));
    rt::say("");
    dashes(54);
  }
  if (r.seen[6]) {
    rt::say(" ");
    rt::say(" Total temperature flux in xyz-directions :");
    rt::say(" The normal direction is from element center to face");
    rt::say(ef("(1X,'Tempx = ',E12.6,' Tempy = ',E12.6,' Tempz = ',E12.6)",
               {r.TEMPX, r.TEMPY, r.TEMPZ}));
    rt::say(ef("(1X,'Total thermal flux into surface  = ',E12.6)", {r.HEAT}));
    rt::say(ef("(1X,'Total dimensionless area         = ',E12.6)", {r.AREA[6]}));
    rt::say("");
    dashes(54);
  }
}

[[noreturn]] void bad_face(int32_t k, const std::string& why) {
  rt::fatal({"Surface loads: boundary face " + std::to_string(k) + ": " + why, "Program stop"});
}

}  // namespace

SurfaceSums SURFLOAD(std::span<const double> U, std::span<const double> X, const BFaceList& faces,
                     std::span<const int32_t> node_list, const topo::ElemTable& elem,
                     const FlowKind& kind, const ViscousKernels& kernels) {
  SurfaceSums r;
  C.CDX = C.CDY = C.CDZ = 0.0;
  C.FORCEX = C.FORCEY = C.FORCEZ = 0.0;
  C.CPCENT = {0.0, 0.0, 0.0};

  const int32_t idim = C.IDIM, ndim = C.NDIM1;
  const int64_t kmidef = C.KMIDEF;
  const bool friction = C.IFRIC == 1;
  const bool wall_shear = C.IVSCO == 1 && friction;
  const bool incompressible = kind.record == FlowRecord::incompressible;
  std::array<double, MAXVFORCE> vforce{};
  std::array<double, 3> tgrad{};
  std::array<int32_t, topo::NNSIDE_WORDS> local{};
  std::array<std::array<double, 3>, topo::NNSIDE_WORDS> share{};

  const int32_t nface = faces.size();
  if (static_cast<int32_t>(faces.side.size()) < nface ||
      static_cast<int32_t>(faces.type.size()) < nface)
    bad_face(nface, "the side and type arrays are shorter than the element array");
  for (int32_t k = 1; k <= nface; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    const int32_t e = faces.elem[kk], side = faces.side[kk], type = faces.type[kk];
    // 1. the face's element in hand
    EW.IM = e;
    C.NPE = elem.npe(e);
    EW.NPE = C.NPE;
    const int32_t s = elem.start(e);
    // 2. its type
    if (type >= 2 && type <= 6) r.seen[static_cast<std::size_t>(type)] = true;
    if (type <= 0 || type == 7 || type == 10) continue;
    // 3. its nodes and normals
    int32_t count = 0;
    SIDE_NODES(node_list, X, s, side, count);
    if (count > topo::NNSIDE_WORDS) bad_face(k, std::to_string(count) + " nodes on one side");
    for (int32_t m = 0; m < count; ++m) {
      local[static_cast<std::size_t>(m)] = topo::SW.NNSIDE[static_cast<std::size_t>(m)];
      for (int c = 0; c < 3; ++c)
        share[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)] =
            SG.FACEW[static_cast<std::size_t>(c)][static_cast<std::size_t>(m)];
    }
    const double farea = SG.FAREA;
    const WallFace face{SG.SNORM,
                        std::span<const int32_t>(local.data(), static_cast<std::size_t>(count))};
    // 4. the element's viscous forces
    // (an incompressible flow: the viscous stress at the side's nodes on the
    // side's weights, a laminar load that needs no wall function)
    const auto element_forces = [&] {
      if (incompressible)
        INCO_WALLFORCE(node_list, U, X, s, face.nodes,
                       std::span<const std::array<double, 3>>(share.data(), face.nodes.size()),
                       vforce);
      else
        ELMSTRESS(node_list, U, X, vforce, s, face, kernels, kind.elements);
    };
    bool have_forces = false;
    if (friction) {
      element_forces();
      have_forces = true;
      if (k == 1) rt::say(rt::list_text({"tensor"}));
    }
    if (type == 4 && !have_forces && count > 0) {
      element_forces();
      have_forces = true;
    }
    // 5. the face nodes
    for (int32_t m = 1; m <= count; ++m) {
      const int32_t l = local[static_cast<std::size_t>(m - 1)];
      const int64_t at = int64_t{s} + l - 1;
      if (at < 0 || at >= static_cast<int64_t>(node_list.size()))
        bad_face(k, "its local node " + std::to_string(l) + " lies outside the node list");
      const int32_t n = node_list[static_cast<std::size_t>(at)];
      const int64_t cx = (int64_t{n} - 1) * idim;
      const int64_t cu = (int64_t{n} - 1) * kmidef;
      if (n < 1 || cx + idim > static_cast<int64_t>(X.size()) ||
          cu + kmidef > static_cast<int64_t>(U.size()))
        bad_face(k, "node " + std::to_string(n) + " has no coordinates or state");
      const double x = X[static_cast<std::size_t>(cx)];
      const double y = ndim >= 2 && idim >= 2 ? X[static_cast<std::size_t>(cx + 1)] : 0.0;
      const double z = ndim == 3 && idim >= 3 ? X[static_cast<std::size_t>(cx + 2)] : 0.0;
      const auto& nv = share[static_cast<std::size_t>(m - 1)];
      const double nx = nv[0], ny = nv[1], nz = nv[2];
      const NodeFlow q = node_flow(U.data() + cu, kind);

      switch (type) {
        case 1: {
          C.CDX += nx * q.cp;
          C.CDY += ny * q.cp;
          C.CDZ += nz * q.cp;
          if (C.IAXIAL == 1) C.CDY = 0.0;
          if (m == 1) r.AREA[1] += farea;
          if (C.NDT == 1) {
            if (nx >= 0) r.FRONTX += nx;
            if (ny >= 0) r.FRONTY += ny;
            if (nz >= 0) r.FRONTZ += nz;
            r.AREAX += nx;
            r.AREAY += ny;
            r.AREAZ += nz;
          }
          const double fx = nx * q.cp;
          const double fy = C.IAXIAL == 1 ? 0.0 : ny * q.cp;
          const double fz = idim == 2 ? 0.0 : nz * q.cp;
          const double zc = idim == 2 ? 0.0 : z;
          r.CMX += y * fz - zc * fy;
          r.CMY += zc * fx - x * fz;
          r.CMZ += x * fy - y * fx;
          if (wall_shear) {
            const std::size_t o = static_cast<std::size_t>((l - 1) * ndim);
            r.Tx -= vforce[o];
            if (ndim >= 2) r.Ty -= vforce[o + 1];
            if (ndim == 3) r.Tz -= vforce[o + 2];
          }
          break;
        }
        case 3: {
          const double un = nx * q.u + ny * q.v + nz * q.w;
          C.FORCEX += nx * q.p + q.u * q.rho * un;
          C.FORCEY += ny * q.p + q.v * q.rho * un;
          C.FORCEZ += nz * q.p + q.w * q.rho * un;
          if (m == 1) r.AREA[3] += farea;
          break;
        }
        case 4: {
          // the viscous force of this face node, in each direction a, split by
          // the components b of the face's unit normal there
          C.LNOD = l;
          const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
          const double nb[3] = {len > 0 ? nx / len : 0.0, len > 0 ? ny / len : 0.0,
                                len > 0 ? nz / len : 0.0};
          const std::size_t o = static_cast<std::size_t>((l - 1) * ndim);
          for (int a = 0; a < ndim && a < 3; ++a)
            for (int b = 0; b < ndim && b < 3; ++b)
              r.T[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] -=
                  vforce[o + static_cast<std::size_t>(a)] * nb[b];
          if (m == 1) r.AREA[4] += farea;
          break;
        }
        case 5:
          if (m == 1) r.AREA[5] += farea;
          r.MASX += q.u * q.rho * nx;
          r.MASY += q.v * q.rho * ny;
          r.MASZ += q.w * q.rho * nz;
          break;
        case 6:
          C.LNOD = l;
          NODDERIV(node_list, U, X, tgrad, s, kind.heat);
          r.TEMPX -= nx * tgrad[0];
          if (ndim >= 2) r.TEMPY -= ny * tgrad[1];
          if (ndim == 3) r.TEMPZ -= nz * tgrad[2];
          if (m == 1) r.AREA[6] += farea;
          break;
        default:
          break;  // 2 and 8, 9, 11, ...: the nodes are found, nothing is summed
      }
    }
  }

  // 3. totals and centres of pressure
  r.MASS = r.MASY + r.MASZ + r.MASX;
  r.HEAT = r.TEMPY + r.TEMPZ + r.TEMPX;
  if (std::fabs(C.CDY) > kDivFloor) C.CPCENT[0] = r.CMZ / C.CDY;
  if (std::fabs(C.CDZ) > kDivFloor) C.CPCENT[1] = r.CMX / C.CDZ;
  if (std::fabs(C.CDX) > kDivFloor) C.CPCENT[2] = r.CMY / C.CDX;
  r.CDX = C.CDX;
  r.CDY = C.CDY;
  r.CDZ = C.CDZ;
  r.FORCEX = C.FORCEX;
  r.FORCEY = C.FORCEY;
  r.FORCEZ = C.FORCEZ;
  r.CPCENT = C.CPCENT;

  // 4. the tables of the last step, 5. the projection of the first
  bool short_form = false;
  if (C.NDT >= C.ITER) {
    last_step_tables(r);
    short_form = C.ILIFT == 2;
  }
  if (C.NDT == 1 && !short_form) projection_table(r);
  return r;
}

}  // namespace tharsil
