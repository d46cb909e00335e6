#!/usr/bin/python3
"""Generates every PNG of Tessarine's editor from code, so the artwork can be
rebuilt, tweaked and reviewed like the rest of the source.

Needs these Debian packages (nothing from pip):
    apt-get install python3-cairo python3-pil python3-fonttools

Run from anywhere (use Debian's interpreter, which sees those packages):
    /usr/bin/python3 resources/generate_artwork.py

Writes resources/images/*.png next to this script.  The output is
deterministic: the same packages give the same bytes on every run.

All text is set in resources/fonts/Manrope-Medium.ttf, the same file the
plug-in embeds, turned into vector outlines here (with the font's own pair
kerning) so that nothing depends on the fonts installed on the machine.

The background is drawn in design pixels (1024 x 800).  The editor scales it
down to as little as 512 x 400, so labels stay at 13 px or more and hairlines
are avoided.  Dial faces sit centred in the dials' layout rectangles, because
the dial component only draws its pointer (a bar from 0.15 to 0.40 of the
dial's size out from the centre) on top of the background.
"""

import math
import os

import cairo
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from PIL import Image, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "images")
FONT_FILE = os.path.join(HERE, "fonts", "Manrope-Medium.ttf")

# ---------------------------------------------------------------- palette

BG_TOP = (31, 33, 37)
BG_BOTTOM = (21, 22, 25)
CARD_TOP = (40, 43, 48)
CARD_BOTTOM = (32, 34, 38)
CARD_EDGE = (56, 60, 66)
WELL = (18, 19, 21)
LABEL = (186, 192, 200)
LABEL_DIM = (120, 126, 134)
TITLE = (228, 231, 236)
TICK = (92, 98, 106)
TICK_MAJOR = (150, 156, 165)
# The dials' pointer is 0xffc0c040; the lit parts of the artwork use the same hue.
ACCENT = (200, 198, 72)
ACCENT_BRIGHT = (238, 234, 118)
HELP_LIGHT = (96, 196, 255)
HELP_YELLOW = (255, 240, 40)
DISPLAY_FIELD = (19, 19, 19)

LABEL_SIZE = 14.0
LABEL_TRACKING = 1.4

# ---------------------------------------------------------------- layout (design pixels of the background)

DISPLAY = (8, 8, 712, 712)
ONSET_GAIN = (750, 78, 100, 100)
SUSTAIN_GAIN = (894, 78, 100, 100)
ONSET_LENGTH = (750, 238, 100, 100)
PAN = (894, 238, 100, 100)
AVERAGING = (894, 512, 100, 100)
LOCK = (847, 104, 50, 50)
ELLIPSE = (823, 390, 50, 50)
SOLO = (750, 470, 50, 50)
INVERT = (750, 550, 50, 50)
BYPASS = (750, 630, 50, 50)
HELP = (894, 654, 50, 50)
ZONE_SELECTOR = (840, 24, 64, 40)
BRIGHTNESS_SLIDER = (22, 733, 164, 34)
POINT_SIZE_SLIDER = (238, 733, 164, 34)
LOGO_BUTTON = (768, 748, 224, 32)

ZONE_CARD = (730, 8, 286, 446)
GLOBAL_CARD = (730, 462, 286, 258)
SLIDER_CARD = (8, 728, 412, 68)

LIMITED_START_DEG = 215.0
LIMITED_END_DEG = 505.0

# The slider's thumb radius is 0.8 of the puck's width; the framework insets the
# track by it at both ends.
PUCK_W, PUCK_H = 20, 34
THUMB_INSET = int(PUCK_W * 0.8)


def rgb(c, a=1.0):
    return (c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, a)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def centre(rect):
    x, y, w, h = rect
    return x + w / 2.0, y + h / 2.0


def polar(cx, cy, r, deg):
    """Point at angle deg, measured clockwise from straight up, as the dials do."""
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


# ---------------------------------------------------------------- text as outlines


class _CairoPen(BasePen):
    def __init__(self, glyph_set, ctx):
        super().__init__(glyph_set)
        self.ctx = ctx

    def _moveTo(self, p):
        self.ctx.move_to(*p)

    def _lineTo(self, p):
        self.ctx.line_to(*p)

    def _curveToOne(self, p1, p2, p3):
        self.ctx.curve_to(p1[0], p1[1], p2[0], p2[1], p3[0], p3[1])

    def _closePath(self):
        self.ctx.close_path()

    def _endPath(self):
        pass


