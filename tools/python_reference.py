"""The Python package's reference as HTML, from its docstrings as pydoc renders them.

Writes one page per module, pointlists.html and pointlists.batch.html,
into OUT_DIR, for /usr/share/doc/python3-pointlists. pydoc's own pages
link the build tree's source file, an index of this machine's modules and
pages of other packages (builtins, the extension): here those become text,
and the extension's names link to where the package page documents them,
so the pages read the same wherever they are installed.

usage: python_reference.py OUT_DIR   (the built package on PYTHONPATH)
"""
import importlib
import os
import pydoc
import re
import sys

MODULES = ["pointlists", "pointlists.batch"]
# The extension's names are the package's own, documented on its page.
RENAMED_PAGES = {"pointlists._native.html": "pointlists.html"}
OWN_PAGES = {name + ".html" for name in MODULES}
LINK = re.compile(r'<a href="([^"]*)">(.*?)</a>', re.S)


def kept_link(match):
    target, text = match.group(1), match.group(2)
    page, _, anchor = target.partition("#")
    page = RENAMED_PAGES.get(page, page)
    if target.startswith("https:"):
        return match.group(0)
    if page == "" or page in OWN_PAGES:
        return f'<a href="{page}{"#" + anchor if anchor else ""}">{text}</a>'
    # The machine's module index and the build tree's source file do not travel.
    if page == "." or target.startswith("file:"):
        return ""
    return text


def reference(name):
    module = importlib.import_module(name)
    page = pydoc.html.page(pydoc.describe(module), pydoc.html.document(module, name))
    return LINK.sub(kept_link, page).replace("<br></td>", "</td>")


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name in MODULES:
        with open(os.path.join(out_dir, name + ".html"), "w", encoding="utf-8") as file:
            file.write(reference(name))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
