#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the item set-up page's pictures as SVG sources into
resources/pictures/items/:

  ChordOps.Image1      209 x 20, a piano keyboard from F to C: 19 white keys
                       11 pixels wide, black keys 7 wide and 12 high, each
                       centred half a pixel left of the boundary it sits on
                       (the preview marks F sharp at x 7..13, white keys at
                       y 13, black keys at y 5);
  StaffPicture195x42   195 x 42, a treble staff: lines at y 12, 16, 20, 24,
                       28 (the preview's reference y is the top line), the
                       clef in x 2..20.

The accidentals and the note head of the staff preview are items 0-4 of
ImageList_Micro (tools/make_rhythm_pictures.py).
Run it again after a change and commit the SVG files; the build does not run it.
"""
import os
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "resources", "pictures", "items")


def svg(name, w, h, body):
    with open(os.path.join(OUT, name), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
                'shape-rendering="crispEdges">\n%s</svg>\n' % (w, h, w, h, body))


# --- keyboard -----------------------------------------------------------------
W, H, KEY = 209, 20, 11
body = '<rect x="0" y="0" width="%d" height="%d" fill="white"/>\n' % (W, H)
for i in range(1, 19):
    body += '<rect x="%d" y="0" width="1" height="%d" fill="#808080"/>\n' % (i * KEY, H)
body += '<rect x="0.5" y="0.5" width="%d" height="%d" fill="none" stroke="#404040"/>\n' % (W - 1, H - 1)
# White keys from F: F G A B C D E, then again. A black key follows the
# white keys F, G, A, C and D of each octave.
white = "FGABCDE"
for i in range(19 - 1):
    if white[i % 7] in "FGACD":
        boundary = (i + 1) * KEY
        body += '<rect x="%d" y="0" width="7" height="12" fill="#101010"/>\n' % (boundary - 4)
svg("ChordOps.Image1.svg", W, H, body)

# --- staff ------------------------------------------------------------------
W, H = 195, 42
body = '<rect x="0" y="0" width="%d" height="%d" fill="white"/>\n' % (W, H)
for y in (12, 16, 20, 24, 28):
    body += '<rect x="0" y="%d" width="%d" height="1" fill="black"/>\n' % (y, W)
body += '<rect x="0" y="12" width="1" height="17" fill="black"/>\n'
# A treble clef drawn around the G line (y 24).
body += ('<path d="M10.5 38 C13 38 13.4 35 11.6 34.2 M11.8 36 L9.2 4 C9 1.6 11.8 1.4 12.4 4 '
         'C13.2 8 8 12 5.6 17 C3.4 21.5 6 27.6 11 27.6 C15.4 27.6 16.4 21.6 12 20.6 '
         'C8.6 20 7.2 24 9.6 25.4" fill="none" stroke="black" stroke-width="1.3" '
         'shape-rendering="geometricPrecision"/>\n')
svg("StaffPicture195x42.svg", W, H, body)
