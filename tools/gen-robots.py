#!/usr/bin/env python3
"""Writes the robot templates (content/Robots) and their materials.

Every robot is the same ten-body ragdoll (hips, head, upper and lower arms and legs) at its own size,
with its own masses, colours, gains and limits. The root sits on the ground and faces +z.

    tools/gen-robots.py           rewrite every robot
"""
from contentgen import begin, pid, ref, asset, r3, settings, write


def node(name, components=None, children=None, **placement):
    # Robots place their parts by computed numbers: round them so the files stay readable.
    n = {"name": name}
    for k, v in placement.items():
        n[k] = r3(v) if isinstance(v, (list, tuple)) else v
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def model(name, primitive, scale, color, position=(0, 0, 0), euler=None):
    extra = {"euler": euler} if euler else {}
    return node(name, [{"type": "MeshFilter", "primitive": primitive},
                       {"type": "MeshRenderer", "castShadows": True, "color": list(color)}],
                position=position, scale=scale, **extra)


DEAD = "Robots/Materials/Dead"


def robot(name, size, masses, colors, settings, flyer=False, gunner=False, bulky=1.0):
    """One robot. size scales the whole body; bulky widens trunk and limbs."""
    s = size
    body, limb, accent = colors
    # Heights of the joints, from the ground up.
    foot_h = 0.07 * s
    knee = 0.46 * s
    hip = 0.9 * s
    trunk_top = 1.42 * s
    shoulder = trunk_top - 0.05 * s
    elbow = shoulder - 0.34 * s
    wrist = elbow - 0.32 * s
    neck = trunk_top + 0.02 * s
    trunk_w = 0.44 * s * bulky
    trunk_d = 0.28 * s * bulky
    leg_r = 0.085 * s * bulky
    arm_r = 0.065 * s * bulky
    leg_x = 0.12 * s * bulky
    arm_x = trunk_w / 2 + arm_r + 0.03 * s
    head_size = 0.3 * s

    def part(pname, position, mass, colliders, models, joint=None, children=()):
        comps = [{"type": "Rigidbody", "mass": mass, "drag": 0.05, "angularDrag": 0.2}] + colliders
        if joint:
            comps.append(joint)
        comps.append({"type": "CollisionDetector"})
        return node(pname, comps, list(models) + list(children), position=position)

    def char(to, anchor, twist=(-20, 20), swing1=30, swing2=30, axis=(1, 0, 0), swing_axis=(0, 0, 1)):
        return {"type": "CharacterJoint", "connectedBody": ref(to), "anchor": r3(anchor), "axis": list(axis),
                "swingAxis": list(swing_axis), "lowTwistLimit": {"limit": twist[0]},
                "highTwistLimit": {"limit": twist[1]}, "swing1Limit": {"limit": swing1},
                "swing2Limit": {"limit": swing2}}

    def hinge(to, anchor, lo, hi):
        return {"type": "HingeJoint", "connectedBody": ref(to), "anchor": r3(anchor), "axis": [1, 0, 0],
                "useLimits": True, "limits": {"min": lo, "max": hi}}

    def capsule(r, h):
        return {"type": "CapsuleCollider", "radius": round(r, 4), "height": round(h, 4), "direction": 1}

    hips_y = (hip + trunk_top) / 2
    trunk_h = trunk_top - hip
    parts = []
    # The trunk: a box with a chest plate and a belt.
    parts.append(part("Hips", (0, hips_y, 0), masses["hips"],
                      [{"type": "BoxCollider", "size": r3((trunk_w, trunk_h, trunk_d))}],
                      [model("Model", "Box", (trunk_w, trunk_h, trunk_d), body),
                       model("Chest", "Box", (trunk_w * 0.7, trunk_h * 0.35, 0.04 * s), accent,
                             (0, trunk_h * 0.15, trunk_d / 2)),
                       model("Belt", "Box", (trunk_w * 1.04, trunk_h * 0.12, trunk_d * 1.04), limb,
                             (0, -trunk_h * 0.4, 0))]))
    head_y = neck + head_size / 2
    head_children = []
    if flyer:
        blade = model("Blade", "Box", (1.3 * s, 0.02 * s, 0.1 * s), accent)
        blade2 = model("Blade2", "Box", (0.1 * s, 0.02 * s, 1.3 * s), accent)
        head_children.append(node("Mast", children=[model("Shaft", "Cylinder", (0.05 * s, 0.08 * s, 0.05 * s), limb)],
                                  position=(0, head_size / 2 + 0.08 * s, 0)))
        head_children.append(node("Propeller", children=[blade, blade2], position=(0, head_size / 2 + 0.17 * s, 0)))
    parts.append(part("Head", (0, head_y, 0), masses["head"],
                      [{"type": "BoxCollider", "size": r3((head_size, head_size, head_size))}],
                      [model("Model", "Box", (head_size, head_size, head_size), limb),
                       model("Visor", "Box", (head_size * 0.8, head_size * 0.22, 0.03 * s), accent,
                             (0, head_size * 0.08, head_size / 2))],
                      char("Hips", (0, -head_size / 2, 0), (-20, 20), 25, 25), head_children))
    for side, sx in (("L", -1), ("R", 1)):
        ua_len = shoulder - elbow
        parts.append(part(f"UpperArm{side}", (sx * arm_x, (shoulder + elbow) / 2, 0), masses["upperArm"],
                          [capsule(arm_r, ua_len + 2 * arm_r)],
                          [model("Model", "Capsule", (2 * arm_r, (ua_len + 2 * arm_r) / 2, 2 * arm_r), body)],
                          char("Hips", (0, ua_len / 2, 0), (-80, 80), 60, 60)))
        la_len = elbow - wrist
        fist = model("Fist", "Box", (2.6 * arm_r, 2.6 * arm_r, 2.6 * arm_r), accent, (0, -la_len / 2, 0))
        parts.append(part(f"LowerArm{side}", (sx * arm_x, (elbow + wrist) / 2, 0), masses["lowerArm"],
                          [capsule(arm_r, la_len + 2 * arm_r)],
                          [model("Model", "Capsule", (2 * arm_r, (la_len + 2 * arm_r) / 2, 2 * arm_r), limb), fist],
                          hinge(f"UpperArm{side}", (0, la_len / 2, 0), -120, 5)))
        ul_len = hip - knee
        parts.append(part(f"UpperLeg{side}", (sx * leg_x, (hip + knee) / 2, 0), masses["upperLeg"],
                          [capsule(leg_r, ul_len)],
                          [model("Model", "Capsule", (2 * leg_r, ul_len / 2, 2 * leg_r), body)],
                          char("Hips", (0, ul_len / 2, 0), (-60, 60), 30, 20)))
        ll_len = knee - foot_h
        foot_size = (2.2 * leg_r, foot_h, 0.3 * s)
        foot_center = (0, -(knee - foot_h) / 2 - foot_h / 2, 0.05 * s)
        parts.append(part(f"LowerLeg{side}", (sx * leg_x, (knee + foot_h) / 2, 0), masses["lowerLeg"],
                          [capsule(leg_r, ll_len),
                           {"type": "BoxCollider", "center": r3(foot_center), "size": r3(foot_size)}],
                          [model("Model", "Capsule", (2 * leg_r, ll_len / 2, 2 * leg_r), limb),
                           model("Foot", "Box", foot_size, accent, foot_center)],
                          hinge(f"UpperLeg{side}", (0, ll_len / 2, 0), -5, 120)))
    children = parts
    renderers = [ref(f"{p['name']}/Model") for p in parts]
    extra_models = []
    for p in parts:
        for c in p.get("children", []):
            if c["name"] != "Model" and "components" in c:
                extra_models.append(ref(f"{p['name']}/{c['name']}"))
    enemy = {
        "type": "Enemy",
        "settings": settings,
        "hips": ref("Hips"), "head": ref("Head"),
        "upperArmL": ref("UpperArmL"), "upperArmR": ref("UpperArmR"),
        "lowerArmL": ref("LowerArmL"), "lowerArmR": ref("LowerArmR"),
        "upperLegL": ref("UpperLegL"), "upperLegR": ref("UpperLegR"),
        "lowerLegL": ref("LowerLegL"), "lowerLegR": ref("LowerLegR"),
        "renderer": renderers[0],
        "additionalRenderers": renderers[1:] + extra_models,
        "deadMaterial": asset(DEAD),
    }
    if flyer:
        enemy["propellerTransform"] = ref("Head/Propeller")
    if gunner:
        children.append({"template": "Cannons/EnemyCannon", "name": "Cannon",
                         "position": r3((arm_x + 0.05 * s, shoulder + 0.12 * s, 0.12 * s))})
        enemy["cannon"] = ref("Cannon")
    write(f"Robots/{name}.json", node(name, [enemy], children))


