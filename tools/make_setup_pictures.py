#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the pictures of the keys, roots and tone range dialog as SVG sources
into resources/pictures/setup/:

  Image29      308 x 35  four-octave keyboard from F (MIDI 41) to E (88):
               white keys 11 pixels wide from y 3, black keys to y 21; the
               strip y 0..2 stays white for the range line the dialog draws.
  Image31      160 x 123 grand staff: treble lines at y 28..60, bass lines at
               y 81..113, 8 pixels apart, so that a head whose centre the
               dialog places at y = 4 * (10 - 7 * (octave - 6) - letter)
               (+ 5 below middle C) sits on its line or space.
  KeySig_0..11 37 x 26   key signatures for the key buttons, index = fifths + 6
               (KeySig_0 six flats, KeySig_6 none, KeySig_11 five sharps).

The clefs of Image31 are the staff sheet's own clefs (Image12, Image13, made
by tools/staffpictures) scaled from line spacing 10 to 8.
Run it again after a change and commit the SVG files; the build does not run it.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PICS = os.path.join(HERE, "..", "resources", "pictures")
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(PICS, "setup")


def svg(name, w, h, body):
    with open(os.path.join(OUT, name), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
                % (w, h, w, h, body))


def clef_path(name):
    with open(os.path.join(PICS, "staff", name + ".svg")) as f:
        m = re.search(r'<path[^>]*\sd="([^"]+)"', f.read())
    return m.group(1)


# --- Image29: the keyboard ----------------------------------------------------
WHITE_W, TOP, BOTTOM, BLACK_BOTTOM = 11, 3, 34, 21
body = '<rect x="0" y="0" width="308" height="35" fill="#ffffff"/>\n'
for i in range(28):
    x = i * WHITE_W
    body += ('<rect x="%g" y="%g" width="%g" height="%g" fill="#ffffff" stroke="#000000" stroke-width="1"/>\n'
             % (x + 0.5, TOP + 0.5, WHITE_W, BOTTOM - TOP))
# black keys: after F, G, A, C, D of each octave (white keys 0, 1, 2, 4, 5)
for octave in range(4):
    for w in (0, 1, 2, 4, 5):
        edge = (octave * 7 + w + 1) * WHITE_W
        if edge >= 308:
            continue
        body += '<rect x="%d" y="%d" width="7" height="%d" fill="#000000"/>\n' % (edge - 4, TOP, BLACK_BOTTOM - TOP)
body += '<rect x="307" y="3" width="1" height="32" fill="#000000"/>\n'
svg("Image29.svg", 308, 35, body)

# --- Image31: the grand staff -------------------------------------------------
body = '<rect x="0" y="0" width="160" height="123" fill="#ffffff"/>\n'
for y in list(range(28, 61, 8)) + list(range(81, 114, 8)):
    body += '<rect x="4" y="%g" width="152" height="1" fill="#000000"/>\n' % (y - 0.5)
body += '<rect x="4" y="27.5" width="1" height="86" fill="#000000"/>\n'
body += '<rect x="155" y="27.5" width="1" height="86" fill="#000000"/>\n'
# G clef: curl (picture row 44 at spacing 10) on the G line y 52
body += '<g transform="translate(8 16.8) scale(0.8)"><path fill="#000" fill-rule="evenodd" d="%s"/></g>\n' % clef_path("Image12")
# F clef: F line (picture row 9) on y 89
body += '<g transform="translate(7 81.8) scale(0.8)"><path fill="#000" fill-rule="evenodd" d="%s"/></g>\n' % clef_path("Image13")
svg("Image31.svg", 160, 123, body)

# --- key signatures -------------------------------------------------------------
SPACE = 5
LINE0 = 3
SHARP_STEPS = [0, 3, -1, 2, 5, 1, 4]   # F C G D A E B, in half spaces below the top line
FLAT_STEPS = [4, 1, 5, 2, 6, 3, 7]     # B E A D G C F


def sharp(x, y):
    return ('<path fill="#000" d="M%g %gh1v10h-1z M%g %gh1v10h-1z"/>\n' % (x + 1, y - 5, x + 3, y - 6)
            + '<path fill="#000" d="M%g %gl5 -1.3v1.6l-5 1.3z M%g %gl5 -1.3v1.6l-5 1.3z"/>\n'
            % (x - 0.5, y - 1.2, x - 0.5, y + 2.0))


def flat(x, y):
    return ('<path fill="#000" d="M%g %gh1v10h-1z"/>\n' % (x, y - 7)
            + '<path fill="#000" fill-rule="evenodd" d="M%g %gc2 -2.2 4.6 -1.6 3.6 0.6c-0.6 1.3 -2 2.2 -3.6 2.6z'
              'M%g %gc1.4 -1.2 2.8 -1.1 2.4 0.2c-0.3 0.8 -1.2 1.4 -2.4 1.6z"/>\n' % (x + 1, y + 0.6, x + 1, y + 1.2))


for k in range(-6, 6):
    body = ''
    for i in range(5):
        body += '<rect x="1" y="%g" width="35" height="1" fill="#000000"/>\n' % (LINE0 + i * SPACE - 0.5)
    for i in range(abs(k)):
        x = 4 + i * 5
        if k > 0:
            body += sharp(x, LINE0 + SHARP_STEPS[i] * SPACE / 2)
        else:
            body += flat(x, LINE0 + FLAT_STEPS[i] * SPACE / 2)
    svg("KeySig_%d.svg" % (k + 6), 37, 26, body)
