#!/usr/bin/python3
"""Checks of the generated pictures: run with  /usr/bin/python3 -m unittest tools.art.test_pictures
(from the repository root) or  /usr/bin/python3 tools/art/test_pictures.py."""
import hashlib
import os
import sys
import tempfile
import unittest

import cairo

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from tools.art import catalog  # noqa: E402

OUT = tempfile.mkdtemp(prefix="quillamon-art-test-")


def pic(name):
    path = os.path.join(OUT, name + ".png")
    if not os.path.exists(path):
        catalog.render(name, OUT)
    return cairo.ImageSurface.create_from_png(path)


def size(name):
    s = pic(name)
    return s.get_width(), s.get_height()


def alpha_at(surf, x, y):
    surf.flush()
    stride = surf.get_stride()
    data = surf.get_data()
    return data[y * stride + x * 4 + 3]  # ARGB32 little-endian: alpha is the 4th byte


class ManifestTest(unittest.TestCase):
    def test_sections_drawn_elsewhere_are_skipped(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# menu\nms_bg.png\nBG.mp3\nscreenshot%d.png\n\n"
                    "# particle textures (drawn by tools/particles.py)\nparticle_dot.png\n"
                    "# loading screen skeleton page\nskeleton.png\n# eating\ntap.png\nms_bg.png\n")
        try:
            self.assertEqual(catalog.manifest_pictures(f.name), ["ms_bg", "tap"])
        finally:
            os.unlink(f.name)

    def test_every_manifest_picture_renders_with_a_specific_drawer(self):
        if not os.path.exists(catalog.MANIFEST_PATH):
            self.skipTest("no manifest yet")
        names = catalog.manifest_pictures(catalog.MANIFEST_PATH)
        self.assertGreater(len(names), 100)
        generic = [n for n in names if not catalog.resolve(n)[3]]
        self.assertEqual(generic, [], "pictures without a drawing of their own")

    def test_no_table_row_is_hidden_by_an_earlier_one(self):
        import itertools
        import re

        for rx, pattern, _d, _s, _p, ranges, keys in catalog._load_table():
            for combo in itertools.product(*[ranges.get(k, [1]) for k in keys]):
                name = pattern
                for k, v in zip(keys, combo):
                    name = name.replace("{%s}" % k, str(v), 1)
                self.assertEqual(catalog.resolve(name)[4], pattern, name)

    def test_unknown_name_still_gets_an_on_style_picture(self):
        name, specific = catalog.render("Mystery_Btn_7", OUT)
        self.assertFalse(specific)
        self.assertEqual(size("Mystery_Btn_7"), (110, 110))


class DeterminismTest(unittest.TestCase):
    def test_same_bytes_every_time(self):
        for name in ("V1_bg", "ls_bg", "V1_Carrot_9", "D_U_3_8", "new_pan_mixter4_7"):
            digests = set()
            for _ in range(2):
                d = tempfile.mkdtemp(prefix="quillamon-art-det-")
                catalog.render(name, d)
                with open(os.path.join(d, name + ".png"), "rb") as f:
                    digests.add(hashlib.sha256(f.read()).hexdigest())
            self.assertEqual(len(digests), 1, name)


