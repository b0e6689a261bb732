#include "tests/e2e/view_checks.hpp"

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

namespace e2e {

::testing::AssertionResult load_views(const Sandbox& box, Views& views) {
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(box.dir());
  const auto loaded = post_test::load_every_view(views);
  std::filesystem::current_path(home);
  return loaded;
}

int node_at(const std::map<int, std::array<double, 3>>& nodes, const std::array<double, 3>& x) {
  for (const auto& [n, y] : nodes)
    if (std::abs(x[0] - y[0]) < 1e-4 && std::abs(x[1] - y[1]) < 1e-4 &&
        std::abs(x[2] - y[2]) < 1e-4)
      return n;
  return 0;
}

double view_digit(double want) {
  if (want == 0) return 1e-5;
  const double unit = std::pow(10.0, std::floor(std::log10(std::abs(want))) - 4);
  return 0.5 * unit * (1 + 1e-2);
}

void expect_view_shows(const Views& views, const ViewColumn& vc,
                       const std::map<int, std::array<double, 3>>& nodes) {
  const auto want = vc.table->by_node(vc.table->column(vc.column));
  ASSERT_TRUE(views.count(vc.view)) << vc.view;
  std::set<int> seen;
  for (const auto& el : views.at(vc.view).elements)
    for (std::size_t j = 0; j < el.xyz.size(); ++j) {
      const int n = node_at(nodes, el.xyz[j]);
      ASSERT_NE(n, 0) << vc.view;
      EXPECT_NEAR(el.values[j], want.at(n), view_digit(want.at(n))) << vc.view << " node " << n;
      seen.insert(n);
    }
  EXPECT_EQ(seen.size(), nodes.size()) << vc.view;
}

void expect_wall_faces(const post_test::GmshView& volume, const post_test::GmshView& wall,
                       const std::string& name) {
  using Key = std::set<std::array<long, 3>>;
  const auto key = [](const std::array<double, 3>& x) {
    return std::array<long, 3>{std::lround(x[0] * 1e4), std::lround(x[1] * 1e4),
                               std::lround(x[2] * 1e4)};
  };
  static const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  ASSERT_FALSE(volume.elements.empty()) << name;
  std::map<Key, int> count;
  std::map<std::array<long, 3>, std::vector<double>> at;  // node values of the volume view
  const std::size_t comp = volume.elements.at(0).values.size() / 8;
  for (const auto& el : volume.elements) {
    ASSERT_EQ(el.xyz.size(), 8u) << name;
    for (const auto& f : faces) {
      Key k;
      for (int c : f) k.insert(key(el.xyz[std::size_t(c)]));
      ++count[k];
    }
    for (std::size_t j = 0; j < 8; ++j)
      at[key(el.xyz[j])] = {el.values.begin() + long(j * comp),
                            el.values.begin() + long((j + 1) * comp)};
  }
  std::set<Key> boundary, walls;
  for (const auto& [k, c] : count)
    if (c == 1) boundary.insert(k);
  for (const auto& el : wall.elements) {
    Key k;
    for (std::size_t j = 0; j < el.xyz.size(); ++j) {
      k.insert(key(el.xyz[j]));
      for (std::size_t c = 0; c < comp; ++c)
        EXPECT_EQ(el.values[j * comp + c], at.at(key(el.xyz[j]))[c]) << name;
    }
    walls.insert(k);
  }
  EXPECT_EQ(walls, boundary) << name;
  EXPECT_EQ(wall.elements.size(), boundary.size()) << name << ": one record per wall face";
}

}  // namespace e2e
