// The layers of the solver as its includes and libraries show them: the
// driver is the top, so no other solver folder includes one of its headers;
// no family includes another family's headers; the shared layers include no
// family; the compressible kernels include neither the mesh, the views nor a
// family; and no library links itself back through the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path source_dir() {
  const char* s = std::getenv("THARSIL_SOURCE");
  return s && *s ? fs::path(s) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// "file: line" for every include of a source or header below `folder` (not
// below `skip`, and not into the subfolders when `deep` is false) that names
// a header starting with one of `banned`.
std::vector<std::string> banned_includes(const fs::path& folder, const fs::path& skip, bool deep,
                                         const std::vector<std::string>& banned) {
  std::vector<std::string> found;
  auto look = [&](const fs::path& p) {
    if (p.extension() != ".cpp" && p.extension() != ".hpp") return;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("#include \"", 0) == 0)
        for (const std::string& b : banned)
          if (line.compare(10, b.size(), b) == 0)
            found.push_back(fs::relative(p, source_dir()).string() + ": " + line);
  };
  if (deep) {
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path() == skip) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) look(it->path());
    }
  } else {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) look(e.path());
  }
  return found;
}

std::string listed(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

TEST(Layers, NoSolverFolderIncludesTheDriver) {
  const fs::path solver = source_dir() / "solver";
  ASSERT_TRUE(fs::is_directory(solver / "driver")) << solver;
  const auto found = banned_includes(solver, solver / "driver", true, {"solver/driver/"});
  EXPECT_TRUE(found.empty()) << listed(found);
}

TEST(Layers, CompressibleKernelsNeedNeitherMeshViewsNorFamilies) {
  const fs::path kernels = source_dir() / "solver" / "compressible";
  ASSERT_TRUE(fs::is_directory(kernels)) << kernels;
  const auto found = banned_includes(
      kernels, {}, false,
      {"solver/mesh/", "solver/post/", "solver/driver/", "solver/compressible/pgas/"});
  EXPECT_TRUE(found.empty()) << listed(found);
}

TEST(Layers, TheFrontalSolverAndItsFamilyCoreIncludeNoFamily) {
  // The families on the frontal solver reach it and their shared core from
  // below; neither reaches back into a family, heat takes nothing of the
  // incompressible family, and the incompressible families take nothing of
  // the compressible kernels (what both need is in the shared layers).
  const struct {
    const char* folder;
    std::vector<std::string> banned;
  } layers[] = {
      {"frontal",
       {"solver/incompressible/", "solver/heat/", "solver/frontal_family/", "solver/driver/"}},
      {"frontal_family", {"solver/incompressible/", "solver/heat/", "solver/driver/"}},
      {"heat", {"solver/incompressible/"}},
      {"incompressible", {"solver/compressible/", "solver/heat/"}},
  };
  for (const auto& l : layers) {
    const fs::path folder = source_dir() / "solver" / l.folder;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    const auto found = banned_includes(folder, {}, true, l.banned);
    EXPECT_TRUE(found.empty()) << listed(found);
  }
}

// The family folders: a file belongs to the longest one its path begins with.
const std::vector<std::string> kFamilies = {
    "solver/compressible/pgas/",       "solver/compressible/conical/",
    "solver/realgas/",                 "solver/twophase/",
    "solver/marching/",                "solver/incompressible/implicit/",
    "solver/incompressible/explicit/", "solver/heat/",
    "solver/meshgen/",
};

// The layers every family may use and that use no family.
const std::vector<std::string> kShared = {
    "runtime/",           "solver/common/",  "solver/element/",           "solver/mesh/",
    "solver/post/",       "solver/chemistry/", "solver/compressible/family/", "solver/meshbase/",
    "solver/frontal/",    "solver/frontal_family/",
};

std::string family_of(const std::string& path) {
  std::string best;
  for (const std::string& f : kFamilies)
    if (path.rfind(f, 0) == 0 && f.size() > best.size()) best = f;
  return best;
}

bool in_shared_layer(const std::string& path) {
  if (path.rfind("solver/compressible/", 0) == 0 && path.find('/', 20) == std::string::npos)
    return true;  // the compressible kernels, the folder's own files
  for (const std::string& s : kShared)
    if (path.rfind(s, 0) == 0) return true;
  return false;
}

struct Include {
  std::string file, header;
};

// Every project include of the sources and headers below solver/ and runtime/.
std::vector<Include> project_includes() {
  std::vector<Include> found;
  for (const char* top : {"solver", "runtime"})
    for (const auto& e : fs::recursive_directory_iterator(source_dir() / top)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".hpp")) continue;
      const std::string file = fs::relative(p, source_dir()).generic_string();
      std::ifstream in(p);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("#include \"", 0) == 0) {
          const auto end = line.find('"', 10);
          if (end != std::string::npos) found.push_back({file, line.substr(10, end - 10)});
        }
    }
  return found;
}

