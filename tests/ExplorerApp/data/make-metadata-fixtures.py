#!/usr/bin/env python3
# Writes the metadata reader's fixtures: small JPEG and PNG files whose headers state what the tests check.
# Needs cjpeg (libjpeg-turbo-progs). Run from this folder.
import struct, subprocess, zlib, os

out = 'metadata'

def tiff(orientation, make, model, date):
    entries0 = []
    data = b''
    base = 8
    def ascii_(s):
        return s.encode() + b'\0'
    strings = [(0x010F, ascii_(make)), (0x0110, ascii_(model))]
    n0 = len(strings) + 2
    ifd0_size = 2 + 12 * n0 + 4
    exif_ifd_at = base + ifd0_size
    exif_size = 2 + 12 + 4
    data_at = exif_ifd_at + exif_size
    blobs = b''
    entries = []
    for tag, value in strings:
        entries.append(struct.pack('<HHII', tag, 2, len(value), data_at + len(blobs)))
        blobs += value
    entries.append(struct.pack('<HHIHH', 0x0112, 3, 1, orientation, 0))
    entries.append(struct.pack('<HHII', 0x8769, 4, 1, exif_ifd_at))
    entries.sort(key=lambda e: struct.unpack('<H', e[:2])[0])
    d = ascii_(date)
    exif = struct.pack('<H', 1) + struct.pack('<HHII', 0x9003, 2, len(d), data_at + len(blobs)) + struct.pack('<I', 0)
    blobs += d
    ifd0 = struct.pack('<H', n0) + b''.join(entries) + struct.pack('<I', 0)
    return b'II*\0' + struct.pack('<I', 8) + ifd0 + exif + blobs

def jpeg(name, width, height, orientation, date, make='Quorvelle Cam', model='QC-1'):
    ppm = b'P6 16 12 255\n' + bytes([40, 90, 200]) * (16 * 12)
    j = subprocess.run(['cjpeg', '-quality', '50'], input=ppm, capture_output=True, check=True).stdout
    app1 = b'Exif\0\0' + tiff(orientation, make, model, date)
    j = j[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + j[2:]
    i = j.find(b'\xff\xc0')
    j = j[:i + 5] + struct.pack('>HH', height, width) + j[i + 9:]
    open(os.path.join(out, name), 'wb').write(j)
    return j

def icc(description):
    desc = b'desc' + b'\0' * 4 + struct.pack('>I', len(description) + 1) + description.encode() + b'\0'
    desc += b'\0' * (12 + 67)
    tags = struct.pack('>I', 1) + b'desc' + struct.pack('>II', 128 + 4 + 12, len(desc))
    size = 128 + len(tags) + len(desc)
    header = struct.pack('>I', size) + b'none' + b'\x02\x10\0\0' + b'mntr' + b'RGB ' + b'XYZ ' + b'\0' * 12 + b'acsp'
    header += b'\0' * (128 - len(header))
    return header + tags + desc

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

def png(name, width, height, profile=None):
    ihdr = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    raw = b''.join(b'\0' + bytes([200, 30, 60]) * width for _ in range(height))
    body = chunk(b'IHDR', ihdr)
    if profile:
        body += chunk(b'iCCP', b'Test\0\0' + zlib.compress(profile))
    body += chunk(b'pHYs', struct.pack('>IIB', 2835, 2835, 1))
    body += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(os.path.join(out, name), 'wb').write(b'\x89PNG\r\n\x1a\n' + body)

os.makedirs(out, exist_ok=True)
full = jpeg('turned.jpg', 4000, 3000, 6, '2021:07:04 18:30:00')
jpeg('upright.jpg', 4000, 3000, 1, '2021:07:04 18:30:00')
jpeg('dashes.jpg', 500, 500, 1, '2021-07-04 18:30:00')
open(os.path.join(out, 'cut.jpg'), 'wb').write(full[:len(full) // 3])
png('profiled.png', 6, 4, icc('Quorvelle Test RGB'))
png('plain.png', 6, 4)
open(os.path.join(out, 'corrupt.png'), 'wb').write(b'\x89PNG\r\n\x1a\n' + b'\xde\xad\xbe\xef' * 16)
open(os.path.join(out, 'empty.jpg'), 'wb').write(b'')
