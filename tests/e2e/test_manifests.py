"""Each shipped program tells Windows what it needs (an application manifest: execution level, DPI
awareness, supported systems, visual styles) and who made it (a version resource), read back from
the built executables of both builds."""
import re
import struct
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
IDENTITY = (ROOT / "product" / "product_identity.h").read_text()


def identity(name):
    return re.search(rf'#define GLYPHWORK_{name} "(.*)"', IDENTITY).group(1)


VERSION = identity("VERSION_TEXT")

# program, its folder below bin/, execution level, visual styles, FileDescription
PROGRAMS = [
    ("Setup.exe", "", "requireAdministrator", False, "Glyphwork Setup"),
    ("UnInstal.Exe", "Glyphwork", "requireAdministrator", True, "Glyphwork Uninstall"),
    ("Glyphwork.Exe", "Glyphwork", "asInvoker", True, "Glyphwork font and glyph viewer"),
]
BUILDS = ["win32", "win64"]
NS = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "compat": "urn:schemas-microsoft-com:compatibility.v1",
      "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
WINDOWS_VISTA = "{e2011457-1546-43c5-a5fe-008deee3d3f0}"


def program(build, folder, name) -> Path:
    exe = BUILD / build / "bin" / folder / name
    assert exe.is_file(), f"{exe} was not built"
    return exe


def resource(exe, type_, name) -> bytes:
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={type_}", f"--name={name}", str(exe)],
                          check=True, capture_output=True).stdout


def version_strings(data: bytes) -> dict:
    """The StringFileInfo values of a VS_VERSIONINFO resource, walked block by block: the root
    (depth 0), StringFileInfo (1), its string tables (2) and their strings (3)."""
    found = {}

    def align(pos):
        return (pos + 3) & ~3

    def walk(pos, end, depth):
        while pos + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", data, pos)
            if length == 0:
                break
            key_end = pos + 6
            while data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = data[pos + 6:key_end].decode("utf-16-le")
            value_at = align(key_end + 2)
            value_size = 2 * value_length if kind == 1 else value_length
            if depth == 3:
                found[key] = data[value_at:value_at + value_size].decode("utf-16-le").rstrip("\0")
            elif depth in (0, 2) or key == "StringFileInfo":
                walk(align(value_at + value_size), pos + length, depth + 1)
            pos = align(pos + length)

    walk(0, len(data), 0)
    return found


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("name, folder, level, styles, description", PROGRAMS)
def test_manifest_says_what_the_program_needs(build, name, folder, level, styles, description):
    manifest = ET.fromstring(resource(program(build, folder, name), 24, 1))
    got_level = manifest.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", NS)
    assert (got_level.get("level"), got_level.get("uiAccess")) == (level, "false")
    assert manifest.find("v1:assemblyIdentity", NS).get("version") == VERSION
    assert manifest.find("v3:application/v3:windowsSettings/ws2005:dpiAware", NS).text == "true"
    systems = {os.get("Id") for os in manifest.findall("compat:compatibility/compat:application/compat:supportedOS", NS)}
    assert {WINDOWS_10_AND_11, WINDOWS_VISTA} <= systems and len(systems) == 5
    controls = [a.get("version") for a in manifest.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", NS)
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    assert controls == (["6.0.0.0"] if styles else [])


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("name, folder, level, styles, description", PROGRAMS)
def test_version_resource_names_product_maker_and_version(build, name, folder, level, styles, description):
    data = resource(program(build, folder, name), 16, 1)
    fixed = data.index(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
    ms, ls = struct.unpack_from("<II", data, fixed + 8)
    assert f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}" == VERSION
    assert version_strings(data) == {
        "CompanyName": identity("PUBLISHER"),
        "FileDescription": description,
        "FileVersion": VERSION,
        "InternalName": name,
        "LegalCopyright": identity("COPYRIGHT"),
        "OriginalFilename": name,
        "ProductName": "Glyphwork",
        "ProductVersion": VERSION,
    }
