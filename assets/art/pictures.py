"""Picture table: every picture the game loads -> drawer, size (design pixels), parameters.

Rows are (pattern, drawer, (width, height), params, ranges).
- pattern: picture name without ".png"; {name} matches a whole number that is passed to the
  drawer as the integer parameter `name`.
- ranges: the values of each {name} the game asks for (used when no manifest is given, and by
  the contact sheet).
The first row whose pattern matches a name wins, so specific rows come before general ones.

Sizes follow where the game puts things: children placed at a parent's centre share the
parent's canvas; positions inside a parent are inside its picture.
"""

SCREEN = (768, 1024)

PICTURES = [
    # ---------------------------------------------------------------- common step background
    ("V1_bg_back", "kitchen_back", SCREEN, {}, {}),
    ("V1_bg_water{frame}", "kitchen_water", SCREEN, {}, {"frame": [1, 3, 4]}),
    ("V1_bg", "kitchen_front", SCREEN, {}, {}),
    ("v1_bird_anim{frame}", "bird", (64, 48), {}, {"frame": [1, 2, 3]}),
    # ---------------------------------------------------------------- menus
    ("ms_bg", "menu_bg", SCREEN, {}, {}),
    ("ms_front", "menu_front", SCREEN, {}, {}),
    ("ms_cloud{n}", "menu_cloud", (190, 100), {}, {"n": [1, 2, 3, 4, 5, 6]}),
    ("ms_title", "title", (600, 440), {}, {}),
    ("ms_play", "round_button", (210, 210), {"icon": "play", "colour": "button_green"}, {}),
    ("ms_light", "light_rays", (380, 380), {}, {}),
    ("ms_sound", "round_button", (110, 110), {"icon": "sound", "colour": "button_blue"}, {}),
    ("ms_mute", "round_button", (110, 110), {"icon": "mute", "colour": "grey_dark"}, {}),
    ("ms_more", "round_button", (110, 110), {"icon": "more", "colour": "button_purple"}, {}),
    ("ls_bg", "level_bg", (1856, 1024), {}, {}),
    ("ls_tree_{n}", "lolly_tree", (260, 380), {}, {"n": [1, 2, 3]}),
    ("LevelButton_{n}", "level_button", (500, 640), {}, {"n": [1, 2, 3, 4]}),
    ("Name_{n}", "ribbon_stars", (240, 110), {"colour": "red"}, {"n": [1, 2, 3, 4]}),
    ("blackbg", "dim", SCREEN, {"alpha": 0.55}, {}),
    # large enough to hold the yes and no buttons (150 below its centre, 184 to either side)
    ("blur_txt", "question_panel", (640, 520), {}, {}),
    ("blur_yes", "pill_button", (190, 130), {"icon": "yes", "colour": "button_green"}, {}),
    ("blur_no", "pill_button", (190, 130), {"icon": "no", "colour": "button_red"}, {}),
    # ---------------------------------------------------------------- setting panel and shared
    ("btn_more", "round_button", (110, 110), {"icon": "more", "colour": "button_purple"}, {}),
    ("btn_level", "round_button", (110, 110), {"icon": "level", "colour": "button_orange"}, {}),
    ("btn_next", "round_button", (110, 110), {"icon": "next", "colour": "button_green"}, {}),
    ("btn_home", "round_button", (110, 110), {"icon": "home", "colour": "button_orange"}, {}),
    ("btn_cam", "round_button", (110, 110), {"icon": "camera", "colour": "button_blue"}, {}),
    ("btn_close", "round_button", (80, 80), {"icon": "close", "colour": "button_red"}, {}),
    ("SHARE", "pill_button", (180, 90), {"icon": "share", "colour": "button_green"}, {}),
    ("C_next", "arrow_button", (96, 100), {"colour": "button_orange"}, {}),
    ("hand", "hand", (110, 140), {}, {}),
    ("tap", "tap_hint", (170, 170), {}, {}),
    ("CloseNormal", "probe", (40, 40), {}, {}),
    ("CloseNormal1", "bite_brush", (64, 64), {}, {}),
    ("blank", "veil", SCREEN, {"alpha": 0.3, "colour": "shadow"}, {}),
    ("frame", "photo_frame", SCREEN, {}, {}),
    ("flash", "flash", SCREEN, {}, {}),
    ("SelectText", "choose_prompt", (420, 120), {}, {}),
    # ---------------------------------------------------------------- level one: cutting
    ("V1_Wood", "board", (560, 320), {}, {}),
    ("V1_Knife", "knife", (160, 300), {}, {}),
    ("V1_Dot_Line", "dot_line", (24, 220), {"vertical": True}, {}),
    ("V1_Carrot_{n}", "carrot_slice", (520, 200), {}, {"n": list(range(1, 10))}),
    ("V1_CBC", "carrot_piece", (48, 36), {}, {}),
    ("V1_CBS", "bowl", (420, 260), {"part": "shadow"}, {}),
    ("V1_CBB", "bowl", (420, 260), {"part": "back"}, {}),
    ("V1_CBF", "bowl", (420, 260), {"part": "front"}, {}),
    ("V1_CBW{frame}", "bowl", (420, 260), {"part": "water"}, {"frame": list(range(1, 10))}),
    ("V1_CBW", "bowl", (420, 260), {"part": "water", "frame": 0}, {}),
    # ---------------------------------------------------------------- level one: boiling
    ("Jug_Shadow", "jug", (260, 320), {"part": "shadow"}, {}),
    ("Jug_0", "jug", (260, 320), {"part": "back"}, {}),
    ("Jug_1", "jug", (260, 320), {"part": "front"}, {}),
    ("Water_{n}", "jug", (260, 320), {"part": "water"}, {"n": [1, 2, 3, 4, 5]}),
    ("V1_Ketli_1", "kettle", (330, 370), {"part": "body"}, {}),
    ("V1_Ketli_0", "kettle", (330, 370), {"part": "inside"}, {}),
    ("V1_Ketli_2", "kettle_lid", (120, 64), {}, {}),
    ("v1_ketli_water{level}", "kettle", (330, 370), {"part": "water"}, {"level": [1, 2, 3]}),
    ("V1_W_Stove", "gas_stove", (520, 220), {}, {}),
    ("C_Spoon", "wooden_spoon", (140, 360), {}, {}),
    ("C_Spoon_1", "wooden_spoon", (140, 360), {"wet": True}, {}),
    ("Clock_0", "clock_body", (300, 320), {}, {}),
    ("Clock_1", "clock_face", (300, 320), {}, {}),
    ("Clock_2", "clock_hand", (30, 130), {}, {}),
    # ---------------------------------------------------------------- level one: blending
    ("V1_Net", "strainer", (320, 170), {"part": "net"}, {}),
    ("V1_Crush", "strainer", (320, 170), {"part": "crush"}, {}),
    ("V1_CLS", "blender_jar", (300, 380), {"part": "shadow"}, {}),
    ("V1_CLB", "blender_jar", (300, 380), {"part": "back"}, {}),
    ("V1_CLC", "blender_jar", (300, 380), {"part": "carrot"}, {}),
    ("V1_CLO", "blender_jar", (300, 380), {"part": "first"}, {}),
    ("V1_CLU", "blender_jar", (300, 380), {"part": "sugar"}, {}),
    ("V1_CLF", "blender_jar", (300, 380), {"part": "front"}, {}),
    ("V1_CF_Ani_{frame}", "blender_jar", (300, 380), {"part": "mix"}, {"frame": [1, 2, 3]}),
    ("V1_U_O_41", "hand_mixer", (260, 420), {"part": "beaters"}, {}),
    ("V1_Mixer_Ani_{frame}", "hand_mixer", (260, 420), {"part": "beaters"}, {"frame": [1, 2]}),
    ("V1_U_O_4", "hand_mixer", (260, 420), {"part": "body"}, {}),
    ("V1_P_O_4", "hand_mixer", (160, 260), {"part": "rest"}, {}),
    ("V1_P_O_1", "bottle", (120, 190), {"liquid": "orange", "cap": "button_green"}, {}),
    ("V1_U_O_1", "bottle", (150, 230), {"liquid": "orange", "cap": "button_green"}, {}),
    ("V1_SS", "sugar_bowl", (200, 190), {}, {}),
    ("V1_SB", "sugar_spoon", (200, 190), {"part": "back"}, {}),
    ("V1_SC", "sugar_spoon", (200, 190), {"part": "sugar"}, {}),
    ("V1_SF", "sugar_spoon", (200, 190), {"part": "front"}, {}),
    ("V1_P_O_3", "lemon", (150, 130), {}, {}),
    ("V1_U_O_3", "lemon", (150, 130), {"squeezed": True}, {}),
    ("v1_lemon_drop3", "lemon_drop", (34, 46), {}, {}),
    ("v1_lemon_drop{frame}", "lemon_squirt", (140, 140), {}, {"frame": [1, 2]}),
    # ---------------------------------------------------------------- level one: moulds
    ("V1_S_{shape}_0", "l1_piece", (240, 500), {"part": "stick"}, {"shape": [1, 2, 3]}),
    ("V1_S_{shape}_1", "l1_piece", (240, 500), {"part": "cover"}, {"shape": [1, 2, 3]}),
    ("V1_S_{shape}_2", "l1_piece", (240, 500), {"part": "liquid"}, {"shape": [1, 2, 3]}),
    ("V1_S_{shape}_3", "l1_piece", (240, 500), {"part": "frozen"}, {"shape": [1, 2, 3]}),
    ("V1_Sh_{shape}", "l1_piece", (240, 500), {"part": "shadow"}, {"shape": [1, 2, 3]}),
    ("V1_Shape_{shape}_0", "l1_piece", (240, 500), {"part": "back"}, {"shape": [1, 2, 3]}),
    ("V1_Shape_{shape}_1", "l1_piece", (240, 500), {"part": "shell"}, {"shape": [1, 2, 3]}),
    ("V1_Shape_Shadow", "l1_piece", (240, 500), {"part": "shadow", "shape": 1}, {}),
    ("V1_C_{shape}_{choco}", "l1_piece", (240, 500), {"part": "coat"},
     {"shape": [1, 2, 3], "choco": [1, 2, 3, 4, 5, 6]}),
    # ---------------------------------------------------------------- freezer
    ("Fridge", "fridge", (560, 620), {"part": "body"}, {}),
    ("F_Shadow", "fridge", (560, 620), {"part": "shadow"}, {}),
    ("F_Door_Open", "fridge", (560, 620), {"part": "door_shut"}, {}),
    ("F_Door_Close", "fridge", (560, 620), {"part": "door_open"}, {}),
    ("F_Btn_Off", "fridge", (90, 90), {"part": "button", "on": False}, {}),
    ("F_Btn_On", "fridge", (90, 90), {"part": "button", "on": True}, {}),
    ("Loadindbar_1", "progress_frame", (420, 64), {}, {}),
    ("Loadindbar_2", "progress_fill", (420, 64), {}, {}),
    # ---------------------------------------------------------------- chocolate
    ("Stove", "choc_stove", (454, 346), {}, {}),
    ("C_round_btn", "knob", (56, 56), {}, {}),
    ("C_red_off", "lamp", (32, 32), {"colour": "red", "on": False}, {}),
    ("C_green_off", "lamp", (32, 32), {"colour": "green", "on": False}, {}),
    ("C_green_on", "lamp", (32, 32), {"colour": "green", "on": True}, {}),
    ("C_BB", "pan", (380, 190), {"part": "back"}, {}),
    ("C_BF", "pan", (380, 190), {"part": "front"}, {}),
    ("new_pan_mixter{choco}_{frame}", "pan_content", (280, 110), {},
     {"choco": [1, 2, 3, 4, 5, 6], "frame": list(range(1, 10))}),
    ("C_P_{n}", "decoration_choco", (150, 110), {}, {"n": [1, 2, 3, 4, 5, 6]}),
    ("Choco_Plate", "plate", (190, 120), {}, {}),
    # ---------------------------------------------------------------- level two
    ("V2_FB_{n}", "fruit_bottle", (104, 250), {}, {"n": list(range(1, 9))}),
    ("V2_CB", "cup2", (280, 480), {"part": "back"}, {}),
    ("V2_CF", "cup2", (280, 480), {"part": "front"}, {}),
    ("V2_FC_{flavour}", "cup2", (280, 480), {"part": "juice"}, {"flavour": list(range(1, 9))}),
    ("V2_CT", "cup2_lid", (200, 160), {}, {}),
    ("V2_Panal_Cap", "cup2_lid", (200, 160), {}, {}),
    ("V2_Set_Fruit_{fruit}", "fruit_set", (200, 330), {}, {"fruit": list(range(1, 7))}),
    ("V2_Candy_{flavour}", "l2_candy", (318, 570), {"part": "candy"}, {"flavour": list(range(1, 9))}),
    ("V2_C_{choco}", "l2_candy", (318, 570), {"part": "coat"}, {"choco": list(range(1, 7))}),
    ("V2_Stick", "l2_candy", (318, 570), {"part": "stick"}, {}),
    ("V2_Plate", "plate", (220, 170), {}, {}),
    ("V2_Panal_Fruit_{n}", "panel_fruit", (150, 130), {}, {"n": list(range(1, 7))}),
    ("V2_U_F_{fruit}_{layer}", "fruit_half_layer", (240, 220), {},
     {"fruit": list(range(1, 7)), "layer": [1, 2, 3]}),
    ("V2_Use_Fruit_{fruit}", "fruit_piece", (56, 48), {}, {"fruit": list(range(1, 7))}),
    # ---------------------------------------------------------------- level three: apple
    ("F_Apple_1", "apple", (300, 300), {"part": "peeled"}, {}),
    ("F_Apple_2", "apple", (300, 300), {"part": "stem"}, {}),
    ("V3_Apple_{n}", "apple", (300, 300), {"part": "peel"}, {"n": [1, 2, 3, 4, 5]}),
    ("V3_CA_0", "apple_cut", (180, 260), {"part": "base"}, {}),
    ("V3_CA_1", "apple_cut", (180, 260), {"part": "lower"}, {}),
    ("V3_CA_2", "apple_cut", (180, 260), {"part": "upper"}, {}),
    # The knife's probe sits 100 left of and 60 below the finger: the mark's box reaches it when
    # the finger is on the mark (the hint's end), so the line lies in a taller clear canvas.
    ("V3_Dot", "dot_line", (180, 110), {"vertical": False, "width": 12}, {}),
    ("Razor_Panel", "peeler", (150, 170), {"on_panel": True}, {}),
    # Its box must reach the stroke target about 130 right of the finger (the hint's end).
    ("Razor_Use", "peeler", (300, 130), {"lying": True}, {}),
    # ---------------------------------------------------------------- level three: blender
    ("V3_Mixer", "blender_base", (300, 300), {}, {}),
    ("mix_button", "blender_knob", (64, 64), {}, {}),
    ("V3_M_Off", "blender_switch", (90, 56), {}, {}),
    ("V3_JB", "v3_jar", (240, 300), {"part": "back"}, {}),
    ("V3_JF", "v3_jar", (240, 300), {"part": "front"}, {}),
    ("V3_J_Ani_{fruit}_{frame}", "v3_jar", (240, 300), {"part": "juice"},
     {"fruit": list(range(1, 7)), "frame": [1, 2, 3, 4]}),
    ("V4_Use_Obj_{layer}", "v3_jar", (240, 300), {"part": "layer"}, {"layer": [1, 2, 3]}),
    ("V3_MT_Use", "jar_lid", (200, 70), {}, {}),
    ("V3_MT_Panal", "jar_lid", (200, 70), {}, {}),
    ("V3_Ice_BB", "ice_bowl", (230, 160), {"part": "back"}, {}),
    ("V3_Ice_BC", "ice_bowl", (230, 160), {"part": "heap"}, {}),
    ("V3_Ice_BF", "ice_bowl", (230, 160), {"part": "front"}, {}),
    ("Use_Ice", "ice_cube", (40, 40), {}, {}),
    # ---------------------------------------------------------------- level three: milk and cream
    ("V3_BB", "mixing_bowl", (420, 280), {"part": "back"}, {}),
    ("V3_BF", "mixing_bowl", (420, 280), {"part": "front"}, {}),
    ("v3_bowl_milk{frame}", "mixing_bowl", (420, 280), {"part": "milk"}, {"frame": [1, 2, 3, 4]}),
    ("V3_Use_Obj_21", "mixing_bowl", (420, 280), {"part": "cream_top"}, {}),
    ("V3_Use_Obj_1", "mixing_bowl", (420, 280), {"part": "milk", "frame": 4}, {}),
    ("V3_Use_Obj_2", "mixing_bowl", (420, 280), {"part": "cream_layer"}, {}),
    ("V3_Use_Obj_3", "mixing_bowl", (420, 280), {"part": "vanilla"}, {}),
    ("V3_C_Ani_{frame}", "mixing_bowl", (420, 280), {"part": "beaten"}, {"frame": [1, 2, 3, 4, 5]}),
    ("V3_Panal_11", "shelf_disc", (170, 200), {"colour": "button_blue"}, {}),
    ("V3_Panal_21", "shelf_disc", (170, 200), {"colour": "pink"}, {}),
    ("V3_Panal_31", "shelf_disc", (170, 200), {"colour": "yellow"}, {}),
    ("V3_Panal_1", "carton", (170, 200), {"colour": "button_blue", "liquid": "milk"}, {}),
    ("V3_Panal_2", "tub", (170, 200), {"colour": "pink", "content": "cream"}, {}),
    ("V3_Panal_3", "bottle", (170, 200), {"liquid": "wood_light", "cap": "choc"}, {}),
    ("V3_Use_1", "carton", (170, 200), {"colour": "button_blue", "liquid": "milk"}, {}),
    ("V3_Use_2", "tub", (170, 200), {"colour": "pink", "content": "cream"}, {}),
    ("V3_Use_3", "bottle", (170, 200), {"liquid": "wood_light", "cap": "choc"}, {}),
    # ---------------------------------------------------------------- level three: mould filling
    ("V3_CB", "mould3", (260, 600), {"part": "back"}, {}),
    ("V3_CF", "mould3", (260, 600), {"part": "front"}, {}),
    ("V3_AC", "mould3", (260, 600), {"part": "apple"}, {}),
    ("V3_MC", "mould3", (260, 600), {"part": "cream"}, {}),
    ("V3_FC_{fruit}", "mould3", (260, 600), {"part": "fruit"}, {"fruit": list(range(1, 7))}),
    ("V3_Stick_{n}", "stick", (260, 600), {}, {"n": list(range(1, 7))}),
    ("V3_Candy_{fruit}", "l3_candy", (260, 600), {"part": "candy"}, {"fruit": list(range(1, 7))}),
    ("V3_C_{choco}", "l3_candy", (260, 600), {"part": "coat"}, {"choco": list(range(1, 7))}),
    # ---------------------------------------------------------------- level four
    ("V4_Cup_{n}", "cup4", (260, 300), {"part": "cup"}, {"n": list(range(1, 9))}),
    ("V4_CB", "cup4", (260, 300), {"part": "back"}, {}),
    ("V4_CS", "cup4", (220, 50), {"part": "base"}, {}),
    ("V4_Cream_{flavour}", "cream4", (260, 300), {}, {"flavour": list(range(1, 7))}),
    ("V4_M_{flavour}_0", "cream_machine", (400, 340), {"made": False}, {"flavour": list(range(1, 7))}),
    ("V4_M_{flavour}_1", "cream_machine", (400, 340), {"made": True}, {"flavour": list(range(1, 7))}),
    ("V4_M_Off", "machine_button", (130, 70), {"on": False}, {}),
    ("V4_M_On", "machine_button", (130, 70), {"on": True}, {}),
    ("V4_Panal_11", "shelf_disc", (170, 200), {"colour": "button_blue"}, {}),
    ("V4_Panal_21", "shelf_disc", (170, 200), {"colour": "yellow"}, {}),
    ("V4_Panal_31", "shelf_disc", (170, 200), {"colour": "pink"}, {}),
    ("V4_Panal_1", "carton", (170, 200), {"colour": "button_blue", "liquid": "milk"}, {}),
    ("V4_Panal_2", "sugar_bowl", (170, 200), {}, {}),
    ("V4_Panal_3", "tub", (170, 200), {"colour": "pink", "content": "cream"}, {}),
    # ---------------------------------------------------------------- decoration
    ("D_Panel", "panel", (740, 126), {"colour": "cream", "border": "button_purple", "radius": 0.3}, {}),
    ("D_Btn_{n}", "category_tab", (150, 96), {}, {"n": [1, 2, 3, 4]}),
    ("D_P_4_{n}", "item_tile", (150, 86), {"cat": 4}, {"n": list(range(1, 7))}),
    ("D_P_{cat}_{n}", "item_tile", (100, 86), {}, {"cat": [1, 2, 3], "n": list(range(1, 9))}),
    ("D_U_4_{n}", "topper", (220, 560), {}, {"n": list(range(1, 7))}),
    ("D_U_{cat}_{n}", "decoration", (70, 70), {}, {"cat": [1, 2, 3], "n": list(range(1, 9))}),
]