class OutlineFont:
    def __init__(self, path):
        self.tt = TTFont(path)
        self.glyphs = self.tt.getGlyphSet()
        self.cmap = self.tt.getBestCmap()
        self.upem = float(self.tt["head"].unitsPerEm)
        self.cap_height = self.tt["OS/2"].sCapHeight / self.upem
        self.hmtx = self.tt["hmtx"]
        self._pair_tables = self._collect_pair_tables()
        self._kern_cache = {}

    def _collect_pair_tables(self):
        tables = []
        if "GPOS" not in self.tt:
            return tables
        gpos = self.tt["GPOS"].table
        indices = set()
        for record in gpos.FeatureList.FeatureRecord:
            if record.FeatureTag == "kern":
                indices.update(record.Feature.LookupListIndex)
        for index in sorted(indices):
            lookup = gpos.LookupList.Lookup[index]
            subtables = []
            for st in lookup.SubTable:
                if lookup.LookupType == 9:
                    st = st.ExtSubTable
                if getattr(st, "LookupType", 2) == 2:
                    subtables.append(st)
            tables.append(subtables)
        return tables

    @staticmethod
    def _x_advance(value):
        if value is None:
            return 0
        return getattr(value, "XAdvance", 0) or 0

    def kerning(self, left, right):
        key = (left, right)
        if key in self._kern_cache:
            return self._kern_cache[key]
        total = 0
        for subtables in self._pair_tables:
            for st in subtables:
                glyphs = st.Coverage.glyphs
                if left not in glyphs:
                    continue
                if st.Format == 1:
                    pairs = st.PairSet[glyphs.index(left)].PairValueRecord
                    hit = [p for p in pairs if p.SecondGlyph == right]
                    if not hit:
                        continue
                    total += self._x_advance(hit[0].Value1)
                    break
                c1 = st.ClassDef1.classDefs.get(left, 0)
                c2 = st.ClassDef2.classDefs.get(right, 0)
                total += self._x_advance(st.Class1Record[c1].Class2Record[c2].Value1)
                break
        self._kern_cache[key] = total
        return total

    def layout(self, text, size, tracking=0.0):
        """Glyph names with their pen positions, and the total advance."""
        scale = size / self.upem
        x = 0.0
        placed = []
        previous = None
        for ch in text:
            name = self.cmap.get(ord(ch), ".notdef")
            if previous is not None:
                x += self.kerning(previous, name) * scale + tracking
            placed.append((name, x))
            x += self.hmtx[name][0] * scale
            previous = name
        return placed, x

    def width(self, text, size, tracking=0.0):
        return self.layout(text, size, tracking)[1]

    def add_path(self, ctx, text, x, baseline, size, tracking=0.0, align="left"):
        placed, total = self.layout(text, size, tracking)
        if align == "centre":
            x -= total / 2.0
        elif align == "right":
            x -= total
        scale = size / self.upem
        for name, gx in placed:
            ctx.save()
            ctx.translate(x + gx, baseline)
            ctx.scale(scale, -scale)
            self.glyphs[name].draw(_CairoPen(self.glyphs, ctx))
            ctx.restore()
        return total


FONT = None


def font():
    global FONT
    if FONT is None:
        FONT = OutlineFont(FONT_FILE)
    return FONT


def draw_text(ctx, text, x, y, size, colour, tracking=0.0, align="left",
              middle=False, alpha=1.0, shadow=0.55):
    """Draws text with its baseline at y, or its capitals centred on y if middle."""
    f = font()
    baseline = y + f.cap_height * size / 2.0 if middle else y
    if shadow > 0:
        ctx.new_path()
        f.add_path(ctx, text, x, baseline + 1.0, size, tracking, align)
        ctx.set_source_rgba(0, 0, 0, shadow * alpha)
        ctx.fill()
    ctx.new_path()
    f.add_path(ctx, text, x, baseline, size, tracking, align)
    ctx.set_source_rgba(*rgb(colour, alpha))
    ctx.fill()


# ---------------------------------------------------------------- raster helpers


def new_surface(w, h, alpha=True):
    fmt = cairo.FORMAT_ARGB32 if alpha else cairo.FORMAT_RGB24
    surface = cairo.ImageSurface(fmt, w, h)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    return surface, ctx


def a8_from_pil(im):
    w, h = im.size
    stride = cairo.ImageSurface.format_stride_for_width(cairo.FORMAT_A8, w)
    data = bytearray(stride * h)
    raw = im.tobytes()
    for row in range(h):
        data[row * stride: row * stride + w] = raw[row * w: (row + 1) * w]
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_A8, w, h, stride)


def blurred_mask(w, h, draw, radius):
    """An alpha mask of whatever draw(ctx) fills, softened by a Gaussian blur."""
    surface = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    draw(ctx)
    surface.flush()
    im = Image.frombuffer("L", (w, h), bytes(surface.get_data()), "raw", "L",
                          surface.get_stride(), 1)
    if radius > 0:
        im = im.filter(ImageFilter.GaussianBlur(radius))
    return a8_from_pil(im)


def paint_shadow(ctx, w, h, draw, radius, colour=(0, 0, 0), alpha=0.5, dx=0.0, dy=0.0):
    mask = blurred_mask(w, h, draw, radius)
    ctx.save()
    ctx.set_source_rgba(*rgb(colour, alpha))
    ctx.mask_surface(mask, dx, dy)
    ctx.restore()


def save_png(surface, name, alpha):
    surface.flush()
    w, h = surface.get_width(), surface.get_height()
    data = bytes(surface.get_data())
    if alpha:
        im = Image.frombuffer("RGBA", (w, h), data, "raw", "BGRa", surface.get_stride(), 1)
    else:
        im = Image.frombuffer("RGB", (w, h), data, "raw", "BGRX", surface.get_stride(), 1)
    path = os.path.join(IMAGES, name)
    im.save(path, format="PNG", optimize=True)
    return path


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def vertical_gradient(y0, y1, top, bottom, a0=1.0, a1=None):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *rgb(top, a0))
    g.add_color_stop_rgba(1, *rgb(bottom, a0 if a1 is None else a1))
    return g


# ---------------------------------------------------------------- shared pieces


def draw_card(ctx, canvas, rect, radius=10):
    x, y, w, h = rect
    paint_shadow(ctx, canvas[0], canvas[1],
                 lambda c: (rounded_rect(c, x, y, w, h, radius), c.fill()),
                 radius=5, alpha=0.55, dy=2)
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.set_source(vertical_gradient(y, y + h, CARD_TOP, CARD_BOTTOM))
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(*rgb(CARD_EDGE))
    ctx.stroke()
    # A faint lit top edge gives the card some lift.
    rounded_rect(ctx, x + 1, y + 1, w - 2, h - 2, radius - 1)
    g = cairo.LinearGradient(0, y, 0, y + 24)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.07)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.set_line_width(1.0)
    ctx.stroke()


