"""The npm package as a JavaScript programmer takes it: the tarball holds
what it should, installs into an empty project without a registry, and a
consumer there imports run by the package's name and gets the native
programs' bytes for each program; its TypeScript declarations pass
`tsc --noEmit --strict` on a consumer that uses them (the test "types").

usage: /usr/bin/python3 npm_package_test.py PACKAGE_DIR NATIVE_BUILD EXAMPLES run|types NODE...
PACKAGE_DIR is the web build's package/, where npm pack left the tarball;
NODE and the words after it start node. Exit 77 (skipped) without the
tarball (npm was missing at build time), npm, the native build's
programs or, for "types", tsc (node-typescript).
"""
import base64
import glob
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

PACKAGE_DIR, NATIVE, EXAMPLES = (os.path.abspath(p) for p in sys.argv[1:4])
PART, NODE = sys.argv[4], sys.argv[5:]
TARBALLS = glob.glob(os.path.join(PACKAGE_DIR, "pointlists-*.tgz"))
TARBALL = TARBALLS[0] if len(TARBALLS) == 1 else None
NATIVE_PATHS = {"pelvane2": "convexity/pelvane2", "tarvel": "hull/tarvel",
                "tarvelw": "hull/tarvelw", "pointplot": "pointplot/pointplot"}
# No display: tarvelw would report on standard error.
ENVIRONMENT = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(77)


def example(path):
    with open(os.path.join(EXAMPLES, path), "rb") as f:
        return f.read()


# Each program once, on its shipped example; pointplot draws tarvel's.
CASES = [
    ("pelvane2", {"input1.txt": example("pelvane2/input1.txt")}, []),
    ("tarvel", {"input2.txt": example("tarvel/input2.txt")}, []),
    ("tarvelw", {"input.txt": example("tarvelw/input.txt")}, []),
    ("pointplot", {"input2.txt": example("tarvel/input2.txt")}, ["input2.txt", "output2.txt"]),
]

# The two lines a node user writes, as the README shows them, and around
# them what prints the outcome for the comparison.
CONSUMER = """\
import {run} from "pointlists";
const cases = JSON.parse(process.argv[2]);
const base64 = (bytes) => Buffer.from(bytes).toString("base64");
const outcomes = [];
for (const [program, given, args] of cases) {
  const files = Object.fromEntries(Object.entries(given).map(([n, d]) => [n, Buffer.from(d, "base64")]));
  // pointplot draws the result tarvel has just written.
  if (program === "pointplot") files["output2.txt"] = outcomes[1].result;
  const r = await run(program, {files, args});
  const after = {};
  for (const [name, bytes] of r.files) after[name] = base64(bytes);
  outcomes.push({exitStatus: r.exitStatus, stdout: base64(r.stdout), stderr: base64(r.stderr),
                 files: after, result: r.files.get("output2.txt")});
}
for (const outcome of outcomes) delete outcome.result;
console.log(JSON.stringify(outcomes));
"""

# Each declaration used as a program would, and misuses the declarations
# must refuse (@ts-expect-error fails the check when nothing is refused).
TYPED_CONSUMER = """\
import {directory, reportText, run, type Entry, type RunResult} from "pointlists";

const input = new TextEncoder().encode("3\\n0 0\\n1 0\\n0 1\\n");
const result: RunResult = await run("tarvel", {files: {"input2.txt": input, sub: directory}});
const status: number = result.exitStatus;
const output: Entry | undefined = result.files.get("output2.txt");
const length: number = output instanceof Uint8Array ? output.length : 0;
const caption: string | undefined = result.messageBox?.caption;
const stdout: Uint8Array = result.stdout;
const shown = await run(new URL("./tarvelw.wasm", import.meta.url), {
  files: new Map<string, Entry>([["input.txt", input]]),
  args: ["--version"],
  showMessageBox: async (caption: string, text: string) => { console.log(caption, text); },
});
const text: string = reportText(shown.exitStatus, 1);
console.log(status, length, caption, stdout.length, text);

// @ts-expect-error: the status is a number
const wrongStatus: string = result.exitStatus;
// @ts-expect-error: arguments are strings
await run("tarvel", {args: [1]});
// @ts-expect-error: a file is bytes or a directory
await run("tarvel", {files: {"input2.txt": "3\\n0 0\\n1 0\\n0 1\\n"}});
// @ts-expect-error: stdout is bytes
const wrongOutput: string = result.stdout;
console.log(wrongStatus, wrongOutput);
"""


