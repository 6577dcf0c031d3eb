"""The GUI driver's commands on the system around the windows: the registry (either view), shell
links, Windows processes and the screen. A part of GuiDriver (driver.py), which supplies request(),
_log(), env and artifacts."""
from .paths import platform
from .screenshots import take_screenshot


class SystemCommands:
    # Registry (root "HKCU" or "HKLM"; view 64 or 32; None: the view of the build under test,
    # 32 for the 32-bit setup program, whose HKLM\Software is Wow6432Node on 64-bit Windows)

    @staticmethod
    def _view(view):
        return platform().registry_view if view is None else view

    def reg_get(self, root: str, key: str, name: str, view: int = None):
        """The value (str, int or list), or None when the key or value is missing."""
        reply = self.request("reg.get", root, key, name, self._view(view))
        return reply["value"] if reply["exists"] else None

    def reg_get_typed(self, root: str, key: str, name: str, view: int = None):
        """(type name, value), or None."""
        reply = self.request("reg.get", root, key, name, self._view(view))
        return (reply["type"], reply["value"]) if reply["exists"] else None

    def reg_set(self, root: str, key: str, name: str, value, type_: str = None, view: int = None):
        """Writes REG_SZ (str), REG_DWORD (int) or type_ "REG_EXPAND_SZ"; creates the key."""
        type_ = type_ or ("REG_DWORD" if isinstance(value, int) else "REG_SZ")
        self._log(f"registry {root}\\{key} [{name}] := {value!r} ({type_})")
        self.request("reg.set", root, key, name, type_, value, self._view(view))

    def reg_delete_value(self, root: str, key: str, name: str, view: int = None) -> bool:
        self._log(f"registry delete {root}\\{key} [{name}]")
        return self.request("reg.delvalue", root, key, name, self._view(view))["existed"]

    def reg_delete_tree(self, root: str, key: str, view: int = None) -> bool:
        self._log(f"registry delete tree {root}\\{key}")
        return self.request("reg.deltree", root, key, self._view(view))["existed"]

    def reg_list(self, root: str, key: str, view: int = None):
        """{"values": {name: (type, value)}, "subkeys": [...]}, or None when the key is missing."""
        reply = self.request("reg.list", root, key, self._view(view))
        if not reply["exists"]:
            return None
        return {"values": {v["name"]: (v["type"], v["value"]) for v in reply["values"]},
                "subkeys": reply["subkeys"]}

    # Shell links, processes, screen

    def read_shortcut(self, path) -> dict:
        """target workdir arguments showcmd description icon icon_index of a .lnk file,
        read through IShellLinkA, and file_showcmd from the file's header: Wine's IShellLink
        does not load the show command back (reports 1), so check file_showcmd.

        PATH is a Windows path, or a Unix path (mapped into the prefix).
        """
        return self.request("lnk.read", self._win_path(path))

    def write_shortcut(self, path, target: str, arguments: str = "", workdir: str = "", showcmd: int = 1,
                       description: str = ""):
        self.request("lnk.write", self._win_path(path), target, arguments, workdir, showcmd, description)

    def _win_path(self, path) -> str:
        text = str(path)
        return text if text[1:2] == ":" else self.env.to_windows(path)

    def processes(self) -> list:
        """Windows processes: [{"pid", "ppid", "exe"}]."""
        return self.request("procs")["processes"]

    def kill_process(self, pid: int, code: int = 1):
        self._log(f"terminate process {pid}")
        self.request("kill", pid, code)

    def screen_size(self):
        reply = self.request("metrics")
        return reply["cx"], reply["cy"]

    def screenshot(self, name: str):
        """The whole X screen as <artifacts>/<name>.png; returns a Screenshot (pixels via Pillow)."""
        shot = take_screenshot(self.env.display.name, self.artifacts / name)
        self._log(f"screenshot {shot.path.name}")
        return shot