def draw_recess(ctx, canvas, x, y, w, h, r, fill=WELL, depth=0.6):
    """A shallow well cut into a card: dark inside, shadowed at the top, lit at the bottom lip."""
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source_rgba(*rgb(fill))
    ctx.fill()

    def inner(c):
        c.rectangle(0, 0, canvas[0], canvas[1])
        rounded_rect(c, x, y, w, h, r)
        c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        c.fill()

    ctx.save()
    rounded_rect(ctx, x, y, w, h, r)
    ctx.clip()
    paint_shadow(ctx, canvas[0], canvas[1], inner, radius=3, alpha=depth, dy=2)
    ctx.restore()
    rounded_rect(ctx, x + 0.5, y + 0.5, w - 1, h - 1, r)
    g = cairo.LinearGradient(0, y, 0, y + h)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.5)
    g.add_color_stop_rgba(0.6, 1, 1, 1, 0.0)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.10)
    ctx.set_source(g)
    ctx.set_line_width(1.0)
    ctx.stroke()


def draw_dial_scale(ctx, cx, cy, endless):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    if endless:
        for step in range(24):
            deg = step * 15.0
            major = step % 6 == 0
            r0, r1 = (43.5, 48.0) if major else (44.5, 46.5)
            ctx.set_line_width(2.0 if major else 1.4)
            ctx.set_source_rgba(*rgb(TICK_MAJOR if major else TICK))
            ctx.move_to(*polar(cx, cy, r0, deg))
            ctx.line_to(*polar(cx, cy, r1, deg))
            ctx.stroke()
        # Zero rotation sits at the top: mark it.
        tip = polar(cx, cy, 43.2, 0)
        ctx.move_to(*tip)
        ctx.line_to(cx - 3.6, cy - 49.0)
        ctx.line_to(cx + 3.6, cy - 49.0)
        ctx.close_path()
        ctx.set_source_rgba(*rgb(ACCENT))
        ctx.fill()
        return
    # Faint arc along the travel, then ticks: 10 steps, minor ones halfway.
    ctx.set_line_width(1.2)
    ctx.set_source_rgba(*rgb(TICK, 0.55))
    ctx.arc(cx, cy, 45.5, math.radians(LIMITED_START_DEG - 90), math.radians(LIMITED_END_DEG - 90))
    ctx.stroke()
    steps = 10
    for i in range(steps * 2 + 1):
        deg = LIMITED_START_DEG + (LIMITED_END_DEG - LIMITED_START_DEG) * i / (steps * 2)
        major = i % 2 == 0
        end = i in (0, steps * 2)
        if major:
            r0, r1, width = 43.0, 48.5, 2.0
        else:
            r0, r1, width = 44.2, 46.8, 1.4
        if end:
            r0, r1, width = 42.0, 49.0, 2.4
        ctx.set_line_width(width)
        ctx.set_source_rgba(*rgb(TICK_MAJOR if major else TICK))
        ctx.move_to(*polar(cx, cy, r0, deg))
        ctx.line_to(*polar(cx, cy, r1, deg))
        ctx.stroke()


def draw_dial_face(ctx, canvas, cx, cy, radius=41.0):
    """The knob the pointer is drawn on; the pointer reaches 40 px from the centre."""
    paint_shadow(ctx, canvas[0], canvas[1],
                 lambda c: (c.arc(cx, cy, radius, 0, 2 * math.pi), c.fill()),
                 radius=4, alpha=0.75, dy=3)
    # Outer skirt: brushed-metal look, light from above.
    ctx.arc(cx, cy, radius, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx, cy - radius, cx, cy + radius)
    g.add_color_stop_rgb(0, *rgb((92, 97, 105))[:3])
    g.add_color_stop_rgb(0.5, *rgb((58, 61, 67))[:3])
    g.add_color_stop_rgb(1, *rgb((34, 36, 40))[:3])
    ctx.set_source(g)
    ctx.fill()
    # Top: slightly dished, so its gradient runs the other way.
    top = radius - 4.5
    ctx.arc(cx, cy, top, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx, cy - top, cx, cy + top)
    g.add_color_stop_rgb(0, *rgb((44, 47, 52))[:3])
    g.add_color_stop_rgb(1, *rgb((66, 70, 77))[:3])
    ctx.set_source(g)
    ctx.fill()
    # Soft sheen from the upper left.
    ctx.arc(cx, cy, top, 0, 2 * math.pi)
    rg = cairo.RadialGradient(cx - top * 0.35, cy - top * 0.45, 0, cx - top * 0.35, cy - top * 0.45, top * 1.2)
    rg.add_color_stop_rgba(0, 1, 1, 1, 0.09)
    rg.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(rg)
    ctx.fill()
    # Hairline rims: dark between skirt and top, light along the outer top edge.
    ctx.arc(cx, cy, top, 0, 2 * math.pi)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.stroke()
    ctx.arc(cx, cy, radius - 0.5, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx, cy - radius, cx, cy + radius)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.28)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.04)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.3)
    ctx.set_source(g)
    ctx.stroke()
    # Centre cap inside the pointer's inner end (15 px).
    ctx.arc(cx, cy, 9.0, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx, cy - 9, cx, cy + 9)
    g.add_color_stop_rgb(0, *rgb((30, 32, 35))[:3])
    g.add_color_stop_rgb(1, *rgb((70, 74, 81))[:3])
    ctx.set_source(g)
    ctx.fill()


def draw_dial(ctx, canvas, rect, label, endless=False, tracking=LABEL_TRACKING, label_shift=0.0):
    cx, cy = centre(rect)
    draw_dial_scale(ctx, cx, cy, endless)
    draw_dial_face(ctx, canvas, cx, cy)
    draw_text(ctx, label, cx + label_shift, rect[1] + rect[3] + 17, LABEL_SIZE, LABEL, tracking=tracking,
              align="centre")


