"""Sign-in screen."""

from onboarding import *

CARD = (300, 170, 780, 610)
left, right, top, bottom = backdrops(150, 90, 656, CARD)
masked, plain = eye_pair()

FOLDERS = {
    "build1_frame9": {
        "image_1.png": left,
        "image_2.png": right,
        "image_3.png": top,
        "image_4.png": bottom,
        "image_5.png": subtitle("Sign in to your local account"),
        "image_6.png": field_frame(FIELD_W, FIELD_H),
        "entry_1.png": entry_bg(276, 54),
        "image_7.png": icon_art("user", FIELD_ICON, MUTED, under=PANEL),
        "image_8.png": field_frame(FIELD_W, FIELD_H),
        "button_1.png": icon_button("info", INFO),
        "button_2.png": masked,
        "button_8.png": plain,
        "entry_2.png": entry_bg(294, 54),
        "button_4.png": primary_button(400, 56, "Sign in"),
        "image_9.png": header(),
        "button_5.png": link_strip(69, 32, "Help"),
        "button_6.png": link_strip(70, 32, "Exit"),
        "button_7.png": link_strip(110, 32, "Create account", colour=TEXT),
        "image_10.png": field_frame(FIELD_W, FIELD_H, red=True),
        "image_11.png": text_art(400, 18, "Your wallet stays on this computer", size=12, colour=LABEL),
    },
}
