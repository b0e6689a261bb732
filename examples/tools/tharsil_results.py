"""Readers of the files a run of the program leaves.

- node results: "pl.res" (every output of the run), the "pl." file of a run
  that keeps it (a grid run's coordinates), "spies." (species mass
  fractions); read_node_results() gives their blocks as Block objects;
- a Lagrangian run's "solid." file: read_particle_histories() gives the
  histories of its traced particles;
- x-y plot files ("cp.", "pres.", "mach." and the other print files):
  read_curves() gives their curves, each a list of (x, value) pairs;
- the deck: read_deck_nodes(), read_deck_elements() and read_deck_planes()
  give the node coordinates, the elements' nodes and the cross-section
  planes of a conical run;
- shock_position() finds a shock in a profile by its half jump;
- the screen: step_lines() gives the time loop's step lines.

Standard library only, so that a compare script runs wherever python3 does.
"""

import math
import os
import re


class ResultFileError(ValueError):
    """A result file that is not what the program writes; names file and line."""


class Block:
    """One output of a node-results file: column titles, node numbers in file
    order and their values (one list per node)."""

    def __init__(self, titles, nodes, values):
        self.titles = titles
        self.nodes = nodes
        self.values = values

    def column(self, name):
        """Index of the column titled `name` ("density", "x-velocity", ...);
        an int is taken as the index itself (pl.res cuts its title line at
        80 characters, so a 2D gas run's sixth column has no title)."""
        if isinstance(name, int):
            if not 0 <= name < self.nval:
                raise KeyError("no column %d of %d" % (name, self.nval))
            return name
        try:
            return self.titles.index(name)
        except ValueError:
            raise KeyError("no column %r among %s" % (name, self.titles)) from None

    @property
    def nval(self):
        return len(self.values[0]) if self.values else len(self.titles)

    def by_node(self, name):
        """{node number: value} of one column."""
        k = self.column(name)
        return {n: v[k] for n, v in zip(self.nodes, self.values)}


# E13.7 of a value below 1e-99: the exponent's three digits take the place
# of the letter E ("0.6583487-139")
_NO_E = re.compile(r"^([-+]?[0-9]*\.[0-9]+)([-+][0-9]{3})$")


def _number(word, where):
    m = _NO_E.match(word)
    if m:
        word = m.group(1) + "E" + m.group(2)
    try:
        value = float(word)
    except ValueError:
        raise ResultFileError("%s: not a number %r" % (where, word)) from None
    if not math.isfinite(value):
        raise ResultFileError("%s: %r is not finite" % (where, word))
    return value


def _titles(line, first, width):
    """Column titles of fixed width after the node-number field; a lone title
    may be wider than its field (the heat run's "Temperature")."""
    words = line[first:].split()
    if len(words) == 1:
        return words
    out = []
    at = first
    while at < len(line.rstrip()):
        out.append(" ".join(line[at:at + width].split()))
        at += width
    return out


def read_node_results(path):
    """Every block of a node-results file, in order.

    Two headers occur: "NODE RESULTS FILE", "1ST RESULT", the titles, the
    count line "nodes values" (pl.res); or "NODE RESULTS FILE", the count
    line "nodes 0 0.0 nodes values", a format line, the titles (pl. of a
    grid run, spies., the two-phase and reacting tables).  A node's values
    go on over continuation lines without node number."""
    with open(path) as f:
        lines = f.read().splitlines()
    name = os.path.basename(path)
    blocks = []
    i = 0

    def where(k):
        return "%s, line %d" % (name, k + 1)

    def take(k):
        if k >= len(lines):
            raise ResultFileError("%s: the file ends inside a block header" % name)
        return lines[k]

    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        if not lines[i].startswith("NODE RESULTS FILE"):
            raise ResultFileError("%s: expected \"NODE RESULTS FILE\"" % where(i))
        second = take(i + 1)
        if second.startswith("1ST RESULT"):
            titles = _titles(take(i + 2), 8, 14)
            counts, at = take(i + 3).split(), i + 3
            if len(counts) != 2:
                raise ResultFileError("%s: a count line holds nodes and values" % where(at))
            i += 4
        else:
            counts, at = second.split(), i + 1
            if len(counts) != 5:
                raise ResultFileError("%s: a count line holds five numbers" % where(at))
            titles = _titles(take(i + 3), 9, 14)
            i += 4
            # the species names go on over lines of their own, seven a line
            while len(titles) < int(_number(counts[-1], where(at))) and i < len(lines) \
                    and lines[i][:1].isalpha():
                titles += _titles(lines[i], 0, 14)
                i += 1
        nnode, nval = int(_number(counts[0], where(at))), int(_number(counts[-1], where(at)))
        if nnode < 0 or nval < 1:
            raise ResultFileError("%s: bad counts %s" % (where(at), counts))
        nodes, values = [], []
        for _ in range(nnode):
            row, node = [], None
            while len(row) < nval:
                if i >= len(lines):
                    raise ResultFileError("%s: the file ends inside a block" % name)
                words = lines[i].split()
                if node is None:
                    if not words:
                        raise ResultFileError("%s: an empty node record" % where(i))
                    node = int(_number(words.pop(0), where(i)))
                row.extend(_number(w, where(i)) for w in words)
                i += 1
            if len(row) != nval:
                raise ResultFileError("%s: node %d has %d values, not %d"
                                      % (where(i - 1), node, len(row), nval))
            nodes.append(node)
            values.append(row)
        blocks.append(Block(titles, nodes, values))
    return blocks


