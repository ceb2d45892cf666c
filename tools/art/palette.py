"""The one palette every picture of the game is painted from.

Colours are (r, g, b) floats in 0..1. Pictures ask for colours by name; the
rows below (fruits, flavours, chocolates, cups, sticks, creams) are indexed
the same way the game indexes its choices.
"""


def hex_rgb(h):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0)


def mix(a, b, t):
    """Blend colour a towards b by t (0 = a, 1 = b)."""
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def lighter(c, t=0.35):
    return mix(c, (1.0, 1.0, 1.0), t)


def darker(c, t=0.25):
    return mix(c, (0.0, 0.0, 0.0), t)


# Base colours, all soft and saturated: a cheerful toy-box set.
C = {
    "outline": hex_rgb("#5a3a2e"),  # warm cocoa: soft instead of black lines
    "white": hex_rgb("#ffffff"),
    "cream": hex_rgb("#fff6e3"),
    "paper": hex_rgb("#fffaf0"),
    "sky": hex_rgb("#8fd8ff"),
    "sky_top": hex_rgb("#5bbcf5"),
    "sky_low": hex_rgb("#c9efff"),
    "cloud": hex_rgb("#ffffff"),
    "sun": hex_rgb("#ffd84d"),
    "grass": hex_rgb("#7fd35b"),
    "grass_dark": hex_rgb("#4fae3f"),
    "hill": hex_rgb("#a5e27a"),
    "leaf": hex_rgb("#5cc24a"),
    "leaf_dark": hex_rgb("#3c9a35"),
    "water": hex_rgb("#5ec8f2"),
    "water_dark": hex_rgb("#3aa6d8"),
    "water_light": hex_rgb("#b5ecff"),
    "wood": hex_rgb("#e3a866"),
    "wood_dark": hex_rgb("#c07d42"),
    "wood_light": hex_rgb("#f3c58e"),
    "wall": hex_rgb("#fde7c4"),
    "wall_tile": hex_rgb("#fbd3a0"),
    "counter": hex_rgb("#f7a6a6"),
    "counter_top": hex_rgb("#fff1e8"),
    "red": hex_rgb("#f2545b"),
    "pink": hex_rgb("#ff8fb8"),
    "pink_light": hex_rgb("#ffc7dc"),
    "orange": hex_rgb("#ff9b3d"),
    "carrot": hex_rgb("#ff8a2b"),
    "carrot_dark": hex_rgb("#e46a14"),
    "yellow": hex_rgb("#ffd93d"),
    "lemon": hex_rgb("#fff06a"),
    "green": hex_rgb("#6fd36a"),
    "mint": hex_rgb("#8fe6c5"),
    "teal": hex_rgb("#4fd1c5"),
    "blue": hex_rgb("#5aa9f5"),
    "navy": hex_rgb("#3d6fc9"),
    "purple": hex_rgb("#a77be6"),
    "lilac": hex_rgb("#d4b8ff"),
    "brown": hex_rgb("#8b5a3c"),
    "choc": hex_rgb("#7a4a2e"),
    "grey": hex_rgb("#b9c3cf"),
    "grey_light": hex_rgb("#e4ebf2"),
    "grey_dark": hex_rgb("#7d8896"),
    "steel": hex_rgb("#cfd8e3"),
    "steel_dark": hex_rgb("#9aa8b8"),
    "glass": hex_rgb("#dff6ff"),
    "ice": hex_rgb("#d8f4ff"),
    "milk": hex_rgb("#fdfdf7"),
    "sugar": hex_rgb("#ffffff"),
    "shadow": hex_rgb("#3b2a40"),
    "button_green": hex_rgb("#5fd068"),
    "button_red": hex_rgb("#ff6b6b"),
    "button_blue": hex_rgb("#4fb3ff"),
    "button_orange": hex_rgb("#ffa53d"),
    "button_purple": hex_rgb("#b784ff"),
    "button_yellow": hex_rgb("#ffd23f"),
    "fridge": hex_rgb("#bfe9ff"),
    "fridge_dark": hex_rgb("#7cc5ec"),
    "apple_red": hex_rgb("#ef4b4b"),
    "apple_flesh": hex_rgb("#fff3c4"),
}


def col(name):
    return C[name]


