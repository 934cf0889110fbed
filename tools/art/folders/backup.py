"""New-wallet branch: backup acknowledgement pair, recovery-phrase display and
check, restore screen and the wallet-created page."""

from onboarding import *

ACK_CARD = (300, 145, 780, 685)
WIDE_CARD = (80, 145, 1000, 669)
CHECK_CARD = (80, 179, 1000, 539)
CREATED_CARD = (300, 165, 780, 625)
HERO = 120


def acknowledgement(ticked):
    return {
        "image_1.png": full_backdrop(ACK_CARD),
        "image_2.png": hero("key", HERO),
        "image_3.png": subtitle(["Your recovery words are the only way to",
                                 "restore this wallet. Nobody can do it for you."]),
        "button_1.png": (primary_button if ticked else disabled_button)(400, 56, "Continue"),
        "image_4.png": header(),
        "button_2.png": tick_box(24, ticked),
    }


def sides(top_cy, bottom_cy, card):
    return dict(zip(("image_1.png", "image_2.png", "image_3.png", "image_4.png"),
                    backdrops(40, top_cy, bottom_cy, card)))


def boxes(first, count, state="normal"):
    return {f"image_{first + i}.png": word_box(state) for i in range(count)}


def entries(count):
    return {f"entry_{i + 1}.png": entry_bg(133, 42) for i in range(count)}


msg = "These words do not make a valid recovery phrase. Check each word."
tw = text_width(msg, 14, "medium")
left = (560 - (16 + 8 + tw)) / 2
refused = Art(560, 28, icon("alert", left, 6, 16, RED) + text(left + 24, 14, msg, 14, "medium", RED))

FOLDERS = {
    "build_frame4": acknowledgement(ticked=False),
    "build_frame5": acknowledgement(ticked=True),
    "build_frame7": {  # the phrase of the new wallet
        **sides(81, 683, WIDE_CARD),
        **boxes(5, 12),
        "image_17.png": subtitle("Write the 12 words down in this order and keep them offline", w=640),
        "button_1.png": disabled_button(392, 56, "Continue"),
        "button_4.png": primary_button(392, 56, "Continue"),
        "button_2.png": link_strip(89, 14, "Copy words", size=12, colour=MUTED, under=PANEL, icon="copy"),
        "image_18.png": header(),
    },
    "build1_frame10": {  # check of four words
        **sides(101, 616, CHECK_CARD),
        **boxes(5, 4),
        **entries(4),
        "image_9.png": subtitle("Type words 4, 7, 9 and 12 of your recovery phrase", w=640),
        "image_12.png": word_box("ok"),
        "button_1.png": disabled_button(392, 56, "Create wallet"),
        "button_2.png": primary_button(392, 56, "Create wallet"),
        "image_10.png": header(),
    },
    "build1_frame2": {  # restore from twelve words
        **sides(81, 659, WIDE_CARD),
        **boxes(5, 12),
        **entries(12),
        "image_17.png": subtitle("Type the 12 words of your recovery phrase, one word in each box", w=640),
        "button_1.png": disabled_button(392, 56, "Recover wallet"),
        "button_2.png": primary_button(392, 56, "Recover wallet"),
        "image_18.png": header(),
        "image_19.png": refused,
    },
    "build_frame6": {  # wallet created
        "image_1.png": full_backdrop(CREATED_CARD),
        "image_2.png": hero("check_circle", HERO, icon_colour=GREEN),
        "image_3.png": subtitle(["Your wallet is ready. Open it to see your",
                                 "balances and start sending."]),
        "button_1.png": primary_button(312, 56, "Open wallet"),
        "image_4.png": header(),
        "image_5.png": text_art(400, 16, "Keep your recovery phrase somewhere safe", size=12, colour=LABEL),
    },
}
