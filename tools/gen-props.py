#!/usr/bin/env python3
"""Writes the breakable props (content/Props: crates, stacks, towers, jointed gates and columns) and the
test target (content/Targets). Levels place them themselves (tools/gen-levels.py).

    tools/gen-props.py           rewrite everything
"""
from contentgen import begin, write, ref, r3

WOOD = [0.78, 0.55, 0.32, 1]
WOOD_DARK = [0.58, 0.38, 0.22, 1]
TEAL = [0.2, 0.62, 0.66, 1]
CREAM = [0.93, 0.88, 0.74, 1]
SLATE = [0.36, 0.42, 0.55, 1]
BRICK = [0.74, 0.33, 0.27, 1]
TARGET_RED = [0.92, 0.16, 0.18, 1]
TARGET_WHITE = [0.97, 0.97, 0.95, 1]


def block(name, position, size, color, mass, kinematic=False, euler=None, lock_on=False, break_joints=(),
          joints=(), children=(), path=None):
    """A box body that is also a prop, a child of the template root unless `path` says otherwise.
    `joints` are joint components on this node; `break_joints` paths (from the template root) of the
    nodes whose joint a hit on this block breaks."""
    node = {
        "name": name,
        "position": r3(position),
        "scale": r3(size),
        "components": [
            {"type": "MeshFilter", "primitive": "Box"},
            {"type": "MeshRenderer", "color": color},
            {"type": "BoxCollider", "size": [1, 1, 1]},
            {"type": "Rigidbody", "mass": mass, "drag": 0.05, "angularDrag": 0.2, "isKinematic": kinematic},
        ],
    }
    if euler:
        node["euler"] = euler
    node["components"].extend(joints)
    node["components"].append({
        "type": "DynamicObject",
        "body": ref(name if path is None else path),
        "lockOnPointEnabled": lock_on,
        "breakJoints": [ref(p) for p in break_joints],
    })
    if children:
        node["children"] = list(children)
    return node


def fixed_joint(connected_path):
    return {"type": "FixedJoint", "connectedBody": ref(connected_path)}


def hinge_joint(connected_path, anchor, axis):
    return {"type": "HingeJoint", "connectedBody": ref(connected_path), "anchor": anchor, "axis": axis,
            "useLimits": True, "limits": {"min": -60, "max": 60}}


def crate():
    # A loose crate: one body, one prop. Placements scale and colour it.
    node = block("Crate", [0, 0, 0], [1, 1, 1], WOOD, 1, path="")
    node.pop("position")
    node.pop("scale")
    return node


def crate_stack():
    # A pyramid of loose crates, three at the bottom; each crate is its own prop.
    size = 0.6
    gap = 0.04
    children = []
    colors = [WOOD, TEAL, WOOD_DARK, CREAM, WOOD, TEAL]
    i = 0
    for row, count in enumerate([3, 2, 1]):
        for k in range(count):
            x = (k - (count - 1) / 2) * (size + gap)
            y = size / 2 + row * size
            children.append(nested_crate(f"Crate{i + 1}", [x, y, 0], size, colors[i], 0.6))
            i += 1
    return {"name": "CrateStack", "children": children}


def nested_crate(name, position, size, color, mass):
    return {
        "template": "Props/Crate",
        "name": name,
        "position": r3(position),
        "scale": [size, size, size],
        "overrides": {"": {"MeshRenderer": {"color": color}, "Rigidbody": {"mass": mass}}},
    }


def tower():
    # Crossed planks stacked six layers high: topples into a heap when struck.
    children = []
    plank = [1.2, 0.22, 0.34]
    for layer in range(6):
        y = 0.11 + layer * 0.22
        along_x = layer % 2 == 0
        for side in (-1, 1):
            offset = side * 0.4
            pos = [0, y, offset] if along_x else [offset, y, 0]
            euler = [0, 0, 0] if along_x else [0, 90, 0]
            color = WOOD if (layer + (side > 0)) % 2 == 0 else CREAM
            children.append(block(f"Plank{layer * 2 + (side > 0) + 1}", pos, plank, color, 0.35, euler=euler))
    return {"name": "Tower", "children": children}


