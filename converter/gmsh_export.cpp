// A deck as a Gmsh version-1 mesh with its far-field, wall and axis
// boundary files, and the node results of a run as parsed-format views on
// its elements and boundary faces.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "converter/command_file.hpp"
#include "converter/deck_reader.hpp"
#include "converter/exports.hpp"
#include "converter/layout.hpp"
#include "converter/mesh_import.hpp"
#include "converter/node_results.hpp"
#include "converter/run.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/meshbase/int_field.hpp"
#include "solver/meshbase/view_number.hpp"

namespace talvek {

using tharsil::int_field;

namespace {

// E12.6; an exponent of three digits keeps its letter (13 columns then).
std::string gmsh_number(double x) {
  static const rt::Format e("(E12.6)");
  std::string s = " " + rt::format_text(e, {x});
  tharsil::post::restore_exponent_letter(s.data());
  return s[0] == ' ' ? s.substr(1) : s;
}

// --------------------------------------------------------------- views --

struct View {
  int unit = 0;
  int column = 0;  // the value shown (1-based column of the results), 0: velocity vector
  bool vector = false;
  bool magnitude = false;
};

// Per-node values by node number.
struct NodeValues {
  int32_t columns = 0;
  std::vector<double> v;    // columns per node number
  std::vector<char> given;  // a record for the node number
  int vel[3] = {0, 0, 0};   // columns of the velocity components (0: zero)
};

void view_header(int unit, const std::string& title) {
  std::string t = title;
  t.resize(40, ' ');
  const std::string lines[] = {"/" + std::string(53, '*'),
                               "*" + std::string(53, ' '),
                               [] {
                                 std::string s = "*  Gmsh Parsed format";
                                 s.resize(54, ' ');
                                 return s;
                               }(),
                               "*" + std::string(53, ' '),
                               t,
                               "*" + std::string(53, ' '),
                               std::string(53, '*') + "/"};
  for (const std::string& l : lines) {
    rt::units::write_line(unit, l);
    rt::say(l);
  }
}

View open_view(const std::string& file, const std::string& title, const std::string& view_line,
               int column, bool vector = false, bool magnitude = false) {
  View v;
  v.unit = rt::units::next_free();
  rt::units::open(v.unit, file, rt::units::Form::Formatted, rt::units::Status::Atomic);
  view_header(v.unit, title);
  rt::units::write_line(v.unit, " " + view_line);
  v.column = column;
  v.vector = vector;
  v.magnitude = magnitude;
  return v;
}

// The record key of an element or face of n nodes, all of them, in its own
// order: a six- or eight-node element or face is a prism or hexahedron
// record; 7, 9 and more nodes get none.
const char* key(int n, bool volume, int32_t idim, bool vector) {
  switch (n) {
    case 2:
      return vector ? "VL" : "SL";
    case 3:
      return vector ? "VT" : "ST";
    case 4:
      return (volume && idim == 3) ? (vector ? "VS" : "SS") : (vector ? "VQ" : "SQ");
    case 5:
      return vector ? "VY" : "SY";
    case 6:
      return vector ? "VI" : "SI";
    case 8:
      return vector ? "VH" : "SH";
    default:
      return nullptr;
  }
}

class Views {
 public:
  std::vector<View> views;
  NodeValues values;
  const DeckMesh* mesh = nullptr;
  int ipost = 0;  // the unit the node results were read on (0: none)

