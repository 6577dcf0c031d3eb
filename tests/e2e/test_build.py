"""The shipped executables are what Windows expects: a 32-bit GUI release build that needs only
system DLLs, the 64-bit build that the other tests run, and resources exactly as designed."""
import re
import struct
import subprocess
from pathlib import Path

import pytest

from resource_script import NO_ID, Script

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
RELEASE_SETUP = BUILD / "win32" / "bin" / "Setup.exe"
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll", "advapi32.dll",
               "msvcrt.dll", "oleaut32.dll", "comctl32.dll"}


def run(*args):
    return subprocess.run(list(map(str, args)), check=True, capture_output=True).stdout


@pytest.mark.parametrize("folder, kind, objdump", [
    ("win32", "PE32 executable (GUI) Intel 80386", "i686-w64-mingw32-objdump"),
    ("win64", "PE32+ executable (GUI) x86-64", "x86_64-w64-mingw32-objdump"),
])
def test_setup_executable_kind_and_imports(folder, kind, objdump):
    exe = BUILD / folder / "bin" / "Setup.exe"
    assert exe.is_file(), f"{exe} was not built"
    assert run("file", "-b", exe).decode().startswith(kind)
    dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", run(objdump, "-p", exe).decode())}
    assert dlls - SYSTEM_DLLS == set(), "needs more than system DLLs"


def test_windows_packager_is_a_console_program_needing_only_system_dlls():
    exe = BUILD / "win64" / "bin" / "mkdist.exe"
    assert exe.is_file(), f"{exe} was not built"
    assert run("file", "-b", exe).decode().startswith("PE32+ executable (console) x86-64")
    dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", run("x86_64-w64-mingw32-objdump", "-p", exe).decode())}
    assert dlls and dlls - SYSTEM_DLLS == set(), dlls


class Reader:
    """Reads a classic (not extended) dialog template."""

    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def sz_or_ord(self):
        first = self.take("H")
        if first == 0xFFFF:
            return self.take("H")
        chars = []
        while first:
            chars.append(chr(first))
            first = self.take("H")
        return "".join(chars)

    def align(self):
        self.pos = (self.pos + 3) & ~3


ATOMS = {0x80: "BUTTON", 0x81: "EDIT", 0x82: "STATIC"}


def read_template(data):
    r = Reader(data)
    style, exstyle, count, x, y, cx, cy = r.take("IIHhhhh")
    menu, cls, title = r.sz_or_ord(), r.sz_or_ord(), r.sz_or_ord()
    points, face = r.take("H"), r.sz_or_ord()
    controls = []
    for _ in range(count):
        r.align()
        cstyle, cexstyle, x, y, w, h, cid = r.take("IIhhhhH")
        ccls, text = r.sz_or_ord(), r.sz_or_ord()
        extra = r.take("H")  # length of the creation data that follows
        r.pos += extra
        controls.append((cid, ATOMS.get(ccls, ccls), cstyle, (x, y, w, h), text))
    return dict(style=style, exstyle=exstyle, size=(cx, cy), menu=menu, cls=cls, title=title,
                font=(points, face), controls=controls)


# The script the build compiles, with the folders its quoted #includes are found in.
SCRIPT_PATH = ROOT / "resources" / "setup.rc"
INCLUDE_DIRS = [ROOT / "resources", ROOT / "src", ROOT / "product"]
SCRIPT = Script(SCRIPT_PATH, INCLUDE_DIRS)


def built_dialogs(exe):
    """Names of the RT_DIALOG resources of EXE."""
    return set(re.findall(r"--type=5 --name='(\w+)'", run("wrestool", "-l", exe).decode()))


def template_differences(raw, want):
    """What differs between the template RAW of the executable and the script's dialog WANT, as
    (what, got, expected); none when they are the same to the byte's meaning."""
    t = read_template(raw)
    found = []

    def compare(what, got, expected):
        if got != expected:
            found.append((what, got, expected))

    compare("extended template", raw[2:4] == b"\xff\xff", False)  # the classic format is expected
    compare("style, exstyle, menu, class", (t["style"], t["exstyle"], t["menu"], t["cls"]),
            (want["style"], 0, "", ""))
    compare("caption, size, font", (t["title"], t["size"], t["font"]), (want["caption"], want["size"], want["font"]))
    compare("control count", len(t["controls"]), len(want["controls"]))
    for i, (got, expected) in enumerate(zip(t["controls"], want["controls"])):
        compare(f"control {i}", got, expected)
    return found


