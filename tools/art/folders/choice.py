"""Create-or-restore choice page: two large choice cards on one panel."""

from onboarding import *

PANEL_W, PANEL_H = 864, 482            # behind both choices, centred on (540, 378)
PANEL_BOX = (540 - PANEL_W // 2, 378 - PANEL_H // 2, 540 + PANEL_W // 2, 378 + PANEL_H // 2)
CHOICE_W, CHOICE_H = 404, 442


def choice(icon_name, title, lines, action, primary):
    """One choice: icon, title, explanation and the look of a button."""
    w, h = CHOICE_W, CHOICE_H
    body = rect(1, 1, w - 2, h - 2, fill=STRIPE, stroke=DIVIDER, rx=RADIUS_PANEL)
    body += place(hero(icon_name, 104, fill=PANEL, under=None), (w - 104) / 2, 70)
    body += text(w / 2, 222, title, 20, "semibold", TEXT, anchor="middle")
    for i, line in enumerate(lines):
        body += text(w / 2, 262 + i * 22, line, 14, "medium", MUTED, anchor="middle")
    bw, bh = 324, 48
    look = (primary_button if primary else secondary_button)(bw, bh, action, under=STRIPE)
    body += place(look, (w - bw) / 2, h - 40 - bh)
    return Art(w, h, body, under=PANEL)


top = backdrop(540, 93, 820, 186, [PANEL_BOX])
bottom = backdrop(540, 645, 820, 150, [PANEL_BOX])
hint = text(410, 645 - 570, "Either way, your wallet is kept encrypted on this computer",
            12, "medium", LABEL, anchor="middle")

FOLDERS = {
    "build_frame8": {
        "image_1.png": backdrop(65, 360, 130, 720, [PANEL_BOX]),
        "image_2.png": backdrop(1015, 360, 130, 720, [PANEL_BOX]),
        "image_3.png": panel(PANEL_W, PANEL_H),
        "image_4.png": top,
        "image_5.png": Art(bottom.w, bottom.h, bottom.body + hint),
        "button_1.png": choice("plus", "Create a new wallet",
                               ["Get a fresh wallet with its own", "12-word recovery phrase."],
                               "Create new wallet", primary=True),
        "button_2.png": choice("restore", "Restore a wallet",
                               ["Bring back a wallet you already own", "by typing its 12 recovery words."],
                               "Restore wallet", primary=False),
        "image_6.png": header(),
    },
}
