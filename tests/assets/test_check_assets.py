"""The asset checker reports each kind of broken file and passes a good folder."""

import json
import os
import shutil
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, os.path.abspath(TOOLS))

import cairo  # noqa: E402
import check_assets  # noqa: E402
import check_pictures  # noqa: E402
import particles  # noqa: E402
import skeleton  # noqa: E402
import sounds  # noqa: E402

NAMES = ["particle_dot.png", "Level_Comp.plist", "SmokePartical.plist", "tapbutton.mp3",
         "skeleton.json", "skeleton.atlas", "skeleton.png"]


class CheckerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.good = tempfile.mkdtemp(prefix="qchk")
        particles.build_all(cls.good)
        sounds.build("tapbutton.mp3", cls.good)
        skeleton.build(cls.good)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.good)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qchk")
        for n in os.listdir(self.good):
            shutil.copy(os.path.join(self.good, n), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def edit(self, name, change):
        with open(self.path(name), "rb") as f:
            data = f.read()
        with open(self.path(name), "wb") as f:
            f.write(change(data))

    def edit_json(self, change):
        with open(self.path("skeleton.json")) as f:
            doc = json.load(f)
        change(doc)
        with open(self.path("skeleton.json"), "w") as f:
            json.dump(doc, f)

    def test_good_folder_passes(self):
        self.assertEqual(check_assets.check_folder(self.dir, NAMES), [])

    def test_each_fault_is_reported_for_its_file(self):
        def flip_idat(d):
            i = d.index(b"IDAT") + 10
            return d[:i] + bytes([d[i] ^ 0xFF]) + d[i + 1:]

        def drop_region(doc):
            doc["skins"]["default"]["body"]["body"]["name"] = "no_such_region"

        cases = [
            ("missing file", "tapbutton.mp3", lambda: os.remove(self.path("tapbutton.mp3")),
             "missing"),
            ("not a PNG", "particle_dot.png", lambda: self.edit("particle_dot.png", lambda d: b"GIF89a" + d),
             "signature"),
            ("truncated PNG", "particle_dot.png", lambda: self.edit("particle_dot.png", lambda d: d[:-30]),
             ""),
            ("corrupt PNG data", "particle_dot.png", lambda: self.edit("particle_dot.png", flip_idat),
             "CRC"),
            ("plist without a key", "Level_Comp.plist",
             lambda: self.edit("Level_Comp.plist", lambda d: d.replace(b"<key>maxParticles</key>", b"<key>x</key>")),
             "maxParticles"),
            ("plist that is not XML", "Level_Comp.plist",
             lambda: self.edit("Level_Comp.plist", lambda d: d[: len(d) // 2]), "parse"),
            ("plist texture not in the folder", "Level_Comp.plist",
             lambda: os.remove(self.path("particle_star.png")), "texture"),
            ("embedded texture not gzip", "SmokePartical.plist",
             lambda: self.edit("SmokePartical.plist", lambda d: d.replace(b"<string>H4sI", b"<string>AAAA")),
             "textureImageData"),
            ("mp3 that is noise", "tapbutton.mp3",
             lambda: self.edit("tapbutton.mp3", lambda d: b"\x00" * len(d)), "sync"),
            ("mp3 cut after its first bytes", "tapbutton.mp3",
             lambda: self.edit("tapbutton.mp3", lambda d: d[:4]), ""),
            ("skeleton JSON broken", "skeleton.json",
             lambda: self.edit("skeleton.json", lambda d: d[:-10]), "JSON"),
            ("slot on an unknown bone", "skeleton.json",
             lambda: self.edit_json(lambda doc: doc["slots"][0].update(bone="nobody")), "bone"),
            ("attachment without region", "skeleton.json", lambda: self.edit_json(drop_region),
             "region"),
            ("no looping animation", "skeleton.json",
             lambda: self.edit_json(lambda doc: doc["animations"].update(
                 idle=doc["animations"].pop("animation"))), "animation"),
            ("atlas page missing", "skeleton.atlas", lambda: os.remove(self.path("skeleton.png")),
             "page"),
            ("atlas region off the page", "skeleton.atlas",
             lambda: self.edit("skeleton.atlas", lambda d: d.replace(b"xy: 2, ", b"xy: 900, ", 1)),
             "outside"),
        ]
        for label, name, damage, words in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                damage()
                problems = [p for p in check_assets.check_folder(self.dir, NAMES)
                            if p.startswith(name + ":")]
                self.assertTrue(problems, f"{label}: nothing reported for {name}")
                self.assertIn(words, problems[0])


class PictureCheckTest(unittest.TestCase):
    """The picture checks see a shape cut at its canvas edge, and a cover that hides the colour."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qpic")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def save(self, name, w, h, shapes):
        """shapes: [(x, y, w, h, (r, g, b, a))] rectangles drawn on a clear canvas."""
        surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        ctx = cairo.Context(surf)
        for x, y, rw, rh, rgba in shapes:
            ctx.set_source_rgba(*rgba)
            ctx.rectangle(x, y, rw, rh)
            ctx.fill()
        surf.write_to_png(os.path.join(self.dir, name + ".png"))

    def test_shapes_touching_an_edge_are_reported_by_side(self):
        cases = [
            ("inside", (10, 10, 20, 20), []),
            ("one pixel short of the edge", (1, 1, 38, 38), []),
            ("faint fringe on the edge", (0, 10, 5, 5, (1, 0, 0, 0.1)), []),
            ("cut at the top", (10, 0, 20, 10), ["top"]),
            ("cut at the bottom and right", (20, 20, 20, 20), ["bottom", "right"]),
            ("cut at the left", (0, 15, 8, 8), ["left"]),
        ]
        for label, rect, sides in cases:
            with self.subTest(label):
                colour = rect[4] if len(rect) > 4 else (1, 0, 0, 1)
                self.save("p", 40, 40, [rect[:4] + (colour,)])
                found = check_pictures.touched_edges(check_pictures.load(self.dir, "p"))
                self.assertEqual(sorted(found), sorted(sides))

    def test_screen_fills_are_excepted_and_the_rest_reported(self):
        self.save("ms_bg", 40, 40, [(0, 0, 40, 40, (0, 0, 1, 1))])
        self.save("V1_bg_water3", 40, 40, [(0, 0, 40, 40, (0, 0, 1, 1))])
        self.save("ms_cloud1", 40, 40, [(0, 0, 40, 40, (1, 1, 1, 1))])
        problems = check_pictures.check_edges(self.dir, ["ms_bg", "V1_bg_water3", "ms_cloud1"])
        self.assertEqual(len(problems), 1)
        self.assertTrue(problems[0].startswith("ms_cloud1.png"))

    def test_frozen_candy_must_show_the_poured_colour_through_its_cover(self):
        orange, pale = (0.92, 0.57, 0.27, 1), (0.87, 0.96, 1.0)
        for label, cover_alpha, ok in (("clear cover", 0.08, True), ("milky cover", 0.56, False)):
            with self.subTest(label):
                for shape in (1, 2, 3):
                    self.save(f"V1_S_{shape}_2", 40, 60, [(5, 5, 30, 40, orange)])
                    self.save(f"V1_S_{shape}_3", 40, 60, [(5, 5, 30, 40, orange)])
                    self.save(f"V1_S_{shape}_1", 40, 60, [(4, 4, 32, 42, pale + (cover_alpha,))])
                self.assertEqual(check_pictures.check_frozen(self.dir) == [], ok)


if __name__ == "__main__":
    unittest.main()
