// The archive as a site at scale (make bench-site): 1,000 generated issues
// of 30 articles each, exported with `velmora-mag export --site`, served
// from a local static server on 127.0.0.1 and measured in Debian's
// chromium: the export's time (its own and the indexer's), the site's size
// beyond the data files (by kind of file, on the generated archive and on
// a prose-like one), the shelf page's first paint, a search's first
// results, an issue's first frame with the reader cached, and the capacity
// magazine opened through ranges.  Prints tables; a figure is no test,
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
// VELMORA_SITE_SIZE_ONLY=1: the export and the sizes alone, no browser.
const SIZE_ONLY = process.env.VELMORA_SITE_SIZE_ONLY === '1';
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
// issue differs and the archive is the same at every run.  Two corpora:
// the syllable soup (each word a fresh draw of syllables, nearly all
// different: the worst case for a word index and for compression), and
// prose-like text (words drawn with a Zipf-like frequency from a fixed
// vocabulary, in sentences with punctuation, as a magazine's prose, where
// a few hundred words make most of the text).
const stream = (seed) => () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const random = stream(1);
// (The soup's stream, computed in floating point, comes round again after
// some 10,000 draws: its text repeats every few articles.  It stays as its
// figures have been measured.)  The prose has a stream of its own, of
// 32-bit integers, which does not.
const prandom = ((seed) => () => {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
})(7);
const syllables = ['ka', 'lo', 'mi', 'ren', 'to', 'sa', 'vel', 'mor', 'an', 'di', 'pho', 'ne',
                   'ra', 'tu', 'bi', 'cor', 'el', 'fa', 'gri', 'on'];
const soupWord = () => Array.from({ length: 1 + Math.floor(random() * 3) },
                                  () => syllables[Math.floor(random() * syllables.length)]).join('');
const soupLine = () => {
  let s = ' ';
  while (s.length < 60) s += ' ' + soupWord();
  return s;
};

// The prose's vocabulary: 4,000 different words of one to four syllables,
// the shortest the most frequent (rank r drawn with a weight of 1/r).
const VOCABULARY = 4000;
const vocabulary = (() => {
  const words = new Set();
  while (words.size < VOCABULARY) {
    const n = 1 + Math.floor(prandom() * prandom() * 4);
    words.add(Array.from({ length: n }, () => syllables[Math.floor(prandom() * syllables.length)]).join(''));
  }
  return [...words].sort((a, b) => a.length - b.length);
})();
const zipf = (() => {
  const cdf = [];
  let sum = 0;
  for (let r = 1; r <= VOCABULARY; ++r) cdf.push((sum += 1 / r));
  return cdf.map((c) => c / sum);
})();
const proseWord = () => {
  const x = prandom();
  let lo = 0, hi = VOCABULARY - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (zipf[mid] < x) lo = mid + 1; else hi = mid;
  }
  return vocabulary[lo];
};
// Sentences of 4 to 20 words, a comma now and then, ended by a full stop
// (now and then a question or an exclamation), filled into lines of up to
// 72 columns after a margin of two blanks; a blank line between
// paragraphs.
function proseLines(count) {
  const lines = [];
  let line = ' ';
  const put = (w) => {
    if (line.length + 1 + w.length > 72) {
      lines.push(line);
      line = ' ';
    }
    line += ' ' + w;
  };
  while (lines.length < count) {
    const n = 4 + Math.floor(prandom() * 17);
    for (let k = 0; k < n; ++k) {
      let w = proseWord();
      if (k === 0) w = w[0].toUpperCase() + w.slice(1);
      if (k === n - 1) w += prandom() < 0.9 ? '.' : prandom() < 0.5 ? '?' : '!';
      else if (prandom() < 0.08) w += ',';
      put(w);
    }
    if (prandom() < 0.15 && line.trim()) {
      lines.push(line, '');
      line = ' ';
    }
  }
  return lines.slice(0, count);
}

