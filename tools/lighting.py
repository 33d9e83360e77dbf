"""The lighting variants' materials: for a variant, what each material of a level, a robot or a
cannon becomes (None: kept). tools/contentgen.py writes them as Materials/<variant>/<name>.json
beside every such material; tools/gen-lighting.py writes each variant's scene (sun, sky, fog).

Variant "0" is the levels' own look and has no files. Variant "28" is dusk: surfaces lose their
blue, cannon glows shine and robots smoulder when they die.
"""

DUSK_TINT = (1.0, 0.8, 0.72)  # surfaces lose their blue as the light goes


def rgb(c):
    return [round(max(0.0, min(1.0, x)), 4) for x in c[:3]] + [c[3] if len(c) > 3 else 1]


def dusk(name, m):
    props = m.get("properties", {})
    if m.get("shader") != "lit" or "_Color" not in props or name.endswith("Body"):
        return None  # bullets (pooled apart from any level) and blasts keep their own look
    c = props["_Color"]
    if name == "Dead":
        props["_Color"] = [0.2, 0.09, 0.07, 1]
        props["_EmissionColor"] = [0.45, 0.1, 0.02, 1]
    elif name.endswith("Glow"):
        # Cannon rings light up in the dark.
        props["_Color"] = rgb(c)
        props["_EmissionColor"] = rgb([0.7 * x for x in c])
    else:
        props["_Color"] = rgb([c[i] * DUSK_TINT[i] for i in range(3)] + [c[3]])
    return m


VARIANTS = {"28": dusk}
