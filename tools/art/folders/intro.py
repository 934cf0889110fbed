"""The three introduction pages."""

from onboarding import *

CARD = (300, 145, 780, 665)
ILLUSTRATION = 200
SLOT, SLOT_GAP, DOT = 20, 4, 6
DOTS_W, DOTS_H = 3 * SLOT + 2 * SLOT_GAP, 10


def page_dots(active=None, show_inactive=True):
    """Carousel position: three dots, the current page as a white bar."""
    body = ""
    for i in range(3):
        x = i * (SLOT + SLOT_GAP)
        if i == active:
            body += rect(x, (DOTS_H - DOT) / 2, SLOT, DOT, fill=TEXT, rx=DOT / 2)
        elif show_inactive:
            body += circle(x + SLOT / 2, DOTS_H / 2, DOT / 2, fill=LABEL)
    return Art(DOTS_W, DOTS_H, body)


def _disc(r):
    return circle(ILLUSTRATION / 2, ILLUSTRATION / 2, r, fill=STRIPE, stroke=DIVIDER)


def assets_picture():
    """Token marks fanned out above a wallet."""
    s = ILLUSTRATION
    body = _disc(96)
    marks = [("ETH", "E", 56, 72), ("LINK", "L", 144, 72), ("USDC", "U", 100, 58)]
    for ticker, letter, cx, cy in marks:
        m = token_mark(44, ASSET_COLOURS[ticker], letter)
        body += circle(cx, cy, 24, fill=STRIPE) + place(m, cx - 22, cy - 22)
    body += rect(46, 86, 108, 76, fill=PANEL, stroke=TEXT, sw=2, rx=12)
    body += rect(112, 110, 42, 28, fill=STRIPE, stroke=TEXT, sw=2, rx=8)
    body += circle(126, 124, 3.5, fill=TEXT)
    return Art(s, s, body)


def secure_picture():
    """A shield with a lock."""
    s = ILLUSTRATION
    body = _disc(96)
    shield = "M100 36L150 56V96C150 128 129 151 100 163C71 151 50 128 50 96V56Z"
    body += path(shield, fill=PANEL, stroke=TEXT, sw=2.5)
    body += rect(82, 96, 36, 30, fill=TEXT, rx=5)
    body += path("M88 96V86A12 12 0 0 1 112 86V96", stroke=TEXT, sw=3)
    body += rect(98.5, 105, 3, 11, fill=DARK_TEXT, rx=1.5)
    return Art(s, s, body)


def future_picture():
    """A rising chart."""
    s = ILLUSTRATION
    body = _disc(96)
    body += rect(38, 52, 124, 96, fill=PANEL, stroke=DIVIDER, sw=1.5, rx=12)
    for i, h in enumerate((18, 30, 24, 44, 56)):
        x = 54 + i * 20
        body += rect(x, 136 - h, 12, h, fill=DIVIDER, rx=3)
    line = "M56 118L80 100L100 108L124 80L146 66"
    body += path(line, stroke=GREEN, sw=3)
    body += circle(146, 66, 5, fill=GREEN)
    return Art(s, s, body)


def page(picture, body_lines, dots, back_label="Back", next_label="Next"):
    files = {
        "image_1.png": full_backdrop(CARD),
        "button_1.png": secondary_button(194, 56, back_label),
        "button_2.png": primary_button(194, 56, next_label),
        "image_2.png": subtitle(body_lines),
        "image_3.png": header(),
        "image_4.png": dots,
        "image_5.png": picture,
    }
    return files


second = page(secure_picture(), ["Your keys are encrypted and never leave",
                                 "this computer. Only you can use them."],
              page_dots())
second["image_5.png"] = page_dots(active=1, show_inactive=False)
second["image_6.png"] = secure_picture()

FOLDERS = {
    "build_frame1": page(assets_picture(), ["Hold Ether and seven popular tokens",
                                            "in one simple desktop wallet."], page_dots(active=0)),
    "build_frame3": second,
    "build_frame2": page(future_picture(), ["Send assets, follow live prices and",
                                            "keep the whole history at hand."], page_dots(active=2),
                         next_label="Get started"),
}