# One knob for how long robots last under fire (balanced with the autoplay bot on every table).
TOUGHNESS = 3


def limits(main, head, arm, lower_arm, leg, lower_leg):
    """maxDamage: the damage each part takes before it breaks off, the same for both sides."""
    main, head, arm, lower_arm, leg, lower_leg = (round(x * TOUGHNESS, 1) for x in
                                                  (main, head, arm, lower_arm, leg, lower_leg))
    return {"main": main, "head": head, "upperArmL": arm, "upperArmR": arm, "lowerArmL": lower_arm,
            "lowerArmR": lower_arm, "upperLegL": leg, "upperLegR": leg, "lowerLegL": lower_leg,
            "lowerLegR": lower_leg, "shock": 0}


# What every robot shares, where it differs from the code's defaults (Enemy::Settings, mirrored in
# tools/settings-defaults.json). Each robot below names its own values over these.
EVERY_ROBOT = {
    "hipsPid": pid(2000, 0, 60), "headPid": pid(600, 0, 30),
    "upperLegPid": pid(2000, 0, 60), "lowerLegPid": pid(2000, 0, 60), "movePid": pid(60),
    "shockRecovery": 1.5, "damageRecovery": 0.02, "shockFactor": 0.02,
    "attackDuration": 0.25, "attackPid": pid(1.0, 0, 0.05), "flyPid": pid(1),
    "propellerFactor": 40, "flySpeed": 1.5, "flyHeight": 4,
}


