// The heat time loop on the frontal solver, the unknown table and the
// outputs: node results, temperature views, restart file.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal/frontal.hpp"
#include "solver/frontal_family/frontal_family.hpp"
#include "solver/heat/heat_element.hpp"
#include "solver/heat/heat_run.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/post/surface_records.hpp"
#include "solver/post/volume_records.hpp"

namespace tharsil {

namespace {

const post::ViewDef kVolume{"temperature", "Temperature", post::RecordKind::Scalar, "itemp = "};
const post::ViewDef kSurface{"surf_temperature", "Temperature", post::RecordKind::Scalar,
                             "itemp = "};

// The views of the user unknowns: "variable_<k>_<NDT>.pos".
constexpr const char* kUserPrefix[9] = {"variable_1_", "variable_2_", "variable_3_",
                                        "variable_4_", "variable_5_", "variable_6_",
                                        "variable_7_", "variable_8_", "variable_9_"};
constexpr const char* kUserField[9] = {"variable_1", "variable_2", "variable_3",
                                       "variable_4", "variable_5", "variable_6",
                                       "variable_7", "variable_8", "variable_9"};

// Node results, views (heat: temperature times Reft, and the surface in
// 3D; user: one view per unknown, as stored) and the restart file.
void outputs(const HeatArrays& a, Conduction kind) {
  const int32_t inode = C.INODE, idef = C.IDEF;
  const bool user = kind == Conduction::User;
  const std::span<const double> T = a.state.first(static_cast<std::size_t>(inode) * idef);
  NODRES_WRITE(T, a.node_num, flow_kind(C));

  const post::ElemTableMesh mesh(a.elem_table, a.node_list, C.NEM, C.NEM2);
  const post::NodeCoords coords{a.coord, C.IDIM};
  const double scale = user ? 1.0 : C.Reft;
  int32_t v = 0;  // the unknown the view shows
  auto gather = [&](int32_t k, int32_t i) {
    post::GMSH_COMMON.val(k, 1) = scale * T[static_cast<std::size_t>((i - 1) * idef + v)];
  };
  post::ViewFile view;
  auto write = [&](const post::RecordNodes& r) {
    view.record(r, post::GMSH_COMMON.XYZG, post::GMSH_COMMON.column(1));
  };
  post::view_step_line();
  for (v = 0; v < (user ? idef : 1); ++v) {
    const std::size_t u = static_cast<std::size_t>(v);
    view.open(
        user ? post::ViewDef{kUserPrefix[u], kUserField[u], post::RecordKind::Scalar, "itemp = "}
             : kVolume,
        C.NDT);
    post::volume_pass(mesh, coords, gather, write);
    view.close();
  }
  if (C.IDIM == 3 && !user) {
    v = 0;
    const post::FaceLists faces(a.face_elem, a.face_side, a.face_type, C.NFACE);
    post::view_step_line();
    view.open(kSurface, C.NDT);
    post::surface_pass(faces, mesh, coords, gather, write);
    view.close();
  }
  RESTART_WR(T, a.node_num);
}

void copy_solution(const HeatArrays& a) {
  const std::size_t n = static_cast<std::size_t>(C.INODE) * static_cast<std::size_t>(C.IDEF);
  std::copy_n(a.eq_sol.begin(), n, a.state.begin());
}

void conduction_loop(HeatArrays a, Conduction kind) {
  const bool user = kind == Conduction::User;
  FRONT_FILE_OPEN();
  C.NDT = 1;
  FR.MAXDEF = 1;
  if (C.ISTEAD != 0) C.ITER = 1;
  const int32_t inode = C.INODE;
  const std::span<int32_t> node_last = a.node_last.first(static_cast<std::size_t>(inode));
  if (user)
    DOF_USER(a.elem_table, a.node_list, a.node_dof);
  else
    DOF_HEAT(a.elem_table, a.node_list, a.node_dof);
  const FrontArrays front =
      front_prepare(user ? FrontFamily::User : FrontFamily::Heat, a.elem_table, a.node_list,
                    node_last, a.node_dof, a.state, a.bc_flags, a.eq_sol);

  const std::string rule(51, '-');
  const std::string title = std::string(15, '-') + " Heat transfer " + std::string(21, '-');
  for (const std::string& l : {std::string(" "), " " + rule, " " + title, " " + rule}) rt::say(l);

  const FrontSystem sys{a.store_arrays(), a.node_dof, node_last, a.eq_sol, front};
  const HeatElementArrays ea{
      FaceInputs{{a.face_elem, a.face_side, a.face_type}, a.face_val, a.node_list, a.coord},
      a.state,
      a.bc_flags,
      a.mat_id,
      a.mat_prop,
      user};
  auto elem = [&](const ElementCall& c) { ELEM_HEAT(ea, c); };
  frontal_march({.counted = true,
                 .step =
                     [&] {
                       if (user)
                         FRONT_USER(sys, elem);
                       else
                         FRONT_HEAT(sys, elem);
                       return std::abs(C.RESMAX) < C.RESIDUE;
                     },
                 .output =
                     [&](bool last) {
                       copy_solution(a);
                       if (!last) outputs(a, kind);
                     },
                 .finish =
                     [&] {
                       copy_solution(a);
                       outputs(a, kind);
                       FRONT_FILE_CLOSE();
                       if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU))
                         rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
                     }});
}

}  // namespace

void node_unknowns(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                   std::span<int32_t> node_dof, int32_t per_node) {
  const int32_t nem = C.NEM, inode = C.INODE;
  FR.MAXDEF = 0;
  for (int32_t e = 0; e < nem; ++e) {
    const int32_t n = elem_table[static_cast<std::size_t>(e)];
    const int32_t p = elem_table[static_cast<std::size_t>(2 * nem + e)];
    if (n <= 0) continue;
    for (int32_t k = 0; k < n; ++k)
      node_dof[static_cast<std::size_t>(node_list[static_cast<std::size_t>(p + k)] - 1)] = per_node;
    FR.MAXDEF = per_node;
  }
  int32_t total = 0;
  for (int32_t i = 0; i < inode; ++i) {
    total += node_dof[static_cast<std::size_t>(i)];
    node_dof[static_cast<std::size_t>(inode + i)] = total;
  }
  FR.NTDOF = total;
}

void DOF_HEAT(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
              std::span<int32_t> node_dof) {
  node_unknowns(elem_table, node_list, node_dof, 1);
  rt::say_screen(rt::list_text({" TOTAL  DEGREE OF FREEDOM, NTDOF =", FR.NTDOF}));
  rt::say_screen(rt::list_text({" MAXIMUM DOFS, MAXDEF =", FR.MAXDEF}));
}

void DOF_USER(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
              std::span<int32_t> node_dof) {
  node_unknowns(elem_table, node_list, node_dof, C.IDEF);
  static const rt::Format f1("(1X,'Maximum degrees of freedom at node = ',I2)");
  static const rt::Format f2("(1X,'Total number of unknowns           = ',I8)");
  rt::say(" ");
  rt::say(f1, {FR.MAXDEF});
  rt::say(f2, {FR.NTDOF});
}

void HEAT_LOOP(HeatArrays a) { conduction_loop(a, Conduction::Heat); }
void USER_LOOP(HeatArrays a) { conduction_loop(a, Conduction::User); }

}  // namespace tharsil
