#!/usr/bin/env python3
"""Writes the shooter content: cannon templates (content/Cannons), their bullets and materials,
the player and dummy shooter templates (content/Player). Levels nest the player template themselves
(tools/gen-levels.py).

    tools/gen-shooters.py           rewrite everything
"""
import math

from contentgen import asset, begin, node, pid, ref, write
from contentgen import settings as settings_of

begin()


def shape(primitive, color=None, material=None, shadows=True):
    renderer = {"type": "MeshRenderer", "castShadows": shadows}
    if material:
        renderer["materials"] = [asset(material)]
    else:
        renderer["color"] = color
    return [{"type": "MeshFilter", "primitive": primitive}, renderer]


def material(name, shader, color, emission=(0, 0, 0, 0), **extra):
    props = {"_Color": list(color), "_EmissionColor": list(emission)}
    props.update(extra)
    write(f"Cannons/Materials/{name}.json", {"shader": shader, "properties": props})
    return f"Cannons/Materials/{name}"


# ---------------------------------------------------------------- bullets

def bullet(name, *, radius, mass, speed, guide, gravity, look, glow, life=6, air=0, precision=16,
           enemy=False, blast=None, stretch=1.0, trail=60):
    """A bullet template: a sphere body with its model, and an optional explosion child. guide: how hard
    it turns toward its target; look, glow: its colour and emission; stretch > 1: a capsule of that
    length in radii; blast: power, radius, colour (and decay, speed, fuse, damageFactor)."""
    body_mat = material(f"{name}Body", "lit", look, glow)
    if stretch > 1:  # a capsule along the flight direction
        model = node("Model", shape("Capsule", material=body_mat, shadows=False),
                     scale=[2 * radius, stretch * radius, 2 * radius], euler=[90, 0, 0])
    else:
        model = node("Model", shape("Sphere", material=body_mat, shadows=False), scale=[2 * radius] * 3)
    children = [node("Orientation", children=[model])]
    bullet_component = {
        "type": "Bullet", "body": ref(""), "speed": speed, "guide": guide, "airResistance": air,
        "guidePrecision": precision, "life": life, "enemySide": enemy, "renderer": ref("Orientation/Model"),
        "orientation": ref("Orientation"), "collider": ref(""), "particleEmitter": ref("Trail"),
    }
    # A smoke-and-spark trail in the bullet's own glow colour, a little paler.
    children.append(node("Trail", [{
        "type": "SphereParticleEmitter", "emitRadius": radius * 0.6, "countPerSec": trail,
        "color": [min(1, glow[0] * 0.8 + 0.2), min(1, glow[1] * 0.8 + 0.2), min(1, glow[2] * 0.8 + 0.2), 0.7],
        "particleRadius": radius * 0.8, "velocityRandomize": 0.3}]))
    if blast:
        blast_mat = material(f"{name}Blast", "glow", (1, 1, 1, 1), blast["color"])
        children.append(node("Explosion", [
            {"type": "BulletExplosion", "fuseRadius": blast.get("fuse", 0.05), "power": blast["power"],
             "powerDecay": blast.get("decay", 6), "maxRadius": blast["radius"], "speed": blast.get("speed", 12),
             "damageFactor": blast.get("damageFactor", 1), "trigger": ref("Explosion"),
             "renderer": ref("Explosion/Ball")},
            {"type": "SphereCollider", "isTrigger": True, "radius": blast.get("fuse", 0.05), "enabled": False},
        ], [node("Ball", shape("Sphere", material=blast_mat, shadows=False), active=True)]))
        bullet_component["explosion"] = ref("Explosion")
    write(f"Cannons/Bullets/{name}.json", node(name, [
        bullet_component,
        {"type": "Rigidbody", "mass": mass, "drag": 0, "angularDrag": 0.05, "useGravity": gravity},
        {"type": "SphereCollider", "radius": radius},
    ], children))
    return f"Cannons/Bullets/{name}"


