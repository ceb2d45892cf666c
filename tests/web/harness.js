// What every browser test shares: a static server on 127.0.0.1, Chromium from the system driven
// over the DevTools protocol, the page's console as a list of lines, and touches sent as real
// touch events.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const DESIGN = {width: 768, height: 1024};

// The built page: QUILLAMON_WEB_DIR, set by the test registration.
function webDir() {
  const dir = process.env.QUILLAMON_WEB_DIR;
  if (!dir) throw new Error('QUILLAMON_WEB_DIR is not set (the folder of the built web page)');
  if (!fs.existsSync(path.join(dir, 'index.html')))
    throw new Error(`no index.html in ${dir}: build the web target first`);
  return dir;
}

// Chromium is found through QUILLAMON_CHROMIUM, else on PATH: users' browsers are not always
// where Debian puts its own.
function findChromium() {
  const set = process.env.QUILLAMON_CHROMIUM;
  if (set) return set;
  const names = ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome'];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set QUILLAMON_CHROMIUM');
}

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
  '.mp3': 'audio/mpeg',
};

// Serves `root` on 127.0.0.1 at a free port. Only files inside root are served.
function startServer(root) {
  const base = fs.realpathSync(root);
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    let rel;
    try {
      rel = decodeURIComponent(url.pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(base, '.' + rel);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
        return;
      }
      res.writeHead(200, {
        'Content-Type': MIME[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        requests,
        close() {
          for (const s of sockets) s.destroy();
          return new Promise((done) => server.close(() => done()));
        },
      });
    });
  });
}

// A browser with a profile of its own, removed again by close(). Pass the same profile to a
// second launch to see what the first one stored.
async function launchBrowser({profile} = {}) {
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'quillamon-chromium-'));
  const args = [
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    // Sound must start without a gesture in a test; the game still unlocks it on a touch.
    '--autoplay-policy=no-user-gesture-required',
    // A page in the background must not be slowed down by the browser.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  // Chromium refuses to start as root unless its sandbox is off; only then is it turned off.
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir,
    args,
    defaultViewport: null,
    protocolTimeout: 600000,
  });
  return {
    browser,
    profile: userDataDir,
    async close({keepProfile = false} = {}) {
      await browser.close().catch(() => {});
      if (!keepProfile) fs.rmSync(userDataDir, {recursive: true, force: true});
    },
  };
}

// The page's console as lines, with waits on them. Page errors are kept as lines too, and fail
// a test that asks for them with failOnPageError().
class ConsoleLog {
  constructor(page, {echo = !!process.env.QUILLAMON_WEB_ECHO} = {}) {
    this.lines = [];
    this.errors = [];
    this.waiters = [];
    page.on('console', (msg) => this.add(msg.text(), msg.type()));
    page.on('pageerror', (err) => {
      this.errors.push(String(err && err.message ? err.message : err));
      this.add(`pageerror: ${err && err.message ? err.message : err}`, 'error');
    });
    this.echo = echo;
  }
  add(text, type) {
    for (const line of String(text).split('\n')) {
      const entry = {text: line, type, at: Date.now()};
      this.lines.push(entry);
      if (this.echo) process.stderr.write(`[page ${type}] ${line}\n`);
    }
    this.waiters = this.waiters.filter((w) => !w.check());
  }
  // Index just past the newest line: waits from here on see only later lines.
  mark() {
    return this.lines.length;
  }
  find(pattern, from = 0) {
    for (let i = from; i < this.lines.length; ++i) {
      const t = this.lines[i].text;
      if (typeof pattern === 'string' ? t.includes(pattern) : pattern.test(t)) return this.lines[i];
    }
    return null;
  }
  count(pattern, from = 0) {
    let n = 0;
    for (let i = from; i < this.lines.length; ++i) {
      const t = this.lines[i].text;
      if (typeof pattern === 'string' ? t.includes(pattern) : pattern.test(t)) ++n;
    }
    return n;
  }
  wait(pattern, {timeout = 60000, from = 0} = {}) {
    return new Promise((resolve, reject) => {
      const waiter = {
        check: () => {
          const found = this.find(pattern, from);
          if (!found) return false;
          clearTimeout(waiter.timer);
          resolve(found);
          return true;
        },
      };
      if (waiter.check()) return;
      waiter.timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`no console line matching ${pattern} within ${timeout} ms; last lines:\n` +
                         this.tail(25)));
      }, timeout);
      this.waiters.push(waiter);
    });
  }
  tail(n) {
    return this.lines.slice(-n).map((l) => `  [${l.type}] ${l.text}`).join('\n');
  }
  failOnPageError() {
    assert.deepEqual(this.errors, [], 'the page threw');
  }
}