def read_particle_histories(path):
    """The histories of the traced particles of a Lagrangian run's "solid."
    file: {traced number: (column titles, rows of floats)}, a row per step
    (the step, then the position, velocity and temperature columns)."""
    out, current = {}, None
    name = os.path.basename(path)
    with open(path) as f:
        lines = f.read().splitlines()
    k = 0
    while k < len(lines):
        line = lines[k]
        m = re.search(r"Traced particle number = +([0-9]+)", line)
        if m:
            if k + 2 >= len(lines):
                raise ResultFileError("%s, line %d: a history without its titles" % (name, k + 1))
            current = out.setdefault(int(m.group(1)), (lines[k + 2].split(), []))
            k += 3
            continue
        words = line.split()
        if words and not line.lstrip().startswith("*"):
            if current is None:
                raise ResultFileError("%s, line %d: values before a particle's header" % (name, k + 1))
            current[1].append([_number(w, "%s, line %d" % (name, k + 1)) for w in words])
        k += 1
    return out


def read_curves(path):
    """The curves of an x-y plot file: lists of (x, value) pairs, each curve
    ended by the line "-99999  -99999".  A label after ';' on a curve's first
    line is kept in the curve's `label` entry of the returned (label, points)
    pairs."""
    curves, points, label = [], [], ""
    name = os.path.basename(path)
    with open(path) as f:
        for k, line in enumerate(f):
            text, _, tag = line.partition(";")
            words = text.split()
            if not words:
                continue
            where = "%s, line %d" % (name, k + 1)
            if len(words) != 2:
                raise ResultFileError("%s: a point is two numbers" % where)
            x, y = (_number(w, where) for w in words)
            if x == -99999 and y == -99999:
                curves.append((label, points))
                points, label = [], ""
                continue
            if not points and tag.strip():
                label = tag.strip()
            points.append((x, y))
    if points:
        raise ResultFileError("%s: the last curve has no end line" % name)
    return curves


def _section_lines(path, headers):
    """(where, words) of each data line of the deck's sections whose header
    begins with one of `headers`; commas separate like blanks."""
    inside = False
    with open(path) as f:
        for k, line in enumerate(f):
            text = line.strip()
            if not text or text.startswith("**"):
                continue
            if text.startswith("*"):
                inside = text.startswith(headers)
                continue
            if inside:
                yield "%s, line %d" % (os.path.basename(path), k + 1), text.replace(",", " ").split()


def read_deck_nodes(path):
    """{node number: (x, y, z)} from the node section ("*node" or "*coor")
    of a deck; missing coordinates are 0."""
    nodes = {}
    for where, words in _section_lines(path, ("*node", "*coor")):
        x = [_number(w, where) for w in words[1:4]] + [0.0] * (4 - len(words))
        nodes[int(_number(words[0], where))] = tuple(x[:3])
    return nodes


_E = r"(-?[0-9.]+E[-+][0-9]+)"
# step, largest density change and its node, largest Mach number and its
# node, L2 norm of the density change, time
_STEP = re.compile(r"^ *([0-9]+) +%s +[0-9]+ +%s +[0-9]+ +%s +%s *$" % (_E, _E, _E, _E))


def step_lines(text):
    """(step, density change, largest Mach number, L2 norm, time) of each
    step line of a gas run's screen or run log text."""
    out = []
    for line in text.splitlines():
        m = _STEP.match(line)
        if m:
            out.append((int(m.group(1)),) + tuple(float(m.group(k)) for k in range(2, 6)))
    return out


def columns(nodes, tol=1e-6):
    """Nodes grouped into columns of equal x, in x order, each from the
    smallest y up: lists of node numbers."""
    by_x = {}
    for n, (x, y, _) in nodes.items():
        by_x.setdefault(round(x / tol), []).append((y, n))
    return [[n for _, n in sorted(by_x[k])] for k in sorted(by_x)]


def table(header, rows):
    """A Markdown table: the header row, the rule and the rows, each a list
    of cells already formatted."""
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(out)