BULLETS = {
    "Shell": bullet("Shell", radius=0.07, mass=0.05, speed=30, guide=25, gravity=True,
                    look=(1, 0.75, 0.3, 1), glow=(1, 0.45, 0.1, 1),
                    blast={"power": 400, "radius": 1.2, "color": (1, 0.55, 0.15, 1)}),
    # With no blast a pellet must strike: wide enough to catch a scout's narrow hips, and spent pellets
    # go soon instead of lying in the path of the next ones.
    "Pellet": bullet("Pellet", radius=0.1, mass=0.5, speed=36, guide=30, gravity=True, life=2,
                     look=(0.55, 1, 0.55, 1), glow=(0.2, 0.9, 0.3, 1)),
    "Missile": bullet("Missile", radius=0.09, mass=0.2, speed=15, guide=8, gravity=True,
                      look=(0.85, 0.85, 0.8, 1), glow=(1, 0.2, 0.1, 1), stretch=2.2, trail=120,
                      blast={"power": 1000, "radius": 2.6, "decay": 4, "speed": 9, "color": (1, 0.35, 0.1, 1)}),
    "Needle": bullet("Needle", radius=0.04, mass=0.04, speed=44, guide=0, gravity=False,
                     look=(1, 0.95, 0.4, 1), glow=(1, 0.85, 0.2, 1), life=3, trail=25, stretch=2.5,
                     blast={"power": 600, "radius": 1.0, "decay": 10, "fuse": 0.25, "color": (1, 0.9, 0.3, 1)}),
    "Seeker": bullet("Seeker", radius=0.08, mass=0.06, speed=26, guide=70, gravity=True,
                     look=(0.6, 0.9, 1, 1), glow=(0.3, 0.6, 1, 1), life=8, air=0.002, precision=24,
                     blast={"power": 650, "radius": 1.6, "color": (0.4, 0.7, 1, 1)}),
    "EnemyShell": bullet("EnemyShell", radius=0.12, mass=0.1, speed=11, guide=5, gravity=True,
                         look=(1, 0.3, 0.3, 1), glow=(1, 0.1, 0.1, 1), life=8, enemy=True,
                         blast={"power": 300, "radius": 1.0, "color": (1, 0.25, 0.2, 1)}),
}

# ---------------------------------------------------------------- cannons

# What every cannon shares, where it differs from the code's defaults (Cannon::Settings, mirrored in
# tools/settings-defaults.json).
EVERY_CANNON = {"rotationPid": pid(300, 0, 25)}


def cannon(name, *, bullet, settings, ring_color, charge_glow, parts, view=None, glow_parts=(), muzzle=(0, 0, 0.6),
           hinge=(-60, 35), mass=0.3):
    """A cannon template: the gun body at the mount, hinged to its owner about the right axis. settings:
    the Cannon settings it names; ring_color: the colour of glow_parts, which glow charge_glow as it
    charges."""
    gun_mat = material(f"{name}Glow", "lit", ring_color, (0, 0, 0, 0))
    components = [{
        "type": "Cannon",
        "settings": settings_of("Cannon", EVERY_CANNON, settings),
        "bulletTemplate": asset(BULLETS[bullet]),
        "gun": ref(""), "joint": ref(""), "gunPoint": ref("Muzzle"), "gunMaterial": asset(gun_mat),
        "gunRenderers": [ref(p) for p in glow_parts], "gunEmission": list(charge_glow),
    }, {
        "type": "Rigidbody", "mass": mass, "drag": 0.5, "angularDrag": 2, "useGravity": False,
        "maxAngularVelocity": 62.8,
    }, {
        "type": "HingeJoint", "axis": [1, 0, 0], "useLimits": True, "limits": {"min": hinge[0], "max": hinge[1]},
    }, {
        "type": "BoxCollider", "size": [0.16, 0.16, 0.22],
    }]
    if view:
        components[0]["view"] = ref("")
        components.append(view)
    write(f"Cannons/{name}.json", node(name, components, parts + [node("Muzzle", position=list(muzzle))]))


def barrel(name, length, radius, color, z0=0.0, x=0.0, y=0.0, material_=None):
    """A cylinder along +z from z0."""
    comps = shape("Cylinder", color=color, material=material_)
    return node(name, comps, position=[x, y, z0 + length / 2], euler=[90, 0, 0],
                scale=[2 * radius, length / 2, 2 * radius])


def box(name, size, color, position=(0, 0, 0), material_=None, euler=(0, 0, 0)):
    return node(name, shape("Box", color=color, material=material_), position=list(position),
                scale=list(size), euler=list(euler))


STEEL = [0.42, 0.47, 0.55, 1]
DARK = [0.16, 0.17, 0.2, 1]


