#!/usr/bin/env python3
"""Unit test of tharsil_results on small files of the program's layouts."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tharsil_results as tr  # noqa: E402

# pl.res of a 2D gas run: six values a node, wrapped after five; two outputs
PLRES = """NODE RESULTS FILE
1ST RESULT
       I       density    x-velocity    y-velocity      pressure   mach number
       2       6
       7 0.1000000E+01 0.2000000E+01 0.0000000E+00 0.1000000E+01 0.1690309E+01
 0.2880000E+03
       9 0.1100000E+01 0.2100000E+01 -.1000000E+00 0.1200000E+01 0.1700000E+01
 0.2900000E+03
NODE RESULTS FILE
1ST RESULT
       I       density    x-velocity    y-velocity      pressure   mach number
       2       6
       7 0.1500000E+01 0.1000000E+01 0.0000000E+00 0.1000000E+01 0.1000000E+01
 0.3000000E+03
       9 0.1600000E+01 0.1100000E+01 0.0000000E+00 0.1100000E+01 0.1100000E+01
 0.3100000E+03
"""

HEAT = """NODE RESULTS FILE
1ST RESULT
       I       Temperature
       1       1
       3 0.4000000E+03
"""

# a grid run's "pl." file and a species file: the count line first
COUNTS_FIRST = """NODE RESULTS FILE
     2       0   0.000000E+00     2       2
flow variables format is : (I8,1x,7(E13.7,1x))
       I        Var1         Var2
       1 0.1000000E+01 0.0000000E+00
       2 0.1035265E+01 0.5000000E-01
"""

# a species file: ten names, seven on the title line and three after it
SPECIES = """NODE RESULTS FILE
    1    0   0.000000E+00     1    10
flow variables format is : (I8,1x,7(E13.7,1x))
       I H2            H             O2            O             OH            HO2           H2O2
H2O           AR            N2
       1 0.2852186E-01 0.3053055E-10 0.2263622E+00 0.2819739E-10 0.1655375E-10 0.1042165E-08 0.2177514E-12
