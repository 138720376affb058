#!/usr/bin/env python3
"""Draws the glyphs of the program's icon font as SVG files in assets/icons/.

Each file is named "<code point>-<glyph name>.svg" (hexadecimal, lower case); the
font build reads the code point and the name from the file name. The drawings are
plain filled paths on a 1000 x 1000 canvas: shapes drawn clockwise add ink, shapes
drawn counter-clockwise cut holes (non-zero winding), so holes stay inside ink.

Run it again after changing a drawing; the SVG files are what the build uses.
"""
import math
import os
import sys

GLYPHS = """
25be volume-1
e73c share
e800 upload-cloud
e801 bug
e802 clock
e803 saw
e804 gear
e805 microphone
e806 minus-circle
e807 down-dir
e808 pencil
e809 trash-empty
e80a cancel
e80b wrench
e80c file-circle
e80d play
e80e stop
e80f check
e810 logout
e811 star
e812 arrow-right
e813 arrow-left
e814 star-empty
e815 ok-circle
e816 resize-full
e817 resize-small
e818 pause
e819 download-cloud
e81a send-plane
e81b check-single-fat
e81c volume-2
e81d volume-3
e81e volume-mute
e81f volume-off
e820 android-1
e821 login
e822 add-user
e823 fullscreen
e824 check-double
e825 user
e826 check-single
e827 left-open-big
e828 tag
e829 rubbish-bin
e82a plus
e82b shit
e82c crab
e82d priority
e82e bell
e82f th-list
e830 ok-thin
e831 magnifier
e832 calendar
e833 quote-left
e834 left-open
e835 right-open
e836 right-dir
e837 left-dir
e838 down
e839 camera
e83a keyboard
e83b mouse
e83c zoom-in
e83d zoom-out
e83e credit-card
e83f volume
e840 status
e841 expand
e842 plus-circle
e843 lock
e844 align-justify
e845 up-dir
e846 play-circle
e847 marquee
e848 reply
e849 pin
e84a picture
e84b trash-custom
e84c ie
e84d recognize
e84e add-file
e84f aliens
e850 cross
e851 speech-bubble-empty
e852 chat
e853 fullscreen-1
e854 brush-alt
e855 doc
e856 rtf
e857 xls
e858 pdf
e859 speech-bubble
e85a attention
e85b eye
e85c clipboard
e85d tavo-reply
e85e search
e85f star-1
e860 watchers
e861 sort-list
e862 download
e863 bag
e864 user-1
e865 logout-1
e866 graph
e867 calendar-1
e868 users
e869 up-bold
e86a saveimage
e86b cancel-share
e86c archive
e86d returnstep
e86e rectangleimage
e86f more
e870 fullscreen-3
e871 freedraw
e872 clipboardcopy
e873 cancelname
e874 asterisk
e875 arrowright
e876 alabel
e877 microphoneoff
e879 horizontal-rule
e880 tavo-mic
e881 upload-outline
e884 external-link
e889 paper-pin
e88a unpin
e8c1 nextplay
e8c2 bugs
e8c4 folder
e8c5 microphone-1
e8c6 recurring
e8c7 speaker
e8c8 speakeroff
e903 circle_button
e904 settings_button
e905 freedraw_button
e906 line_button
e907 rect_button
e908 close_button
e909 return_button
e90a arrow_button
e950 screenunlock
e951 screenlock
ebea star-list
ebed question
ebee down-small
f008 menu
f086 info-circled-alt
f096 check-empty
f097 bookmark-empty
f0ca list-bullet
f0e0 mail-alt
f100 angle-double-left
f101 angle-double-right
f103 angle-double-down
f106 angle-up
f107 angle-down
f10c circle-empty
f110 spinner
f118 smile
f141 ellipsis
f142 ellipsis-vert
f147 minus-squared-alt
f17a windows
f17b android
f188 bug-3
f192 dot-circled
f1ce circle-notch
f342 paypal
"""


# --- primitives: each returns one closed sub-path; cut=True makes a hole ---------

def _area(pts):
    return sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
               for i in range(len(pts))) / 2.0


def poly(pts, cut=False):
    pts = list(pts)
    if (_area(pts) > 0) == cut:
        pts.reverse()
    return "M" + " L".join("%.1f %.1f" % p for p in pts) + " Z"


def rect(x, y, w, h, cut=False):
    return poly([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], cut)


