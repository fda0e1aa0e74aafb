// The page around the reader: it draws the program's 80x25 text screen on a
// canvas in the colours of its palette, keeps the screen's text in a layer
// over it that can be selected, copied and read aloud, hands the keys to
// the program, serves it the magazine's bytes slice by slice and offers the
// articles that it saves as downloads.  The program calls Module.velmora
// (web_platform.cpp); the page never calls into the program while it runs,
// only starts it (velmora_web_run) and hears when it has ended.
const velmoraPage = (() => {
  'use strict';

  const COLS = 80;
  const ROWS = 25;
  const RUN_DIR = '/velmora';
  // The program's own files there, which are not saved articles.
  const OWN_FILES = new Set([RUN_DIR + '/VELMORA.DAT', RUN_DIR + '/TEMP/LANGUAGE.DAT',
                             RUN_DIR + '/TEMP/VIEWFILE.DAT']);

  // What the last frame showed and what the program last presented.
  const shown = { cells: null, colors: null, text: null, col: 1, row: 1, cursor: false, marked: 0 };
  let frameQueued = false;
  let textDirty = false;

  // Figures for the benchmarks and the browser test.
  // presentTimes: when the program presented a screen and whether all its
  // colours were black (the last 1024);
  // steps: the presents that changed the colours, as fades do.
  const stats = { start: performance.now(), firstFrame: null, frames: 0, presents: 0,
                  presentTimes: [], steps: [], keyTimes: [], downloads: [], status: null,
                  rangeRequests: 0, rangeBytes: 0, ranges: [], wholeFetches: 0, copiedLink: null, place: null,
                  runs: 0, marks: {}, memoryBytes: () => (module && module.HEAP8 ? module.HEAP8.length : 0),
                  // True when every key has been read, the program waits for
                  // the next one and the screen shows its last present.
                  idle: () => keys.length === 0 && (keyWaiter !== null || !running) && !frameQueued };
  window.velmoraStats = stats;
  // When each step of the start came (ms from the page's start): where a
  // first frame's time goes.
  const mark = (name) => { if (!(name in stats.marks)) stats.marks[name] = performance.now(); };
  mark('script');

  let screenEl, canvas, ctx, textEl, panel, keyBar, typing, said;
  let cell = { w: 9, h: 16, dpr: 1 };
  let module = null;
  let magazine = null;  // { blob, size, label }
  let running = false;
  const keys = [];
  let keyWaiter = null;
  let audio = null;
  let files = new Map();  // the run directory's files: path -> identity

  // ---- drawing ----

  // A phone held upright, where 80 columns are too narrow to read: the
  // screen goes to the top, with the page's word about turning it below.
  let upright = null;

  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const barH = keyBar.hidden ? 0 : keyBar.offsetHeight;
    const W = Math.floor(window.innerWidth * dpr);
    const H = Math.floor((window.innerHeight - barH) * dpr);
    // Whole device pixels a cell, as large as the window allows, in
    // proportions between those of 8x8 and 8x20 text cells.
    let w = Math.max(4, Math.floor(W / COLS));
    let h = Math.max(8, Math.floor(H / ROWS));
    if (h > Math.floor(w * 2.5)) h = Math.floor(w * 2.5);
    if (w > h) w = h;
    cell = { w, h, dpr };
    canvas.width = w * COLS;
    canvas.height = h * ROWS;
    const cssW = canvas.width / dpr;
    const cssH = canvas.height / dpr;
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    const top = upright.matches ? 0 : Math.floor((window.innerHeight - barH - cssH) / 2);
    screenEl.style.left = Math.floor((window.innerWidth - cssW) / 2) + 'px';
    screenEl.style.top = top + 'px';
    screenEl.style.width = cssW + 'px';
    screenEl.style.height = cssH + 'px';
    document.getElementById('turn').style.top = (top + cssH) + 'px';
    layoutText(cssW / COLS, cssH / ROWS);
    patterns.clear();
    drawFrame();
  }

  function layoutText(cw, ch) {
    const size = ch * 0.8;
    const probe = document.createElement('canvas').getContext('2d');
    probe.font = `${size}px monospace`;
    const advance = probe.measureText('M'.repeat(COLS)).width / COLS;
    const scale = advance > 0 ? cw / advance : 1;
    textEl.style.font = `${size}px/${ch}px monospace`;
    for (let r = 0; r < ROWS; ++r) {
      const line = textEl.children[r];
      line.style.top = (r * ch) + 'px';
      line.style.height = ch + 'px';
      line.style.transform = `scaleX(${scale})`;
    }
  }

  function rgb(colors, c) {
    // 6-bit components to 8 bits, as the VGA's converter shows them.
    const v = (x) => Math.round(colors[3 * c + x] * 255 / 63);
    return `rgb(${v(0)},${v(1)},${v(2)})`;
  }

  // Box drawing: the arms (up, right, down, left) of each character, 1 for
  // a single line and 2 for a double one.
  const ARMS = {};
  [['│', '1010'], ['┤', '1011'], ['╡', '1012'], ['╢', '2021'], ['╖', '0021'], ['╕', '0012'],
   ['╣', '2022'], ['║', '2020'], ['╗', '0022'], ['╝', '2002'], ['╜', '2001'], ['╛', '1002'],
   ['┐', '0011'], ['└', '1100'], ['┴', '1101'], ['┬', '0111'], ['├', '1110'], ['─', '0101'],
   ['┼', '1111'], ['╞', '1210'], ['╟', '2120'], ['╚', '2200'], ['╔', '0220'], ['╩', '2202'],
   ['╦', '0222'], ['╠', '2220'], ['═', '0202'], ['╬', '2222'], ['╧', '1202'], ['╨', '2101'],
   ['╤', '0212'], ['╥', '0121'], ['╙', '2100'], ['╘', '1200'], ['╒', '0210'], ['╓', '0120'],
   ['╫', '2121'], ['╪', '1212'], ['┘', '1001'], ['┌', '0110']]
    .forEach(([c, a]) => { ARMS[c] = a.split('').map(Number); });

  // The lines of a box drawing character in a w x h cell, as rectangles
  // [x, y, width, height].  Lines reach the cell's edges, so neighbours join
  // whatever the size.
  function boxRects(arms, w, h) {
    const t = Math.max(1, Math.round(w / 8));
    const g = Math.max(t + 1, Math.round(w / 4));  // a double line's half gap
    const cx = Math.floor((w - t) / 2);
    const cy = Math.floor((h - t) / 2);
    const [up, right, down, left] = arms;
    const rects = [];
    const hline = (x0, x1, yy) => rects.push([x0, yy, x1 - x0, t]);
    const vline = (y0, y1, xx) => rects.push([xx, y0, t, y1 - y0]);
    const vDouble = up === 2 || down === 2;
    const hDouble = left === 2 || right === 2;
    // A single arm that meets double lines across it runs to the farther
    // of the two, as the code page draws its mixed corners and junctions.
    if (right === 1) hline(vDouble ? cx - g : cx, w, cy);
    if (left === 1) hline(0, (vDouble ? cx + g : cx) + t, cy);
    if (down === 1) vline(hDouble ? cy - g : cy, h, cx);
    if (up === 1) vline(0, (hDouble ? cy + g : cy) + t, cx);
    // A double arm's two lines stop where they meet the lines across them.
    const near = (same, other, c) => (same === 2 ? c + g : other === 2 ? c - g : c);
    const far = (same, other, c) => (same === 2 ? c - g : other === 2 ? c + g : c);
    if (right === 2) {
      hline(near(up, down, cx), w, cy - g);
      hline(near(down, up, cx), w, cy + g);
    }
    if (left === 2) {
      hline(0, far(up, down, cx) + t, cy - g);
      hline(0, far(down, up, cx) + t, cy + g);
    }
    if (down === 2) {
      vline(near(left, right, cy), h, cx - g);
      vline(near(right, left, cy), h, cx + g);
    }
    if (up === 2) {
      vline(0, far(left, right, cy) + t, cx - g);
      vline(0, far(right, left, cy) + t, cx + g);
    }
    return rects;
  }

  // Shades as dot patterns fixed to the canvas, so they run on unbroken
  // from cell to cell.
  const SHADES = { '░': [[1, 0, 0, 0], [0, 0, 1, 0]], '▒': [[1, 0], [0, 1]],
                   '▓': [[1, 1, 0, 1], [0, 1, 1, 1]] };
  const patterns = new Map();
  function shadePattern(ch, color) {
    const key = ch + color;
    let p = patterns.get(key);
    if (!p) {
      const rows = SHADES[ch];
      const c = document.createElement('canvas');
      c.width = rows[0].length;
      c.height = rows.length;
      const pc = c.getContext('2d');
      pc.fillStyle = color;
      rows.forEach((row, yy) => row.forEach((on, xx) => { if (on) pc.fillRect(xx, yy, 1, 1); }));
      p = ctx.createPattern(c, 'repeat');
      patterns.set(key, p);
      if (patterns.size > 256) patterns.clear();
    }
    return p;
  }

  function drawBlock(x, y, ch) {
    const { w, h } = cell;
    switch (ch) {
      case '█': ctx.fillRect(x, y, w, h); return true;
      case '▄': ctx.fillRect(x, y + Math.floor(h / 2), w, h - Math.floor(h / 2)); return true;
      case '▀': ctx.fillRect(x, y, w, Math.floor(h / 2)); return true;
      case '▌': ctx.fillRect(x, y, Math.floor(w / 2), h); return true;
      case '▐': ctx.fillRect(x + Math.floor(w / 2), y, w - Math.floor(w / 2), h); return true;
      default: return false;
    }
  }

  function drawFrame() {
    frameQueued = false;
    if (!shown.cells) return;
    const { w, h } = cell;
    const colors = [];
    for (let c = 0; c < 16; ++c) colors.push(rgb(shown.colors, c));
    const glyphs = shown.glyphs;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.font = `${Math.round(h * 0.8)}px monospace`;
    const textScale = Math.min(1, w / Math.max(1, ctx.measureText('M').width));
    for (let r = 0; r < ROWS; ++r) {
      for (let c = 0; c < COLS; ++c) {
        const i = r * COLS + c;
        const attr = shown.cells[2 * i + 1];
        const x = c * w;
        const y = r * h;
        ctx.fillStyle = colors[(attr >> 4) & 7];
        ctx.fillRect(x, y, w, h);
        const ch = glyphs[i];
        if (ch === ' ' || ch === '\u00a0') continue;
        const fg = colors[attr & 15];
        ctx.fillStyle = fg;
        const arms = ARMS[ch];
        if (arms) {
          for (const [rx, ry, rw, rh] of boxRects(arms, w, h)) ctx.fillRect(x + rx, y + ry, rw, rh);
        } else if (SHADES[ch]) {
          ctx.fillStyle = shadePattern(ch, fg);
          ctx.fillRect(x, y, w, h);
        } else if (!drawBlock(x, y, ch)) {
          if (textScale < 1) {
            ctx.save();
            ctx.translate(x + w / 2, y + h / 2);
            ctx.scale(textScale, 1);
            ctx.fillText(ch, 0, 0);
            ctx.restore();
          } else {
            ctx.fillText(ch, x + w / 2, y + h / 2 + 1);
          }
        }
      }
    }
    if (shown.cursor) {
      // The underline cursor: the cell's last eighth, in its text colour.
      const i = (shown.row - 1) * COLS + (shown.col - 1);
      if (i >= 0 && i < COLS * ROWS) {
        ctx.fillStyle = colors[shown.cells[2 * i + 1] & 15];
        const ch = Math.max(2, Math.round(h / 8));
        ctx.fillRect((shown.col - 1) * w, shown.row * h - ch, w, ch);
      }
    }
    if (textDirty) {
      textDirty = false;
      const lines = shown.text.split('\n');
      for (let r = 0; r < ROWS; ++r) {
        const line = textEl.children[r];
        if (line.textContent === lines[r]) continue;
        line.textContent = lines[r];
        // Rows of block and box characters alone (the title's big letters,
        // frames) are drawing: a screen reader would spell them out.
        line.toggleAttribute('aria-hidden', ART_ROW.test(lines[r]));
      }
    }
    markRow();
    stats.frames += 1;
    if (stats.firstFrame === null) stats.firstFrame = performance.now();
  }

  // The characters that only draw: blocks, shades, box lines.
  const ART_ROW = /^[\s\u00a0\u2500-\u259f\u25a0]*[\u2500-\u259f\u25a0][\s\u00a0\u2500-\u259f\u25a0]*$/;

  // The highlighted row of a menu, a list or the viewer's page: marked as
  // the current one, and its words said once each time it changes.
  let saidRow = 0;
  let saidText = '';
  function markRow() {
    const row = shown.marked;
    for (let r = 0; r < ROWS; ++r) {
      const line = textEl.children[r];
      if (r + 1 === row) {
        if (!line.hasAttribute('aria-current')) line.setAttribute('aria-current', 'true');
      } else if (line.hasAttribute('aria-current')) {
        line.removeAttribute('aria-current');
      }
    }
    const text = row ? textEl.children[row - 1].textContent.replace(/[\s\u00a0]+/g, ' ').trim() : '';
    if (row === saidRow && text === saidText) return;
    saidRow = row;
    saidText = text;
    if (text) said.textContent = text;
  }

  function queueFrame() {
    if (frameQueued) return;
    frameQueued = true;
    requestAnimationFrame(drawFrame);
  }

  // ---- the program's side ----

  function sameColors(a, b) {
    if (!a || !b) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  const hooks = {
    present(cells, colors, text, col, row, cursor, marked) {
      const now = performance.now();
      stats.presentTimes.push({ t: now, black: colors.every((v) => v === 0) });
      if (stats.presentTimes.length > 1024) stats.presentTimes.splice(0, 512);
      if (!sameColors(colors, shown.colors)) {
        stats.steps.push(now);
        if (stats.steps.length > 512) stats.steps.splice(0, 256);
      }
      shown.cells = cells;
      shown.colors = colors;
      if (text !== null) {
        shown.text = text;
        shown.glyphs = Array.from(text.replace(/\n/g, ''));
        textDirty = true;
      }
      shown.col = col;
      shown.row = row;
      shown.cursor = cursor;
      shown.marked = marked;
      stats.presents += 1;
      queueFrame();
    },
    beep() {
      try {
        audio = audio || new (window.AudioContext || window.webkitAudioContext)();
        const osc = audio.createOscillator();
        const gain = audio.createGain();
        gain.gain.value = 0.05;
        osc.frequency.value = 800;
        osc.connect(gain).connect(audio.destination);
        osc.start();
        osc.stop(audio.currentTime + 0.12);
      } catch (e) { /* no sound here */ }
    },
    nextKey() { return keys.length ? keys.shift() : null; },
    keysWaiting() { return keys.length; },
    waitKey(timeout) {
      offerSavedFiles();
      if (keys.length) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = null;
        keyWaiter = () => { if (timer !== null) clearTimeout(timer); keyWaiter = null; resolve(); };
        if (timeout >= 0) timer = setTimeout(keyWaiter, timeout);
      });
    },
    sleepUntil(when) {
      return new Promise((resolve) => setTimeout(resolve, Math.max(0, when - performance.now())));
    },
    magazineSize() { return magazine ? magazine.size : 0; },
    readSlice(offset, length) {
      const early = magazine.early;
      if (early && offset === early.offset && length <= early.length) {
        magazine.early = null;
        return early.bytes.then((b) => (b ? b.subarray(0, length) : b));
      }
      if (magazine.src && !magazine.blob) return readRemote(magazine, offset, length);
      const part = magazine.blob.slice(offset, offset + length);
      const read = part.arrayBuffer ? part.arrayBuffer() : new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result);
        reader.onerror = () => reject(reader.error);
        reader.readAsArrayBuffer(part);
      });
      return read.then((b) => new Uint8Array(b), () => null);
    },
    // The issue's layout as the export wrote it (null: none): the program
    // checks it against the file before it takes it.
    layoutText() { return magazine && typeof magazine.layout === 'string' ? magazine.layout : null; },
    startArticle() { return wanted.article; },
    startLine() { return wanted.line; },
    place(article, line, kept) { followPlace(article, line, kept); },
    ended(status, report) {
      running = false;
      stats.status = status;
      if (restartAt) {
        // Once the program's call has returned.
        wanted = restartAt;
        restartAt = null;
        setTimeout(run, 0);
        return;
      }
      wanted = { article: 0, line: 0 };
      offerSavedFiles();
      closeTyping();
      showPanel({ message: endWords(status), report, again: true, pick: magazine && magazine.picked });
    },
  };

  // How the reader ended, for its reader: a normal end, Ctrl-C, or a file
  // that failed (the program's report below says which).
  function endWords(status) {
    const why = status === 0 ? 'La lecture est terminée.'
      : status === 255 ? 'Le lecteur a été interrompu (Ctrl-C).'
        : status === 100 ? 'Le lecteur s\'est arrêté : le fichier du magazine est plus court que prévu.'
          : `Le lecteur s'est arrêté : une opération sur un fichier a échoué (erreur ${status}).`;
    return `${why} Son dernier écran reste affiché.`;
  }

  // ---- saved articles: downloads ----

  // The run directory's files, each with what tells a rewritten file from
  // the one before.
  function listFiles(dir, out) {
    const FS = module.FS;
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const st = FS.stat(path);
      if (FS.isDir(st.mode)) {
        listFiles(path, out);
      } else if (!OWN_FILES.has(path)) {
        out.set(path, `${st.ino}:${st.mtime.getTime()}:${st.size}`);
      }
    }
    return out;
  }

  // Files that the program has written since it last waited: articles saved
  // with F2, handed to the browser as downloads under the name typed.
  function offerSavedFiles() {
    if (!module) return;
    let now;
    try {
      now = listFiles(RUN_DIR, new Map());
    } catch (e) {
      return;
    }
    for (const [path, id] of now) {
      if (files.get(path) === id) continue;
      const bytes = module.FS.readFile(path);
      const name = path.slice(path.lastIndexOf('/') + 1);
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      stats.downloads.push({ name, size: bytes.length });
    }
    files = now;
  }

  // ---- keys ----

  function selectionInScreen() {
    const sel = window.getSelection();
    return sel && !sel.isCollapsed && textEl.contains(sel.anchorNode);
  }

  function pushKey(key, mods) {
    keys.push({ key, mods });
    stats.keyTimes.push(performance.now());
    if (stats.keyTimes.length > 256) stats.keyTimes.splice(0, 128);
    if (keyWaiter) keyWaiter();
  }

  // The named keys that the reader acts on.  F5, F11, F12 and the other
  // function keys, Tab and every combination with Ctrl, Alt or Meta but
  // Ctrl-C stay the browser's: zoom, reload, find, full screen...
  const READER_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
                               'PageUp', 'PageDown', 'Insert', 'Delete', 'Enter', 'Escape',
                               'Backspace', 'F1', 'F2']);

  // The key event as the reader takes it ({ key, mods }), or null for the
  // browser's.
  function readerKey(e) {
    const single = e.key.length === 1 || [...e.key].length === 1;
    if (e.metaKey) return null;
    // AltGr, which some systems report as Ctrl and Alt, types a character.
    if (single && e.getModifierState && e.getModifierState('AltGraph')) return { key: e.key, mods: 0 };
    if (e.ctrlKey || e.altKey) {
      // Ctrl-C copies what is selected in the screen's text; without a
      // selection it is the program's break, as on a terminal.
      const ctrlC = e.ctrlKey && !e.altKey && (e.key === 'c' || e.key === 'C');
      return ctrlC && !selectionInScreen() ? { key: 'c', mods: 1 } : null;
    }
    if (!single && !READER_KEYS.has(e.key)) return null;
    return { key: e.key, mods: e.shiftKey ? 4 : 0 };
  }

  function onKey(e) {
    if (!running || e.isComposing) return;
    if (pageKey(e)) {
      e.preventDefault();
      return;
    }
    const t = e.target;
    if (t && t.closest && (t.closest('#panel') || (t.closest('#keys') && t !== typing))) return;
    const k = readerKey(e);
    if (!k) return;
    // In the file name's field the characters and Backspace come through
    // its input events.
    if (t === typing && (k.key.length === 1 || k.key === 'Backspace') && k.mods !== 1) return;
    e.preventDefault();
    pushKey(k.key, k.mods);
    if (t === typing && (k.key === 'Enter' || k.key === 'Escape')) closeTyping();
  }

  // ---- copying ----

  // The selected part of the screen's text: its rows, each without its
  // trailing blanks, one a line.  The rows are positioned elements, which
  // the browsers would join with runs of blanks or pad to 80 columns.
  function selectedRows(range) {
    const out = [];
    for (const line of textEl.children) {
      if (!range.intersectsNode(line)) continue;
      const text = line.textContent;
      const inside = (node) => node === line || line.contains(node);
      const offset = (node, at, dflt) => (node === line ? (at === 0 ? 0 : text.length)
                                          : inside(node) ? at : dflt);
      const from = inside(range.startContainer) ? offset(range.startContainer, range.startOffset, 0) : 0;
      const to = inside(range.endContainer) ? offset(range.endContainer, range.endOffset, text.length)
                                             : text.length;
      out.push(text.slice(from, to).replace(/[ \u00a0]+$/, ''));
    }
    return out.join('\n');
  }

  function onCopy(e) {
    const sel = window.getSelection();
    if (!sel || sel.isCollapsed || !sel.rangeCount || !textEl.contains(sel.anchorNode) ||
        !e.clipboardData) return;
    e.clipboardData.setData('text/plain', selectedRows(sel.getRangeAt(0)));
    e.preventDefault();
  }

  // ---- a touch screen's keys ----

  // The bar's keys go the way of the keyboard's.  "Enregistrer" (F2) also
  // opens a text field for the file name, so that the phone's keyboard
  // comes up; what is typed there reaches the reader key by key.
  let typed = '';
  function onBarKey(e) {
    const key = e.target.closest('button') && e.target.closest('button').dataset.key;
    if (!key || !running) return;
    pushKey(key, 0);
    if (key === 'F2') {
      typing.hidden = false;
      typing.value = typed = '';
      typing.focus();
    } else if (typing.hidden) {
      screenEl.focus({ preventScroll: true });
    }
    if (key === 'Enter' || key === 'Escape') closeTyping();
  }

  function onTyped() {
    const now = typing.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let i = same; i < typed.length; ++i) pushKey('Backspace', 0);
    for (const ch of now.slice(same)) pushKey(ch, 0);
    typed = now;
  }

  function closeTyping() {
    if (typing.hidden) return;
    typing.hidden = true;
    typing.value = typed = '';
    screenEl.focus({ preventScroll: true });
  }

  // ---- pointer: the mouse, touch and the wheel ----
  // One block, kept apart from the rest of the page.  Mouse and touch alike
  // come through pointer events; the program gets its own pointer events in
  // the key queue, in their turn: { pointer, col, row }, pointer being 0 a
  // press, 1 a release, 2 a notch of the wheel up, 3 down (PointerEvent in
  // backend.h).  A click or a tap is sent when it ends, as a press and a
  // release on the cell where it began, so a drag still selects text to
  // copy; a vertical swipe scrolls like the wheel, a notch for every row
  // the finger travels; the wheel's turn is added up into notches.
  const POINTER_PRESS = 0;
  const POINTER_RELEASE = 1;
  const POINTER_WHEEL_UP = 2;
  const POINTER_WHEEL_DOWN = 3;

  function cellAt(x, y) {
    const r = canvas.getBoundingClientRect();
    if (!r.width || !r.height) return null;
    const col = Math.floor(((x - r.left) * COLS) / r.width) + 1;
    const row = Math.floor(((y - r.top) * ROWS) / r.height) + 1;
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return null;
    return { col, row };
  }

  function sendPointer(kind, at, count = 1) {
    if (!running || !at) return;
    for (let i = 0; i < count; ++i) keys.push({ pointer: kind, col: at.col, row: at.row });
    if (keyWaiter) keyWaiter();
  }

  function listenPointer() {
    // The pointer down on the screen: where, and how far a touch has
    // scrolled (in rows, the notches sent).
    let down = null;
    let wheel = 0;
    // One finger's vertical moves are the page's; pinching still zooms.
    screenEl.style.touchAction = 'pinch-zoom';
    screenEl.addEventListener('pointerdown', (e) => {
      if (!running || !e.isPrimary || (e.pointerType === 'mouse' && e.button !== 0)) return;
      down = { id: e.pointerId, x: e.clientX, y: e.clientY, at: cellAt(e.clientX, e.clientY),
               touch: e.pointerType !== 'mouse', rows: 0, moved: false };
    });
    screenEl.addEventListener('pointermove', (e) => {
      if (!down || e.pointerId !== down.id) return;
      const rowHeight = canvas.getBoundingClientRect().height / ROWS;
      const dy = e.clientY - down.y;
      if (Math.hypot(e.clientX - down.x, dy) > rowHeight / 2) down.moved = true;
      if (!down.touch) return;
      // The finger going up moves the text up: on down the article.
      const rows = Math.trunc(-dy / rowHeight);
      if (rows !== down.rows) {
        const at = cellAt(e.clientX, e.clientY) || down.at;
        sendPointer(rows > down.rows ? POINTER_WHEEL_DOWN : POINTER_WHEEL_UP, at,
                    Math.abs(rows - down.rows));
        down.rows = rows;
      }
    });
    screenEl.addEventListener('pointerup', (e) => {
      if (!down || e.pointerId !== down.id) return;
      const click = !down.moved && !selectionInScreen();
      const at = down.at;
      down = null;
      if (click) {
        sendPointer(POINTER_PRESS, at);
        sendPointer(POINTER_RELEASE, at);
      }
    });
    screenEl.addEventListener('pointercancel', () => { down = null; });
    screenEl.addEventListener('wheel', (e) => {
      // Ctrl with the wheel zooms the page: the browser's.
      if (!running || e.ctrlKey) return;
      e.preventDefault();
      // A notch is 100 pixels or 3 lines in the browsers' own steps.
      const PER_NOTCH = [100, 3, 1][e.deltaMode] || 100;
      wheel += e.deltaY / PER_NOTCH;
      const notches = Math.trunc(wheel);
      if (!notches) return;
      wheel -= notches;
      sendPointer(notches > 0 ? POINTER_WHEEL_DOWN : POINTER_WHEEL_UP,
                  cellAt(e.clientX, e.clientY), Math.abs(notches));
    }, { passive: false });
  }

  // ---- the issue on a web server, read by ranges ----
  // A site's reader page names its issue's data file beside it: the page
  // asks the server for the slices that the program reads (HTTP ranges),
  // so an issue of any size opens without being fetched whole.  A server
  // that answers a range with the whole file has sent it all: that copy
  // serves every later slice.
  // The program's first read of a file: the first window of the byte
  // source (web_platform.cpp).
  const FIRST_SLICE = 65536;

  async function readRemote(m, offset, length) {
    const end = Math.min(m.size, offset + length) - 1;
    if (end < offset) return new Uint8Array(0);
    try {
      const r = await fetch(m.src, { headers: { Range: `bytes=${offset}-${end}` } });
      if (r.status === 206) {
        const bytes = new Uint8Array(await r.arrayBuffer());
        stats.rangeRequests += 1;
        stats.rangeBytes += bytes.length;
        if (stats.ranges.length < 64) stats.ranges.push([offset, bytes.length]);
        return bytes;
      }
      if (!r.ok) return null;
      m.blob = await r.blob();
      stats.wholeFetches += 1;
      return new Uint8Array(await m.blob.slice(offset, end + 1).arrayBuffer());
    } catch (e) {
      return null;
    }
  }

  // ---- links to a place: the page's address and the browser's history ----
  // The address says where the reader is: #a=ARTICLE&l=LINE.  Opening an
  // article adds an entry to the history, leaving it writes its line into
  // the entry; the browser's back and forward start the reader again at
  // the entry's place (or at the title screen for the address without one).
  let wanted = { article: 0, line: 0 };  // where the next run opens
  let current = { article: 0, line: 0 };  // where the reader is
  let restartAt = null;  // a place to run again at, once the run has ended

  function placeOfAddress() {
    const params = new URLSearchParams(location.hash.replace(/^#/, ''));
    const article = parseInt(params.get('a') || '', 10);
    const line = parseInt(params.get('l') || '', 10);
    return article > 0 ? { article, line: line > 0 ? line : 1 } : { article: 0, line: 0 };
  }

  function placeAddress(p) {
    return location.href.replace(/#.*$/, '') + `#a=${p.article}&l=${p.line}`;
  }

  function followPlace(article, line, kept) {
    if (restartAt) return;
    current = { article, line };
    stats.place = current;
    if (!kept || article < 1) return;
    const here = placeOfAddress();
    try {
      if (here.article === article) {
        if (here.line !== line) history.replaceState(null, '', placeAddress(current));
      } else {
        history.pushState(null, '', placeAddress(current));
      }
    } catch (e) { /* an address the browser refuses to write (file: in some) */ }
  }

  function onAddressChange() {
    const to = placeOfAddress();
    if (to.article === current.article && to.article > 0) return;
    if (!running) {
      wanted = to;
      if (module && magazine) run();
      return;
    }
    restartAt = to;
    // The program ends at once, as told by a signal, and starts again at
    // the place.
    keys.push({ end: true });
    if (keyWaiter) keyWaiter();
  }

  // The link to the highlighted line, to the clipboard (F8), and into the
  // address.
  function copyPlaceLink() {
    if (current.article < 1) {
      said.textContent = 'Aucun article ouvert : pas de lien à copier.';
      return;
    }
    const url = placeAddress(current);
    try {
      history.replaceState(null, '', url);
    } catch (e) { /* as above */ }
    stats.copiedLink = url;
    const done = () => { said.textContent = `Lien copié : article ${current.article}, ligne ${current.line}.`; };
    const fallback = () => {
      const area = document.createElement('textarea');
      area.value = url;
      document.body.appendChild(area);
      area.select();
      try { document.execCommand('copy'); } catch (e) { /* nothing more to try */ }
      area.remove();
      screenEl.focus({ preventScroll: true });
      done();
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(url).then(done, fallback);
    } else {
      fallback();
    }
  }

  // The page's own keys, before the reader's: F8 copies the link to the
  // highlighted line, F9 opens the site's search (on a site's page).
  function pageKey(e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return false;
    if (e.key === 'F8') {
      copyPlaceLink();
      return true;
    }
    if (e.key === 'F9' && shelfAddress()) {
      location.href = shelfAddress() + '#search';
      return true;
    }
    return false;
  }

  function shelfAddress() {
    return document.getElementById('magazine').dataset.shelf || '';
  }

  // The program's WebAssembly: inside the page, or a file of a site's,
  // fetched once and kept by the browser's cache.
  // The program's WebAssembly travels gzipped: inside the page as base64,
  // or, in a site, as a file of its own (velmora.DIGEST.wasm.gz) fetched
  // once for every issue.
  async function programBytes() {
    const el = document.getElementById('program');
    if (el.dataset.src) {
      const r = await fetch(el.dataset.src);
      if (!r.ok) throw new Error(`${el.dataset.src}: ${r.status}`);
      const packed = new Uint8Array(await r.arrayBuffer());
      mark('fetched');
      return inflate(packed);
    }
    return unpackProgram(el);
  }

  // ---- start, pick, again ----

  function showPanel({ message, report, pick, again }) {
    document.getElementById('panel-message').textContent = message;
    const rep = document.getElementById('panel-report');
    rep.hidden = !report;
    rep.textContent = report || '';
    document.getElementById('panel-pick').hidden = !pick;
    document.getElementById('panel-again').hidden = !again;
    panel.hidden = false;
    if (again) document.getElementById('again').focus();
  }

  function run() {
    if (running) return;
    panel.hidden = true;
    running = true;
    keys.length = 0;
    stats.runs += 1;
    screenEl.focus();
    files = new Map();
    try {
      files = listFiles(RUN_DIR, new Map());
    } catch (e) { /* the first run makes the directory */ }
    mark('run');
    module.ccall('velmora_web_run', 'number', [], [], { async: true });
  }

  // The base64 text of an element of the page, decoded; the element is
  // emptied.
  function takeBase64(el) {
    const bin = atob(el.textContent.replace(/\s+/g, ''));
    el.textContent = '';
    return bin;
  }

  // The program's WebAssembly, gzip in base64 in an element of the page
  // (a third of its size as it is), inflated by the browser; a browser
  // without the inflating stream refuses it as it would the program.
  async function unpackProgram(el) {
    const packed = takeBase64(el);
    const bytes = new Uint8Array(packed.length);
    for (let i = 0; i < packed.length; ++i) bytes[i] = packed.charCodeAt(i);
    return inflate(bytes);
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The magazine inside the page: base64 of its records without their
  // trailing zero bytes, each after its count (255: the whole record).
  function embeddedMagazine(el, size) {
    const bin = takeBase64(el);
    if (!bin) return null;
    const out = new Uint8Array(size);
    let i = 0;
    for (let at = 0; at < size && i < bin.length; at += 256) {
      const whole = Math.min(256, size - at);
      let count = bin.charCodeAt(i++);
      if (count === 255) count = whole;
      for (let k = 0; k < count; ++k) out[at + k] = bin.charCodeAt(i++);
    }
    return { blob: new Blob([out]), size };
  }

  function pickMagazine(file) {
    magazine = { blob: file, size: file.size, picked: true };
    run();
  }

  function start() {
    // The notice for browsers and hosts that do not run the page's script
    // goes; its policy stays at hand for a browser that refuses the program.
    const needs = document.getElementById('needs');
    const policy = needs.querySelector('pre').textContent;
    needs.remove();

    // What the network brings first, before the page's own work: the
    // program (fetched, inflated and compiled meanwhile), a site's issue's
    // layout, and the first slice of its data file, which the program reads
    // first.
    mark('start');
    const el = document.getElementById('magazine');
    const label = el.dataset.label || '';
    const size = Number(el.dataset.size || 0);
    magazine = el.dataset.src ? { src: el.dataset.src, size, blob: null } : embeddedMagazine(el, size);
    if (magazine && magazine.src) {
      magazine.early = { offset: 0, length: FIRST_SLICE, bytes: readRemote(magazine, 0, FIRST_SLICE) };
    }
    // A site's issue has its layout beside it: the program then reads only
    // the records that it shows.
    const layoutText = el.dataset.layout && magazine
      ? fetch(el.dataset.layout).then((r) => (r.ok ? r.text() : null)).catch(() => null)
      : Promise.resolve(null);
    const program = programBytes()
      .then((wasmBinary) => mark('inflated') || createVelmora({ velmora: hooks, wasmBinary, noInitialRun: true,
                                             print: () => {}, printErr: () => {} }));

    screenEl = document.getElementById('screen');
    canvas = document.getElementById('cells');
    ctx = canvas.getContext('2d', { alpha: false });
    textEl = document.getElementById('text');
    panel = document.getElementById('panel');
    keyBar = document.getElementById('keys');
    typing = document.getElementById('typing');
    said = document.getElementById('said');
    for (let r = 0; r < ROWS; ++r) textEl.appendChild(document.createElement('div'));
    keyBar.hidden = !window.matchMedia('(pointer: coarse)').matches;
    upright = window.matchMedia('(orientation: portrait) and (max-width: 600px)');
    layout();
    window.addEventListener('resize', layout);
    window.addEventListener('keydown', onKey);
    document.addEventListener('copy', onCopy);
    keyBar.addEventListener('click', onBarKey);
    typing.addEventListener('input', onTyped);
    listenPointer();
    document.getElementById('again').addEventListener('click', run);
    document.getElementById('pick').addEventListener('change', (e) => {
      if (e.target.files.length) pickMagazine(e.target.files[0]);
    });
    window.addEventListener('dragover', (e) => e.preventDefault());
    window.addEventListener('drop', (e) => {
      e.preventDefault();
      if (!running && e.dataTransfer.files.length) pickMagazine(e.dataTransfer.files[0]);
    });
    screenEl.focus();
    mark('laid');

    wanted = placeOfAddress();
    window.addEventListener('popstate', onAddressChange);
    Promise.all([program, layoutText])
      .then(([m, layoutOfIssue]) => {
        mark('compiled');
        module = m;
        if (magazine) {
          if (!magazine.picked) magazine.layout = layoutOfIssue;
          run();
        } else {
          const what = label ? `le numéro « ${label} »` : 'un numéro du magazine';
          const big = size ? ` (${(size / 1048576).toFixed(1)} Mo, trop grand pour voyager dans la page)` : '';
          showPanel({
            message: `Cette page lit ${what}${big} : choisissez son fichier de données (VELMORA.DAT), ` +
              'ou déposez-le ici. Il est lu là où il se trouve, jamais envoyé.',
            pick: true,
          });
          document.getElementById('pick').focus();
        }
      }, () => {
        showPanel({
          message: 'Ce navigateur n\'a pas lancé le programme du lecteur (WebAssembly). Si le serveur ' +
            'envoie une Content-Security-Policy, elle doit permettre :',
          report: policy,
        });
      });
  }

  return { start, boxRects, ARMS };
})();

function velmoraStart() { velmoraPage.start(); }
