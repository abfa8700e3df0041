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
    "accounts", "noaccount", "help", "tag", "rename", "shortcut", "log", "java", "minecraft", "notes", "news",
    "star", "bug", "refresh", "checkupdate", "launcher", "externaltools", "instance-settings", "loadermods",
    "coremods", "datapacks", "resourcepacks", "shaderpacks",
    "discord", "matrix", "reddit-alien",
    "neoforged", "forge", "fabricmc", "quiltmc", "liteloader",
    "mojang", "adoptium", "azul", "openj9_hex_custom",
    "technic", "ftb_logo", "packages",
]

# Status marks keep their meaning in every theme: green for good, amber for a warning, red for bad.
STATUS = {
    "status-good": ("#3aa655", '<path d="M15 25l6 6 12-13" stroke="#ffffff" stroke-width="4" fill="none" '
                               'stroke-linecap="round" stroke-linejoin="round"/>'),
    "status-yellow": ("#e0a800", '<rect x="22" y="12" width="4" height="16" rx="2" fill="#ffffff"/>'
                                 '<circle cx="24" cy="34" r="2.5" fill="#ffffff"/>'),
    "status-bad": ("#d64541", '<path d="M17 17l14 14M31 17L17 31" stroke="#ffffff" stroke-width="4" '
                              'stroke-linecap="round"/>'),
    "status-running": ("#3aa655", '<path d="M20 15l13 9-13 9z" fill="#ffffff"/>'),
}


