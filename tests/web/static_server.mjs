// A small static web server for an exported site, on 127.0.0.1: files
// under a root, with their types (the .wasm one included), byte ranges
// (one range a request) unless told to refuse them, and a count of the
// bytes it has sent.  For the site's browser test and its benchmark; run
// alone (node static_server.mjs ROOT PORT [--no-ranges]) to look at a site.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.json': 'application/json', '.DAT': 'application/octet-stream',
  '.svg': 'image/svg+xml', '.png': 'image/png',
};

// `headers`: sent with every answer (a Content-Security-Policy, say).
export function serveSite(root, port, { ranges = true, headers: extra = {} } = {}) {
  const stats = { bytes: 0, requests: 0, ranged: 0, whole: 0, reset() { this.bytes = this.requests = this.ranged = this.whole = 0; } };
  const server = http.createServer((req, res) => {
    stats.requests += 1;
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    let file = path.join(path.resolve(root), path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(path.resolve(root))) {
      res.writeHead(403).end();
      return;
    }
    let st;
    try {
      st = fs.statSync(file);
      if (st.isDirectory()) {
        if (!rel.endsWith('/')) {
          res.writeHead(301, { Location: rel + '/' }).end();
          return;
        }
        file = path.join(file, 'index.html');
        st = fs.statSync(file);
      }
    } catch (e) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                      // The reader's files change their names with their content.
                      'Cache-Control': rel.startsWith('/_velmora/') ? 'public, max-age=31536000, immutable'
                        : 'no-cache' };
    Object.assign(headers, extra);
    if (ranges) headers['Accept-Ranges'] = 'bytes';
    const m = ranges && req.headers.range && /^bytes=(\d+)-(\d*)$/.exec(req.headers.range);
    let start = 0;
    let end = st.size - 1;
    if (m) {
      start = Number(m[1]);
      end = m[2] ? Math.min(Number(m[2]), st.size - 1) : st.size - 1;
      if (start >= st.size || end < start) {
        res.writeHead(416, { 'Content-Range': `bytes */${st.size}` }).end();
        return;
      }
      headers['Content-Range'] = `bytes ${start}-${end}/${st.size}`;
      stats.ranged += 1;
    } else {
      stats.whole += 1;
    }
    headers['Content-Length'] = String(end - start + 1);
    res.writeHead(m ? 206 : 200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    stats.bytes += end - start + 1;
    fs.createReadStream(file, { start, end }).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    // Port 0: a free one, which the url then names.
    server.listen(port, '127.0.0.1', () => resolve({ server, stats, url: `http://127.0.0.1:${server.address().port}/`,
                                                     close: () => new Promise((r) => server.close(r)) }));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(import.meta.filename)) {
  const [root, port, flag] = process.argv.slice(2);
  serveSite(root, Number(port), { ranges: flag !== '--no-ranges' })
    .then((s) => console.log(`serving ${root} at ${s.url}`));
}
