#include "converter/run.hpp"

#include "runtime/units.hpp"

namespace talvek {

Run R;

void INITAL() {
  R.ioptn = R.idim = R.icomp = 0;
  R.SCALAR = 1.0;
  R.iadres = R.ifomt = R.NUMOLD = R.IRESULT = 0;
  R.mesh_plot = R.mesh_far = R.mesh_wall = 0;
  R.NDOUB = 2;
  R.inode = R.nem = R.nodadr = R.isurf = R.NSRFADR = R.nface_vtx_max = 0;
  R.nswitch = R.max_id = 0;
  R.grid_ids.clear();
  R.grid_lines.clear();
}

void reset_run() { R = Run{}; }

std::string trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

void open_scratch(int unit, const char* name) {
  rt::units::open_marked(unit, name, std::string("talvek scratch file ") + name);
  rt::units::set_scratch(unit);
}

}  // namespace talvek
