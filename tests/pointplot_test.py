"""pointplot end to end: the SVG it writes for real program results.

Each case is checked on the picture's content: it is well-formed XML, and
the dots and the outline lie where the stated scaling puts the points (the
longer side of the bounding box spans 600 units inside a margin of 40,
equal scales, y up).

usage: pointplot_test.py POINTPLOT TARVEL PELVANE2 [XMLLINT [EMULATOR...]]

With POINTPLOT_REFERENCE_BUILD naming another build directory (the
default one), every run is also made with that build's program, and the
status, standard output, standard error and result must be its bytes;
so must the pictures of seeded lists where the labels' places tie.
With POINTPLOT_TEXT_NAMES_ONLY=1 (WebAssembly, whose file names are
text), names that are not UTF-8 are skipped.
"""
import math
import os
import random
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

POINTPLOT, TARVEL, PELVANE2 = (os.path.abspath(p) for p in sys.argv[1:4])
XMLLINT = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
# A cross build's programs run under their emulator: its words, if any.
EMULATOR = sys.argv[5:]
REFERENCE_BUILD = os.environ.get("POINTPLOT_REFERENCE_BUILD")
TEXT_NAMES_ONLY = os.environ.get("POINTPLOT_TEXT_NAMES_ONLY") == "1"
REFERENCE_PATHS = {"pointplot": "pointplot/pointplot", "tarvel": "hull/tarvel",
                   "pelvane2": "convexity/pelvane2"}
SVG = "{http://www.w3.org/2000/svg}"
SPAN, MARGIN = 600.0, 40.0


def read_points(text):
    """The point list as the format defines it: missing points are 0 0."""
    tokens = text.split()
    count = int(tokens[0]) if tokens else 0
    numbers = [float(t) for t in tokens[1:]]
    numbers += [0.0] * max(0, 2 * count - len(numbers))
    return [(numbers[2 * i], numbers[2 * i + 1]) for i in range(max(count, 0))]


def mapping(points):
    finite = [p for p in points if all(math.isfinite(c) for c in p)]
    xs, ys = [p[0] for p in finite], [p[1] for p in finite]
    min_x, max_y = min(xs), max(ys)
    side = max(max(xs) - min_x, max(ys) - min(ys))
    scale = SPAN / side if side > 0 else 1.0
    return lambda p: (MARGIN + (p[0] - min_x) * scale, MARGIN + (max_y - p[1]) * scale)