def test_every_template_of_the_script_is_built():
    assert {"MAIN", "LICENSE", "GROUP", "IPROGRESS", "PROGRESS"} <= set(SCRIPT.dialogs)
    assert built_dialogs(RELEASE_SETUP) == set(SCRIPT.dialogs)


@pytest.mark.parametrize("name", sorted(SCRIPT.dialogs))
def test_dialog_template_is_exact(name):
    raw = run("wrestool", "-x", "--raw", "--type=5", f"--name={name}", RELEASE_SETUP)
    assert template_differences(raw, SCRIPT.dialogs[name]) == []


def test_a_template_that_differs_from_the_script_is_told(tmp_path):
    """The comparison can fail: a script with one CONTROL changed no longer matches the build."""
    text = SCRIPT_PATH.read_text(encoding="latin-1")
    changed = re.sub(r'(CONTROL "Cancel", [^,]+, "BUTTON", 0x[0-9A-Fa-f]+, )(\d+)',
                     lambda m: m.group(1) + str(int(m.group(2)) + 1), text, count=1)
    assert changed != text
    (tmp_path / "setup.rc").write_text(changed, encoding="latin-1")
    altered = Script(tmp_path / "setup.rc", INCLUDE_DIRS)
    raw = run("wrestool", "-x", "--raw", "--type=5", "--name=MAIN", RELEASE_SETUP)
    differences = template_differences(raw, altered.dialogs["MAIN"])
    assert [what for what, _, _ in differences] == ["control 1"], differences


@pytest.mark.parametrize("name", sorted(SCRIPT.dialogs))
def test_the_guards_leave_templates_out(name):
    """The test build made with -DOMIT_<NAME> lacks that template, as the script's guards say."""
    variant = RELEASE_SETUP.with_name(f"Setup-No{name}.exe")
    without = Script(SCRIPT_PATH, INCLUDE_DIRS, defined=[f"OMIT_{name}"]).dialogs
    assert set(without) == set(SCRIPT.dialogs) - {name}
    assert built_dialogs(variant) == set(without)


def test_control_ids_may_be_plain_or_named_in_an_included_header(tmp_path):
    """A control id reads the same written as a number or as a name #defined in a header that
    the script includes (found beside it or in an include folder)."""
    template = """#include <windows.h>
{include}
#ifndef OMIT_PAGE
PAGE DIALOG 0, 0, 100, 50
STYLE 0x90C800C0
CAPTION "Page"
FONT 8, "MS Sans Serif"
BEGIN
    CONTROL "", {id}, "EDIT", 0x50810008, 20, 5, 60, 13
    CONTROL "Note", -1, "STATIC", 0x50020000, 2, 30, 96, 8
END
#endif
"""
    (tmp_path / "include" / "ids").mkdir(parents=True)
    (tmp_path / "include" / "ids" / "control_ids.h").write_text(
        "#pragma once\n#ifndef IDS_H\n#define IDS_H\n#define IDC_FOLDER 104  // the folder box\n#endif\n")
    (tmp_path / "plain.rc").write_text(template.format(include="", id="104"))
    (tmp_path / "named.rc").write_text(template.format(include='#include "ids/control_ids.h"', id="IDC_FOLDER"))
    plain = Script(tmp_path / "plain.rc").dialogs
    assert plain["PAGE"]["controls"] == [(104, "EDIT", 0x50810008, (20, 5, 60, 13), ""),
                                         (NO_ID, "STATIC", 0x50020000, (2, 30, 96, 8), "Note")]
    assert Script(tmp_path / "named.rc", [tmp_path / "include"]).dialogs == plain
    assert Script(tmp_path / "plain.rc", defined=["OMIT_PAGE"]).dialogs == {}


def test_logo_and_icon():
    listing = run("wrestool", "-l", RELEASE_SETUP).decode()
    assert re.search(r"--type=14 --name='MAINICON'", listing)
    bmp = run("wrestool", "-x", "--raw", "--type=2", "--name=LOGO", RELEASE_SETUP)
    width, height, planes, bits = struct.unpack_from("<iiHH", bmp, 4)
    assert (width, abs(height), planes, bits) == (204, 66, 1, 4)


# 32-bit Windows promises a 4-byte-aligned stack only (a dialog procedure called by user32 gets
# no more), while the legacy SSE instructions with a memory operand fault unless it is 16-byte
# aligned; only the VEX forms and these few take any address.
UNALIGNED_SSE_FORMS = {"movups", "movupd", "movdqu", "lddqu", "movq", "movd", "movss", "movsd", "movlps", "movhps",
                       "movlpd", "movhpd", "movddup", "insertps", "extractps", "maskmovdqu", "comiss", "comisd",
                       "ucomiss", "ucomisd"}
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(?:(?:lock|rep\w*|data16|addr32)\s+)*([a-z][a-z0-9.]*)\s*(.*)$")
REALIGNS_STACK = re.compile(r"^and\s+\$0xf{6,7}[fec]0,%esp$")
PROLOGUE_INSTRUCTIONS = 16