  bool made() const { return !views.empty(); }  // node results were read
  // One record of an element or face to every view.
  void record(const int32_t* all, int n_all, bool volume, int32_t idim, const std::string& what) {
    if (views.empty()) return;
    const int32_t* nodes = all;
    const int n = n_all;
    if (key(n, volume, idim, false) == nullptr) {
      ++skipped_;
      return;
    }
    for (int k = 0; k < n; ++k) {
      const int32_t id = nodes[k];
      if (id < 0 || static_cast<std::size_t>(id) >= values.given.size() ||
          !values.given[static_cast<std::size_t>(id)])
        rt::fatal({"Node " + std::to_string(id) + " of " + what +
                       " has no record in the node results file " + R.RESULT_FILE + ".",
                   "Program will stop"});
    }
    coords_.clear();
    for (int k = 0; k < n; ++k) {
      const DeckNode& p = mesh->nodes[static_cast<std::size_t>(mesh->node_position(nodes[k]))];
      for (double c : {p.x, p.y, p.z}) {
        if (!coords_.empty()) coords_ += ',';
        coords_ += gmsh_number(c);
      }
    }
    for (const View& v : views) {
      line_ = "";
      rt::units::write_line(v.unit, line_);
      line_ = std::string(key(n, volume, idim, v.vector)) + " (" + coords_ + ") {";
      for (int k = 0; k < n; ++k) {
        const std::size_t base =
            static_cast<std::size_t>(nodes[k]) * static_cast<std::size_t>(values.columns);
        auto at = [&](int col) {
          return col == 0 ? 0.0 : values.v[base + static_cast<std::size_t>(col - 1)];
        };
        if (v.vector) {
          for (int c = 0; c < 3; ++c)
            line_ += (k + c > 0 ? "," : "") + gmsh_number(at(values.vel[c]));
        } else if (v.magnitude) {
          double s = 0;
          for (int c = 0; c < 3; ++c) s += at(values.vel[c]) * at(values.vel[c]);
          line_ += (k > 0 ? "," : "") + gmsh_number(std::sqrt(s));
        } else {
          line_ += (k > 0 ? "," : "") + gmsh_number(at(v.column));
        }
      }
      rt::units::write_line(v.unit, line_ + "};");
    }
  }
  void close() {
    for (const View& v : views) {
      rt::units::write_line(v.unit, "");
      rt::units::write_line(v.unit, "");
      rt::units::write_line(v.unit, "};");
      rt::units::close(v.unit);
    }
    if (skipped_ > 0)
      rt::say(" " + std::to_string(skipped_) + " elements or faces of kinds without a view record");
  }

