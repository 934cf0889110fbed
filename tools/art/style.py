"""Corvelle's artwork style: palette, shapes and reusable picture builders.

Every PNG the screens load is drawn here as SVG and rendered with rsvg-convert.
A description in tools/art/folders/ (any *.py not starting with "_") imports
this module and lists its folders and their files:

    from style import *
    FOLDERS = {
        "build1_frame9": {
            "button_4.png": primary_button(400, 56, "Sign in"),
            "image_6.png":  field_frame(400, 60),
            "button_2.png": icon_button("eye_off", 18),
            ...
        },
    }

`tools/art/build` collects every folder, renders assets/<folder>/<file> and
rewrites assets/manifest.json ({folder: {file: [w, h]}}).  The picture's size
is the size the screen places it at; the manifest is what tests check.

API in short (all sizes in output pixels; every builder returns an `Art`):

  Art(w, h, body, under=None)    one picture; `body` is SVG markup in pixel
                                 coordinates, `under` an opaque fill behind it
                                 (None = transparent).  art.svg() -> document.
  stack(w, h, *arts, under=None) several pictures of the same size, in order.
  place(art, x, y, scale=1)      markup of a picture drawn inside another one.

  Colours: PAGE, PANEL, STRIPE, DIVIDER, LABEL, TEXT, MUTED, RED, GREEN,
           ORANGE, DARK_TEXT, ASSET_COLOURS{ticker: colour}.
  Shape:   RADIUS_PANEL (10), RADIUS_BUTTON (8), LINE (1), ICON_LINE (1.5).
  Fonts:   FONT ("Inter Display", fonts-inter), weights "regular" | "medium" |
           "semibold"; text_width() measures with the same font files.

  Buttons (opaque; `under` is the colour around the rounded shape, i.e. the
  button's highlight background: PANEL on a card, PAGE on the bare page):
    primary_button(w, h, label, size=16, under=PANEL, icon=None)
    disabled_button(w, h, label, ...)      "#242424" fill, LABEL text
    red_button(w, h, label, ...)           RED fill, white text
    secondary_button(w, h, label, ...)     1 px LABEL outline, white text
    link_strip(w, h, label, size=14, colour=MUTED, under=PAGE, icon=None)
    icon_button(name, size=18, colour=MUTED, under=PANEL)
    tick_box(size=24, ticked=False, under=PANEL)

  Surfaces:
    panel(w, h, fill=PANEL, radius=RADIUS_PANEL, under=None, outline=None)
    field_frame(w, h, red=False, under=PANEL)  1 px DIVIDER (or RED) frame
    ok_frame(w, h, under=PANEL)                 the same frame in GREEN
    entry_bg(w, h)                              flat PANEL under an entry
    backdrop(cx, cy, w, h, holes=())            the page's dot texture as seen
                                                through a w x h window centred
                                                on canvas point (cx, cy); holes
                                                are canvas rectangles left empty

  Marks and text:
    icon_art(name, size, colour=MUTED, under=None)  a bare line icon
    logo_mark(size), header(w=180, h=40)            the Corvelle mark / header
    token_mark(size, colour, letter, under=None)    asset circle with a letter
    text_art(w, h, lines, size=14, weight="medium", colour=MUTED,
             align="middle", line_height=None, under=None)
    hero(name, size=112, colour=TEXT, ring=DIVIDER, under=PANEL)
                                                     a large icon in a disc

  Low-level SVG helpers (return markup strings): rect, circle, path, text,
  icon(name, x, y, size, colour), text_width(s, size, weight).
  ICONS maps icon names to 24-unit path data; add new ones there.

Tk shows a placed image button 1 px inside its highlight ring, so button
builders keep their shape 1 px inside the picture's edge: what the ring hides
is the `under` colour anyway.
"""

import os
import struct
from functools import lru_cache
from xml.sax.saxutils import escape

# --- palette -----------------------------------------------------------------

PAGE = "#0C0C0C"
PANEL = "#121212"
STRIPE = "#171717"
DIVIDER = "#242424"
LABEL = "#464646"
TEXT = "#FFFFFF"
MUTED = "#8C8C8C"      # secondary text in artwork (subtitles, links, icons)
RED = "#D03939"
GREEN = "#1ACD8D"
ORANGE = "#FF9316"
DARK_TEXT = "#0C0C0C"  # label colour on white buttons