def gate():
    # Two posts held in place (kinematic) carry a beam, each post by a fixed joint of its own; a sign
    # swings from the beam on a hinge. A hit on any part breaks the joints it touches and frees the
    # posts: the gate comes down.
    post_h = 2.0
    posts = []
    for side, name in ((-1, "PostLeft"), (1, "PostRight")):
        posts.append(block(name, [side * 1.1, post_h / 2, 0], [0.3, post_h, 0.3], SLATE, 1.2, kinematic=True,
                           lock_on=True, joints=[fixed_joint("Beam")], break_joints=[name]))
    beam = block("Beam", [0, post_h + 0.15, 0], [2.6, 0.3, 0.3], BRICK, 1.2, lock_on=True,
                 break_joints=["PostLeft", "PostRight", "Sign"])
    sign = block("Sign", [0, post_h - 0.45, 0], [1.2, 0.6, 0.08], CREAM, 0.6, lock_on=True,
                 joints=[hinge_joint("Beam", [0, 0.75, 0], [1, 0, 0])], break_joints=["Sign"])
    return {"name": "Gate", "children": posts + [beam, sign]}


def column():
    # A column of drums on a fixed base, each drum held to the one below by a fixed joint. A hit
    # breaks the struck drum's joints above and below; the part above falls as one piece.
    drum_h = 0.5
    children = [block("Base", [0, 0.15, 0], [0.9, 0.3, 0.9], SLATE, 2, kinematic=True, lock_on=True,
                      break_joints=["Drum1"])]
    count = 5
    for i in range(count):
        below = "Base" if i == 0 else f"Drum{i}"
        breaks = [f"Drum{i + 1}"] + ([f"Drum{i + 2}"] if i + 1 < count else [])
        color = TEAL if i % 2 == 0 else CREAM
        children.append(block(f"Drum{i + 1}", [0, 0.3 + drum_h / 2 + i * drum_h, 0], [0.5, drum_h, 0.5], color, 0.8,
                              lock_on=True, joints=[fixed_joint(below)], break_joints=breaks))
    return {"name": "Column", "children": children}


def test_target():
    # Circles around its start point under a spring and a sideways push; floats (no gravity).
    return {
        "name": "TestTarget",
        "components": [
            {"type": "Rigidbody", "mass": 1, "drag": 0, "angularDrag": 0.5, "useGravity": False},
            {"type": "SphereCollider", "radius": 0.35},
            {"type": "TestTarget", "body": ref(""), "centrifugeForce": 4, "velocityAmplify": 3},
        ],
        "children": [
            {"name": "Ball", "scale": [0.7, 0.7, 0.7],
             "components": [{"type": "MeshFilter", "primitive": "Sphere"},
                            {"type": "MeshRenderer", "color": TARGET_RED}]},
            {"name": "Ring", "scale": [0.74, 0.05, 0.74],
             "components": [{"type": "MeshFilter", "primitive": "Cylinder"},
                            {"type": "MeshRenderer", "color": TARGET_WHITE}]},
            {"name": "RingUpright", "euler": [90, 0, 0], "scale": [0.74, 0.05, 0.74],
             "components": [{"type": "MeshFilter", "primitive": "Cylinder"},
                            {"type": "MeshRenderer", "color": TARGET_WHITE}]},
        ],
    }


def main():
    begin()
    write("Props/Crate.json", crate())
    write("Props/CrateStack.json", crate_stack())
    write("Props/Tower.json", tower())
    write("Props/Gate.json", gate())
    write("Props/Column.json", column())
    write("Targets/TestTarget.json", test_target())


if __name__ == "__main__":
    main()
