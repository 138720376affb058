'use strict';
// Small PNG pictures drawn at run time (logos, avatars, ticket thumbnails), so the
// repository holds no image files. Node's zlib does the compression.

const zlib = require('zlib');

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(buffers) {
  let c = 0xffffffff;
  for (const b of buffers) for (let i = 0; i < b.length; ++i) c = CRC_TABLE[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32([head.subarray(4), data]), 0);
  return Buffer.concat([head, data, crc]);
}

// An RGB PNG of width x height; pixel(x, y) gives [r, g, b].
function png(width, height, pixel) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  let o = 0;
  for (let y = 0; y < height; ++y) {
    raw[o++] = 0; // no filter
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = pixel(x, y);
      raw[o++] = r;
      raw[o++] = g;
      raw[o++] = b;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));
const WHITE = [255, 255, 255];

// A project logo: the colour with a shape in white.
function logo(color, shape, size = 64) {
  const c = (size - 1) / 2;
  return png(size, size, (x, y) => {
    const dx = x - c;
    const dy = y - c;
    const d = Math.sqrt(dx * dx + dy * dy);
    let on = false;
    if (shape === 'ring') on = d > size * 0.2 && d < size * 0.32;
    else if (shape === 'diamond') on = Math.abs(dx) + Math.abs(dy) < size * 0.3;
    else on = Math.floor((x + y) / (size / 8)) % 2 === 0;
    return on ? mix(color, WHITE, 0.85) : color;
  });
}

// An avatar: a head and shoulders on a tinted ground.
function avatar(color, size = 64) {
  const c = (size - 1) / 2;
  const ground = mix(color, WHITE, 0.6);
  return png(size, size, (x, y) => {
    const head = Math.hypot(x - c, y - size * 0.38) < size * 0.18;
    const body = Math.hypot(x - c, y - size * 1.0) < size * 0.42;
    return head || body ? color : ground;
  });
}

// A ticket thumbnail: a gradient "screenshot" with a few bars, varied by the seed.
function thumbnail(seed, width, height) {
  const a = [(seed * 53) % 200 + 30, (seed * 97) % 200 + 30, (seed * 31) % 200 + 30];
  const b = mix(a, WHITE, 0.7);
  const bars = 3 + (seed % 3);
  return png(width, height, (x, y) => {
    const row = Math.floor((y / height) * (bars * 2 + 1));
    if (row % 2 === 1 && x > width * 0.1 && x < width * (0.5 + ((row * seed) % 4) / 10)) return WHITE;
    return mix(a, b, y / height);
  });
}

module.exports = { png, logo, avatar, thumbnail };