def draw_toggle_socket(ctx, canvas, rect):
    """A dark ring around a toggle's spot, so the button looks set into the panel."""
    cx, cy = centre(rect)
    ctx.arc(cx, cy, 23.5, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx, cy - 23.5, cx, cy + 23.5)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.55)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.07)
    ctx.set_source(g)
    ctx.fill()


def draw_toggle_label(ctx, rect, label, side="right"):
    cx, cy = centre(rect)
    if side == "right":
        draw_text(ctx, label, rect[0] + rect[2] + 10, cy, LABEL_SIZE, LABEL, tracking=LABEL_TRACKING, middle=True)
    elif side == "below":
        draw_text(ctx, label, cx, rect[1] + rect[3] + 15, LABEL_SIZE, LABEL, tracking=LABEL_TRACKING, align="centre")


# ---------------------------------------------------------------- background


def draw_background():
    W, H = 1024, 800
    canvas = (W, H)
    surface, ctx = new_surface(W, H, alpha=False)

    ctx.rectangle(0, 0, W, H)
    ctx.set_source(vertical_gradient(0, H, BG_TOP, BG_BOTTOM))
    ctx.fill()
    # A broad, very soft light from the top right keeps the large areas from looking flat.
    rg = cairo.RadialGradient(900, 60, 0, 900, 60, 700)
    rg.add_color_stop_rgba(0, 1, 1, 1, 0.035)
    rg.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.rectangle(0, 0, W, H)
    ctx.set_source(rg)
    ctx.fill()

    # Display bezel: the OpenGL display covers (8, 8, 712, 712) entirely.
    dx, dy, dw, dh = DISPLAY
    paint_shadow(ctx, W, H, lambda c: (rounded_rect(c, dx - 3, dy - 3, dw + 6, dh + 6, 6), c.fill()),
                 radius=4, alpha=0.7, dy=2)
    rounded_rect(ctx, dx - 3, dy - 3, dw + 6, dh + 6, 6)
    ctx.set_source_rgba(*rgb((10, 10, 11)))
    ctx.fill()
    rounded_rect(ctx, dx - 2.5, dy - 2.5, dw + 5, dh + 5, 5.5)
    g = cairo.LinearGradient(0, dy - 3, 0, dy + dh + 3)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.0)
    g.add_color_stop_rgba(0.85, 1, 1, 1, 0.02)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.13)
    ctx.set_source(g)
    ctx.set_line_width(1.0)
    ctx.stroke()
    ctx.rectangle(dx, dy, dw, dh)
    ctx.set_source_rgba(*rgb(DISPLAY_FIELD))
    ctx.fill()

    draw_zone_card(ctx, canvas)
    draw_global_card(ctx, canvas)
    draw_slider_card(ctx, canvas)
    draw_product_name(ctx)

    return save_png(surface, "TessarineBackground.png", alpha=False)


def draw_zone_card(ctx, canvas):
    draw_card(ctx, canvas, ZONE_CARD)
    x, y, w, h = ZONE_CARD

    # Header: "ZONE" followed by the selector, whose picture shows the zone's number.
    sx, sy, sw, sh = ZONE_SELECTOR
    ctx.save()
    rounded_rect(ctx, x, y, w, h, 10)
    ctx.clip()
    header_h = 63
    ctx.rectangle(x, y, w, header_h)
    ctx.set_source(vertical_gradient(y, y + header_h, (48, 51, 57), (40, 43, 48)))
    ctx.fill()
    ctx.restore()
    ctx.move_to(x + 1, y + header_h + 0.5)
    ctx.line_to(x + w - 1, y + header_h + 0.5)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.set_line_width(1.0)
    ctx.stroke()
    ctx.move_to(x + 1, y + header_h + 1.5)
    ctx.line_to(x + w - 1, y + header_h + 1.5)
    ctx.set_source_rgba(1, 1, 1, 0.05)
    ctx.stroke()
    scy = sy + sh / 2.0
    draw_text(ctx, "ZONE", sx - 12, scy, 17, TITLE, tracking=2.4, align="right", middle=True)
    # The selector draws its own drop-down caret, inside its rectangle, so that a click
    # on the caret opens the menu: nothing of the selector is drawn beside it here.

    # Lock couples the two gain dials: a tray joins them, with the lock at its middle.
    ocx, ocy = centre(ONSET_GAIN)
    scx, _ = centre(SUSTAIN_GAIN)
    tray_r = 52.5
    draw_recess(ctx, canvas, ocx - tray_r, ocy - tray_r, (scx - ocx) + 2 * tray_r, 2 * tray_r, tray_r,
                fill=(27, 29, 32), depth=0.55)
    lcx, lcy = centre(LOCK)
    draw_toggle_socket(ctx, canvas, LOCK)
    draw_text(ctx, "LOCK", lcx, ocy + 46, 13, LABEL, tracking=1.6, align="centre")

    draw_dial(ctx, canvas, ONSET_GAIN, "ONSET")
    draw_dial(ctx, canvas, SUSTAIN_GAIN, "SUSTAIN")
    draw_dial(ctx, canvas, ONSET_LENGTH, "ONSET LENGTH")
    draw_dial(ctx, canvas, PAN, "PAN", endless=True)

    # Ellipse toggle: the zone's shape.  Only its label lies beside it: a picture there
    # would look like part of the button, but a click on it would not reach the button.
    draw_toggle_socket(ctx, canvas, ELLIPSE)
    draw_toggle_label(ctx, ELLIPSE, "ELLIPSE")


