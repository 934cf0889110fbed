"""Send section: the Ether and token transfer forms and their two sent pages."""

from signed_in import *

SIDE_BAR = {
    "top": "image_6.png", "header": "image_7.png", "foot": "image_5.png", "logout": "button_1.png",
    "Dashboard": "button_2.png", "Send": "button_3.png", "History": "button_4.png", "Settings": "button_5.png",
}
SENT_SIDE_BAR = {
    "top": "image_3.png", "header": "image_4.png", "foot": "image_2.png", "logout": "button_1.png",
    "Dashboard": "button_2.png", "Send": "button_3.png", "History": "button_4.png", "Settings": "button_5.png",
}
STRIPS = ("image_1.png", "image_2.png", "image_3.png", "image_4.png")
HINT = "A transfer cannot be undone: check the address before you send"
SENT_LINES = ("The transfer has been handed to the network. It can take",
              "a few minutes to show in your balance and history.")

# The token selector's arrow: the selector is 39 px high and its arrow
# element is stretched to that height, so the picture has it already.
ARROW_W, ARROW_H = 24, 39
arrow = Art(ARROW_W, ARROW_H, icon("chevron_down", 4, (ARROW_H - 16) / 2, 16, MUTED), under=PANEL)

frame = field_frame(FIELD_W, FIELD_H)
ground = entry_bg(ENTRY_W, ENTRY_H)


def form(bottom):
    """What both transfer forms share; the Send button's states are named per form."""
    return {
        **strips(STRIPS, 638, 309, bottom, hint=HINT),
        **side_bar("Send", SIDE_BAR),
        "image_8.png": frame,            # token field
        "image_10.png": frame,           # amount
        "image_11.png": frame,           # recipient
        "entry_1.png": ground,
        "entry_2.png": ground,
        "button_11.png": small_icon("refresh"),
    }


def sent_page(current, title):
    return {
        "image_1.png": page(panel_box(568)),
        **side_bar("Send", SENT_SIDE_BAR),
        **sent_message(("image_5.png", "image_6.png", "image_7.png"), title, SENT_LINES),
        **send_tabs(current, "button_6.png", "button_7.png"),
        "button_8.png": dashboard_link(),
    }


FOLDERS = {
    "frame2": {  # Ether transfer
        **form(568),
        "image_9.png": asset_mark("ETH", FIELD_MARK),
        "button_6.png": action("Send"),
        "button_6_2.png": action("Send", enabled=False),
        **send_tabs("ether", "button_7.png", "button_8.png"),
    },
    "frame4": {  # token transfer
        **form(572),
        **token_field_marks({
            "image_12.png": "WBTC", "image_13.png": "LINK", "image_14.png": "USDT", "image_15.png": "TUSD",
            "image_16.png": "UNI", "image_17.png": "USDC", "image_18.png": "SHIB",
        }),
        "button_7.png": action("Send"),
        "button_7_2.png": action("Send", enabled=False),
        **send_tabs("token", "button_8.png", "button_9.png"),
        "button_10.png": arrow,
    },
    "frame3": sent_page("ether", "Ether sent"),
    "frame12": sent_page("token", "Tokens sent"),
}
