// The web page's figures (make bench-web), in Debian's chromium and
// firefox-esr, headless: the sample's page size, then in each browser load
// to first frame, one fade's length, and the capacity magazine picked from
// disk (start-up, an article; memory in chromium, which tells it).
// Prints a table; a figure is no test, and nothing fails when a goal is
// missed.
//
//   node bench/web_bench.mjs WEB_BUILD BUILD
// (BUILD holds velmora-mag and bench-data/capacity/VELMORA.DAT)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { browsers, launch, openPage, press, settle } from '../tests/web/browser.mjs';

const [webBuild = 'build-web', build = 'build'] = process.argv.slice(2);
const sample = path.join(webBuild, 'sample.html');
const capFile = path.join(build, 'bench-data/capacity/VELMORA.DAT');
const rows = [];
const row = (figure, measured, goal = '', verdict = '') => rows.push({ figure, measured, goal, verdict });
const ms = (x) => `${x.toFixed(0)} ms`;
const mb = (x) => `${(x / 1048576).toFixed(1)} MB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const stats = (page, expr) => page.evaluate(`window.velmoraStats.${expr}`);

const size = fs.statSync(sample).size;
row('page size, the sample (one file, the issue inside)', `${(size / 1024).toFixed(0)} KB`,
    'under 500 KB', size < 500 * 1024 ? 'met' : 'missed');

// The sample's page from a web server on this machine.
const server = http.createServer((req, res) => {
  if (req.url !== '/sample.html') {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(fs.readFileSync(sample));
});
await new Promise((resolve) => server.listen(18244, '127.0.0.1', resolve));
server.url = 'http://127.0.0.1:18244';

for (const name of browsers()) {
  const browser = await launch(name);
  try {
    // Load to first frame: the time from the navigation's start to the first
    // drawing of the screen, on a fresh page each time: from file:// with
    // no other page from disk open, from file:// with one open (firefox
    // starts a process of its own for pages from disk, once), and from a
    // local web server.
    const loadTimes = async (url, other) => {
      const kept = other ? await openPage(browser, other) : null;
      const loads = [];
      for (let i = 0; i < 7; ++i) {
        const page = await openPage(browser, url);
        await page.waitForFunction(() => window.velmoraStats && window.velmoraStats.firstFrame !== null);
        loads.push(await stats(page, 'firstFrame'));
        await page.close();
      }
      if (kept) await kept.close();
      return median(loads);
    };
    for (const [how, url, other] of [['from file://', sample, null],
                                     ['from file://, another page from disk open', sample, sample],
                                     ['from a local web server', `${server.url}/sample.html`, null]]) {
      const load = await loadTimes(url, other);
      row(`${name}: load to the first frame, the sample ${how} (median of 7)`, ms(load), 'under 300 ms',
          load < 300 ? 'met' : 'missed');
    }

    // Fades: from a key to the 64th frame of the fade-out that it starts
    // (white is black after 63 steps: the 64th is the present after the first
    // black one), and from there to the 64th frame of the fade-in that
    // follows the drawing of the next screen.  The title's key, then F1 and
    // back in an article, several times; the median of each.
    const page = await openPage(browser, sample);
    await settle(page);
    const outs = [];
    const ins = [];
    const fade = async (keys) => {
      await press(page, keys);
      await settle(page);
      const key = (await stats(page, 'keyTimes')).at(-1);
      const after = (await stats(page, 'presentTimes')).filter((p) => p.t >= key);
      const black = after.findIndex((p) => p.black);
      const outEnd = after[black + 1].t;
      const inStart = after.findIndex((p, i) => i > black + 1 && !p.black);
      outs.push((outEnd - key) / 1000);
      ins.push((after[inStart + 63].t - outEnd) / 1000);
    };
    await fade(['Enter']);
    await press(page, ['Enter', 'Enter']);
    await settle(page);
    for (let i = 0; i < 3; ++i) {
      await fade(['F1']);
      await fade(['Enter']);
    }
    const within = (x) => Math.abs(x - 0.914) <= 0.914 * 0.05;
    const spread = (xs) => `${median(xs).toFixed(3)} s (${Math.min(...xs).toFixed(3)} to ${Math.max(...xs).toFixed(3)})`;
    row(`${name}: one fade-out, 64 frames, key to last frame (median of ${outs.length})`, spread(outs),
        '0.914 s within 5%', within(median(outs)) ? 'met' : 'missed');
    row(`${name}: one fade-in, the next screen drawn before it (median of ${ins.length})`, spread(ins),
        '0.914 s within 5%', within(median(ins)) ? 'met' : 'missed');
    await page.close();

    // The capacity magazine, too large to go inside a page: the page asks for
    // its file, which is picked from disk and read in slices.
    const capPage = path.join(webBuild, 'capacity.html');
    execFileSync(path.join(build, 'velmora-mag'),
                 ['export', capFile, '--web', capPage]);
    const capSize = fs.statSync(capFile).size;
    const cap = await openPage(browser, capPage);
    const input = await cap.waitForSelector('#pick');
    const picked = performance.now();
    await input.uploadFile(capFile);
    await settle(cap, 120000);
    const startup = performance.now() - picked;
    row(`${name}: start-up, the capacity magazine picked (${mb(capSize)}), to the title faded in`,
        ms(startup), '', '');
    await press(cap, ['Enter']);
    await settle(cap, 60000);
    // The last division, its list and its first article.
    await press(cap, Array(19).fill('ArrowDown').concat(['Enter']));
    await settle(cap, 60000);
    const open = performance.now();
    await press(cap, ['Enter']);
    await settle(cap, 120000);
    row(`${name}: opening the last division's first article, capacity magazine (two fades included)`,
        ms(performance.now() - open), '', '');
    if (name === 'chromium') {
      const session = await cap.createCDPSession();
      await session.send('HeapProfiler.collectGarbage');
      const heap = await session.send('Runtime.getHeapUsage');
      const wasm = await stats(cap, 'memoryBytes()');
      const total = heap.usedSize + wasm;
      row('page memory in that article: JavaScript heap used + WebAssembly memory',
          `${mb(heap.usedSize)} + ${mb(wasm)} = ${mb(total)}`, 'under 32 MB; the file never whole',
          total < 32 * 1048576 ? 'met' : 'missed');
    }
    await cap.close();
    fs.rmSync(capPage);
  } finally {
    await browser.close();
  }
}

server.close();

const widths = ['figure', 'measured', 'goal', 'verdict'];
console.log('| figure | measured | goal | |\n|---|---|---|---|');
for (const r of rows) console.log(`| ${widths.map((w) => r[w]).join(' | ')} |`);