def native_run(program, files, args):
    with tempfile.TemporaryDirectory() as work:
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        run = subprocess.run([os.path.join(NATIVE, NATIVE_PATHS[program])] + args, cwd=work,
                             capture_output=True, env=ENVIRONMENT)
        after = {}
        for name in sorted(os.listdir(work)):
            with open(os.path.join(work, name), "rb") as f:
                after[name] = f.read()
    return {"exitStatus": run.returncode, "stdout": run.stdout, "stderr": run.stderr,
            "files": after}


def node_flags():
    """node 18 takes a .js file for CommonJS unless its package.json says
    "type": "module"; node 20 may guess instead. Where it can be told not
    to, it is, so that a package without the field fails here too."""
    flag = "--no-experimental-detect-module"
    probe = subprocess.run(NODE + [flag, "-e", ""], capture_output=True)
    return [flag] if probe.returncode == 0 else []


class Project:
    """An empty project with the tarball installed as the README says."""

    def __init__(self, work):
        self.dir = os.path.join(work, "consumer")
        os.mkdir(self.dir)
        shutil.copy(TARBALL, self.dir)
        install = subprocess.run(
            ["npm", "install", "--offline", "--no-audit", "--no-fund", "--loglevel=error",
             "--cache", os.path.join(work, "npm-cache"), "./" + os.path.basename(TARBALL)],
            cwd=self.dir, capture_output=True, text=True)
        assert install.returncode == 0, install.stdout + install.stderr

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)


class NpmPackageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.project = Project(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def test_the_tarball_holds_the_module_its_declarations_and_a_module_package(self):
        with tarfile.open(TARBALL) as tar:
            names = sorted(tar.getnames())
            manifest = json.load(tar.extractfile("package/package.json"))
        self.assertEqual(names, ["package/LICENSE", "package/package.json", "package/pointlists.d.ts",
                                 "package/pointlists.js", "package/programs.wasm"])
        self.assertEqual(manifest["name"], "pointlists")
        self.assertEqual(os.path.basename(TARBALL), f"pointlists-{manifest['version']}.tgz")
        self.assertEqual(manifest["type"], "module")
        self.assertEqual(manifest["exports"]["."],
                         {"types": "./pointlists.d.ts", "default": "./pointlists.js"})

    def test_a_consumer_gets_the_native_bytes_of_each_program(self):
        self.project.write("consumer.mjs", CONSUMER)
        sent = [[p, {n: base64.b64encode(d).decode() for n, d in f.items()}, a] for p, f, a in CASES]
        run = subprocess.run(NODE + node_flags() + ["consumer.mjs", json.dumps(sent)],
                             cwd=self.project.dir, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        outcomes = json.loads(run.stdout)
        tarvel_result = None
        for (program, files, args), outcome in zip(CASES, outcomes):
            with self.subTest(program):
                if program == "pointplot":
                    files = {**files, "output2.txt": tarvel_result}
                expected = native_run(program, files, args)
                got = {"exitStatus": outcome["exitStatus"],
                       "stdout": base64.b64decode(outcome["stdout"]),
                       "stderr": base64.b64decode(outcome["stderr"]),
                       "files": {n: base64.b64decode(d) for n, d in outcome["files"].items()}}
                self.assertEqual(got, expected)
                self.assertEqual(expected["exitStatus"], 0)
                if program == "tarvel":
                    tarvel_result = expected["files"]["output2.txt"]
        self.assertEqual(len(outcomes), len(CASES))


class TypeDeclarationsTest(unittest.TestCase):
    def test_tsc_strict_accepts_a_consumer_and_refuses_misuse(self):
        with tempfile.TemporaryDirectory() as work:
            project = Project(work)
            project.write("consumer.mts", TYPED_CONSUMER)
            check = subprocess.run(
                ["tsc", "--noEmit", "--strict", "--module", "nodenext", "--moduleResolution",
                 "nodenext", "--target", "es2022", "consumer.mts"],
                cwd=project.dir, capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)


def main():
    if TARBALL is None:
        skip(f"no one pointlists-*.tgz in {PACKAGE_DIR}: npm was not found when the web build "
             "was configured (apt-get install npm)")
    if shutil.which("npm") is None:
        skip("no npm (apt-get install npm)")
    for path in NATIVE_PATHS.values():
        if PART == "run" and not os.access(os.path.join(NATIVE, path), os.X_OK):
            skip(f"no {os.path.join(NATIVE, path)}: build the default preset first")
    if PART == "types" and shutil.which("tsc") is None:
        skip("no tsc (apt-get install node-typescript)")
    suite = unittest.TestLoader().loadTestsFromTestCase(
        TypeDeclarationsTest if PART == "types" else NpmPackageTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
