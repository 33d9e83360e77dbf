"""What the content generators (tools/gen-*.py) share: where content lives and how a template is
written."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")


def write(path, data, indent=1):
    full = os.path.join(CONTENT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=indent, ensure_ascii=False)
        f.write("\n")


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
