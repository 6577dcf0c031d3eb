#!/usr/bin/env python3
"""Draws the pictures of docs/architecture.md as SVG files in docs/diagrams/.

layers.svg is read from the build itself: every target_link_libraries() of src/, product/ and
tools/ gives the links between the program's folders, so the picture shows what the build
enforces. data-flow.svg is drawn from the table FLOW below: the way the bytes take from the
volumes to the installed files.

    scripts/draw-architecture.py           writes the pictures
    scripts/draw-architecture.py --check   exits 1 when a picture on the disk is not what it
                                           would write (the test command runs this)
"""
import re
import sys
from html import escape
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
OUT = ROOT / "docs" / "diagrams"

# A target's box: the folder or program it stands for. Targets not named here are system
# libraries or test tools and are left out.
BOXES = {
    "setup_core": "src/setup",
    "pages": "src/pages",
    "pages_destination_entry": "src/pages",
    "stages": "src/stages",
    "stages_meter_rule": "src/stages",
    "shell": "src/shell",
    "common": "src/common",
    "common_command_line": "src/common",
    "run_journal": "src/journal",
    "rtl_win": "src/rtl (Win32)",
    "rtl_portable": "src/rtl (portable)",
    "lzh": "src/lzh",
    "lzh_encoder": "src/lzh",
    "catalog_format": "src/catalog",
    "checksums": "src/checksums",
    "run_records": "src/records",
    "uninstal": "UnInstal.Exe",
    "mkdist_commands": "mkdist",
}
PROGRAMS = {"Setup.exe": "src/setup"}  # the setup executables link setup_core
PORTABLE = {"src/rtl (portable)", "src/lzh", "src/catalog", "src/checksums", "src/records", "mkdist"}
# Where each box stands: (row from the top, column). The links come from the build; a new box
# needs a place here, chosen so that no link crosses a box. The check below refuses a link that
# points up a row, so the picture cannot show a layering the build does not have.
PLACES = {
    "Setup.exe": (0, 1), "src/setup": (1, 1),
    "src/pages": (2, 0), "src/shell": (2, 1), "src/stages": (2, 2),
    "UnInstal.Exe": (3, 0), "src/common": (3, 1), "mkdist": (3, 3),
    "src/journal": (4, 1),
    "src/rtl (Win32)": (5, 0), "src/records": (5, 1),
    "src/catalog": (6, 1), "src/lzh": (6, 3),
    "src/rtl (portable)": (7, 0), "src/checksums": (7, 2),
}


def read_links():
    """{box: set of boxes it links directly}, from the build's CMakeLists.txt files."""
    links = {}
    for cmake in sorted([*ROOT.glob("src/*/CMakeLists.txt"), *ROOT.glob("product/*/CMakeLists.txt"),
                         *ROOT.glob("tools/*/*/CMakeLists.txt")]):
        text = cmake.read_text()
        for match in re.finditer(r"target_link_libraries\(\s*([\w${}]+)\s+(.*?)\)", text, re.S):
            source = BOXES.get(match.group(1))
            if source is None:
                continue
            for name in match.group(2).split():
                target = BOXES.get(name)
                if target and target != source:
                    links.setdefault(source, set()).add(target)
            links.setdefault(source, set())
    for program, box in PROGRAMS.items():
        links[program] = {box}
    return links


def reduced(links):
    """The links without those another path implies, so the picture shows the layering."""
    def reachable(start, skip):
        seen, todo = set(), [t for t in links.get(start, ()) if t != skip]
        while todo:
            node = todo.pop()
            if node not in seen:
                seen.add(node)
                todo.extend(links.get(node, ()))
        return seen
    return {s: {t for t in ts if t not in reachable(s, t)} for s, ts in links.items()}


BOX_W, BOX_H, GAP_X, GAP_Y, MARGIN = 150, 34, 26, 58, 20
FONT = 'font-family="DejaVu Sans, Verdana, sans-serif" font-size="13"'


def svg(width, height, body, title):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<title>{escape(title)}</title>\n'
            '<defs><marker id="arrow" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="7" '
            'markerHeight="7" orient="auto-start-reverse"><path d="M 0 0 L 10 5 L 0 10 z" fill="#555"/>'
            '</marker></defs>\n'
            f'<rect width="{width}" height="{height}" fill="white"/>\n' + "".join(body) + "</svg>\n")


def box(x, y, w, label, fill):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{BOX_H}" rx="5" fill="{fill}" stroke="#333"/>\n'
            f'<text x="{x + w / 2:.0f}" y="{y + BOX_H / 2 + 4:.0f}" text-anchor="middle" {FONT}>'
            f'{escape(label)}</text>\n')


def arrow(x1, y1, x2, y2, label=""):
    line = (f'<line x1="{x1:.0f}" y1="{y1:.0f}" x2="{x2:.0f}" y2="{y2:.0f}" stroke="#555" '
            'stroke-width="1.3" marker-end="url(#arrow)"/>\n')
    if label:
        line += (f'<text x="{(x1 + x2) / 2 + 6:.0f}" y="{(y1 + y2) / 2 + 4:.0f}" {FONT} fill="#444">'
                 f'{escape(label)}</text>\n')
    return line


