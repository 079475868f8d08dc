// Draws icon.svg as a PNG of SIZE x SIZE pixels, for the web app's
// manifest where an SVG icon is not taken:
//   node icon_png.mjs icon.svg SIZE out.png
// The SVG is rectangles on whole units of its 64-unit view box, so at a
// multiple of 64 pixels each is whole pixels and needs no rasteriser.
import fs from 'node:fs';
import zlib from 'node:zlib';

const [svgFile, sizeText, pngFile] = process.argv.slice(2);
const size = Number(sizeText);
const svg = fs.readFileSync(svgFile, 'utf8');
if (!svg.includes('viewBox="0 0 64 64"') || !Number.isInteger(size / 64) || size <= 0) {
  throw new Error(`${svgFile}: expected a 64 x 64 view box and a size that is a multiple of 64, got ${sizeText}`);
}
const scale = size / 64;

const rgb = Buffer.alloc(size * size * 3);
const rect = /<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"\/>/g;
for (const [, x, y, width, height, fill] of svg.matchAll(rect)) {
  const colour = Buffer.from(fill, 'hex');
  for (let row = y * scale; row < (Number(y) + Number(height)) * scale; row++) {
    for (let column = x * scale; column < (Number(x) + Number(width)) * scale; column++) {
      colour.copy(rgb, (row * size + column) * 3);
    }
  }
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; k++) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
  return n >>> 0;
});
function Crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}
function Chunk(type, data) {
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(Crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

const header = Buffer.alloc(13);
header.writeUInt32BE(size, 0);
header.writeUInt32BE(size, 4);
header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB, no interlace
// Each row starts with its filter byte, 0: none.
const rows = Buffer.alloc(size * (size * 3 + 1));
for (let row = 0; row < size; row++) rgb.copy(rows, row * (size * 3 + 1) + 1, row * size * 3, (row + 1) * size * 3);
fs.writeFileSync(pngFile, Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  Chunk('IHDR', header),
  Chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
  Chunk('IEND', Buffer.alloc(0)),
]));
