// The archive as a site at scale (make bench-site): 1,000 generated issues
// of 30 articles each, exported with `velmora-mag export --site`, served
// from a local static server on 127.0.0.1 and measured in Debian's
// chromium: the export's time (its own and the indexer's), the site's size
// beyond the data files, the shelf page's first paint, a search's first
// results, an issue's first frame with the reader cached, and the capacity
// magazine opened through ranges.  Prints a table; a figure is no test,
// and nothing fails when a goal is missed.
//
//   node bench/site_bench.mjs WEB_BUILD BUILD
// (BUILD holds velmora-mag and bench/velmora_bench_issue)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage } from '../tests/web/browser.mjs';
import { serveSite } from '../tests/web/static_server.mjs';

const [, build = 'build'] = process.argv.slice(2);
const MAG = path.join(build, 'velmora-mag');
const data = path.join(build, 'bench-data/site');
// VELMORA_SITE_ISSUES: fewer issues, for a quick look (the figures are
// then not the goal's).
const ISSUES = Number(process.env.VELMORA_SITE_ISSUES || 1000);
const ARTICLES = 30;
const rows = [];
const row = (figure, measured, goal = '', verdict = '') => {
  rows.push({ figure, measured, goal, verdict });
  console.error(`${figure}: ${measured} ${verdict}`);
};
const ms = (x) => `${x.toFixed(0)} ms`;
const mb = (x) => `${(x / 1048576).toFixed(1)} MB`;
const kb = (x) => `${(x / 1024).toFixed(0)} KB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Words for the articles: a fixed pseudo-random stream, so that every
// issue differs and the archive is the same at every run.
let seed = 1;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const syllables = ['ka', 'lo', 'mi', 'ren', 'to', 'sa', 'vel', 'mor', 'an', 'di', 'pho', 'ne',
                   'ra', 'tu', 'bi', 'cor', 'el', 'fa', 'gri', 'on'];
const word = () => Array.from({ length: 1 + Math.floor(random() * 3) },
                              () => syllables[Math.floor(random() * syllables.length)]).join('');
const line = () => {
  let s = ' ';
  while (s.length < 60) s += ' ' + word();
  return s;
};

// A data file as velmora-mag build lays one out: record 0 the label, the
// screens, the divisions, the language lines, empty records up to 131,
// then the articles.  Written here, record by record: a build of each of
// the 1,000 issues would take longer than the export measured.
function record(text) {
  const r = Buffer.alloc(256);
  const b = Buffer.from(text, 'latin1');
  r[0] = b.length;
  b.copy(r, 1);
  return r;
}

function issueBytes(i) {
  const out = [record(`I${i}`), record('-[ ansis ]-')];
  for (let k = 1; k <= 81; ++k) out.push(record(k === 1 ? `benchmark archive, issue ${i}` : ''));
  out.push(record('-[ divisions ]-'), record('news'), record('features'), record('letters'), record('-[ end ]-'));
  out.push(record('-[ language ]-'), record('quit'), record('-[ end ]-'));
  while (out.length < 132) out.push(record(''));
  for (let a = 1; a <= ARTICLES; ++a) {
    out.push(record(`-[ ${a} ]-`), record(['news', 'features', 'letters'][a % 3]), record(word()),
             record(`${word()} ${word()}`), record('01/01/27'));
    for (let l = 0; l < 40; ++l) out.push(record(line()));
    out.push(record('-[ end ]-'));
  }
  return Buffer.concat(out);
}

// Each issue in a folder of its own, as the reader's shelf finds them.
const issueFiles = (issues) => Array.from({ length: ISSUES }, (_, i) => path.join(issues, `I${i + 1}`, 'VELMORA.DAT'));

function generate() {
  const issues = path.join(data, 'issues');
  const files = issueFiles(issues);
  const kept = fs.existsSync(issues) ? fs.readdirSync(issues).length : 0;
  if (kept === ISSUES && files.every((f) => fs.existsSync(f))) return issues;
  fs.rmSync(issues, { recursive: true, force: true });
  for (let i = 1; i <= ISSUES; ++i) {
    fs.mkdirSync(path.dirname(files[i - 1]), { recursive: true });
    fs.writeFileSync(files[i - 1], issueBytes(i));
  }
  return issues;
}

// The bytes of text in a data file: each record's length byte.
function textBytes(file) {
  const b = fs.readFileSync(file);
  let n = 0;
  for (let at = 0; at < b.length; at += 256) n += b[at];
  return n;
}

function sizeOf(dir, skip) {
  let n = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (e.isFile() && !skip(e.name)) n += fs.statSync(path.join(e.parentPath ?? e.path, e.name)).size;
  }
  return n;
}

const issues = generate();
const files = issueFiles(issues);
const site = path.join(data, 'site');
fs.rmSync(site, { recursive: true, force: true });

// Reading every issue once: velmora-mag check follows each as the reader
// does.
let t0 = performance.now();
for (const f of files) {
  try {
    execFileSync(MAG, ['check', f], { stdio: 'ignore' });
  } catch (e) {
    if (e.status !== 1) throw e;  // 1: warnings only (a generated line cut, say)
  }
}
const readOnce = performance.now() - t0;
t0 = performance.now();
const said = execFileSync(MAG, ['export', '--site', site, issues], { encoding: 'utf8' });
const exportAll = performance.now() - t0;
const m = /\((\d+) ms, the index (\d+) ms\)/.exec(said);
const own = m ? Number(m[1]) : exportAll;
const indexer = m ? Number(m[2]) : 0;
row(`export of ${ISSUES} issues, ${ISSUES * ARTICLES} articles: its own time (reading each issue once: ${ms(readOnce)})`,
    ms(own), 'at most 2 x reading each once', own <= 2 * readOnce ? 'met' : 'missed');
row('the indexer\'s time (pagefind), apart', ms(indexer));
const text = files.reduce((n, f) => n + textBytes(f), 0);
const beyond = sizeOf(site, (name) => name === 'VELMORA.DAT');
row(`the site beyond the data files (the issues' text: ${mb(text)})`, `${mb(beyond)} (${(beyond / text).toFixed(2)} x)`,
    'under 1.5 x the text', beyond < 1.5 * text ? 'met' : 'missed');

