#!/usr/bin/env python3
"""Writes the main levels (content/Levels/Main/Level001..) and the level tables (content/LevelTables):
each table is its hand-written values (tools/level-tables/<N>.json, never written by a tool) with the
order of the levels it plays (levelNames) made here.

The player stands at the origin facing +z, looking a little down at the arena; robots come from
ahead, and from the fifth level on some come from the sides or behind, so a player has to turn. The
first levels teach (one or two slow walkers among props); later ones mix robot kinds, arenas and
props, harder as they go.

    tools/gen-levels.py           rewrite the levels and the tables
"""
import json
import math
import os
import random

from contentgen import begin, write

TABLE_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "level-tables")


def r(v):
    return round(v, 3)


def shape(primitive, color, shadows=True):
    return [{"type": "MeshFilter", "primitive": primitive},
            {"type": "MeshRenderer", "color": list(color), "castShadows": shadows}]


def static_box(name, position, size, color, euler=(0, 0, 0)):
    """Scenery: a box that does not move (no body)."""
    return {"name": name, "position": [r(x) for x in position], "euler": [r(x) for x in euler],
            "scale": [r(x) for x in size],
            "components": shape("Box", color) + [{"type": "BoxCollider", "size": [1, 1, 1]}]}


def ground(color, half=30):
    s = half / 5
    return {"name": "Ground", "scale": [s, 1, s], "components": shape("Plane", color, False) + [
        {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [10, 1, 10]}]}


def crate(name, position, size, color, rng):
    return {"name": name, "position": [r(position[0]), r(size / 2 + position[1]), r(position[2])],
            "euler": [0, r(rng.uniform(0, 90)), 0], "scale": [r(size)] * 3,
            "components": shape("Box", color) + [
                {"type": "BoxCollider", "size": [1, 1, 1]},
                {"type": "Rigidbody", "mass": r(size ** 3 * 2), "drag": 0.1, "angularDrag": 0.1},
                {"type": "DynamicObject", "body": {"ref": f"Props/{name}"}}]}


def placed(template, name, position, yaw=0.0):
    return {"template": template, "name": name, "position": [r(x) for x in position], "euler": [0, r(yaw), 0]}


def facing_player(x, z):
    return math.degrees(math.atan2(-x, -z))


KINDS = {"W": "Walker", "B": "Brawler", "S": "Scout", "F": "Flyer", "G": "Gunner"}
CRATE_COLORS = [(0.45, 0.75, 0.4, 1), (0.3, 0.6, 0.85, 1), (0.95, 0.7, 0.2, 1), (0.85, 0.45, 0.35, 1)]
GROUNDS = [(0.55, 0.6, 0.5, 1), (0.6, 0.58, 0.52, 1), (0.5, 0.55, 0.6, 1), (0.62, 0.55, 0.45, 1),
           (0.45, 0.5, 0.45, 1)]
WALL = (0.7, 0.7, 0.72, 1)
PLATFORM = (0.55, 0.5, 0.58, 1)


def arena_parts(arena, rng):
    """Scenery for an arena kind, and the height of the ground robots stand on per spot function."""
    parts = []
    raised = []  # (x, z, half-width, half-depth, top) of platforms robots may stand on
    if arena in ("walls", "towers"):
        # Close behind the robots and tall enough to stand against the sky, open behind the player.
        for i, (x, z, w, d) in enumerate([(0, 15, 24, 0.6), (-12, 6, 0.6, 18), (12, 6, 0.6, 18)]):
            parts.append(static_box(f"Wall{i + 1}", (x, 1.5, z), (w, 3, d), WALL))
    if arena == "ramp":
        parts.append(static_box("Platform", (0, 0.75, 15), (8, 1.5, 5), PLATFORM))
        # A thick slab whose underside is buried: nothing can crawl beneath the ramp out of the line of fire.
        parts.append(static_box("Ramp", (0, -0.19, 10.94), (5, 2, 4.6), PLATFORM, euler=(-20, 0, 0)))
        raised.append((0, 15, 3.5, 2, 1.5))
    if arena == "platforms":
        for i, (x, z) in enumerate([(-5, 13), (5, 13)]):
            parts.append(static_box(f"Platform{i + 1}", (x, 0.5, z), (4, 1, 4), PLATFORM))
            parts.append(static_box(f"Step{i + 1}", (x, 0.25, z - 2.8), (3, 0.5, 1.6), PLATFORM))
            raised.append((x, z, 1.5, 1.5, 1.0))
    if arena == "towers":
        for i, (x, z) in enumerate([(-8, 12.5), (8, 12.5)]):
            parts.append(placed("Props/Tower", f"Tower{i + 1}", (x, 0, z), rng.uniform(0, 40)))
    return parts, raised


CROWDS = []


# The eye: high enough to see over the crates, pitched down so the arena, not the sky, fills the view.
EYE_HEIGHT = 1.3
EYE_PITCH = 18