def draw_global_card(ctx, canvas):
    draw_card(ctx, canvas, GLOBAL_CARD)
    for rect, label in ((SOLO, "SOLO"), (INVERT, "INVERT"), (BYPASS, "BYPASS")):
        draw_toggle_socket(ctx, canvas, rect)
        draw_toggle_label(ctx, rect, label)
    # The longest label: set a little tighter and nudged off the card's right edge.
    draw_dial(ctx, canvas, AVERAGING, "FRAME AVERAGING", tracking=1.0, label_shift=-4.0)
    draw_toggle_socket(ctx, canvas, HELP)
    draw_toggle_label(ctx, HELP, "HELP")


def draw_slider_card(ctx, canvas):
    draw_card(ctx, canvas, SLIDER_CARD)
    for rect, label, icon in ((BRIGHTNESS_SLIDER, "BRIGHTNESS", "sun"), (POINT_SIZE_SLIDER, "POINT SIZE", "dot")):
        x, y, w, h = rect
        cy = y + h / 2.0
        x0 = x + THUMB_INSET
        x1 = x + w - THUMB_INSET
        # Groove under the track line that the slider draws itself.
        draw_recess(ctx, canvas, x0 - 8, cy - 5, (x1 - x0) + 16, 10, 5, fill=(12, 13, 14), depth=0.7)
        # Scale marks under the groove.
        for i in range(11):
            tx = x0 + (x1 - x0) * i / 10.0
            major = i % 5 == 0
            ctx.move_to(tx, cy + 9)
            ctx.line_to(tx, cy + (14 if major else 12))
            ctx.set_line_width(1.4 if major else 1.0)
            ctx.set_source_rgba(*rgb(TICK_MAJOR if major else TICK))
            ctx.stroke()
        draw_text(ctx, label, (x0 + x1) / 2.0, y + h + 20, LABEL_SIZE, LABEL, tracking=LABEL_TRACKING, align="centre")
        # Small and large glyphs at the ends of the travel.
        lx, rx = x - 3, x + w + 3
        ctx.set_source_rgba(*rgb(LABEL_DIM))
        if icon == "sun":
            for px, r, rays in ((lx, 2.6, 3.4), (rx, 3.6, 5.6)):
                ctx.arc(px, cy, r, 0, 2 * math.pi)
                ctx.fill()
                ctx.set_line_width(1.3)
                for k in range(8):
                    a = k * 45.0
                    ctx.move_to(*polar(px, cy, r + 1.6, a))
                    ctx.line_to(*polar(px, cy, r + rays, a))
                ctx.stroke()
        else:
            ctx.arc(lx, cy, 2.2, 0, 2 * math.pi)
            ctx.fill()
            ctx.arc(rx, cy, 6.0, 0, 2 * math.pi)
            ctx.fill()


def draw_product_name(ctx):
    # Free space between the sliders and the logo button.
    left = SLIDER_CARD[0] + SLIDER_CARD[2]
    right = LOGO_BUTTON[0]
    cx = (left + right) / 2.0 + 2
    size = 31
    tracking = 7.5
    f = font()
    width = f.width("TESSARINE", size, tracking)
    mark = 20.0
    gap = 14.0
    total = mark + gap + width
    x0 = cx - total / 2.0
    baseline = 775
    cap = f.cap_height * size
    # Product mark: four tiles, one lit: a field split by stereo position and frequency.
    my = baseline - cap / 2.0 - mark / 2.0
    tile = (mark - 3) / 2.0
    for i, (tx, ty) in enumerate(((0, 0), (1, 0), (0, 1), (1, 1))):
        rounded_rect(ctx, x0 + tx * (tile + 3), my + ty * (tile + 3), tile, tile, 2)
        ctx.set_source_rgba(*rgb(ACCENT if i == 1 else (86, 91, 99)))
        ctx.fill()
    g = cairo.LinearGradient(0, baseline - cap, 0, baseline)
    g.add_color_stop_rgb(0, *rgb((238, 240, 244))[:3])
    g.add_color_stop_rgb(1, *rgb((170, 176, 186))[:3])
    ctx.new_path()
    f.add_path(ctx, "TESSARINE", x0 + mark + gap, baseline + 1.5, size, tracking)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.fill()
    ctx.new_path()
    f.add_path(ctx, "TESSARINE", x0 + mark + gap, baseline, size, tracking)
    ctx.set_source(g)
    ctx.fill()


# ---------------------------------------------------------------- small images


