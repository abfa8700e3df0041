#!/usr/bin/env python3
"""Writes the launcher's placeholder artwork: the built-in icon themes (SVG) and the cat-pack pictures (PNG).

Everything is drawn from a few plain shapes so the files can be regenerated at will:
    python3 scripts/make_theme_art.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "ui", "themes", "resources")

# id, display name, foreground, accent, background plate (None: no plate), plate shape
THEMES = [
    ("pe_colored", "Simple (Colored)", "#3b4252", "#d08770", None, None),
    ("pe_light", "Simple (Light)", "#eceff4", "#d8dee9", None, None),
    ("pe_dark", "Simple (Dark)", "#2e3440", "#4c566a", None, None),
    ("pe_blue", "Simple (Blue)", "#2f6fb3", "#7fb3e6", None, None),
    ("breeze_light", "Breeze Light", "#232629", "#3daee9", None, None),
    ("breeze_dark", "Breeze Dark", "#eff0f1", "#3daee9", None, None),
    ("OSX", "OSX", "#ffffff", "#ffd479", "#5e81ac", "rounded"),
    ("iOS", "iOS", "#ffffff", "#a3e4ff", "#34c759", "rounded"),
    ("flat", "Flat", "#ffffff", "#ffe082", "#e57373", "circle"),
    ("flat_white", "Flat (White)", "#ffffff", "#f5f5f5", None, None),
    ("orvidex", "Legacy", "#5a3e1b", "#7cb342", None, None),
]

ICON_NAMES = [
    "about", "appearance", "cat", "centralmods", "copy", "delete", "export", "launch", "new", "proxy",
    "screenshot-placeholder", "screenshots", "settings", "viewfolder", "worlds",
]


def glyph(name, fg, accent):
    s = f'stroke="{fg}" stroke-width="3" fill="none" stroke-linecap="round" stroke-linejoin="round"'
    f = f'fill="{fg}"'
    a = f'fill="{accent}"'
    if name == "new":
        return f'<path d="M24 10v28M10 24h28" {s}/>'
    if name == "centralmods":
        return f'<rect x="10" y="14" width="22" height="22" rx="2" {s}/><circle cx="34" cy="25" r="5" {a}/>'
    if name == "viewfolder":
        return f'<path d="M8 14h12l4 4h16v18H8z" {s}/><rect x="11" y="22" width="26" height="11" {a}/>'
    if name == "launch":
        return f'<path d="M16 10l22 14-22 14z" {f}/>'
    if name == "copy":
        return f'<rect x="10" y="10" width="20" height="20" {s}/><rect x="18" y="18" width="20" height="20" {a}/>'
    if name == "export":
        return f'<path d="M10 28v10h28V28" {s}/><path d="M24 30V10M16 18l8-8 8 8" {s}/>'
    if name == "delete":
        return f'<path d="M14 16h20l-2 22H16z" {a}/><path d="M10 14h28M20 14v-4h8v4" {s}/>'
    if name == "about":
        return f'<circle cx="24" cy="24" r="15" {s}/><rect x="22" y="21" width="4" height="11" {f}/><circle cx="24" cy="16" r="2.5" {f}/>'
    if name == "settings":
        teeth = "".join(
            f'<rect x="22" y="7" width="4" height="8" {f} transform="rotate({k * 45} 24 24)"/>' for k in range(8))
        return f'{teeth}<circle cx="24" cy="24" r="10" {s}/><circle cx="24" cy="24" r="4" {a}/>'
    if name == "cat":
        return (f'<path d="M12 20l2-11 8 7h4l8-7 2 11" {f}/><circle cx="24" cy="27" r="13" {f}/>'
                f'<circle cx="19" cy="25" r="2" {a}/><circle cx="29" cy="25" r="2" {a}/>')
    if name == "appearance":
        return (f'<path d="M24 9a15 15 0 1 0 0 30c3 0 3-4 1-6s0-5 3-5h6a6 6 0 0 0 5-6c0-7-7-13-15-13z" {s}/>'
                f'<circle cx="17" cy="20" r="2.5" {a}/><circle cx="24" cy="15" r="2.5" {a}/><circle cx="31" cy="19" r="2.5" {a}/>')
    if name == "proxy":
        return (f'<circle cx="24" cy="24" r="15" {s}/><ellipse cx="24" cy="24" rx="6" ry="15" {s}/>'
                f'<path d="M9 24h30" {s}/><circle cx="38" cy="38" r="5" {a}/>')
    if name == "screenshot-placeholder":
        return (f'<rect x="7" y="11" width="34" height="26" rx="2" {s}/><path d="M10 34l10-12 8 9 5-5 6 8z" {a}/>'
                f'<circle cx="33" cy="18" r="3" {f}/>')
    if name == "screenshots":
        return (f'<path d="M8 16h8l3-4h10l3 4h8v20H8z" {s}/><circle cx="24" cy="26" r="6" {a}/>')
    if name == "worlds":
        return (f'<circle cx="24" cy="24" r="15" {s}/><path d="M14 16c5 0 6 4 10 4s3 6-1 8-2 7-6 7c-2-4-6-6-5-11z" {a}/>')
    raise ValueError(name)


def plate(shape, colour):
    if shape == "rounded":
        return f'<rect x="2" y="2" width="44" height="44" rx="10" fill="{colour}"/>'
    if shape == "circle":
        return f'<circle cx="24" cy="24" r="22" fill="{colour}"/>'
    return ""


def write(path, data, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as out:
        out.write(data)


BASE_FOLDERS = [("8x8", 8, "Fixed"), ("16x16", 16, "Fixed"), ("22x22", 22, "Fixed"), ("24x24", 24, "Fixed"),
                ("32x32", 32, "Fixed"), ("32x32/instances", 32, "Fixed"), ("48x48", 48, "Fixed"),
                ("50x50/instances", 50, "Fixed"), ("64x64", 64, "Fixed"), ("128x128/instances", 128, "Fixed"),
                ("256x256", 256, "Fixed"), ("scalable", 48, "Scalable"), ("scalable/instances", 48, "Scalable")]


def index_theme(theme_id, name):
    if theme_id == "orvidex":
        folders = BASE_FOLDERS
        lines = ["[Icon Theme]", f"Name={name}", "Comment=The complete base theme of the launcher",
                 "Directories=" + ",".join(f[0] for f in folders), ""]
    else:
        folders = [("scalable", 48, "Scalable")]
        lines = ["[Icon Theme]", f"Name={name}", f"Comment={name} icons of the launcher", "Inherits=orvidex",
                 "Directories=scalable", ""]
    for folder, size, kind in folders:
        lines += [f"[{folder}]", f"Size={size}", f"Type={kind}"]
        if kind == "Scalable":
            lines += ["MinSize=16", "MaxSize=256"]
        lines.append("")
    return "\n".join(lines)


def make_icons():
    files = []
    for theme_id, name, fg, accent, plate_colour, plate_shape in THEMES:
        rel = f"icons/{theme_id}/index.theme"
        write(os.path.join(ROOT, rel), index_theme(theme_id, name))
        files.append(rel)
        for icon in ICON_NAMES:
            body = plate(plate_shape, plate_colour) + glyph(icon, fg, accent)
            svg = f'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">{body}</svg>\n'
            rel = f"icons/{theme_id}/scalable/{icon}.svg"
            write(os.path.join(ROOT, rel), svg)
            files.append(rel)
    return files


# ---- cat pictures -------------------------------------------------------------------------------------------

PACKS = {"mauvel": (155, 123, 184), "tibo": (216, 154, 74), "tibo-flat": (224, 176, 112), "pondle": (106, 154, 106)}
SIZE = 96


def inside_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((px, py), a, b), side((px, py), b, c), side((px, py), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def cat_pixel(x, y, body, variant):
    dark = tuple(max(0, v - 70) for v in body)
    if variant == "xmas":
        if inside_triangle(x, y, (30, 30), (66, 30), (58, 4)):
            return (200, 30, 40, 255)
        if (x - 58) ** 2 + (y - 5) ** 2 <= 16 or (28 <= x <= 68 and 28 <= y <= 33):
            return (250, 250, 250, 255)
    if variant == "bday" and inside_triangle(x, y, (38, 30), (58, 30), (48, 2)):
        return (240, 90, 160, 255) if (y // 5) % 2 else (255, 220, 80, 255)
    head = (x - 48) ** 2 + (y - 58) ** 2 <= 30 ** 2
    ear = inside_triangle(x, y, (20, 50), (40, 32), (22, 14)) or inside_triangle(x, y, (76, 50), (56, 32), (74, 14))
    if head or ear:
        if (x - 37) ** 2 + (y - 55) ** 2 <= 16 or (x - 59) ** 2 + (y - 55) ** 2 <= 16:
            return (255, 200, 60, 255) if variant == "spooky" else (30, 30, 30, 255)
        if inside_triangle(x, y, (44, 64), (52, 64), (48, 69)):
            return dark + (255,)
        return body + (255,)
    if variant == "spooky":
        return (255, 140, 0, 90)
    if variant == "bday" and (x * 7 + y * 13) % 53 == 0:
        return (80, 160, 255, 255)
    return (0, 0, 0, 0)


def png(pixels):
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def make_backgrounds():
    files = []
    for pack, body in PACKS.items():
        if pack == "tibo-flat":
            body = tuple(min(255, v + 10) for v in body)
        for variant in ("", "xmas", "spooky", "bday"):
            pixels = [[cat_pixel(x, y, body, variant) for x in range(SIZE)] for y in range(SIZE)]
            name = pack + ("-" + variant if variant else "")
            rel = f"backgrounds/{name}.png"
            write(os.path.join(ROOT, rel), png(pixels), "wb")
            files.append((name, rel))
    return files


def qrc(entries):
    body = "\n".join(f'        <file alias="{alias}">{path}</file>' if alias else f"        <file>{path}</file>"
                     for alias, path in entries)
    return f'<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/">\n{body}\n    </qresource>\n</RCC>\n'


if __name__ == "__main__":
    icon_files = make_icons()
    write(os.path.join(ROOT, "themeicons.qrc"), qrc([(None, f) for f in icon_files]))
    backgrounds = make_backgrounds()
    write(os.path.join(ROOT, "catbackgrounds.qrc"),
          qrc([(f"backgrounds/{name}", rel) for name, rel in backgrounds]))