// A new tab at the design size, its console collected.
async function openPage(browser, {touch = false, width = DESIGN.width, height = DESIGN.height} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height, deviceScaleFactor: 1, hasTouch: touch, isMobile: touch});
  const log = new ConsoleLog(page);
  return {page, log};
}

function gameUrl(server, query = {}) {
  const q = new URLSearchParams(Object.entries(query).map(([k, v]) => [k, String(v)]));
  const s = q.toString();
  return server.url + (s ? `?${s}` : '');
}

// Design coordinates have y upwards from the bottom of the 768 x 1024 layout; the page's CSS
// pixels have y downwards. The canvas fills the viewport exactly.
function toPage(viewport, p) {
  return {
    x: (p.x / DESIGN.width) * viewport.width,
    y: ((DESIGN.height - p.y) / DESIGN.height) * viewport.height,
  };
}

// Real touch events through the DevTools protocol, as a finger makes them.
class Finger {
  constructor(client, viewport) {
    this.client = client;
    this.viewport = viewport;
  }
  static async on(page) {
    const client = await page.createCDPSession();
    return new Finger(client, page.viewport());
  }
  async send(type, points) {
    await this.client.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  }
  point(p) {
    const q = toPage(this.viewport, p);
    return {x: q.x, y: q.y, id: 1, radiusX: 4, radiusY: 4, force: 1};
  }
  // A tap at a design point: down, a short hold, up.
  async tap(p, holdMs = 80) {
    await this.send('touchStart', [this.point(p)]);
    await sleep(holdMs);
    await this.send('touchEnd', []);
  }
  // A drag between design points in steps, a few frames apart, as a child's finger moves.
  async drag(from, to, {steps = 20, stepMs = 30, holdMs = 100} = {}) {
    await this.send('touchStart', [this.point(from)]);
    await sleep(holdMs);
    for (let i = 1; i <= steps; ++i) {
      const t = i / steps;
      await this.send('touchMove',
                      [this.point({x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t})]);
      await sleep(stepMs);
    }
    await sleep(holdMs);
    await this.send('touchEnd', []);
  }
  // Touch down at a page point (CSS pixels) and keep it there.
  async downAtPage(x, y) {
    await this.send('touchStart', [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}]);
  }
  async up() {
    await this.send('touchEnd', []);
  }
}

// The running scene, as the page's runner reports it (window.quillamon.scene, refreshed every
// few frames); "scene NAME" lines come only from the autoplay.
async function waitForScene(page, name, {timeout = 60000} = {}) {
  try {
    await page.waitForFunction((n) => window.quillamon && window.quillamon.scene === n,
                               {timeout, polling: 50}, name);
  } catch (err) {
    const now = await page.evaluate(() => window.quillamon && window.quillamon.scene).catch(() => '?');
    throw new Error(`the scene ${name} did not come within ${timeout} ms (now: ${now})`);
  }
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Runs a test body with a server and a browser, cleaning both up, and sets the exit code.
async function run(name, body, {timeoutMs = 280000} = {}) {
  const started = Date.now();
  const cleanups = [];
  const ctx = {
    onCleanup(fn) {
      cleanups.push(fn);
    },
  };
  const timer = setTimeout(() => {
    console.error(`${name}: FAILED: took longer than ${timeoutMs} ms`);
    process.exit(1);
  }, timeoutMs);
  let ok = false;
  try {
    await body(ctx);
    ok = true;
  } catch (err) {
    console.error(`${name}: FAILED: ${err && err.stack ? err.stack : err}`);
  } finally {
    for (const fn of cleanups.reverse()) {
      try {
        await fn();
      } catch (err) {
        console.error(`${name}: cleanup: ${err}`);
      }
    }
    clearTimeout(timer);
  }
  if (ok) console.log(`${name}: passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exit(ok ? 0 : 1);
}

// The usual start: the built page served, a fresh browser.
async function serveAndLaunch(ctx, options = {}) {
  const server = await startServer(options.root || webDir());
  ctx.onCleanup(() => server.close());
  const b = await launchBrowser(options);
  ctx.onCleanup(() => b.close());
  return {server, ...b};
}

module.exports = {
  DESIGN,
  ConsoleLog,
  Finger,
  findChromium,
  gameUrl,
  launchBrowser,
  openPage,
  run,
  serveAndLaunch,
  sleep,
  startServer,
  toPage,
  waitForScene,
  webDir,
};
