"""Settings section: password change, password gate, secrets screen and the
password-changed page."""

from signed_in import *

STRIPS = ("image_1.png", "image_2.png", "image_3.png", "image_4.png")
SIDE_BAR = {
    "top": "image_6.png", "foot": "image_5.png", "logout": "button_1.png",
    "Dashboard": "button_2.png", "Send": "button_3.png", "History": "button_4.png", "Settings": "button_5.png",
}
SECRETS_TAB_H = 39      # the secrets tab is two pixels higher on the gate and the secrets screen
VALUE_H = 40            # box around the address, the key and the phrase
# The phrase's twelve words with their separators are wider than the line left of the copy and eye buttons, so
# the screen wraps them onto two lines; its box is taller to hold both (its top stays clear of the label above).
PHRASE_H = 52
masked, plain = eye_icons()
frame = field_frame(FIELD_W, FIELD_H)
red_frame = field_frame(FIELD_W, FIELD_H, red=True)
ground = entry_bg(ENTRY_W, ENTRY_H)


def gate_picture(w=420, h=150):
    """Lock, title and why the password is asked again."""
    badge, top = 56, 8
    body = place(hero("lock", badge), (w - badge) / 2, top)
    body += text(w / 2, top + badge + 24, "Enter your password", 20, "semibold", TEXT, anchor="middle")
    for i, line in enumerate(("Your private key and recovery phrase are shown",
                              "only after you type your password again.")):
        body += text(w / 2, top + badge + 52 + 20 * i, line, 14, "medium", MUTED, anchor="middle")
    return Art(w, h, body)


def warning(w=642, h=80):
    """Banner above the secrets: who holds them holds the wallet.  Its left edge
    lines up with the value boxes below it (x 369 on the canvas)."""
    body = rect(1, 1, w - 2, h - 2, fill=STRIPE, stroke=DIVIDER, rx=RADIUS_PANEL)
    body += icon("alert", 24, (h - 24) / 2, 24, ORANGE)
    body += text(64, h / 2 - 11, "Never share your private key or recovery phrase.", 14, "semibold", TEXT)
    body += text(64, h / 2 + 11, "Anyone who has either of them can move everything in this wallet.",
                 14, "medium", MUTED)
    return Art(w, h, body, under=PANEL)


def done_disc(size=120):
    """The ground of the password-changed badge; its mark is a picture of its own."""
    return Art(size, size, circle(size / 2, size / 2, size / 2 - 1, fill=STRIPE, stroke=DIVIDER), under=PANEL)


def done_mark(size=52, shift=2):
    """The badge's mark.  It is placed `shift` px left of the disc's centre, so
    the mark is drawn that far right inside its picture to sit in the middle."""
    return Art(size + 2 * shift, size, icon("shield_tick", 2 * shift, 0, size, GREEN, line=2))


def done_text(w=480, h=72):
    body = text(w / 2, 30, "Password changed", 24, "semibold", TEXT, anchor="middle")
    body += text(w / 2, 62, "Use the new password the next time you sign in.", 14, "medium", MUTED,
                 anchor="middle")
    return Art(w, h, body)


FOLDERS = {
    "frame7": {  # password change
        **strips(STRIPS, 626, 297, 550, hint="Use a password that you use nowhere else"),
        **side_bar("Settings", {**SIDE_BAR, "header": "image_11.png"}),
        "image_7.png": title_art(420, 56, "Change your password",
                                 ["Type the current password, then the new one twice"]),
        "image_8.png": frame,
        "image_8_2.png": red_frame,
        "image_9.png": frame,
        "image_10.png": frame,
        "entry_1.png": ground,
        "entry_2.png": ground,
        "entry_3.png": ground,
        "button_6.png": masked,
        "button_6_2.png": plain,
        "button_7.png": action("Change password"),
        "button_7_2.png": action("Change password", enabled=False),
        **settings_tabs("password", "button_8.png", "button_9.png"),
    },
    "frame8": {  # password gate
        **strips(STRIPS, 603, 274, 508),
        **side_bar("Settings", {**SIDE_BAR, "header": "image_9.png"}),
        "image_7.png": gate_picture(),
        "image_8.png": frame,
        "image_8_2.png": red_frame,
        "entry_1.png": ground,
        "button_6.png": action("Confirm"),
        "button_7.png": masked,
        "button_10.png": plain,
        **settings_tabs("secrets", "button_8.png", "button_9.png", SECRETS_TAB_H),
    },
    "frame11": {  # secrets
        **strips(STRIPS, 650, 321, 608),
        **side_bar("Settings", {**SIDE_BAR, "header": "image_11.png"}),
        "image_7.png": field_frame(464, VALUE_H),     # address
        "image_8.png": field_frame(464, VALUE_H),     # private key
        "image_9.png": field_frame(636, PHRASE_H),    # recovery phrase (two lines)
        "image_10.png": warning(),
        "button_6.png": small_icon("copy"),
        "button_9.png": small_icon("copy"),
        "button_12.png": small_icon("copy"),
        "button_7.png": masked,
        "button_8.png": masked,
        "button_13.png": plain,
        "button_14.png": plain,
        **settings_tabs("secrets", "button_10.png", "button_11.png", SECRETS_TAB_H),
    },
    "frame13": {  # password changed
        **strips(STRIPS, 626, 297, 550),
        **side_bar("Settings", {
            "top": "image_5.png", "header": "image_6.png", "foot": "image_10.png", "logout": "button_8.png",
            "Dashboard": "button_1.png", "Send": "button_2.png", "History": "button_3.png",
            "Settings": "button_4.png",
        }),
        **settings_tabs("password", "button_5.png", "button_6.png"),
        "image_7.png": done_disc(),
        "image_8.png": done_mark(),
        "image_9.png": done_text(),
        "button_7.png": dashboard_link(),
    },
}