 private:
  std::string coords_, line_;
  int64_t skipped_ = 0;
};

// The units of the named views of a compressible or incompressible run, in
// the order GMSH_INIT opens them (0 for one not opened, every one 0 in a run
// of other columns), and the unit the node results were read on.
enum class Handle { vel, vmag, pres, temp, dnst, mach, post };

int view_unit(const Views& views, Handle h) {
  if (h == Handle::post) return views.ipost;
  const auto k = static_cast<std::size_t>(h);
  const bool named = R.icomp == 1 || R.icomp == 2;
  return named && k < views.views.size() ? views.views[k].unit : 0;
}

// One screen line per handle of `order`: " ipres  =  " and the unit in five
// columns (`wide`), else "  ipres=" and the unit in two.
void say_view_units(const Views& views, std::initializer_list<Handle> order, bool wide) {
  static const char* const name[] = {"ivel", "ivmag", "ipres", "itemp", "idnst", "imach", "ipost"};
  for (const Handle h : order) {
    std::string label = name[static_cast<std::size_t>(h)];
    label = wide ? " " + label + std::string(7 - label.size(), ' ') + "=  " : "  " + label + "=";
    rt::say(label + int_field(view_unit(views, h), wide ? 5 : 2));
  }
}

bool yes(const std::string& answer) {
  const std::size_t i = answer.find_first_not_of(' ');
  return i != std::string::npos && (answer[i] == 'y' || answer[i] == 'Y');
}

// What was read of the node results: their head lines, the columns and
// the node count.
void say_results_read(int ipost, const NodeResults& r) {
  static const rt::Format a("(A)"), a8("(A8)"), kff("('kff=',I2,' nlev=',10(A10,1X))"),
      jname("('j=',I2,1X,' name=',A10)");
  const auto n = static_cast<int64_t>(r.node.size());
  rt::say(rt::list_text({"gmsh_post, ipost = ", ipost, " icomp=", R.icomp}));
  rt::say(a, {r.head[0]});
  rt::say(a, {r.head[1]});
  const int itest = r.counts_on_line2 ? 1 : 0;
  if (itest == 1) rt::say(rt::list_text({"node =", n, " icolum=", r.columns}));
  rt::say(a, {r.head[2]});
  if (itest == 0)
    for (const std::string& t : r.titles) rt::say(a8, {t});
  rt::say(rt::list_text({"itest=", itest}));
  if (itest == 1) {
    rt::say(rt::list_text({r.head[3]}));
    rt::Items items;
    items.add(static_cast<int64_t>(r.titles.size()));
    for (std::size_t k = 0; k < r.titles.size() && k < 10; ++k) items.add(r.titles[k]);
    rt::say(kff, items.span());
    for (std::size_t j = 0; j < r.titles.size(); ++j)
      rt::say(jname, {static_cast<int64_t>(j), r.titles[j]});
  }
  rt::say(rt::list_text({"Total nodes = ", n, " columns = ", r.columns}));
  rt::say(rt::list_text({"out of gmsh_post"}));
}

// Whether views are made, and from which results file.
void GMSH_INIT(Views& views, const DeckMesh& mesh, int32_t idim) {
  bool make = false;
  std::string file = R.RESULT_FILE;
  if (R.ioptn == 7) {
    make = R.IRESULT == 1;
    if (!make) {
      rt::say("Do you want to create GMSH post-processing files ?");
      rt::say("Please enter \"Yes or No\" ? ");
      const std::string a = rt::keyboard_line("yes or no");
      rt::say(a);
      make = yes(a);
      if (make) {
        rt::say("Please enter the result file");
        file = trim_right(rt::keyboard_line("the name of the result file"));
        rt::say(file);
        check_inside(file, "(the result file typed)");
        INQUIR(file, "");
      }
    }
  } else if (R.ioptn == 72) {
    make = true;
    if (R.IRESULT != 1)
      rt::fatal({"resu = gmsh_post converts node results: name their file with the key cfd_result.",
                 "Program will stop"});
  }
  if (!make) return;
  R.RESULT_FILE = file;
  const int unit = rt::units::next_free();
  rt::units::open(unit, file, rt::units::Form::Formatted, rt::units::Status::Old);
  const NodeResults r = read_node_results(unit, file);
  rt::units::close(unit);
  views.ipost = unit;
  say_results_read(unit, r);
  NodeValues& nv = views.values;
  nv.columns = r.columns;
  nv.v.assign((static_cast<std::size_t>(mesh.max_node) + 1) * static_cast<std::size_t>(r.columns),
              0.0);
  nv.given.assign(static_cast<std::size_t>(mesh.max_node) + 1, 0);
  for (std::size_t k = 0; k < r.node.size(); ++k) {
    const int32_t id = r.node[k];
    if (mesh.node_position(id) < 0)
      rt::fatal({"The node results file " + file + " holds a record of node " + std::to_string(id) +
                     ", which the mesh of " + R.input_file + " does not have.",
                 "Program will stop"});
    std::copy(
        r.values.begin() + static_cast<std::ptrdiff_t>(k * static_cast<std::size_t>(r.columns)),
        r.values.begin() +
            static_cast<std::ptrdiff_t>((k + 1) * static_cast<std::size_t>(r.columns)),
        nv.v.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(id) *
                                                   static_cast<std::size_t>(r.columns)));
    nv.given[static_cast<std::size_t>(id)] = 1;
  }
  auto col = [&](int c) { return c <= r.columns ? c : 0; };
  if (R.icomp == 1 || R.icomp == 2) {
    int pres, temp, dnst = 0, mach = 0;
    if (R.icomp == 1) {
      for (int k = 0; k < idim; ++k) nv.vel[k] = col(k + 1);
      pres = col(idim + 1);
      temp = col(idim + 2);
    } else {
      const int c = r.columns == 7 ? 3 : idim;
      nv.vel[0] = col(2);
      nv.vel[1] = col(3);
      nv.vel[2] = (idim == 3 || r.columns == 7) ? col(c + 1) : 0;
      pres = col(c + 2);
      temp = col(c + 4);
      dnst = col(1);
      mach = col(c + 3);
    }
    views.views.push_back(open_view("vel.pos", "*  Velocity Vector post-processing view ",
                                    "View \"velocity vector plot\" {", 0, true));
    views.views.push_back(open_view("vmag.pos", "*  Velocity magnitude post-processing vi",
                                    "View \"velocity magnitude plot\" {", 0, false, true));
    views.views.push_back(open_view("pres.pos", "*  Scalar pressure post-processing view ",
                                    "View \"Pressure contour\" {", pres));
    views.views.push_back(open_view("temp.pos", "*  Scalar Temperature post-processing vi",
                                    "View \"Temperature contour\" {", temp));
    if (R.icomp == 2) {
      views.views.push_back(open_view("dnst.pos", "*  Scalar density post-processing view  ",
                                      "View \"Density  contour\" {", dnst));
      views.views.push_back(open_view("mach.pos", "*  Scalar Mach number post-processing vi",
                                      "View \"Mach number contour\" {", mach));
    }
    rt::say("");
    using H = Handle;
    say_view_units(views, {H::vel, H::vmag, H::pres, H::dnst, H::temp, H::mach, H::post}, true);
  } else {
    // One view per value column, at most seven, named by the column titles.
    std::vector<std::string> taken = run_files();
    for (const char* f : {"gmsh_farfield.geo", "gmsh_wall.geo", "gmsh_axis.geo"})
      taken.emplace_back(f);
    for (int k = 1; k <= std::min(7, r.columns); ++k) {
      const std::string name = static_cast<std::size_t>(k) < r.titles.size()
                                   ? r.titles[static_cast<std::size_t>(k)]
                                   : "icolum_" + std::to_string(k);
      const std::string file_name = safe_file_name(name, ".pos", taken);
      const std::string stem = file_name.substr(0, file_name.size() - 4);
      rt::say(rt::list_text({"icolum_" + std::to_string(k) + " = ", " file_name=", file_name}));
      views.views.push_back(open_view(file_name, "* " + stem + " post-processing view",
                                      "View \"" + stem + " plot\" {", k));
    }
  }
}

// ----------------------------------------------------------------- mesh --

// The Gmsh type of a planar element (a 2D element or a 3D face) and its node
// order (deck positions): corners first.
int planar_type(int n, const int*& order) {
  static const int tri6[] = {1, 3, 5, 2, 4, 6}, quad8[] = {1, 3, 5, 7, 2, 4, 6, 8},
                   quad9[] = {1, 3, 5, 7, 2, 4, 6, 8, 9};
  order = nullptr;
  switch (n) {
    case 3:
      return 2;
    case 4:
      return 3;
    case 6:
      order = tri6;
      return 9;
    case 8:
      order = quad8;
      return 16;
    case 9:
      order = quad9;
      return 10;
    default:
      return 0;
  }
}

int volume_type(int32_t idim, int n, const int*& order) {
  if (idim == 2) return planar_type(n, order);
  order = nullptr;
  return n == 4 ? 4 : n == 5 ? 7 : n == 6 ? 6 : n == 8 ? 5 : 0;
}

// A boundary face: in 2D a line of 2 or 3 nodes (ends first).
int face_type(int32_t idim, int m, const int*& order) {
  static const int line3[] = {1, 3, 2};
  if (idim == 3) return planar_type(m, order);
  order = m == 3 ? line3 : nullptr;
  return m == 2 ? 1 : m == 3 ? 8 : 0;
}

std::string element_line(int64_t id, int type, int physical, int elementary, const int32_t* nodes,
                         int n, const int* order) {
  std::string l = " " + std::to_string(id) + " " + std::to_string(type) + " " +
                  std::to_string(physical) + " " + std::to_string(elementary) + " " +
                  std::to_string(n);
  for (int k = 0; k < n; ++k) l += " " + std::to_string(nodes[order ? order[k] - 1 : k]);
  return l;
}

}  // namespace

