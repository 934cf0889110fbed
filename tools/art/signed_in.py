"""Pieces the signed-in screens share: side bar, menu, tabs, page backdrops, form parts.

Every signed-in screen has the same side bar (0..300 on the canvas) and puts its
content on a panel starting at (320, 48).  The builders here take the screen's
own file names, since those differ from folder to folder.
"""

from style import *

# Sizes the screens place their widgets at.
MENU_W, MENU_H = 106, 20
LOGOUT_W, LOGOUT_H = 67, 15
TAB_W, TAB_H = 350, 37
FIELD_W, FIELD_H = 324, 48          # frame around a transfer or password field
ENTRY_W, ENTRY_H = 248, 42          # the entry inside it
ACTION_W, ACTION_H = 324, 48
ICON = 16                           # copy, refresh and eye buttons

# Sizes chosen here (the screens only give these images' centres).
ROW_MARK = 32                       # token mark in a 52-pixel table row
FIELD_MARK = 24                     # token mark inside a field frame
TOP_W, TOP_H = 240, 72              # brand card at the top of the side bar
HEAD_W, HEAD_H = 180, 50            # mark and name, drawn over the card
FOOT_W, FOOT_H = 200, 20            # network line under the separator

SECTIONS = ("Dashboard", "Send", "History", "Settings")
SECTION_ICONS = {"Dashboard": "grid", "Send": "send", "History": "history", "Settings": "settings"}
MENU_X = {"Dashboard": 78, "Send": 78, "History": 79, "Settings": 78}

PAGE_BOX = (0, 0, 1080, 720)


# --- side bar ----------------------------------------------------------------

def menu_button(section, current):
    """A side-bar entry: icon and name, white for the current section.

    The History button stands one pixel right of the others, so its picture
    starts one pixel further left: the icons line up in one column.  Icon and
    name sit above the middle so that the descenders of "y" and "g" end before
    the last row, which the highlight ring covers.
    """
    ink = TEXT if current else MUTED
    weight = "semibold" if current else "medium"
    x = 80 - MENU_X[section]
    body = icon(SECTION_ICONS[section], x, (MENU_H - ICON) / 2 - 1, ICON, ink)
    body += text(x + ICON + 10, MENU_H / 2 - 1.5, section, 16, weight, ink)
    return Art(MENU_W, MENU_H, body, under=PANEL)


def log_out_button():
    """Icon centred under the menu icons' column, then the label.

    Both sit a little above the middle: the picture is only 15 px high and the
    highlight ring covers its last row, where the "g" would end.
    """
    isz = 14
    body = icon("logout", 1, (LOGOUT_H - isz) / 2 - 0.5, isz, MUTED, line=1.3)
    body += text(isz + 12, LOGOUT_H / 2 - 1, "Log out", 12, "medium", MUTED)
    return Art(LOGOUT_W, LOGOUT_H, body, under=PANEL)


def side_bar_top():
    """A card behind the header; the header is drawn over its centre."""
    return panel(TOP_W, TOP_H, fill=STRIPE, outline=DIVIDER, under=PANEL)


def side_bar_header():
    """The product header, lifted 5 px so that it sits in the middle of the card.

    The card is centred at y 70 and the header at y 75 on every screen.
    """
    return Art(HEAD_W, HEAD_H, place(header(HEAD_W, 40), 0, 0))


def side_bar_foot():
    """Which network the wallet works on."""
    label = "Ethereum Mainnet"
    tw = text_width(label, 12, "medium")
    left = (FOOT_W - (6 + 8 + tw)) / 2
    body = circle(left + 3, FOOT_H / 2, 3, fill=GREEN)
    body += text(left + 14, FOOT_H / 2, label, 12, "medium", MUTED)
    return Art(FOOT_W, FOOT_H, body, under=PANEL)


def side_bar(current, files):
    """The side bar's pictures under this screen's file names.

    `files` maps "top", "header", "foot", "logout" and the four section names
    to file names.
    """
    art = {
        files["top"]: side_bar_top(),
        files["header"]: side_bar_header(),
        files["foot"]: side_bar_foot(),
        files["logout"]: log_out_button(),
    }
    for section in SECTIONS:
        art[files[section]] = menu_button(section, section == current)
    return art


# --- tabs --------------------------------------------------------------------