# Fruits that can be cut (index 1..6): strawberry, orange, kiwi, watermelon, banana, apple.
# flesh = inside colour, skin = outside, juice = colour of its juice / cream / candy layer.
# The particle effects of the asset pipeline use the same order and colours.
_FRUIT = {
    "strawberry": dict(kind="strawberry", skin=hex_rgb("#f2445a"), flesh=hex_rgb("#ff8a9a"),
                       juice=hex_rgb("#ff5f7e"), seed=hex_rgb("#ffe27a")),
    "orange": dict(kind="orange", skin=hex_rgb("#ff9a1f"), flesh=hex_rgb("#ffc35c"),
                   juice=hex_rgb("#ffa63a"), seed=hex_rgb("#fff0c4")),
    "kiwi": dict(kind="kiwi", skin=hex_rgb("#9c6b3e"), flesh=hex_rgb("#98d94f"),
                 juice=hex_rgb("#8fd14a"), seed=hex_rgb("#3b2a20")),
    "watermelon": dict(kind="watermelon", skin=hex_rgb("#3cb04a"), flesh=hex_rgb("#ff5d6f"),
                       juice=hex_rgb("#ff7d9a"), seed=hex_rgb("#3b2a20")),
    "banana": dict(kind="banana", skin=hex_rgb("#ffd93d"), flesh=hex_rgb("#fff2b0"),
                   juice=hex_rgb("#ffe66b"), seed=hex_rgb("#8a6a3a")),
    "apple": dict(kind="apple", skin=hex_rgb("#ef4b4b"), flesh=hex_rgb("#fff3c4"),
                  juice=hex_rgb("#e8e27a"), seed=hex_rgb("#6b4226")),
    "grape": dict(kind="grape", skin=hex_rgb("#8d5bd0"), flesh=hex_rgb("#c7a3f2"),
                  juice=hex_rgb("#9a66d9"), seed=hex_rgb("#e7d7ff")),
    "lemon": dict(kind="lemon", skin=hex_rgb("#ffe44d"), flesh=hex_rgb("#fff39a"),
                  juice=hex_rgb("#fff05c"), seed=hex_rgb("#fffbe0")),
    "blueberry": dict(kind="blueberry", skin=hex_rgb("#5a78e0"), flesh=hex_rgb("#9fb4ff"),
                      juice=hex_rgb("#6f86ea"), seed=hex_rgb("#dfe6ff")),
    "mango": dict(kind="mango", skin=hex_rgb("#ffb23f"), flesh=hex_rgb("#ffd27a"),
                  juice=hex_rgb("#ffc44d"), seed=hex_rgb("#fff0c4")),
}

FRUIT_KINDS = _FRUIT

FRUITS = {i + 1: _FRUIT[k] for i, k in enumerate(
    ["strawberry", "orange", "kiwi", "watermelon", "banana", "apple"])}

# Juice flavours of the fruit bowl (index 1..8).
FLAVOURS = {i + 1: _FRUIT[k] for i, k in enumerate(
    ["strawberry", "orange", "grape", "lemon", "kiwi", "blueberry", "watermelon", "mango"])}

APPLE_JUICE = hex_rgb("#e8e27a")
CARROT_JUICE = hex_rgb("#ff9d45")
CREAM_LAYER = hex_rgb("#fff8ec")

# Chocolate coatings (index 1..6): milk, dark, white, strawberry, mint, blueberry.
CHOCOLATES = {
    1: hex_rgb("#8b5a3c"),
    2: hex_rgb("#5b3424"),
    3: hex_rgb("#f7ebd3"),
    4: hex_rgb("#f59bb8"),
    5: hex_rgb("#93dcb9"),
    6: hex_rgb("#b79be8"),
}

# Cream cups of the cream machine (index 1..8): cup colour and pattern colour.
CUPS = {
    1: (hex_rgb("#ff8fb8"), hex_rgb("#ffffff"), "dots"),
    2: (hex_rgb("#5aa9f5"), hex_rgb("#ffffff"), "stripes"),
    3: (hex_rgb("#ffd23f"), hex_rgb("#ff8a3d"), "dots"),
    4: (hex_rgb("#6fd36a"), hex_rgb("#ffffff"), "stars"),
    5: (hex_rgb("#b784ff"), hex_rgb("#ffe86b"), "stripes"),
    6: (hex_rgb("#ff9b3d"), hex_rgb("#ffffff"), "hearts"),
    7: (hex_rgb("#4fd1c5"), hex_rgb("#ffffff"), "zigzag"),
    8: (hex_rgb("#f2545b"), hex_rgb("#ffe3ea"), "hearts"),
}

# Candy sticks (index 1..6): colour and stripe colour (None = plain).
STICKS = {
    1: (hex_rgb("#f0c27f"), None),
    2: (hex_rgb("#ff8fb8"), hex_rgb("#ffffff")),
    3: (hex_rgb("#5aa9f5"), None),
    4: (hex_rgb("#6fd36a"), hex_rgb("#ffffff")),
    5: (hex_rgb("#ffd23f"), None),
    6: (hex_rgb("#f2545b"), hex_rgb("#ffffff")),
}

# Cream flavours of level four follow the cut fruits (index 1..6).
CREAMS = {i: FRUITS[i]["juice"] for i in FRUITS}