def run_folder(argv, deck):
    """The run folder of a compare script's command line (its one argument,
    the current folder by default) and the path of `deck` in it."""
    folder = argv[1] if len(argv) > 1 else "."
    path = os.path.join(folder, deck)
    if not os.path.exists(path):
        raise SystemExit("%s: no %s here; give the folder of the run" % (folder, deck))
    return folder, path


def pyplot():
    """matplotlib's pyplot drawing into files, or None without matplotlib."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return None
    return plt


def save_figure(plt, fig, folder, name):
    """Writes the figure as folder/name and says so."""
    path = os.path.join(folder, name)
    fig.savefig(path, dpi=110, bbox_inches="tight")
    plt.close(fig)
    print("wrote " + path)


def plot_curves(folder, name, xlabel, ylabel, curves, size=(7, 4)):
    """One plot of `curves`, each (x values, y values, matplotlib style,
    legend label), into folder/name; nothing without matplotlib."""
    plt = pyplot()
    if not plt:
        return
    fig, ax = plt.subplots(figsize=size)
    for x, y, style, label in curves:
        ax.plot(x, y, style, ms=4, lw=1, label=label)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.legend()
    save_figure(plt, fig, folder, name)


def percent(computed, exact):
    """The difference of `computed` from `exact` in percent, signed."""
    d = round(100.0 * (computed / exact - 1.0), 1)
    return "%+.1f %%" % (d if d != 0 else 0.0)


def read_deck_planes(path):
    """(z location, scale factor) of each line of a deck's plane section
    ("*plan")."""
    return [(_number(w[0], where), _number(w[1], where))
            for where, w in _section_lines(path, ("*plan",))]


def shock_position(xs, values, ahead=1.0):
    """Where `values` (at the points xs, from the body out to the
    undisturbed stream, whose value is `ahead`; higher behind the shock)
    falls through half its jump, coming in from the stream: the jump taken
    three points behind the first point 0.1 % above `ahead`."""
    k = len(values) - 1
    while k > 0 and values[k] < 1.001 * ahead:
        k -= 1
    half = ahead + 0.5 * (values[max(k - 3, 0)] - ahead)
    j = len(values) - 1
    while j > 0 and values[j] < half:
        j -= 1
    if j == len(values) - 1:
        raise ResultFileError("no shock: the profile ends %g above the stream" % (values[j] - ahead))
    return xs[j] + (xs[j + 1] - xs[j]) * (values[j] - half) / (values[j] - values[j + 1])


def read_deck_elements(path):
    """{element number: [node numbers]} from the element section ("*elem")
    of a deck: each element a header line (number, material, ...) and then
    its node line."""
    elements, number = {}, None
    for where, words in _section_lines(path, ("*elem",)):
        values = [int(_number(w, where)) for w in words]
        if number is None:
            number = values[0]
        else:
            elements[number], number = values, None
    if number is not None:
        raise ResultFileError("%s: element %d has no node line" % (os.path.basename(path), number))
    return elements


def first_initial_state(path):
    """(density, x-velocity, pressure) of the first line of a deck's initial
    section ("*xini" or "*init": first node, last node, step, density, u, v,
    w, pressure)."""
    for where, w in _section_lines(path, ("*xini", "*init")):
        if len(w) < 8:
            raise ResultFileError("%s: an initial line holds 3 integers and 5 values" % where)
        return _number(w[3], where), _number(w[4], where), _number(w[7], where)
    raise ResultFileError("%s: no initial section" % os.path.basename(path))


def free_stream_mach(path):
    """Mach number of the first initial state of a deck (density, three
    velocities, pressure after the node range), with the ratio of specific
    heats of its property section ("gam = ...", 1.4 when none is given)."""
    gam = 1.4
    for where, w in _section_lines(path, ("*prop",)):
        if len(w) >= 3 and w[0].lower().startswith("gam") and w[1] == "=":
            gam = _number(w[2], where)
    for where, w in _section_lines(path, ("*xini", "*init")):
        if len(w) < 8:
            raise ResultFileError("%s: an initial line holds 3 integers and 5 values" % where)
        rho, u, v, z, p = (_number(x, where) for x in w[3:8])
        return math.sqrt(u * u + v * v + z * z) / math.sqrt(gam * p / rho)
    raise ResultFileError("%s: no initial section" % os.path.basename(path))


def last_results(folder, name="pl.res"):
    """The last block of the node-results file `name` in a run's folder
    (the state a run ends with)."""
    path = os.path.join(folder, name)
    blocks = read_node_results(path)
    if not blocks:
        raise ResultFileError("%s holds no block of node results" % path)
    return blocks[-1]


def last_gas_results(folder):
    """The last block of a gas run's "pl.res" and its x-velocity, density
    and temperature by node (pl.res cuts its titles at 80 characters, so
    the temperature of a 2D run, its sixth column, is taken by place)."""
    last = last_results(folder)
    return last, last.by_node("x-velocity"), last.by_node("density"), last.by_node(5)