ASSET_COLOURS = {
    "ETH": "#5F6DB5",
    "USDT": "#1ACD8C",
    "WBTC": "#F09242",
    "LINK": "#1B5AFE",
    "TUSD": "#1ACD8C",
    "UNI": "#FF007A",
    "USDC": "#2775CA",
    "SHIB": "#FFA409",
}

RADIUS_PANEL = 10
RADIUS_BUTTON = 8
LINE = 1
ICON_LINE = 1.5

FONT = "Inter Display"  # Inter cut for display sizes; its widths match the screens' text layout
WEIGHTS = {"regular": 400, "medium": 500, "semibold": 600, "bold": 700}
_FONT_FILES = {
    "regular": "InterDisplay-Regular.otf",
    "medium": "InterDisplay-Medium.otf",
    "semibold": "InterDisplay-SemiBold.otf",
    "bold": "InterDisplay-Bold.otf",
}
FONT_DIR = "/usr/share/fonts/opentype/inter"


# --- pictures ----------------------------------------------------------------

class Art:
    """One picture: its pixel size and SVG body, optionally on an opaque fill."""

    def __init__(self, w, h, body, under=None):
        self.w, self.h, self.body, self.under = int(w), int(h), body, under

    def svg(self):
        back = rect(0, 0, self.w, self.h, fill=self.under) if self.under else ""
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">{back}{self.body}</svg>\n')


def place(art, x, y, scale=1):
    """Markup of another picture drawn with its top-left corner at (x, y)."""
    k = f" scale({_num(scale)})" if scale != 1 else ""
    return f'<g transform="translate({_num(x)} {_num(y)}){k}">{art.body}</g>'


def stack(w, h, *arts, under=None):
    """Pictures of one size drawn over each other, first at the bottom."""
    for a in arts:
        if (a.w, a.h) != (int(w), int(h)):
            raise ValueError(f"stack: {a.w}x{a.h} does not match {w}x{h}")
    return Art(w, h, "".join(a.body for a in arts), under=under)


# --- SVG helpers -------------------------------------------------------------

def _num(v):
    return f"{v:.3f}".rstrip("0").rstrip(".")


def _paint(fill, stroke, sw):
    s = f' fill="{fill}"' if fill else ' fill="none"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{_num(sw)}"'
    return s


def rect(x, y, w, h, fill=None, stroke=None, sw=LINE, rx=0):
    """A rectangle; with a stroke the outline is drawn inside the box."""
    if stroke:
        x, y, w, h = x + sw / 2, y + sw / 2, w - sw, h - sw
        rx = max(rx - sw / 2, 0)
    r = f' rx="{_num(rx)}"' if rx else ""
    return (f'<rect x="{_num(x)}" y="{_num(y)}" width="{_num(w)}" height="{_num(h)}"{r}'
            f'{_paint(fill, stroke, sw)}/>')


def circle(cx, cy, r, fill=None, stroke=None, sw=LINE):
    return f'<circle cx="{_num(cx)}" cy="{_num(cy)}" r="{_num(r)}"{_paint(fill, stroke, sw)}/>'


def path(d, fill=None, stroke=None, sw=LINE, extra=""):
    return (f'<path d="{d}"{_paint(fill, stroke, sw)} stroke-linecap="round" '
            f'stroke-linejoin="round"{extra}/>')


CAP_HEIGHT = 0.727  # Inter's capital height in ems


def text(x, y, s, size=14, weight="medium", fill=TEXT, anchor="start", spacing=None):
    """Text whose capitals are centred on y; anchor is start, middle or end."""
    ls = f' letter-spacing="{_num(spacing)}"' if spacing else ""
    base = y + CAP_HEIGHT * size / 2
    return (f'<text x="{_num(x)}" y="{_num(base)}" font-family="{FONT}" '
            f'font-weight="{WEIGHTS[weight]}" font-size="{_num(size)}" fill="{fill}" '
            f'text-anchor="{anchor}"{ls}>{escape(s)}</text>')


# --- text measuring (advance widths from the font's hmtx table) --------------