def draw_toggle_image(name, lit):
    """46 x 46 round push button; lit is None for off, else the LED colour."""
    S = 46
    surface, ctx = new_surface(S, S)
    c = S / 2.0
    pressed = lit is not None
    # Glow ring in the socket when on.
    if pressed:
        rg = cairo.RadialGradient(c, c, 14, c, c, 23)
        rg.add_color_stop_rgba(0, *rgb(lit, 0.0))
        rg.add_color_stop_rgba(0.45, *rgb(lit, 0.55))
        rg.add_color_stop_rgba(1, *rgb(lit, 0.0))
        ctx.arc(c, c, 23, 0, 2 * math.pi)
        ctx.set_source(rg)
        ctx.fill()
    # Cap shadow.
    paint_shadow(ctx, S, S, lambda k: (k.arc(c, c, 17.5, 0, 2 * math.pi), k.fill()),
                 radius=1.6 if pressed else 2.2, alpha=0.8, dy=1.0 if pressed else 2.0)
    # Cap.
    ctx.arc(c, c, 17.5, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, c - 17.5, 0, c + 17.5)
    if pressed:
        g.add_color_stop_rgb(0, *rgb((62, 66, 72))[:3])
        g.add_color_stop_rgb(1, *rgb((38, 40, 45))[:3])
    else:
        g.add_color_stop_rgb(0, *rgb((96, 101, 109))[:3])
        g.add_color_stop_rgb(1, *rgb((44, 47, 52))[:3])
    ctx.set_source(g)
    ctx.fill()
    ctx.arc(c, c, 17.0, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, c - 17, 0, c + 17)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.30 if not pressed else 0.16)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.03)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.35)
    ctx.set_source(g)
    ctx.set_line_width(1.0)
    ctx.stroke()
    # Dished top.
    ctx.arc(c, c, 13.0, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, c - 13, 0, c + 13)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.22)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.06)
    ctx.set_source(g)
    ctx.fill()
    # LED ring.
    ctx.arc(c, c, 6.2, 0, 2 * math.pi)
    ctx.set_line_width(2.6)
    if pressed:
        rg = cairo.RadialGradient(c, c, 0, c, c, 13)
        rg.add_color_stop_rgba(0, *rgb(lit, 0.55))
        rg.add_color_stop_rgba(1, *rgb(lit, 0.0))
        ctx.save()
        ctx.set_source(rg)
        ctx.arc(c, c, 13, 0, 2 * math.pi)
        ctx.fill()
        ctx.restore()
        ctx.arc(c, c, 6.2, 0, 2 * math.pi)
        ctx.set_source_rgba(*rgb(mix(lit, (255, 255, 255), 0.45)))
        ctx.stroke()
    else:
        ctx.set_source_rgba(*rgb((22, 23, 26)))
        ctx.stroke()
        # Unlit: only a faint catch-light on the lower rim of the ring.
        ctx.arc(c, c, 6.2, math.radians(20), math.radians(160))
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(1, 1, 1, 0.10)
        ctx.stroke()
    return save_png(surface, name, alpha=True)


def draw_slider_puck():
    surface, ctx = new_surface(PUCK_W, PUCK_H)
    x, y, w, h = 1.5, 1.0, PUCK_W - 3.0, PUCK_H - 2.0
    rounded_rect(ctx, x, y, w, h, 4)
    g = cairo.LinearGradient(0, y, 0, y + h)
    g.add_color_stop_rgb(0, *rgb((128, 134, 142))[:3])
    g.add_color_stop_rgb(0.5, *rgb((84, 89, 96))[:3])
    g.add_color_stop_rgb(1, *rgb((52, 55, 60))[:3])
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(*rgb((10, 10, 12)))
    ctx.set_line_width(1.0)
    ctx.stroke()
    rounded_rect(ctx, x + 1, y + 1, w - 2, h - 2, 3)
    g = cairo.LinearGradient(0, y, 0, y + h)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.35)
    g.add_color_stop_rgba(0.3, 1, 1, 1, 0.04)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.stroke()
    # Grip ridges and the index line.
    for gx in (5.5, 14.5):
        ctx.move_to(gx, 9)
        ctx.line_to(gx, 25)
        ctx.set_source_rgba(0, 0, 0, 0.35)
        ctx.set_line_width(1.0)
        ctx.stroke()
    ctx.rectangle(PUCK_W / 2.0 - 1.0, 5, 2.0, PUCK_H - 10)
    ctx.set_source_rgba(*rgb(ACCENT_BRIGHT))
    ctx.fill()
    return save_png(surface, "Slider_Puck.png", alpha=True)


def draw_combo(digit):
    W, H = 64, 40
    surface, ctx = new_surface(W, H)
    rounded_rect(ctx, 1, 1, W - 2, H - 2, 7)
    g = cairo.LinearGradient(0, 1, 0, H - 1)
    g.add_color_stop_rgb(0, *rgb((8, 9, 10))[:3])
    g.add_color_stop_rgb(1, *rgb((24, 26, 29))[:3])
    ctx.set_source(g)
    ctx.fill()
    rounded_rect(ctx, 1.5, 1.5, W - 3, H - 3, 6.5)
    g = cairo.LinearGradient(0, 1, 0, H - 1)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.7)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.14)
    ctx.set_source(g)
    ctx.set_line_width(1.0)
    ctx.stroke()
    rounded_rect(ctx, 0.5, 0.5, W - 1, H - 1, 7.5)
    ctx.set_source_rgba(*rgb((72, 77, 84), 0.9))
    ctx.stroke()
    # A soft glow behind the digit.
    rg = cairo.RadialGradient(W / 2.0, H / 2.0, 0, W / 2.0, H / 2.0, 20)
    rg.add_color_stop_rgba(0, *rgb(ACCENT, 0.18))
    rg.add_color_stop_rgba(1, *rgb(ACCENT, 0.0))
    ctx.set_source(rg)
    ctx.rectangle(0, 0, W, H)
    ctx.fill()
    draw_text(ctx, str(digit), W / 2.0, H / 2.0, 26, ACCENT_BRIGHT, align="centre", middle=True, shadow=0.0)
    return save_png(surface, "Combo_%d.png" % digit, alpha=True)


def draw_logo():
    """The maker's word mark.  The button stretches it into 224 x 32 without keeping
    proportions, so it is designed at 224 x 32 and stretched here to 239 x 46."""
    W, H = 239, 46
    surface, ctx = new_surface(W, H)
    ctx.scale(W / 224.0, H / 32.0)
    f = font()
    size = 19.5
    tracking = 5.0
    text_w = f.width("KORVALIS", size, tracking)
    mark = 24.0
    gap = 11.0
    total = mark + gap + text_w
    x0 = (224.0 - total) / 2.0
    cy = 16.0
    # Mark: a disc with a K cut into it.
    mx = x0 + mark / 2.0
    ctx.arc(mx, cy, mark / 2.0, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, cy - mark / 2.0, 0, cy + mark / 2.0)
    g.add_color_stop_rgb(0, *rgb(ACCENT_BRIGHT)[:3])
    g.add_color_stop_rgb(1, *rgb((160, 158, 50))[:3])
    ctx.set_source(g)
    ctx.fill()
    ctx.set_source_rgba(*rgb((22, 23, 26)))
    ctx.rectangle(mx - 5.2, cy - 6.5, 2.8, 13)
    ctx.fill()
    ctx.set_line_width(2.8)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.move_to(mx + 5.4, cy - 7.2)
    ctx.line_to(mx - 1.6, cy)
    ctx.line_to(mx + 5.4, cy + 7.2)
    ctx.stroke()
    baseline = cy + f.cap_height * size / 2.0
    ctx.new_path()
    f.add_path(ctx, "KORVALIS", x0 + mark + gap, baseline, size, tracking)
    ctx.set_source_rgba(*rgb((214, 218, 224)))
    ctx.fill()
    return save_png(surface, "Korvalis_logo.png", alpha=True)