def tab(label, icon_name, current, h=TAB_H):
    """One of a pair of tabs on the content panel: the current one filled."""
    if current:
        body = rect(1, 1, TAB_W - 2, h - 2, fill=DIVIDER, rx=RADIUS_BUTTON)
        ink, weight = TEXT, "semibold"
    else:
        body = rect(1, 1, TAB_W - 2, h - 2, fill=PANEL, stroke=DIVIDER, rx=RADIUS_BUTTON)
        ink, weight = MUTED, "medium"
    isz = 18
    tw = text_width(label, 16, weight)
    left = (TAB_W - (isz + 10 + tw)) / 2
    body += icon(icon_name, left, (h - isz) / 2, isz, ink)
    body += text(left + isz + 10, h / 2, label, 16, weight, ink)
    return Art(TAB_W, h, body, under=PANEL)


def send_tabs(current, ether_file, token_file):
    return {
        ether_file: tab("Send Ether", "ether", current == "ether"),
        token_file: tab("Send tokens", "coins", current == "token"),
    }


def settings_tabs(current, password_file, secrets_file, secrets_h=TAB_H):
    return {
        password_file: tab("Change password", "lock", current == "password"),
        secrets_file: tab("Private key & phrase", "key", current == "secrets", h=secrets_h),
    }


# --- page backdrops ----------------------------------------------------------

def panel_box(bottom):
    return (320, 48, 1060, bottom)


def strips(files, below_cy, side_cy, bottom, hint=None):
    """Backdrop pieces below, above, left and right of the content panel.

    Their centres are fixed by the screens: (682, below_cy), (682, 31),
    (307, side_cy) and (1063, side_cy).  The pieces above and below reach the
    window's right edge (and as far left, under the side bar), the side pieces
    reach from the top to twice their centre; together they cover every part
    of the page that the side bar and the panel leave bare.  `hint` is a line
    of small print under the panel.
    """
    card = panel_box(bottom)
    wide = 2 * (1080 - 682)
    below_h = 2 * (720 - below_cy)
    below = backdrop(682, below_cy, wide, below_h, [card])
    if hint:
        top_of_below = below_cy - below_h / 2
        below = Art(below.w, below.h, below.body + text(
            690 - (682 - wide / 2), bottom + 24 - top_of_below, hint, 12, "medium", LABEL, anchor="middle"))
    pieces = [
        below,
        backdrop(682, 31, wide, 62, [card]),
        backdrop(307, side_cy, 14, 2 * side_cy, [card]),
        backdrop(1063, side_cy, 34, 2 * side_cy, [card]),
    ]
    return dict(zip(files, pieces))


def page(*holes):
    """The whole window's backdrop with the screen's panels left empty."""
    return backdrop(540, 360, 1080, 720, list(holes))


# --- content -----------------------------------------------------------------

def eye_icons():
    """Masked-state and readable-state icons of an eye button."""
    return icon_button("eye_off", ICON), icon_button("eye", ICON)


def small_icon(name):
    return icon_button(name, ICON)


def asset_mark(ticker, size):
    return token_mark(size, ASSET_COLOURS[ticker], ticker[0])


def token_field_marks(files):
    """Marks for the token field: {file: ticker}."""
    return {f: asset_mark(t, FIELD_MARK) for f, t in files.items()}


def action(label, enabled=True):
    return (primary_button if enabled else disabled_button)(ACTION_W, ACTION_H, label)


def title_art(w, h, title, lines=(), title_size=20):
    """A title with optional lines of explanation under it, centred."""
    lh = 20
    block = title_size + (8 + lh * len(lines) if lines else 0)
    top = (h - block) / 2
    body = text(w / 2, top + title_size / 2, title, title_size, "semibold", TEXT, anchor="middle")
    for i, line in enumerate(lines):
        body += text(w / 2, top + title_size + 8 + lh * i + lh / 2, line, 14, "medium", MUTED,
                     anchor="middle")
    return Art(w, h, body)


def dashboard_link(w=96, h=14):
    return link_strip(w, h, "Go to Dashboard", size=12, colour=TEXT, under=PANEL)


def message_lines(lines, w=480, h=60, first=10):
    """Lines of explanation drawn from near the picture's top, so that they keep
    closer to the title above than to the link below."""
    body = "".join(text(w / 2, first + 20 * i, s, 14, "medium", MUTED, anchor="middle")
                   for i, s in enumerate(lines))
    return Art(w, h, body)


def sent_message(files, title, lines):
    """Confirmation after a transfer: a green tick, a title and what happens next."""
    badge, heading, body = files
    return {
        badge: hero("check_circle", 120, icon_colour=GREEN),
        heading: text_art(480, 32, title, size=24, weight="semibold", colour=TEXT),
        body: message_lines(lines),
    }
