// The layers of the solver as its includes show them: the driver is the top,
// so no other solver folder includes one of its headers, and the compressible
// kernels include neither the mesh, the views nor a family.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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
  // below; neither reaches back into a family, and heat takes nothing of
  // the incompressible family.
  const struct {
    const char* folder;
    std::vector<std::string> banned;
  } layers[] = {
      {"frontal",
       {"solver/incompressible/", "solver/heat/", "solver/frontal_family/", "solver/driver/"}},
      {"frontal_family", {"solver/incompressible/", "solver/heat/", "solver/driver/"}},
      {"heat", {"solver/incompressible/"}},
  };
  for (const auto& l : layers) {
    const fs::path folder = source_dir() / "solver" / l.folder;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    const auto found = banned_includes(folder, {}, true, l.banned);
    EXPECT_TRUE(found.empty()) << listed(found);
  }
}

}  // namespace