HELP_BOX = (48, 53, 48)  # the help box's 0xf0303530 fill


def draw_help_icon():
    W, H = 96, 44
    surface, ctx = new_surface(W, H)
    # A tab that grows out of the help box's top edge: box colour, white outline, open at the bottom.
    x0, x1, top, r = 0.5, W - 0.5, 0.5, 9.0
    ctx.move_to(x0, H)
    ctx.line_to(x0, top + r)
    ctx.arc(x0 + r, top + r, r, math.pi, 1.5 * math.pi)
    ctx.line_to(x1 - r, top)
    ctx.arc(x1 - r, top + r, r, 1.5 * math.pi, 2 * math.pi)
    ctx.line_to(x1, H)
    ctx.set_source_rgba(*rgb(HELP_BOX, 0xf0 / 255.0))
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_width(1.0)
    ctx.stroke()
    # "i" in a ring, then the word.
    cx, cy = 22.0, 23.0
    ctx.arc(cx, cy, 11.0, 0, 2 * math.pi)
    ctx.set_source_rgba(*rgb(HELP_YELLOW))
    ctx.set_line_width(2.2)
    ctx.stroke()
    ctx.arc(cx, cy - 5.6, 1.8, 0, 2 * math.pi)
    ctx.fill()
    rounded_rect(ctx, cx - 1.4, cy - 2.2, 2.8, 9.6, 1.2)
    ctx.fill()
    draw_text(ctx, "HELP", 41, cy, 17, (255, 255, 255), tracking=1.8, middle=True, shadow=0.0)
    return save_png(surface, "Help_PanelIcon.png", alpha=True)


def draw_help_onset():
    W, H = 388, 192
    surface, ctx = new_surface(W, H, alpha=False)
    # The box is 0xf0303530 over the dark display: this is the colour it shows.
    bg = mix(HELP_BOX, DISPLAY_FIELD, 1 - 0xf0 / 255.0)
    ctx.rectangle(0, 0, W, H)
    ctx.set_source_rgba(*rgb(bg))
    ctx.fill()
    rounded_rect(ctx, 0.5, 0.5, W - 1, H - 1, 6)
    ctx.set_source_rgba(1, 1, 1, 0.16)
    ctx.set_line_width(1.0)
    ctx.stroke()

    ox, oy = 30.0, 140.0          # origin of the axes
    t_on, t_fade, t_sus, t_end = 56.0, 122.0, 236.0, 368.0
    y_on, y_sus = 46.0, 104.0
    white = (236, 240, 236)
    blue = (86, 132, 255)
    grid = (112, 122, 112)

    # Envelope fill: white at the onset fading to blue in the sustain, like the display's colours.
    ctx.move_to(t_on, oy)
    ctx.line_to(t_on, y_on)
    ctx.line_to(t_fade, y_on)
    ctx.line_to(t_sus, y_sus)
    ctx.line_to(t_end, y_sus)
    ctx.line_to(t_end, oy)
    ctx.close_path()
    g = cairo.LinearGradient(t_on, 0, t_end, 0)
    g.add_color_stop_rgba(0, *rgb(white, 0.30))
    g.add_color_stop_rgba((t_fade - t_on) / (t_end - t_on), *rgb(white, 0.26))
    g.add_color_stop_rgba((t_sus - t_on) / (t_end - t_on), *rgb(blue, 0.30))
    g.add_color_stop_rgba(1, *rgb(blue, 0.22))
    ctx.set_source(g)
    ctx.fill()

    # Region boundaries and gain guides.
    ctx.set_line_width(1.0)
    ctx.set_dash([3.0, 3.0])
    ctx.set_source_rgba(*rgb(grid))
    for tx in (t_fade, t_sus):
        ctx.move_to(tx + 0.5, 22)
        ctx.line_to(tx + 0.5, oy)
        ctx.stroke()
    for ly, x_to in ((y_on, t_on), (y_sus, t_sus)):
        ctx.move_to(ox, ly + 0.5)
        ctx.line_to(x_to, ly + 0.5)
        ctx.stroke()
    ctx.set_dash([])

    # Axes with arrow heads.
    ctx.set_source_rgba(*rgb((170, 180, 170)))
    ctx.set_line_width(1.5)
    ctx.move_to(ox, 14)
    ctx.line_to(ox, oy)
    ctx.line_to(W - 10, oy)
    ctx.stroke()
    for (ax, ay, dx, dy) in ((ox, 10, 0, 1), (W - 6, oy, -1, 0)):
        ctx.move_to(ax, ay)
        ctx.line_to(ax + dx * 7 - dy * 4, ay + dy * 7 - dx * 4)
        ctx.line_to(ax + dx * 7 + dy * 4, ay + dy * 7 + dx * 4)
        ctx.close_path()
        ctx.fill()

    # The envelope itself.
    ctx.move_to(ox, oy - 0.75)
    ctx.line_to(t_on, oy - 0.75)
    ctx.line_to(t_on, y_on)
    ctx.line_to(t_fade, y_on)
    ctx.line_to(t_sus, y_sus)
    ctx.line_to(t_end, y_sus)
    g = cairo.LinearGradient(t_on, 0, t_end, 0)
    g.add_color_stop_rgb(0, *rgb(white)[:3])
    g.add_color_stop_rgb((t_fade - t_on) / (t_end - t_on), *rgb(white)[:3])
    g.add_color_stop_rgb((t_sus - t_on) / (t_end - t_on), *rgb(mix(blue, white, 0.3))[:3])
    g.add_color_stop_rgb(1, *rgb(mix(blue, white, 0.3))[:3])
    ctx.set_source(g)
    ctx.set_line_width(2.6)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()

    # Gain labels on the levels.
    draw_text(ctx, "ONSET GAIN", t_on + 2, y_on - 14, 13.5, HELP_YELLOW, tracking=1.0, middle=True, shadow=0.0)
    draw_text(ctx, "SUSTAIN GAIN", t_sus + 10, y_sus - 14, 13.5, HELP_YELLOW, tracking=1.0, middle=True,
              shadow=0.0)

    # Onset length: the span of the cross-fade.
    ay = 126.0
    ctx.set_source_rgba(*rgb(HELP_YELLOW))
    ctx.set_line_width(1.4)
    ctx.move_to(t_fade + 3, ay)
    ctx.line_to(t_sus - 3, ay)
    ctx.stroke()
    for ax, d in ((t_fade + 1, 1), (t_sus - 1, -1)):
        ctx.move_to(ax, ay)
        ctx.line_to(ax + d * 6, ay - 3.5)
        ctx.line_to(ax + d * 6, ay + 3.5)
        ctx.close_path()
        ctx.fill()

    # Region captions under the time axis.
    cap_y = oy + 18
    draw_text(ctx, "ONSET", (t_on + t_fade) / 2.0, cap_y, 13.5, white, tracking=1.0, align="centre",
              middle=True, shadow=0.0)
    draw_text(ctx, "CROSS-FADE", (t_fade + t_sus) / 2.0, cap_y, 13.5, white, tracking=1.0, align="centre",
              middle=True, shadow=0.0)
    draw_text(ctx, "ONSET LENGTH", (t_fade + t_sus) / 2.0, cap_y + 19, 13.5, HELP_YELLOW, tracking=1.0,
              align="centre", middle=True, shadow=0.0)
    draw_text(ctx, "SUSTAIN", (t_sus + t_end) / 2.0, cap_y, 13.5, mix(blue, white, 0.45), tracking=1.0,
              align="centre", middle=True, shadow=0.0)
    draw_text(ctx, "TIME", W - 12, cap_y + 19, 12.5, (170, 180, 170), tracking=1.0, align="right",
              middle=True, shadow=0.0)
    draw_text(ctx, "GAIN", ox + 9, 14, 12.5, (170, 180, 170), tracking=1.0, middle=True, shadow=0.0)
    return save_png(surface, "Help_Onset.png", alpha=False)