@lru_cache(maxsize=None)
def _font_metrics(weight):
    with open(os.path.join(FONT_DIR, _FONT_FILES[weight]), "rb") as f:
        data = f.read()
    num_tables = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(num_tables):
        tag, _, off, length = struct.unpack(">4sIII", data[12 + 16 * i: 28 + 16 * i])
        tables[tag.decode("latin-1")] = (off, length)
    units = struct.unpack(">H", data[tables["head"][0] + 18: tables["head"][0] + 20])[0]
    n_hmetrics = struct.unpack(">H", data[tables["hhea"][0] + 34: tables["hhea"][0] + 36])[0]
    hoff = tables["hmtx"][0]
    advances = [struct.unpack(">H", data[hoff + 4 * i: hoff + 4 * i + 2])[0] for i in range(n_hmetrics)]
    cmap = _read_cmap(data, tables["cmap"][0])
    return units, advances, cmap


def _read_cmap(data, base):
    count = struct.unpack(">H", data[base + 2: base + 4])[0]
    subtables = {}
    for i in range(count):
        pid, eid, off = struct.unpack(">HHI", data[base + 4 + 8 * i: base + 12 + 8 * i])
        subtables[(pid, eid)] = base + off
    cmap = {}
    if (3, 10) in subtables:                      # format 12, full Unicode
        o = subtables[(3, 10)]
        groups = struct.unpack(">I", data[o + 12: o + 16])[0]
        for g in range(groups):
            start, end, gid = struct.unpack(">III", data[o + 16 + 12 * g: o + 28 + 12 * g])
            for c in range(start, end + 1):
                cmap[c] = gid + c - start
        return cmap
    o = subtables[(3, 1)]                         # format 4, BMP
    segx2 = struct.unpack(">H", data[o + 6: o + 8])[0]
    ends = o + 14
    starts = ends + segx2 + 2
    deltas = starts + segx2
    ranges = deltas + segx2
    for s in range(segx2 // 2):
        end, start = (struct.unpack(">H", data[a + 2 * s: a + 2 * s + 2])[0] for a in (ends, starts))
        delta = struct.unpack(">h", data[deltas + 2 * s: deltas + 2 * s + 2])[0]
        roff = struct.unpack(">H", data[ranges + 2 * s: ranges + 2 * s + 2])[0]
        for c in range(start, end + 1):
            if c == 0xFFFF:
                continue
            if roff == 0:
                gid = (c + delta) & 0xFFFF
            else:
                at = ranges + 2 * s + roff + 2 * (c - start)
                gid = struct.unpack(">H", data[at: at + 2])[0]
                gid = (gid + delta) & 0xFFFF if gid else 0
            cmap[c] = gid
    return cmap


def text_width(s, size, weight="medium"):
    """Advance width of s in pixels (no kerning: a pixel or two generous)."""
    units, advances, cmap = _font_metrics(weight)
    total = 0
    for ch in s:
        gid = cmap.get(ord(ch), 0)
        total += advances[min(gid, len(advances) - 1)]
    return total * size / units


# --- icons (24-unit grid, drawn as round-capped lines) -----------------------

ICONS = {
    "eye": "M2.5 12C4.6 7.9 8 5.8 12 5.8S19.4 7.9 21.5 12C19.4 16.1 16 18.2 12 18.2S4.6 16.1 2.5 12Z"
           "M12 9A3 3 0 1 1 12 15A3 3 0 1 1 12 9Z",
    "eye_off": "M3 9.5C5.5 13.4 8.5 15 12 15S18.5 13.4 21 9.5 M12 15V18.5 M7 13.4L5.2 16 M17 13.4L18.8 16",
    "info": "M12 2.75A9.25 9.25 0 1 1 12 21.25A9.25 9.25 0 1 1 12 2.75Z M12 10.8V16.6 M12 7.3V7.4",
    "copy": "M9.5 8.5H18.5A1.5 1.5 0 0 1 20 10V19A1.5 1.5 0 0 1 18.5 20.5H9.5A1.5 1.5 0 0 1 8 19V10"
            "A1.5 1.5 0 0 1 9.5 8.5Z M16 8.5V5.5A1.5 1.5 0 0 0 14.5 4H5.5A1.5 1.5 0 0 0 4 5.5V14.5"
            "A1.5 1.5 0 0 0 5.5 16H8",
    "refresh": "M19.5 12A7.5 7.5 0 1 1 17.3 6.7 M18 3.5V7.5H14",
    "tick": "M5 12.5L9.5 17L19 7.5",
    "arrow_right": "M4.5 12H19.5 M13.5 6L19.5 12L13.5 18",
    "arrow_left": "M19.5 12H4.5 M10.5 6L4.5 12L10.5 18",
    "arrow_up_right": "M7 17L17 7 M8.5 7H17V15.5",
    "arrow_down_left": "M17 7L7 17 M15.5 17H7V8.5",
    "user": "M12 4A4 4 0 1 1 12 12A4 4 0 1 1 12 4Z M4.5 20.5C4.5 16.6 7.9 14.5 12 14.5S19.5 16.6 19.5 20.5",
    "lock": "M6.5 10.5H17.5A1.5 1.5 0 0 1 19 12V19A1.5 1.5 0 0 1 17.5 20.5H6.5A1.5 1.5 0 0 1 5 19V12"
            "A1.5 1.5 0 0 1 6.5 10.5Z M8 10.5V7.5A4 4 0 0 1 16 7.5V10.5 M12 14.5V16.5",
    "shield": "M12 3L19.5 6V11.5C19.5 16 16.4 19.3 12 21C7.6 19.3 4.5 16 4.5 11.5V6Z",
    "shield_tick": "M12 3L19.5 6V11.5C19.5 16 16.4 19.3 12 21C7.6 19.3 4.5 16 4.5 11.5V6Z"
                   "M8.8 12L11.2 14.4L15.4 10.2",
    "key": "M8 10.5A4.5 4.5 0 1 1 8 19.5A4.5 4.5 0 1 1 8 10.5Z M11.2 11.8L19.5 3.5 M16 7L18.5 9.5"
           "M18 5L20.5 7.5",
    "plus": "M12 5V19 M5 12H19",
    "restore": "M4.5 12A7.5 7.5 0 1 0 6.7 6.7 M6 3.5V7.5H10 M12 8V12L14.5 14.5",
    "alert": "M12 2.75A9.25 9.25 0 1 1 12 21.25A9.25 9.25 0 1 1 12 2.75Z M12 7V13 M12 16.4V16.5",
    "check_circle": "M12 2.75A9.25 9.25 0 1 1 12 21.25A9.25 9.25 0 1 1 12 2.75Z M7.8 12.2L10.7 15.1L16.3 9.5",
    "wallet": "M4 7.5A2 2 0 0 1 6 5.5H18A2 2 0 0 1 20 7.5V17.5A2 2 0 0 1 18 19.5H6A2 2 0 0 1 4 17.5Z"
              "M20 10H15.5A2.5 2.5 0 0 0 15.5 15H20 M15.8 12.5V12.6",
    "home": "M4 10.5L12 4L20 10.5V19A1.5 1.5 0 0 1 18.5 20.5H5.5A1.5 1.5 0 0 1 4 19Z M9.5 20.5V14.5H14.5V20.5",
    "send": "M20.5 3.5L10.5 13.5 M20.5 3.5L14 20.5L10.5 13.5L3.5 10Z",
    "history": "M12 2.75A9.25 9.25 0 1 1 12 21.25A9.25 9.25 0 1 1 12 2.75Z M12 7V12L15.5 14",
    "settings": "M4 7H14 M18 7H20 M4 17H6 M10 17H20 M16 5V9 M8 15V19",
    "logout": "M9.5 4.5H6A1.5 1.5 0 0 0 4.5 6V18A1.5 1.5 0 0 0 6 19.5H9.5 M14.5 8L18.5 12L14.5 16 M18.5 12H9",
    "grid": "M4.5 4.5H10.5V10.5H4.5Z M13.5 4.5H19.5V10.5H13.5Z M4.5 13.5H10.5V19.5H4.5Z M13.5 13.5H19.5V19.5H13.5Z",
    "chevron_down": "M6 9L12 15L18 9",
    "chevron_right": "M9 6L15 12L9 18",
    "close": "M6 6L18 18 M18 6L6 18",
    "help": "M12 2.75A9.25 9.25 0 1 1 12 21.25A9.25 9.25 0 1 1 12 2.75Z M9.4 9.3A2.7 2.7 0 1 1 12.9 11.9"
            "C12.3 12.2 12 12.8 12 13.5V13.8 M12 17V17.1",
    "chart": "M4 19.5H20 M5.5 15.5L10 11L13 14L19 7.5 M15.5 7.5H19V11",
    "coins": "M9 4.5A5.5 5.5 0 1 1 9 15.5A5.5 5.5 0 1 1 9 4.5Z M15.8 8.9A5.5 5.5 0 1 1 9.6 18.3",
    "ether": "M12 2.5L18.5 12.2L12 21.5L5.5 12.2Z M5.5 12.2L12 15.6L18.5 12.2",
}


def icon(name, x, y, size, colour=MUTED, line=ICON_LINE):
    """The named icon scaled into the size x size box at (x, y), lines `line` px wide."""
    k = size / 24
    return (f'<g transform="translate({_num(x)} {_num(y)}) scale({_num(k)})">'
            + path(ICONS[name], stroke=colour, sw=line / k) + "</g>")


def icon_art(name, size, colour=MUTED, under=None, line=ICON_LINE):
    return Art(size, size, icon(name, 0, 0, size, colour, line), under=under)


def icon_button(name, size=18, colour=MUTED, under=PANEL):
    """An icon the size of its button (eye, info, copy ...), on an opaque ground."""
    return icon_art(name, size, colour, under=under)


# --- buttons -----------------------------------------------------------------

def _button(w, h, label, size, fill, ink, under, outline=None, icon_name=None, weight="semibold"):
    body = rect(1, 1, w - 2, h - 2, fill=fill, stroke=outline, rx=RADIUS_BUTTON)
    body += _label_group(w / 2, h / 2, label, size, weight, ink, icon_name)
    return Art(w, h, body, under=under)


def _label_group(cx, cy, label, size, weight, ink, icon_name, gap=None):
    """A label, optionally with a leading icon, centred as one group on (cx, cy)."""
    if not icon_name:
        return text(cx, cy, label, size, weight, ink, anchor="middle")
    isz = round(size * 1.1)
    gap = gap if gap is not None else max(4, round(size * 0.35))
    tw = text_width(label, size, weight)
    left = cx - (isz + gap + tw) / 2
    return (icon(icon_name, left, cy - isz / 2, isz, ink, line=min(ICON_LINE, size / 9))
            + text(left + isz + gap, cy, label, size, weight, ink))


def primary_button(w, h, label, size=16, under=PANEL, icon=None):
    """The main action: white fill, dark label."""
    return _button(w, h, label, size, TEXT, DARK_TEXT, under, icon_name=icon)


def disabled_button(w, h, label, size=16, under=PANEL, icon=None):
    """The main action while it cannot be used."""
    return _button(w, h, label, size, DIVIDER, LABEL, under, icon_name=icon)


def red_button(w, h, label, size=16, under=PANEL, icon=None):
    return _button(w, h, label, size, RED, TEXT, under, icon_name=icon)


def secondary_button(w, h, label, size=16, under=PANEL, icon=None):
    """Back and other secondary actions: a 1 px grey outline, white label."""
    return _button(w, h, label, size, under, TEXT, under, outline=LABEL, icon_name=icon)


def link_strip(w, h, label, size=14, colour=MUTED, under=PAGE, icon=None, weight="medium"):
    """Text-only button (footer links, copy strip)."""
    return Art(w, h, _label_group(w / 2, h / 2, label, size, weight, colour, icon), under=under)


def tick_box(size=24, ticked=False, under=PANEL):
    """Acknowledgement box: an outlined square, or a white one with a dark tick."""
    inset = 2
    if ticked:
        body = rect(inset, inset, size - 2 * inset, size - 2 * inset, fill=TEXT, rx=5)
        body += icon("tick", inset + 1, inset + 1, size - 2 * inset - 2, DARK_TEXT, line=2)
    else:
        body = rect(inset, inset, size - 2 * inset, size - 2 * inset, stroke=MUTED, sw=1.5, rx=5)
    return Art(size, size, body, under=under)


# --- surfaces ----------------------------------------------------------------

def panel(w, h, fill=PANEL, radius=RADIUS_PANEL, under=None, outline=None):
    body = rect(0, 0, w, h, fill=fill, stroke=outline, rx=radius)
    if outline:
        body = rect(0, 0, w, h, fill=fill, rx=radius) + body
    return Art(w, h, body, under=under)


def field_frame(w, h, red=False, under=PANEL, colour=None):
    """A form field's frame: 1 px line on the panel colour (red for errors)."""
    line = colour or (RED if red else DIVIDER)
    return Art(w, h, rect(0, 0, w, h, fill=PANEL, stroke=line, rx=RADIUS_PANEL), under=under)


def ok_frame(w, h, under=PANEL):
    """A field frame marking a right answer."""
    return field_frame(w, h, under=under, colour=GREEN)


def entry_bg(w, h):
    """The flat ground under an entry widget."""
    return Art(w, h, "", under=PANEL)


# --- page texture ------------------------------------------------------------

DOT_STEP = 24
_DOT_TONES = ((1.55, "#242424", 1.3), (1.3, "#1D1D1D", 1.2), (1.08, "#171717", 1.1))


def _dot(x, y):
    """Tone of the page's dot texture at canvas point (x, y), or None."""
    d = ((x - 540) / 560) ** 2 + ((y - 360) / 380) ** 2
    for limit, colour, r in _DOT_TONES:
        if d >= limit:
            return colour, r
    return None


def backdrop(cx, cy, w, h, holes=()):
    """The page's dot texture, seen through a w x h window centred on (cx, cy).

    The texture is fixed to the canvas, so the backdrop pieces of every screen
    line up with each other and look the same wherever a screen places them.
    `holes` are canvas rectangles (x0, y0, x1, y1) covered by a card anyway.
    """
    x0, y0 = cx - w / 2, cy - h / 2
    parts = []
    gx = int(x0 // DOT_STEP) * DOT_STEP + DOT_STEP // 2
    while gx < x0 + w:
        gy = int(y0 // DOT_STEP) * DOT_STEP + DOT_STEP // 2
        while gy < y0 + h:
            tone = _dot(gx, gy)
            inside = x0 + 2 <= gx <= x0 + w - 2 and y0 + 2 <= gy <= y0 + h - 2
            holed = any(a - 2 <= gx <= c + 2 and b - 2 <= gy <= d + 2 for a, b, c, d in holes)
            if tone and inside and not holed:
                parts.append(circle(gx - x0, gy - y0, tone[1], fill=tone[0]))
            gy += DOT_STEP
        gx += DOT_STEP
    return Art(w, h, "".join(parts))


# --- marks -------------------------------------------------------------------

def _logo(x, y, size, colour=TEXT):
    """The Corvelle mark: an open ring around a diamond."""
    k = size / 32
    ring = "M26.6 9.6A12.5 12.5 0 1 0 26.6 22.4"
    diamond = "M16 9L22 16L16 23L10 16Z"
    return (f'<g transform="translate({_num(x)} {_num(y)}) scale({_num(k)})">'
            + path(ring, stroke=colour, sw=3)
            + path(diamond, fill=colour) + "</g>")


def logo_mark(size, colour=TEXT, under=None):
    return Art(size, size, _logo(0, 0, size, colour), under=under)


def header(w=180, h=40, name="Corvelle"):
    """The header drawn at the top centre of every screen: mark and name."""
    mark = 28
    size = 20
    tw = text_width(name, size, "semibold")
    left = (w - (mark + 10 + tw)) / 2
    body = _logo(left, (h - mark) / 2, mark) + text(left + mark + 10, h / 2, name, size, "semibold", TEXT)
    return Art(w, h, body)


def token_mark(size, colour, letter, under=None, ink=TEXT):
    """An asset's mark: a disc in its colour with the ticker's first letter."""
    body = circle(size / 2, size / 2, size / 2 - 0.5, fill=colour)
    body += text(size / 2, size / 2, letter[:1].upper(), size * 0.5, "semibold", ink,
                 anchor="middle")
    return Art(size, size, body, under=under)


def text_art(w, h, lines, size=14, weight="medium", colour=MUTED, align="middle",
             line_height=None, under=None):
    """One or more lines of text, vertically centred in the picture."""
    if isinstance(lines, str):
        lines = [lines]
    lh = line_height or round(size * 1.45)
    top = h / 2 - lh * (len(lines) - 1) / 2
    x = {"start": 0, "middle": w / 2, "end": w}[align]
    body = "".join(text(x, top + i * lh, s, size, weight, colour, anchor=align) for i, s in enumerate(lines))
    return Art(w, h, body, under=under)


def hero(name, size=112, colour=TEXT, ring=DIVIDER, fill=STRIPE, under=PANEL, icon_colour=None):
    """A large icon in a disc: the picture above a screen's title."""
    r = size / 2
    body = circle(r, r, r - 1, fill=fill, stroke=ring, sw=1)
    isz = size * 0.43
    body += icon(name, r - isz / 2, r - isz / 2, isz, icon_colour or colour, line=2)
    return Art(size, size, body, under=under)