def boxes_meet(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def segment_meets_box(a, b, box):
    """Whether the segment from a to b passes through the box, sampled finely."""
    left, top, right, bottom = box
    steps = 2000
    for i in range(steps + 1):
        x = a[0] + (b[0] - a[0]) * i / steps
        y = a[1] + (b[1] - a[1]) * i / steps
        if left <= x <= right and top <= y <= bottom:
            return True
    return False


def reference_of(program):
    name = os.path.basename(program).removesuffix(".wasm")
    return os.path.join(REFERENCE_BUILD, REFERENCE_PATHS[name])


def run_checked(program, arguments, directory=None):
    """The run, and the reference build's run of the same, which must agree."""
    run = subprocess.run([os.fsencode(w) for w in EMULATOR + [program] + arguments],
                         cwd=directory, capture_output=True)
    if REFERENCE_BUILD:
        reference = subprocess.run([os.fsencode(w) for w in [reference_of(program)] + arguments],
                                   cwd=directory, capture_output=True)
        for field in ("returncode", "stdout", "stderr"):
            assert getattr(run, field) == getattr(reference, field), \
                f"{field}: {getattr(run, field)!r}, reference {getattr(reference, field)!r}"
    return run


def skip_unless_text(test, name):
    if TEXT_NAMES_ONLY and isinstance(name, bytes):
        try:
            name.decode("utf-8")
        except UnicodeDecodeError:
            test.skipTest("a file name that is not UTF-8: names are text on this build")


class Plot:
    def __init__(self, directory, arguments):
        run = run_checked(POINTPLOT, arguments, directory)
        self.status, self.svg, self.error = run.returncode, run.stdout, run.stderr.decode()
        if self.status == 0 and XMLLINT:
            lint = subprocess.run([XMLLINT, "--noout", "-"], input=self.svg, capture_output=True)
            assert lint.returncode == 0 and not lint.stderr, lint.stderr.decode(errors="replace")
        self.root = ET.fromstring(self.svg) if self.status == 0 else None

    def find(self, tag, cls=None):
        return [e for e in self.root.iter(SVG + tag) if cls is None or e.get("class") == cls]

    def dots(self):
        group = next(g for g in self.find("g") if g.get("class") == "points")
        return [(float(c.get("cx")), float(c.get("cy"))) for c in group.iter(SVG + "circle")]

    def outline(self):
        polygons = self.find("polygon", "outline")
        if not polygons:
            return []
        return [tuple(float(v) for v in pair.split(",")) for pair in polygons[0].get("points").split()]

    def text(self, cls):
        return [e.text for e in self.find("text", cls)]

    def order_labels(self):
        group = next((g for g in self.find("g") if g.get("class") == "order"), None)
        if group is None:
            return None
        return [((float(t.get("x")), float(t.get("y"))), t.text) for t in group.iter(SVG + "text")]

    def to_data(self, place):
        """A place in the picture back in the points' coordinates, by the
        mapping the picture states in its data attributes."""
        number = lambda name: float(self.root.get("data-" + name))
        margin, scale = number("margin"), number("scale")
        return (number("min-x") + (place[0] - margin) / scale,
                number("max-y") - (place[1] - margin) / scale)


class VariedLists:
    """Seeded point lists where directions tie often: corners whose edges
    mirror each other at different lengths, a few points on a small grid,
    points on a circle, collinear runs, and scattered ones."""

    def __init__(self, seed):
        self.random = random.Random(seed)

    def mirrored_corner(self):
        """A corner whose two edges mirror each other across an axis, at
        different lengths, where the label cannot go straight out: the
        start, leftmost, with the picture's edge to its left, or the top
        point under the title. Its label's side is a tie in exact
        arithmetic, broken by the last bits of the edges' lengths."""
        r = self.random
        x, y, a, b = r.randint(-9, 9), r.randint(-9, 9), r.randint(1, 5), r.randint(1, 5)
        near, far = r.sample(range(1, 6), 2)
        if r.randrange(2):
            return [(x, y), (x + near * a, y + near * b), (x + far * a, y - far * b)]
        return [(x, y), (x + near * b, y - near * a), (x - far * b, y - far * a)]

    def next(self):
        r = self.random
        shape = r.randrange(8)
        if shape >= 4:  # the corner first: a polygon's start too
            return self.text(self.mirrored_corner())
        if shape == 0:
            points = [(r.randint(-8, 8), r.randint(-8, 8)) for _ in range(r.randint(1, 12))]
        elif shape == 1:
            n, radius, turn = r.randint(3, 24), r.choice([1, 7, 250, 1e6]), r.randrange(4) / 8
            points = [(round(radius * math.cos(2 * math.pi * (k + turn) / n), 2),
                       round(radius * math.sin(2 * math.pi * (k + turn) / n), 2)) for k in range(n)]
        elif shape == 2:
            points = []
            for _ in range(r.randint(1, 3)):
                x, y, dx, dy = (r.randint(-9, 9) for _ in range(4))
                points += [(x + k * dx, y + k * dy) for k in range(r.randint(2, 7))]
            points += [(r.randint(-9, 9), r.randint(-9, 9)) for _ in range(r.randint(0, 2))]
        else:
            points = [(round(r.uniform(-500, 500), 2), round(r.uniform(-500, 500), 2))
                      for _ in range(r.randint(3, 30))]
        r.shuffle(points)
        return self.text(points)

    @staticmethod
    def text(points):
        return f"{len(points)}\n" + "".join(f"{x} {y}\n" for x, y in points)


class PointPlotTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)

    def run_program(self, program, input_name, result_name, text):
        self.write(input_name, text)
        status = subprocess.run(EMULATOR + [program], cwd=self.dir, capture_output=True).returncode
        self.assertEqual(status, 0)
        with open(os.path.join(self.dir, result_name), "rb") as f:
            result = f.read()
        if REFERENCE_BUILD:
            run_checked(program, [], self.dir)
            with open(os.path.join(self.dir, result_name), "rb") as f:
                self.assertEqual(f.read(), result)
        return result.decode()

    def assertNear(self, drawn, expected):
        self.assertEqual(len(drawn), len(expected))
        for d, e in zip(drawn, expected):
            self.assertAlmostEqual(d[0], e[0], delta=0.01)
            self.assertAlmostEqual(d[1], e[1], delta=0.01)

    def test_hull_results_are_outlines_through_their_points_in_order(self):
        cases = {
            "shipped-like": "8\n1 1\n0 0\n2 0\n2 2\n0 2\n1 0\n3 1\n-0.5 1.25\n",
            "tall": "4\n0 0\n1 10\n-1 5\n0.25 3\n",
            "one point": "1\n3 4\n",
            "exponent form": "3\n0 0\n1e40 0\n0 2e40\n",
            "no points": "0\n",
            "copy of the start": "5\n0 0\n2 0\n1 0\n1 2\n0 0\n",
            # Neighbours close to the start, whose numbers crowd its ring.
            "100-point clockwise circle": "100\n" + "".join(
                f"{math.cos(-2 * math.pi * i / 100):.6f} {math.sin(-2 * math.pi * i / 100):.6f}\n"
                for i in range(100)),
        }
        for name, text in cases.items():
            with self.subTest(name):
                result = self.run_program(TARVEL, "input2.txt", "output2.txt", text)
                hull = [tuple(float(t) for t in line.split()) for line in result.splitlines()]
                points = read_points(text)
                plot = Plot(self.dir, ["input2.txt", "output2.txt"])
                self.assertEqual(plot.status, 0, plot.error)
                to_picture = mapping(points + hull)
                self.assertNear(plot.outline(), [to_picture(p) for p in hull])
                start = plot.find("circle", "start")[0]
                self.assertNear([(float(start.get("cx")), float(start.get("cy")))],
                                [to_picture(hull[0])])
                self.assertNear(plot.dots(), [to_picture(p) for p in points])
                self.assertIn("hull", plot.text("title")[0])
                self.assertTrue(plot.text("caption")[0].startswith(f"{len(points)} point"))
                self.assertOrderNumbered(plot, [to_picture(p) for p in hull])
                for point, dot in zip(points, plot.dots()):
                    for stated, drawn in zip(plot.to_data(dot), point):
                        self.assertAlmostEqual(stated, drawn, delta=0.01 * (1 + abs(drawn)))

    # The word "start" at font size 13 is about 31 units wide in DejaVu
    # Sans, 10 above its baseline and 3 below; a digit at font size 12 is
    # 7.6 wide and 8.75 high, a comma 3.8 wide; the title's letters reach
    # down to about 28.
    START_WIDTH, START_ASCENT, START_DESCENT, TITLE_BOTTOM = 31.0, 10.0, 3.0, 28.0
    DIGIT_WIDTH, COMMA_WIDTH, DIGIT_HEIGHT = 7.6, 3.8, 8.75

    def start_label_box(self, plot):
        label = plot.find("text", "start-label")[0]
        x, baseline = float(label.get("x")), float(label.get("y"))
        anchor = {"start": 0, "middle": 0.5, "end": 1}[label.get("text-anchor", "start")]
        left = x - anchor * self.START_WIDTH
        return (left, baseline - self.START_ASCENT, left + self.START_WIDTH,
                baseline + self.START_DESCENT)

    def number_box(self, place, text):
        width = sum(self.COMMA_WIDTH if c == "," else self.DIGIT_WIDTH for c in text)
        x, baseline = place
        return (x - width / 2, baseline - self.DIGIT_HEIGHT, x + width / 2, baseline)

    # The start's ring: radius 8 and half of its stroke of 2.
    RING_REACH = 9.0

    def assertOrderNumbered(self, plot, places):
        """Each result line's number beside its point, copies in one label,
        clear of the outline, the title, the start label, the start's ring
        and each other."""
        expected = []
        for number, place in enumerate(places, 1):
            same = [label for label in expected if math.dist(label[0], place) < 0.01]
            if same:
                same[0][1].append(str(number))
            else:
                expected.append((place, [str(number)]))
        labels = plot.order_labels()
        self.assertEqual([text for _, text in labels], [",".join(n) for _, n in expected])
        boxes = [self.number_box(place, text) for place, text in labels]
        outline = plot.outline()
        taken = [self.start_label_box(plot)] if outline else []
        rings = [(float(c.get("cx")), float(c.get("cy"))) for c in plot.find("circle", "start")]
        for (point, _), box, (_, text) in zip(expected, boxes, labels):
            for cx, cy in rings:
                nearest = (min(max(cx, box[0]), box[2]), min(max(cy, box[1]), box[3]))
                self.assertGreaterEqual(math.dist(nearest, (cx, cy)), self.RING_REACH, (text, box))
            middle = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
            self.assertLess(math.dist(middle, point), 30, text)
            self.assertGreaterEqual(box[1], self.TITLE_BOTTOM, text)
            for a, b in zip(outline, outline[1:] + outline[:1]):
                self.assertFalse(segment_meets_box(a, b, box), (text, a, b, box))
            for other in taken:
                self.assertFalse(boxes_meet(box, other), (text, box, other))
            taken.append(box)

    def test_the_start_label_clears_the_title_and_the_outline(self):
        cases = {
            "start at the top": ("input2.txt", "4\n0 10\n10 0\n10 5\n5 -3\n"),
            "diagonal up": ("input2.txt", "3\n0 0\n10 10\n10 9\n"),
            "diagonal down": ("input2.txt", "3\n0 10\n10 0\n9 0\n"),
            "steep": ("input2.txt", "4\n0 0\n10 -10\n10 -9.5\n0.2 10\n"),
            "square": ("input2.txt", "4\n0 0\n1 0\n1 1\n0 1\n"),
            "two points": ("input2.txt", "2\n0 0\n5 5\n"),
            "polygon from its top": ("input1.txt", "5\n5 10\n0 5\n2 0\n8 0\n10 5\n"),
            "polygon from a left corner": ("input1.txt", "4\n0 10\n10 10\n10 0\n0 0\n"),
        }
        for name, (input_name, text) in cases.items():
            with self.subTest(name):
                program, result_name = ((TARVEL, "output2.txt") if input_name == "input2.txt"
                                        else (PELVANE2, "output1.txt"))
                self.run_program(program, input_name, result_name, text)
                plot = Plot(self.dir, [input_name, result_name])
                self.assertEqual(plot.status, 0, plot.error)
                box = self.start_label_box(plot)
                self.assertGreaterEqual(box[1], self.TITLE_BOTTOM, name)
                self.assertGreaterEqual(box[0], 0)
                self.assertLessEqual(box[2], float(plot.root.get("width")))
                outline = plot.outline()
                for a, b in zip(outline, outline[1:] + outline[:1]):
                    self.assertFalse(segment_meets_box(a, b, box), (a, b, box))
                start = plot.find("circle", "start")[0]
                sx, sy = float(start.get("cx")), float(start.get("cy"))
                self.assertLess(math.hypot((box[0] + box[2]) / 2 - sx, (box[1] + box[3]) / 2 - sy), 45)
                if input_name == "input2.txt":
                    self.assertOrderNumbered(plot, plot.outline())

    def test_verdicts_draw_the_input_polygon_and_name_the_verdict(self):
        cases = {"yes": "4\n0 0\n0 1\n1 1\n1 0\n", "no": "5\n0 0\n2 0\n1 1\n2 2\n0 2\n"}
        for verdict, text in cases.items():
            with self.subTest(verdict):
                result = self.run_program(PELVANE2, "input1.txt", "output1.txt", text)
                self.assertEqual(result.strip(), verdict)
                points = read_points(text)
                plot = Plot(self.dir, ["input1.txt", "output1.txt"])
                self.assertEqual(plot.status, 0, plot.error)
                to_picture = mapping(points)
                self.assertNear(plot.outline(), [to_picture(p) for p in points])
                title = plot.text("title")[0]
                self.assertEqual("not convex" in title, verdict == "no", title)
                self.assertIn("convex", title)
                self.assertEqual(self.svg_title(plot), title)
                self.assertIsNone(plot.order_labels())

    def svg_title(self, plot):
        return plot.root.find(SVG + "title").text

    def test_missing_points_are_drawn_at_zero(self):
        text = "4\n1 1\n3 2\n"
        self.write("points.txt", text)
        plot = Plot(self.dir, ["points.txt"])
        self.assertEqual(plot.status, 0, plot.error)
        points = read_points(text)
        self.assertEqual(points[2:], [(0.0, 0.0), (0.0, 0.0)])
        self.assertNear(plot.dots(), [mapping(points)(p) for p in points])
        self.assertEqual(plot.outline(), [])
        self.assertIn("x from 0 to 3, y from 0 to 2", plot.text("caption")[0])

    def test_infinite_coordinates_are_listed_not_drawn(self):
        text = "3\n0 0\n1e5120 1\n2 -4\n"
        self.write("points.txt", text)
        plot = Plot(self.dir, ["points.txt"])
        self.assertEqual(plot.status, 0, plot.error)
        points = read_points(text)
        finite = [p for p in points if math.isfinite(p[0])]
        self.assertNear(plot.dots(), [mapping(points)(p) for p in finite])
        captions = plot.text("caption")
        self.assertIn("x from 0 to 2, y from -4 to 0", captions[0])
        self.assertEqual(captions[1:], ["not drawn, infinite: point 2 (+Inf 1)"])

    def test_any_file_name_gives_a_well_formed_picture(self):
        names = {b"a&<b>\"c\".txt": "a&<b>\"c\".txt", b"tab\tctl\x01.txt": "tab?ctl?.txt",
                 b"latin1-\xe9.txt": "latin1-?.txt", "utf8-\u00e9.txt".encode(): "utf8-\u00e9.txt"}
        for raw, shown in names.items():
            with self.subTest(raw):
                skip_unless_text(self, raw)
                with open(os.path.join(os.fsencode(self.dir), raw), "w") as f:
                    f.write("1\n1 2\n")
                plot = Plot(self.dir, [raw])
                self.assertEqual(plot.status, 0, plot.error)
                self.assertEqual(plot.text("title")[0], shown + ": 1 point")

    def test_names_that_are_not_utf8_xml_text_show_their_high_bytes_as_question_marks(self):
        # Each name is a + the bytes + b.txt. A name shown as it is must be
        # well-formed UTF-8 of XML characters throughout; in any other name
        # every byte from 128 up is one '?'. Control bytes are always '?'.
        cases = [
            ("overlong 2-byte NUL", b"\xc0\x80", "??"),
            ("overlong 2-byte, last", b"\xc1\xbf", "??"),
            ("overlong 3-byte U+07FF", b"\xe0\x9f\xbf", "???"),
            ("overlong 4-byte U+FFFF", b"\xf0\x8f\xbf\xbf", "????"),
            ("lead byte F5", b"\xf5\x80\x80\x80", "????"),
            ("lead byte F7", b"\xf7\xbf\xbf\xbf", "????"),
            ("lead bytes F8, FE, FF", b"\xf8\xfe\xff", "???"),
            ("U+110000", b"\xf4\x90\x80\x80", "????"),
            ("first surrogate U+D800", b"\xed\xa0\x80", "???"),
            ("last surrogate U+DFFF", b"\xed\xbf\xbf", "???"),
            ("U+FFFE", b"\xef\xbf\xbe", "???"),
            ("U+FFFF", b"\xef\xbf\xbf", "???"),
            ("truncated 2 of 3", b"\xe2\x82", "??"),
            ("truncated 3 of 4", b"\xf0\x9f\x98", "???"),
            ("lone continuation byte", b"\x80", "?"),
            ("a valid character beside an invalid one", "\u00e9".encode() + b"\xff", "???"),
            ("U+0080, first of 2 bytes", "\u0080".encode(), "\u0080"),
            ("U+07FF, last of 2 bytes", "\u07ff".encode(), "\u07ff"),
            ("U+0800, first of 3 bytes", "\u0800".encode(), "\u0800"),
            ("U+D7FF, before the surrogates", "\ud7ff".encode(), "\ud7ff"),
            ("U+E000, after the surrogates", "\ue000".encode(), "\ue000"),
            ("U+FFFD, before U+FFFE", "\ufffd".encode(), "\ufffd"),
            ("U+10000, first of 4 bytes", "\U00010000".encode(), "\U00010000"),
            ("U+10FFFF, the last", "\U0010ffff".encode(), "\U0010ffff"),
            ("control bytes", b"\x01\t\n\r\x1f\x7f", "??????"),
            ("control byte in UTF-8", "\u00e9\x01".encode(), "\u00e9?"),
            ("control byte in a name not UTF-8", b"\xe9\x01", "??"),
        ]
        for label, raw, shown in cases:
            with self.subTest(label):
                name = b"a" + raw + b"b.txt"
                skip_unless_text(self, name)
                with open(os.path.join(os.fsencode(self.dir), name), "w") as f:
                    f.write("1\n1 2\n")
                plot = Plot(self.dir, [name])
                self.assertEqual(plot.status, 0, plot.error)
                title = "a" + shown + "b.txt: 1 point"
                self.assertEqual(plot.text("title"), [title])
                self.assertEqual(self.svg_title(plot), title)
                self.assertEqual(plot.text("caption"), ["1 point; x from 1 to 1, y from 2 to 2"])
        # A sequence cut by the end of the name, and a result's name.
        skip_unless_text(self, b"r.txt\xe2\x82")
        with open(os.path.join(os.fsencode(self.dir), b"r.txt\xe2\x82"), "w") as f:
            f.write("1.00 2.00\r\n")
        plot = Plot(self.dir, [b"a\xc2\x80b.txt", b"r.txt\xe2\x82"])
        self.assertEqual(plot.status, 0, plot.error)
        self.assertEqual(plot.text("title"), ["convex hull of a\u0080b.txt (r.txt??)"])

    def test_failures_name_the_file_and_write_no_picture(self):
        self.write("points.txt", "3\n0 0\n2 0\n1 2\n")
        self.write("stranger.txt", "0.00 0.00\r\n5.00 5.00\r\n")
        self.write("garbage.txt", "0.00 0.00\r\nhull\r\n")
        self.write("bad.txt", "2\n0 0\n1,5 2\n")
        self.write("many.txt", "101\n")
        cases = [
            (["nosuch.txt"], "pointplot: nosuch.txt: No such file or directory"),
            (["points.txt", "nosuch.txt"], "pointplot: nosuch.txt: No such file or directory"),
            (["points.txt", "stranger.txt"], "pointplot: stranger.txt: line 2 (5.00 5.00)"),
            (["points.txt", "garbage.txt"], "pointplot: garbage.txt: line 2 is neither"),
            (["bad.txt"], "pointplot: bad.txt: a count or coordinate that is not a number"),
            (["many.txt"], "pointplot: many.txt: more than 100 points"),
            ([], "usage: pointplot POINTS [RESULT]"),
            (["points.txt", "points.txt", "x"], "usage: pointplot POINTS [RESULT]"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments):
                plot = Plot(self.dir, arguments)
                self.assertEqual(plot.status, 1)
                self.assertEqual(plot.svg, b"")
                self.assertTrue(plot.error.startswith(message), plot.error)
                self.assertEqual(plot.error.count("\n"), 1, plot.error)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["bad.txt", "garbage.txt", "many.txt", "points.txt", "stranger.txt"])

    def test_each_program_holds_its_own_number_of_points(self):
        # pelvane2's closing copy of the first vertex takes a slot.
        self.write("verdict.txt", "no\n")
        cases = [("input1.txt", [], 99, 99), ("input1.txt", [], 100, 99),
                 ("polygon.txt", ["verdict.txt"], 100, 99), ("input2.txt", [], 100, 100),
                 ("points.txt", [], 100, 100), ("input2.txt", [], 101, 100)]
        programs = {"input1.txt": PELVANE2, "input2.txt": TARVEL}
        for name, result, count, capacity in cases:
            with self.subTest(name=name, result=result, count=count):
                self.write(name, f"{count}\n" + "".join(f"{i} {i * i}\n" for i in range(count)))
                plot = Plot(self.dir, [name] + result)
                if count <= capacity:
                    self.assertEqual(plot.status, 0, plot.error)
                    self.assertEqual(len(plot.dots()), count)
                else:
                    noun = "vertices" if capacity == 99 else "points"
                    self.assertEqual((plot.status, plot.error),
                                     (1, f"pointplot: {name}: more than {capacity} {noun}\n"))
                if name in programs:
                    program = subprocess.run(EMULATOR + [programs[name]], cwd=self.dir,
                                             capture_output=True)
                    self.assertEqual(program.returncode, 0 if count <= capacity else 201)

    def test_a_pipe_gives_the_picture_of_the_file(self):
        if POINTPLOT.endswith(".wasm"):
            self.skipTest("the web build's programs are given files, not standard input")
        # Points missing at the end are named from the same read as the points.
        text = b"3\n1 1\n"
        self.write("points.txt", text.decode())
        from_file = Plot(self.dir, ["points.txt"])
        piped = subprocess.run(EMULATOR + [POINTPLOT, "/dev/stdin"], input=text,
                               capture_output=True)
        self.assertEqual((piped.returncode, piped.stderr), (0, b""))
        self.assertIn("points 2 to 3 are missing", " ".join(from_file.text("caption")))
        self.assertEqual(piped.stdout.replace(b"/dev/stdin", b"points.txt"), from_file.svg)

    def test_the_check_names_a_failed_read_in_the_c_library_words(self):
        os.mkdir(os.path.join(self.dir, "input2.txt"))
        cases = [("input.txt", "input.txt: tarvelw cannot open it: No such file or directory: "
                               "error 2\n", 2),
                 ("input2.txt", "input2.txt:1:1: reading fails: Is a directory: tarvel stops "
                                "with error 21\n", 21)]
        for name, message, status in cases:
            with self.subTest(name):
                check = run_checked(POINTPLOT, ["--check", name], self.dir)
                self.assertEqual((check.returncode, check.stdout.decode()), (status, message))

    def test_names_lead_where_the_system_takes_them(self):
        # Beside input2.txt, an empty sub/: each name's path, its "." and
        # "..", repeated and trailing slashes, as the system looks them up.
        self.write("input2.txt", "3\n0 0\n1 0\n0 1\n")
        os.mkdir(os.path.join(self.dir, "sub"))
        found = [".//input2.txt", "sub/../input2.txt", "./sub/.//..//input2.txt", "sub/./../input2.txt"]
        failing = [  # name, the check's status, the system's words
            ("", 2, "No such file or directory"),
            ("missing/..", 2, "No such file or directory"),
            ("missing/", 2, "No such file or directory"),
            ("sub/input2.txt", 2, "No such file or directory"),
            ("input2.txt/", 20, "Not a directory"),
            ("input2.txt/.", 20, "Not a directory"),
            ("input2.txt/..", 20, "Not a directory"),
            (".", 21, "Is a directory"),
            ("..", 21, "Is a directory"),
            ("/", 21, "Is a directory"),
            ("sub//", 21, "Is a directory"),
            ("sub/.", 21, "Is a directory"),
            ("sub/" + "x" * 256, 36, "File name too long"),
        ]
        check = ["--check", "--program", "tarvel"]
        plain = run_checked(POINTPLOT, check + ["input2.txt"], self.dir)
        self.assertEqual(plain.returncode, 0)
        for name in found:
            with self.subTest(name=name):
                run = run_checked(POINTPLOT, check + [name], self.dir)
                self.assertEqual((run.returncode, run.stdout.decode()),
                                 (0, plain.stdout.decode().replace("input2.txt", name)))
                plot = Plot(self.dir, [name])
                self.assertEqual(plot.status, 0, plot.error)
                self.assertEqual(plot.text("title")[0], name + ": 3 points")
        for name, status, words in failing:
            with self.subTest(name=name):
                run = run_checked(POINTPLOT, check + [name], self.dir)
                self.assertEqual(run.returncode, status, run.stdout)
                self.assertIn(f": {words}: ", run.stdout.decode())
                plot = Plot(self.dir, [name])
                self.assertEqual((plot.status, plot.error), (1, f"pointplot: {name}: {words}\n"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["input2.txt", "sub"])

    def test_values_written_beyond_the_double_range_are_read_back(self):
        # Every magnitude from about 1.75e308 up to the largest double is
        # written 1.8E+0308, beyond the range: read as the range's end.
        cases = {
            "the least": ("1\n1.75e308 0\n", [" 1.8E+0308 0.00"]),
            "the largest, negative": ("1\n-1.7976931348623157e308 0\n", ["-1.8E+0308 0.00"]),
            "beside smaller ones": ("3\n1.7e308 1.76e308\n1e308 0\n0 1.79e308\n",
                                    ["0.00  1.8E+0308", " 1.0E+0308 0.00", " 1.7E+0308  1.8E+0308"]),
        }
        for label, (text, lines) in cases.items():
            with self.subTest(label):
                result = self.run_program(TARVEL, "input2.txt", "output2.txt", text)
                self.assertEqual(result.split("\r\n")[:-1], lines)
                plot = Plot(self.dir, ["input2.txt", "output2.txt"])
                self.assertEqual(plot.status, 0, plot.error)
                hull = [tuple(math.copysign(1.7976931348623157e308, float(t)) if "E+0308" in t
                              and t.startswith(("1.8", "-1.8")) else float(t) for t in line.split())
                        for line in lines]
                self.assertNear(plot.outline(), [mapping(read_points(text) + hull)(p) for p in hull])
                notes = [c for c in plot.text("caption") if "beyond the double range" in c]
                self.assertEqual(len(notes), sum("1.8E+0308" in line for line in lines))
        # Only the programs' own texts: a lower end beyond the range, or a
        # point that prints otherwise, is still refused.
        self.write("input2.txt", "1\n1.74e308 0\n")
        for written, words in [("9.9E+0400 0.00", "is neither a hull point nor a verdict"),
                               (" 1.8E+0308 0.00", "is none of the points read")]:
            with self.subTest(written):
                self.write("output2.txt", written + "\r\n")
                plot = Plot(self.dir, ["input2.txt", "output2.txt"])
                self.assertEqual(plot.status, 1)
                self.assertIn(words, plot.error)

    def test_varied_pictures_are_the_reference_builds(self):
        """Where a label goes can rest on a tie in exact arithmetic, so
        every rounding must be the reference build's."""
        if not REFERENCE_BUILD:
            self.skipTest("no reference build to compare with")
        lists = VariedLists(20261225)
        texts = ["3\n3 7\n6 -7\n1 3\n"] + [lists.next() for _ in range(150)]
        programs = [(reference_of(TARVEL), "input2.txt", "output2.txt"),
                    (reference_of(PELVANE2), "input1.txt", "output1.txt")]
        differing = []
        for text in texts:
            for program, input_name, result_name in programs:
                self.write(input_name, text)
                result = os.path.join(self.dir, result_name)
                if os.path.exists(result):
                    os.remove(result)
                subprocess.run([program], cwd=self.dir, capture_output=True)
                if not os.path.exists(result):
                    continue
                arguments = [input_name, result_name]
                got = subprocess.run(EMULATOR + [POINTPLOT] + arguments, cwd=self.dir,
                                     capture_output=True)
                expected = subprocess.run([reference_of(POINTPLOT)] + arguments, cwd=self.dir,
                                          capture_output=True)
                lines = zip(got.stdout.decode().splitlines(), expected.stdout.decode().splitlines())
                first = next((pair for pair in lines if pair[0] != pair[1]), None)
                if got.returncode != expected.returncode or got.stdout != expected.stdout:
                    differing.append(f"{input_name} {text!r}: {first}")
        self.assertEqual(differing, [])

    def test_help_and_version(self):
        for argument, start in [("--help", "usage: pointplot"), ("--version", "pointplot ")]:
            with self.subTest(argument):
                run = run_checked(POINTPLOT, [argument])
                self.assertEqual(run.returncode, 0)
                self.assertTrue(run.stdout.decode().startswith(start), run.stdout)
                self.assertEqual(run.stderr, b"")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
