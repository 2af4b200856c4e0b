"""The tall picture down the left side of the agreement and setting pages (1100 x 2304,
shown at a quarter of its size), with the mark and word mark in its upper part."""

import numpy as np

import scenes
from brand import MARK_HEIGHT, PANEL, WHITE, INK, paint_mark, wordmark_mask
from paint import Mask, text_width, FONT_WORDMARK

W, H = 1100, 2304


def left_picture():
    c = scenes.landscape(W, H, "dusk", seed=64, horizon=0.7, sun=(0.56, 0.6), sun_r=0.028,
                         trees="left", peak=0.13)
    scenes.vignette(c, 0.3)
    # Darker sky at the top, where the mark sits.
    band = int(H * 0.45)
    a = (np.linspace(1.0, 0.0, band, dtype=np.float32) ** 1.3 * 0.45)[:, None].repeat(W, axis=1)
    c.paint(Mask(0, 0, a), (14, 14, 30))
    mark_w = 560
    mx, my = (W - mark_w) / 2, 380
    paint_mark(c, mx, my, mark_w, shadow=0.5)
    cap = 150
    baseline = my + mark_w * MARK_HEIGHT + 90 + cap
    word_w = text_width("Pilvo", FONT_WORDMARK, cap / 0.72)
    word = wordmark_mask((W - word_w) / 2, baseline, cap)
    c.paint(word.shifted(0, 8), INK, opacity=0.4, blur=14)
    c.paint(word, WHITE)
    # The picture meets the page's grey panel on its right: let it settle into it.
    edge = 90
    a = (np.linspace(0.0, 1.0, edge, dtype=np.float32) ** 2 * 0.5)[None, :].repeat(H, axis=0)
    c.paint(Mask(W - edge, 0, a), PANEL)
    return c
