#!/usr/bin/env python3
"""The resources as the page packs them (web/web.cmake runs this before linking): a mirror of
resources/ in which

- the font's shipped atlas has its texels stored as they are instead of as a PNG. The page's
  files travel brotli-compressed, and brotli packs the plain texels to two thirds of what the PNG
  takes (the game reads either form of the atlas, with the same key);
- the font file is left out where its baked atlas is beside it: the game reads the atlas alone
  (the font is only needed to bake one, which the page never does);
- what only the desktop's tools use is left out (the model gallery scene);
- the JSON files lose their layout (same values, same order), a fifth less after brotli; a
  file that is not plain JSON (a key twice, which the game's loader reports) is packed as it is.

Files are written only when their content changed, and files no longer in resources/ are
removed, so the mirror can be kept between builds.

Usage: stage_resources.py SOURCE_DIR STAGE_DIR
"""
import json
import os
import struct
import sys
import zlib

LEFT_OUT = {os.path.join('scenes', 'gallery.json')}
PACKED_MAGIC = b'AIRFONTP'
PLAIN_MAGIC = b'AIRFONT1'


def fail(message):
    sys.exit('stage_resources.py: ' + message)


def unfilter_png_grey(png, name):
    """The texels of an 8-bit greyscale, non-interlaced PNG (what the atlas baker writes)."""
    if png[:8] != b'\x89PNG\r\n\x1a\n':
        fail('%s: the atlas holds no PNG' % name)
    at, idat, width, height = 8, [], 0, 0
    while at + 8 <= len(png):
        size, kind = struct.unpack('>I4s', png[at:at + 8])
        chunk = png[at + 8:at + 8 + size]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', chunk)
            if depth != 8 or colour != 0 or interlace != 0:
                fail('%s: the atlas PNG is not 8-bit greyscale without interlacing' % name)
        elif kind == b'IDAT':
            idat.append(chunk)
        elif kind == b'IEND':
            break
        at += 12 + size
    raw = zlib.decompress(b''.join(idat))
    if width < 1 or height < 1 or len(raw) != (width + 1) * height:
        fail('%s: the atlas PNG has %d bytes of rows for %dx%d texels' % (name, len(raw), width, height))
    out = bytearray(width * height)
    prior = bytearray(width)
    for y in range(height):
        kind = raw[y * (width + 1)]
        row = bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        if kind == 1:
            for x in range(1, width):
                row[x] = (row[x] + row[x - 1]) & 255
        elif kind == 2:
            for x in range(width):
                row[x] = (row[x] + prior[x]) & 255
        elif kind == 3:
            row[0] = (row[0] + prior[0] // 2) & 255
            for x in range(1, width):
                row[x] = (row[x] + (row[x - 1] + prior[x]) // 2) & 255
        elif kind == 4:
            for x in range(width):
                a = row[x - 1] if x else 0
                b = prior[x]
                c = prior[x - 1] if x else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            fail('%s: the atlas PNG has a row of unknown filter %d' % (name, kind))
        out[y * width:(y + 1) * width] = row
        prior = row
    return width, height, bytes(out)


def plain_atlas(data, name):
    """The atlas file with its texels as they are (the layout the game's font loader reads)."""
    if data[:8] != PACKED_MAGIC:
        return data  # already plain, or not an atlas the baker wrote: packed as it is
    # magic, key, width, height, five floats, glyph and kerning counts; 32 bytes a glyph (code
    # point and seven floats), 12 a kerning pair.
    if len(data) < 52:
        fail('%s: the atlas is cut short' % name)
    width, height = struct.unpack('<ii', data[16:24])
    glyphs, kerning = struct.unpack('<II', data[44:52])
    header = 52 + 32 * glyphs + 12 * kerning
    if header > len(data):
        fail('%s: the atlas is cut short' % name)
    w, h, texels = unfilter_png_grey(data[header:], name)
    if (w, h) != (width, height):
        fail('%s: the atlas says %dx%d texels, its PNG has %dx%d' % (name, width, height, w, h))
    return PLAIN_MAGIC + data[8:header] + texels


def compact_json(data):
    """The same JSON without its spaces and line breaks; the file as it is when it is not plain."""
    def pairs(items):
        keys = [k for k, _ in items]
        if len(set(keys)) != len(keys):
            raise ValueError('a key twice')
        return dict(items)
    try:
        value = json.loads(data.decode('utf-8'), object_pairs_hook=pairs)
    except ValueError:
        return data
    return json.dumps(value, separators=(',', ':'), ensure_ascii=False, allow_nan=False).encode('utf-8')


def main():
    if len(sys.argv) != 3:
        fail('usage: stage_resources.py SOURCE_DIR STAGE_DIR')
    source, stage = sys.argv[1], sys.argv[2]
    wanted = set()
    for folder, _, names in os.walk(source):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), source)
            if relative in LEFT_OUT:
                continue
            if relative.endswith('.ttf') and os.path.isfile(os.path.join(folder, name[:-4] + '.atlas')):
                continue
            wanted.add(relative)
            with open(os.path.join(source, relative), 'rb') as f:
                data = f.read()
            if relative.endswith('.atlas'):
                data = plain_atlas(data, os.path.join(source, relative))
            elif relative.endswith('.json'):
                data = compact_json(data)
            target = os.path.join(stage, relative)
            try:
                with open(target, 'rb') as f:
                    if f.read() == data:
                        continue
            except OSError:
                pass
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target + '.tmp', 'wb') as f:
                f.write(data)
            os.replace(target + '.tmp', target)
    for folder, _, names in os.walk(stage):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), stage)
            if relative not in wanted:
                os.remove(os.path.join(stage, relative))


if __name__ == '__main__':
    main()
