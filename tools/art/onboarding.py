"""Pieces the onboarding screens share: backdrop sets, form fields, word cells."""

from style import *

FIELD_W, FIELD_H = 400, 60          # frame around a full-width form field
FIELD_ICON = 20                     # the user icon left of a user-name entry
WORD_CELL_W, WORD_CELL_H = 188, 50  # box of one recovery word
EYE = INFO = 18


def backdrops(left_cx, top_cy, bottom_cy, card, right_cx=None):
    """Left, right, top and bottom backdrop pieces that tile the page without overlap.

    The side pieces reach from the window's edge to twice their centre; the
    top and bottom pieces fill the gap between them. `card` (x0, y0, x1, y1)
    is left empty: it covers that part of the page.
    """
    right_cx = 1080 - left_cx if right_cx is None else right_cx
    lw, rw = 2 * left_cx, 2 * (1080 - right_cx)
    mid = 1080 - lw - rw
    return [
        backdrop(left_cx, 360, lw, 720, [card]),
        backdrop(right_cx, 360, rw, 720, [card]),
        backdrop(540, top_cy, mid, 2 * top_cy, [card]),
        backdrop(540, bottom_cy, mid, 2 * (720 - bottom_cy), [card]),
    ]


def full_backdrop(card):
    return backdrop(540, 360, 1080, 720, [card])


def subtitle(text_lines, w=400, size=14):
    lines = [text_lines] if isinstance(text_lines, str) else text_lines
    h = round(size * 1.45) * len(lines) + 4
    return text_art(w, h, lines, size=size, colour=MUTED)


def word_box(state="normal"):
    """A recovery word's box; a thin rule parts the number from the word."""
    colour = {"normal": DIVIDER, "ok": GREEN}[state]
    w, h = WORD_CELL_W, WORD_CELL_H
    body = rect(0, 0, w, h, fill=PANEL, stroke=colour, rx=RADIUS_BUTTON)
    body += rect(36, 13, 1, h - 26, fill=colour)
    return Art(w, h, body, under=PANEL)


def eye_pair():
    """Masked-state and plain-state icons of an eye button."""
    return icon_button("eye_off", EYE), icon_button("eye", EYE)