void GMSH_DECK() {
  const DeckMesh mesh = read_deck({.edge = true, .comp = false});
  if (mesh.idim != 0) rt::say(rt::list_text({"in gmsh_deck, idim = ", mesh.idim}));
  if (mesh.idim != 0) R.idim = mesh.idim;
  if (mesh.icomp != 0) R.icomp = mesh.icomp;
  rt::say(" gmsh_deck, icomp = " + int_field(R.icomp, 2));
  const int32_t idim = export_dimension(mesh);
  const auto iface = static_cast<int64_t>(mesh.faces.size());
  rt::say(
      rt::list_text({"Total number of nodes, INODE=", static_cast<int64_t>(mesh.nodes.size())}));
  rt::say(rt::list_text({"Maximum node id = ", mesh.max_node}));
  say_box(mesh);
  rt::say(rt::list_text({"elem, idim=", idim}));
  say_element_counts(mesh, idim, true);
  rt::say(rt::list_text({"# iface = ", 0, " idim=", idim}));
  say_face_sets(mesh);
  Views views;
  views.mesh = &mesh;
  GMSH_INIT(views, mesh, idim);
  {
    // The view handles and the ten pointers of the mesh writer's arrays.
    rt::say(" In gmsh_init");
    using H = Handle;
    say_view_units(views, {H::post, H::mach, H::pres, H::dnst, H::temp, H::vmag, H::vel}, false);
    int64_t nodadr = 0;
    for (const DeckElement& e : mesh.elements) nodadr += e.count;
    const int64_t x = mesh.max_node;
    const int64_t step[] = {0, 5 * rounded(static_cast<int64_t>(mesh.elements.size())),
                            rounded(nodadr), 6 * x, 2 * x, 2 * x, 2 * x, 2 * x, 2 * x, 6 * x};
    std::string line;
    int64_t p = 1;
    for (int k = 0; k < 10; ++k) {
      p += step[k];
      line += int_field(p, 8) + " ";
      if (k % 5 == 4) rt::say(" " + line), line.clear();
    }
    rt::say(rt::list_text({"In gmsh_write, icolumn = ", views.values.columns, " icomp=", R.icomp}));
  }

  // The plot choice and the kinds plotted.
  int plot = idim == 3 ? 1 : 2;
  if (R.mesh_plot >= 1 && R.mesh_plot <= 3) plot = R.mesh_plot;
  bool far = false, wall = false;
  rt::say(rt::list_text({"iface=", iface}));
  rt::say(rt::list_text({"ioptn=", R.ioptn}));
  if (R.ioptn == 7) {
    if (R.mesh_plot == 0) {
      rt::say("");
      rt::say(" Please enter \"1\" for boundary mesh only [default for  3d]");
      rt::say("        enter \"2\" for volume mesh only [default for 2d]");
      rt::say("        enter \"3\" for volume mesh + boundary mesh");
      const std::string a = rt::keyboard_line("the mesh to write (1, 2 or 3)");
      if (!a.empty() && a[0] >= '1' && a[0] <= '3') plot = a[0] - '0';
    }
    static const char* const choice[] = {"\"1\" for boundary mesh only (default for 3d)",
                                         "\"2\" for volume mesh only default for 2d)",
                                         "\"3\" for volume mesh + boundary mesh"};
    rt::say(rt::list_text({choice[plot - 1]}));
    if (plot != 2) {
      if (R.mesh_far == 0) {
        rt::say("enter \"yes\" for plotting farfield : ");
        far = yes(rt::keyboard_line("yes or no"));
      }
      if (R.mesh_wall == 0) {
        rt::say("enter \"yes\" for plotting solid face : ");
        wall = yes(rt::keyboard_line("yes or no"));
      }
    }
  }
  if (R.mesh_far != 0) far = R.mesh_far == 2;
  if (R.mesh_wall != 0) wall = R.mesh_wall == 2;
  const int32_t i_far = far ? 0 : 5, i_solid = wall ? 1 : 0;
  rt::say(rt::list_text({"i_far =", i_far, " i_solid = ", i_solid}));
  auto plotted = [&](int32_t kind) {
    return (kind == 0 && far) || (kind == 1 && wall) || kind == 7;
  };
  int64_t per_kind[3] = {};  // far field, walls, axis
  for (const DeckFaceSet& f : mesh.faces)
    if (plotted(f.kind))
      per_kind[f.kind == 0 ? 0 : f.kind == 1 ? 1 : 2] += (f.last - f.first + f.step) / f.step;
  static const char* const key[] = {"", "not", "yes"};
  rt::say(rt::list_text({"mesh_wall=", key[R.mesh_wall], " ielem_solid=", per_kind[1],
                         " ielem_far=", per_kind[0], " ielem_ax_vy=", per_kind[2]}));

  // Element lines first, so that every count is the number of lines written.
  std::vector<std::string> volume, boundary[3];
  int32_t max_id = 0;
  for (const DeckElement& e : mesh.elements) max_id = std::max(max_id, e.id);
  static const int kPhysical2[] = {0, 0, 0, 1, 2, 0, 3, 0, 0, 4},
                   kPhysical3[] = {0, 0, 0, 0, 5, 6, 7, 0, 8};
  int64_t skipped = 0;
  if (plot != 1)
    for (const DeckElement& e : mesh.elements) {
      const int* order = nullptr;
      const int type = volume_type(idim, e.count, order);
      if (type == 0) {
        ++skipped;
        continue;
      }
      const int physical =
          idim == 2 ? (e.count == 8 ? 5 : kPhysical2[e.count]) : kPhysical3[e.count];
      volume.push_back(
          element_line(e.id, type, physical, 1, mesh.nodes_of(e).data(), e.count, order));
    }
  if (plot != 1)
    for (const DeckElement& e : mesh.elements)
      views.record(mesh.nodes_of(e).data(), e.count, true, idim, "element " + std::to_string(e.id));
  say_solid_progress(mesh, 10);
  const bool views_made = views.made();
  if (plot == 2 && !views_made) {
    rt::say("$ENDELM");
  } else {
    rt::say(rt::list_text({"Total elements, nem = ", static_cast<int64_t>(mesh.elements.size())}));
    rt::say(rt::list_text({"ipost=", views_made ? 1 : 0, " iout=", plot}));
  }
  if (plot != 2) {
    rt::say(rt::list_text({"reading back boundary element from tempory unit"}));
    rt::say(rt::list_text({"total number of boundary elements = ", iface}));
    rt::say(rt::list_text({"i_far=", i_far}));
    int64_t id = plot == 1 ? 0 : max_id;
    int physical = 0;
    const DeckFaceSet* last = nullptr;
    for_each_face(mesh, idim, "Gmsh", plotted, [&](const DeckFace& f) {
      if (f.set != last) {
        last = f.set;
        ++physical;
        rt::say(rt::list_text({f.set->first, f.set->last, f.set->step, f.set->side, f.set->kind}));
      }
      const int group = f.set->kind == 0 ? 1 : f.set->kind == 1 ? 2 : 3;
      const int* order = nullptr;
      const int type = face_type(idim, f.count, order);
      views.record(f.nodes, f.count, false, idim,
                   "a face of element " + std::to_string(f.element->id));
      if (type == 0) {
        ++skipped;
        return;
      }
      boundary[group - 1].push_back(
          element_line(++id, type, physical, group, f.nodes, f.count, order));
    });
  }
  views.close();
  if (skipped > 0)
    rt::say(" " + std::to_string(skipped) +
            " elements or faces of kinds without a Gmsh element type are not written");

  // The mesh and the three boundary files.
  int units[4] = {R.IOUTU, 0, 0, 0};
  const char* files[] = {"gmsh_farfield.geo", "gmsh_wall.geo", "gmsh_axis.geo"};
  for (int k = 0; k < 3; ++k) {
    units[k + 1] = rt::units::next_free();
    rt::units::open(units[k + 1], files[k], rt::units::Form::Formatted, rt::units::Status::Atomic);
  }
  std::string l;
  const std::string inode = int_field(static_cast<int64_t>(mesh.nodes.size()), 8);
  rt::say("$NOD");
  rt::say(inode);
  for (int u : units) {
    rt::units::write_line(u, "$NOD");
    rt::units::write_line(u, inode);
  }
  for (const DeckNode& n : mesh.nodes) {
    l = " " + std::to_string(n.id) + " " + real_text(n.x) + " " + real_text(n.y) + " " +
        real_text(n.z);
    for (int u : units) rt::units::write_line(u, l);
  }
  const int64_t total = static_cast<int64_t>(volume.size() + boundary[0].size() +
                                             boundary[1].size() + boundary[2].size());
  for (int k = 0; k < 4; ++k) {
    rt::units::write_line(units[k], "$ENDNOD");
    rt::units::write_line(units[k], "$ELM");
    rt::units::write_line(
        units[k], int_field(k == 0 ? total : static_cast<int64_t>(boundary[k - 1].size()), 8));
  }
  rt::say("$ENDNOD");
  rt::say("$ELM");
  rt::say(int_field(total, 8));
  for (const std::string& e : volume) rt::units::write_line(R.IOUTU, e);
  for (int k = 0; k < 3; ++k)
    for (const std::string& e : boundary[k]) {
      rt::units::write_line(R.IOUTU, e);
      rt::units::write_line(units[k + 1], e);
    }
  for (int u : units) rt::units::write_line(u, "$ENDELM");
  for (int k = 1; k < 4; ++k) rt::units::close(units[k]);
}

const char* const* fixed_outputs(int ioptn) {
  static const char* const none[] = {nullptr};
  static const char* const gmsh[] = {
      "gmsh_farfield.geo", "gmsh_wall.geo", "gmsh_axis.geo", "vel.pos",  "vmag.pos",
      "pres.pos",          "temp.pos",      "dnst.pos",      "mach.pos", nullptr};
  static const char* const results[] = {
      "tmp.vel",     "tmp.mag",      "tmp.pres",     "tmp.temp",     "tmp.dnst",     "tmp.mach",
      "ensight.vel", "ensight.pres", "ensight.dnst", "ensight.mach", "ensight.temp", nullptr};
  static const char* const post[] = {"en6.geo", nullptr};
  switch (ioptn) {
    case 7:
    case 71:
    case 72:
      return gmsh;
    case 3:
    case 5:
      return results;
    case 6:
      return post;
    default:
      return none;
  }
}

}  // namespace talvek
