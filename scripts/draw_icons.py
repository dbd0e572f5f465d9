#!/usr/bin/env python3
"""Draws the tool-bar pictures of the program into res/icons/ as small SVGs.

Every picture is composed here from a few shapes (arrows, play triangles,
brackets, magnifiers, waves) on a 22 x 22 grid, so the set stays consistent
and each one can be redrawn by editing one line. Run it after changing a
picture and commit the SVGs it writes; the build compiles them in.
Licence: the pictures are the project's own work, under the project's licence.
"""
import os
import sys

INK = "#22304a"
BLUE = "#2f6fcc"
RED = "#d0302c"
GREEN = "#2a8f46"
SHADE = "#a9cbf2"
GREY = "#7a8494"


def svg(*parts):
    body = "".join(parts)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22" '
            'viewBox="0 0 22 22">' + body + "</svg>\n")


def path(d, stroke=INK, fill="none", w=1.5, dash=None):
    extra = f' stroke-dasharray="{dash}"' if dash else ""
    return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{w}" '
            f'stroke-linecap="round" stroke-linejoin="round"{extra}/>')


def solid(d, fill=INK):
    return f'<path d="{d}" fill="{fill}" stroke="none"/>'


def rect(x, y, w, h, fill="none", stroke=INK, sw=1.2):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}"/>')


def circle(cx, cy, r, fill="none", stroke=INK, sw=1.5):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{sw}"/>')


def play(x, y, s, fill=GREEN):
    """A play triangle pointing right, its left edge at x, centred on y."""
    return solid(f"M{x} {y - s} L{x + s * 1.6} {y} L{x} {y + s} Z", fill)


def play_left(x, y, s, fill=GREEN):
    return solid(f"M{x} {y - s} L{x - s * 1.6} {y} L{x} {y + s} Z", fill)


def arrow_r(x1, x2, y, c=INK, w=1.6):
    return path(f"M{x1} {y} H{x2} M{x2 - 3} {y - 3} L{x2} {y} L{x2 - 3} {y + 3}", c, w=w)


def arrow_l(x1, x2, y, c=INK, w=1.6):
    """An arrow from x1 pointing left to x2."""
    return path(f"M{x1} {y} H{x2} M{x2 + 3} {y - 3} L{x2} {y} L{x2 + 3} {y + 3}", c, w=w)


def arrow_u(x, y1, y2, c=INK):
    return path(f"M{x} {y1} V{y2} M{x - 3} {y2 + 3} L{x} {y2} L{x + 3} {y2 + 3}", c)


def arrow_d(x, y1, y2, c=INK):
    return path(f"M{x} {y1} V{y2} M{x - 3} {y2 - 3} L{x} {y2} L{x + 3} {y2 - 3}", c)


def chevrons(x, n, left, c=INK, step=4):
    out = []
    for i in range(n):
        cx = x + i * step
        if left:
            out.append(path(f"M{cx + 4} 6 L{cx} 11 L{cx + 4} 16", c, w=1.8))
        else:
            out.append(path(f"M{cx} 6 L{cx + 4} 11 L{cx} 16", c, w=1.8))
    return "".join(out)


def wall(x, c=INK):
    return path(f"M{x} 5 V17", c, w=2)


def wave(y=11, amp=4, c=BLUE, x0=2, x1=20):
    d = f"M{x0} {y}"
    step = (x1 - x0) / 8
    for i in range(8):
        d += f" Q{x0 + step * (i + 0.5)} {y - amp if i % 2 == 0 else y + amp} {x0 + step * (i + 1)} {y}"
    return path(d, c, w=1.3)


def bracket_l(x, c=INK, y0=4, y1=18):
    return path(f"M{x + 3} {y0} H{x} V{y1} H{x + 3}", c, w=1.5)


def bracket_r(x, c=INK, y0=4, y1=18):
    return path(f"M{x - 3} {y0} H{x} V{y1} H{x - 3}", c, w=1.5)


def shade(x0, x1, y0=4, y1=18):
    return f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="{SHADE}"/>'


