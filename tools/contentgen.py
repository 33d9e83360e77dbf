"""What the content generators (tools/gen-*.py) share: where content lives, how a file is written
and the defaults of the settings records they fill.

Every file a generator writes carries the marker "generatedBy" naming it, and a generator writes only
its own files: write() refuses a file another generator's marker names, and begin() removes the
files of an earlier run of the same generator, so that nothing it no longer makes stays behind.
Colours of renderers become named paint materials of the file's folder (tools/palette.py) and every
material of those folders gets its lighting variants (tools/lighting.py) as it is written.

BRAWNFIRE_CONTENT_OUT=DIR writes into DIR instead of content/ (tools/gen-content --out).
"""
import json
import os
import sys

import lighting
import palette

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.environ.get("BRAWNFIRE_CONTENT_OUT") or os.path.join(ROOT, "content")
MARKER = "generatedBy"
GENERATOR = "tools/" + os.path.basename(sys.argv[0])

_palettes = {}  # folder -> palette.Palette of this run
_written = set()


def _owner(full):
    try:
        with open(full, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    return data.get(MARKER) if isinstance(data, dict) else None


def begin():
    """Removes every content file this generator wrote before: the run writes all it makes again."""
    for base, _, files in os.walk(CONTENT):
        for file in files:
            full = os.path.join(base, file)
            if file.endswith(".json") and _owner(full) == GENERATOR:
                os.remove(full)


def _dump(path, data, indent):
    full = os.path.join(CONTENT, path)
    owner = _owner(full) if os.path.exists(full) else None
    if owner not in (None, GENERATOR):
        raise SystemExit(f"{GENERATOR}: {path} is written by {owner}: one file, one generator")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump({MARKER: GENERATOR, **data}, f, indent=indent, ensure_ascii=False)
        f.write("\n")
    _written.add(path)


def write(path, data, indent=1):
    """Writes a template, level table or material under content/ with this generator's marker."""
    folder, _, rest = path.partition("/")
    if folder in palette.FOLDERS and rest.startswith("Materials/"):
        write_material(path, data)
        return
    if folder in palette.FOLDERS:
        paints = _palettes.setdefault(folder, palette.Palette())

        def paint(color):
            name, material = paints.paint(color)
            material_path = f"{folder}/Materials/{name}.json"
            if material_path not in _written:
                write_material(material_path, material)
            return {"asset": material_path[:-5]}

        palette.convert_node(data, paint)
    _dump(path, data, indent)


def write_material(path, material):
    """A material, and its stand-in in every lighting variant that replaces it."""
    _dump(path, material, 1)
    name = os.path.basename(path)[:-5]
    for variant, change in lighting.VARIANTS.items():
        changed = change(name, json.loads(json.dumps(material)))
        if changed is not None:
            _dump(f"Materials/{variant}/{name}.json", changed, 1)


def ref(path):
    return {"ref": path}


def asset(path):
    return {"asset": path}


def r3(v):
    return [round(x, 4) for x in v]


def node(name, components=None, children=None, **placement):
    n = {"name": name}
    n.update(placement)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


# ---- settings records ------------------------------------------------------------------------------

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "settings-defaults.json"), encoding="utf-8") as f:
    DEFAULTS = json.load(f)


def settings(record, *layers):
    """The whole settings record (Enemy, Cannon, Player) in field order: the code's defaults, then each
    layer of named values over them. A name the record does not have is an error, not a silent default."""
    out = json.loads(json.dumps(DEFAULTS[record]))
    for layer in layers:
        for key, value in layer.items():
            if key not in out:
                raise SystemExit(f"{GENERATOR}: {record} settings have no '{key}' (they have {', '.join(out)})")
            if isinstance(out[key], dict):
                unknown = set(value) - set(out[key])
                if unknown:
                    raise SystemExit(f"{GENERATOR}: {record} settings' {key} has no {', '.join(sorted(unknown))}")
                out[key] = {**out[key], **value}
            else:
                out[key] = value
    return out


def pid(kp, ki=0, kd=0):
    return {"kp": kp, "ki": ki, "kd": kd}
