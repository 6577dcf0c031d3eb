"""The dialog templates as a resource script states them: DIALOG statements with their STYLE,
CAPTION, FONT and CONTROL lines, the script's #ifdef/#ifndef guards evaluated for a set of defined
names, and the #defines of the headers it #includes with quotes (looked up beside the script,
then in the given include folders) standing for numbers."""
import re
from pathlib import Path

NO_ID = 0xFFFF  # what a control id of -1 is in a template

DEFINE = re.compile(r"#\s*define\s+(\w+)(?:\s+(.*?))?\s*(?://.*|/\*.*\*/)?$")
DEFINED = re.compile(r"#\s*if\s+(!?)\s*defined\s*\(?\s*(\w+)\s*\)?$")
FIELD = re.compile(r'\s*("(?:[^"]|"")*"|[^,]+?)\s*(?:,|$)')
INCLUDE = re.compile(r'#\s*include\s+"([^"]+)"')
DIALOG = re.compile(r"(\w+)\s+DIALOG(?:EX)?\s+(.+)$")


class ScriptError(ValueError):
    pass


class Script:
    """Reads the script at PATH with the names in DEFINED defined (as a -D on windres' command)."""

    def __init__(self, path: Path, include_dirs=(), defined=()):
        self.include_dirs = [Path(d) for d in include_dirs]
        self.macros = {name: "1" for name in defined}
        self.dialogs = {}
        self._read(Path(path))

    # Numbers and texts.

    def number(self, text: str) -> int:
        """A number, a #defined name, or several of them joined by | (a style)."""
        values = []
        for part in text.split("|"):
            part = part.strip().strip("()").strip()
            seen = set()
            while part in self.macros and part not in seen:
                seen.add(part)
                part = self.macros[part].strip().strip("()").strip()
            if "|" in part:
                values.append(self.number(part))
                continue
            if not re.fullmatch(r"-?(0[xX][0-9a-fA-F]+|\d+)[lLuU]*", part):
                raise ScriptError(f"not a number: {text!r}")
            values.append(int(part.rstrip("lLuU"), 0))
        if len(values) == 1:
            return values[0]
        value = 0
        for v in values:
            value |= v & 0xFFFFFFFF
        return value

    @staticmethod
    def text(token: str) -> str:
        if not (len(token) >= 2 and token[0] == token[-1] == '"'):
            raise ScriptError(f"not a text: {token!r}")
        return token[1:-1].replace('""', '"')

    # The file, line by line.

    def _include(self, name: str, beside: Path) -> Path:
        for folder in [beside, *self.include_dirs]:
            if (folder / name).is_file():
                return folder / name
        raise ScriptError(f'#include "{name}" is found in none of {[str(beside), *map(str, self.include_dirs)]}')

    def _lines(self, path: Path):
        """The lines that the guards leave in, with the #defines and #includes taken in."""
        live = []  # one flag a guard that is open
        in_comment = False
        for raw in path.read_text(encoding="latin-1").splitlines():
            line = raw.strip()
            if in_comment or line.startswith("/*"):
                in_comment = "*/" not in line
                continue
            if line.startswith("//"):
                continue
            words = line.replace("# ", "#", 1).split() if line.startswith("#") else line.split()
            directive = words[0] if words and words[0].startswith("#") else None
            if directive in ("#ifdef", "#ifndef"):
                live.append((words[1] in self.macros) == (directive == "#ifdef"))
            elif directive == "#if":
                found = DEFINED.match(line)
                if not found:
                    raise ScriptError(f"a condition this reader does not evaluate: {line!r}")
                live.append((found.group(2) in self.macros) != bool(found.group(1)))
            elif directive == "#else":
                live[-1] = not live[-1]
            elif directive == "#endif":
                live.pop()
            elif not all(live):
                continue
            elif directive == "#define":
                found = DEFINE.match(line)
                if found:
                    self.macros[found.group(1)] = found.group(2) or ""
            elif directive == "#include":
                found = INCLUDE.match(line)
                if found:  # <windows.h> and its kind name no numbers of the templates
                    yield from self._lines(self._include(found.group(1), path.parent))
            elif directive is None:
                yield line

    def _read(self, path: Path):
        current = None
        for line in self._lines(path):
            if current is None:
                found = DIALOG.match(line)
                if found:
                    x, y, cx, cy = (self.number(v) for v in found.group(2).split(","))
                    current = self.dialogs[found.group(1)] = dict(
                        style=None, caption="", size=(cx, cy), font=None, controls=[])
                continue
            keyword, _, rest = line.partition(" ")
            if keyword == "STYLE":
                current["style"] = self.number(rest)
            elif keyword == "CAPTION":
                current["caption"] = self.text(rest.strip())
            elif keyword == "FONT":
                size, face = rest.split(",", 1)
                current["font"] = (self.number(size), self.text(face.strip()))
            elif keyword == "CONTROL":
                current["controls"].append(self._control(rest))
            elif keyword == "END":
                current = None
            elif keyword != "BEGIN":
                raise ScriptError(f"a dialog statement this reader does not know: {line!r}")

    def _control(self, rest: str) -> tuple:
        """CONTROL "text", id, "class", style, x, y, cx, cy -> (id, class, style, (x, y, cx, cy), text)."""
        tokens = [f for f in FIELD.findall(rest.strip())]
        if len(tokens) != 8:
            raise ScriptError(f"a CONTROL of 8 fields was expected: {rest!r}")
        text, cid, cls, style, *box = tokens
        return (self.number(cid) & 0xFFFF, self.text(cls).upper(), self.number(style),
                tuple(self.number(v) for v in box), self.text(text))