def status_icon(name):
    colour, mark = STATUS[name]
    return f'<circle cx="24" cy="24" r="18" fill="{colour}"/>{mark}'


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
    if name == "accounts":
        return (f'<circle cx="19" cy="18" r="6" {s}/><path d="M8 38c0-7 5-11 11-11s11 4 11 11" {s}/>'
                f'<circle cx="33" cy="20" r="5" {a}/><path d="M29 29c6-1 11 3 11 9h-8" {a}/>')
    if name == "noaccount":
        return (f'<circle cx="24" cy="17" r="7" {s}/><path d="M11 39c0-8 6-12 13-12s13 4 13 12" {s}/>'
                f'<path d="M10 10l28 28" {s}/>')
    if name == "help":
        return (f'<circle cx="24" cy="24" r="15" {s}/><path d="M19 19a5 5 0 1 1 7 5c-2 1-2 2-2 5" {s}/>'
                f'<circle cx="24" cy="34" r="2.5" {f}/>')
    if name == "tag":
        return f'<path d="M9 9h15l15 15-15 15L9 24z" {s}/><circle cx="17" cy="17" r="3" {a}/>'
    if name == "rename":
        return (f'<path d="M8 34h10" {s}/><path d="M20 36l2-8 14-14 6 6-14 14z" {s}/>'
                f'<path d="M32 18l6 6" {s}/><path d="M22 28l6 6-8 2z" {a}/>')
    if name == "shortcut":
        return (f'<rect x="8" y="8" width="32" height="32" rx="4" {s}/>'
                f'<path d="M17 31c0-9 5-13 13-13" {s}/><path d="M25 13l6 5-6 5" {s}/>')
    if name == "log":
        return (f'<path d="M12 8h18l7 7v25H12z" {s}/><path d="M17 20h15M17 26h15M17 32h10" {s}/>'
                f'<path d="M30 8v7h7" {a}/>')
    if name == "java":
        return (f'<path d="M12 24h22v6a9 9 0 0 1-9 9h-4a9 9 0 0 1-9-9z" {s}/><path d="M34 26a5 5 0 0 1 0 8" {s}/>'
                f'<path d="M19 19c-2-3 2-5 0-9M26 19c-2-3 2-5 0-9" {s}/><rect x="14" y="26" width="18" height="5" {a}/>')
    if name == "minecraft":
        return (f'<path d="M24 8l15 8v16l-15 8-15-8V16z" {s}/><path d="M9 16l15 8 15-8M24 24v16" {s}/>'
                f'<path d="M24 8l15 8-15 8-15-8z" {a}/>')
    if name == "notes":
        return (f'<rect x="11" y="8" width="26" height="32" rx="2" {s}/><path d="M16 17h16M16 23h16M16 29h10" {s}/>'
                f'<rect x="15" y="5" width="4" height="6" {a}/><rect x="29" y="5" width="4" height="6" {a}/>')
    if name == "news":
        return (f'<rect x="8" y="11" width="32" height="26" rx="2" {s}/><rect x="13" y="16" width="10" height="9" {a}/>'
                f'<path d="M27 17h8M27 22h8M13 30h22" {s}/>')
    if name == "star":
        pts = " ".join(f"{24 + r * math.sin(math.pi * k / 5):.1f},{25 - r * math.cos(math.pi * k / 5):.1f}"
                       for k, r in ((k, 16 if k % 2 == 0 else 7) for k in range(10)))
        return f'<polygon points="{pts}" fill="#f2b01e" stroke="{fg}" stroke-width="2" stroke-linejoin="round"/>'
    if name == "bug":
        return (f'<ellipse cx="24" cy="27" rx="9" ry="12" {s}/><circle cx="24" cy="13" r="4" {a}/>'
                f'<path d="M15 22l-6-3M15 29H8M15 35l-6 4M33 22l6-3M33 29h7M33 35l6 4M24 17v21" {s}/>')
    if name == "refresh":
        return (f'<path d="M36 20a13 13 0 1 0 1 9" {s}/><path d="M37 10v10H27" {s}/>')
    if name == "checkupdate":
        return (f'<path d="M37 20a14 14 0 1 0 0 8" {s}/><path d="M38 11v9h-9" {s}/>'
                f'<path d="M24 16v12" {s}/><path d="M18 24l6 6 6-6" {s}/><circle cx="24" cy="34" r="1" {a}/>')
    if name == "technic":
        return (f'<path d="M12 14h24M24 14v22" {s}/><circle cx="24" cy="36" r="3" {a}/>'
                f'<path d="M14 24h6M28 24h6" {s}/>')
    if name == "ftb_logo":
        return (f'<path d="M10 12h12M10 12v24M10 23h9" {s}/><path d="M26 12h12M32 12v24" {s}/>'
                f'<circle cx="32" cy="36" r="3" {a}/>')
    if name == "launcher":
        return (f'<rect x="8" y="8" width="32" height="32" rx="6" {s}/><path d="M20 16l12 8-12 8z" {a}/>')
    if name == "externaltools":
        return (f'<path d="M29 9a8 8 0 0 0-8 11L9 32l7 7 12-12a8 8 0 0 0 11-8l-5 5-5-1-1-5z" {s}/>'
                f'<circle cx="13" cy="35" r="2" {a}/>')
    if name == "instance-settings":
        return (f'<path d="M22 8l13 7v15l-13 7-13-7V15z" {s}/><circle cx="34" cy="34" r="7" {a}/>'
                f'<circle cx="34" cy="34" r="2.5" {f}/>')
    if name == "loadermods":
        return (f'<path d="M10 18h8a4 4 0 1 1 8 0h8v8a4 4 0 1 1 0 8v6H10z" {s}/><rect x="14" y="30" width="8" height="6" {a}/>')
    if name == "coremods":
        return (f'<circle cx="24" cy="24" r="8" {s}/>'
                f'<path d="M24 9v5M24 34v5M9 24h5M34 24h5M13.4 13.4l3.5 3.5M31.1 31.1l3.5 3.5M13.4 34.6l3.5-3.5'
                f'M31.1 16.9l3.5-3.5" {s}/><circle cx="24" cy="24" r="3" {a}/>')
    if name == "datapacks":
        return f'<path d="M11 15l13-6 13 6v18l-13 6-13-6zM11 15l13 6 13-6M24 21v18" {s}/><rect x="15" y="25" width="5" height="5" {a}/>'
    if name == "resourcepacks":
        return f'<path d="M9 11h30v26H9zM9 33l10-10 7 7 5-5 8 8" {s}/><circle cx="31" cy="18" r="3" {a}/>'
    if name == "shaderpacks":
        return (f'<circle cx="24" cy="24" r="7" {a}/><path d="M24 8v4M24 36v4M8 24h4M36 24h4M12.7 12.7l2.8 2.8'
                f'M32.5 32.5l2.8 2.8M12.7 35.3l2.8-2.8M32.5 15.5l2.8-2.8" {s}/>')
    if name == "discord":
        return (f'<path d="M9 12h30v20H21l-8 6v-6H9z" {s}/><circle cx="19" cy="22" r="2.5" {a}/>'
                f'<circle cx="29" cy="22" r="2.5" {a}/>')
    if name == "matrix":
        return (f'<path d="M14 9H9v30h5M34 9h5v30h-5" {s}/><path d="M17 31V19l7 7 7-7v12" {s}/>')
    if name == "reddit-alien":
        return (f'<ellipse cx="24" cy="29" rx="14" ry="10" {s}/><circle cx="19" cy="28" r="2.5" {a}/>'
                f'<circle cx="29" cy="28" r="2.5" {a}/><path d="M24 19l3-10 7 2" {s}/><circle cx="36" cy="11" r="3" {f}/>')
    if name == "neoforged":
        return (f'<path d="M8 18h26c0 5-4 8-9 8v6h6v5H14v-5h6v-6c-6 0-12-3-12-8z" {s}/>'
                f'<path d="M37 8l2 5 5 2-5 2-2 5-2-5-5-2 5-2z" {a}/>')
    if name == "forge":
        return f'<path d="M8 16h26c0 6-4 9-9 9v7h6v6H14v-6h6v-7c-6 0-12-3-12-9z" {s}/><rect x="34" y="16" width="6" height="4" {a}/>'
    if name == "fabricmc":
        return (f'<path d="M24 7l17 17-17 17L7 24z" {s}/><path d="M16 16l16 16M20 12l16 16M12 20l16 16" {s}/>'
                f'<circle cx="24" cy="24" r="3" {a}/>')
    if name == "quiltmc":
        return (f'<rect x="9" y="9" width="13" height="13" rx="2" {s}/><rect x="26" y="9" width="13" height="13" rx="2" {a}/>'
                f'<rect x="9" y="26" width="13" height="13" rx="2" {a}/><rect x="26" y="26" width="13" height="13" rx="2" {s}/>')
    if name == "liteloader":
        return (f'<path d="M12 38c4-14 12-24 26-28-2 14-10 24-24 26" {s}/><path d="M12 38l14-16" {s}/>'
                f'<path d="M30 14c-5 3-9 8-11 13 5-1 10-5 13-10z" {a}/>')
    if name == "mojang":
        return f'<rect x="8" y="8" width="32" height="32" rx="6" {s}/><path d="M15 33V15l9 10 9-10v18" {s}/>'
    if name == "adoptium":
        return (f'<circle cx="24" cy="24" r="15" {s}/><circle cx="24" cy="24" r="8" {a}/>'
                f'<path d="M24 9v7M24 32v7" {s}/>')
    if name == "azul":
        return (f'<path d="M7 20c6-6 11 6 17 0s11 6 17 0M7 30c6-6 11 6 17 0s11 6 17 0" {s}/>'
                f'<circle cx="24" cy="12" r="3" {a}/>')
    if name == "packages":
        return (f'<path d="M24 8l15 7v18l-15 7-15-7V15z" {s}/><path d="M9 15l15 7 15-7M24 22v18" {s}/>'
                f'<path d="M16.5 11.5l15 7" stroke="{accent}" stroke-width="3" fill="none"/>')
    if name == "openj9_hex_custom":
        pts = " ".join(f"{24 + 16 * math.cos(math.pi / 3 * k + math.pi / 6):.1f},"
                       f"{24 + 16 * math.sin(math.pi / 3 * k + math.pi / 6):.1f}" for k in range(6))
        return f'<polygon points="{pts}" {s}/><path d="M17 29a4 4 0 0 0 8 0V17M29 17h4v14" {s}/>'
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
        for icon in ICON_NAMES + list(STATUS):
            if icon in STATUS:
                body = status_icon(icon)
            else:
                body = plate(plate_shape, plate_colour) + glyph(icon, fg, accent)
            svg = f'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">{body}</svg>\n'
            rel = f"icons/{theme_id}/scalable/{icon}.svg"
            write(os.path.join(ROOT, rel), svg)
            files.append(rel)
        # Icons drawn by hand live beside the generated ones and stay listed.
        folder = os.path.join(ROOT, "icons", theme_id, "scalable")
        drawn = set(ICON_NAMES) | set(STATUS)
        files += [f"icons/{theme_id}/scalable/{entry}" for entry in sorted(os.listdir(folder))
                  if entry.endswith(".svg") and entry[:-4] not in drawn]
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