def magnifier(sign=None, ticks=0, cx=9, cy=9):
    out = [circle(cx, cy, 6, fill="#eef4fc"), path(f"M{cx + 4.3} {cy + 4.3} L20 20", INK, w=2.6)]
    if sign in ("+", "-"):
        out.append(path(f"M{cx - 3} {cy} H{cx + 3}", INK, w=1.6))
    if sign == "+":
        out.append(path(f"M{cx} {cy - 3} V{cy + 3}", INK, w=1.6))
    if sign == "fit":
        out.append(path(f"M{cx - 3.5} {cy - 1} V{cy - 3.5} H{cx - 1} M{cx + 1} {cy + 3.5} H{cx + 3.5} V{cy + 1}", INK, w=1.2))
    for i in range(ticks):
        out.append(path(f"M{cx - 3 + i * 2} {cy - 2.5} V{cy + 2.5}", BLUE, w=1.2))
    return "".join(out)


def cursor_line(x, c=RED):
    return path(f"M{x} 3 V19", c, w=1.6)


def disc(cx=10, cy=11, r=8):
    return (circle(cx, cy, r, fill="#dfe6ef", sw=1.2) + circle(cx, cy, 2.2, fill="#ffffff", sw=1))


def flag(x, y, c=RED, small=False):
    h = 3 if small else 5
    return path(f"M{x} {y} V{y - 2 * h}", INK, w=1.3) + solid(
        f"M{x} {y - 2 * h} L{x + h + 2} {y - 1.5 * h} L{x} {y - h} Z", c)


def track_rows(n=3, y0=4):
    return "".join(rect(2, y0 + i * 5, 18, 3.5, fill="#dfe6ef", sw=0.8) for i in range(n))


def box(x, y, w, h, fill="#cfe0f7"):
    return rect(x, y, w, h, fill=fill, sw=1.2)


def question(x=15, y=12):
    return (path(f"M{x - 2.5} {y - 3} Q{x - 2.5} {y - 6} {x} {y - 6} Q{x + 2.8} {y - 6} {x + 2.5} "
                 f"{y - 3.2} Q{x + 2.2} {y - 1.5} {x} {y - 0.5} V{y + 1.5}", BLUE, w=1.6)
            + circle(x, y + 4, 0.9, fill=BLUE, stroke=BLUE, sw=0.5))


def mic(x=11):
    return (rect(x - 2.5, 3, 5, 9, fill="#dfe6ef", sw=1.2) +
            path(f"M{x - 5} 10 Q{x - 5} 15 {x} 15 Q{x + 5} 15 {x + 5} 10 M{x} 15 V19 M{x - 3} 19 H{x + 3}"))


