#!/usr/bin/python3
"""Mock-ups of the game's scenes built from the drawn pictures, for reviewing sizes and looks.

    /usr/bin/python3 tools/art/scenes.py --pictures DIR --out DIR [--scale 0.5]

Each mock-up places pictures at the design positions the scenes use (768 x 1024, origin at the
bottom left); a child given in its parent's coordinates is converted here by hand. These are
review aids only, not what the game draws frame by frame.
"""
import argparse
import math
import os

import cairo

BG = [("V1_bg_back", 384, 512), ("V1_bg_water1", 384, 512), ("v1_bird_anim1", 252, 900),
      ("v1_bird_anim2", 520, 860), ("V1_bg", 384, 512), ("btn_level", 80, 850), ("btn_next", 700, 850)]

# (picture, x, y, scale, rotation in degrees clockwise, vertical flip, anchor y)
SCENES = {
    "menu": [("ms_bg", 384, 512)] + [("ms_cloud%d" % i, x, y) for i, (x, y) in enumerate(
        [(387, 930), (59, 796), (686, 774), (523, 799), (637, 941), (109, 957)], 1)]
    + [("ms_front", 384, 512), ("ms_title", 369, 529), ("ms_light", 367, 172), ("ms_play", 367, 172),
       ("ms_sound", 700, 63)],
    "popup": [("ms_bg", 384, 512), ("blackbg", 384, 512), ("blur_txt", 384, 500), ("blur_yes", 200, 350),
              ("blur_no", 500, 350)],
    "cutting": BG + [("V1_Wood", 384, 300)] + [("V1_Carrot_%d" % i, 384, 370) for i in range(1, 10)]
    + [("V1_Dot_Line", x, 370) for x in (526, 493, 460, 424, 385, 340, 287, 217)]
    + [("V1_Knife", 670, 200, 1, 0, False, 0.3), ("hand", 560, 280, 1, 0, False, 0.9)],
    "boiling": BG + [("V1_CBS", 300, 300), ("V1_CBB", 300, 300)]
    + [("V1_CBC", 300 - 210 + x, 300 - 130 + y) for x, y in ((162, 81), (235, 80), (282, 101), (210, 86),
                                                             (130, 99), (105, 120), (197, 116), (279, 124))]
    + [("V1_CBW3", 300, 300), ("V1_CBF", 300, 300), ("V1_W_Stove", 100, 250), ("V1_Ketli_1", 290, 410),
       ("v1_ketli_water3", 290, 410), ("V1_Ketli_0", 290, 410), ("Jug_Shadow", 600, 410), ("Water_1", 600, 410),
       ("Jug_0", 600, 410), ("Jug_1", 600, 410)],
    "blending": BG + [("V1_CLS", 384, 320), ("V1_CLB", 384, 320), ("V1_CLC", 384, 320), ("V1_CLO", 384, 320),
                      ("V1_CLU", 384, 320), ("V1_CLF", 384, 320), ("V1_P_O_1", 196, 675), ("V1_SS", 399, 661),
                      ("V1_SB", 399, 661), ("V1_SC", 399, 661), ("V1_SF", 399, 661), ("V1_P_O_3", 629, 667),
                      ("V1_U_O_4", 440, 500), ("V1_U_O_41", 440, 500)],
    "shapes": BG + [(p % n, x, y) for n, x, y in ((1, 134, 517), (2, 384, 488), (3, 632, 518))
                    for p in ("V1_Sh_%d", "V1_S_%d_0", "V1_S_%d_1")] + [("SelectText", 384, 170)],
    "freezer": BG + [("F_Shadow", 384, 330), ("Fridge", 384, 330), ("V1_S_2_0", 384, 330 - 310 + 340, 0.4),
                     ("V1_S_2_3", 384, 330 - 310 + 340, 0.4), ("V1_S_2_1", 384, 330 - 310 + 340, 0.4),
                     ("F_Door_Close", 384, 330), ("F_Btn_On", 384 - 280 + 470, 330 - 310 + 528),
                     ("Loadindbar_1", 384, 670), ("Loadindbar_2", 384, 670)],
    "chocolate": BG + [("Stove", 384, 300), ("C_round_btn", 384 - 227 + 378, 300 - 173 + 53),
                       ("C_red_off", 384 - 227 + 344, 300 - 173 + 52), ("C_green_on", 384 - 227 + 410, 300 - 173 + 52),
                       ("C_BB", 384, 370), ("new_pan_mixter1_7", 384 - 190 + 188, 370 - 95 + 89), ("C_BF", 384, 370),
                       ("Choco_Plate", 170, 650), ("C_P_1", 170, 650), ("Choco_Plate", 390, 655), ("C_P_2", 390, 655),
                       ("Choco_Plate", 610, 650), ("C_P_3", 610, 650), ("C_next", 60, 740),
                       ("C_next", 708, 740, -1)],
    "decoration-1": BG + [("V1_S_3_0", 384, 530), ("V1_S_3_3", 384, 530), ("V1_C_3_4", 384, 530),
                          ("D_U_1_1", 384, 600), ("D_U_2_1", 330, 520), ("D_U_3_8", 430, 470), ("D_Panel", 384, 61),
                          ("D_Btn_1", 115, 183), ("D_Btn_2", 384, 183), ("D_Btn_3", 653, 183)]
    + [("D_P_1_%d" % i, 59 + 55 + 110 * (i - 1), 13 + 45) for i in range(1, 6)],
    "decoration-2": BG + [("V2_Candy_3", 384, 450, 1, 0, False, 0.3), ("V2_Set_Fruit_2", 375, 606, 1, 0, True),
                          ("V2_C_4", 384, 450, 1, 0, False, 0.3), ("D_U_1_1", 384, 700), ("D_Panel", 384, 61)],
    "decoration-3": BG + [("V3_Stick_4", 384, 530, 1, 180), ("V3_Candy_1", 384, 530), ("V3_C_2", 384, 530),
                          ("D_U_3_3", 384, 700), ("D_Panel", 384, 61)],
    "decoration-4": BG + [("V4_CS", 384, 400), ("V4_CB", 384, 400), ("D_U_4_3", 384, 400), ("V4_Cream_1", 384, 400),
                          ("V4_Cup_5", 384, 400), ("D_U_1_2", 384, 520), ("D_Panel", 384, 61),
                          ("D_Btn_4", 653, 183)],
    "juice-cup": BG + [("V2_CB", 384, 400), ("V2_FC_3", 384, 400), ("V2_Set_Fruit_2", 244 + 130, 160 + 235),
                       ("V2_CF", 384, 400), ("V2_CT", 244 + 140, 160 + 470), ("V1_CBS", 150, 350, 0.7),
                       ("V1_CBB", 150, 350, 0.7), ("V1_CBF", 150, 350, 0.7), ("V2_Panal_Cap", 630, 280)],
    "fruit-cutting": BG + [("V1_Wood", 384, 300)] + [("V2_U_F_4_%d" % k, 490, 340) for k in (3, 2, 1)]
    + [("V2_U_F_4_%d" % k, 250, 370) for k in (3, 2, 1)] + [("V1_Dot_Line", x, 350) for x in (506, 437)]
    + [("V1_Dot_Line", x, 370) for x in (261, 192)],
    "apple": BG + [("V1_Wood", 384, 300), ("F_Apple_1", 384, 440), ("F_Apple_2", 384, 440)]
    + [("V3_Apple_%d" % k, 384, 440) for k in (2, 3, 4, 5)] + [("Razor_Panel", 370, 685)],
    "blender": BG + [("V3_Mixer", 250, 300), ("mix_button", 250 - 150 + 142, 300 - 150 + 130), ("V3_JB", 277, 553),
                     ("V3_J_Ani_3_2", 277, 553), ("V3_JF", 277, 553), ("V3_MT_Use", 277, 553 - 150 + 250),
                     ("V1_CBB", 200, 680, 0.6), ("V1_CBF", 200, 680, 0.6), ("V3_Ice_BB", 530, 670),
                     ("V3_Ice_BC", 530, 670), ("V3_Ice_BF", 530, 670)],
    "mould-filling": BG + [("V3_CB", 400, 400), ("V3_Stick_4", 400, 400), ("V3_AC", 400, 400), ("V3_CF", 400, 400),
                           ("V3_BB", 400, 695, 0.6), ("V3_C_Ani_5", 400, 695, 0.6), ("V3_BF", 400, 695, 0.6),
                           ("V3_JB", 650, 690, 0.6), ("V3_J_Ani_6_4", 650, 690, 0.6), ("V3_JF", 650, 690, 0.6),
                           ("V3_JB", 170, 690, 0.6), ("V3_J_Ani_1_4", 170, 690, 0.6), ("V3_JF", 170, 690, 0.6)],
    "cream-machine": BG + [("V4_M_2_1", 384, 710), ("V4_M_Off", 384, 710 - 170 + 75), ("V4_CS", 384, 350 - 150 + 20),
                           ("V4_CB", 384, 350), ("V4_Cream_2", 384, 350), ("V4_Cup_3", 384, 350)],
    "eating": BG + [("V1_S_1_0", 384, 530), ("V1_S_1_3", 384, 530), ("V1_C_1_2", 384, 530), ("D_U_1_1", 384, 640),
                    ("tap", 384, 150), ("btn_cam", 168, 850), ("btn_home", 700, 850)],
}


def render(pictures, out, name, items, scale):
    W, H = 768, 1024
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(W * scale), int(H * scale))
    ctx = cairo.Context(surf)
    ctx.scale(scale, scale)
    for it in items:
        pic, x, y = it[:3]
        sc = it[3] if len(it) > 3 else 1.0
        rot = it[4] if len(it) > 4 else 0
        flip = it[5] if len(it) > 5 else False
        ay = it[6] if len(it) > 6 else 0.5
        img = cairo.ImageSurface.create_from_png(os.path.join(pictures, pic + ".png"))
        w, h = img.get_width(), img.get_height()
        ctx.save()
        ctx.translate(x, H - y)
        ctx.rotate(math.radians(rot))
        ctx.scale(sc, sc * (-1 if flip else 1))
        ctx.set_source_surface(img, -w / 2, -h * (1 - ay))
        ctx.paint()
        ctx.restore()
    surf.write_to_png(os.path.join(out, "scene-%s.png" % name))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pictures", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scale", type=float, default=0.5)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    for name, items in SCENES.items():
        render(a.pictures, a.out, name, items, a.scale)


if __name__ == "__main__":
    main()
