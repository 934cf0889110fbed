"""User name, password and password confirmation screens of a registration."""

from onboarding import *

CARD = (300, 145, 780, 685)
HERO = 120
masked, plain = eye_pair()
back = secondary_button(194, 56, "Back")
following = primary_button(194, 56, "Next")


def pieces(bottom_cy):
    return dict(zip(("image_1.png", "image_2.png", "image_3.png", "image_4.png"),
                    backdrops(150, 81, bottom_cy, CARD)))


FOLDERS = {
    "build1_frame4": {  # user name
        **pieces(682),
        "image_5.png": hero("user", HERO),
        "image_6.png": subtitle("The name you will sign in with on this computer"),
        "image_7.png": field_frame(FIELD_W, FIELD_H),
        "entry_1.png": entry_bg(276, 54),
        "image_8.png": icon_art("user", FIELD_ICON, MUTED, under=PANEL),
        "button_1.png": icon_button("info", INFO),
        "button_2.png": back,
        "button_3.png": following,
        "image_9.png": header(),
    },
    "build1_frame5": {  # password and strength meter
        **pieces(691),
        "image_5.png": hero("lock", HERO),
        "image_6.png": subtitle("Use 8 or more characters; a digit or a capital letter helps"),
        "image_7.png": field_frame(FIELD_W, FIELD_H),
        "entry_1.png": entry_bg(294, 54),
        "button_1.png": icon_button("info", INFO),
        "button_2.png": masked,
        "button_3.png": back,
        "button_4.png": following,
        "button_5.png": plain,
        "image_8.png": header(),
    },
    "build1_frame11": {  # password confirmation
        **pieces(691),
        "image_5.png": hero("shield_tick", HERO),
        "image_6.png": subtitle("Type the same password once more"),
        "button_1.png": back,
        "image_7.png": field_frame(FIELD_W, FIELD_H),
        "image_7_2.png": field_frame(FIELD_W, FIELD_H, red=True),
        "entry_1.png": entry_bg(294, 54),
        "button_2.png": masked,
        "button_3.png": icon_button("info", INFO),
        "button_4.png": following,
        "button_5.png": plain,
        "image_8.png": header(),
    },
}