// Includes from one family into another that stay allowed or that the
// frontal core has yet to remove, as "from family -> to family".  Each line
// goes when the include it stands for does; the test says when one is gone.
const std::set<std::string> kKnownCrossIncludes = {
    // the conical mode runs the perfect-gas family's layout and set-up
    // through the mode hooks of its header
    "solver/compressible/conical/ -> solver/compressible/pgas/",
};

TEST(Layers, NoFamilyIncludesAnotherFamily) {
  std::set<std::string> crossings;
  std::string unexpected;
  for (const Include& i : project_includes()) {
    const std::string from = family_of(i.file), to = family_of(i.header);
    if (from.empty() || to.empty() || from == to) continue;
    const std::string pair = from + " -> " + to;
    crossings.insert(pair);
    if (!kKnownCrossIncludes.count(pair)) unexpected += i.file + ": " + i.header + "\n";
  }
  EXPECT_TRUE(unexpected.empty()) << unexpected;
  std::string gone;
  for (const std::string& k : kKnownCrossIncludes)
    if (!crossings.count(k)) gone += k + "\n";
  EXPECT_TRUE(gone.empty()) << "no longer included, take off the known list:\n" << gone;
}

TEST(Layers, SharedLayersIncludeNoFamily) {
  std::string found;
  for (const Include& i : project_includes())
    if (in_shared_layer(i.file) && !family_of(i.header).empty())
      found += i.file + ": " + i.header + "\n";
  EXPECT_TRUE(found.empty()) << found;
}

// The libraries and what each links, from the CMake files below solver/,
// converter/ and runtime/.
std::map<std::string, std::vector<std::string>> link_graph() {
  std::map<std::string, std::vector<std::string>> g;
  const std::regex call(R"(target_link_libraries\s*\(\s*([A-Za-z0-9_]+)([^)]*)\))");
  for (const char* top : {"solver", "converter", "runtime"})
    for (const auto& e : fs::recursive_directory_iterator(source_dir() / top)) {
      if (e.path().filename() != "CMakeLists.txt") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string t = text.str();
      for (std::sregex_iterator m(t.begin(), t.end(), call), end; m != end; ++m) {
        std::istringstream words((*m)[2].str());
        for (std::string w; words >> w;)
          if (w != "PUBLIC" && w != "PRIVATE" && w != "INTERFACE" && w.find("::") == std::string::npos)
            g[(*m)[1].str()].push_back(w);
      }
    }
  return g;
}

// The converter takes from the solver only what lies below every family:
// the card text helpers and the shared layer of both programs (the element
// topology tables, the result files' integer fields, the number forms of the
// Gmsh views); never a family, the driver, the mesh read-back or the views
// of the solver, and the shared layer takes nothing of the solver.
// A line that tests one of the run's family codes (problem type, method,
// flow state and the switches that choose a family) or a predicate on them;
// comments aside.
bool reads_family_code(const std::string& line) {
  static const std::regex code(
      R"(\.(ITYPE|MONO|ISTATE|ICHEM|ILAGR|IFRAC)\b|\.(is_[a-z_]+|relative_pressure)\(\))");
  const std::string text = line.substr(0, line.find("//"));
  return std::regex_search(text, code);
}

TEST(Layers, ElementAndMeshLayersTestNoFamilyCode) {
  // The element library and the mesh services take what a family needs as a
  // parameter (ElementUse, FlowKind); the two headers that translate the
  // execution section's codes into them are the only readers.
  const std::set<std::string> translations = {"solver/element/element_use.hpp",
                                              "solver/mesh/flow_kind.hpp"};
  std::vector<std::string> found;
  for (const char* folder : {"solver/element", "solver/mesh"}) {
    const fs::path dir = source_dir() / folder;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& e : fs::directory_iterator(dir)) {
      const fs::path& p = e.path();
      if (p.extension() != ".cpp" && p.extension() != ".hpp") continue;
      const std::string name = fs::relative(p, source_dir()).string();
      if (translations.count(name)) continue;
      std::ifstream in(p);
      int n = 0;
      for (std::string line; std::getline(in, line);)
        if (++n, reads_family_code(line))
          found.push_back(name + ":" + std::to_string(n) + ": " + line);
    }
  }
  EXPECT_TRUE(found.empty()) << listed(found);
}