def make_cannons():
    glow = lambda n: f"Cannons/Materials/{n}Glow"

    # The starter: one stout barrel with an orange charge ring.
    cannon("CannonDefault", bullet="Shell",
           settings=dict(recoilFactor=0.1, fireUnit=3, fireInterval=0.1, reloadInterval=1, gunAngleSearchSpeed=30),
           ring_color=(0.95, 0.55, 0.2, 1), charge_glow=(1.6, 0.7, 0.15, 1),
           parts=[box("Breech", (0.15, 0.15, 0.22), STEEL),
                  barrel("Barrel", 0.46, 0.055, [0.3, 0.33, 0.38, 1], z0=0.1),
                  barrel("Ring", 0.06, 0.08, None, z0=0.22, material_=glow("CannonDefault")),
                  barrel("Tip", 0.05, 0.07, DARK, z0=0.52)],
           glow_parts=["Ring"], muzzle=(0, 0, 0.62))

    # Two light barrels side by side, quick pellets without a blast.
    cannon("CannonTwin", bullet="Pellet",
           settings=dict(recoilFactor=0.08, fireUnit=4, fireInterval=0.07, reloadInterval=1.1, gunAngleSearchSpeed=30),
           ring_color=(0.3, 0.95, 0.4, 1), charge_glow=(0.4, 1.6, 0.5, 1),
           parts=[box("Breech", (0.28, 0.16, 0.24), [0.3, 0.5, 0.35, 1]),
                  barrel("BarrelL", 0.42, 0.035, STEEL, z0=0.1, x=-0.07),
                  barrel("BarrelR", 0.42, 0.035, STEEL, z0=0.1, x=0.07),
                  box("Cells", (0.3, 0.06, 0.12), None, position=(0, 0.1, 0.02), material_=glow("CannonTwin"))],
           glow_parts=["Cells"], muzzle=(0, 0, 0.58))

    # A missile pod: four tubes, a radar dish that wanders as it charges, heavy falling missiles.
    cannon("CannonHeavy", bullet="Missile",
           settings=dict(recoilFactor=0.05, fireUnit=2, fireInterval=0.3, reloadInterval=2.2, gunAngleSearchSpeed=20),
           ring_color=(1, 0.3, 0.2, 1), charge_glow=(1.8, 0.35, 0.2, 1),
           parts=[box("Pod", (0.22, 0.18, 0.3), [0.45, 0.5, 0.38, 1], position=(0, 0, 0.1)),
                  barrel("TubeA", 0.08, 0.035, DARK, z0=0.24, x=-0.05, y=0.045),
                  barrel("TubeB", 0.08, 0.035, DARK, z0=0.24, x=0.05, y=0.045),
                  barrel("TubeC", 0.08, 0.035, DARK, z0=0.24, x=-0.05, y=-0.045),
                  barrel("TubeD", 0.08, 0.035, DARK, z0=0.24, x=0.05, y=-0.045),
                  node("Radar", children=[
                      box("Dish", (0.12, 0.09, 0.015), None, material_=glow("CannonHeavy")),
                      box("Mast", (0.015, 0.06, 0.015), DARK, position=(0, -0.045, 0))], position=[0, 0.15, 0.02])],
           view={"type": "CannonViewMissile", "rotationRoot": ref("Radar"), "rotationSpeed": 900, "drag": 0.6},
           glow_parts=["Radar/Dish"], muzzle=(0, 0, 0.38), mass=0.45)

    # A gatling: six thin barrels that never stop spinning, a hail of unguided needles. The spinner's
    # up axis is turned onto the cannon's forward axis; the barrels run along it.
    spin = []
    for i in range(6):
        a = i * math.pi / 3
        spin.append(node(f"Barrel{i}", shape("Cylinder", color=[0.55, 0.55, 0.5, 1]),
                         position=[round(0.045 * math.cos(a), 4), 0, round(0.045 * math.sin(a), 4)],
                         scale=[0.036, 0.25, 0.036]))
    cannon("CannonRapid", bullet="Needle",
           settings=dict(recoilFactor=0.15, fireUnit=10, fireInterval=0.035, reloadInterval=1.3, gunAngleSearchSpeed=40),
           ring_color=(1, 0.85, 0.2, 1), charge_glow=(1.6, 1.3, 0.2, 1),
           parts=[box("Housing", (0.13, 0.13, 0.18), [0.35, 0.35, 0.3, 1]),
                  node("Spinner", children=spin, position=[0, 0, 0.36], euler=[90, 0, 0]),
                  barrel("Clamp", 0.04, 0.075, None, z0=0.28, material_=glow("CannonRapid"))],
           view={"type": "CannonViewGatling", "rotationRoot": ref("Spinner"), "rotationSpeed": 1080},
           glow_parts=["Clamp"], muzzle=(0, 0, 0.66))

    # A long rail with fins: few, fast-turning seekers from far away.
    cannon("CannonHoming", bullet="Seeker",
           settings=dict(recoilFactor=0.1, fireUnit=2, fireInterval=0.2, reloadInterval=1.5, gunAngleSearchSpeed=45),
           ring_color=(0.35, 0.6, 1, 1), charge_glow=(0.5, 0.9, 1.8, 1),
           parts=[box("Breech", (0.16, 0.16, 0.3), [0.82, 0.84, 0.9, 1]),
                  barrel("Rail", 0.62, 0.04, [0.6, 0.63, 0.72, 1], z0=0.12),
                  box("FinTop", (0.01, 0.1, 0.3), None, position=(0, 0.08, 0.35), material_=glow("CannonHoming")),
                  box("FinLeft", (0.1, 0.01, 0.3), None, position=(-0.08, 0, 0.35), material_=glow("CannonHoming")),
                  box("FinRight", (0.1, 0.01, 0.3), None, position=(0.08, 0, 0.35), material_=glow("CannonHoming"))],
           glow_parts=["FinTop", "FinLeft", "FinRight"], muzzle=(0, 0, 0.8))

    # The double-cannon display of the showroom: two starter guns on one bracket, firing together.
    cannon("Cannon2x", bullet="Shell",
           settings=dict(recoilFactor=0.1, fireUnit=6, fireInterval=0.05, reloadInterval=1, gunAngleSearchSpeed=30),
           ring_color=(0.95, 0.55, 0.2, 1), charge_glow=(1.6, 0.7, 0.15, 1),
           parts=[box("Bracket", (0.42, 0.06, 0.12), DARK, position=(0, -0.06, 0)),
                  box("BreechL", (0.13, 0.13, 0.2), STEEL, position=(-0.15, 0, 0)),
                  box("BreechR", (0.13, 0.13, 0.2), STEEL, position=(0.15, 0, 0)),
                  barrel("BarrelL", 0.44, 0.05, [0.3, 0.33, 0.38, 1], z0=0.1, x=-0.15),
                  barrel("BarrelR", 0.44, 0.05, [0.3, 0.33, 0.38, 1], z0=0.1, x=0.15),
                  barrel("RingL", 0.06, 0.072, None, z0=0.22, x=-0.15, material_=glow("Cannon2x")),
                  barrel("RingR", 0.06, 0.072, None, z0=0.22, x=0.15, material_=glow("Cannon2x"))],
           glow_parts=["RingL", "RingR"], muzzle=(0, 0, 0.6))

    # The robots' gun: slow red shells that the player can shoot down.
    cannon("EnemyCannon", bullet="EnemyShell",
           settings=dict(recoilFactor=0.1, fireUnit=1, fireInterval=0.5, reloadInterval=3, gunAngleSearchSpeed=20),
           ring_color=(1, 0.2, 0.15, 1), charge_glow=(1.6, 0.2, 0.1, 1),
           parts=[box("Breech", (0.2, 0.2, 0.24), [0.3, 0.15, 0.15, 1]),
                  barrel("Barrel", 0.36, 0.06, DARK, z0=0.08),
                  barrel("Ring", 0.05, 0.085, None, z0=0.34, material_=glow("EnemyCannon"))],
           glow_parts=["Ring"], muzzle=(0, 0, 0.5), mass=0.4)


