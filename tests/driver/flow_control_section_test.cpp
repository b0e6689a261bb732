// Flow-control section: key prefixes, the bare-number line, the start values,
// the derived reference values and the control summary, to the column.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using namespace tharsil;

using testing_support::expect_values;
using testing_support::from_marker;
using testing_support::Want;

// Passed to from_marker() to find the control summary in the captured text. The spelling "ccard"
// is part of the printed line, so it has to match here and in the expected lists character for
// character.
const char* kControlHead = "---------- Summary of control ccard input --------";

// Tests either call run() with only the body of the section, or open a whole deck and call the
// section readers themselves when a property section has to come first. Results are read back from
// the global C and from the captured screen and log, so a test that runs more than one deck calls
// fresh() in between.
class FlowControl : public testing_support::SectionFixture {
 protected:
  // The base class gets the section reader under test, the header that opens the section and the
  // header that ends it.
  FlowControl() : SectionFixture(CNTRL_SECT, "*flcn", "*endd") {}
};

// The reference values of a compressible deck whose flow-control section is
// empty, after the deck defaults and an empty property section (the usual
// deck), and after the deck defaults alone (no property section: CP 1.4).
TEST_F(FlowControl, EmptyCompressibleSectionPrintsTheReferenceValues) {
  // The derived lines follow from the start values. Refu is sqrt(1.4 * Repr / Redn) = 1.18322 and
  // Retime is Refl / Refu = 0.845154. Reynolds includes the Mach number: 0.1 * 1.18322 /
  // 1.81269e-5 = 6527.41. The list starts two lines above the marker, which is the 2 handed to
  // from_marker() below.
  const std::vector<std::string> expected = {
      " ",
      "--------------------------------------------------",
      "---------- Summary of control ccard input --------",
      "--------------------------------------------------",
      " ",
      "Total number of time steps ----------- Iter     =         1",
      "Number of power for art. vis. -------- Npower   =  1",
      "Number of time steps to print out ---- Nprint   =         1",
      "Minimum residue to stop this run ----- Residue  = 0.100000E-05",
      "Size of time step for transient calc.- DT       = 0.000000E+00",
      "Free stream Mach number for calc. Cp - Fmach    = 0.100000E+00",
      "Referenc velocity--------------------- Refu     = 0.118322E+01",
      "Referenc length  --------------------- Refl     = 0.100000E+01",
      "Referenc density  -------------------- Redn     = 0.100000E+01",
      "Referenc pressure  ------------------- Repr     = 0.100000E+01",
      "Referenc temperature  ---------------- Reft     = 0.100000E+01",
      "Outer boundary calculation method  --- Nfar     =  1",
      "Coefficient for artificial visc.  ---- Alpha    = 0.100000E+01",
      "Reference time value internally  ----- Retime   = 0.845154E+00",
      "time limit to stop job  -------------- time     = 0.000000E+00",
      "Reynolds number ---------------------- Reynolds = 0.652741E+04",
      "Prndtl number ------------------------ Prndtl   = 0.736842E+00",
      "Thermal conductivity  ---------------- Condut   = 0.247238E-01",
      "Reference Area        ---------------- Rarea    = 0.100000E+01",
      "q2nd                  ---------------- q2nd     = 0.000000E+00",
      " ",
      "--------------------------------------------------",
      "-------- end of control cards --------------------",
      "--------------------------------------------------",
  };
  // The defaults go in before either section is read, because the property section and the
  // derivations of the control section both start from them.
  SET_DEFAULTS();
  open_deck("*flcn\n*endd\n");
  // The card variable carries the current header from one section reader to the next. PROP_SECT
  // starts on "*prop", reads up to the next header and leaves that in card. The deck text
  // therefore begins with the body of the property section, which is empty here.
  std::string card = pad("*prop");
  PROP_SECT(card);
  // An assertion rather than an expectation, because CNTRL_SECT is handed this card next and the
  // later checks mean nothing if the property section stopped elsewhere.
  ASSERT_EQ(card, pad("*flcn"));
  CNTRL_SECT(card);
  EXPECT_EQ(card, pad("*endd"));
  // The same block must reach both the screen and the log, so one list serves for both.
  EXPECT_EQ(from_marker(screen(), kControlHead, 2), expected);
  EXPECT_EQ(from_marker(log(), kControlHead, 2), expected);
  EXPECT_EQ(C.ITER, 1);
  EXPECT_EQ(C.NPRINT, 1);
  // The solver's constant is the single-precision 1.4f, about 2.4e-8 below 1.4. EXPECT_DOUBLE_EQ
  // allows only four units in the last place, so a double 1.4 would fail here.
  EXPECT_DOUBLE_EQ(C.Refu, std::sqrt(sp(1.4f)));
  EXPECT_DOUBLE_EQ(C.DT, 0.0);
  // With gamma 1.4 and Mach 0.1 this is 2.5 + 0.005 = 2.505.
  EXPECT_DOUBLE_EQ(C.ENTREF, 1 / (sp(1.4f) - 1) + 0.5 * sp(0.1f) * sp(0.1f));

  // Without a property section CP is the deck default 1.4: same Prandtl
  // number, a conductivity 1/CV times smaller.
  fresh();
  SET_DEFAULTS();
  run("");
  auto got = from_marker(screen(), kControlHead, 2);
  // The fixed indices below are read without a bounds check, so the size has to be right first. A
  // line added to the summary also shifts them: 20, 21 and 22 count from the blank line at index
  // 0.
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got[20], "Reynolds number ---------------------- Reynolds = 0.652741E+04");
  EXPECT_EQ(got[21], "Prndtl number ------------------------ Prndtl   = 0.736842E+00");
  // The conductivity is CP * VISC / Prndtl = 1.4 * 1.81269e-5 / 0.736842 = 3.44411e-5.
  EXPECT_EQ(got[22], "Thermal conductivity  ---------------- Condut   = 0.344411E-04");
}