ICONS = {
    # Work bar.
    "save": rect(3, 3, 16, 16, fill="#cfe0f7") + rect(6, 3, 10, 6, fill="#ffffff", sw=1) +
            rect(6, 12, 10, 7, fill=INK, sw=0) + rect(12.5, 4.2, 2, 3.5, fill=INK, sw=0),
    "cut": circle(6, 16, 3) + circle(16, 16, 3) + path("M8 14 L15 3 M14 14 L7 3", INK, w=1.6),
    "copy": rect(3, 3, 10, 12, fill="#ffffff") + rect(9, 7, 10, 12, fill="#cfe0f7"),
    "paste": rect(4, 4, 14, 16, fill="#e9d3a6") + rect(8, 2.5, 6, 3.5, fill=GREY, sw=1) +
             rect(10, 9, 10, 11, fill="#ffffff"),
    "new_vip": track_rows(3) + rect(3, 5, 6, 1.5, fill=BLUE, sw=0) + rect(9, 10, 8, 1.5, fill=BLUE, sw=0) +
               path("M17 2 V8 M14 5 H20", GREEN, w=2),
    "snap_grid": "".join(path(f"M{x} 3 V19", GREY, w=0.8) for x in (5, 9, 13, 17)) +
                 box(5, 8, 8, 6) + path("M13 11 H17", RED, w=1.6),
    "auto_crossfade": path("M2 17 L20 5 M2 5 L20 17", BLUE, w=1.8) +
                      path("M14 18 A4 4 0 1 0 10 14", GREEN, w=1.3) + solid("M8.5 12.5 L11 15.5 L11.5 12 Z", GREEN),
    "group": rect(2, 3, 18, 16, stroke=BLUE, sw=1.2) + box(4, 6, 6, 4) + box(12, 12, 6, 4),
    "ungroup": box(3, 5, 6, 4) + box(13, 13, 6, 4) + path("M9 15 L13 7", RED, w=1.3, dash="2 1.5"),
    "cursor_begin": wall(4) + play_left(17, 11, 5, INK),
    "range_all": shade(3, 19) + wave() + bracket_l(2) + bracket_r(20),
    "cursor_end": wall(18) + play(5, 11, 5, INK),
    "normalize": wave(11, 7, BLUE) + path("M2 3 H20 M2 19 H20", RED, w=1.2),
    "extract": shade(6, 16, 8, 19) + bracket_l(5, y0=8, y1=19) + bracket_r(17, y0=8, y1=19) + arrow_u(11, 16, 2, RED),
    "physical_loop": path("M5 14 A6 6 0 1 1 11 17", BLUE, w=1.8) + solid("M8 14 L13 17 L8 20 Z", BLUE),
    "crossfade": solid("M2 18 L20 4 L20 18 Z", SHADE) + path("M2 4 L20 18 M2 18 L20 4", INK, w=1.4),
    "stop": rect(5, 5, 12, 12, fill=INK, sw=0),
    "play_once": play(6, 11, 7),
    "play_loop": play(4, 9, 5) + path("M13 16 A4 4 0 1 0 15 8", BLUE, w=1.6) + solid("M12 6 L16 8 L12 11 Z", BLUE),
    "play_range": shade(3, 19) + bracket_l(2) + bracket_r(20) + play(7, 11, 5),
    "play_direction": play(12, 7, 4) + play_left(10, 15, 4, BLUE),
    "record": circle(11, 11, 7, fill=RED, stroke=RED, sw=0.5),
    "record_multi": circle(7, 7, 4, fill=RED, stroke=RED, sw=0.5) + circle(15, 11, 4, fill=RED, stroke=RED, sw=0.5) +
                    circle(7, 16, 4, fill=RED, stroke=RED, sw=0.5),
    "mixer": "".join(path(f"M{x} 3 V19", GREY, w=1.2) for x in (5, 11, 17)) +
             rect(3, 12, 4, 3, fill=BLUE, sw=0.8) + rect(9, 6, 4, 3, fill=BLUE, sw=0.8) + rect(15, 14, 4, 3, fill=BLUE, sw=0.8),
    "context_help": solid("M3 3 L3 16 L6.5 12.5 L9 18 L11 17 L8.5 11.5 L13 11.5 Z", "#ffffff") +
                    path("M3 3 L3 16 L6.5 12.5 L9 18 L11 17 L8.5 11.5 L13 11.5 Z", INK, w=1) + question(17, 12),
    # Position bar.
    "section_begin": wall(4) + chevrons(7, 2, True),
    "section_left": chevrons(5, 3, True),
    "half_section_left": chevrons(8, 1, True),
    "pixel_sample": "".join(rect(3 + i * 4, 3 + j * 4, 3, 3, fill=(BLUE if (i + j) % 2 else "#ffffff"), sw=0.6)
                            for i in range(4) for j in range(4)),
    "zoom_in": magnifier("+"),
    "range_to_section": shade(6, 16) + arrow_l(9, 2, 11, BLUE) + arrow_r(13, 20, 11, BLUE),
    "zoom_out": magnifier("-"),
    "show_all": magnifier("fit"),
    "half_section_right": chevrons(10, 1, False),
    "section_right": chevrons(5, 3, False),
    "section_end": chevrons(7, 2, False) + wall(18),
    "vzoom_in": arrow_u(11, 11, 2, BLUE) + arrow_d(11, 11, 20, BLUE) + path("M15 11 H20 M17.5 8.5 V13.5", INK, w=1.5),
    "vrange_to_section": shade(3, 19, 8, 14) + arrow_u(7, 8, 2, BLUE) + arrow_d(15, 14, 20, BLUE),
    "vzoom_out": arrow_d(11, 2, 9, BLUE) + arrow_u(11, 20, 13, BLUE) + path("M15 11 H20", INK, w=1.5),
    "vshow_all": path("M3 3 H19 M3 19 H19", INK, w=1.6) + wave(11, 7, BLUE) + path("M11 5 V17", GREY, w=0.8),
    "objborder_left": box(9, 6, 11, 10) + arrow_l(8, 2, 11, RED),
    "objborder_right": box(2, 6, 11, 10) + arrow_r(14, 20, 11, RED),
    "cursor_left": cursor_line(15) + arrow_l(13, 3, 11),
    "cursor_right": cursor_line(7) + arrow_r(9, 19, 11),
    "zoom_1s": magnifier(ticks=1),
    "zoom_10s": magnifier(ticks=2),
    "zoom_60s": magnifier(ticks=3),
    "zoom_10min": magnifier(ticks=4),
    # Range bar.
    "cursor_range_start": shade(8, 19) + bracket_l(7) + arrow_l(5, 1.5, 11, RED) + cursor_line(7.5),
    "cursor_range_end": shade(3, 14) + bracket_r(15) + cursor_line(14.5) + arrow_r(17, 20.5, 11, RED),
    "flip_range_left": shade(12, 20) + bracket_l(11) + bracket_r(21) + arrow_l(10, 1.5, 11, BLUE),
    "flip_range_right": shade(2, 10) + bracket_l(1) + bracket_r(11) + arrow_r(12, 20.5, 11, BLUE),
    "begin_zero_left": wave() + bracket_l(10) + arrow_l(9, 2, 18, RED, 1.3),
    "begin_zero_right": wave() + bracket_l(6) + arrow_r(8, 16, 18, RED, 1.3),
    "end_zero_left": wave() + bracket_r(16) + arrow_l(14, 6, 18, RED, 1.3),
    "end_zero_right": wave() + bracket_r(12) + arrow_r(13, 20, 18, RED, 1.3),
    "range_editor": rect(3, 3, 16, 16, fill="#ffffff") + "".join(
        path(f"M6 {y} H16", GREY if y != 11 else BLUE, w=1.5) for y in (7, 11, 15)) + shade(5, 17, 9.5, 12.5),
    "object_lasso": box(5, 8, 6, 5) + box(12, 10, 5, 4) +
                    path("M3 11 Q3 3 11 3 Q19 3 19 11 Q19 19 11 19 Q4 19 3 13", RED, w=1.2, dash="2 1.6"),
    # Play bar: a cut (shaded) and where play starts and stops around it.
    "play_to_cut_start": shade(12, 20) + path("M12 4 V18", RED, w=1.5) + play(3, 11, 4) + path("M10 9 V13", INK),
    "play_from_cut_start": shade(12, 20) + path("M12 4 V18", RED, w=1.5) + play(13, 11, 4, INK),
    "play_to_cut_end": shade(2, 10) + path("M10 4 V18", RED, w=1.5) + play(11, 11, 4) + path("M19 9 V13", INK),
    "play_from_cut_end": shade(2, 10) + path("M10 4 V18", RED, w=1.5) + play(2, 11, 4, INK),
    "play_over_cut": shade(8, 14) + path("M8 4 V18 M14 4 V18", RED, w=1.2) + arrow_r(2, 20, 11, GREEN, 2),
    "punch_mode": path("M6 4 V18 M16 4 V18", BLUE, w=1.5) + circle(11, 11, 3.5, stroke=RED, sw=1.5),
    "punch_record": path("M6 4 V18 M16 4 V18", BLUE, w=1.5) + circle(11, 11, 3.5, fill=RED, stroke=RED, sw=0.5),
    "start_marker": flag(6, 19, GREEN) + path("M6 19 H19", GREY, w=1),
    "end_marker": flag(14, 19, RED) + path("M3 19 H16", GREY, w=1),
    "remove_markers": path("M6 4 V18 M16 4 V18", BLUE, w=1.5) + path("M4 6 L18 16 M18 6 L4 16", RED, w=1.8),
    "live_input": mic() + path("M17 6 Q20 11 17 16", GREEN, w=1.3),
    # CD bar.
    "cd_track": disc() + flag(17, 21, RED),
    "cd_subindex": disc() + flag(17, 20, BLUE, small=True),
    "cd_indices_edges": box(2, 12, 7, 6) + box(12, 12, 8, 6) + flag(2, 10, RED, small=True) + flag(12, 10, RED, small=True),
    "make_cd": disc(11, 11, 9) + path("M11 2 A9 9 0 0 1 20 11", RED, w=2),
    # The program's own icon (its windows, the desktop): a wave on a night sky.
    "program": rect(1, 1, 20, 20, fill="#1c3460", stroke=INK, sw=1) + wave(11, 6, "#fac83c", 3, 19),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "icons")
    os.makedirs(out, exist_ok=True)
    for name, body in ICONS.items():
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(svg(body))
    print(f"{len(ICONS)} pictures written to {os.path.normpath(out)}", file=sys.stderr)


if __name__ == "__main__":
    main()