0.6583487-139 0.0000000E+00 0.7451160E+00
"""

CURVES = """0.000000E+00 0.104471E+00 ;Cp
0.250000E-01 0.104615E+00
-99999  -99999
0.000000E+00 0.000000E+00 ;Body
0.250000E-01 0.440817E-02
-99999  -99999
"""


class ReaderTest(unittest.TestCase):
    def write(self, text):
        f = tempfile.NamedTemporaryFile("w", suffix=".res", delete=False)
        f.write(text)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_node_results(self):
        blocks = tr.read_node_results(self.write(PLRES))
        self.assertEqual(len(blocks), 2)
        last = blocks[-1]
        self.assertEqual(last.nodes, [7, 9])
        # the sixth value comes from the continuation line and has no title
        self.assertEqual(last.by_node(5), {7: 300.0, 9: 310.0})
        self.assertEqual(last.by_node("mach number")[9], 1.1)
        # a negative value as the program writes it, without its leading zero
        self.assertEqual(blocks[0].by_node("y-velocity")[9], -0.1)
        self.assertRaises(KeyError, last.column, "temperature")
        self.assertRaises(KeyError, last.column, 6)
        # a heat run's one column, its title wider than the field
        heat = tr.read_node_results(self.write(PLRES.split("NODE RESULTS FILE\n")[0] + HEAT))[0]
        self.assertEqual(heat.titles, ["Temperature"])
        self.assertEqual(heat.by_node("Temperature"), {3: 400.0})
        grid = tr.read_node_results(self.write(COUNTS_FIRST))[0]
        self.assertEqual(grid.titles, ["Var1", "Var2"])
        self.assertEqual(grid.by_node("Var2"), {1: 0.0, 2: 0.05})
        species = tr.read_node_results(self.write(SPECIES))[0]
        self.assertEqual(species.titles, ["H2", "H", "O2", "O", "OH", "HO2", "H2O2", "H2O", "AR", "N2"])
        self.assertEqual(species.by_node("N2"), {1: 0.745116})
        # below 1e-99 the exponent's three digits stand in the place of the E
        self.assertEqual(species.by_node("H2O"), {1: 0.6583487e-139})

    def test_last_results(self):
        temp = tempfile.TemporaryDirectory()
        self.addCleanup(temp.cleanup)
        folder = temp.name
        for name, text in (("pl.res", PLRES), ("pl.box", HEAT), ("empty", "")):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        self.assertEqual(tr.last_results(folder).by_node("density"), {7: 1.5, 9: 1.6})
        self.assertEqual(tr.last_results(folder, "pl.box").by_node("Temperature"), {3: 400.0})
        with self.assertRaises(tr.ResultFileError) as e:
            tr.last_results(folder, "empty")
        self.assertIn("no block", str(e.exception))

    def test_bad_files_name_their_line(self):
        cases = [
            ("cut inside a block", PLRES[:PLRES.index(" 0.2880000E+03")], "ends inside a block"),
            ("asterisk field", PLRES.replace("0.1100000E+01 0.2100000E+01", "************* 0.2100000E+01"),
             "line 7"),
            ("not a results file", "x-velocity\n", "line 1"),
            ("bad count line", PLRES.replace("       2       6", "       2"), "line 4"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                with self.assertRaises(tr.ResultFileError) as e:
                    tr.read_node_results(self.write(text))
                self.assertIn(message, str(e.exception))

    def test_particle_histories(self):
        text = ("\n" + "*" * 71 + "\n*** Traced particle number =      1, Grobal particle number =      1 **\n"
                + "*" * 71 + "\n  time           xp           yp           up           vp           tp\n"
                "     0 0.200000E-02 0.150000E-01 0.000000E+00 0.000000E+00 0.300000E+03\n"
                "     1 0.200000E-02 0.150000E-01 0.000000E+00 -.979404E-05 0.300000E+03\n")
        titles, rows = tr.read_particle_histories(self.write(text))[1]
        self.assertEqual(titles, ["time", "xp", "yp", "up", "vp", "tp"])
        self.assertEqual(rows[1], [1.0, 0.002, 0.015, 0.0, -0.979404e-05, 300.0])
        with self.assertRaises(tr.ResultFileError):
            tr.read_particle_histories(self.write("     0 0.2E-02\n"))

    def test_curves(self):
        curves = tr.read_curves(self.write(CURVES))
        self.assertEqual([label for label, _ in curves], ["Cp", "Body"])
        self.assertEqual(curves[1][1], [(0.0, 0.0), (0.025, 0.00440817)])
        with self.assertRaises(tr.ResultFileError):
            tr.read_curves(self.write(CURVES[:CURVES.rindex("-99999")]))

    def test_deck_and_screen(self):
        deck = self.write("*titl\nt\n*node\n** a comment\n1 0.5 0.25\n2,,,,-5.0E-01,2.5E-02\n"
                          "*elem\n1\n1 2\n*xini\n1 2 1 1.4 2.0 0.0 0.0 1.0\n"
                          "*plan\n1.0 1.0\n1.5, 1.25\n*endd\n")
        self.assertEqual(tr.read_deck_nodes(deck), {1: (0.5, 0.25, 0.0), 2: (-0.5, 0.025, 0.0)})
        self.assertEqual(tr.first_initial_state(deck), (1.4, 2.0, 1.0))
        self.assertEqual(tr.read_deck_elements(deck), {1: [1, 2]})
        self.assertEqual(tr.read_deck_planes(deck), [(1.0, 1.0), (1.5, 1.25)])
        with self.assertRaises(tr.ResultFileError):
            tr.read_deck_elements(self.write("*elem\n1 1\n1 2\n2 1\n*endd\n"))
        screen = "  NDT  DRO\n   400 0.1785280E-01   201 0.9339600E+00   203 0.1416740E-02 0.2000000E+00\n"
        self.assertEqual(tr.step_lines(screen), [(400, 0.017852800, 0.93396, 0.00141674, 0.2)])

    def test_shock_position(self):
        # a compressed layer behind a shock smeared over two cells, between
        # x = 3 and x = 5; the half jump (1 + 1.6) / 2 = 1.3 at x = 4
        xs = [float(x) for x in range(9)]
        p = [1.7, 1.6, 1.6, 1.6, 1.3, 1.0, 1.0, 1.0, 1.0]
        self.assertAlmostEqual(tr.shock_position(xs, p), 4.0)
        self.assertAlmostEqual(tr.shock_position(xs, [2 * v for v in p], ahead=2.0), 4.0)
        with self.assertRaises(tr.ResultFileError):  # the stream never reached
            tr.shock_position(xs, [1.7, 1.6, 1.5, 1.4, 1.3, 1.3, 1.3, 1.3, 1.3])


if __name__ == "__main__":
    unittest.main()