// The capacity magazine in a site of its own.
const capDir = path.join(build, 'bench-data/capacity');
execFileSync(path.join(build, 'bench/velmora_bench_issue'), [capDir]);
const capSite = path.join(data, 'capacity-site');
fs.rmSync(capSite, { recursive: true, force: true });
execFileSync(MAG, ['export', '--site', capSite, path.join(capDir, 'VELMORA.DAT')], { env: { ...process.env, VELMORA_PAGEFIND: '/nonexistent' } });
const capFolder = fs.readdirSync(capSite).find((f) => f !== '_velmora' && !f.includes('.'));

const server = await serveSite(site, 18650);
const capServer = await serveSite(capSite, 18651);
const browser = await launch('chromium');
try {
  const paints = [];
  for (let i = 0; i < 5; ++i) {
    const page = await openPage(browser, server.url);
    paints.push(await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ??
                                           performance.getEntriesByType('paint').at(-1)?.startTime));
    await page.close();
  }
  row('the shelf page\'s first paint (median of 5)', ms(median(paints)), 'under 300 ms',
      median(paints) < 300 ? 'met' : 'missed');

  const searches = [];
  // Five words of the first issue's first article.
  const first = fs.readdirSync(site).find((f) => f.startsWith('i'));
  const page = fs.readFileSync(path.join(site, first, 'article-0001.html'), 'utf8');
  const text = page.slice(page.indexOf('id="body"')).replace(/<[^>]+>/g, ' ');
  const known = [...new Set(text.match(/\b[a-z]{7,}\b/g))].slice(0, 5);
  for (const words of known) {
    const page = await openPage(browser, server.url);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    await new Promise((r) => setTimeout(r, 200));
    bytes = 0;
    const start = await page.evaluate(() => performance.now());
    await page.type('#q', words);
    await page.waitForFunction(() => window.velmoraSearch && window.velmoraSearch.results > 0, { timeout: 30000, polling: 10 });
    const end = await page.evaluate(() => performance.now());
    searches.push({ t: end - start, bytes });
    await page.close();
  }
  const st = median(searches.map((s) => s.t));
  const sb = median(searches.map((s) => s.bytes));
  row('a search\'s first results, typed in a fresh shelf page (median of 5; the typing\'s 120 ms pause included)',
      `${ms(st)}, ${kb(sb)}`, 'under 300 ms and 500 KB', st < 300 && sb < 500 * 1024 ? 'met' : 'missed');

  // An issue's reader page with the reader cached: one load to fill the
  // cache, then the first frame of other issues.
  const folders = fs.readdirSync(site).filter((f) => f.startsWith('i'));
  const warm = await openPage(browser, `${server.url}${folders[0]}/`);
  await warm.waitForFunction(() => window.velmoraStats && window.velmoraStats.firstFrame !== null);
  await warm.close();
  const frames = [];
  for (let i = 1; i <= 5; ++i) {
    const page = await openPage(browser, `${server.url}${folders[i]}/`);
    await page.waitForFunction(() => window.velmoraStats && window.velmoraStats.firstFrame !== null);
    frames.push(await page.evaluate(() => window.velmoraStats.firstFrame));
    await page.close();
  }
  row('an issue\'s first frame, the reader cached (median of 5)', ms(median(frames)), 'under 300 ms',
      median(frames) < 300 ? 'met' : 'missed');

  // The capacity magazine through ranges: its title screen, and an article
  // from a link.
  const capSize = fs.statSync(path.join(capSite, capFolder, 'VELMORA.DAT')).size;
  for (const [what, hash] of [['its title screen', ''], ['article 4000 from a link', '#a=4000&l=1']]) {
    capServer.stats.reset();
    const page = await openPage(browser, `${capServer.url}${capFolder}/${hash}`);
    await page.waitForFunction(() => window.velmoraStats && window.velmoraStats.firstFrame !== null);
    const first = await page.evaluate(() => window.velmoraStats.firstFrame);
    const before = await page.evaluate(() => window.velmoraStats.rangeBytes);
    await page.waitForFunction(() => window.velmoraStats.presents > 1 && window.velmoraStats.idle(),
                               { timeout: 120000, polling: 20 });
    const ready = await page.evaluate(() => performance.now());
    const all = await page.evaluate(() => window.velmoraStats.rangeBytes);
    row(`the capacity magazine (${mb(capSize)}) through ranges, ${what}: first frame; then ready for keys`,
        `${ms(first)} (${mb(before)} before it); ${ms(ready)} (${mb(all)} read)`, 'first frame under 1 s, under 8 MB before it',
        first < 1000 && before < 8 * 1048576 ? 'met' : 'missed');
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
  await capServer.close();
}

console.log('| figure | measured | goal | |\n|---|---|---|---|');
for (const r of rows) console.log(`| ${r.figure} | ${r.measured} | ${r.goal} | ${r.verdict} |`);