def robot_settings(**named):
    return settings("Enemy", EVERY_ROBOT, named)


def material(name, color):
    write(f"Robots/Materials/{name}.json", {"shader": "lit", "properties": {
        "_Color": list(color), "_EmissionColor": [0, 0, 0, 0]}})


begin()
material("Dead", (0.16, 0.16, 0.18, 1))

STEEL = (0.35, 0.55, 0.8, 1)
DARK = (0.22, 0.25, 0.3, 1)
GLOW_CYAN = (0.3, 0.95, 1.0, 1)

# A slow, honest walker: the first robot a player meets.
robot("Walker", size=1.0,
      masses={"hips": 2.0, "head": 0.5, "upperArm": 0.35, "lowerArm": 0.35, "upperLeg": 0.7, "lowerLeg": 0.9},
      colors=(STEEL, DARK, GLOW_CYAN),
      settings=robot_settings(
          moveSpeed=1.2, turnSpeed=1.2, scale=1, punchForce=60, kickForce=0,
          attackIntervalMin=2.0, attackIntervalMax=3.0,
          maxDamage=limits(main=260, head=90, arm=90, lower_arm=70, leg=110, lower_leg=120),
          money=10, approachDistance=1.2, movePid=pid(40)))

# The brawler: big, heavy, slow, hits hard (its scale also lengthens its reach).
robot("Brawler", size=1.35,
      masses={"hips": 2.4, "head": 0.6, "upperArm": 0.5, "lowerArm": 0.5, "upperLeg": 0.9, "lowerLeg": 1.1},
      colors=((0.78, 0.22, 0.18, 1), (0.3, 0.12, 0.1, 1), (1.0, 0.75, 0.2, 1)),
      settings=robot_settings(
          moveSpeed=0.7, turnSpeed=0.9, scale=1.8, punchForce=150, kickForce=120,
          attackIntervalMin=1.2, attackIntervalMax=2.0,
          maxDamage=limits(main=380, head=160, arm=160, lower_arm=130, leg=200, lower_leg=220),
          money=25, approachDistance=1.7),
      bulky=1.25)

# The scout: small and quick, breaks fast. Not much smaller than this: at 0.72 its shoulders were a
# metre high and its fists fell short of the player's body (the eye, 1.3 high) from its striking
# distance, so a scout beside an idle player grazed it and never felled it.
robot("Scout", size=0.9,
      masses={"hips": 1.2, "head": 0.3, "upperArm": 0.2, "lowerArm": 0.2, "upperLeg": 0.4, "lowerLeg": 0.55},
      colors=((0.95, 0.8, 0.15, 1), (0.25, 0.22, 0.1, 1), (0.2, 0.2, 0.2, 1)),
      settings=robot_settings(
          moveSpeed=2.0, turnSpeed=3.0, scale=0.8, punchForce=55, kickForce=55,
          attackIntervalMin=0.8, attackIntervalMax=1.4,
          maxDamage=limits(main=90, head=35, arm=40, lower_arm=30, leg=45, lower_leg=50),
          money=8, approachDistance=1.1, movePid=pid(80)),
      bulky=0.9)

# The flyer: lifted by a propeller on its head until it is near the player.
robot("Flyer", size=0.9,
      masses={"hips": 1.4, "head": 0.6, "upperArm": 0.25, "lowerArm": 0.25, "upperLeg": 0.45, "lowerLeg": 0.55},
      colors=((0.6, 0.35, 0.85, 1), (0.2, 0.15, 0.3, 1), (0.95, 0.95, 1.0, 1)),
      settings=robot_settings(
          moveSpeed=1.0, turnSpeed=1.5, scale=1, punchForce=55, kickForce=0,
          attackIntervalMin=2.0, attackIntervalMax=3.0,
          maxDamage=limits(main=180, head=70, arm=60, lower_arm=50, leg=70, lower_leg=80),
          money=15, approachDistance=1.15, flySpeed=1.6, flyHeight=4.5, propellerFactor=30),
      flyer=True)

# The gunner: keeps its distance less than it should and shoots.
robot("Gunner", size=1.05,
      masses={"hips": 2.2, "head": 0.55, "upperArm": 0.35, "lowerArm": 0.35, "upperLeg": 0.75, "lowerLeg": 0.95},
      colors=((0.3, 0.62, 0.35, 1), (0.14, 0.25, 0.16, 1), (1.0, 0.35, 0.25, 1)),
      settings=robot_settings(
          moveSpeed=0.6, turnSpeed=1.0, scale=1, punchForce=70, kickForce=0,
          attackIntervalMin=2.0, attackIntervalMax=3.0,
          maxDamage=limits(main=150, head=35, arm=80, lower_arm=60, leg=100, lower_leg=110),
          money=18, approachDistance=1.2),
      gunner=True)
