"""mypy's stubtest compares each stub with the built module it describes, as
a checker's user relies on: a name, a parameter, a default or a kind the two
disagree on is reported. The one report it makes of every string enumeration
is its own artefact, allowed below by name: stubtest reads a `(str, Enum)`
class's constructor as str's, (object, encoding, errors), where the enum
machinery takes (value)."""
import enum
import importlib
import os
import subprocess
import sys
import tomllib

from tests.support import stubgen

ROOT = stubgen.ROOT


def str_enums():
    """Every string enumeration the package's modules define."""
    for name in stubgen.module_names():
        mod = importlib.import_module(f"{stubgen.PKG}.{name}")
        for k, v in vars(mod).items():
            if isinstance(v, enum.EnumMeta) and issubclass(v, str) and v.__module__ == mod.__name__:
                yield f"{mod.__name__}.{k}"


def config(folder):
    """The project's mypy settings for the stubs' imports, on the running interpreter's version: the
    stubs are read as this Python reads them (a dataclass has __replace__ from 3.13 on)."""
    with open(os.path.join(ROOT, "pyproject.toml"), "rb") as f:
        settings = tomllib.load(f)["tool"]["mypy"]
    lines = ["[mypy]"]
    for override in settings.get("overrides", ()):
        lines.append(f"[mypy-{','.join(override['module'])}]")
        lines += [f"{k} = {str(v).lower() if isinstance(v, bool) else v}" for k, v in override.items()
                  if k != "module"]
    path = folder / "mypy.ini"
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return path


def test_stubtest_finds_the_stubs_and_the_modules_agree(tmp_path):
    allowlist = tmp_path / "allowlist.txt"
    allowlist.write_text("".join(f"{cls}.__new__\n" for cls in sorted(str_enums())), encoding="utf-8")
    # run outside the checkout: there the stubs' folders of sources read as a second copy of each module
    r = subprocess.run([sys.executable, "-m", "mypy.stubtest", stubgen.PKG, "--mypy-config-file",
                        str(config(tmp_path)), "--allowlist", str(allowlist)],
                       cwd=tmp_path, env={**os.environ, "PYTHONPATH": ROOT}, capture_output=True, text=True,
                       timeout=240)
    # an allowed entry stubtest no longer reports is an error of its own: the list cannot outgrow the artefact
    assert r.returncode == 0, r.stdout + r.stderr
    assert "Success: no issues found" in r.stdout, r.stdout
