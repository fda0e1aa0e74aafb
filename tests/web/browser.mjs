// Debian's chromium and firefox-esr driven through puppeteer-core (firefox
// through WebDriver BiDi), for the browser test and the web benchmarks: a
// fresh profile each launch, no network of their own.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

// The browsers that are installed, of those asked for in VELMORA_BROWSERS
// (both by default).
export function browsers() {
  const asked = (process.env.VELMORA_BROWSERS || 'chromium,firefox').split(',');
  return asked.filter((b) => fs.existsSync(b === 'firefox' ? FIREFOX : CHROMIUM));
}

// `downloads`: the directory where firefox puts downloads (chromium is told
// through its protocol, see allowDownloads).
export async function launch(which = 'chromium', { downloads } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `velmora-${which}-`));
  const browser = which === 'firefox'
    ? await puppeteer.launch({
      browser: 'firefox',
      executablePath: FIREFOX,
      userDataDir: profile,
      headless: true,
      extraPrefsFirefox: {
        'browser.download.dir': downloads || profile,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
        'browser.download.alwaysOpenPanel': false,
      },
    })
    : await puppeteer.launch({
      executablePath: CHROMIUM,
      userDataDir: profile,
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--disable-dev-shm-usage'],
    });
  browser.velmoraName = which;
  // The profile goes once the browser has ended: close() waits for its
  // process, while the 'disconnected' event comes before it has stopped
  // writing.
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    }
  };
  return browser;
}

// Chromium saves downloads in `dir` (firefox: see launch).
export async function allowDownloads(browser, dir) {
  if (browser.velmoraName === 'firefox') return;
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
}

export async function openPage(browser, file, { width = 1000, height = 700 } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width, height });
  await page.goto(file.startsWith('http') ? file : 'file://' + path.resolve(file));
  page.velmoraErrors = errors;
  return page;
}

// Waits until the program has read every key and waits for the next one,
// with its last screen drawn.
export async function settle(page, timeout = 30000) {
  await page.waitForFunction(() => window.velmoraStats && window.velmoraStats.idle() &&
                                    window.velmoraStats.firstFrame !== null,
                             { timeout, polling: 20 });
}

// The text layer: 25 rows, trailing blanks cut, each ended by a line feed.
export async function screenText(page) {
  return page.evaluate(() => [...document.querySelectorAll('#text > div')]
    .map((d) => d.textContent.replace(/ +$/, '') + '\n').join(''));
}

// Sends key events; "Control+c" holds Ctrl.
export async function press(page, keys) {
  for (const key of keys) {
    if (key.startsWith('Control+') && key.length > 8) {
      await page.keyboard.down('Control');
      await page.keyboard.press(key.slice(8));
      await page.keyboard.up('Control');
    } else {
      await page.keyboard.press(key);
    }
  }
}
