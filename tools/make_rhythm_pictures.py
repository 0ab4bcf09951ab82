#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the rhythm drawing's pictures as SVG sources into
resources/pictures/rhythm/: the six note glyphs (also the note-value buttons
of the rhythm set-up page), the rest strip, the small-picture strip with the
triplet number, the four verdict icons and the playback cursor bar.

Each picture has the pixel size and anchor points the rhythm layout places
it by (src/exercises/Rytme_Layout.h):
  notes 20 x 30, head centred at (4.4, 25), stem at x 8.5 from y 1 (beam
  levels at y 1, 6, 11 in the picture), the staff line through y 25;
  rests 16 x 30 per item, staff line through y 15.5, item = note value - 1;
  micro items 9 x 9: 0-4 the staff preview's accidentals and head, 5 the
  triplet number;
  verdict icons 12 x 12, item = late, early, wrong, correct;
  cursor bar 1600 x 3.
Run it again after a change and commit the SVG files; the build does not run it.
"""
import os
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "resources", "pictures", "rhythm")


def svg(name, w, h, body):
    with open(os.path.join(OUT, name), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
                % (w, h, w, h, body))


# --- notes -----------------------------------------------------------------
HEAD = '<ellipse cx="4.4" cy="25" rx="4.3" ry="3.1" transform="rotate(-20 4.4 25)" fill="black"/>\n'
HOLLOW = ('<path fill="black" fill-rule="evenodd" d="M0.2 25a4.3 3.1 -20 1 0 8.6 0a4.3 3.1 -20 1 0 -8.6 0z'
          'M2.0 26.2a3.0 1.2 -35 1 0 4.8 -2.4a3.0 1.2 -35 1 0 -4.8 2.4z"/>\n')
STEM = '<rect x="7.9" y="1" width="1.2" height="24" fill="black"/>\n'


def flag(y):
    return ('<path fill="black" d="M9.1 %g C9.6 %g 15.5 %g 14.2 %g C15 %g 12 %g 9.1 %g Z"/>\n'
            % (y, y + 3.5, y + 6, y + 12, y + 7.5, y + 5.2, y + 3.2))


WHOLE = ('<path fill="black" fill-rule="evenodd" d="M0 25a5.6 3.5 0 1 0 11.2 0a5.6 3.5 0 1 0 -11.2 0z'
         'M3.4 26.6a2.6 1.7 -55 1 0 4.4 -3.2a2.6 1.7 -55 1 0 -4.4 3.2z"/>\n')
# The whole note is drawn one pixel further left than the others.
svg("SpeedButton1.svg", 20, 30, WHOLE.replace("M0 25", "M0.8 25"))
svg("SpeedButton2.svg", 20, 30, HOLLOW + STEM)
svg("SpeedButton3.svg", 20, 30, HEAD + STEM)
svg("SpeedButton4.svg", 20, 30, HEAD + STEM + flag(1))
svg("SpeedButton5.svg", 20, 30, HEAD + STEM + flag(1) + flag(6))
svg("SpeedButton6.svg", 20, 30, HEAD + STEM + flag(1) + flag(6) + flag(11))

# --- rests: one strip of six 16 x 30 items ----------------------------------


def at(i, body):
    return '<g transform="translate(%d 0)">\n%s</g>\n' % (16 * i, body)


def blob(x, y):
    # the round head of an eighth-type rest with its hook to the stem
    return ('<circle cx="%g" cy="%g" r="1.9" fill="black"/>\n'
            '<path d="M%g %g C%g %g %g %g %g %g" fill="none" stroke="black" stroke-width="1.2"/>\n'
            % (x, y, x - 0.5, y + 1.2, x + 1.5, y + 2.6, x + 3.3, y + 2.2, x + 6.5, y + 0.6))


def hook_rest(levels):
    # levels of heads; the stem slants from the top head's right down-left
    top = 15.5 - 5 * (levels - 1) - 6
    stem_top_x = 9.2 + 0.9 * (levels - 1)
    body = '<path d="M%g %g L%g %g" stroke="black" stroke-width="1.3" fill="none"/>\n' % (
        stem_top_x, top + 0.5, 4.2, 26.5 if levels > 1 else 24)
    for k in range(levels):
        y = top + 5 * k + 1.5
        x = 3.2 + 0.9 * (levels - 1 - k)
        body += blob(x, y)
    return body


QUARTER_REST = ('<path d="M4.6 3.6 L9.4 9.6 L5.2 15.2 L9.6 21" fill="none" stroke="black" stroke-width="2.4" '
                'stroke-linejoin="miter" stroke-linecap="butt"/>\n'
                '<path d="M9.6 21 C6.4 19 3.6 21.6 7.6 26.6" fill="none" stroke="black" stroke-width="1.9" '
                'stroke-linecap="round"/>\n')
rests = (at(0, '<rect x="1.5" y="15.5" width="9" height="4.5" fill="black"/>\n')
         + at(1, '<rect x="1.5" y="11" width="9" height="4.5" fill="black"/>\n')
         + at(2, QUARTER_REST)
         + at(3, hook_rest(1))
         + at(4, hook_rest(2))
         + at(5, hook_rest(3)))
svg("ImageList_Rests.svg", 96, 30, rests)

# --- micro strip: nine-pixel items: 0 double sharp, 1 sharp, 2 natural, 3 flat,
# 4 note head (the item set-up page's staff preview) and 5 the triplet number.
# Each glyph sits where the preview places it relative to the head's centre
# row: double sharp 2, sharp and natural 6, flat 5, head 2.
DOUBLE_SHARP = '<path d="M0.6 0.6 L4.4 4.4 M4.4 0.6 L0.6 4.4" stroke="black" stroke-width="1.2"/>\n'
SHARP = ('<path d="M1.6 1.5 V9 M3.6 0.8 V8.3" stroke="black" stroke-width="0.8"/>\n'
         '<path d="M0.3 5 L5 3.8 M0.3 7.6 L5 6.4" stroke="black" stroke-width="1.3"/>\n')
NATURAL = ('<path d="M1 1 V7.6 M4 4.4 V9" stroke="black" stroke-width="0.8"/>\n'
           '<path d="M1 5.2 L4 4.4 M1 7.6 L4 6.8" stroke="black" stroke-width="1.2"/>\n')
FLAT = ('<path d="M0.9 0 V7.6" stroke="black" stroke-width="0.8"/>\n'
        '<path d="M0.9 7.6 C2.8 6.6 4.2 5.6 3.8 4.6 C3.4 3.8 1.9 4.2 0.9 5.1" fill="none" stroke="black" '
        'stroke-width="1"/>\n')
HEAD_MICRO = '<ellipse cx="3.2" cy="2.2" rx="3" ry="2.1" transform="rotate(-20 3.2 2.2)" fill="black"/>\n'
MICRO = ''.join('<g transform="translate(%d 0)">\n%s</g>\n' % (9 * i, g)
                for i, g in enumerate([DOUBLE_SHARP, SHARP, NATURAL, FLAT, HEAD_MICRO]))
THREE = ('<path fill="black" d="M2.3 1.6 C3.4 0.6 6.6 0.3 7.3 1.9 C7.9 3.4 6.6 4.3 5.3 4.6 '
         'C6.8 4.8 7.6 5.8 7.1 7.1 C6.4 8.9 2.6 9.1 1.2 7.6 L2 6.9 C3 7.9 5.3 8 5.7 6.7 '
         'C6 5.6 5 5 3.6 5 L3.8 4.2 C5 4.2 6 3.6 5.8 2.4 C5.6 1.3 3.8 1.3 2.9 2.3 Z"/>\n')
svg("ImageList_Micro.svg", 54, 9, MICRO + '<g transform="translate(45 0)">\n' + THREE + '</g>\n')

# --- verdict icons: late, early, wrong, correct ------------------------------


def icon(i, colour, mark):
    return ('<g transform="translate(%d 0)">\n<circle cx="6" cy="6" r="5.6" fill="%s"/>\n%s</g>\n'
            % (12 * i, colour, mark))


ARROW_RIGHT = '<path d="M3 6 H8.6 M6.2 3.4 L8.8 6 L6.2 8.6" stroke="white" stroke-width="1.5" fill="none"/>\n'
ARROW_LEFT = '<path d="M9 6 H3.4 M5.8 3.4 L3.2 6 L5.8 8.6" stroke="white" stroke-width="1.5" fill="none"/>\n'
CROSS = '<path d="M3.6 3.6 L8.4 8.4 M8.4 3.6 L3.6 8.4" stroke="white" stroke-width="1.7" fill="none"/>\n'
CHECK = '<path d="M3 6.2 L5.2 8.4 L9 3.8" stroke="white" stroke-width="1.7" fill="none"/>\n'
svg("RythmEvalPNGImages.svg", 48, 12,
    icon(0, "#e07b00", ARROW_RIGHT) + icon(1, "#2f6fd0", ARROW_LEFT) + icon(2, "#d02020", CROSS)
    + icon(3, "#1a9a2a", CHECK))

# --- playback cursor bar ----------------------------------------------------
svg("Image39.svg", 1600, 3,
    '<rect x="0" y="0" width="1600" height="3" fill="#2a62c9"/>\n'
    '<rect x="0" y="1" width="1600" height="1" fill="#5d8ee6"/>\n')

# --- the rhythm set-up page's other value buttons ------------------------------
# Triplets (SpeedButton7-10: half, quarter, eighth, sixteenth), dotted values
# (SpeedButton25-29: whole .. sixteenth) and the eight patterns of the rhythm
# generator (SpeedButton30, 36, 31, 35, 32, 33, 34, 37 = patterns 1..8).
# Notes in a group stand 10 pixels apart; beams join the stems at y 1, 5, 9;
# the triplets are 39 pixels high, their number below the heads.


def head_at(x, filled=True):
    if filled:
        return '<ellipse cx="%g" cy="25" rx="4.1" ry="3" transform="rotate(-20 %g 25)" fill="black"/>\n' % (x, x)
    return ('<ellipse cx="%g" cy="25" rx="4.1" ry="3" transform="rotate(-20 %g 25)" fill="none" '
            'stroke="black" stroke-width="1.3"/>\n' % (x, x))


def stem_at(x):
    return '<rect x="%g" y="1" width="1.1" height="24" fill="black"/>\n' % (x + 3.4)


def group(values, dots=(), triplet=False, width=None):
    """values: per note 2 half, 3 quarter, 4 eighth, 5 sixteenth, 6 32nd."""
    n = len(values)
    w = width or (10 * n + 8)
    body = ''
    xs = [5 + 10 * i for i in range(n)]
    for x, v in zip(xs, values):
        body += head_at(x, v >= 3) + stem_at(x)
    # beams: level k joins neighbours that both have at least k+1 beams
    for level in range(3):
        y = 1 + 4 * level
        for i in range(n - 1):
            if values[i] - 3 > level and values[i + 1] - 3 > level:
                body += '<rect x="%g" y="%g" width="%g" height="2.4" fill="black"/>\n' % (
                    xs[i] + 3.4, y, xs[i + 1] - xs[i] + 1.1)
        # a note with more beams than its neighbours gets a short one
        for i in range(n):
            if values[i] - 3 > level:
                left = i > 0 and values[i - 1] - 3 > level
                right = i < n - 1 and values[i + 1] - 3 > level
                if not left and not right and n > 1:
                    x0 = xs[i] + 3.4 - (5 if i == n - 1 else 0)
                    body += '<rect x="%g" y="%g" width="6.1" height="2.4" fill="black"/>\n' % (x0, y)
    if n == 1 and values[0] >= 4:
        for k in range(values[0] - 3):
            body += flag(1 + 5 * k).replace('M9.1', 'M%g' % (xs[0] + 4.5)).replace('14.2', '%g' % (xs[0] + 9.6))
    for i in dots:
        body += '<circle cx="%g" cy="24" r="1.4" fill="black"/>\n' % (xs[i] + 7.5)
    if triplet:
        # the triplet number below the heads
        body += ('<text x="%g" y="37.5" text-anchor="middle" font-family="serif" font-style="italic" '
                 'font-weight="bold" font-size="9">3</text>\n' % ((xs[0] + xs[-1]) / 2))
    return w, body


def picture(name, values, dots=(), triplet=False, width=None):
    w, body = group(values, dots, triplet, width)
    svg(name, w, 39 if triplet else 30, body)


# triplets: three of the value beamed (halves and quarters bracketed by the 3)
for number, value in ((7, 2), (8, 3), (9, 4), (10, 5)):
    picture("SpeedButton%d.svg" % number, [value] * 3, triplet=True)
# dotted values: the plain glyph and a dot
svg("SpeedButton25.svg", 20, 30, WHOLE.replace("M0 25", "M0.8 25") + '<circle cx="14.5" cy="24" r="1.4" fill="black"/>\n')
svg("SpeedButton26.svg", 20, 30, HOLLOW + STEM + '<circle cx="12" cy="24" r="1.4" fill="black"/>\n')
svg("SpeedButton27.svg", 20, 30, HEAD + STEM + '<circle cx="12" cy="24" r="1.4" fill="black"/>\n')
svg("SpeedButton28.svg", 20, 30, HEAD + STEM + flag(1) + '<circle cx="16.5" cy="24" r="1.4" fill="black"/>\n')
svg("SpeedButton29.svg", 20, 30, HEAD + STEM + flag(1) + flag(6) + '<circle cx="16.5" cy="24" r="1.4" fill="black"/>\n')
# the patterns, in the order of the generator's table
picture("SpeedButton30.svg", [4, 4])            # 1 two eighths
picture("SpeedButton36.svg", [4, 4, 4])         # 2 three eighths
picture("SpeedButton31.svg", [5, 5])            # 3 two sixteenths
picture("SpeedButton35.svg", [5, 5, 5])         # 4 three sixteenths
picture("SpeedButton32.svg", [5, 5, 5, 5])      # 5 four sixteenths
picture("SpeedButton33.svg", [6, 6])            # 6 two 32nds
picture("SpeedButton34.svg", [6, 6, 6, 6])      # 7 four 32nds
picture("SpeedButton37.svg", [4, 3, 4])         # 8 eighth, quarter, eighth