def circle(cx, cy, r, cut=False):
    s = 0 if cut else 1
    return ("M%.1f %.1f A%.1f %.1f 0 1 %d %.1f %.1f A%.1f %.1f 0 1 %d %.1f %.1f Z"
            % (cx - r, cy, r, r, s, cx + r, cy, r, r, s, cx - r, cy))


def ring(cx, cy, r, w):
    return [circle(cx, cy, r), circle(cx, cy, r - w, cut=True)]


def frame(x, y, w, h, t):
    return [rect(x, y, w, h), rect(x + t, y + t, w - 2 * t, h - 2 * t, cut=True)]


def line(x1, y1, x2, y2, w=90, cut=False):
    dx, dy = x2 - x1, y2 - y1
    n = math.hypot(dx, dy) or 1.0
    ox, oy = -dy / n * w / 2, dx / n * w / 2
    return poly([(x1 + ox, y1 + oy), (x2 + ox, y2 + oy), (x2 - ox, y2 - oy), (x1 - ox, y1 - oy)], cut)


def polyline(pts, w=90):
    out = [line(a[0], a[1], b[0], b[1], w) for a, b in zip(pts, pts[1:])]
    out += [circle(p[0], p[1], w / 2) for p in pts[1:-1]]
    return out


def arc(cx, cy, r, a0, a1, w=90, steps=24):
    pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
            cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
    return polyline(pts, w)


def star(cx, cy, r, cut=False):
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.42
        a = math.radians(-90 + 36 * i)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return poly(pts, cut)


def tri(direction, cx=500, cy=500, s=300, cut=False):
    pts = {"down": [(cx - s, cy - s / 2), (cx + s, cy - s / 2), (cx, cy + s / 2)],
           "up": [(cx - s, cy + s / 2), (cx + s, cy + s / 2), (cx, cy - s / 2)],
           "right": [(cx - s / 2, cy - s), (cx + s / 2, cy), (cx - s / 2, cy + s)],
           "left": [(cx + s / 2, cy - s), (cx - s / 2, cy), (cx + s / 2, cy + s)]}[direction]
    return poly(pts, cut)


def chevron(direction, cx=500, cy=500, s=250, w=110):
    pts = {"left": [(cx + s / 2, cy - s), (cx - s / 2, cy), (cx + s / 2, cy + s)],
           "right": [(cx - s / 2, cy - s), (cx + s / 2, cy), (cx - s / 2, cy + s)],
           "up": [(cx - s, cy + s / 2), (cx, cy - s / 2), (cx + s, cy + s / 2)],
           "down": [(cx - s, cy - s / 2), (cx, cy + s / 2), (cx + s, cy - s / 2)]}[direction]
    return polyline(pts, w)


def arrow(x1, y1, x2, y2, w=100, head=200):
    a = math.atan2(y2 - y1, x2 - x1)
    bx, by = x2 - head * 0.8 * math.cos(a), y2 - head * 0.8 * math.sin(a)
    left = (x2 - head * math.cos(a - 0.6), y2 - head * math.sin(a - 0.6))
    right = (x2 - head * math.cos(a + 0.6), y2 - head * math.sin(a + 0.6))
    return [line(x1, y1, bx, by, w), poly([(x2, y2), left, right])]


def cross(cx=500, cy=500, s=280, w=120):
    return [line(cx - s, cy - s, cx + s, cy + s, w), line(cx + s, cy - s, cx - s, cy + s, w)]


def plus(cx=500, cy=500, s=300, w=120):
    return [rect(cx - s, cy - w / 2, 2 * s, w), rect(cx - w / 2, cy - s, w, 2 * s)]


def check(cx=500, cy=520, s=1.0, w=120):
    return polyline([(cx - 300 * s, cy), (cx - 90 * s, cy + 210 * s), (cx + 320 * s, cy - 230 * s)], w)


# --- composite drawings ----------------------------------------------------------

def speaker(waves=0, mute=False, off=False):
    out = [poly([(120, 380), (280, 380), (480, 200), (480, 800), (280, 620), (120, 620)])]
    for i in range(waves):
        out += arc(480, 500, 150 + 130 * i, -50, 50, 70)
    if mute:
        out += cross(760, 500, 130, 80)
    if off:
        out.append(line(100, 150, 900, 850, 80))
    return out


def cloud(cx=500, cy=560):
    return [circle(cx - 200, cy + 60, 170), circle(cx + 40, cy - 80, 230), circle(cx + 250, cy + 70, 160),
            rect(cx - 200, cy + 60, 450, 170)]