// Keys compare the line's last word on the table word's length; the values
// they set.  Problem type 3 (no derivations beyond Re and Pr).
TEST_F(FlowControl, KeyLinesSetTheirValues) {
  // Each expected value pairs a member pointer into Control with a number, so one table can cover
  // integer and real fields alike.
  struct Case {
    const char* body;
    std::vector<Want> want;
  };
  using K = Control;
  // A longer word matches on its leading letters, so "iterations" acts as "iter". Setting the step
  // count also sets NPRINT to the same number, which makes the order of lines matter: "iter" then
  // "npri" gives 500 and 10, while the reverse order gives 500 and 500. A time limit switches
  // TIMMOD on as well. The last row shows that a comment line sets nothing, since ITER stays at
  // its start value 1.
  const std::vector<Case> cases = {
      {"iter = 500\nnpri = 10\n", {{&K::ITER, 500}, {&K::NPRINT, 10}}},
      {"npri = 10\niter = 500\n", {{&K::ITER, 500}, {&K::NPRINT, 500}}},
      {"iterations = 7\n", {{&K::ITER, 7}}},
      {"nend = 8\n", {{&K::ITER, 8}, {&K::NPRINT, 8}}},
      {"total steps last = 9\n", {{&K::ITER, 9}}},
      {"npower = 3\n", {{&K::NPOWER, 3}}},
      {"interval = 4\n", {{&K::NPOWER, 4}}},
      {"nout = 5\n", {{&K::NPRINT, 5}}},
      {"residue = 1.e-4\n", {{&K::RESIDUE, 1e-4}}},
      {"esion = 0.5\n", {{&K::RESIDUE, 0.5}}},
      {"dt = 0.5\n", {{&K::DT, 0.5}}},
      {"beta = 0.25\n", {{&K::BETA, 0.25}}},
      {"fmach = 2.\n", {{&K::FMACH, 2.0}}},
      {"alpha = 0.5\n", {{&K::Alpha, 0.5}}},
      {"refl = 2.\nreft = 300.\n", {{&K::Refl, 2.0}, {&K::Reft, 300.0}}},
      {"repr = 5.\n", {{&K::Repr, 5.0}}},
      {"nfar = 3\n", {{&K::Nfar, 3}}},
      {"jfr = 2\n", {{&K::Nfar, 2}}},
      {"edge = 4\n", {{&K::Nfar, 4}}},
      {"isimpl = 0\n", {{&K::ISIMPL, 0}}},
      {"full = 2\n", {{&K::ISIMPL, 2}}},
      {"time = 3600.\n", {{&K::TIMLIM, 3600.0}, {&K::TIMMOD, 1}}},
      {"node = 12\n", {{&K::NODOPT, 12}}},
      {"nem = 3\n", {{&K::NEMOPT, 3}}},
      {"rarea = 2.5\n", {{&K::Rarea, 2.5}}},
      {"** iter = 5\n\n", {{&K::ITER, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    SET_DEFAULTS();
    // Set after SET_DEFAULTS(), whose own choice is the compressible type, as the first test
    // relies on. That type would replace Refu and with it rescale DT; here Refl / Refu stays 1, so
    // "dt = 0.5" is stored as 0.5.
    C.ITYPE = Problem::scalar;
    run(c.body);
    expect_values(c.want);
  }
}

// The section assigns its own start values on entry, so what SET_DEFAULTS() left in those fields
// does not survive even an empty section.
TEST_F(FlowControl, StartValuesReplaceTheDeckDefaults) {
  SET_DEFAULTS();
  C.ITYPE = Problem::scalar;
  run("");
  EXPECT_DOUBLE_EQ(C.Repr, 1.0);  // the deck default is 0.714285
  EXPECT_DOUBLE_EQ(C.RESIDUE, sp(1e-6f));
  EXPECT_DOUBLE_EQ(C.DTALLOW, 1.0e6);
  EXPECT_EQ(C.ISIMPL, 1);

  fresh();
  SET_DEFAULTS();
  C.ITYPE = Problem::slar;
  run("");
  // The start value of ITER depends on the problem type: 100 for this one, 1 for the scalar type
  // above.
  EXPECT_EQ(C.ITER, 100);

  // A second section starts again from the start values.
  fresh();
  // Both runs share one state, without fresh() between them, so ITER 5 and Mach 3 from the first
  // would still show if the second did not reset them.
  C.ITYPE = Problem::scalar;
  run("iter = 5\nfmach = 3.\n");
  run("");
  EXPECT_EQ(C.ITER, 1);
  EXPECT_DOUBLE_EQ(C.FMACH, sp(0.1f));
}

// Every row starts from the deck defaults, changes globals in setup, runs a short body and then
// checks what the section derived from the two together.
TEST_F(FlowControl, DerivedValues) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* body;
    std::function<void()> check;
  };
  // The viscosity in force when no setup changes C.VISC. The Reynolds number of the "MONO 3" row
  // is 300 divided by it.
  const double visc = 1.8126880206768785e-5;
  // For compressible flow Refu is computed, so the 300 given in the first row is dropped; with
  // repr 4 and redn 2 it is sqrt(1.4 * 4 / 2) = 1.67332. The time step is divided by Refl / Refu:
  // dt 0.5 with refl 2 and refu 4 becomes 0.5 / 0.5 = 1.
  const std::vector<Case> cases = {
      {"compressible Refu replaced", [] { C.ITYPE = Problem::compressible; }, "refu = 300.\n",
       [] { EXPECT_DOUBLE_EQ(C.Refu, std::sqrt(sp(1.4f))); }},
      {"compressible Refu from repr and redn", [] { C.ITYPE = Problem::compressible; }, "repr = 4.\nredn = 2.\n",
       [] { EXPECT_DOUBLE_EQ(C.Refu, std::sqrt(sp(1.4f) * 4.0 / 2.0)); }},
      {"incompressible MONO 3 sets Repr",
       [] {
         // With this method the pressure reference follows the velocity, 300 * 300 = 90000. The
         // next row uses method 2, where Repr keeps its start value of 1.
         C.ITYPE = Problem::incompressible;
         C.MONO = Method{3};
       },
       "refu = 300.\n",
       [=] {
         EXPECT_DOUBLE_EQ(C.Refu, 300.0);
         EXPECT_DOUBLE_EQ(C.Repr, 90000.0);
         EXPECT_DOUBLE_EQ(C.Renold, 300.0 / visc);
       }},
      {"incompressible MONO 2 keeps Repr",
       [] {
         C.ITYPE = Problem::inco_heat;
         C.MONO = Method{2};
       },
       "refu = 300.\n", [] { EXPECT_DOUBLE_EQ(C.Repr, 1.0); }},
      {"redn 0 becomes 1", [] { C.ITYPE = Problem::incompressible; }, "redn = 0.\n",
       [] { EXPECT_DOUBLE_EQ(C.Redn, 1.0); }},
      {"redn 1e-9 stays", [] { C.ITYPE = Problem::incompressible; }, "redn = 1.0e-9\n",
       [] { EXPECT_DOUBLE_EQ(C.Redn, 1.0e-9); }},
      {"small refl, reft, repr become 1", [] { C.ITYPE = Problem::scalar; },
       "refl = 0.\nreft = -2.\nrepr = 1.e-9\n",
       [] {
         // Zero, a negative number and 1e-9 all count as too small here and turn into 1. Redn is
         // judged differently: the rows above show that 0 becomes 1 while 1e-9 is kept.
         EXPECT_DOUBLE_EQ(C.Refl, 1.0);
         EXPECT_DOUBLE_EQ(C.Reft, 1.0);
         EXPECT_DOUBLE_EQ(C.Repr, 1.0);
       }},
      {"small GRAV, CV, VISC become 1 after Re is formed",
       [] {
         // The order of steps is what this row pins down. Re is formed with the viscosity as
         // given, 2 / 0.5e-8 = 4e8, and only then is VISC raised to 1; the other order would give
         // Re = 2.
         C.ITYPE = Problem::scalar;
         C.GRAV = 0;
         C.CV = 1e-9;
         C.VISC = 0.5e-8;
       },
       "refu = 2.\n",
       [] {
         EXPECT_DOUBLE_EQ(C.GRAV, 1.0);
         EXPECT_DOUBLE_EQ(C.CV, 1.0);
         EXPECT_DOUBLE_EQ(C.VISC, 1.0);
         EXPECT_DOUBLE_EQ(C.Renold, 2.0 / 0.5e-8);
       }},
      {"compressible conductivity from the Prandtl number",
       [] {
         // A zero conductivity is filled in from the Prandtl number: Prndtl is 1.4 / 1.9 =
         // 0.736842, so CONDUT is CP * VISC / Prndtl = 1.9. The check uses a tolerance because
         // 1.4f is not exactly 1.4.
         C.ITYPE = Problem::compressible;
         C.GAM = sp(1.4f);
         C.CP = sp(1.4f);
         C.VISC = 1;
         C.CONDUT = 0;
       },
       "",
       [] {
         EXPECT_NEAR(C.CONDUT, 1.9, 1e-6);
         EXPECT_NEAR(C.Prndtl, 1.4 / 1.9, 1e-6);
       }},
      {"compressible conductivity given",
       [] {
         // A conductivity that is given is kept, and the Prandtl number follows from it: 2 * 3 / 4
         // = 1.5.
         C.ITYPE = Problem::compressible;
         C.CP = 2;
         C.VISC = 3;
         C.CONDUT = 4;
       },
       "",
       [] {
         EXPECT_DOUBLE_EQ(C.CONDUT, 4.0);
         EXPECT_DOUBLE_EQ(C.Prndtl, 1.5);
       }},
      {"incompressible without conductivity",
       [] {
         // A conductivity of 0.001 still counts as not given for this problem type. Prndtl takes
         // the fixed value 8.1 and CONDUT itself is left alone; the 0.5 of the next row is used,
         // giving 2 * 3 / 0.5 = 12.
         C.ITYPE = Problem::incompressible;
         C.CONDUT = 0.001;
       },
       "",
       [] {
         EXPECT_DOUBLE_EQ(C.Prndtl, sp(8.1f));
         EXPECT_DOUBLE_EQ(C.CONDUT, 0.001);
       }},
      {"incompressible with conductivity",
       [] {
         C.ITYPE = Problem::incompressible;
         C.CP = 2;
         C.VISC = 3;
         C.CONDUT = 0.5;
       },
       "", [] { EXPECT_DOUBLE_EQ(C.Prndtl, 12.0); }},
      {"turbulence references",
       [] {
         // REFK is Refu squared, 4, and REFE is Refu cubed over Refl, 8 / 4 = 2. A length other
         // than 1 is needed to see that REFE depends on it.
         C.ITYPE = Problem::scalar;
         C.ITURB = 1;
       },
       "refu = 2.\nrefl = 4.\n",
       [] {
         EXPECT_DOUBLE_EQ(C.REFK, 4.0);
         EXPECT_DOUBLE_EQ(C.REFE, 2.0);
       }},
      {"time step made non-dimensional", [] { C.ITYPE = Problem::scalar; }, "dt = 0.5\nrefl = 2.\nrefu = 4.\n",
       [] { EXPECT_DOUBLE_EQ(C.DT, 1.0); }},
      {"compressible time step", [] { C.ITYPE = Problem::compressible; }, "dt = 0.5\n",
       [] { EXPECT_DOUBLE_EQ(C.DT, 0.5 / (1.0 / std::sqrt(sp(1.4f)))); }},
      {"flux option moves Nfar 1 to 2",
       [] {
         // Only the value 1 is moved; the next row shows that a given 3 passes through unchanged.
         C.ITYPE = Problem::scalar;
         C.IFLUX = 1;
       },
       "", [] { EXPECT_EQ(C.Nfar, 2); }},
      {"flux option keeps Nfar 3",
       [] {
         C.ITYPE = Problem::scalar;
         C.IFLUX = 1;
       },
       "nfar = 3\n", [] { EXPECT_EQ(C.Nfar, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    SET_DEFAULTS();
    // Has to come after SET_DEFAULTS(), which would overwrite it, and before run(), which reads
    // it.
    c.setup();
    run(c.body);
    c.check();
  }
}

// A line with two integers or two reals carries all fourteen numbers.
TEST_F(FlowControl, BareNumberLine) {
  SET_DEFAULTS();
  C.ITYPE = Problem::scalar;
  // Four integers fill ITER, NPOWER, NPRINT and Nfar, and ten reals fill RESIDUE, DT, BETA, FMACH,
  // Alpha, Refu, Refl, Redn, Repr and Reft, in that order. The leading word is ignored; the second
  // line below does without one.
  run("steps 10 2 5 3 1.e-5 0.1 0.2 0.3 0.4 2.0 3.0 4.0 5.0 6.0\n");
  EXPECT_EQ(C.ITER, 10);
  EXPECT_EQ(C.NPOWER, 2);
  EXPECT_EQ(C.NPRINT, 5);
  EXPECT_EQ(C.Nfar, 3);
  EXPECT_DOUBLE_EQ(C.RESIDUE, 1e-5);
  // The derivations run on a bare line too: 0.1 / 1.5 = 0.0667 is stored, not the 0.1 that was
  // read.
  EXPECT_DOUBLE_EQ(C.DT, 0.1 / (3.0 / 2.0));  // Retime = Refl / Refu
  EXPECT_DOUBLE_EQ(C.BETA, 0.2);
  EXPECT_DOUBLE_EQ(C.FMACH, 0.3);
  EXPECT_DOUBLE_EQ(C.Alpha, 0.4);
  EXPECT_DOUBLE_EQ(C.Refu, 2.0);
  EXPECT_DOUBLE_EQ(C.Refl, 3.0);
  EXPECT_DOUBLE_EQ(C.Redn, 4.0);
  EXPECT_DOUBLE_EQ(C.Repr, 5.0);
  EXPECT_DOUBLE_EQ(C.Reft, 6.0);

  fresh();
  C.ITYPE = Problem::scalar;
  // The flux option also acts on an Nfar that came from a bare line, so the 1 given there ends as
  // 2.
  C.IFLUX = 1;
  run("10 2 5 1 1.e-5 0.1 0.2 0.3 0.4 2.0 3.0 4.0 5.0 6.0\n");
  EXPECT_EQ(C.Nfar, 2);
}

// Lines whose numbers cannot be placed stop the run with a message quoting
// the line, instead of taking values left over from earlier lines.
TEST_F(FlowControl, LinesWithoutTheirNumbersStop) {
  struct Case {
    const char* body;
    const char* says;
  };
  // The form of a number decides its type: "5" is no real and "500." is no integer, and neither is
  // converted. Two reals make a line count as a bare-number line, so "dt = 0.5 1.0" is refused for
  // its counts and not for its key. In the long row the 0 in the place of DT is counted as a fifth
  // integer, which leaves nine reals.
  const std::vector<Case> cases = {
      {"dt = 5\n", "gives the key \"dt\" no real value"},
      {"iter = 500.\n", "gives the key \"iter\" no integer value"},
      {"refl = 2\n", "gives the key \"refl\" no real value"},
      // A value that is a word: the line's last word, the key, names no key,
      // but its first word does.
      {"dt = nan\n", "gives the key \"dt\" no real value"},
      {"dt = -inf\n", "gives the key \"dt\" no real value"},
      {"dt = 1e-3\n", "gives the key \"dt\" no real value"},
      {"iter = 1e3\n", "gives the key \"iter\" no integer value"},
      {"npri = all\n", "gives the key \"npri\" no integer value"},
      // An integer where a real belongs would shift the reals after it.
      {"10 2 5 1 1.e-5 0 0.2 0.3 0.4 2.0 3.0 4.0 5.0 6.0\n", "holds 5 integers and 9 reals"},
      {"dt = 0.5 1.0\n", "holds 0 integers and 2 reals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    C.ITYPE = Problem::scalar;
    EXPECT_EQ(run_stopped(c.body), 1);
    // The status alone would not tell which check stopped the run, so the text is searched as
    // well, and the whole screen is shown on a failure.
    EXPECT_NE(screen().find(c.says), std::string::npos) << screen();
  }
}

// A word that names no key stops the run with its line and the nearest key,
// instead of the run going on without the value the deck meant to give.
TEST_F(FlowControl, UnknownKeysStopNamingTheNearestKey) {
  struct Case {
    const char* body;
    const char* says;
  };
  // The last word decides even when the first names a key and a good number is present, so a unit
  // written after the value stops the run. A word shorter than the key, such as "ite", does not
  // match but is near enough for a suggestion; "xyzzy" is near nothing. Line numbers count from
  // the first line after the header.
  const std::vector<Case> cases = {
      {"itre = 400\n", "unknown keyword itre in *flcn, line 1; did you mean iter?"},
      {"iter = 5\nnrpi = 2\n", "unknown keyword nrpi in *flcn, line 2; did you mean npri?"},
      // the key is the last word: "limit" names none
      {"time limit = 3600.\n", "unknown keyword limit in *flcn, line 1"},
      {"dt = 0.001 seconds\n", "unknown keyword seconds in *flcn, line 1"},
      {"ite = 7\n", "unknown keyword ite in *flcn, line 1; did you mean iter?"},
      {"xyzzy = 1\n", "unknown keyword xyzzy in *flcn, line 1; no word of the section comes near it."},
      {"400\n", "unknown keyword 400 in *flcn, line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    C.ITYPE = Problem::scalar;
    EXPECT_EQ(run_stopped(c.body), 1);
    EXPECT_NE(screen().find(c.says), std::string::npos) << screen();
  }
}

// Step counts, output intervals and time steps no run can take stop with
// the line, from a key line and from a line of bare numbers.
TEST_F(FlowControl, ValuesNoRunCanTakeStopWithTheirLine) {
  struct Case {
    std::string body;
    std::string quoted;  // the line the message quotes
    const char* says;
  };
  // The ten reals of a bare line, put after four integers so that a row differs only in the
  // integer it tests: the first is the step count, the third the output interval.
  const std::string reals = " 1.e-5 0.001 0.2 0.3 0.4 2.0 3.0 4.0 5.0 6.0";
  // Only a value written in the deck is refused. "dt = 0.0" stops, although an empty section
  // leaves DT at 0 and is accepted, as the first test shows.
  const std::vector<Case> cases = {
      {"dt = -0.001\n", "dt = -0.001", "the time step (dt) must be a positive number."},
      {"dt = 0.0\n", "dt = 0.0", "the time step (dt) must be a positive number."},
      {"iter = 0\n", "iter = 0", "the number of time steps must be at least 1, not 0."},
      {"iter = -5\n", "iter = -5", "the number of time steps must be at least 1, not -5."},
      {"npri = 0\n", "npri = 0", "the steps between outputs must be at least 1, not 0."},
      {"iter = 10\nnout = -2\n", "nout = -2",
       "the steps between outputs must be at least 1, not -2."},
      {"0 1 1 1" + reals + "\n", "0 1 1 1" + reals, "the number of time steps must be at least 1"},
      {"5 1 0 1" + reals + "\n", "5 1 0 1" + reals, "the steps between outputs must be at least 1"},
      {"5 1 1 1 1.e-5 -0.001 0.2 0.3 0.4 2.0 3.0 4.0 5.0 6.0\n",
       "5 1 1 1 1.e-5 -0.001 0.2 0.3 0.4 2.0 3.0 4.0 5.0 6.0", "the time step (dt) must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    C.ITYPE = Problem::compressible;
    EXPECT_EQ(run_stopped(c.body), 1);
    EXPECT_NE(screen().find(c.says), std::string::npos) << screen();
    // The line break and three blanks before the text and the line break after it make sure that
    // the complete line is quoted, not a part of it. In the row with two lines it must be the
    // second, the one at fault.
    EXPECT_NE(screen().find("\n   " + c.quoted + "\n"), std::string::npos)
        << "the message quotes the line\n"
        << screen();
  }
}

// With local time steps (loco = on) each node takes its own: a zero dt, as
// the generated compressible decks carry it, is taken; a negative one is not.
TEST_F(FlowControl, ZeroTimeStepWithLocalStepsIsTaken) {
  // In the second body the fourth integer stands at the end, after the ten reals. Numbers are
  // placed by their order among those of the same type, so DT is still the second real, 0.0, and
  // the line has its 4 integers and 10 reals.
  for (const char* body :
       {"dt = 0.0\n", "1,1,1,1.E-4,0.0,1.0,0.5,0.0,1.0,1.0,1.0,0.714285,1.0,2\n"}) {
    SCOPED_TRACE(body);
    fresh();
    C.ITYPE = Problem::compressible;
    // Set again for each body because fresh() renews the state; without it "dt = 0.0" stops the
    // run, as the test above shows.
    C.ITLOCA = 1;
    run(body);
    EXPECT_EQ(C.DT, 0.0);
  }
  fresh();
  C.ITYPE = Problem::compressible;
  C.ITLOCA = 1;
  EXPECT_EQ(run_stopped("dt = -0.001\n"), 1);
}

// Compressible reference velocity from a zero density would be infinite.
TEST_F(FlowControl, UnusableReferenceValuesStop) {
  SET_DEFAULTS();
  C.ITYPE = Problem::compressible;
  // An incompressible run turns a zero density into 1, but here Refu = sqrt(1.4 * Repr / Redn)
  // would divide by it, so the run has to stop.
  EXPECT_EQ(run_stopped("redn = 0.\n"), 1);
  EXPECT_NE(screen().find("no usable reference values"), std::string::npos);

  fresh();
  SET_DEFAULTS();
  C.ITYPE = Problem::compressible;
  // A negative pressure puts a negative number under the same square root.
  EXPECT_EQ(run_stopped("repr = -1.\n"), 1);
}

// This problem type leaves out the Mach number and conductivity lines and prints Beta, Frode,
// Eckert and the buoyancy numbers instead.
TEST_F(FlowControl, IncompressibleSummary) {
  SET_DEFAULTS();
  // The text before "*flcn" is the body of the property section, whose header is supplied through
  // card below.
  open_deck("gbeta = 0.01\n*flcn\nrefu = 2.\nrefl = 0.5\n*endd\n");
  C.ITYPE = Problem::incompressible;
  // Method 2 keeps the reference pressure at 1; method 3 would print Refu squared, 4.
  C.MONO = Method{2};
  std::string card = pad("*prop");
  PROP_SECT(card);
  CNTRL_SECT(card);
  // Worked from refu 2 and refl 0.5: Retime = 0.5 / 2 = 0.25, Reynolds = 2 * 0.5 / 1.81269e-5 =
  // 55166.7 and Frode = 4 / (9.8 * 0.5) = 0.816327. The Grashof line is 9.8 * 0.01 * 0.125 /
  // (1.81269e-5)^2 = 3.72812e7, and Rayleigh is that times the Prandtl number 8.1.
  const std::vector<std::string> expected = {
      " ",
      "--------------------------------------------------",
      "---------- Summary of control ccard input --------",
      "--------------------------------------------------",
      " ",
      "Total number of time steps ----------- Iter     =         1",
      "Number of power for art. vis. -------- Npower   =  1",
      "Number of time steps to print out ---- Nprint   =         1",
      "Minimum residue to stop this run ----- Residue  = 0.100000E-05",
      "Size of time step for transient calc.- DT       = 0.000000E+00",
      "Referenc velocity--------------------- Refu     = 0.200000E+01",
      "Referenc length  --------------------- Refl     = 0.500000E+00",
      "Referenc density  -------------------- Redn     = 0.100000E+01",
      "Referenc pressure  ------------------- Repr     = 0.100000E+01",
      "Referenc temperature  ---------------- Reft     = 0.100000E+01",
      "Outer boundary calculation method  --- Nfar     =  1",
      "Coefficient for artificial visc.  ---- Alpha    = 0.100000E+01",
      "Coefficient for future usage  -------- Beta     = 0.000000E+00",
      "Reference time value internally  ----- Retime   = 0.250000E+00",
      "time limit to stop job  -------------- time     = 0.000000E+00",
      "Reynolds number ---------------------- Reynolds = 0.551667E+05",
      "Prndtl number ------------------------ Prndtl   = 0.810000E+01",
      "Frode number ------------------------- Frode    = 0.816327E+00",
      "Eckert number ------------------------ Eckert   = 0.557214E-02",
      "Gbeta*Reft  -------------------------- Tcore    = 0.100000E-01",
      "Grashof number /(Twall-Tref)  -------- GR/DTM   = 0.372812E+08",
      "Rayleigh number  --------------------- GR*Prndtl= 0.301978E+09",
      " ",
      "--------------------------------------------------",
      "-------- end of control cards --------------------",
      "--------------------------------------------------",
  };
  EXPECT_EQ(from_marker(screen(), kControlHead, 2), expected);
}

TEST_F(FlowControl, GasParticleSummary) {
  SET_DEFAULTS();
  C.ISTATE = FlowState::two_phase;
  C.KMIDEF = 8;
  C.ISPIE = 4;
  open_deck("*flcn\n*endd\n");
  std::string card = pad("*prop");
  PROP_SECT(card);
  rt::units::open_memory(6);
  CNTRL_SECT(card);
  const auto got = from_marker(screen(), " Reference parameters for solid phase", 1);
  // The mass of one particle is pi / 6 * DREF^3 * DENP = 0.523599 * 1.25e-16 * 4000 = 2.61799e-13,
  // and REFCON is its reciprocal, 3.81972e12.
  const std::vector<std::string> expected = {
      "  ",
      " Reference parameters for solid phase",
      " ",
      "Particle material density  --------- DENP  = 4000.000000",
      "Reference particle number density  - REFCON=0.381972E+13",
      "Reference particle diameter      --- DREF  =0.500000E-05",
      "Stoichiometer ratio of oxygen  ----- STOICH=    1.000000",
      "Particle specific heat        ------ PARCPC= 1380.000000",
      "Heat release by burning particle --- ECH   =0.000000E+00",
      "Energy fraction for particle ------- RFRC  =    1.000000",
      "Mass of single solid particle------- PMASS =0.261799E-12",
      "Total degrees of freedom    -------- KMIDEF=     8",
      "Degrees of freedom for gas   ------- ISPIE =     4",
      "Burning of particles         ------- IBURN =     0",
      "",
      " ",
      "--------------------------------------------------",
      "-------- end of control cards --------------------",
      "--------------------------------------------------",
  };
  EXPECT_EQ(got, expected);
  // Compared as a ratio, because the reference has only six digits and an absolute tolerance would
  // mean little at 1e12.
  EXPECT_NEAR(C.REFCON / 0.381972e13, 1.0, 1e-5);
}

// Body lines are echoed; while the mesh deck is written their first 20
// columns go to it too (blank and comment lines are not copied).
TEST_F(FlowControl, EchoAndMeshDeckCopy) {
  C.ITYPE = Problem::scalar;
  // Switches on the copy to the mesh deck. Its unit is opened in memory before the run so that the
  // text can be read back afterwards.
  C.IGEOF = 1;
  rt::units::open_memory(U.IGEOU);
  // The key is the line's last word.
  run("\n** note\n   steps of the run  iter = 500\n");
  EXPECT_NE(screen().find(" steps of the run  iter = 500"), std::string::npos);
  EXPECT_EQ(screen().find("** note"), std::string::npos);
  // The 20 columns are counted after the leading blanks are dropped, so the copy ends inside
  // "iter". The cut affects the copy only: the screen shows the full line and ITER still becomes
  // 500.
  EXPECT_EQ(rt::units::memory_text(U.IGEOU), "steps of the run  it\n");
  EXPECT_EQ(C.ITER, 500);
}

}  // namespace