TEST(Layers, FamilyCodeSearchSeesEveryForm) {
  const struct {
    const char* line;
    bool reads;
  } cases[] = {
      {"  if (C.MONO == Method::gas) {", true},
      {"  const int itype = code(C.ITYPE);", true},
      {"  const bool copy = C.is_conical() && C.NPLANE > 1;", true},
      {"  p = c.relative_pressure() ? a : b;", true},
      {"  if (C.ICHEM == 1 && C.ILAGR == 0) {", true},
      {"  if (use.conserved && C.IAXIAL == 1) {", false},
      {"  const bool copy = kind.conical && C.NPLANE > 1;", false},
      {"  k.relative_pressure = true;", false},
      {"  // no C.MONO test here", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_family_code(c.line), c.reads) << c.line;
}

TEST(Layers, TheConverterIncludesNoSolverFamilyOrDriver) {
  const std::vector<std::string> allowed = {
      "converter/",
      "runtime/",
      "solver/common/card_text.hpp",
      "solver/meshbase/",
  };
  std::string found;
  for (const auto& [folder, may] :
       {std::pair{"converter", allowed},
        std::pair{"solver/meshbase", std::vector<std::string>{"runtime/", "solver/meshbase/"}}}) {
    const fs::path top = source_dir() / folder;
    ASSERT_TRUE(fs::is_directory(top)) << top;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".hpp")) continue;
      std::ifstream in(p);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("#include \"", 0) != 0) continue;
        const std::string header = line.substr(10, line.find('"', 10) - 10);
        const bool ok = std::any_of(may.begin(), may.end(), [&](const std::string& a) {
          return header.rfind(a, 0) == 0;
        });
        if (!ok) found += fs::relative(p, source_dir()).string() + ": " + header + "\n";
      }
    }
  }
  EXPECT_TRUE(found.empty()) << found;
  // and links nothing of the solver but the libraries of those layers
  const auto g = link_graph();
  ASSERT_TRUE(g.count("tharsil_converter"));
  std::set<std::string> reached, todo = {"tharsil_converter"};
  while (!todo.empty()) {
    const std::string v = *todo.begin();
    todo.erase(todo.begin());
    if (!reached.insert(v).second) continue;
    if (const auto it = g.find(v); it != g.end())
      for (const std::string& w : it->second) todo.insert(w);
  }
  for (const char* banned : {"tharsil_driver", "tharsil_mesh", "tharsil_post", "tharsil_element",
                             "tharsil_pgas", "tharsil_heat", "tharsil_frontal"})
    EXPECT_FALSE(reached.count(banned)) << "the converter links " << banned;
}

// Links that close a cycle today, as "library -> library"; none since the
// conical mode and the particle cards left the cycle of pgas, the conical
// sweep, the mesh generator and the two-phase family.
const std::set<std::string> kKnownCycleLinks = {};

// The first cycle found, as its libraries in order; empty when there is none.
std::vector<std::string> first_cycle(const std::map<std::string, std::vector<std::string>>& g,
                                     const std::set<std::string>& skip) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path, cycle;
  auto visit = [&](auto&& self, const std::string& v) -> bool {
    state[v] = 1;
    path.push_back(v);
    if (const auto it = g.find(v); it != g.end())
      for (const std::string& w : it->second) {
        if (skip.count(v + " -> " + w)) continue;
        if (state[w] == 1) {
          cycle.assign(std::find(path.begin(), path.end(), w), path.end());
          cycle.push_back(w);
          return true;
        }
        if (state[w] == 0 && self(self, w)) return true;
      }
    path.pop_back();
    state[v] = 2;
    return false;
  };
  for (const auto& [v, links] : g)
    if (state[v] == 0 && visit(visit, v)) break;
  return cycle;
}

TEST(Layers, LibrariesFormNoCycle) {
  const auto g = link_graph();
  ASSERT_TRUE(g.count("tharsil_driver")) << "no link graph read below " << source_dir();
  std::string shown;
  for (const std::string& v : first_cycle(g, kKnownCycleLinks)) shown += v + " ";
  EXPECT_TRUE(shown.empty()) << "cycle: " << shown;
  // every known link still closes a cycle
  for (const std::string& k : kKnownCycleLinks) {
    std::set<std::string> others = kKnownCycleLinks;
    others.erase(k);
    EXPECT_FALSE(first_cycle(g, others).empty()) << k << " closes no cycle any more";
  }
}

// The cycle search itself, on a graph small enough to read.
TEST(Layers, CycleSearchFindsTheLoop) {
  const std::map<std::string, std::vector<std::string>> g = {
      {"a", {"b"}}, {"b", {"c", "d"}}, {"c", {"a"}}, {"d", {}}};
  EXPECT_EQ(first_cycle(g, {}), (std::vector<std::string>{"a", "b", "c", "a"}));
  EXPECT_TRUE(first_cycle(g, {"c -> a"}).empty());
}

}  // namespace