def cloud_arrow(up):
    out = cloud()
    if up:
        out.append(poly([(500, 420), (640, 580), (550, 580), (550, 700), (450, 700), (450, 580), (360, 580)], cut=True))
    else:
        out.append(poly([(500, 720), (640, 560), (550, 560), (550, 430), (450, 430), (450, 560), (360, 560)], cut=True))
    return out


def person(cx=500, top=120, scale=1.0):
    r = 160 * scale
    return [circle(cx, top + r, r),
            poly([(cx - 320 * scale, top + 780 * scale), (cx - 260 * scale, top + 480 * scale),
                  (cx + 260 * scale, top + 480 * scale), (cx + 320 * scale, top + 780 * scale)])]


def bug():
    out = [circle(500, 300, 120), poly([(330, 420), (670, 420), (690, 650), (500, 860), (310, 650)])]
    out.append(rect(485, 450, 30, 380, cut=True))
    for y in (470, 600, 730):
        out.append(line(180, y - 60, 330, y, 60))
        out.append(line(820, y - 60, 670, y, 60))
    return out


def gear():
    out = []
    for i in range(8):
        a = math.radians(i * 45)
        out.append(line(500 + 240 * math.cos(a), 500 + 240 * math.sin(a),
                        500 + 400 * math.cos(a), 500 + 400 * math.sin(a), 150))
    out += [circle(500, 500, 300), circle(500, 500, 120, cut=True)]
    return out


def microphone(off=False):
    out = [circle(500, 280, 140), rect(360, 280, 280, 200), circle(500, 480, 140)]
    out += arc(500, 480, 240, 0, 180, 70)
    out += [rect(465, 720, 70, 120), rect(340, 820, 320, 60)]
    if off:
        out.append(line(150, 120, 850, 880, 80))
    return out


def trash():
    return [rect(220, 180, 560, 90), rect(420, 110, 160, 90), poly([(260, 300), (740, 300), (700, 880), (300, 880)]),
            rect(380, 380, 60, 420, cut=True), rect(560, 380, 60, 420, cut=True)]


def page(fold=True):
    out = [poly([(200, 80), (620, 80), (800, 260), (800, 920), (200, 920)]),
           poly([(280, 160), (580, 160), (580, 300), (720, 300), (720, 840), (280, 840)], cut=True)]
    return out



def magnifier(sign=None):
    out = ring(420, 420, 290, 90) + [line(620, 620, 880, 880, 150)]
    if sign == "+":
        out += plus(420, 420, 130, 70)
    if sign == "-":
        out.append(rect(290, 385, 260, 70))
    return out


def calendar(dots=True):
    out = frame(140, 180, 720, 700, 80) + [rect(140, 180, 720, 200), rect(280, 100, 80, 160), rect(640, 100, 80, 160)]
    if dots:
        for x in (290, 460, 630):
            for y in (500, 680):
                out.append(rect(x, y, 90, 90))
    return out


def bubble(filled=True, two=False):
    out = [poly([(120, 150), (880, 150), (880, 680), (420, 680), (220, 860), (260, 680), (120, 680)])]
    if not filled:
        out.append(poly([(200, 230), (800, 230), (800, 600), (200, 600)], cut=True))
    if two:
        out.append(rect(250, 300, 500, 70, cut=True))
        out.append(rect(250, 450, 350, 70, cut=True))
    return out


def fullscreen(inward=False):
    out = []
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        cx, cy = 500 - sx * 380, 500 - sy * 380
        if inward:
            cx, cy = 500 - sx * 120, 500 - sy * 120
        out.append(poly([(cx, cy), (cx + sx * 260, cy), (cx + sx * 260, cy + sy * 90), (cx + sx * 90, cy + sy * 90),
                         (cx + sx * 90, cy + sy * 260), (cx, cy + sy * 260)]))
    return out