# Drawings that would run past their canvas are drawn this much smaller about the canvas's
# centre, so that no shape shows cut flat at the picture's edge (tools/check_pictures.py checks
# every picture). One factor per drawer and canvas size: the layers of one object, which share a
# canvas, still line up. Keys are (drawer, (width, height)); the comment names the picture that
# needed the most.
INSETS = {
    ('apple_cut', (180, 260)): 0.96,  # V3_CA_1
    ('bird', (64, 48)): 0.87,  # v1_bird_anim1
    ('blender_base', (300, 300)): 0.98,  # V3_Mixer
    ('blender_jar', (300, 380)): 0.94,  # V1_CLB
    ('board', (560, 320)): 0.98,  # V1_Wood
    ('bowl', (420, 260)): 0.97,  # V1_CBS
    ('choc_stove', (454, 346)): 0.97,  # Stove
    ('cream_machine', (400, 340)): 0.97,  # V4_M_1_0
    ('decoration', (70, 70)): 0.88,  # D_U_2_2
    ('fridge', (90, 90)): 0.93,  # F_Btn_Off
    ('fridge', (560, 620)): 0.98,  # F_Shadow
    ('fruit_bottle', (104, 250)): 0.92,  # V2_FB_1
    ('gas_stove', (520, 220)): 0.97,  # V1_W_Stove
    ('hand', (110, 140)): 0.95,  # hand
    ('hand_mixer', (160, 260)): 0.96,  # V1_P_O_4
    ('ice_bowl', (230, 160)): 0.95,  # V3_Ice_BB
    ('item_tile', (150, 86)): 0.9,  # D_P_4_3
    ('jug', (260, 320)): 0.9,  # Jug_1
    ('kettle', (330, 370)): 0.97,  # V1_Ketli_1
    ('lolly_tree', (260, 380)): 0.94,  # ls_tree_1
    ('mixing_bowl', (420, 280)): 0.93,  # V3_C_Ani_5
    ('pan', (380, 190)): 0.98,  # C_BB
    ('panel_fruit', (150, 130)): 0.87,  # V2_Panal_Fruit_1
    ('round_button', (110, 110)): 0.94,  # btn_cam
    ('round_button', (210, 210)): 0.95,  # ms_play
    ('strainer', (320, 170)): 0.91,  # V1_Net
    ('sugar_spoon', (200, 190)): 0.96,  # V1_SB
    ('v3_jar', (240, 300)): 0.9,  # V3_JB
}
