"""Transaction history: a card whose list is a scrolled canvas of its own."""

from signed_in import *

# The list (740 x 550 and its scroll bar) is a widget placed at (320, 104);
# the backdrop draws the card's head above it and its rounded foot below.
LIST_TOP, LIST_BOTTOM = 104, 654
HEAD = (320, 48, 1060, LIST_TOP)


def card_backdrop():
    base = page((320, 48, 1076, LIST_BOTTOM + 12))
    x0, y0, x1, _ = HEAD
    head = rect(x0, y0, x1 - x0, 2 * RADIUS_PANEL + 10, fill=PANEL, rx=RADIUS_PANEL)
    head += rect(x0, y0 + RADIUS_PANEL, x1 - x0, LIST_TOP - y0 - RADIUS_PANEL, fill=PANEL)
    foot = rect(x0, LIST_BOTTOM - 2 * RADIUS_PANEL, x1 - x0, 2 * RADIUS_PANEL + 12, fill=PANEL, rx=RADIUS_PANEL)
    return Art(base.w, base.h, base.body + head + foot)


def other_token_mark(size=ROW_MARK):
    """Rows of any token but Ether: a neutral disc with two coins."""
    isz = size * 0.56
    body = circle(size / 2, size / 2, size / 2 - 0.5, fill=DIVIDER)
    body += icon("coins", (size - isz) / 2, (size - isz) / 2, isz, TEXT)
    return Art(size, size, body)


FOLDERS = {
    "frame6": {
        "image_1.png": card_backdrop(),
        **side_bar("History", {
            "top": "image_3.png", "header": "image_5.png", "foot": "image_2.png", "logout": "button_1.png",
            "Dashboard": "button_2.png", "Send": "button_3.png", "History": "button_4.png",
            "Settings": "button_5.png",
        }),
        "button_6.png": small_icon("refresh"),
        "image_9_2.png": asset_mark("ETH", ROW_MARK),
        "image_16.png": other_token_mark(),
    },
}