def level(number, *, robots, arena="floor", crates=0, stacks=0, columns=0, gate=False, shadow=0, spread=1.0,
          near=None, far=None, flank=""):
    """Level<number>: robots is one letter per robot (KINDS); they stand between near and far from the
    player, spread across the view. flank: one letter per robot, "-" = ahead, "L"/"R" = from that side,
    "B" = from behind. crates, stacks, columns, gate: the props; shadow: the shadow distance (0: the
    game's)."""
    index, enemies = number, robots
    # Near enough to read at a glance; on raised arenas far enough to start up on the platforms.
    raised_arena = arena in ("ramp", "platforms")
    distance = (near if near is not None else 9 if raised_arena else 7,
                far if far is not None else 13.5 if raised_arena else 11)
    rng = random.Random(1000 + index)
    name = f"Level{index:03d}"
    CROWDS.append(enemies)
    scenery, raised = arena_parts(arena, rng)
    props = []
    for i in range(crates):
        size = rng.uniform(0.5, 1.1)
        props.append(crate(f"Crate{i + 1}", (rng.uniform(-4, 4), 0, rng.uniform(6, 11)), size,
                           rng.choice(CRATE_COLORS), rng))
    for i in range(stacks):
        props.append(placed("Props/CrateStack", f"CrateStack{i + 1}",
                            (rng.choice([-1, 1]) * rng.uniform(2.5, 4.5), 0, rng.uniform(12, 16)),
                            rng.uniform(0, 30)))
    for i in range(columns):
        props.append(placed("Props/Column", f"Column{i + 1}", ((-1) ** i * rng.uniform(2, 3.5), 0,
                                                                rng.uniform(7, 10)), 0))
    if gate:
        props.append(placed("Props/Gate", "Gate1", (0, 0, 7.5), 0))
    robots = []
    count = len(enemies)
    flank = flank.ljust(count, "-")
    for i, kind in enumerate(enemies):
        # Spread across the view, a little apart in depth.
        angle = (i - (count - 1) / 2) * 16 * spread + rng.uniform(-4, 4)
        dist = rng.uniform(*distance)
        if flank[i] != "-":
            # Out of sight: the player must turn to meet it.
            angle = {"L": -95, "R": 95, "B": 180}[flank[i]] + rng.uniform(-15, 15)
        x, z = dist * math.sin(math.radians(angle)), dist * math.cos(math.radians(angle))
        y = 0.0
        for (px, pz, hw, hd, top) in raised:
            if abs(x - px) <= hw + 0.5 and abs(z - pz) <= hd + 0.5:
                x, z = px + max(-hw, min(hw, x - px)), pz + max(-hd, min(hd, z - pz))
                y = top
        robots.append(placed(f"Robots/{KINDS[kind]}", f"{KINDS[kind]}{i + 1}", (x, y + 0.02, z),
                             facing_player(x, z)))
    # Every level has at least five loose things to knock over; extra crates stand off to the sides.
    loose = crates + 6 * stacks + 6 * columns + 4 * gate + (12 * 2 if arena == "towers" else 0)
    side = random.Random(5000 + index)
    for i in range(crates, crates + max(0, 5 - loose)):
        size = side.uniform(0.5, 0.9)
        props.append(crate(f"Crate{i + 1}", (side.choice([-1, 1]) * side.uniform(4.5, 7), 0, side.uniform(3, 8)),
                           size, side.choice(CRATE_COLORS), side))
    children = [ground(GROUNDS[index % len(GROUNDS)]),
                {"template": "Player/Player", "name": "Player", "position": [0, EYE_HEIGHT, 0],
                 "euler": [EYE_PITCH, 0, 0]}]
    children += scenery
    if props:
        children.append({"name": "Props", "children": props})
    children.append({"name": "Robots", "children": robots})
    write(f"Levels/Main/{name}.json",
          {"name": name, "components": [{"type": "Level", "shadowDistanceOverride": shadow}],
           "children": children})
    return name