def lines(n=4, x=150, w=700, t=90, gap=None, bullets=False):
    gap = gap or (700 // n)
    out = []
    for i in range(n):
        y = 150 + i * gap + (gap - t) / 2
        if bullets:
            out.append(circle(x + 45, y + t / 2, 60))
            out.append(rect(x + 180, y, w - 180, t))
        else:
            out.append(rect(x, y, w, t))
    return out


def lock(open_=False):
    out = [rect(200, 440, 600, 460), circle(500, 620, 70, cut=True), rect(470, 620, 60, 160, cut=True)]
    if open_:
        out += arc(650, 330, 180, 180, 360, 90) + [rect(425, 330, 90, 130)]
    else:
        out += arc(500, 330, 200, 180, 360, 90) + [rect(255, 330, 90, 130), rect(655, 330, 90, 130)]
    return out


def folder():
    return [poly([(100, 200), (400, 200), (470, 290), (900, 290), (900, 830), (100, 830)])]


def eye():
    pts_top = [(100 + 800 * i / 20, 500 - 320 * math.sin(math.pi * i / 20)) for i in range(21)]
    pts_bot = [(900 - 800 * i / 20, 500 + 320 * math.sin(math.pi * i / 20)) for i in range(1, 20)]
    return [poly(pts_top + pts_bot), circle(500, 500, 190, cut=True), circle(500, 500, 100)]


def picture(frame_only=False):
    out = frame(100, 160, 800, 680, 80)
    if not frame_only:
        out += [poly([(180, 760), (400, 460), (560, 640), (660, 540), (820, 760)]), circle(680, 340, 80)]
    return out


def clipboard(copy=False):
    out = frame(180, 150, 640, 770, 80) + [rect(340, 90, 320, 160)]
    if copy:
        out += [rect(320, 420, 360, 70), rect(320, 570, 360, 70), rect(320, 720, 240, 70)]
    return out


def smile():
    return ring(500, 500, 400, 80) + [circle(360, 390, 60), circle(640, 390, 60)] + arc(500, 480, 230, 20, 160, 70)


def android():
    out = [poly([(250, 430), (750, 430), (750, 760), (250, 760)]), rect(320, 700, 110, 200), rect(570, 700, 110, 200),
           rect(120, 450, 100, 280), rect(780, 450, 100, 280)]
    out += [poly([(250, 400)] + [(500 - 250 * math.cos(math.pi * i / 20), 400 - 240 * math.sin(math.pi * i / 20))
                                 for i in range(21)][1:] + [(750, 400)])]
    out += [circle(400, 300, 35, cut=True), circle(600, 300, 35, cut=True), line(330, 100, 400, 200, 40),
            line(670, 100, 600, 200, 40)]
    return out


def letter_box(letter):
    """A document with a bold letter-like mark (doc, rtf, xls, pdf)."""
    out = page()
    marks = {"W": polyline([(320, 420), (400, 740), (500, 520), (600, 740), (680, 420)], 70),
             "R": polyline([(360, 760), (360, 420), (560, 420), (620, 500), (560, 580), (360, 580)], 70)
             + [line(520, 580, 640, 760, 70)],
             "X": cross(500, 590, 150, 80),
             "P": polyline([(380, 760), (380, 420), (580, 420), (640, 500), (580, 580), (380, 580)], 70)}
    return out + marks[letter]


def hexagon_ring():
    pts = [(500 + 400 * math.cos(math.radians(60 * i + 30)), 500 + 400 * math.sin(math.radians(60 * i + 30)))
           for i in range(6)]
    inner = [(500 + 300 * math.cos(math.radians(60 * i + 30)), 500 + 300 * math.sin(math.radians(60 * i + 30)))
             for i in range(6)]
    return [poly(pts), poly(inner, cut=True)]


def drawing(name):
    d = {
        "volume-1": lambda: speaker(1),
        "volume-2": lambda: speaker(2),
        "volume-3": lambda: speaker(3),
        "volume": lambda: speaker(2),
        "volume-mute": lambda: speaker(0, mute=True),
        "volume-off": lambda: speaker(0, off=True),
        "speaker": lambda: speaker(2),
        "speakeroff": lambda: speaker(0, mute=True),
        "share": lambda: [circle(250, 500, 130), circle(750, 230, 130), circle(750, 770, 130),
                          line(250, 500, 750, 230, 70), line(250, 500, 750, 770, 70)],
        "upload-cloud": lambda: cloud_arrow(True),
        "download-cloud": lambda: cloud_arrow(False),
        "bug": bug,
        "bugs": bug,
        "bug-3": bug,
        "clock": lambda: ring(500, 500, 400, 80) + [rect(460, 230, 80, 310), rect(460, 460, 220, 80)],
        "saw": lambda: [poly([(100, 350), (900, 350), (900, 550)] +
                             [(900 - 100 * i - (50 if i % 2 else 0), 550 + (90 if i % 2 == 0 else 0))
                              for i in range(9)] + [(100, 550)])],
        "gear": gear,
        "settings_button": gear,
        "microphone": microphone,
        "microphone-1": microphone,
        "tavo-mic": microphone,
        "microphoneoff": lambda: microphone(True),
        "minus-circle": lambda: [circle(500, 500, 400), rect(270, 450, 460, 100, cut=True)],
        "plus-circle": lambda: [circle(500, 500, 400), rect(270, 450, 460, 100, cut=True),
                                rect(450, 270, 100, 180, cut=True), rect(450, 550, 100, 180, cut=True)],
        "down-dir": lambda: [tri("down")],
        "up-dir": lambda: [tri("up")],
        "right-dir": lambda: [tri("right")],
        "left-dir": lambda: [tri("left")],
        "pencil": lambda: [poly([(620, 140), (860, 380), (380, 860), (140, 860), (140, 620)])],
        "brush-alt": lambda: [line(820, 180, 460, 540, 120), poly([(420, 500), (500, 580), (380, 820), (160, 860), (250, 620)])],
        "freedraw": lambda: polyline([(120, 700), (280, 380), (430, 640), (600, 300), (760, 560), (880, 300)], 80),
        "freedraw_button": lambda: polyline([(120, 700), (280, 380), (430, 640), (600, 300), (760, 560), (880, 300)], 80),
        "trash-empty": trash,
        "rubbish-bin": trash,
        "trash-custom": trash,
        "cancel": lambda: cross(),
        "cross": lambda: cross(500, 500, 320, 130),
        "close_button": lambda: cross(500, 500, 320, 130),
        "cancelname": lambda: ring(500, 500, 400, 80) + cross(500, 500, 170, 80),
        "cancel-share": lambda: [circle(500, 500, 400)] + [line(320, 320, 680, 680, 90, cut=True),
                                                            line(680, 320, 320, 680, 90, cut=True)],
        "wrench": lambda: [line(300, 700, 620, 380, 140)] + ring(680, 320, 200, 110) + [circle(200, 800, 90)],
        "file-circle": lambda: [circle(500, 500, 420), rect(360, 280, 280, 440, cut=True)],
        "play": lambda: [tri("right", 540, 500, 380)],
        "nextplay": lambda: [tri("right", 440, 500, 360), rect(700, 140, 100, 720)],
        "play-circle": lambda: ring(500, 500, 400, 80) + [tri("right", 540, 500, 200)],
        "stop": lambda: [rect(200, 200, 600, 600)],
        "pause": lambda: [rect(220, 160, 200, 680), rect(580, 160, 200, 680)],
        "check": check,
        "check-single": lambda: check(w=80),
        "check-single-fat": lambda: check(w=150),
        "ok-thin": lambda: check(w=50),
        "check-double": lambda: check(420, 540, 0.8, 90) + check(620, 540, 0.8, 90),
        "ok-circle": lambda: ring(500, 500, 400, 80) + check(500, 520, 0.6, 80),
        "logout": lambda: frame(120, 150, 420, 700, 80)[:1] + [rect(200, 230, 340, 540, cut=True)] + arrow(420, 500, 900, 500, 100),
        "logout-1": lambda: frame(120, 150, 420, 700, 80)[:1] + [rect(200, 230, 340, 540, cut=True)] + arrow(420, 500, 900, 500, 100),
        "login": lambda: [rect(460, 150, 420, 700), rect(540, 230, 260, 540, cut=True)] + arrow(100, 500, 620, 500, 100),
        "star": lambda: [star(500, 520, 430)],
        "star-1": lambda: [star(500, 520, 430)],
        "star-empty": lambda: [star(500, 520, 430), star(500, 540, 260, cut=True)],
        "star-list": lambda: [star(300, 500, 250)] + [rect(600, 260, 300, 80), rect(600, 460, 300, 80), rect(600, 660, 300, 80)],
        "arrow-right": lambda: arrow(120, 500, 880, 500, 130, 320),
        "arrowright": lambda: arrow(120, 500, 880, 500, 100, 260),
        "arrow_button": lambda: arrow(180, 820, 820, 180, 100, 280),
        "arrow-left": lambda: arrow(880, 500, 120, 500, 130, 320),
        "resize-full": lambda: arrow(480, 520, 160, 840, 90, 220) + arrow(520, 480, 840, 160, 90, 220),
        "resize-small": lambda: arrow(160, 840, 440, 560, 90, 220) + arrow(840, 160, 560, 440, 90, 220),
        "expand": lambda: arrow(480, 520, 160, 840, 90, 220) + arrow(520, 480, 840, 160, 90, 220),
        "send-plane": lambda: [poly([(100, 470), (900, 120), (620, 880), (470, 560)]), poly([(470, 560), (900, 120), (500, 540)], cut=False)],
        "android-1": android,
        "android": android,
        "add-user": lambda: person(380, 140, 0.9) + plus(800, 300, 130, 70),
        "user": lambda: person(),
        "user-1": lambda: person(),
        "users": lambda: person(350, 220, 0.75) + person(680, 120, 0.75),
        "watchers": lambda: eye(),
        "fullscreen": lambda: fullscreen(),
        "fullscreen-1": lambda: fullscreen(),
        "fullscreen-3": lambda: fullscreen(True),
        "left-open-big": lambda: chevron("left", 500, 500, 400, 120),
        "left-open": lambda: chevron("left"),
        "right-open": lambda: chevron("right"),
        "angle-up": lambda: chevron("up"),
        "angle-down": lambda: chevron("down"),
        "down-small": lambda: chevron("down", 500, 500, 180, 90),
        "angle-double-left": lambda: chevron("left", 380) + chevron("left", 640),
        "angle-double-right": lambda: chevron("right", 360) + chevron("right", 620),
        "angle-double-down": lambda: chevron("down", 500, 360) + chevron("down", 500, 620),
        "down": lambda: arrow(500, 120, 500, 880, 130, 320),
        "tag": lambda: [poly([(100, 120), (500, 120), (900, 520), (520, 900), (100, 480)]), circle(300, 320, 80, cut=True)],
        "plus": lambda: plus(),
        "shit": lambda: [poly([(150, 850), (850, 850), (780, 680), (220, 680)]), poly([(250, 650), (750, 650), (680, 480), (320, 480)]),
                         poly([(350, 450), (650, 450), (560, 280), (500, 130), (440, 280)])],
        "crab": lambda: [circle(500, 600, 250), circle(200, 300, 110), circle(800, 300, 110), line(260, 400, 380, 480, 60),
                         line(740, 400, 620, 480, 60)] + [line(300, 650 + 60 * i, 130, 700 + 80 * i, 50) for i in range(3)]
                        + [line(700, 650 + 60 * i, 870, 700 + 80 * i, 50) for i in range(3)],
        "priority": lambda: [rect(150, 600, 160, 280), rect(420, 400, 160, 480), rect(690, 150, 160, 730)],
        "graph": lambda: [rect(100, 820, 800, 70)] + polyline([(150, 700), (380, 420), (560, 560), (860, 200)], 90),
        "bell": lambda: [poly([(500, 140)] + [(500 + 260 * math.sin(math.pi * i / 12), 400 - 260 * math.cos(math.pi * i / 12))
                                            for i in range(1, 7)] + [(760, 650), (860, 760), (140, 760), (240, 650)]
                              + [(500 - 260 * math.sin(math.pi * i / 12), 400 - 260 * math.cos(math.pi * i / 12))
                                 for i in range(6, 0, -1)]), circle(500, 820, 90)],
        "th-list": lambda: [rect(120, 160 + 250 * i, 180, 180) for i in range(3)] + [rect(360, 160 + 250 * i, 520, 180) for i in range(3)],
        "magnifier": magnifier,
        "search": magnifier,
        "zoom-in": lambda: magnifier("+"),
        "zoom-out": lambda: magnifier("-"),
        "recognize": lambda: fullscreen() + [circle(500, 500, 130)],
        "calendar": calendar,
        "calendar-1": lambda: calendar(False),
        "quote-left": lambda: [circle(300, 560, 150), poly([(160, 560), (300, 200), (380, 230), (300, 560)]),
                               circle(680, 560, 150), poly([(540, 560), (680, 200), (760, 230), (680, 560)])],
        "camera": lambda: [rect(100, 280, 800, 540), rect(340, 180, 320, 140), circle(500, 550, 190, cut=True), circle(500, 550, 110)],
        "saveimage": lambda: frame(100, 160, 800, 680, 80) + arrow(500, 260, 500, 740, 110, 260),
        "keyboard": lambda: frame(60, 240, 880, 520, 70) + [rect(160 + 150 * i, 350, 90, 90) for i in range(5)]
                            + [rect(230 + 150 * i, 480, 90, 90) for i in range(4)] + [rect(260, 610, 480, 70)],
        "mouse": lambda: [rect(260, 300, 480, 400), circle(500, 300, 240), circle(500, 700, 240), rect(470, 120, 60, 200, cut=True)],
        "credit-card": lambda: frame(80, 200, 840, 600, 70) + [rect(80, 330, 840, 110), rect(180, 620, 200, 70)],
        "status": lambda: ring(500, 500, 400, 80) + [circle(500, 500, 200)],
        "dot-circled": lambda: ring(500, 500, 400, 80) + [circle(500, 500, 200)],
        "circle_button": lambda: ring(500, 500, 380, 90),
        "circle-empty": lambda: ring(500, 500, 380, 90),
        "lock": lambda: lock(),
        "screenlock": lambda: lock(),
        "screenunlock": lambda: lock(True),
        "align-justify": lambda: lines(5),
        "horizontal-rule": lambda: [rect(100, 450, 800, 100)],
        "menu": lambda: lines(3, gap=260, t=110),
        "list-bullet": lambda: lines(3, gap=260, bullets=True),
        "sort-list": lambda: [rect(150, 200, 700, 100), rect(150, 450, 500, 100), rect(150, 700, 300, 100)],
        "marquee": lambda: [rect(100 + 140 * i, 130, 80, 70) for i in range(6)] + [rect(100 + 140 * i, 800, 80, 70) for i in range(6)]
                           + [rect(100, 130 + 140 * i, 70, 80) for i in range(1, 5)] + [rect(830, 130 + 140 * i, 70, 80) for i in range(1, 5)],
        "rectangleimage": lambda: frame(120, 200, 760, 600, 90),
        "rect_button": lambda: frame(120, 200, 760, 600, 90),
        "line_button": lambda: [line(180, 820, 820, 180, 100)],
        "reply": lambda: [poly([(100, 450), (450, 150), (450, 330), (650, 330), (880, 500), (880, 850), (750, 600), (450, 560), (450, 750)])],
        "tavo-reply": lambda: [poly([(100, 450), (450, 150), (450, 330), (650, 330), (880, 500), (880, 850), (750, 600), (450, 560), (450, 750)])],
        "returnstep": lambda: arc(520, 520, 300, 200, 450, 100) + [poly([(130, 400), (370, 380), (220, 580)])],
        "return_button": lambda: arc(520, 520, 300, 200, 450, 100) + [poly([(130, 400), (370, 380), (220, 580)])],
        "recurring": lambda: arc(500, 500, 330, 20, 160, 100) + arc(500, 500, 330, 200, 340, 100)
                             + [poly([(720, 300), (920, 420), (720, 520)]), poly([(280, 700), (80, 580), (280, 480)])],
        "pin": lambda: [circle(500, 320, 220), circle(500, 320, 90, cut=True), poly([(330, 450), (670, 450), (500, 900)])],
        "paper-pin": lambda: [line(500, 560, 500, 900, 60), rect(330, 120, 340, 100), poly([(380, 200), (620, 200), (700, 560), (300, 560)])],
        "unpin": lambda: [line(500, 560, 500, 900, 60), rect(330, 120, 340, 100), poly([(380, 200), (620, 200), (700, 560), (300, 560)]),
                          line(120, 120, 880, 880, 70)],
        "picture": picture,
        "ie": lambda: ring(520, 520, 340, 140) + [rect(260, 470, 520, 90), poly([(100, 700), (850, 150), (900, 200), (150, 760)])],
        "add-file": lambda: page() + plus(500, 580, 170, 80),
        "aliens": lambda: [circle(500, 450, 330), rect(260, 450, 480, 400), circle(380, 440, 80, cut=True), circle(620, 440, 80, cut=True),
                           poly([(260, 850), (340, 760), (420, 850), (500, 760), (580, 850), (660, 760), (740, 850)])],
        "speech-bubble-empty": lambda: bubble(False),
        "speech-bubble": lambda: bubble(True),
        "chat": lambda: bubble(True, True),
        "doc": lambda: letter_box("W"),
        "rtf": lambda: letter_box("R"),
        "xls": lambda: letter_box("X"),
        "pdf": lambda: letter_box("P"),
        "attention": lambda: [poly([(500, 100), (920, 860), (80, 860)]), rect(455, 320, 90, 300, cut=True), rect(455, 680, 90, 90, cut=True)],
        "eye": eye,
        "clipboard": lambda: clipboard(),
        "clipboardcopy": lambda: clipboard(True),
        "download": lambda: arrow(500, 100, 500, 700, 130, 300) + [rect(120, 800, 760, 90)],
        "upload-outline": lambda: arrow(500, 700, 500, 100, 130, 300) + [rect(120, 800, 760, 90)],
        "up-bold": lambda: arrow(500, 900, 500, 100, 170, 380),
        "bag": lambda: [rect(120, 340, 760, 520), rect(200, 420, 600, 360, cut=True)] + arc(500, 340, 180, 180, 360, 80),
        "archive": lambda: [rect(100, 160, 800, 180), rect(160, 380, 680, 480), rect(400, 460, 200, 80, cut=True)],
        "more": lambda: [circle(180, 500, 100), circle(500, 500, 100), circle(820, 500, 100)],
        "ellipsis": lambda: [circle(180, 500, 100), circle(500, 500, 100), circle(820, 500, 100)],
        "ellipsis-vert": lambda: [circle(500, 180, 100), circle(500, 500, 100), circle(500, 820, 100)],
        "asterisk": lambda: [line(500 + 380 * math.cos(math.radians(a)), 500 + 380 * math.sin(math.radians(a)),
                                  500 - 380 * math.cos(math.radians(a)), 500 - 380 * math.sin(math.radians(a)), 120)
                             for a in (90, 30, 150)],
        "alabel": lambda: polyline([(200, 880), (500, 120), (800, 880)], 120) + [rect(320, 560, 360, 100)],
        "external-link": lambda: [rect(120, 260, 560, 620), rect(200, 340, 400, 460, cut=True)] + arrow(420, 580, 880, 120, 100, 260),
        "folder": folder,
        "question": lambda: arc(500, 330, 200, 180, 400, 110) + [line(560, 500, 500, 640, 110), circle(500, 820, 80)],
        "info-circled-alt": lambda: ring(500, 500, 400, 80) + [circle(500, 300, 60), rect(455, 410, 90, 320)],
        "check-empty": lambda: frame(140, 140, 720, 720, 90),
        "bookmark-empty": lambda: [poly([(220, 100), (780, 100), (780, 900), (500, 650), (220, 900)]),
                                   poly([(310, 190), (690, 190), (690, 710), (500, 540), (310, 710)], cut=True)],
        "mail-alt": lambda: [rect(100, 200, 800, 600)] + [poly([(150, 250), (850, 250), (500, 560)], cut=True)],
        "spinner": lambda: [circle(500 + 340 * math.cos(math.radians(45 * i)), 500 + 340 * math.sin(math.radians(45 * i)), 40 + 10 * i)
                            for i in range(8)],
        "circle-notch": lambda: arc(500, 500, 340, -60, 240, 110),
        "smile": smile,
        "minus-squared-alt": lambda: frame(140, 140, 720, 720, 90) + [rect(280, 455, 440, 90)],
        "windows": lambda: [poly([(100, 220), (440, 170), (440, 470), (100, 470)]), poly([(480, 160), (900, 100), (900, 470), (480, 470)]),
                            poly([(100, 520), (440, 520), (440, 830), (100, 780)]), poly([(480, 520), (900, 520), (900, 900), (480, 840)])],
        "paypal": lambda: polyline([(300, 880), (420, 140), (640, 140), (720, 260), (640, 440), (420, 440)], 110),
    }
    if name not in d:
        raise SystemExit("no drawing for " + name)
    shapes = d[name]()
    return [s for s in shapes]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "icons")
    os.makedirs(out_dir, exist_ok=True)
    for old in os.listdir(out_dir):
        if old.endswith(".svg"):
            os.remove(os.path.join(out_dir, old))
    count = 0
    for row in GLYPHS.split("\n"):
        if not row.strip():
            continue
        code, name = row.split()
        paths = drawing(name)
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" width="1000" height="1000">\n'
               '<path fill-rule="nonzero" d="%s"/>\n</svg>\n' % " ".join(paths))
        with open(os.path.join(out_dir, "%s-%s.svg" % (code, name)), "w") as f:
            f.write(svg)
        count += 1
    print("wrote %d glyphs" % count)


if __name__ == "__main__":
    main()
