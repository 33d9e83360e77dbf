"""Plain colours of renderers become named materials (Paint<RRGGBB>), so that a lighting variant can
replace them by name (tools/lighting.py). Each folder keeps the paints its templates use in its own
Materials folder (content/Robots/Materials/...), so a folder copied alone still loads; a colour's
name is its value, the same in every folder. tools/contentgen.py converts every template it writes
under these folders.
"""

FOLDERS = ["Levels", "Props", "Robots", "Player", "Cannons"]


class Palette:
    def __init__(self):
        self.paints = {}  # name -> colour

    def paint(self, color):
        """(name, material) of a colour."""
        c = [round(float(x), 4) for x in (list(color) + [1, 1, 1, 1])[:4]]
        base = "Paint" + "".join(f"{round(max(0, min(1, x)) * 255):02X}" for x in c[:3])
        if c[3] != 1:
            base += f"{round(max(0, min(1, c[3])) * 255):02X}"
        name, n = base, 2
        # Two colours that look alike in hex but differ keep apart: the look stays exact.
        while name in self.paints and self.paints[name] != c:
            name, n = f"{base}_{n}", n + 1
        self.paints[name] = c
        return name, {"shader": "lit", "properties": {"_Color": c, "_EmissionColor": [0, 0, 0, 0]}}


def convert_renderer(fields, paint):
    """A MeshRenderer's fields (a component or an override): its colour becomes its material."""
    if "color" in fields and "materials" not in fields:
        fields["materials"] = [paint(fields.pop("color"))]


def convert_node(node, paint):
    for c in node.get("components", []):
        if c.get("type") == "MeshRenderer":
            convert_renderer(c, paint)
    for override in node.get("overrides", {}).values():
        if isinstance(override.get("MeshRenderer"), dict):
            convert_renderer(override["MeshRenderer"], paint)
    for child in node.get("children", []):
        convert_node(child, paint)
