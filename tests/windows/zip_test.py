"""The download for Windows users: the zip CPack makes holds the three
programs, the library (pointlists.dll, libpointlists.dll.a, pointlists.h),
the manual pages as HTML, the licence and README-windows.txt in one top
folder, and each program runs under Wine from that folder, with nothing of
the build beside it, unpacked into a new folder on the Wine prefix's drive
C; so does the library's C consumer, on the zip's DLL alone.

    zip_test.py WINE BUILD_DIR CPACK LIBRARY_CONSUMER
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

EXPECTED = {"pelvane2.exe", "tarvel.exe", "tarvelw.exe", "pelvane2.html", "tarvel.html",
            "pointlists.dll", "libpointlists.dll.a", "pointlists.h", "pointlists.html",
            "LICENSE", "README-windows.txt"}
RUNS = [  # program, input name, input, result name, result
    ("pelvane2.exe", "input1.txt", b"3\n0 0\n1 0\n1 1\n", "output1.txt", b"yes\r\n"),
    ("tarvel.exe", "input2.txt", b"4\n1 1\n0 0\n2 0\n0 2\n", "output2.txt",
     b"0.00 0.00\r\n2.00 0.00\r\n0.00 2.00\r\n"),
    ("tarvelw.exe", "input.txt", b"2\n5 1\n2 7\n", "output.txt", b"2.00 7.00\r\n5.00 1.00\r\n"),
]


def main():
    wine, build, cpack, consumer = sys.argv[1:5]
    out = tempfile.mkdtemp(prefix="pointlists-zip-")
    drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    unpacked = tempfile.mkdtemp(prefix="pointlists-unpacked-", dir=drive_c)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    try:
        subprocess.run([cpack, "-G", "ZIP", "-B", out], cwd=build, check=True,
                       stdout=subprocess.DEVNULL)
        zips = glob.glob(out + "/pointlists-*-win*.zip")
        if len(zips) != 1:
            print("not one zip:", zips)
            return 1
        name = os.path.basename(zips[0])[:-len(".zip")]
        with zipfile.ZipFile(zips[0]) as archive:
            members = set(archive.namelist())
            archive.extractall(unpacked)
        listed = {m[len(name) + 1:] for m in members if m.startswith(name + "/") and not m.endswith("/")}
        if listed != EXPECTED:
            print(f"{name}.zip holds {sorted(members)}")
            return 1
        folder = os.path.join(unpacked, name)
        for program, input_name, data, result_name, result in RUNS:
            open(os.path.join(folder, input_name), "wb").write(data)
            run = subprocess.run([wine, program], cwd=folder, env=env, capture_output=True)
            got = open(os.path.join(folder, result_name), "rb").read()
            if run.returncode != 0 or run.stdout or got != result:
                print(f"{program}: status {run.returncode}, output {run.stdout!r}, result {got!r}")
                return 1
        shutil.copy(consumer, folder)
        answers = subprocess.run([wine, os.path.basename(consumer)], cwd=folder, env=env,
                                 capture_output=True)
        if answers.returncode != 0 or not answers.stdout.startswith(b"version "):
            print(f"the library's consumer on the zip's DLL: status {answers.returncode},",
                  f"output {answers.stdout[:200]!r}")
            return 1
        version = subprocess.run([wine, "tarvel.exe", "--version"], cwd=folder, env=env,
                                 capture_output=True)
        print(f"{name}.zip: {len(listed)} files; each program and the DLL's consumer ran from its",
              "folder;",
              version.stdout.decode().strip())
        return 0
    finally:
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(unpacked, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