def aligned_sse_stack_form(mnemonic: str, operands: str) -> bool:
    """Whether the instruction is a legacy SSE one whose memory operand on the stack (%esp or
    %ebp based) must be 16-byte aligned."""
    if "%xmm" not in operands or not re.search(r"\((%esp|%ebp)", operands) or mnemonic.startswith("v"):
        return False
    scalar = mnemonic.endswith(("ss", "sd")) and not mnemonic.startswith("p")
    conversion = mnemonic.startswith(("cvt", "pinsr", "pextr", "pmovzx", "pmovsx", "round"))
    return mnemonic not in UNALIGNED_SSE_FORMS and not scalar and not conversion


def function_starts(exe: Path, instructions) -> list:
    """Where the executable's functions begin: the release build is stripped, so they are taken
    from the targets of direct calls and from the unwind tables (.eh_frame), which describe most
    functions but not all (a static function with its arguments in registers may have no entry)."""
    frames = run("i686-w64-mingw32-objdump", "--dwarf=frames", exe).decode()
    starts = {int(a, 16) for a in re.findall(r"FDE cie=\w+ pc=([0-9a-f]+)\.\.", frames)}
    starts |= {int(m.group(1), 16) for _, mnemonic, operands in instructions if mnemonic == "call"
               for m in [re.fullmatch(r"0x([0-9a-f]+)", operands)] if m}
    return sorted(starts)


def unaligned_sse_on_the_stack(exe: Path):
    """Each instruction of EXE that needs a 16-byte-aligned stack in a function whose prologue
    does not align the stack, as (address, instruction, why)."""
    instructions = []
    for line in run("i686-w64-mingw32-objdump", "-d", "--no-show-raw-insn", exe).decode().splitlines():
        match = INSTRUCTION.match(line)
        if match:
            instructions.append((int(match.group(1), 16), match.group(2), match.group(3).split("#")[0].strip()))
    starts = function_starts(exe, instructions)
    index = {address: i for i, (address, _, _) in enumerate(instructions)}
    found = []
    for address, mnemonic, operands in instructions:
        if not aligned_sse_stack_form(mnemonic, operands):
            continue
        start = max((s for s in starts if s <= address), default=None)
        prologue = instructions[index[start]:index[start] + PROLOGUE_INSTRUCTIONS] if start in index else []
        if not any(REALIGNS_STACK.match(f"{m} {o}") for _, m, o in prologue):
            where = f"the function at {start:#x}" if start is not None else "code before any known function"
            found.append((hex(address), f"{mnemonic} {operands}", f"in {where}, whose prologue does not align the stack"))
    return found


def test_the_aligned_sse_check_recognises_the_forms():
    # The forms found in a 32-bit build whose SHA-256 function did not align its stack.
    assert aligned_sse_stack_form("sha256msg1", "(%esp,%ecx,1),%xmm1")
    assert aligned_sse_stack_form("palignr", "$0x4,(%esp,%ecx,1),%xmm0")
    assert aligned_sse_stack_form("movdqa", "%xmm0,0x10(%esp)")
    assert aligned_sse_stack_form("paddd", "-0x28(%ebp),%xmm2")
    assert not aligned_sse_stack_form("movdqu", "%xmm0,0x10(%esp)")
    assert not aligned_sse_stack_form("vmovdqa", "%xmm0,0x10(%esp)")
    assert not aligned_sse_stack_form("movss", "0x4(%esp),%xmm0")
    assert not aligned_sse_stack_form("paddd", "0x10(%eax),%xmm2")
    assert not aligned_sse_stack_form("mov", "0x10(%esp),%eax")
    assert REALIGNS_STACK.match("and $0xfffffff0,%esp") and not REALIGNS_STACK.match("and $0xfffffff0,%eax")


@pytest.mark.parametrize("exe", sorted(p.name for p in (BUILD / "win32" / "bin").glob("*.exe")) or ["Setup.exe"])
def test_32_bit_sse_code_never_assumes_an_aligned_stack(exe):
    path = BUILD / "win32" / "bin" / exe
    assert path.is_file(), f"{path} was not built"
    found = unaligned_sse_on_the_stack(path)
    assert found == [], "\n".join(" ".join(f) for f in found)