def draw_layers():
    links = reduced(read_links())
    nodes = set(links).union(*links.values())
    missing = sorted(nodes - set(PLACES))
    if missing:
        sys.exit(f"draw-architecture.py: give {', '.join(missing)} a place in PLACES")
    for source, targets in links.items():
        for target in targets:
            if PLACES[target][0] <= PLACES[source][0]:
                sys.exit(f"draw-architecture.py: {source} links {target}, which is not below it")
    rows = 1 + max(r for r, _ in PLACES.values())
    columns = 1 + max(c for _, c in PLACES.values())
    width = MARGIN * 2 + columns * (BOX_W + GAP_X) - GAP_X
    height = MARGIN * 2 + rows * (BOX_H + GAP_Y) - GAP_Y + 44
    place = {node: (MARGIN + c * (BOX_W + GAP_X), MARGIN + r * (BOX_H + GAP_Y))
             for node, (r, c) in PLACES.items() if node in nodes}
    body = []
    for source in sorted(links):
        for target in sorted(links[source]):
            (sx, sy), (tx, ty) = place[source], place[target]
            body.append(arrow(sx + BOX_W / 2, sy + BOX_H, tx + BOX_W / 2, ty))
    for node, (x, y) in sorted(place.items()):
        fill = "#dcefd9" if node in PORTABLE else "#fff2cc" if node.startswith("src/") else "#d9e6f5"
        body.append(box(x, y, BOX_W, node, fill))
    body.append(f'<text x="{MARGIN}" y="{height - 30}" {FONT} fill="#444">arrow: links (and so may include) '
                'the one below</text>\n')
    body.append(f'<text x="{MARGIN}" y="{height - 12}" {FONT} fill="#444">green: portable, no Windows header; '
                'blue: a program</text>\n')
    return svg(width, height, body, "The layers of the setup program and the programs beside it")


# The way of the bytes: (box, what it is, where the code is), top to bottom, and the label of the
# step to the next box.
FLOW = [
    ("Glyphwor.001 ... .004", "the disk volumes", "cut by mkdist pack", "assembly stage: copied, SHA-256 checked"),
    ("Glyphwor._TB", "the archive, joined in the destination", "src/stages/assembly_stage.cpp",
     "extraction stage: LZH decoded"),
    ("decoded stream", "main executable, then every entry", "src/lzh, src/stages/stream_adapters.cpp",
     "split by the catalogue at Setup.exe's end"),
    ("the product's files", "destination folder, Windows help folder", "src/stages/product_split.cpp",
     "the record of what was installed"),
    ("INSTALL.REC", "read by the uninstaller", "src/setup/install_record_file.cpp", ""),
]
JOURNAL = ("Journal.dat", "ProgramData\\Glyphwork Setup", "src/journal")


def draw_flow():
    w, h, gap, x = 430, 62, 40, MARGIN
    side_x, side_w = x + w + 110, 230
    width, height = side_x + side_w + MARGIN, MARGIN * 2 + len(FLOW) * (h + gap) - gap
    body = []
    for i, (name, what, where, step) in enumerate(FLOW):
        y = MARGIN + i * (h + gap)
        body.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="5" fill="#fff2cc" stroke="#333"/>\n'
                    f'<text x="{x + 10}" y="{y + 19}" {FONT} font-weight="bold">{escape(name)}</text>\n'
                    f'<text x="{x + 10}" y="{y + 36}" {FONT} fill="#444">{escape(what)}</text>\n'
                    f'<text x="{x + 10}" y="{y + 53}" {FONT} fill="#666">{escape(where)}</text>\n')
        if step:
            body.append(arrow(x + 40, y + h, x + 40, y + h + gap, step))
    # Every change to the machine is written ahead into the journal: the joined archive, the
    # product's files and the record alike (and the shortcut and the registry, not drawn).
    jh = 62
    jy = MARGIN + 2 * (h + gap) + (h - jh) / 2
    name, where, code = JOURNAL
    body.append(f'<rect x="{side_x}" y="{jy}" width="{side_w}" height="{jh}" rx="5" fill="#f4d9d9" stroke="#333"/>\n'
                f'<text x="{side_x + 10}" y="{jy + 19}" {FONT} font-weight="bold">{escape(name)}</text>\n'
                f'<text x="{side_x + 10}" y="{jy + 36}" {FONT} fill="#444">{escape(where)}</text>\n'
                f'<text x="{side_x + 10}" y="{jy + 53}" {FONT} fill="#666">{escape(code)}</text>\n')
    for i in (1, 3, 4):
        y = MARGIN + i * (h + gap) + h / 2
        body.append(arrow(side_x, jy + jh / 2, x + w, y))
    body.append(f'<text x="{side_x}" y="{jy - 10:.0f}" {FONT} fill="#444">written ahead of each change</text>\n')
    return svg(width, height, body, "The way of the bytes from the volumes to the installed files")


def main():
    pictures = {"layers.svg": draw_layers(), "data-flow.svg": draw_flow()}
    if sys.argv[1:] == ["--check"]:
        stale = [n for n, text in pictures.items() if not (OUT / n).exists() or (OUT / n).read_text() != text]
        for name in stale:
            print(f"docs/diagrams/{name} is not current: run scripts/draw-architecture.py")
        return 1 if stale else 0
    OUT.mkdir(parents=True, exist_ok=True)
    for name, text in pictures.items():
        (OUT / name).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
