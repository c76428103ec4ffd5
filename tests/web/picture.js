// Pictures as the web tests read them: PNG files decoded with node's zlib
// (8-bit greyscale, RGB, palette or RGBA, not interlaced, which is what
// Chromium's screenshots and ImageMagick's PNG24 write), and the few pixel
// classes the checks count.
'use strict';
const zlib = require('zlib');

class Picture {
  constructor(width, height, rgb) {
    this.width = width;
    this.height = height;
    this.rgb = rgb;  // Buffer, 3 bytes a pixel, rows top to bottom
  }

  pixel(x, y) {
    const i = 3 * (y * this.width + x);
    return [this.rgb[i], this.rgb[i + 1], this.rgb[i + 2]];
  }

  // A new picture of the w x h pixels from (x, y).
  crop(x, y, w, h) {
    const out = Buffer.alloc(3 * w * h);
    for (let row = 0; row < h; row++) {
      this.rgb.copy(out, 3 * row * w, 3 * ((y + row) * this.width + x), 3 * ((y + row) * this.width + x + w));
    }
    return new Picture(w, h, out);
  }
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decodePng(bytes) {
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG');
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      interlace = body[12];
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      data.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 3: 1, 6: 4}[type];
  if (depth !== 8 || interlace !== 0 || !channels) {
    throw new Error(`unsupported PNG: depth ${depth}, colour type ${type}, interlace ${interlace}`);
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = above ? above[i] : 0;
      const c = above && i >= channels ? above[i - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      out[i] = (line[i] + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(3 * width * height);
  for (let p = 0; p < width * height; p++) {
    for (let k = 0; k < 3; k++) {
      rgb[3 * p + k] = type === 3 ? palette[3 * rows[p] + k] : type === 0 ? rows[p] : rows[p * channels + k];
    }
  }
  return new Picture(width, height, rgb);
}

// The lit orange surface, as the native end-to-end tests see it: red over
// green over blue, with at least two of its four neighbours of the same
// kind, so that a lone yellowish star never counts. A Set of y * width + x.
function ballPixels(picture) {
  const {width, height} = picture;
  const orange = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = picture.pixel(x, y);
      orange[y * width + x] = r > 60 && r > g + 20 && g > b + 10 ? 1 : 0;
    }
  }
  const hits = new Set();
  for (let y = 1; y < height - 1; y++) {
    for (let x = 1; x < width - 1; x++) {
      const i = y * width + x;
      if (orange[i] && orange[i - 1] + orange[i + 1] + orange[i - width] + orange[i + width] >= 2) {
        hits.add(i);
      }
    }
  }
  return hits;
}

// Pixels near one of the springs' three unlit colours (outer shell, inner
// shell, between the shells), or the red of an over-stretched one.
const SPRING_COLOURS = [[128, 153, 230], [128, 230, 230], [128, 77, 128], [255, 77, 77]];
function springPixels(picture, tolerance = 40) {
  const hits = new Set();
  for (let i = 0; i < picture.width * picture.height; i++) {
    const r = picture.rgb[3 * i], g = picture.rgb[3 * i + 1], b = picture.rgb[3 * i + 2];
    for (const c of SPRING_COLOURS) {
      if (Math.abs(r - c[0]) <= tolerance && Math.abs(g - c[1]) <= tolerance && Math.abs(b - c[2]) <= tolerance) {
        hits.add(i);
        break;
      }
    }
  }
  return hits;
}

// Pixels within tolerance of one colour.
function countColour(picture, rgb, tolerance) {
  let n = 0;
  for (let i = 0; i < picture.rgb.length; i += 3) {
    if (Math.abs(picture.rgb[i] - rgb[0]) <= tolerance && Math.abs(picture.rgb[i + 1] - rgb[1]) <= tolerance &&
        Math.abs(picture.rgb[i + 2] - rgb[2]) <= tolerance) {
      n++;
    }
  }
  return n;
}

function centroid(pixels, width) {
  let sx = 0, sy = 0;
  for (const i of pixels) {
    sx += i % width;
    sy += Math.floor(i / width);
  }
  return {x: sx / pixels.size, y: sy / pixels.size};
}

// The share of `pixels` that has no pixel of `other` within `reach` pixels
// (a square neighbourhood): 0 when every pixel of one set lies on or next to
// the other.
function strayShare(pixels, other, width, reach) {
  let stray = 0;
  for (const i of pixels) {
    const x = i % width, y = Math.floor(i / width);
    let near = false;
    for (let dy = -reach; dy <= reach && !near; dy++) {
      for (let dx = -reach; dx <= reach && !near; dx++) {
        near = other.has((y + dy) * width + (x + dx));
      }
    }
    if (!near) stray++;
  }
  return pixels.size ? stray / pixels.size : 0;
}

// Colour differences over the pixels of `region` whose neighbours within
// `inset` pixels are all in it, so that the outline's own differences stay
// out: the mean and the 99th percentile of the largest channel difference.
function surfaceGap(a, b, region, inset) {
  const w = a.width;
  const gaps = [];
  for (const i of region) {
    const x = i % w, y = Math.floor(i / w);
    if (!region.has(i - inset) || !region.has(i + inset) || !region.has(i - inset * w) || !region.has(i + inset * w)) {
      continue;
    }
    const pa = a.pixel(x, y), pb = b.pixel(x, y);
    gaps.push(Math.max(Math.abs(pa[0] - pb[0]), Math.abs(pa[1] - pb[1]), Math.abs(pa[2] - pb[2])));
  }
  gaps.sort((p, q) => p - q);
  const mean = gaps.reduce((s, g) => s + g, 0) / Math.max(gaps.length, 1);
  return {pixels: gaps.length, mean, p99: gaps.length ? gaps[Math.floor(0.99 * (gaps.length - 1))] : 0};
}

// The smallest box around `pixels`, grown by `margin` on every side.
function boundingBox(pixels, width, margin) {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const i of pixels) {
    const x = i % width, y = Math.floor(i / width);
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  return {x0: x0 - margin, y0: y0 - margin, x1: x1 + margin, y1: y1 + margin};
}

function within(pixels, box, width) {
  const out = new Set();
  for (const i of pixels) {
    const x = i % width, y = Math.floor(i / width);
    if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) out.add(i);
  }
  return out;
}

function intersect(a, b) {
  const out = new Set();
  for (const i of a) if (b.has(i)) out.add(i);
  return out;
}

module.exports = {Picture, decodePng, ballPixels, springPixels, countColour, centroid, strayShare, surfaceGap, boundingBox, within, intersect};
