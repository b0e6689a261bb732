// Decks and restart files the built program refuses: each run stops before
// its first step with status 1 and a message that names the cause (the deck
// line, the node, the property or the file), and leaves no results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compressible/gas_decks.hpp"
#include "tests/e2e/run_program.hpp"

namespace {

using e2e::RunResult;
using e2e::Sandbox;
using gas_decks::Deck;
using gas_decks::init_line;

// Ten lines on [0, 1] with walls at both ends, at rest.
Deck small_deck() {
  Deck d = gas_decks::line_deck(10, 0.0, 1.0, 1, 1);
  d.flcn = {"iter = 2", "npri = 1", "dt = 0.001", "resi = 0.0"};
  d.init = {init_line(1, 11, 1.0, 0, 0, 0, 1.0)};
  return d;
}

RunResult run(const Sandbox& box, const std::string& deck) {
  box.write("case.thr", deck);
  return box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
}

struct Refused {
  const char* what;
  std::function<void(Deck&)> change;
  std::vector<std::string> message;  // lines the framed message holds
};

void expect_refused(const Refused& c, const RunResult& r, const Sandbox& box) {
  EXPECT_EQ(r.status, 1) << c.what << "\n"
                         << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
  for (const std::string& line : c.message)
    EXPECT_NE(r.screen.find(line), std::string::npos)
        << c.what << ": " << line << "\n"
        << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
  EXPECT_EQ(r.screen.find("Starting time integration"), std::string::npos) << c.what;
  EXPECT_EQ(r.screen.find("diverged"), std::string::npos) << c.what;
  EXPECT_FALSE(box.exists("data.case")) << c.what;
  // Nothing the run made is left but its log: no section file, empty s9 or
  // pl.res, boundary-condition scratch.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(box.dir()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"case.thr", "outp.log"})) << c.what;
}

TEST(RefusedDecks, BadStartsStopBeforeTheFirstStepNamingTheirCause) {
  const std::vector<Refused> cases = {
      {"a node without an initial value",
       [](Deck& d) { d.init = {init_line(1, 10, 1.0, 0, 0, 0, 1.0)}; },
       {"Node 11 gets no initial value: no line of the initial-value section covers it."}},
      {"an initial-value line that covers no node",
       [](Deck& d) { d.init.push_back(init_line(9, 3, 1.0, 0, 0, 0, 1.0)); },
       {"The initial-value group 9 3 1 runs against its step and covers no node.",
        "(line 2 of the initial-value section)"}},
      {"no initial-value section",
       [](Deck& d) { d.init.clear(); },
       {"The deck has no initial-value section (*init)"}},
      {"a negative density",
       [](Deck& d) { d.init.push_back(init_line(4, 6, -1.0, 0, 0, 0, 1.0)); },
       {"The initial-value group 4 6 1 gives the density -1.",
        "(line 2 of the initial-value section)"}},
      {"a zero pressure",
       [](Deck& d) { d.init = {init_line(1, 11, 1.0, 0, 0, 0, 0.0)}; },
       {"The initial-value group 1 11 1 gives the pressure 0.",
        "(line 1 of the initial-value section)"}},
  };
  for (const Refused& c : cases) {
    Deck d = small_deck();
    c.change(d);
    Sandbox box;
    expect_refused(c, run(box, d.text()), box);
  }
}

// A deck text with `from` replaced by `to`.
std::string replaced(const Deck& d, const std::string& from, const std::string& to) {
  std::string t = d.text();
  const auto at = t.find(from);
  return at == std::string::npos ? t : t.replace(at, from.size(), to);
}

TEST(RefusedDecks, ValuesNoRunCanTakeAreRefusedWithTheirLine) {
  const Deck d = small_deck();
  const struct {
    const char* what;
    std::string deck;
    std::vector<std::string> message;
  } cases[] = {
      {"a negative time step",
       replaced(d, "dt = 0.001", "dt = -0.001"),
       {"   dt = -0.001", "the time step (dt) must be a positive number."}},
      {"a zero time step",
       replaced(d, "dt = 0.001", "dt = 0.0"),
       {"   dt = 0.0", "the time step (dt) must be a positive number."}},
      {"a time step that is no number",
       replaced(d, "dt = 0.001", "dt = nan"),
       {"   dt = nan", "gives the key \"dt\" no real value"}},
      {"a step count that is no integer",
       replaced(d, "iter = 2", "iter = 1e3"),
       {"   iter = 1e3", "gives the key \"iter\" no integer value"}},
      {"no time step",
       replaced(d, "dt = 0.001\n", ""),
       {"The deck gives no time step: a run without local time steps (loco = on) needs"}},
      {"no step",
       replaced(d, "iter = 2", "iter = 0"),
       {"   iter = 0", "the number of time steps must be at least 1, not 0."}},
      {"no steps between outputs",
       replaced(d, "npri = 1", "npri = 0"),
       {"   npri = 0", "the steps between outputs must be at least 1, not 0."}},
      {"a zero ratio of specific heats",
       replaced(d, "gam = 1.4", "gam = 0.0"),
       {"   gam = 0.0", "the ratio of specific heats (gam) must lie above 1"}},
      {"no run name",
       replaced(d, "file = case\n", ""),
       {"The execution section of the deck \"case.thr\" names no run: add the line"}},
      {"a blank run name",
       replaced(d, "file = case", "file = "),
       {"the key file gives no run name (file = name)", "(line 6 of \"case.thr\")"}},
      {"a run name that ends in /",
       replaced(d, "file = case", "file = case/"),
       {"the run name \"case/\" ends in \"/\": it names a folder, not a run"}},
      {"a run name longer than a deck line",
       replaced(d, "file = case", "file = " + std::string(80, 'c')),
       {"the line runs past column 80, so the run name would be cut:"}},
      {"a node number given twice",
       replaced(d, "*lint\n", "4 0.35\n*lint\n"),
       {"Node section: node 4 is given twice,"}},
  };
  for (const auto& c : cases) {
    Sandbox box;
    expect_refused({c.what, nullptr, c.message}, run(box, c.deck), box);
  }
  // The run name given after the mesh: its section file would not hold the
  // mesh lines.
  std::string late = replaced(d, "file = case\n", "");
  late.replace(late.find("*lint\n"), 6, "*exec\nfile = case\n*lint\n");
  Sandbox box;
  expect_refused({"the run name after the mesh",
                  nullptr,
                  {"the run name must come before the mesh, in the first execution section:",
                   "the lines of ELEM, NODE are stored under the name the run had before"}},
                 run(box, late), box);
}

TEST(RefusedDecks, ADeckWithoutItsExecutionSectionSaysSo) {
  Sandbox box;
  const RunResult r =
      run(box, "*titl\nno exec\n*prop\ngam = 1.4\n*flcn\niter = 2\ndt = 0.001\n*endd\n");
  expect_refused({"no *exec",
                  nullptr,
                  {"The deck \"case.thr\" has no execution section (*exec): it is missing"}},
                 r, box);
}

TEST(RefusedDecks, ARestartFileThatHoldsNoStateIsNamed) {
  // A run writes its restart file; the file is spoilt at node 5; the run
  // that restarts from it stops naming the file and the node.
  const struct {
    const char* what;
    int value;  // 0-based place in node 5's record after its number
    const char* text;
    const char* message;
  } cases[] = {
      {"NaN", 1, "NaN", "holds a value that is not a finite number at node 5."},
      {"negative density", 0, "-1.0", "holds the density -1 at node 5."},
      {"negative energy", 2, "-3.0", "holds the pressure -1.2 at node 5."},
  };
  for (const auto& c : cases) {
    Sandbox box;
    ASSERT_EQ(run(box, small_deck().text()).status, 0);
    const std::string results = box.read("pl.res");
    // Line 6: node 5's number and its three values.
    std::istringstream in(box.read("data.case"));
    std::string data;
    int k = 0;
    for (std::string line; std::getline(in, line); ++k) {
      if (k == 5) {
        std::istringstream items(line);
        std::vector<std::string> t;
        for (std::string w; items >> w;) t.push_back(w);
        ASSERT_EQ(t.size(), 4u) << line;
        ASSERT_EQ(t[0], "5");
        t[static_cast<std::size_t>(c.value + 1)] = c.text;
        line.clear();
        for (const auto& w : t) line += " " + w;
      }
      data += line + "\n";
    }
    box.write("data.case", data);

    Deck d = small_deck();
    d.exec = {"rest = 1"};
    const RunResult r = run(box, d.text());
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.screen.substr(r.screen.size() - 2000);
    EXPECT_NE(r.screen.find(std::string("The restart file \"data.case\" ") + c.message),
              std::string::npos)
        << c.what << "\n"
        << r.screen.substr(r.screen.size() - 2000);
    EXPECT_EQ(r.screen.find("Starting time integration"), std::string::npos) << c.what;
    EXPECT_EQ(box.read("data.case"), data) << "the restart file stays as it was";
    EXPECT_EQ(box.read("pl.res"), results) << "and the results of the run before";
  }
}

}  // namespace
