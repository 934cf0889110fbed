"""Dashboard: totals, own address and the asset table."""

from signed_in import *

TOP_PANEL = (320, 24, 1060, 118)
TABLE_PANEL = (320, 178, 1060, 629)
ROW_MARKS = {  # file: ticker, in the table's row order
    "image_9.png": "ETH",
    "image_10.png": "USDT",
    "image_12.png": "WBTC",
    "image_4.png": "LINK",
    "image_5.png": "TUSD",
    "image_6.png": "UNI",
    "image_7.png": "USDC",
    "image_8.png": "SHIB",
}

FOLDERS = {
    "frame0": {
        "image_1.png": page(TOP_PANEL, TABLE_PANEL),
        **side_bar("Dashboard", {
            "top": "image_2.png", "header": "image_11.png", "foot": "image_3.png",
            "logout": "button_2.png", "Dashboard": "button_1.png", "Send": "button_3.png",
            "History": "button_4.png", "Settings": "button_5.png",
        }),
        **{f: asset_mark(t, ROW_MARK) for f, t in ROW_MARKS.items()},
        "button_6.png": small_icon("copy"),
        "button_7.png": small_icon("refresh"),
    },
}
