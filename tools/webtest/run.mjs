// Plays the web build in Debian's headless Chromium (WebGL 2 on SwiftShader) and prints the game's
// summary line of each page load. The loads share one browser profile, so a later load finds the
// saves of the earlier ones in IndexedDB. Exits non-zero when a load never prints its summary, the
// game ends with a failure or the page asks for a file that is not there. Files are served as
// tools/web serves them (a .gz twin, with its encoding, to a browser that accepts gzip), and each
// load says how many bytes it downloaded.
//
//   node run.mjs --dir build/web/app --params 'headless&autoplay&frames=600&seed=1' \
//       [--loads 2] [--screenshot shot.png] [--timeout 300]
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function options(argv) {
  const o = { dir: '', params: '', loads: 1, screenshot: '', timeout: 300, chromium: '/usr/bin/chromium' };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in o) || i + 1 >= argv.length) {
      console.error(`webtest: unknown or incomplete option ${argv[i]}`);
      process.exit(2);
    }
    o[key] = typeof o[key] === 'number' ? Number(argv[i + 1]) : argv[i + 1];
  }
  if (!o.dir || !fs.existsSync(path.join(o.dir, 'index.html'))) {
    console.error(`webtest: --dir must name the built page's folder (index.html not found in '${o.dir}')`);
    process.exit(2);
  }
  return o;
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json', '.svg': 'image/svg+xml',
};
// What the server sent since the last look: bytes on the wire, and the names it did not have.
const traffic = { bytes: 0, missing: [] };

// The page's folder on 127.0.0.1 at a free port; nothing outside that folder is served.
function serve(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.resolve(root, '.' + (name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      traffic.missing.push(name);
      res.writeHead(404);
      res.end();
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    let sent = file;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz')) {
      sent = file + '.gz';
      headers['Content-Encoding'] = 'gzip';
      headers.Vary = 'Accept-Encoding';
    }
    headers['Content-Length'] = fs.statSync(sent).size;
    traffic.bytes += headers['Content-Length'];
    res.writeHead(200, headers);
    fs.createReadStream(sent).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function playOnce(page, url, o, load) {
  let summary = '';
  let failed = '';
  const onConsole = (m) => {
    const text = m.text();
    console.log(`[page ${load} ${m.type()}] ${text}`);
    if (text.startsWith('summary ')) summary = text;
  };
  const onError = (e) => {
    failed = String(e);
    console.log(`[page ${load}] error: ${failed}`);
  };
  page.on('console', onConsole);
  page.on('pageerror', onError);
  const started = Date.now();
  traffic.bytes = 0;
  traffic.missing = [];
  await page.goto(url, { waitUntil: 'load' });
  // A picture now and then while the game plays; the last one before the end is kept.
  let lastShot = 0;
  let exitCode;
  while (Date.now() - started < o.timeout * 1000) {
    exitCode = await page.evaluate(() => window.brawnfireExit);
    if (exitCode !== undefined || failed) break;
    if (o.screenshot && !summary && Date.now() - lastShot > 3000) {
      await page.screenshot({ path: o.screenshot });
      lastShot = Date.now();
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  page.off('console', onConsole);
  page.off('pageerror', onError);
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  if (!summary) {
    const why = failed || (exitCode !== undefined ? `the game ended with status ${exitCode}` : `not within ${o.timeout} s`);
    console.error(`webtest: load ${load} printed no summary line (${why})`);
    return false;
  }
  console.log(`webtest: load ${load} downloaded ${traffic.bytes} bytes`);
  if (traffic.missing.length) {
    console.error(`webtest: load ${load} asked for files that are not there: ${traffic.missing.join(', ')}`);
    return false;
  }
  console.log(`webtest: load ${load} (${seconds} s): ${summary}`);
  if (exitCode !== 0) {
    console.error(`webtest: load ${load} ended with status ${exitCode}`);
    return false;
  }
  return true;
}

const o = options(process.argv);
const server = await serve(o.dir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brawnfire-webtest-'));
let ok = true;
let browser;
try {
  browser = await puppeteer.launch({
    executablePath: o.chromium,
    headless: true,
    pipe: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--window-size=540,960', '--autoplay-policy=no-user-gesture-required'],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 540, height: 960 });
  const url = `http://127.0.0.1:${server.address().port}/index.html?${o.params}`;
  for (let load = 1; load <= o.loads && ok; ++load) ok = await playOnce(page, url, o, load);
} catch (e) {
  console.error(`webtest: ${e.stack || e}`);
  ok = false;
} finally {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(ok ? 0 : 1);
