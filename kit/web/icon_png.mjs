// Draws icon.svg as a PNG of SIZE x SIZE pixels, for the web app's
// manifest where an SVG icon is not taken:
//   node icon_png.mjs icon.svg SIZE out.png [maskable]
// The SVG is rectangles on whole units of its 64-unit view box, the first
// its background over the whole box, so at a whole number of pixels a unit
// each is whole pixels and needs no rasteriser. As it is, SIZE is a
// multiple of 64. A maskable icon, which a launcher crops to any shape,
// keeps its drawing within the safe zone, the circle of 40 % of SIZE about
// the centre: the background fills the whole icon and the drawing, at the
// largest whole scale that fits, is centred on it.
import fs from 'node:fs';
import zlib from 'node:zlib';

const [svgFile, sizeText, pngFile, kind = 'any'] = process.argv.slice(2);
const size = Number(sizeText);
const maskable = kind === 'maskable';
const svg = fs.readFileSync(svgFile, 'utf8');
const rect = /<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"\/>/g;
const rects = [...svg.matchAll(rect)].map(([, x, y, width, height, fill]) => ({
  x: Number(x), y: Number(y), width: Number(width), height: Number(height), colour: Buffer.from(fill, 'hex'),
}));
const [background, ...drawing] = rects;
if (!svg.includes('viewBox="0 0 64 64"') || !Number.isInteger(size) || size <= 0 || !['any', 'maskable'].includes(kind) ||
    background?.x !== 0 || background.y !== 0 || background.width !== 64 || background.height !== 64 ||
    (!maskable && size % 64 !== 0)) {
  throw new Error(`${svgFile}: expected a 64 x 64 view box with a background, a size (a multiple of 64 unless maskable) and any or maskable, got ${sizeText} ${kind}`);
}

// The farthest of the drawing's corners from the view box's centre, in units.
const reach = Math.max(...drawing.flatMap(({ x, y, width, height }) =>
  [[x, y], [x + width, y], [x, y + height], [x + width, y + height]].map(([cx, cy]) => Math.hypot(cx - 32, cy - 32))));
const scale = maskable ? Math.floor((0.4 * size) / reach) : size / 64;
const offset = (size - 64 * scale) / 2;
if (scale < 1 || !Number.isInteger(offset)) throw new Error(`${size} pixels: no whole scale centres the drawing`);

const rgb = Buffer.alloc(size * size * 3);
for (let pixel = 0; pixel < size * size; pixel++) background.colour.copy(rgb, pixel * 3);
for (const { x, y, width, height, colour } of drawing) {
  for (let row = offset + y * scale; row < offset + (y + height) * scale; row++) {
    for (let column = offset + x * scale; column < offset + (x + width) * scale; column++) {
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