class TransparencyTest(unittest.TestCase):
    # pictures that are touch-tested pixel by pixel, or stuck onto the candy
    PIXEL_EXACT = (["V1_S_%d_3" % s for s in (1, 2, 3)] + ["V1_C_%d_%d" % (s, c) for s in (1, 2, 3) for c in (1, 6)]
                   + ["V2_Candy_%d" % i for i in range(1, 9)] + ["V2_C_1", "V3_Candy_1", "V3_Candy_6", "V3_C_3"]
                   + ["V4_Cream_%d" % i for i in range(1, 7)] + ["D_U_1_1", "D_U_2_8", "D_U_3_4", "D_U_4_6"])

    def test_corners_are_fully_transparent(self):
        for name in self.PIXEL_EXACT:
            s = pic(name)
            w, h = s.get_width(), s.get_height()
            for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                self.assertEqual(alpha_at(s, x, y), 0, "%s corner (%d, %d)" % (name, x, y))

    def test_candy_is_opaque_in_its_middle(self):
        for name in ("V1_S_1_3", "V2_Candy_3", "V3_Candy_2", "V4_Cream_4"):
            s = pic(name)
            self.assertEqual(alpha_at(s, s.get_width() // 2, s.get_height() // 3), 255, name)

    def test_backgrounds_fill_the_screen(self):
        for name in ("V1_bg_back", "ms_bg", "ls_bg"):
            s = pic(name)
            self.assertIn(s.get_height(), (1024,))
            for x, y in ((0, 0), (s.get_width() - 1, s.get_height() - 1), (s.get_width() // 2, 500)):
                self.assertEqual(alpha_at(s, x, y), 255, name)
        self.assertEqual(size("ls_bg"), (768 + 1087 + 1, 1024))

    def test_kitchen_window_lets_the_sky_and_birds_through(self):
        front = pic("V1_bg")
        for x, y in ((274, 1024 - 992), (480, 1024 - 813), (384, 1024 - 760)):
            self.assertEqual(alpha_at(front, x, y), 0, (x, y))
        self.assertEqual(alpha_at(front, 384, 1024 - 300), 255)


class SharedCanvasTest(unittest.TestCase):
    """Layers placed at their parent's centre, and the frames of one animation, share a size."""

    GROUPS = [
        ["V1_CBS", "V1_CBB", "V1_CBF", "V1_CBW"] + ["V1_CBW%d" % i for i in range(1, 10)],
        ["Jug_Shadow", "Jug_0", "Jug_1"] + ["Water_%d" % i for i in range(1, 6)],
        ["V1_Ketli_1", "V1_Ketli_0", "v1_ketli_water1", "v1_ketli_water2", "v1_ketli_water3"],
        ["V1_CLS", "V1_CLB", "V1_CLC", "V1_CLO", "V1_CLU", "V1_CLF", "V1_CF_Ani_1", "V1_CF_Ani_2", "V1_CF_Ani_3"],
        ["V1_U_O_4", "V1_U_O_41", "V1_Mixer_Ani_1", "V1_Mixer_Ani_2"],
        ["V1_SS", "V1_SB", "V1_SC", "V1_SF"],
        ["V1_Net", "V1_Crush"],
        ["V1_S_2_%d" % k for k in range(4)] + ["V1_Sh_2", "V1_Shape_2_0", "V1_Shape_2_1", "V1_C_2_5"],
        ["V1_Carrot_%d" % i for i in range(1, 10)],
        ["V1_bg_back", "V1_bg_water1", "V1_bg_water3", "V1_bg_water4", "V1_bg"],
        ["v1_bird_anim1", "v1_bird_anim2", "v1_bird_anim3"],
        ["V2_FC_1", "V2_FC_8", "V2_CB", "V2_CF"],
        ["V2_Candy_5", "V2_C_2", "V2_Stick"],
        ["V2_U_F_3_1", "V2_U_F_3_2", "V2_U_F_3_3"],
        ["F_Apple_1", "F_Apple_2"] + ["V3_Apple_%d" % i for i in range(1, 6)],
        ["V3_CA_0", "V3_CA_1", "V3_CA_2"],
        ["V3_CB", "V3_CF", "V3_AC", "V3_MC", "V3_FC_4", "V3_Stick_3", "V3_Candy_4", "V3_C_5"],
        ["V3_JB", "V3_JF", "V3_J_Ani_2_1", "V3_J_Ani_2_4", "V3_J_Ani_6_1", "V4_Use_Obj_1", "V4_Use_Obj_3"],
        ["V3_Ice_BB", "V3_Ice_BC", "V3_Ice_BF"],
        ["V3_BB", "V3_BF", "V3_Use_Obj_1", "V3_Use_Obj_21", "v3_bowl_milk1", "v3_bowl_milk4", "V3_C_Ani_1",
         "V3_C_Ani_5"],
        ["V4_Cup_1", "V4_CB", "V4_Cream_1"],
        ["Fridge", "F_Shadow", "F_Door_Open", "F_Door_Close"],
        ["F_Btn_Off", "F_Btn_On"],
        ["C_BB", "C_BF"],
        ["new_pan_mixter3_%d" % i for i in range(1, 10)],
        ["C_Spoon", "C_Spoon_1"],
        ["Clock_0", "Clock_1"],
        ["V4_M_3_0", "V4_M_3_1"],
        ["V4_M_Off", "V4_M_On"],
        ["Loadindbar_1", "Loadindbar_2"],
        ["ms_sound", "ms_mute"],
        ["V1_P_O_3", "V1_U_O_3"],
    ]

    def test_groups_share_one_size(self):
        for group in self.GROUPS:
            sizes = {n: size(n) for n in group}
            self.assertEqual(len(set(sizes.values())), 1, sizes)


class PlacementTest(unittest.TestCase):
    """Children placed at given points of their parent lie inside the parent's picture."""

    def inside(self, parent, x, y, margin=0):
        w, h = size(parent)
        self.assertTrue(margin <= x <= w - margin and margin <= y <= h - margin, (parent, x, y, w, h))

    def test_children_lie_inside_their_parents(self):
        self.inside("V1_Ketli_1", 205, 325)                        # kettle lid hinge
        self.inside("Jug_Shadow", 236, 293)                        # jug's stream
        self.inside("Stove", 378, 53)                              # chocolate knob
        self.inside("Stove", 344, 52)
        self.inside("Stove", 410, 52)
        self.inside("C_BB", 188, 89)                               # chocolate in the pan
        self.inside("Fridge", 470, 528)                            # freeze button
        self.inside("Fridge", 278, 340)                            # freezing particles
        self.inside("V3_Mixer", 142, 130)                          # blender knob
        self.inside("V3_JF", 120, 250)                             # lid on the jar
        self.inside("V2_FC_1", 140, 470)                           # cup lid
        self.inside("V2_FC_1", 130, 235)                           # fruit in the cup
        self.inside("V2_Candy_1", 150, 327)                        # fruit in the candy
        self.inside("V2_Plate", 107, 86)
        for n, (x, y) in {1: (239, 491), 2: (259, 583), 3: (251, 522), 4: (262, 583)}.items():
            self.inside("LevelButton_%d" % n, x, y)
        w, _ = size("V4_M_1_1")
        self.inside("V4_M_1_1", w / 2, 75)

    def test_exit_popup_panel_holds_its_buttons(self):
        # the panel at design (384, 500), yes at (200, 350), no at (500, 350); the panel is
        # opaque a little beyond every corner of each button
        panel = pic("blur_txt")
        pw, ph = size("blur_txt")
        for button, (x, y) in (("blur_yes", (200, 350)), ("blur_no", (500, 350))):
            bw, bh = size(button)
            for sx in (-1, 1):
                for sy in (-1, 1):
                    px = int(x + sx * (bw / 2 + 8) - 384 + pw / 2)
                    py = int((500 - y) - sy * (bh / 2 + 8) + ph / 2)
                    self.assertTrue(0 <= px < pw and 0 <= py < ph, (button, px, py))
                    self.assertEqual(alpha_at(panel, px, py), 255, (button, px, py))

    def test_hint_taps_land_on_their_target(self):
        # the chocolate scene taps a hint at (535, 180) on the stove's knob (378, 53 inside the
        # stove, which stands at (384, 300))
        w, h = size("Stove")
        knob = (384 - w / 2 + 378, 300 - h / 2 + 53)
        kw, kh = size("C_round_btn")
        self.assertLessEqual(abs(knob[0] - 535), kw / 2)
        self.assertLessEqual(abs(knob[1] - 180), kh / 2)

    def test_bowl_pieces_lie_inside_the_bowl_opening(self):
        w, h = size("V1_CBB")
        for x, y in ((162, 81), (95, 131), (296, 159), (331, 141), (97, 136), (104, 149)):
            self.assertTrue(60 < x < w - 60 and 60 < y < h - 60, (x, y))

    def test_cut_lines_cross_the_carrot(self):
        # every cut line x (design) must lie on the carrot drawn at design x 384
        from tools.art.drawers.kitchen import CARROT_CUTS

        w, _ = size("V1_Carrot_1")
        for design_x, canvas_x in zip((526, 493, 460, 424, 385, 340, 287, 217), CARROT_CUTS):
            self.assertEqual(design_x - 384 + w / 2, canvas_x)
        # and each slice holds some of the carrot
        for i in range(1, 10):
            s = pic("V1_Carrot_%d" % i)
            s.flush()
            data = bytes(s.get_data())
            self.assertTrue(any(data[k] for k in range(3, len(data), 4)), "slice %d empty" % i)


if __name__ == "__main__":
    unittest.main()
