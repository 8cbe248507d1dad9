#!/usr/bin/python3
"""The library as a user meets it: installed into a fresh prefix, the
C examples of the README and of pointlists(3) built with pkg-config and
their C++ examples with find_package(pointlists) in a project that sets
no C++ standard, each run and its output compared with the one the text
shows beneath it.

usage: library_consumer_test.py BUILD_DIR README CMAKE C_COMPILER CXX_COMPILER [MANUAL]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def examples(readme):
    """The fenced blocks of the section "As a library": (c, c_output, cpp, cpp_output)."""
    text = open(readme, encoding="utf-8").read()
    section = text.split("### As a library", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```(\w*)\n(.*?)```", section, re.S)
    code = {lang: body for lang, body in blocks if lang in ("c", "cpp")}
    outputs = [body for lang, body in blocks if lang == ""]
    if set(code) != {"c", "cpp"} or len(outputs) < 2:
        sys.exit("the README's library section lacks its C or C++ example or their output")
    return code["c"], outputs[0], code["cpp"], outputs[1]


def manual_examples(page):
    """The literal displays of pointlists(3)'s EXAMPLES: (c, c_output, cpp, cpp_output)."""
    text = open(page, encoding="utf-8").read()
    section = text.split(".Sh EXAMPLES", 1)[1].split("\n.Sh ", 1)[0]
    blocks = [body.replace("\\e", "\\")
              for body in re.findall(r"^\.Bd -literal[^\n]*\n(.*?)^\.Ed$", section, re.S | re.M)]
    if len(blocks) != 4:
        sys.exit(f"pointlists(3)'s EXAMPLES has {len(blocks)} displays, not 4")
    return tuple(blocks)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}):\n"
                 f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return result.stdout


def check(source, c_code, c_output, cpp_code, cpp_output, scratch, prefix, environment, cmake,
          c_compiler, cxx_compiler):
    """Builds and runs one text's C and C++ examples, comparing what they print."""
    where = tempfile.mkdtemp(dir=scratch)
    open(os.path.join(where, "hull.c"), "w").write(c_code)
    flags = run(["pkg-config", "--cflags", "--libs", "pointlists"],
                env=environment).decode().split()
    program = os.path.join(where, "hull_c")
    run([c_compiler, "-std=c11", "-Wall", "-Wextra", "-Werror",
         os.path.join(where, "hull.c"), *flags, "-o", program])
    got = run([program], env=environment).decode().replace("\r\n", "\n")
    if got != c_output:
        sys.exit(f"the C example printed\n{got}\nnot what {source} shows:\n{c_output}")

    # The project sets no C++ standard: the package must ask for C++20.
    project = os.path.join(where, "cxx")
    os.mkdir(project)
    open(os.path.join(project, "hull.cc"), "w").write(cpp_code)
    open(os.path.join(project, "CMakeLists.txt"), "w").write(
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(consumer LANGUAGES CXX)\n"
        "find_package(pointlists 1 REQUIRED)\n"
        "add_executable(hull hull.cc)\n"
        "target_compile_options(hull PRIVATE -Wall -Wextra -Werror)\n"
        "target_link_libraries(hull PRIVATE pointlists::pointlists)\n")
    run([cmake, "-S", project, "-B", os.path.join(project, "build"),
         f"-DCMAKE_PREFIX_PATH={prefix}", f"-DCMAKE_CXX_COMPILER={cxx_compiler}"])
    run([cmake, "--build", os.path.join(project, "build")])
    got = run([os.path.join(project, "build", "hull")], env=environment).decode()
    if got != cpp_output:
        sys.exit(f"the C++ example printed\n{got}\nnot what {source} shows:\n{cpp_output}")


def main():
    build, readme, cmake, c_compiler, cxx_compiler = sys.argv[1:6]
    if shutil.which("pkg-config") is None:
        print("skipped: no pkg-config (apt-get install pkgconf)")
        sys.exit(77)
    texts = [("the README", examples(readme))]
    if len(sys.argv) > 6:
        texts.append(("pointlists(3)", manual_examples(sys.argv[6])))
    with tempfile.TemporaryDirectory(prefix="pointlists-consumer-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        run([cmake, "--install", build, "--prefix", prefix])
        libdir = next(os.path.dirname(os.path.join(root, name))
                      for root, _, names in os.walk(prefix) for name in names
                      if name == "libpointlists.so.1")
        environment = dict(os.environ, LD_LIBRARY_PATH=libdir,
                           PKG_CONFIG_PATH=os.path.join(libdir, "pkgconfig"))
        # Nothing of the source or build tree may be needed.
        environment.pop("PKG_CONFIG_LIBDIR", None)

        for source, found in texts:
            check(source, *found, scratch, prefix, environment, cmake, c_compiler, cxx_compiler)
    print(f"the examples of {' and '.join(source for source, _ in texts)} built against the "
          "installed tree and printed what they show")


if __name__ == "__main__":
    main()