const CORPORA = {
  soup: { name: 'syllable soup', word: soupWord, lines: (n) => Array.from({ length: n }, soupLine) },
  prose: { name: 'prose-like', word: proseWord, lines: proseLines },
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

function issueBytes(i, corpus) {
  const word = corpus.word;
  const out = [record(`I${i}`), record('-[ ansis ]-')];
  for (let k = 1; k <= 81; ++k) out.push(record(k === 1 ? `benchmark archive, issue ${i}` : ''));
  out.push(record('-[ divisions ]-'), record('news'), record('features'), record('letters'), record('-[ end ]-'));
  out.push(record('-[ language ]-'), record('quit'), record('-[ end ]-'));
  while (out.length < 132) out.push(record(''));
  for (let a = 1; a <= ARTICLES; ++a) {
    out.push(record(`-[ ${a} ]-`), record(['news', 'features', 'letters'][a % 3]), record(word()),
             record(`${word()} ${word()}`), record('01/01/27'));
    for (const l of corpus.lines(40)) out.push(record(l));
    out.push(record('-[ end ]-'));
  }
  return Buffer.concat(out);
}

// Each issue in a folder of its own, as the reader's shelf finds them.
const issueFiles = (issues) => Array.from({ length: ISSUES }, (_, i) => path.join(issues, `I${i + 1}`, 'VELMORA.DAT'));

// The archive of one corpus, written once and kept while its issues are
// all there (the soup in issues/, as before; the prose in prose-issues/).
function generate(corpus) {
  const issues = path.join(data, corpus === 'soup' ? 'issues' : `${corpus}-issues`);
  const files = issueFiles(issues);
  const kept = fs.existsSync(issues) ? fs.readdirSync(issues).length : 0;
  if (kept === ISSUES && files.every((f) => fs.existsSync(f))) return issues;
  fs.rmSync(issues, { recursive: true, force: true });
  for (let i = 1; i <= ISSUES; ++i) {
    fs.mkdirSync(path.dirname(files[i - 1]), { recursive: true });
    fs.writeFileSync(files[i - 1], issueBytes(i, CORPORA[corpus]));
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

// What a site's files are, by their place in it.
const KINDS = [
  ['article pages', (f) => /^[^/]+\/article-\d+\.html$/.test(f)],
  ['contents pages', (f) => /^[^/]+\/contents\.html$/.test(f)],
  ['screen pages', (f) => /^[^/]+\/screen-[a-z]+\.html$/.test(f)],
  ['reader pages (one an issue)', (f) => /^[^/]+\/index\.html$/.test(f) && !f.startsWith('pagefind/')],
  ['layouts (one an issue)', (f) => /^[^/]+\/layout\.[0-9a-f]+\.txt$/.test(f)],
  ['the shelf page', (f) => f === 'index.html'],
  ['the reader and the style (_velmora/)', (f) => f.startsWith('_velmora/')],
  ['search: fragments (a page\'s text and meta)', (f) => f.startsWith('pagefind/fragment/')],
  ['search: word index', (f) => f.startsWith('pagefind/index/')],
  ['search: filters and meta', (f) => f.startsWith('pagefind/filter/') || /^pagefind\/pagefind\.[^/]*\.pf_meta$/.test(f) ||
                                   f === 'pagefind/pagefind-entry.json'],
  ['search: its program', (f) => f.startsWith('pagefind/')],
  ['data files', (f) => f.endsWith('/VELMORA.DAT')],
];

// The site's bytes by kind: [kind, bytes, files].
function breakDown(dir) {
  const sums = new Map(KINDS.map(([k]) => [k, [0, 0]]).concat([['other', [0, 0]]]));
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!e.isFile()) continue;
    const full = path.join(e.parentPath ?? e.path, e.name);
    const rel = path.relative(dir, full).split(path.sep).join('/');
    const kind = (KINDS.find(([, is]) => is(rel)) ?? ['other'])[0];
    const s = sums.get(kind);
    s[0] += fs.statSync(full).size;
    s[1] += 1;
  }
  return [...sums].filter(([, [, n]]) => n > 0).map(([k, [bytes, n]]) => [k, bytes, n]);
}

// Exports the archive of one corpus into `site`: the export's and the
// indexer's times, the issues' text, the site's bytes beyond the data
// files, by kind.
function exportSite(corpus, site) {
  const issues = generate(corpus);
  const files = issueFiles(issues);
  fs.rmSync(site, { recursive: true, force: true });
  const t0 = performance.now();
  const said = execFileSync(MAG, ['export', '--site', site, issues], { encoding: 'utf8' });
  const all = performance.now() - t0;
  const m = /\((\d+) ms, the index (\d+) ms\)/.exec(said);
  const kinds = breakDown(site);
  return {
    files, own: m ? Number(m[1]) : all, indexer: m ? Number(m[2]) : 0,
    text: files.reduce((n, f) => n + textBytes(f), 0),
    beyond: kinds.filter(([k]) => k !== 'data files').reduce((n, [, b]) => n + b, 0),
    kinds,
  };
}

const sizeRow = (corpus, r) =>
  row(`the site beyond the data files, ${CORPORA[corpus].name} (the issues' text: ${mb(r.text)})`,
      `${mb(r.beyond)} (${(r.beyond / r.text).toFixed(2)} x)`, 'under 1.5 x the text',
      r.beyond < 1.5 * r.text ? 'met' : 'missed');
const breakdowns = [];

const site = path.join(data, 'site');
const files = issueFiles(generate('soup'));

// Reading every issue once: velmora-mag check follows each as the reader
// does.
const t0 = performance.now();
for (const f of files) {
  try {
    execFileSync(MAG, ['check', f], { stdio: 'ignore' });
  } catch (e) {
    if (e.status !== 1) throw e;  // 1: warnings only (a generated line cut, say)
  }
}
const readOnce = performance.now() - t0;
const soup = exportSite('soup', site);
row(`export of ${ISSUES} issues, ${ISSUES * ARTICLES} articles: its own time (reading each issue once: ${ms(readOnce)})`,
    ms(soup.own), 'at most 2 x reading each once', soup.own <= 2 * readOnce ? 'met' : 'missed');
row('the indexer\'s time (pagefind), apart', ms(soup.indexer));
sizeRow('soup', soup);
breakdowns.push(['soup', soup]);
// The same size on prose-like text: its site is measured and removed.
{
  const proseSite = path.join(data, 'prose-site');
  const prose = exportSite('prose', proseSite);
  row(`export of the prose-like archive: its own time; the indexer's`, `${ms(prose.own)}; ${ms(prose.indexer)}`);
  sizeRow('prose', prose);
  breakdowns.push(['prose', prose]);
  fs.rmSync(proseSite, { recursive: true, force: true });
}

function printTables() {
  console.log('| figure | measured | goal | |\n|---|---|---|---|');
  for (const r of rows) console.log(`| ${r.figure} | ${r.measured} | ${r.goal} | ${r.verdict} |`);
  for (const [corpus, r] of breakdowns) {
    console.log(`\nThe site of ${ISSUES} issues, ${CORPORA[corpus].name} (the issues' text: ${mb(r.text)}), by kind of file:\n`);
    console.log('| files | count | size | per file | x the text |\n|---|---|---|---|---|');
    for (const [kind, bytes, n] of r.kinds) {
      const per = bytes / n < 10240 ? `${(bytes / n).toFixed(0)} B` : kb(bytes / n);
      console.log(`| ${kind} | ${n} | ${mb(bytes)} | ${per} | ${(bytes / r.text).toFixed(2)} |`);
    }
  }
}
if (SIZE_ONLY) {
  printTables();
  process.exit(0);
}

// The capacity magazine in a site of its own.
const capDir = path.join(build, 'bench-data/capacity');
execFileSync(path.join(build, 'bench/velmora_bench_issue'), [capDir]);
const capSite = path.join(data, 'capacity-site');
fs.rmSync(capSite, { recursive: true, force: true });
execFileSync(MAG, ['export', '--site', capSite, path.join(capDir, 'VELMORA.DAT')], { env: { ...process.env, VELMORA_PAGEFIND: '/nonexistent' } });
const capFolder = fs.readdirSync(capSite).find((f) => f !== '_velmora' && !f.includes('.'));

const server = await serveSite(site, 18670);
const capServer = await serveSite(capSite, 18671);
const browser = await launch('chromium');
try {
  const paints = [];
  for (let i = 0; i < 5; ++i) {
    const page = await openPage(browser, server.url);
    // The paint's entry may come after the page has loaded.
    await page.waitForFunction(() => performance.getEntriesByType('paint').length > 0, { timeout: 10000 });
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
    // The search's bytes: everything that the server sent from the page's
    // start but the shelf page itself (the index's loader is fetched as
    // soon as the page has been read, its worker's files included).
    server.stats.reset();
    const page = await openPage(browser, server.url);
    await new Promise((r) => setTimeout(r, 200));
    const start = await page.evaluate(() => performance.now());
    await page.type('#q', words);
    await page.waitForFunction((w) => window.velmoraSearch && window.velmoraSearch.words === w && window.velmoraSearch.results > 0,
                                { timeout: 30000, polling: 10 }, words);
    const end = await page.evaluate(() => performance.now());
    const bytes = server.stats.bytes - fs.statSync(path.join(site, 'index.html')).size;
    searches.push({ t: end - start, bytes });
    await page.close();
  }
  const st = median(searches.map((s) => s.t));
  const sb = median(searches.map((s) => s.bytes));
  row('a search\'s first results, typed in a fresh shelf page 200 ms after it opened, to the results for the whole words (median of 5; the typing and the 50 ms pause after it included; the bytes: all that the server sent from the page\'s start but the page)',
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

printTables();