# ---------------------------------------------------------------- player and dummy

SUIT = [0.92, 0.93, 0.96, 1]
ACCENT = [0.95, 0.5, 0.15, 1]
JOINT = [0.25, 0.27, 0.32, 1]


def limb(name, primitive, size, color, position, mass, joint=None, collider=None):
    comps = [{"type": "Rigidbody", "mass": mass, "drag": 0.1, "angularDrag": 0.5}]
    comps.append(collider)
    if joint:
        comps.append(joint)
    visual = node("Model", shape(primitive, color=color), scale=list(size))
    return node(name, comps, [visual], position=list(position))


def make_player():
    cap = lambda r, h: {"type": "CapsuleCollider", "radius": r, "height": h, "direction": 1}
    char = lambda to, anchor, **limits: dict({"type": "CharacterJoint", "connectedBody": ref(to),
                                              "anchor": list(anchor), "axis": [1, 0, 0],
                                              "swingAxis": [0, 0, 1]}, **limits)
    hinge = lambda to, anchor: {"type": "HingeJoint", "connectedBody": ref(to), "anchor": list(anchor),
                                "axis": [1, 0, 0], "useLimits": True, "limits": {"min": -5, "max": 120}}
    ragdoll = node("Ragdoll", children=[
        limb("Hips", "Box", (0.3, 0.16, 0.2), JOINT, (0, -0.88, 0), 1,
             collider={"type": "BoxCollider", "size": [0.3, 0.16, 0.2]}),
        limb("Torso", "Box", (0.36, 0.34, 0.22), SUIT, (0, -0.62, 0), 1,
             char("Ragdoll/Hips", (0, -0.18, 0), lowTwistLimit={"limit": -20}, highTwistLimit={"limit": 30},
                  swing1Limit={"limit": 20}, swing2Limit={"limit": 20}),
             {"type": "BoxCollider", "size": [0.36, 0.34, 0.22]}),
        limb("Head", "Sphere", (0.22, 0.22, 0.22), ACCENT, (0, -0.34, 0), 0.4,
             char("Ragdoll/Torso", (0, -0.11, 0), lowTwistLimit={"limit": -30}, highTwistLimit={"limit": 30},
                  swing1Limit={"limit": 30}, swing2Limit={"limit": 30}),
             {"type": "SphereCollider", "radius": 0.1}),
        limb("ThighL", "Capsule", (0.12, 0.12, 0.12), SUIT, (-0.09, -1.07, 0), 0.5,
             char("Ragdoll/Hips", (0, 0.11, 0), lowTwistLimit={"limit": -60}, highTwistLimit={"limit": 90},
                  swing1Limit={"limit": 30}, swing2Limit={"limit": 20}),
             cap(0.06, 0.24)),
        limb("ThighR", "Capsule", (0.12, 0.12, 0.12), SUIT, (0.09, -1.07, 0), 0.5,
             char("Ragdoll/Hips", (0, 0.11, 0), lowTwistLimit={"limit": -60}, highTwistLimit={"limit": 90},
                  swing1Limit={"limit": 30}, swing2Limit={"limit": 20}),
             cap(0.06, 0.24)),
        limb("ShinL", "Capsule", (0.1, 0.1, 0.1), JOINT, (-0.09, -1.28, 0), 0.4, hinge("Ragdoll/ThighL", (0, 0.1, 0)),
             cap(0.05, 0.2)),
        limb("ShinR", "Capsule", (0.1, 0.1, 0.1), JOINT, (0.09, -1.28, 0), 0.4, hinge("Ragdoll/ThighR", (0, 0.1, 0)),
             cap(0.05, 0.2)),
    ], active=False)
    # The visible capsule models are scaled: a capsule primitive is radius 0.5, height 2.
    for part in ragdoll["children"]:
        model = part["children"][0]
        for c in part["components"]:
            if c["type"] == "CapsuleCollider":
                model["scale"] = [2 * c["radius"], c["height"] / 2, 2 * c["radius"]]

    player = node("Player", [
        {"type": "Player",
         "settings": settings_of("Player", {"bodyPid": pid(120, 0, 22), "aimPid": pid(600, 0, 45),
                                            "deathDamage": 10}),
         "body": ref(""), "bodyRoot": ref("Ragdoll"), "bodyHips": ref("Ragdoll/Hips"),
         "cannonRoots": [ref("MountRight"), ref("MountLeft")]},
        {"type": "Rigidbody", "mass": 1, "drag": 0.5, "angularDrag": 1, "useGravity": False,
         "maxAngularVelocity": 62.8},
        # The body robots strike: wide enough for a fist thrown past the cannons to land.
        {"type": "SphereCollider", "radius": 0.5},
    ], [
        node("MountRight", position=[0.22, -0.36, 0.5]),
        node("MountLeft", position=[-0.22, -0.36, 0.5]),
        ragdoll,
    ])
    write("Player/Player.json", player)

    # The body turns on a hinge held by the kinematic root, so it goes wherever the root is moved (the
    # showroom's carousel slides its shooters sideways).
    dummy = node("DummyPlayer", [
        {"type": "DummyPlayer", "bodyPid": {"kp": 2, "ki": 0, "kd": 0.3}, "cannonRoot": ref("Body/Mount"),
         "body": ref("Body")},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
    ], [
        node("Base", shape("Cylinder", color=JOINT), position=[0, -0.45, 0], scale=[0.5, 0.25, 0.5]),
        node("Body", [
            {"type": "Rigidbody", "mass": 1, "drag": 0.5, "angularDrag": 1, "useGravity": False,
             "maxAngularVelocity": 30},
            {"type": "SphereCollider", "radius": 0.25},
            {"type": "HingeJoint", "axis": [0, 1, 0], "connectedBody": ref("")},
        ], [
            node("Shell", shape("Sphere", color=SUIT), scale=[0.5, 0.5, 0.5]),
            node("Visor", shape("Box", color=ACCENT), position=[0, 0.05, 0.2], scale=[0.3, 0.08, 0.12]),
            node("Mount", position=[0.3, -0.05, 0.12]),
        ], layer=5),  # "UI": the showroom picks the shooter under a tap on this layer
    ])
    write("Player/DummyPlayer.json", dummy)


if __name__ == "__main__":
    make_cannons()
    make_player()