def draw_screen_border():
    """The display's frame texture, 712 x 712 opaque RGB: dark field, grey frame with a
    soft inner edge and rounded outer corners, and dashed guide lines."""
    S = 712
    frame_w = 14
    outside = (181, 181, 181)
    frame = (56, 56, 56)
    guide = (50, 50, 50)
    # Frame with rounded outer corners over the light grey.
    surface = cairo.ImageSurface(cairo.FORMAT_A8, S, S)
    ctx = cairo.Context(surface)
    rounded_rect(ctx, 0, 0, S, S, 4)
    ctx.fill()
    surface.flush()
    outer = Image.frombuffer("L", (S, S), bytes(surface.get_data()), "raw", "L", surface.get_stride(), 1)
    # Field with a soft edge into the frame.
    surface = cairo.ImageSurface(cairo.FORMAT_A8, S, S)
    ctx = cairo.Context(surface)
    rounded_rect(ctx, frame_w + 1, frame_w + 1, S - 2 * (frame_w + 1), S - 2 * (frame_w + 1), 3)
    ctx.fill()
    surface.flush()
    inner = Image.frombuffer("L", (S, S), bytes(surface.get_data()), "raw", "L", surface.get_stride(), 1)
    inner = inner.filter(ImageFilter.GaussianBlur(1.6))

    im = Image.new("RGB", (S, S), outside)
    im.paste(Image.new("RGB", (S, S), frame), (0, 0), outer)
    im.paste(Image.new("RGB", (S, S), DISPLAY_FIELD), (0, 0), inner)

    px = im.load()
    lo, hi = frame_w + 3, S - frame_w - 3
    for x in (355, 356):
        for y in range(lo, hi):
            if (y // 2) % 2 == 0:
                px[x, y] = guide
    for row in (32, 92, 152, 212, 272, 332, 392, 452, 511, 572, 632):
        for y in (row, row + 1):
            for x in range(lo, hi):
                if (x // 2) % 2 == 0:
                    px[x, y] = guide
    path = os.path.join(IMAGES, "ScreenBorder.png")
    im.save(path, format="PNG", optimize=True)
    return path


def main():
    os.makedirs(IMAGES, exist_ok=True)
    written = [
        draw_background(),
        draw_toggle_image("Button_Off.png", None),
        draw_toggle_image("Button_On.png", ACCENT_BRIGHT),
        draw_toggle_image("Help_On.png", HELP_LIGHT),
        draw_slider_puck(),
        draw_logo(),
        draw_help_icon(),
        draw_help_onset(),
        draw_screen_border(),
    ]
    written += [draw_combo(d) for d in range(1, 9)]
    for path in written:
        print(os.path.relpath(path, HERE), os.path.getsize(path), "bytes")


if __name__ == "__main__":
    main()
