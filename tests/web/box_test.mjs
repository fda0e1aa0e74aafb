// The page's box drawing characters, drawn at the cell sizes that windows
// give: every glyph's lines reach the cell's edges where its arms are, each
// line's end inside the cell meets another line, and a single line that
// crosses double ones runs to the farther of the two, as the code page draws
// its mixed corners and junctions (so a frame of "╒═╕" and "╘═╛" is closed).
// No browser: page.js's pure parts run in node.
//
//   node --test box_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

const source = fs.readFileSync(path.join(import.meta.dirname, '../../src/platform/web/page.js'), 'utf8');
const page = vm.runInNewContext(`${source}\n;velmoraPage`, { window: {}, performance });
const SIZES = [[8, 8], [9, 16], [10, 15], [14, 35], [16, 32], [31, 46]];

function raster(rects, w, h) {
  const on = Array.from({ length: h }, () => new Array(w).fill(0));
  rects.forEach(([x, y, rw, rh], i) => {
    assert.ok(x >= 0 && y >= 0 && rw > 0 && rh > 0 && x + rw <= w && y + rh <= h, `line ${i} in the cell`);
    for (let yy = y; yy < y + rh; ++yy) for (let xx = x; xx < x + rw; ++xx) on[yy][xx] = 1;
  });
  return on;
}

// The runs of lit pixels along a row or column of the cell: their starts.
function runs(bits) {
  const starts = [];
  bits.forEach((b, i) => { if (b && !bits[i - 1]) starts.push(i); });
  return starts;
}

test('every box glyph joins its neighbours and closes its junctions', () => {
  const glyphs = Object.entries(page.ARMS);
  assert.equal(glyphs.length, 40);
  for (const [w, h] of SIZES) {
    for (const [glyph, arms] of glyphs) {
      const what = `${glyph} in ${w}x${h}`;
      const rects = page.boxRects(arms, w, h);
      const on = raster(rects, w, h);
      const col = (x) => on.map((row) => row[x]);
      const [up, right, down, left] = arms;
      // The edges: as many lines as the arm has.
      assert.equal(runs(on[0]).length, up, `${what}: top edge`);
      assert.equal(runs(col(w - 1)).length, right, `${what}: right edge`);
      assert.equal(runs(on[h - 1]).length, down, `${what}: bottom edge`);
      assert.equal(runs(col(0)).length, left, `${what}: left edge`);

      // No loose end: each end of a line inside the cell lies on another.
      const covers = ([x, y, rw, rh], px, py) => px >= x && px < x + rw && py >= y && py < y + rh;
      rects.forEach((r, i) => {
        const [x, y, rw, rh] = r;
        const flat = rh < rw || (rh === rw && (x === 0 || x + rw === w));
        const ends = flat ? [[x, y, x > 0], [x + rw - 1, y, x + rw < w]]
                          : [[x, y, y > 0], [x, y + rh - 1, y + rh < h]];
        for (const [px, py, inside] of ends) {
          if (!inside) continue;
          assert.ok(rects.some((o, j) => j !== i && covers(o, px, py)),
                    `${what}: line ${i} ends at ${px},${py} on nothing`);
        }
      });

      // A single line across double ones reaches the farther of them.
      const vDoubles = runs(up === 2 ? on[0] : down === 2 ? on[h - 1] : []);
      const hDoubles = runs(left === 2 ? col(0) : right === 2 ? col(w - 1) : []);
      const lit = (xs, ys) => xs.every((x) => ys.every((y) => on[y][x]));
      const span = (a, b) => Array.from({ length: Math.abs(b - a) + 1 }, (_, k) => Math.min(a, b) + k);
      if (vDoubles.length === 2) {
        const [xa, xb] = vDoubles;
        if (right === 1) assert.ok(lit(span(xa, w - 1), [runs(col(w - 1))[0]]), `${what}: right arm`);
        if (left === 1) assert.ok(lit(span(0, xb), [runs(col(0))[0]]), `${what}: left arm`);
      }
      if (hDoubles.length === 2) {
        const [ya, yb] = hDoubles;
        if (down === 1) assert.ok(lit([runs(on[h - 1])[0]], span(ya, h - 1)), `${what}: lower arm`);
        if (up === 1) assert.ok(lit([runs(on[0])[0]], span(0, yb)), `${what}: upper arm`);
      }
    }
  }
});