begin()
LEVELS = [
    # Teaching: one or two slow walkers among props.
    level(1, robots="W", crates=4, near=9, far=10),
    level(2, robots="WW", crates=3, stacks=1, near=8, far=11),
    level(3, robots="WW", arena="walls", crates=2, columns=2),
    level(4, robots="WS", crates=3),
    level(5, robots="WWW", stacks=1, columns=1, flank="-LR"),
    level(6, robots="WG", crates=2, gate=True, flank="B"),
    level(7, robots="WF", crates=3, shadow=40, flank="R"),
    level(8, robots="B", stacks=1, near=8, far=9),
    level(9, robots="SSW", arena="ramp", flank="--R"),
    level(10, robots="WGW", arena="platforms", crates=2),
    level(11, robots="FF", columns=2),
    level(12, robots="SBS", arena="walls", crates=3, flank="L-R"),
    level(13, robots="WS", arena="towers", crates=2),
    level(14, robots="GWG", stacks=2, shadow=60),
    level(15, robots="WBS", arena="ramp", crates=2),
    level(16, robots="SSSS", crates=4, spread=1.3, flank="L--R"),
    level(17, robots="WGF", arena="walls", columns=2, flank="L"),
    level(18, robots="BB", gate=True, crates=2),
    level(19, robots="SGS", arena="platforms"),
    level(20, robots="FW", stacks=1, shadow=45),
    level(21, robots="GBG", arena="towers", crates=2),
    level(22, robots="WSS", crates=3, spread=0.9, near=9, far=13, flank="-LR"),
    level(23, robots="FGFF", arena="walls"),
    level(24, robots="SBBS", arena="ramp", columns=2),
    level(25, robots="WGWF", stacks=2, spread=0.9),
    level(26, robots="FBBF", arena="platforms", crates=2, shadow=60),
    level(27, robots="SGSSW", arena="towers", spread=1.1),
    level(28, robots="BBB", crates=4, gate=True, flank="-R"),
    level(29, robots="GSFBW", arena="walls", spread=1.0),
    level(30, robots="WGBFBG", stacks=2, spread=0.8, near=8, far=12, flank="L---R"),
    # Duels: one robot each, for the tables whose enemy multiplier climbs fastest.
    level(31, robots="S", arena="ramp", crates=2),
    level(32, robots="G", arena="platforms", columns=1),
    level(33, robots="F", arena="walls", stacks=1),
    level(34, robots="W", arena="towers", crates=3, shadow=50),
    level(35, robots="S", gate=True, columns=2),
    level(36, robots="B", arena="walls", crates=2),
    level(37, robots="W", arena="ramp", columns=2, near=12, far=13),
    level(38, robots="F", arena="platforms", crates=3),
    level(39, robots="S", arena="towers", stacks=1),
    level(40, robots="G", arena="walls", crates=2, shadow=45),
    level(41, robots="W", gate=True, stacks=2),
    level(42, robots="S", arena="walls", columns=2),
    level(43, robots="F", arena="ramp", shadow=55),
    level(44, robots="W", arena="platforms", stacks=1),
]

# Each table plays the same levels in its own order: the teaching levels first, then its own mix.
ORDERS = {
    "16": list(range(44)),
    "25": [0, 1, 2, 3, 5, 4, 6, 7, 9, 8, 10, 12, 11, 13, 14, 16, 15, 17, 19, 18, 20, 22, 21, 23, 24, 26, 25, 27,
           28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43],
    "27": [0, 1, 3, 2, 4, 6, 5, 8, 7, 10, 9, 11, 13, 12, 15, 14, 17, 16, 18, 20, 19, 21, 23, 22, 25, 24, 27, 26,
           29, 28, 31, 30, 33, 32, 35, 34, 37, 36, 39, 38, 41, 40, 43, 42],
}

# Table 28 raises the enemy multiplier fastest and plays manual fire. It opens with a lone brawler,
# which fells a player who does nothing within a minute; then each duel is followed by crowds,
# ordered roughly by how often the autoplay bot cleared them at the first try over balance runs of
# every table (easiest first; arenas count as much as kinds). Crowds with gunners (25, 29, 27) come early
# enough to fail now and then; 16, whose four scouts kept the bot turning for minutes, comes later.
FIRST_28 = 7
CROWDS_28 = [2, 5, 4, 3, 7, 12, 6, 13, 10, 14, 11, 25, 20, 29, 18, 21, 27, 15, 23, 19, 17, 9, 16, 22, 24, 26, 28, 30]
_duels = [i for i in range(len(LEVELS)) if len(CROWDS[i]) == 1 and i != FIRST_28]
_crowds = [n - 1 for n in CROWDS_28]
assert sorted(_crowds) == sorted(i for i in range(len(LEVELS)) if len(CROWDS[i]) > 1)
ORDERS["28"] = [FIRST_28]
while _duels or _crowds:
    ORDERS["28"] += [_duels.pop(0)] if _duels else []
    # The duels clear in seconds: past the opening, three crowds to each.
    ORDERS["28"] += [_crowds.pop(0) for _ in range(2 if len(ORDERS["28"]) < 12 else 3) if _crowds]

# Each table's given values (tools/level-tables/<N>.json: cannons, money, how fast its robots grow
# stronger, ...) with the order made here. The robots' growth was set so that the autoplay bot clears
# about four levels in five; table 28's still climbs fastest (at x5.9 by its eleventh level, with
# 0.3, 3, 1.5, the bot cleared under half its levels and kept replaying one).
for table, order in ORDERS.items():
    assert sorted(order) == list(range(len(LEVELS))), table
    with open(os.path.join(TABLE_SOURCES, f"{table}.json"), encoding="utf-8") as f:
        given = json.load(f)
    assert "levelNames" not in given, f"tools/level-tables/{table}.json: levelNames is made by tools/gen-levels.py"
    data = {"rootPath": given.pop("rootPath"), "levelNames": [LEVELS[i] for i in order], **given}
    write(f"LevelTables/{table}.json", data, indent=2)
