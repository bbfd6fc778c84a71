// SPDX-License-Identifier: MIT
// The browser edition in a real browser: build/web served on 127.0.0.1, opened in headless
// Chromium, typed into with real key events, and compared with the native program given the same
// keys (`orvane --headless`): the canvas pixel for pixel against --screenshot, the counts against
// --iter, the files it writes byte for byte.
//
//   node browser_test.mjs --native build/release/orvane --page build/web [--group NAME]
//
// Groups: screens, counts, files, shell-quit, tabs, storage-faults, keyboard, fit, touch, app,
// threads, links, deep, view (all when none is given). A missing browser,
// package or build is a failure that says what is missing, never a skip.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {DEEP_REFUSED, DEEP_TOO_LARGE, compareCounts, deepCases, nativeDeepCounts} from './deep_cases.mjs';

const CHROMIUM = process.env.ORVANE_CHROMIUM || '/usr/bin/chromium';
const CLOCK = '2031-03-07 09:05:04';
const VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

function args() {
  const a = {group: null, native: null, page: null};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) a[argv[i].replace(/^--/, '')] = argv[i + 1];
  return a;
}

// The phones and tablets puppeteer knows how to emulate.
let devices = {};

// Everything the test needs, with what to do when it is not there.
async function requirements(a) {
  const missing = [];
  if (!fs.existsSync(CHROMIUM)) missing.push(`Chromium (${CHROMIUM}): run scripts/install-deps --web`);
  if (!a.native || !fs.existsSync(a.native)) missing.push(`the native program (${a.native}): make build`);
  for (const f of ['index.html', 'orvane.js', 'orvane.wasm', 'orvane-page.js', 'orvane-storage.js']) {
    if (!a.page || !fs.existsSync(path.join(a.page, f))) missing.push(`${a.page}/${f}: make web`);
  }
  let puppeteer = null;
  try {
    const module = await import('puppeteer-core');
    puppeteer = module.default;
    devices = module.KnownDevices;
  } catch (e) {
    missing.push('the npm package puppeteer-core (web/node_modules): run scripts/install-deps --web');
  }
  if (missing.length) {
    console.error('FAILED: the browser test cannot run; missing:\n  ' + missing.join('\n  '));
    process.exit(1);
  }
  return puppeteer;
}

// --- The static server -------------------------------------------------------------------------

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json'};

// The headers that make a page cross-origin isolated, which the threaded build needs.
const ISOLATION = {'Cross-Origin-Opener-Policy': 'same-origin',
                   'Cross-Origin-Embedder-Policy': 'require-corp'};

function serve(top, headers = {}) {
  const root = path.resolve(top);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', ...headers});
    res.end(fs.readFileSync(file));
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- The native program ------------------------------------------------------------------------

// A run of `orvane --headless` in a fresh directory that is also its XDG_DATA_HOME, so drive C
// is dir/orvane/drive_c. Returns that directory.
function native(a, keys, extra = [], setup = () => {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-native-'));
  setup(dir);
  execFileSync(path.resolve(a.native),
               ['--headless', '--keys', keys, '--screenshot', 'screen.png', '--iter', 'iter.bin',
                '--state', 'state.json', ...extra],
               {cwd: dir, env: {...process.env, XDG_DATA_HOME: dir, SHELL: '/nonexistent/shell'},
                stdio: ['ignore', 'pipe', 'pipe']});
  return dir;
}

function driveC(dir) { return path.join(dir, 'orvane', 'drive_c'); }

// A PNG's header fields and its rows with the filters undone (no interlace): {width, height,
// depth, colour, rows}, each row `stride` bytes for `bpp` bytes per pixel (at least 1).
function readPngRows(data) {
  let pos = 8, width = 0, height = 0, depth = 0, colour = 0, interlace = 0;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const type = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0), height = body.readUInt32BE(4);
      depth = body[8], colour = body[9], interlace = body[12];
    }
    if (type === 'IDAT') idat.push(body);
    pos += 12 + length;
  }
  if (interlace !== 0) throw new Error('an interlaced PNG');
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour];
  const bpp = Math.max(1, (channels * depth) >> 3);
  const stride = Math.ceil(width * channels * depth / 8);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = [];
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= bpp ? line[i - bpp] : 0, up = prev[i], ul = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (filter === 1) p = left;
      else if (filter === 2) p = up;
      else if (filter === 3) p = (left + up) >> 1;
      else if (filter === 4) {
        const e = left + up - ul, pa = Math.abs(e - left), pb = Math.abs(e - up), pc = Math.abs(e - ul);
        p = pa <= pb && pa <= pc ? left : pb <= pc ? up : ul;
      }
      line[i] = (line[i] + p) & 255;
    }
    rows.push(line);
    prev = line;
  }
  return {width, height, depth, colour, channels, rows};
}

// The colour indices of an indexed PNG as the headless harness writes it (8 bits or fewer per
// pixel).
function readIndexedPng(file) {
  const {width, height, depth, colour, rows} = readPngRows(fs.readFileSync(file));
  if (colour !== 3) throw new Error(`${file}: not an indexed PNG`);
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      out[y * width + x] = (rows[y][bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
    }
  }
  return {width, height, pixels: out};
}

// --- The page ----------------------------------------------------------------------------------

// Key script tokens onto the keys Chromium types.
const NAMED = {ret: 'Enter', bs: 'Backspace', esc: 'Escape', tab: 'Tab', sp: ' ', lt: '<',
               up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight'};
for (let i = 1; i <= 10; ++i) NAMED['f' + i] = 'F' + i;

function browserKeys(script) {
  const keys = [];
  for (let i = 0; i < script.length; ++i) {
    if (script[i] !== '<') {
      keys.push(script[i]);
      continue;
    }
    const end = script.indexOf('>', i);
    const name = script.slice(i + 1, end);
    if (!(name in NAMED)) throw new Error(`no browser key for <${name}>`);
    keys.push(NAMED[name]);
    i = end;
  }
  return keys;
}

// The page's console, shown when something fails.
let pageLog = [];

// How long anything the tests wait for may take: far beyond an idle machine's seconds, so that
// a machine whose every core is busy still gets there.
const PATIENCE_MS = 120000;

// Waits until `done()` is true (then true), asking every 20 ms, or PATIENCE_MS passed (false).
async function waitUntil(done) {
  const deadline = Date.now() + PATIENCE_MS;
  while (!done()) {
    if (Date.now() >= deadline) return false;
    await new Promise(r => setTimeout(r, 20));
  }
  return true;
}

class Page {
  constructor(context, page, url) {
    this.context = context, this.page = page, this.url = url, this.log = pageLog = [];
    page.on('console', m => this.log.push(m.text()));
    this.errors = [];
    page.on('pageerror', e => {
      this.log.push('page error: ' + e.message);
      this.errors.push(e.message);
    });
  }

  // `prepare` sets the page up before it is opened (a device to emulate).
  static async open(browser, base, query = '', prepare = async () => {}) {
    const context = await browser.createBrowserContext();
    const p = await Page.openIn(context, base, query, prepare);
    p.ownsContext = true;
    return p;
  }

  // Another tab of the same profile (browser context): the tabs share the site's storage.
  static async openIn(context, base, query = '', prepare = async () => {}) {
    const page = await context.newPage();
    page.setDefaultTimeout(PATIENCE_MS);
    page.setDefaultNavigationTimeout(PATIENCE_MS);
    await prepare(page);
    const p = new Page(context, page, base + '/?test' + query);
    await p.load();
    return p;
  }

  async load() {
    await this.page.goto(this.url);
    await this.waitIdle();
  }

  // The program waits for a key and has none queued: where a key script types its next key.
  async waitIdle(timeout = PATIENCE_MS) {
    await this.page.waitForFunction(
        () => window.orvaneTest && (orvaneTest.ended() || (orvaneTest.started() && orvaneTest.idle())),
        {timeout, polling: 5});
  }

  async type(script) {
    for (const key of browserKeys(script)) {
      await this.page.keyboard.press(key);
      await this.waitIdle();
    }
  }

  // Return starts a picture and `key` follows at once, without waiting for the first key's
  // answer: it reaches the program at its first yield, a frame into the calculation.
  async startAndStop(key) {
    await Promise.all([this.page.keyboard.press('Enter'), this.page.keyboard.press(key)]);
    await this.waitIdle();
  }

  hook(name, ...a) { return this.page.evaluate((n, a) => orvaneTest[n](...a), name, a); }

  // The canvas's pixels as colour indices (-1 for a colour outside the palette).
  async canvasIndices() {
    const rgba = await this.page.evaluate(() => {
      const c = document.getElementById('screen');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    });
    const index = new Map(VGA.map((rgb, i) => [rgb, i]));
    const out = new Int16Array(640 * 480);
    for (let i = 0; i < out.length; ++i) {
      const rgb = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
      out[i] = index.has(rgb) ? index.get(rgb) : -1;
    }
    return out;
  }

  // Every page of the test ends without an error the page did not handle.
  async close() {
    if (this.errors.length) check(false, 'no errors in the page', this.errors.join('; '));
    if (this.ownsContext) await this.context.close();
    else await this.page.close();
  }
}

// --- Checks ------------------------------------------------------------------------------------

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : ': ' + detail}`);
  if (!ok) {
    ++failures;
    if (pageLog.length) console.log('     the page said:\n       ' + pageLog.join('\n       '));
  }
}

function sameBytes(a, b) {
  if (a.length !== b.length) return `lengths ${a.length} and ${b.length}`;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return `first difference at byte ${i}`;
  return '';
}

async function checkScreen(page, nativeDir, what) {
  const png = readIndexedPng(path.join(nativeDir, 'screen.png'));
  const shown = await page.canvasIndices();
  let count = 0, first = -1, x0 = 640, y0 = 480, x1 = -1, y1 = -1;
  for (let i = 0; i < shown.length; ++i) {
    if (shown[i] === png.pixels[i]) continue;
    if (count++ === 0) first = i;
    const x = i % 640, y = Math.floor(i / 640);
    x0 = Math.min(x0, x), y0 = Math.min(y0, y), x1 = Math.max(x1, x), y1 = Math.max(y1, y);
  }
  check(png.width === 640 && png.height === 480 && count === 0, what,
        `${count} pixels differ in ${x0},${y0} to ${x1},${y1}; the first, ${first % 640},` +
        `${Math.floor(first / 640)}, is ${shown[first]}, natively ${png.pixels[first]}`);
}

// The bells the page sounded, against the native --state's count.
async function checkBells(page, nativeDir, what) {
  const expected = JSON.parse(fs.readFileSync(path.join(nativeDir, 'state.json'), 'utf8')).bells;
  const bells = await page.hook('bells');
  check(bells === expected, what, `${bells} bells, natively ${expected}`);
}

async function checkIter(page, nativeDir, what) {
  const counts = await page.hook('iter');
  const expected = fs.readFileSync(path.join(nativeDir, 'iter.bin'));
  check(counts !== null && sameBytes(counts, expected) === '', what,
        counts === null ? 'no iteration buffer' : sameBytes(counts, expected));
}

// --- The groups --------------------------------------------------------------------------------

const right = n => '<right>'.repeat(n), down = n => '<down>'.repeat(n);

// Key scripts typed into both, then the screens compared.
const SCREENS = [
  {what: 'the default picture, finished', keys: ''},
  {what: 'alter mode with edits and Return', keys: 'a<down><down><right><down><down><right><ret>'},
  {what: 'the options menu open', keys: 'm'},
  {what: 'a zoom', keys: 'mz<right><down><ret>'},
  {what: 'a zoom with its frame moved', keys: 'mz<right><right><down><left>'},
  {what: 'the general help screen', keys: 'h'},
  {what: 'the help of an item in alter mode', keys: 'a' + down(9) + 'h'},
  {what: 'a Julia picture in floating point', keys: 'a<right><down><right><ret>'},
];

async function screens(a, browser, base) {
  // The program's keys are kept from the browser (no scrolling, no find); the others are not.
  const keys = await Page.open(browser, base);
  const audioBefore = await keys.hook('audio');
  await keys.page.evaluate(() => {
    window.seenKeys = [];
    window.addEventListener('keydown', e => seenKeys.push(e.key + ':' + e.defaultPrevented));
  });
  // (F12, also kept, opens the deep view: the view group's.)
  for (const key of ['ArrowDown', 'PageDown', 'F3', ' ', 'x', 'F10', 'Shift']) {
    await keys.page.keyboard.press(key);
    await keys.waitIdle();
  }
  await keys.page.keyboard.down('Control');
  await keys.page.keyboard.press('f');
  await keys.page.keyboard.up('Control');
  const seen = await keys.page.evaluate(() => seenKeys.join(' '));
  const audioAfter = await keys.hook('audio');
  check(audioBefore === 'none' && audioAfter !== 'none',
        'bell: the sound is set up at the first key, not before', `${audioBefore}, then ${audioAfter}`);
  check(seen === 'ArrowDown:true PageDown:true F3:true  :true x:true F10:false ' +
                 'Shift:false Control:false f:false',
        'keys: the program\'s keys are kept from the browser, the others are not', seen);
  await keys.close();

  // A held key repeats: one press and three repeats raise PIXS four times.
  const held = await Page.open(browser, base);
  await held.type('a' + down(8));
  for (let i = 0; i < 4; ++i) {
    await held.page.keyboard.down('ArrowRight');
    await held.waitIdle();
  }
  await held.page.keyboard.up('ArrowRight');
  await checkScreen(held, native(a, 'a' + down(8) + right(4)), 'keys: a held key repeats');
  await held.close();

  for (const c of SCREENS) {
    const page = await Page.open(browser, base);
    await page.type(c.keys);
    await checkScreen(page, native(a, c.keys), `screen: ${c.what}`);
    await page.close();
  }
}

// The four engines, and a picture interrupted (by the help screen) and resumed.
const ITER_CASES = [
  {what: 'Mandelbrot, fixed point', keys: ''},
  {what: 'Mandelbrot, floating point', keys: 'a<down><right>' + down(8) + '<right><ret>'},
  {what: 'Julia, fixed point', keys: 'a<right><ret>'},
  {what: 'Julia, floating point', keys: 'a<right><down><right><ret>'},
];
// A zoom onto the square of side 0.8 around 0, much of it inside the set, then PIXS 650 and
// ITER 254: long enough, even in vector lanes, that a key typed at once stops it.
const BIG = 'mz' + right(16) + down(16) + '<ret>a' + down(8) + right(106) + '<down>' + right(52) + '<ret>';

// A failed allocation (the page's memory taken up to its limit): the out-of-memory panel as
// natively, and once there is memory again the program goes on with the picture.
const LARGER = 'a' + down(8) + right(106) + '<ret>';
const AFTER_PANEL = '<sp>a<ret>';
async function memoryCase(a, browser, base, what) {
  const page = await Page.open(browser, base);
  const held = await page.hook('fillMemory');
  check(held > 0, `${what}: the page's memory is taken`, `${held} bytes`);
  await page.type(LARGER);
  const failed = native(a, LARGER, ['--fail-alloc', '3']);
  check(!(await page.hook('ended')), `${what}: a failed allocation does not stop the program`);
  await checkScreen(page, failed, `${what}: a failed allocation shows the out-of-memory panel`);
  await page.hook('releaseMemory');
  await page.type(AFTER_PANEL);
  const resumed = native(a, LARGER + AFTER_PANEL, ['--fail-alloc', '3']);
  await checkScreen(page, resumed, `${what}: with memory again the program goes on`);
  await checkIter(page, resumed, `${what}: ... with the counts of the native program`);
  await page.close();
}

async function counts(a, browser, base) {
  await memoryCase(a, browser, base, 'memory');
  for (const c of ITER_CASES) {
    const page = await Page.open(browser, base);
    await page.type(c.keys);
    const dir = native(a, c.keys);
    await checkIter(page, dir, `counts: ${c.what}`);
    await checkBells(page, dir, `bell: as often as natively, ${c.what}`);
    await page.close();
  }
  // While a long picture is calculated the page answers, and the canvas shows it growing: the
  // page itself looks at the canvas at every frame it paints (a look from here takes a round
  // trip, which on a busy machine may take longer than the picture).
  const growing = await Page.open(browser, base);
  for (const key of browserKeys(BIG).slice(0, -1)) await growing.page.keyboard.press(key);
  await growing.waitIdle();
  await growing.page.evaluate(() => {
    // Rows inside the image area's frame with anything but black in them, while the picture
    // is being calculated.
    window.orvaneGrowth = [];
    const look = () => {
      if (!orvaneTest.calcDone()) {
        const data = document.getElementById('screen').getContext('2d').getImageData(200, 20, 400, 440).data;
        let rows = 0;
        for (let y = 0; y < 440; ++y) {
          for (let x = 0; x < 400; ++x) {
            if (data[4 * (y * 400 + x)] || data[4 * (y * 400 + x) + 1] || data[4 * (y * 400 + x) + 2]) {
              ++rows;
              break;
            }
          }
        }
        orvaneGrowth.push(rows);
      }
      if (!window.orvaneGrowthStop) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  await growing.page.keyboard.press('Enter');
  await growing.page.waitForFunction(() => orvaneGrowth.length > 0 && orvaneTest.calcDone() && orvaneTest.idle(),
                                     {timeout: PATIENCE_MS, polling: 20});
  const drawn = await growing.page.evaluate(() => {
    window.orvaneGrowthStop = true;
    return orvaneGrowth;
  });
  const grows = drawn.length >= 3 && drawn.every((n, i) => i === 0 || n >= drawn[i - 1]) &&
                drawn[drawn.length - 1] > drawn[0];
  check(grows, 'the canvas shows a picture growing while it is calculated', drawn.join(' '));
  await growing.close();

  for (const [what, setup] of [['Mandelbrot', ''], ['Julia', 'a<right><down><right><ret>']]) {
    const page = await Page.open(browser, base);
    await page.type(setup);
    const keys = browserKeys(BIG);
    for (const key of keys.slice(0, -1)) await page.page.keyboard.press(key);
    await page.waitIdle();
    await page.startAndStop('h');
    const stopped = !(await page.hook('calcDone'));
    check(stopped, `counts: ${what} PIXS 650 stopped by a key`);
    await page.type('<sp>');
    await checkIter(page, native(a, setup + BIG), `counts: ${what} PIXS 650, interrupted and resumed`);
    await page.close();
  }
}

async function files(a, browser, base, work) {
  // Save a partly calculated picture and a finished one, reload, load both.
  const SAVE = 'msmc:\\pic.orv<ret><sp>';
  const page = await Page.open(browser, base);
  await page.type(SAVE);
  const saved = native(a, SAVE);
  check(sameBytes(await page.hook('readDriveFile', 'pic.orv'),
                  fs.readFileSync(path.join(driveC(saved), 'pic.orv'))) === '',
        'files: an image file saved in the page is the native one');
  // A partial picture: PIXS 650 stopped by the menu key, saved under another name.
  for (const key of browserKeys(BIG).slice(0, -1)) await page.page.keyboard.press(key);
  await page.waitIdle();
  await page.startAndStop('m');
  check(!(await page.hook('calcDone')), 'files: the PIXS 650 picture is saved unfinished');
  await page.type('smc:\\part.orv<ret><sp>');
  const part = Buffer.from(await page.hook('readDriveFile', 'part.orv'));

  await page.load();  // a new visit: only the browser's storage remains
  check(JSON.stringify(await page.hook('driveFiles')) === JSON.stringify(['part.orv', 'pic.orv']),
        'files: both files are in drive C after a reload', JSON.stringify(await page.hook('driveFiles')));
  const LOAD = 'mlmc:\\pic.orv<ret><sp>';
  await page.type(LOAD);
  const loaded = native(a, SAVE + LOAD);
  await checkScreen(page, loaded, 'files: the saved picture loaded after a reload');
  await checkIter(page, loaded, 'files: its counts loaded after a reload');
  await page.type('mlmc:\\part.orv<ret><sp>');
  await page.waitIdle();
  await checkIter(page, native(a, BIG), 'files: the unfinished picture loaded and finished');
  await page.type('msmc:\\done.orv<ret><sp>');
  // The native program, given the page's unfinished file, finishes it to the same file.
  const finishedNative = native(a, 'mlmc:\\part.orv<ret><sp>msmc:\\done.orv<ret><sp>', [], dir => {
    fs.mkdirSync(driveC(dir), {recursive: true});
    fs.writeFileSync(path.join(driveC(dir), 'part.orv'), part);
  });
  check(sameBytes(await page.hook('readDriveFile', 'done.orv'),
                  fs.readFileSync(path.join(driveC(finishedNative), 'done.orv'))) === '',
        'files: the finished picture saved again is the native file');
  await page.close();

  // The drives as the earlier page kept them (Emscripten's IDBFS: a record per folder and per
  // file, keyed by path) are this page's drives too.
  {
    const context = await browser.createBrowserContext();
    const earlier = await context.newPage();
    await earlier.goto(base + '/orvane-page.css');
    await earlier.evaluate(bytes => new Promise((resolve, reject) => {
      const r = indexedDB.open('/data/orvane', 21);
      r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      r.onsuccess = () => {
        const tx = r.result.transaction('FILE_DATA', 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        const now = new Date();
        store.put({timestamp: now, mode: 0o40755}, '/data/orvane');
        store.put({timestamp: now, mode: 0o40700}, '/data/orvane/drive_c');
        store.put({timestamp: now, mode: 0o100644, contents: new Uint8Array(bytes)}, '/data/orvane/drive_c/OLD.ORV');
        tx.oncomplete = () => { r.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
    }), Array.from(fs.readFileSync(path.join(driveC(saved), 'pic.orv'))));
    const later = await Page.openIn(context, base);
    const offered = JSON.stringify(await later.hook('downloadList'));
    check(offered === JSON.stringify(['C:\\OLD.ORV']), 'files: the drives an earlier page kept are offered', offered);
    await later.type('mlmc:\\old.orv<ret><sp>');
    await checkIter(later, loaded, 'files: a picture an earlier page kept loads');
    await later.close();
    await context.close();
  }

  // Storage that refuses the file: the save reports the write error of a full disk.
  const refusing = await Page.open(browser, base);
  await refusing.hook('refuseStorage');
  await refusing.type('msmc:\\pic.orv<ret>');
  await checkScreen(refusing, native(a, 'msmc:\\pic.orv<ret>', ['--disk-full-after', '20000']),
                    'files: storage that refuses a save shows the write error of a full disk');
  await refusing.close();

  // Upload a file the native program wrote, and load it.
  const JULIA = 'a<right><ret>msmc:\\julia.orv<ret><sp>';
  const written = native(a, JULIA);
  const up = await Page.open(browser, base);
  const uploadDir = path.join(work, 'upload');
  fs.mkdirSync(uploadDir, {recursive: true});
  fs.copyFileSync(path.join(driveC(written), 'julia.orv'), path.join(uploadDir, 'JULIA.ORV'));
  fs.copyFileSync(path.join(driveC(written), 'julia.orv'), path.join(uploadDir, 'my julia.orv'));
  fs.copyFileSync(path.join(driveC(written), 'julia.orv'), path.join(uploadDir, '.julia.orv'));
  const hidden = await uploadAndWait(up, path.join(uploadDir, '.julia.orv'));
  check(/starts with a dot/.test(hidden) && !(await up.hook('driveFiles')).includes('.julia.orv'),
        'files: an upload under a name the download list cannot show is refused, saying why', hidden);
  const refused = await uploadAndWait(up, path.join(uploadDir, 'my julia.orv'));
  check(/cannot be typed/.test(refused) && !(await up.hook('driveFiles')).includes('my julia.orv'),
        'files: an upload under a name the program cannot type is refused', refused);
  const storedAs = await uploadAndWait(up, path.join(uploadDir, 'JULIA.ORV'));
  check(/Stored as C:\\JULIA\.ORV/.test(storedAs), 'files: an upload under a name the program can type is stored',
        storedAs);
  await up.type('mlmc:\\julia.orv<ret><sp>');
  const loadedNative = native(a, 'mlmc:\\julia.orv<ret><sp>', [], dir => {
    fs.mkdirSync(driveC(dir), {recursive: true});
    fs.copyFileSync(path.join(driveC(written), 'julia.orv'), path.join(driveC(dir), 'JULIA.ORV'));
  });
  await checkScreen(up, loadedNative, 'files: an uploaded native image file loads as natively');
  await checkIter(up, loadedNative, 'files: its counts too');
  await up.close();

  // An EPSF export with a fixed clock, downloaded through the page's control.
  const EXPORT = 'msbnPIC.EPS<ret><sp>';
  const ep = await Page.open(browser, base, '&clock=' + encodeURIComponent(CLOCK));
  await ep.type(EXPORT);
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads, {recursive: true});
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: downloads, browserContextId: ep.context.id});
  await ep.page.focus('#download-name');
  await ep.page.select('#download-name', '/data/orvane/drive_c/PIC.EPS');
  await ep.page.click('#download');
  const target = path.join(downloads, 'PIC.EPS');
  await waitUntil(() => fs.existsSync(target));
  const exported = path.join(native(a, EXPORT, ['--clock', CLOCK]), 'PIC.EPS');
  const got = fs.existsSync(target) ? sameBytes(fs.readFileSync(target), fs.readFileSync(exported)) : 'nothing downloaded';
  check(got === '', 'files: the downloaded EPSF export is the native one', got);
  await ep.close();
}

// What the shell escape says in a browser, over the canvas until its key.
const NO_SHELL = 'DOS COMMAND Could Not Be Started: no command shell in a web browser\n\n Press Any Key To Resume !! ';
// A save to a folder that does not exist, and its reason on the developer console.
const FAILED_SAVE = 'msmc:\\nodir\\x.orv<ret>';
const FAILED_SAVE_WHY = 'orvane: cannot create c:\\nodir\\x.orv: No such file or directory';

async function shellQuit(a, browser, base) {
  const page = await Page.open(browser, base);
  await page.type('mdd');
  const text = await page.hook('consoleText');
  check(text === NO_SHELL,
        'shell: the DOS menu reports that there is no shell', JSON.stringify(text));
  await page.type('<sp>');
  await checkScreen(page, native(a, 'mdd'), 'shell: the picture is back after the key');
  await page.type('qq');
  const ended = await page.hook('ended');
  const notice = await page.page.$eval('#ended', e => !e.hidden && e.textContent.includes('Orvane has ended'));
  check(ended && (await page.hook('exitCode')) === 0 && notice, 'quit: the page says that Orvane has ended');
  await page.page.click('#restart');
  await page.waitIdle();
  check(!(await page.hook('ended')), 'quit: Start again runs the program anew');
  await page.close();
}

// --- Links -------------------------------------------------------------------------------------

// The picture text a native run's screenshot carries (--print-picture reads it).
function printed(a, dir) {
  return execFileSync(path.resolve(a.native), ['--print-picture', path.join(dir, 'screen.png')])
      .toString().trim();
}

// The picture text the page's address holds.
const addressPicture = page => page.page.evaluate(() =>
    location.hash.startsWith('#picture=') ? decodeURIComponent(location.hash.slice(9)) : location.hash);

// Drops a file on the page and waits until the page, started anew with it, waits for a key.
async function dropFile(page, name, bytes) {
  await page.page.evaluate((name, bytes) => {
    window.orvaneBeforeDrop = true;
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
  }, name, Array.from(bytes));
  await page.page.waitForFunction(
      () => !window.orvaneBeforeDrop && window.orvaneTest && orvaneTest.started() && orvaneTest.idle(),
      {timeout: 120000, polling: 20});
}

const LINKS = [
  {what: 'Mandelbrot, fixed point', text: '0,0,-1.25,0.5,0.75,100,80'},
  {what: 'Mandelbrot, floating point', text: '0,1,-0.75,0.25,0.5,90,200,4,16,-1.3,0'},
  {what: 'Julia, fixed point', text: '1,0,-1.5,1.5,3,110,60,4,16,-0.8,0.156'},
  {what: 'Julia, floating point', text: '1,1,-1.2,1.2,2.4,120,120,8,12,0.285,0.01'},
];

async function links(a, browser, base) {
  for (const c of LINKS) {
    const page = await Page.open(browser, base, '#picture=' + encodeURIComponent(c.text));
    const dir = native(a, '', ['--picture', c.text]);
    await checkScreen(page, dir, `link: ${c.what} shows as the native --picture`);
    await checkIter(page, dir, `link: ${c.what} counts as the native --picture`);
    const held = await addressPicture(page);
    check(held === printed(a, dir), `link: the address holds the ${c.what} picture`, held);
    await page.close();
  }

  // The address follows what is calculated.
  const page = await Page.open(browser, base);
  let keys = '';
  for (const [what, more] of [['a zoom', 'mz<right><down><ret>'],
                              ['an alter-mode change', 'a<right><down><right><ret>']]) {
    keys += more;
    await page.type(more);
    const held = await addressPicture(page);
    const expected = printed(a, native(a, keys));
    check(held === expected, `link: the address follows ${what}`, `${held}, natively ${expected}`);
  }
  await page.close();

  const bad = await Page.open(browser, base, '#picture=' + encodeURIComponent('0,0,nan,2,4,120,150'));
  const said = await bad.hook('consoleText');
  check(said.startsWith('Not a picture: ULCX \'nan\'') && said.split('\n').length === 2,
        'link: a bad picture text is one line on the page', JSON.stringify(said));
  await checkScreen(bad, native(a, ''), 'link: a bad picture text starts with the default picture');
  // The line goes with the first key (one the program ignores), and the picture is as it was.
  await bad.page.keyboard.press('Shift');
  await bad.waitIdle();
  check(await bad.hook('consoleText') === '', 'link: the first key takes the line away',
        JSON.stringify(await bad.hook('consoleText')));
  await checkScreen(bad, native(a, ''), 'link: ... and the picture stays');
  await bad.close();

  // A very long text: its line wraps within the canvas, the page stays as wide as the window,
  // and a tap takes it away.
  const long = await Page.open(browser, base, '#picture=' + encodeURIComponent('0,0,' + '9'.repeat(240)));
  const box = await long.page.evaluate(() => {
    const c = document.getElementById('console').getBoundingClientRect();
    const s = document.getElementById('screen').getBoundingClientRect();
    return {inside: c.left >= s.left && c.right <= s.right, text: orvaneTest.consoleText(),
            wide: document.documentElement.scrollWidth, view: innerWidth};
  });
  check(box.text.startsWith('Not a picture: ') && box.inside && box.wide <= box.view,
        'link: the line of a long bad text wraps within the canvas', JSON.stringify(box));
  await long.page.click('#screen');
  await long.waitIdle();
  check(await long.hook('consoleText') === '', 'link: a tap on the screen takes the line away');
  await long.close();

  // Dropped files: a half-finished image file resumes as `orvane FILE`, an Orvane PNG shows its
  // picture.
  const saved = native(a, '<after 700>msmpart.orv<ret><sp>', ['--picture', LINKS[2].text]);
  const orv = fs.readFileSync(path.join(saved, 'part.orv'));
  const dropped = await Page.open(browser, base);
  await dropFile(dropped, 'PART.ORV', orv);
  await checkScreen(dropped, native(a, '', [path.join(saved, 'part.orv')]),
                    'drop: an image file opens and resumes as orvane FILE');
  // Another file of the same name opens too, and the first stays as it was.
  const other = native(a, '<after 900>msmpart.orv<ret><sp>', ['--picture', LINKS[0].text]);
  await dropFile(dropped, 'PART.ORV', fs.readFileSync(path.join(other, 'part.orv')));
  await checkScreen(dropped, native(a, '', [path.join(other, 'part.orv')]),
                    'drop: a second file of that name opens');
  const kept = await dropped.hook('readDriveFile', 'PART.ORV');
  check(sameBytes(kept, orv) === '' && (await dropped.hook('driveFiles')).includes('DROPPED1.ORV'),
        'drop: it is kept under another name, the first file is not replaced');
  await dropped.close();
  const shot = native(a, '', ['--picture', LINKS[3].text]);
  const png = await Page.open(browser, base);
  await dropFile(png, 'shot.png', fs.readFileSync(path.join(shot, 'screen.png')));
  await checkScreen(png, shot, 'drop: an Orvane PNG opens with its picture');
  await png.close();
}

// --- Tabs of one profile, storage that fails, the page's keyboard path ------------------------

const JULIA_SETUP = 'a<right><ret>';

// The file `name` of drive C after the native program typed `keys`.
function nativeFile(a, keys, name, setup) {
  return fs.readFileSync(path.join(driveC(native(a, keys, [], setup)), name));
}

// A file of drive C as the site's storage holds it (not a tab's copy), or null.
async function stored(page, name) {
  const bytes = await page.hook('readDriveFile', name);
  return bytes ? Buffer.from(bytes) : null;
}

async function checkStored(page, name, expected, what) {
  const got = await stored(page, name);
  check(got !== null && sameBytes(got, expected) === '', what, got === null ? 'not stored' : sameBytes(got, expected));
}

async function uploadAndWait(page, file) {
  await page.page.$eval('#upload-message', e => { e.textContent = ''; });
  const input = await page.page.$('#upload');
  await input.uploadFile(file);
  await page.page.waitForFunction(() => document.getElementById('upload-message').textContent !== '',
                                  {timeout: PATIENCE_MS});
  return page.page.$eval('#upload-message', e => e.textContent);
}

// Saves the picture of `page` (reached natively by `setup`) as `name`, answering an overwrite
// question with `answer`. Two tabs that save at the same moment need the one spill file: the
// second meets the lock of the first and answers "FileOpenError!" as a second copy of the native
// program does; the user types the save again then, and so does this.
async function saveInTab(a, page, setup, name, collisions, answer = '', plant = () => {}) {
  const keys = 'msmc:\\' + name + '<ret>' + answer;
  for (let attempt = 0; attempt < 20; ++attempt) {
    await page.type(keys);
    const screen = await page.canvasIndices();
    const busy = readIndexedPng(path.join(native(a, setup + keys, ['--fail-open', '1'], plant), 'screen.png')).pixels;
    const met = screen.every((v, i) => v === busy[i]);
    await page.type('<sp>');
    if (!met) return;
    collisions.push(name);
  }
}

async function tabs(a, browser, base, work) {
  const context = await browser.createBrowserContext();
  const one = await Page.openIn(context, base);
  const two = await Page.openIn(context, base);
  const three = await Page.openIn(context, base);
  const dir = path.join(work, 'tabs');
  fs.mkdirSync(dir, {recursive: true});
  const plain = nativeFile(a, 'msmc:\\x.orv<ret><sp>', 'x.orv');
  const julia = nativeFile(a, JULIA_SETUP + 'msmc:\\x.orv<ret><sp>', 'x.orv');
  fs.writeFileSync(path.join(dir, 'UP.ORV'), julia);

  // At overlapping moments: one saves a.orv, two a Julia picture as b.orv, three uploads UP.ORV.
  await two.type(JULIA_SETUP);
  const collisions = [];
  await Promise.all([
    saveInTab(a, one, '', 'a.orv', collisions),
    saveInTab(a, two, JULIA_SETUP, 'b.orv', collisions),
    uploadAndWait(three, path.join(dir, 'UP.ORV')),
  ]);
  // The list of the tab that stored none of them shows them without a reload.
  const lists = async () => JSON.stringify(await one.hook('downloadList'));
  await one.page.waitForFunction(async () => {
    const list = await orvaneTest.downloadList();
    return ['C:\\a.orv', 'C:\\b.orv', 'C:\\UP.ORV'].every(n => list.includes(n));
  }, {timeout: PATIENCE_MS}).catch(() => {});
  check(/C:\\\\UP\.ORV.*C:\\\\a\.orv.*C:\\\\b\.orv/.test(await lists()),
        'tabs: a tab\'s download list shows what the other tabs stored, without a reload', await lists());

  // Three never saw b.orv in its program: its save under that name asks first, as natively.
  await three.type('msmc:\\b.orv<ret>');
  await checkScreen(three, native(a, 'msmc:\\b.orv<ret>', [], d => {
    fs.mkdirSync(driveC(d), {recursive: true});
    fs.writeFileSync(path.join(driveC(d), 'b.orv'), julia);
  }), 'tabs: a save over a file another tab stored asks "File Exist... OverWrite?" first');
  // Meanwhile two overwrites the upload with its Julia picture and one saves c.orv; an earlier
  // page's spill file left in the storage goes at the next park, as natively.
  await one.page.evaluate(() => OrvaneStorage.write('/data/orvane/drive_c/IT_TMP.TMP',
                                                    new Uint8Array([1, 2, 3]), 0o100644));
  await Promise.all([
    three.type('y<sp>'),
    saveInTab(a, two, JULIA_SETUP, 'up.orv', collisions, 'y', d => {
      fs.mkdirSync(driveC(d), {recursive: true});
      fs.writeFileSync(path.join(driveC(d), 'UP.ORV'), julia);
    }),
    saveInTab(a, one, '', 'c.orv', collisions),
  ]);
  console.log(`     (saves that met another tab's spill file and were typed again: ${collisions.join(', ') || 'none'})`);

  const fresh = await Page.openIn(context, base);
  const names = JSON.stringify(await fresh.hook('driveFiles'));
  check(names === JSON.stringify(['UP.ORV', 'a.orv', 'b.orv', 'c.orv']),
        'tabs: a fresh tab finds every file saved and uploaded in three tabs, and no spill file', names);
  await checkStored(fresh, 'a.orv', plain, 'tabs: a.orv holds the picture of the tab that saved it');
  await checkStored(fresh, 'b.orv', plain, 'tabs: b.orv holds the picture of the tab that overwrote it');
  await checkStored(fresh, 'UP.ORV', julia, 'tabs: the upload overwritten by a save holds that save');
  await checkStored(fresh, 'c.orv', plain, 'tabs: c.orv, saved meanwhile, is there');
  // A picture another tab stored loads in a tab that was open before it was stored.
  await one.type('mlmc:\\b.orv<ret><sp>');
  await checkIter(one, native(a, 'mlmc:\\b.orv<ret><sp>', [], d => {
    fs.mkdirSync(driveC(d), {recursive: true});
    fs.writeFileSync(path.join(driveC(d), 'b.orv'), plain);
  }), 'tabs: a tab loads the file another tab stored after it opened');

  // An upload over a stored file of the same name (in any case) asks first.
  fs.writeFileSync(path.join(dir, 'up.orv'), plain);
  let asked = '';
  fresh.page.once('dialog', d => { asked = d.message(); d.dismiss(); });
  const kept = await uploadAndWait(fresh, path.join(dir, 'up.orv'));
  check(/UP\.ORV/.test(asked) && /kept/.test(kept), 'tabs: an upload over a stored file asks first; No keeps it',
        `${asked} / ${kept}`);
  await checkStored(fresh, 'UP.ORV', julia, 'tabs: the file kept is unchanged');
  fresh.page.once('dialog', d => d.accept());
  const replaced = await uploadAndWait(fresh, path.join(dir, 'up.orv'));
  check(/Stored as C:\\UP\.ORV/.test(replaced), 'tabs: Yes replaces it', replaced);
  await checkStored(fresh, 'UP.ORV', plain, 'tabs: the replaced file holds the upload');

  // Any drive: an upload to D, loaded there, and a file saved in E offered for download.
  await fresh.page.select('#upload-drive', 'd');
  const toD = await uploadAndWait(fresh, path.join(dir, 'UP.ORV'));
  check(/Stored as D:\\UP\.ORV/.test(toD), 'tabs: an upload goes to the drive chosen', toD);
  await fresh.type('mlmd:\\up.orv<ret><sp>');
  await checkIter(fresh, native(a, 'mlmd:\\up.orv<ret><sp>', [], d => {
    fs.mkdirSync(path.join(d, 'orvane', 'drive_d'), {recursive: true});
    fs.writeFileSync(path.join(d, 'orvane', 'drive_d', 'UP.ORV'), julia);
  }), 'tabs: the upload to drive D loads from there');
  await fresh.type('msme:\\e.orv<ret><sp>');
  await one.page.waitForFunction(async () => (await orvaneTest.downloadList()).includes('E:\\e.orv'),
                                 {timeout: PATIENCE_MS}).catch(() => {});
  const everyDrive = await one.hook('downloadList');
  check(everyDrive.includes('D:\\UP.ORV') && everyDrive.includes('E:\\e.orv'),
        'tabs: the download list offers the files of every drive', JSON.stringify(everyDrive));

  // The snapshot is one tab's at a time: while one waits after its escape, another's is refused
  // with the native text, and goes once the first is back.
  await one.type('mdd');
  await two.type('mdd');
  const busy = await two.hook('consoleText');
  check(busy === 'DOS COMMAND Could Not Be Started: another Orvane is using c:\\tmp.orv\n\n Press Any Key To Resume !! ',
        'tabs: a shell escape while another tab holds the snapshot is refused as natively', JSON.stringify(busy));
  await two.type('<sp>');
  await one.type('<sp>');
  await two.type('mdd');
  const free = await two.hook('consoleText');
  check(/no command shell in a web browser/.test(free), 'tabs: once the other tab is back, the escape goes',
        JSON.stringify(free));
  await two.type('<sp>');
  for (const page of [one, two, three, fresh]) await page.close();
  await context.close();
}

// The page's own quota for the storage (every Chromium honours it: the browser's quota cannot
// be set alike in all of them), checked to hold: a probe of one byte more than the room left
// is refused as over the quota, and is gone again.
async function setQuota(page, room, closes = false) {
  const used = await page.hook('storedBytes');
  await page.hook('storageQuota', used + room, closes);
  const probe = await page.page.evaluate(async size => {
    const r = await OrvaneStorage.write('/data/orvane/quota-probe', new Uint8Array(size), 0o100644);
    if (r.ok) await OrvaneStorage.remove('/data/orvane/quota-probe');
    return r.ok ? 'stored' : r.error;
  }, room + 1);
  check(/^QuotaExceededError/.test(probe), `storage: the quota of ${room} bytes more holds`, probe);
  // The probe's refusal may have closed the connection, as a refusal does then: it is opened
  // again before anything else is asked of it.
}

async function storageFaults(a, browser, base, work) {
  // An older file, then a PIXS 650 picture saved over it while the storage fails part-way:
  // " Write Error!" as on a full disk, the older file as it was, and the program goes on.
  const OLD = 'msmc:\\old.orv<ret><sp>';
  const OVER = 'msmc:\\old.orv<ret>y';
  const oldBytes = nativeFile(a, OLD, 'old.orv');
  const rowsBefore = fs.readFileSync(path.join(native(a, ''), 'iter.bin')).length;
  // Natively the disk fills during the new file: after the first save (its rows parked, its
  // file), the new rows parked and 20000 bytes of the new file.
  const fullAt = rowsBefore + oldBytes.length + 650 * 650 + 20000;
  const failed = native(a, OLD + BIG + OVER, ['--disk-full-after', String(fullAt)]);
  const afterwards = nativeFile(a, BIG + 'msmc:\\new.orv<ret><sp>', 'new.orv');
  for (const mode of ['abort', 'stall', 'quota']) {
    const page = await Page.open(browser, base);
    await page.type(OLD + BIG);
    // Room for the older file only: the new one is four times its size.
    if (mode === 'quota') await setQuota(page, 20000);
    else await page.hook('storageFault', mode);
    const late = (await page.hook('storageCounts')).lateAnswers;
    const began = await page.page.evaluate(() => performance.now());
    await page.type(OVER);  // waits until the program answers
    const took = await page.page.evaluate(t => performance.now() - t, began);
    await checkScreen(page, failed, `storage (${mode}): a save that fails part-way answers " Write Error!"`);
    await checkStored(page, 'old.orv', oldBytes, `storage (${mode}): the older file stays as it was`);
    if (mode === 'stall') {
      // Its steps share one bound: the first waits it out, the ones after it fail at once.
      const waited = (await page.hook('storageCounts')).lateAnswers - late;
      check(waited === 1, 'storage (stall): the whole save waits out one bound, not one per step',
            `${waited} steps waited out the bound`);
      console.log(`     (the stalled save answered after ${Math.round(took)} ms)`);
    }
    if (mode === 'quota') {
      // The disk stays full: the next save answers as well, and the older file still loads.
      await page.type('<sp>' + OVER);
      await checkScreen(page, failed, 'storage (quota): the next save answers " Write Error!" too');
      await page.type('<sp>mlmc:\\old.orv<ret><sp>');
      await checkIter(page, native(a, OLD + 'mlmc:\\old.orv<ret><sp>'), 'storage (quota): the older file loads');
    } else {
      await page.hook('storageFault', null);
      await page.type('<sp>msmc:\\new.orv<ret><sp>');
      await checkStored(page, 'new.orv', afterwards, `storage (${mode}): the program goes on and saves again`);
    }
    await page.close();
  }

  // A full disk after which the browser closes the connection (Chromium does, now and then):
  // it is opened again each time, the list of files stays, a save after room is made again is
  // stored, with nothing said on the page, as nothing stopped working.
  {
    const ROUNDS = 6;
    const page = await Page.open(browser, base);
    await page.type(OLD + BIG);
    const opened = (await page.hook('storageCounts')).openings;
    await setQuota(page, 20000, true);
    for (let round = 1; round <= ROUNDS; ++round) {
      await page.type(OVER);
      await checkScreen(page, failed, `storage (connection closed, round ${round}): the save answers " Write Error!"`);
      await page.type('<sp>');
      const list = await page.hook('downloadList');
      check(JSON.stringify(list) === JSON.stringify(['C:\\old.orv']),
            `storage (connection closed, round ${round}): the download list still offers the older file`,
            JSON.stringify(list));
    }
    const reopened = (await page.hook('storageCounts')).openings - opened;
    check(reopened >= ROUNDS, 'storage (connection closed): the connection was closed and opened again each time',
          `${reopened} openings`);
    await page.type('mlmc:\\old.orv<ret><sp>');
    await checkIter(page, native(a, OLD + 'mlmc:\\old.orv<ret><sp>'),
                    'storage (connection closed): the older file loads');
    await page.hook('storageQuota', null);
    await page.type(BIG + 'msmc:\\new.orv<ret><sp>');
    await checkStored(page, 'new.orv', afterwards, 'storage (connection closed): a save with room again is stored');
    check(await page.hook('noticeText') === '', 'storage (connection closed): the page says nothing is wrong',
          await page.hook('noticeText'));
    await page.close();
  }

  // A connection the browser closed that cannot be opened again (a newer page took the
  // database meanwhile): the page says so, and a save answers the write error.
  {
    const context = await browser.createBrowserContext();
    const page = await Page.openIn(context, base);
    await page.page.evaluate(() => {
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function () {
        throw new DOMException('the test refuses a new connection', 'UnknownError');
      };
      window.orvaneRestoreOpen = () => { IDBFactory.prototype.open = open; };
      OrvaneStorage.closeAsBrowser();
    });
    await page.page.waitForFunction(() => /could not be opened again/.test(orvaneTest.noticeText()),
                                    {timeout: PATIENCE_MS}).catch(() => {});
    const said = await page.hook('noticeText');
    check(/closed the storage and it could not be opened again/.test(said) && /Write Error/.test(said),
          'storage: a connection that cannot be opened again is named on the page', said);
    await page.type('msmc:\\pic.orv<ret>');
    await checkScreen(page, native(a, 'msmc:\\pic.orv<ret>', ['--disk-full-after', '20000']),
                      'storage: then a save answers the write error');
    // Once it can be opened again, the next save is stored.
    await page.page.evaluate(() => orvaneRestoreOpen());
    await page.type('<sp>msmc:\\pic.orv<ret><sp>');
    await checkStored(page, 'pic.orv', nativeFile(a, 'msmc:\\pic.orv<ret><sp>', 'pic.orv'),
                      'storage: once the storage opens again, a save is stored');
    check(await page.hook('noticeText') === '', 'storage: ... and the page no longer says it cannot keep files',
          await page.hook('noticeText'));
    await page.close();
    await context.close();
  }

  // A failed save leaves nothing under its name: not in the list, not for a load.
  const refused = await Page.open(browser, base);
  await refused.hook('refuseStorage');
  await refused.type('msmc:\\gone.orv<ret><sp>');
  const list = await refused.hook('downloadList');
  check(!(await refused.hook('driveFiles')).includes('gone.orv') && !list.some(n => /gone/.test(n)),
        'storage: a refused save is neither stored nor offered for download', JSON.stringify(list));
  await refused.type('mlmc:\\gone.orv<ret>');
  await checkScreen(refused, native(a, 'mlmc:\\gone.orv<ret>'),
                    'storage: a refused save cannot be loaded in its tab either');
  await refused.close();

  // An upload beyond the quota answers that it was refused; a save after it still answers.
  const big = await Page.open(browser, base);
  await setQuota(big, 2 << 20);
  const file = path.join(work, 'big.orv');
  fs.writeFileSync(file, Buffer.alloc(8 << 20, 7));
  const said = await uploadAndWait(big, file);
  check(/Not stored: the browser storage refused the file \(QuotaExceededError/.test(said) &&
        !(await big.hook('driveFiles')).includes('big.orv'),
        'storage: an upload beyond the quota is refused', said);
  await big.type('msmc:\\small.orv<ret><sp>');
  await checkStored(big, 'small.orv', nativeFile(a, 'msmc:\\small.orv<ret><sp>', 'small.orv'),
                    'storage: a save after the refused upload is stored');
  await big.close();

  // Storage that cannot be opened at all: the drives are a folder the program may not write,
  // and it answers as natively for one ("FileOpenError!", the reason on the developer console);
  // the page says so in one line. Here a newer version of the database, and site data blocked
  // (as Chromium refuses then: the database and the locks).
  const BLOCKERS = [
    {what: 'a newer database', prepare: async context => {
      const blocker = await context.newPage();
      await blocker.goto(base + '/orvane-page.css');
      await blocker.evaluate(() => new Promise(resolve => {
        const r = indexedDB.open('/data/orvane', 1000);
        r.onsuccess = () => { r.result.close(); resolve(); };
      }));
      await blocker.close();
    }, page: async () => {}},
    {what: 'site data blocked', prepare: async () => {}, page: p => p.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = function () {
        throw new DOMException('The user denied permission to access the database.', 'UnknownError');
      };
      LockManager.prototype.request = function () {
        return Promise.reject(new DOMException('The request was denied.', 'SecurityError'));
      };
    })},
  ];
  const openFailed = native(a, 'msmc:\\pic.orv<ret>', ['--fail-open', '1']);
  const exportFailed = native(a, 'msmc:\\pic.orv<ret><sp>msbnPIC.EPS<ret>', ['--fail-open', '1,2']);
  for (const c of BLOCKERS) {
    const context = await browser.createBrowserContext();
    await c.prepare(context);
    const blocked = await Page.openIn(context, base, '', c.page);
    const warnings = [];
    blocked.page.on('console', m => { if (/^warn/.test(m.type())) warnings.push(m.text()); });
    const line = await blocked.hook('noticeText');
    check(/cannot be opened/.test(line) && /saving answers FileOpenError/.test(line),
          `storage (${c.what}): the page says the storage cannot be opened and what a save answers`, line);
    await blocked.type('msmc:\\pic.orv<ret>');
    await checkScreen(blocked, openFailed, `storage (${c.what}): a save answers "FileOpenError!"`);
    await waitUntil(() => warnings.some(w => /^orvane: cannot create c:\\IT_TMP\.TMP: /.test(w)));
    check(warnings.some(w => /^orvane: cannot create c:\\IT_TMP\.TMP: /.test(w)),
          `storage (${c.what}): the reason is on the developer console`, JSON.stringify(warnings));
    await blocked.type('<sp>msbnPIC.EPS<ret>');
    await checkScreen(blocked, exportFailed, `storage (${c.what}): an export answers "FileOpenError!"`);
    await blocked.close();
    await context.close();
  }

  // The page opened as a file says why it cannot start.
  const local = await browser.newPage();
  await local.goto('file://' + path.resolve(a.page, 'index.html'));
  await local.waitForFunction(() => !document.getElementById('notice').hidden, {timeout: PATIENCE_MS}).catch(() => {});
  const why = await local.$eval('#notice', e => (e.hidden ? '' : e.textContent));
  check(/file:\/\//.test(why), 'storage: a file:// page says why Orvane cannot start', why);
  await local.close();
}

async function keyboard(a, browser, base, work) {
  const page = await Page.open(browser, base);
  const p = page.page;
  const focused = () => p.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  const ring = () => p.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  check(await focused() === 'screen', 'keyboard: the canvas has the focus from the start', await focused());
  // Tab walks the page's controls, keys there are the controls', Shift+Tab comes back.
  const path1 = [];
  for (let i = 0; i < 5; ++i) {
    await p.keyboard.press('Tab');
    path1.push(await focused() + ':' + await ring());
  }
  check(path1.join(' ') === 'keypad-toggle:solid upload-drive:solid upload:solid download-name:solid download:solid',
        'keyboard: Tab moves the focus through the controls, each with a visible ring', path1.join(' '));
  // A key typed at a control is the control's, not the program's (the screens below tell).
  await p.keyboard.press('h');
  for (let i = 0; i < 5; ++i) await p.keyboard.down('Shift'), await p.keyboard.press('Tab'), await p.keyboard.up('Shift');
  check(await focused() === 'screen' && await ring() === 'solid',
        'keyboard: Shift+Tab brings the focus back to the canvas, with its ring', await focused());
  await page.type('msmc:\\k.orv<ret><sp>');
  // The list of files to download learns of the save from the storage, a moment after it.
  await p.waitForFunction(async () => (await orvaneTest.downloadList()).includes('C:\\k.orv'),
                          {timeout: PATIENCE_MS});
  for (let i = 0; i < 5; ++i) await p.keyboard.press('Tab');
  const downloads = path.join(work, 'keyboard-downloads');
  fs.mkdirSync(downloads, {recursive: true});
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: downloads, browserContextId: page.context.id});
  await p.keyboard.press('Enter');
  const target = path.join(downloads, 'k.orv');
  await waitUntil(() => fs.existsSync(target));
  await page.waitIdle();
  const saved = nativeFile(a, 'msmc:\\k.orv<ret><sp>', 'k.orv');
  check(fs.existsSync(target) && sameBytes(fs.readFileSync(target), saved) === '',
        'keyboard: Enter on the Download button downloads the file');
  await checkScreen(page, native(a, 'msmc:\\k.orv<ret><sp>'), 'keyboard: ... and does not reach the program');
  await p.focus('#screen');

  // Browser keys the program has no meaning for are left to the browser; a character typed with
  // Alt alone is the program's.
  await p.evaluate(() => {
    window.seenKeys = [];
    window.addEventListener('keydown', e => {
      seenKeys.push(e.key + ':' + e.defaultPrevented);
      e.preventDefault();  // the test's page is not to reload or switch tabs
    });
  });
  const chords = [['Control', 'F5'], ['Shift', 'F5'], ['Control', 'Tab'], ['Control', 'PageDown'],
                  ['Control', 'Enter'], ['Control', 'Backspace'], ['Alt', 'ArrowLeft'],
                  ['Alt', 'ArrowRight'], [null, 'F6'], [null, 'F7'], [null, 'F10']];
  for (const [modifier, key] of chords) {
    if (modifier) await p.keyboard.down(modifier);
    await p.keyboard.press(key);
    if (modifier) await p.keyboard.up(modifier);
  }
  await page.waitIdle();
  const seen = await p.evaluate(() => seenKeys.filter(k => !/^(Control|Shift|Alt):/.test(k)).join(' '));
  check(seen === 'F5:false F5:false Tab:false PageDown:false Enter:false Backspace:false ' +
                 'ArrowLeft:false ArrowRight:false F6:false F7:false F10:false',
        'keys: the browser\'s shortcuts are left to it', seen);
  await checkScreen(page, native(a, 'msmc:\\k.orv<ret><sp>'), 'keys: ... and the program saw none of them');
  await page.type('msmc:');
  const input = await p.createCDPSession();
  for (const type of ['keyDown', 'keyUp']) {
    await input.send('Input.dispatchKeyEvent', {type, modifiers: 1, key: '\\', code: 'Digit7',
                                                windowsVirtualKeyCode: 55, text: type === 'keyDown' ? '\\' : ''});
  }
  await page.waitIdle();
  await page.type('alt.orv<ret><sp>');
  await checkStored(page, 'alt.orv', nativeFile(a, 'msmc:\\alt.orv<ret><sp>', 'alt.orv'),
                    'keys: a backslash typed with Alt reaches the program');
  await page.close();

  // A key of the pad that has the keyboard's focus types its key at Enter or Space, once.
  const pad = await Page.open(browser, base, '&keypad=1');
  await pad.page.keyboard.press('Tab');
  const first = await pad.page.evaluate(() => document.activeElement.dataset.key || document.activeElement.id);
  check(await pad.page.evaluate(() => !!document.activeElement.closest('#keypad')),
        'keyboard: Tab from the canvas reaches the key pad', first);
  for (const [key, press] of [['a', 'Enter'], ['<down>', ' ']]) {
    await (await padButton(pad, key)).focus();
    await pad.page.keyboard.press(press);
    await pad.waitIdle();
  }
  await checkScreen(pad, native(a, 'a<down>'), 'keyboard: Enter and Space on a focused pad key type its key');
  await pad.close();

  // The shell escape's message stands over the canvas, once, until the key that resumes.
  const shell = await Page.open(browser, base);
  const over = () => shell.page.evaluate(() => {
    const c = document.getElementById('console'), s = document.getElementById('screen');
    const a = c.getBoundingClientRect(), b = s.getBoundingClientRect();
    const shown = getComputedStyle(c).display !== 'none';
    return shown && a.top >= b.top && a.bottom <= b.bottom && a.left >= b.left && a.right <= b.right;
  });
  // A failed open's reason is for the developer console: nothing of it stands over the picture,
  // now or with a later message.
  const warnings = [];
  shell.page.on('console', m => { if (/^warn/.test(m.type())) warnings.push(m.text()); });
  await shell.type(FAILED_SAVE);
  await waitUntil(() => warnings.includes(FAILED_SAVE_WHY));
  check(await shell.hook('consoleText') === '' && !(await over()) && warnings.includes(FAILED_SAVE_WHY),
        'files: a failed open says why on the developer console, not over the canvas',
        JSON.stringify([await shell.hook('consoleText'), warnings]));
  await shell.type('<sp>');
  for (const round of ['first', 'second']) {
    await shell.type('mdd');
    const text = await shell.hook('consoleText');
    check(text === NO_SHELL && await over(), `shell: the message stands once over the canvas, ${round} escape`,
          JSON.stringify(text));
    await shell.type('<sp>');
    check(await shell.hook('consoleText') === '' && !(await over()), `shell: the key takes it away, ${round} escape`);
  }
  await checkScreen(shell, native(a, FAILED_SAVE + '<sp>mdd<sp>mdd<sp>'), 'shell: the picture is back after two escapes');
  const files = JSON.stringify(await shell.hook('driveFiles'));
  check(files === JSON.stringify(['tmp.orv']), 'shell: the snapshot stays stored, the spill file does not', files);
  await shell.close();
}

// --- Any screen, touch, and the page as an app ---------------------------------------------------

// The pixels of a truecolour PNG (8 bits per channel, RGB or RGBA, no interlace) as Chromium's
// screenshots are: {width, height, channels, data}.
function readRgbPng(data) {
  const {width, height, depth, colour, channels, rows} = readPngRows(data);
  if (depth !== 8 || (colour !== 2 && colour !== 6)) throw new Error('not an 8-bit RGB or RGBA PNG');
  const out = new Uint8Array(width * channels * height);
  rows.forEach((row, y) => out.set(row, y * width * channels));
  return {width, height, channels, data: out};
}

// Where the canvas is, in CSS pixels of the viewport, and how the page fitted it.
function canvasPlace(page) {
  return page.page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return {left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width,
            viewWidth: document.documentElement.clientWidth, viewHeight: innerHeight,
            scale: orvaneFit.last.scale};
  });
}

function inView(r) {
  const slack = 1e-3;
  return r.left >= -slack && r.top >= -slack && r.right <= r.viewWidth + slack &&
         r.bottom <= r.viewHeight + slack;
}

const VIEWPORTS = [[360, 640], [500, 400], [1000, 700]];
// Also 1.1, the ratio of a browser zoomed to 110 %.
const RATIOS = [1, 1.1, 1.25, 1.5, 2, 3];

// The whole canvas in view in any window, at whole scales sharp: every screen pixel a uniform
// square of device pixels in its colour; smaller windows get the screen scaled to their width.
async function fitGroup(a, browser, base) {
  const page = await Page.open(browser, base, '&keypad=0');
  const shown = await page.canvasIndices();
  // Each step changes the window's size too: Chromium's emulation of another devicePixelRatio
  // alone reaches neither the resolution query nor the resize observers of the page.
  for (const dpr of RATIOS) {
    for (const [width, height] of VIEWPORTS) {
      const what = `fit: ${width} x ${height} CSS pixels at ${dpr} device pixels each`;
      await page.page.setViewport({width, height, deviceScaleFactor: dpr});
      // The fit that follows the change (a resize, or only a change of resolution).
      await page.page.waitForFunction((w, h, d) => {
        const f = window.orvaneFit.last;
        return f && Math.abs(f.dpr - d) < 1e-6 && f.height === h && innerWidth === w;
      }, {timeout: PATIENCE_MS, polling: 20}, width, height, dpr);
      const r = await canvasPlace(page);
      check(inView(r), `${what}: the whole canvas is in view`, JSON.stringify(r));
      const roomy = width >= 656 && height >= 496;
      if (!roomy) {
        const fits = Math.abs(r.width - Math.min(r.viewWidth, r.viewHeight * 4 / 3)) < 0.5;
        check(r.scale === 0 && fits, `${what}: the screen is scaled down to the window`,
              JSON.stringify(r));
        continue;
      }
      const k = r.scale;
      const larger = 640 * (k + 1) > (r.viewWidth - 16) * dpr || 480 * (k + 1) > (r.viewHeight - 16) * dpr;
      check(k >= 1 && Math.abs(r.width * dpr - 640 * k) < 0.01 && larger,
            `${what}: the largest whole number of device pixels per screen pixel`, JSON.stringify(r));
      // Puppeteer's screenshot is taken at the device pixels of the emulated display.
      const shot = readRgbPng(Buffer.from(await page.page.screenshot({type: 'png'})));
      const x0 = Math.round(r.left * dpr), y0 = Math.round(r.top * dpr);
      let bad = 0, firstBad = '';
      for (let y = 0; y < 480 && bad < 10; ++y) {
        for (let x = 0; x < 640; ++x) {
          const rgb = VGA[shown[y * 640 + x]];
          const want = [rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255];
          let uniform = true;
          for (let dy = 0; dy < k && uniform; ++dy) {
            for (let dx = 0; dx < k; ++dx) {
              const at = ((y0 + y * k + dy) * shot.width + x0 + x * k + dx) * shot.channels;
              if (shot.data[at] !== want[0] || shot.data[at + 1] !== want[1] || shot.data[at + 2] !== want[2]) {
                uniform = false;
                break;
              }
            }
          }
          if (!uniform && bad++ === 0) firstBad = `${x},${y}`;
        }
      }
      check(shot.width === Math.round(width * dpr) && bad === 0 &&
            Math.abs(await page.page.evaluate(() => devicePixelRatio) - dpr) < 1e-6,
            `${what}: every screen pixel is a square of ${k} x ${k} device pixels in its colour`,
            `${shot.width} x ${shot.height} screenshot; ${bad} pixels not, the first at ${firstBad}`);
    }
  }
  await page.close();
}

// Every key the program uses, as the key pad names them.
const PAD_KEYS = ['<up>', '<down>', '<left>', '<right>', '<ret>', '<esc>', '<sp>', '<bs>', '<tab>',
                  '<home>', '<end>', '<pgup>', '<pgdn>', '<ins>', '<del>',
                  ...Array.from({length: 10}, (_, i) => `<f${i + 1}>`), '<f12>',
                  ...'abcdefghijklmnopqrstuvwxyz0123456789:\\.'];

// A key script as the names of the pad's keys.
function padKeys(script) {
  const keys = [];
  for (let i = 0; i < script.length; ++i) {
    const end = script[i] === '<' ? script.indexOf('>', i) : i;
    keys.push(script.slice(i, end + 1));
    i = end;
  }
  return keys;
}

async function padButton(page, name) {
  const handle = await page.page.evaluateHandle(
      n => [...document.querySelectorAll('#keypad button')].find(b => b.dataset.key === n), name);
  const element = handle.asElement();
  if (!element) throw new Error(`no key ${name} on the pad`);
  return element;
}

// Whether the element is laid out (not on a page of the pad that is not shown).
const laidOut = element => element.evaluate(e => e.getClientRects().length > 0);

// Taps the pad's keys of a key script, turning to the page that holds each, as a user does.
async function tapKeys(page, script) {
  for (const name of padKeys(script)) {
    const button = await padButton(page, name);
    if (!(await laidOut(button))) {
      for (const id of ['#keypad-more', '#keypad-back']) {
        const turn = await page.page.$(id);
        if (await laidOut(turn)) {
          await turn.tap();
          break;
        }
      }
    }
    await button.tap();
    await page.waitIdle();
  }
}

// The keys used most, which a phone shows together with the whole screen as the page opens.
const MAIN_PAD_KEYS = ['<ret>', '<sp>', '<esc>', '<up>', '<down>', '<left>', '<right>', 'a', 'm', 'h', 'q'];

// Where the canvas and the pad's keys are, in CSS pixels of the viewport (null for a key not
// laid out).
function padPlaces(page) {
  return page.page.evaluate(() => {
    const view = {w: document.documentElement.clientWidth, h: innerHeight};
    const inView = e => {
      if (!e || e.getClientRects().length === 0) return null;
      const b = e.getBoundingClientRect();
      return b.left >= -1e-3 && b.top >= -1e-3 && b.right <= view.w + 1e-3 && b.bottom <= view.h + 1e-3;
    };
    const keys = {};
    for (const b of document.querySelectorAll('#keypad button[data-key]')) keys[b.dataset.key] = inView(b);
    return {canvas: inView(document.getElementById('screen')), keys, layout: orvaneFit.last.layout,
            wide: document.documentElement.scrollWidth > innerWidth};
  });
}

// Phones on their side and upright, a tablet and a desktop with the pad asked for: as the page
// opens, the whole screen and the keys used most are in view together; the other keys are one
// tap away, with the whole screen still in view.
const PAD_VIEWS = [
  {what: 'a phone on its side, 640 x 360', view: {width: 640, height: 360, isMobile: true, hasTouch: true, deviceScaleFactor: 2}},
  {what: 'a phone upright, 360 x 640', view: {width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2}},
  {what: 'a tablet, Galaxy Tab S4 landscape', device: 'Galaxy Tab S4 landscape'},
  {what: 'a desktop, 1280 x 800', view: {width: 1280, height: 800}, query: '&keypad=1'},
];

async function padViews(a, browser, base) {
  for (const c of PAD_VIEWS) {
    const what = `touch: ${c.what}`;
    const page = await Page.open(browser, base, c.query || '',
                                 p => (c.device ? p.emulate(devices[c.device]) : p.setViewport(c.view)));
    const opened = await padPlaces(page);
    const hidden = MAIN_PAD_KEYS.filter(k => opened.keys[k] !== true);
    check(opened.canvas === true && hidden.length === 0 && !opened.wide,
          `${what}: the whole screen and the keys used most are in view as the page opens (${opened.layout})`,
          JSON.stringify({canvas: opened.canvas, hidden, wide: opened.wide}));
    const rest = Object.keys(opened.keys).filter(k => opened.keys[k] !== true);
    if (rest.length) {
      await page.page.tap('#keypad-more');
      await page.page.waitForFunction(() => orvaneFit.last && document.getElementById('keypad').dataset.page === 'more',
                                      {timeout: PATIENCE_MS});
      const turned = await padPlaces(page);
      const missing = rest.filter(k => turned.keys[k] !== true);
      check(turned.canvas === true && missing.length === 0,
            `${what}: the other keys are one tap away, the whole screen still in view`,
            JSON.stringify({canvas: turned.canvas, missing}));
      await page.page.tap('#keypad-back');
      const back = await padPlaces(page);
      check(MAIN_PAD_KEYS.every(k => back.keys[k] === true), `${what}: one tap brings the keys used most back`);
    }
    // What the pad types reaches the program on any of them.
    await tapKeys(page, 'mz<right><down><ret>');
    await checkScreen(page, native(a, 'mz<right><down><ret>'), `${what}: the pad's keys zoom as natively`);
    await page.close();
  }
}

const TOUCH_CASES = [
  {device: 'Pixel 5', keys: 'a<down><down><right><down><down><right><ret>'},
  {device: 'iPhone 13', keys: 'mz<right><right><down><left>'},
  {device: 'Galaxy Tab S4 landscape', keys: 'msmc:\\pic.orv<ret><sp>', file: 'pic.orv'},
  {device: 'iPad Pro 11 landscape', keys: 'a' + '<down>'.repeat(9) + 'h'},
];

async function touchGroup(a, browser, base) {
  await padViews(a, browser, base);
  for (const c of TOUCH_CASES) {
    const what = `touch: ${c.device}`;
    const page = await Page.open(browser, base, '', p => p.emulate(devices[c.device]));
    const pad = await page.page.evaluate(() => ({
      shown: orvaneKeypad.shown(),
      keys: [...document.querySelectorAll('#keypad button[data-key]')].map(b => b.dataset.key),
      wide: document.documentElement.scrollWidth > innerWidth,
      small: [...document.querySelectorAll('#keypad button')].filter(b => {
        const r = b.getBoundingClientRect();
        return b.getClientRects().length > 0 && (r.width < 44 || r.height < 44);
      }).map(b => b.dataset.key || b.id),
    }));
    check(pad.shown, `${what}: a finger for a pointer shows the key pad`);
    check(JSON.stringify([...pad.keys].sort()) === JSON.stringify([...PAD_KEYS].sort()) &&
          new Set(pad.keys).size === pad.keys.length,
          `${what}: the pad has every key the program uses, once`, pad.keys.join(' '));
    check(pad.small.length === 0, `${what}: every key is at least 44 CSS pixels square`, pad.small.join(' '));
    check(!pad.wide, `${what}: the page is no wider than the screen`);
    check(inView(await canvasPlace(page)), `${what}: the whole canvas is in view`);
    await tapKeys(page, c.keys);
    const dir = native(a, c.keys);
    await checkScreen(page, dir, `${what}: tapping ${c.keys} shows what the keys show`);
    if (c.file) {
      check(sameBytes(await page.hook('readDriveFile', c.file),
                      fs.readFileSync(path.join(driveC(dir), c.file))) === '',
            `${what}: the file named on the pad is the native one`);
    }
    await page.close();
  }

  // A file name typed on the device's own keyboard, which reports text, not keys.
  const text = await Page.open(browser, base, '', p => p.emulate(devices['Pixel 5']));
  await tapKeys(text, 'msm');
  await text.page.tap('#keypad-device-keyboard');
  for (const c of 'c:\\dev.orv') {
    await text.page.keyboard.sendCharacter(c);
    await text.waitIdle();
  }
  await tapKeys(text, '<ret><sp>');
  const typed = native(a, 'msmc:\\dev.orv<ret><sp>');
  const got = await text.page.evaluate(() => orvaneTest.driveFiles());
  check(got.includes('dev.orv') && sameBytes(await text.hook('readDriveFile', 'dev.orv'),
                                             fs.readFileSync(path.join(driveC(typed), 'dev.orv'))) === '',
        'touch: a file name typed on the device\'s keyboard names the native file', got.join(' '));
  await text.close();

  // A key held down repeats, and a pad that came by itself goes at a real key.
  const page = await Page.open(browser, base, '', p => p.emulate(devices['Pixel 5']));
  await tapKeys(page, 'a' + '<down>'.repeat(8));
  const right = await (await padButton(page, '<right>')).boundingBox();
  const before = await page.page.evaluate(() => orvaneKeypad.sent());
  await page.page.touchscreen.touchStart(right.x + right.width / 2, right.y + right.height / 2);
  await page.page.waitForFunction(n => orvaneKeypad.sent() >= n + 4, {timeout: PATIENCE_MS}, before);
  await page.page.touchscreen.touchEnd();
  await page.waitIdle();
  const held = (await page.page.evaluate(() => orvaneKeypad.sent())) - before;
  await checkScreen(page, native(a, 'a' + '<down>'.repeat(8) + '<right>'.repeat(held)),
                    `touch: a key held down repeats (${held} times)`);
  await page.page.keyboard.press('Shift');
  await page.page.waitForFunction(() => !orvaneKeypad.shown(), {timeout: PATIENCE_MS});
  check(await page.page.$eval('#keypad', e => e.hidden), 'touch: a real key hides the pad');
  await page.page.tap('#keypad-toggle');
  await page.page.keyboard.press('Shift');
  check(await page.page.evaluate(() => orvaneKeypad.shown()),
        'touch: the pad shown again by its switch stays at a real key');
  await page.close();
}

// The manifest, the service worker, a visit without a network, and a new version.
async function appGroup(a, browser, base, work) {
  // A copy of the page, which the test changes into a new version.
  const dir = path.join(work, 'app');
  fs.cpSync(a.page, dir, {recursive: true});
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}`;
  // Not a private context: there the browser offers no installing.
  const tab = await browser.newPage();
  const page = new Page({close: () => tab.close()}, tab, url + '/?test');
  await page.load();
  const cdp = await tab.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  const data = JSON.parse(manifest.data || '{}');
  check(manifest.errors.length === 0 && data.display === 'standalone' && data.name === 'Orvane',
        'app: the manifest is valid', JSON.stringify(manifest.errors));
  for (const icon of data.icons || []) {
    const file = path.join(dir, icon.src);
    const png = fs.existsSync(file) ? readRgbPng(fs.readFileSync(file)) : null;
    check(png && `${png.width}x${png.height}` === icon.sizes, `app: the icon ${icon.src} is ${icon.sizes}`);
  }
  await tab.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: PATIENCE_MS});
  check(true, 'app: the service worker registers and controls the page');
  const installable = await cdp.send('Page.getInstallabilityErrors');
  check(installable.installabilityErrors.length === 0, 'app: the browser may install the page',
        JSON.stringify(installable.installabilityErrors));

  await tab.setOfflineMode(true);
  await page.load();
  await checkScreen(page, native(a, ''), 'app: without a network, a reload starts the program');
  check(await tab.evaluate(() => crossOriginIsolated && orvaneBuild.threaded),
        'app: served by the service worker, the page is isolated and runs the threaded build');
  await tab.setOfflineMode(false);

  const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const version = /const VERSION = '([^']+)'/.exec(sw)[1];
  fs.writeFileSync(path.join(dir, 'sw.js'), sw.replace(version, version + 'x'));
  const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
  fs.writeFileSync(path.join(dir, 'index.html'), html.replace('<title>Orvane</title>', '<title>Orvane 2</title>'));
  await page.load();
  await tab.waitForFunction(v => caches.keys().then(k => k.length === 1 && k[0] === 'orvane-' + v),
                            {timeout: PATIENCE_MS}, version + 'x');
  await tab.setOfflineMode(true);
  await page.load();
  check(await tab.title() === 'Orvane 2', 'app: a new version replaces the kept one on the next visit',
        await tab.title());
  await tab.setOfflineMode(false);
  await page.close();
  server.close();
}

// Served cross-origin isolated, the page runs the threaded build, with the counts of the
// native program, also when a key stops a picture and another resumes it; served without, the
// one-thread build.
async function threadsGroup(a, browser, base) {
  const server = await serve(a.page, ISOLATION);
  const isolated = `http://127.0.0.1:${server.address().port}`;
  const build = page => page.page.evaluate(() => [orvaneBuild.threaded, orvaneBuild.threads,
                                                  document.getElementById('build').textContent]);
  await memoryCase(a, browser, isolated, 'threads: memory');
  const plain = await Page.open(browser, base);
  const [threaded, , said] = await build(plain);
  check(!threaded && /one thread/.test(said), 'threads: without isolation the page runs the one-thread build', said);
  await plain.close();
  for (const c of ITER_CASES) {
    const page = await Page.open(browser, isolated);
    const [threaded, threads, said] = await build(page);
    check(threaded && threads >= 1 && /threaded build/.test(said),
          `threads: isolated, the page runs the threaded build (${threads} threads)`, said);
    await page.type(c.keys);
    await checkIter(page, native(a, c.keys), `threads: counts, ${c.what}`);
    await page.close();
  }
  for (const [what, setup] of [['Mandelbrot', ''], ['Julia', 'a<right><down><right><ret>']]) {
    const page = await Page.open(browser, isolated);
    await page.type(setup);
    const keys = browserKeys(BIG);
    for (const key of keys.slice(0, -1)) await page.page.keyboard.press(key);
    await page.waitIdle();
    await page.startAndStop('h');
    check(!(await page.hook('calcDone')), `threads: ${what} PIXS 650 stopped by a key`);
    await page.type('<sp>');
    await checkIter(page, native(a, setup + BIG), `threads: ${what} PIXS 650, interrupted and resumed`);
    await checkScreen(page, native(a, setup + BIG), `threads: ${what} PIXS 650, its screen`);
    await page.close();
  }
  // What the program's worker hands to the page without waiting for it arrives before the
  // program waits for the next key: the address of what is calculated, a failed open's reason
  // on the developer console, the shell escape's message over the canvas and its going away.
  const handed = await Page.open(browser, isolated);
  const warnings = [];
  handed.page.on('console', m => { if (/^warn/.test(m.type())) warnings.push(m.text()); });
  const ZOOM = 'mz<right><down><ret>';
  await handed.type(ZOOM);
  const held = await addressPicture(handed);
  const expected = printed(a, native(a, ZOOM));
  check(held === expected, 'threads: the address follows a zoom', `${held}, natively ${expected}`);
  await handed.type(FAILED_SAVE);
  await waitUntil(() => warnings.includes(FAILED_SAVE_WHY));
  check(warnings.includes(FAILED_SAVE_WHY), 'threads: a failed open says why on the developer console',
        JSON.stringify(warnings));
  await handed.type('<sp>mdd');
  const text = await handed.hook('consoleText');
  check(text === NO_SHELL,
        'threads: the shell escape\'s message stands over the canvas', JSON.stringify(text));
  await handed.type('<sp>');
  check(await handed.hook('consoleText') === '', 'threads: the key takes the message away');
  await checkScreen(handed, native(a, ZOOM + FAILED_SAVE + '<sp>mdd<sp>'),
                    'threads: the picture is back after the escape');
  await handed.close();

  // The drives from the program's worker: a save is in the browser's storage, and loads after
  // a reload.
  const SAVE = 'a<right><ret>msmc:\\pic.orv<ret><sp>';
  const files = await Page.open(browser, isolated);
  await files.type(SAVE);
  const saved = native(a, SAVE);
  check(sameBytes(await files.hook('readDriveFile', 'pic.orv'),
                  fs.readFileSync(path.join(driveC(saved), 'pic.orv'))) === '',
        'threads: an image file saved is the native one');
  await files.load();
  await files.type('mlmc:\\pic.orv<ret><sp>');
  await checkIter(files, native(a, SAVE + 'mlmc:\\pic.orv<ret><sp>'),
                  'threads: it loads after a reload');
  await files.close();

  // A stalled storage, from the program's worker: the save's steps share one bound too.
  const stalled = await Page.open(browser, isolated);
  await stalled.hook('storageFault', 'stall');
  const late = (await stalled.hook('storageCounts')).lateAnswers;
  await stalled.type('msmc:\\pic.orv<ret>');
  await checkScreen(stalled, native(a, 'msmc:\\pic.orv<ret>', ['--disk-full-after', '20000']),
                    'threads: a save into a stalled storage answers " Write Error!"');
  const waited = (await stalled.hook('storageCounts')).lateAnswers - late;
  check(waited === 1, 'threads: the whole save waits out one bound', `${waited} steps waited it out`);
  await stalled.close();
  server.close();
}

// Deep pictures: the page's counts of a table of deep texts (deep_cases.mjs) against the native
// program's --render --deep --counts, byte for byte, in the one-thread build and, served
// cross-origin isolated, the threaded one; the texts and sizes the native program refuses are
// refused with the reason, pictures too large for the page's memory for want of it; and the
// program goes on as before.
async function deepGroup(a, browser, base) {
  const cases = deepCases(a.native).map(c => ({...c, expected: nativeDeepCounts(a.native, c)}));
  for (const c of cases) check(c.expected !== null, `deep: the native program renders ${c.what}`);
  const refused = DEEP_REFUSED.map(c => ({...c, native: nativeDeepCounts(a.native, c)}));
  const server = await serve(a.page, ISOLATION);
  const builds = [['one-thread', base, false],
                  ['threaded', `http://127.0.0.1:${server.address().port}`, true]];
  const render = (page, c, loop = '') => page.page.evaluate((text, width, height, loop) => {
    try {
      return {counts: Array.from(orvaneDeepCounts(text, width, height, loop))};
    } catch (e) {
      return {error: String(e && e.message)};
    }
  }, c.text, c.width, c.height, loop);
  for (const [build, url, threaded] of builds) {
    const page = await Page.open(browser, url);
    const kind = await page.page.evaluate(() => orvaneBuild.threaded);
    check(kind === threaded, `deep: the ${build} build is the one running`, String(kind));
    // The engine's choice of the pixels' loop, and the WebAssembly SIMD one.
    for (const c of cases) {
      if (c.expected === null) continue;
      for (const loop of ['', 'SSE2']) {
        const got = await render(page, c, loop);
        check(got.counts !== undefined && compareCounts(got.counts, c.expected, c.width) === '',
              `deep, ${build}: ${c.what} at ${c.width} x ${c.height}` +
                  `${loop ? ', the ' + loop + ' loop' : ''}, the native counts`,
              got.error !== undefined ? got.error : compareCounts(got.counts, c.expected, c.width));
      }
    }
    const avx = await render(page, cases[0], 'AVX2');
    check(avx.error === 'No vector width AVX2 here: scalar or SSE2',
          `deep, ${build}: a loop this build has not is refused`, JSON.stringify(avx.error));
    for (const c of refused) {
      const got = await render(page, c);
      check(c.native === null && got.error !== undefined &&
                /^(Not a deep text: .+|The size is 1 to 32768 each way)$/.test(got.error),
            `deep, ${build}: ${c.what} is refused, as natively, with the reason`,
            JSON.stringify(got.error !== undefined ? got.error : 'rendered'));
    }
    for (const c of DEEP_TOO_LARGE) {
      const got = await render(page, c);
      check(got.error === 'Not enough memory for this picture',
            `deep, ${build}: ${c.what} is refused for want of memory`,
            JSON.stringify(got.error !== undefined ? got.error : 'rendered'));
    }
    const odd = await render(page, {text: '-0.75,0.1,1e3,100', width: 2 ** 32 + 8, height: 8.5});
    check(odd.error === 'The size is 1 to 32768 each way',
          `deep, ${build}: a size that is no int is refused, not wrapped into range`,
          JSON.stringify(odd.error !== undefined ? odd.error : 'rendered'));
    // A picture after those: nothing of them is left behind.
    const again = await render(page, cases[0]);
    check(again.counts !== undefined && compareCounts(again.counts, cases[0].expected, cases[0].width) === '',
          `deep, ${build}: after the refusals a picture has the native counts again`,
          again.error !== undefined ? again.error : '');
    // The program was waiting for a key all along and answers the next ones as natively.
    const ZOOM = 'mz<right><down><ret>';
    await page.type(ZOOM);
    await checkIter(page, native(a, ZOOM), `deep, ${build}: the program goes on as natively after them`);
    await page.close();

    // A deep picture while the program is part-way through a picture of its own (the one-thread
    // build's program paused at one of its yields, its frames kept; the threaded build's
    // calculating on): both have the native counts.
    const busy = await Page.open(browser, url);
    for (const key of browserKeys(BIG).slice(0, -1)) await busy.page.keyboard.press(key);
    await busy.waitIdle();
    await busy.page.keyboard.press('Enter');
    const deep = cases.find(c => c.what === '5e113.kfr');
    // The deep picture is taken in the same turn of the page as the look that finds the
    // program's picture begun and not done, so that the program cannot finish in between.
    const during = await (await busy.page.waitForFunction((text, width, height) => {
      const before = orvaneTest.calcDone();
      if (!before) {
        // Rows of the image area with anything but black: the picture has begun.
        const data = document.getElementById('screen').getContext('2d').getImageData(200, 20, 400, 440).data;
        let begun = false;
        for (let i = 0; i < data.length && !begun; i += 4) begun = data[i] || data[i + 1] || data[i + 2];
        if (!begun) return false;
      }
      const counts = Array.from(orvaneDeepCounts(text, width, height));
      return {before, after: orvaneTest.calcDone(), counts};
    }, {timeout: PATIENCE_MS, polling: 5}, deep.text, deep.width, deep.height)).jsonValue();
    // The threaded build's program calculates on its workers meanwhile and may be done first.
    const amid = threaded || (!during.before && !during.after);
    check(amid && compareCounts(during.counts, deep.expected, deep.width) === '',
          `deep, ${build}: a deep picture amid the program's own picture has the native counts`,
          `unfinished before ${!during.before}, after ${!during.after}; ` +
              compareCounts(during.counts, deep.expected, deep.width));
    await busy.page.waitForFunction(() => orvaneTest.calcDone() && orvaneTest.idle(),
                                    {timeout: PATIENCE_MS, polling: 5});
    await checkIter(busy, native(a, BIG), `deep, ${build}: and the program's picture then has its native counts`);
    await busy.close();
  }
  server.close();
}

// --- The deep view ------------------------------------------------------------------------------

// The view as the page has it: whether it runs and waits with no event queued, its size and text.
const viewState = page => page.hook('view');

async function waitView(page, open = true) {
  await page.page.waitForFunction(
      open => orvaneTest.view().open === open && (!open || orvaneTest.view().idle) &&
              (open || orvaneTest.idle()),
      {timeout: PATIENCE_MS, polling: 5}, open);
  return viewState(page);
}

// The deep text the page's address holds.
const addressDeep = page => page.page.evaluate(() =>
    location.hash.startsWith('#deep=') ? decodeURIComponent(location.hash.slice(6)) : location.hash);

// The native deep view after `keys` at the browser view's size: its text and counts.
function nativeView(a, keys, extra, v) {
  const dir = native(a, keys, ['--view-size', `${v.width}x${v.height}`, '--view-text', 'view.txt',
                               '--view-counts', 'view.bin', ...extra]);
  return {text: fs.readFileSync(path.join(dir, 'view.txt'), 'utf8').trim(),
          counts: fs.readFileSync(path.join(dir, 'view.bin')), dir};
}

// The view's text and counts against the native view's after the same events, and its counts
// against the native render of its text at its size; the address holds its text.
async function checkView(a, page, what, keys, extra) {
  const v = await waitView(page);
  const expected = nativeView(a, keys, extra, v);
  check(v.text === expected.text, `${what}: the text the view's rule gives`,
        `${v.text}, natively ${expected.text}`);
  const counts = await page.hook('viewCounts');
  const rendered = nativeDeepCounts(a.native, {text: v.text, width: v.width, height: v.height});
  check(counts !== null && rendered !== null &&
            compareCounts(counts, rendered, v.width) === '' &&
            compareCounts(counts, expected.counts, v.width) === '',
        `${what}: counts equal to the native render of that text at ${v.width} x ${v.height}`,
        counts === null ? 'no picture' : compareCounts(counts, rendered, v.width));
  const held = await addressDeep(page);
  check(held === v.text, `${what}: the address follows the view`, held);
  return v;
}

// The view's token for what the page handed over, as a native key script writes it.
function viewTokens(events) {
  const out = [];
  for (let i = 0; i < events.length; ++i) {
    const e = events[i];
    if (e.kind === 'press') {
      // The moves of a drag show it; where it is released is where it took the picture.
      let end = i + 1;
      while (end < events.length && events[end].kind === 'move') ++end;
      if (end === events.length || events[end].kind !== 'release') throw new Error('a drag not released');
      out.push(`<drag ${e.x} ${e.y} ${events[end].x} ${events[end].y}>`);
      i = end;
    } else if (e.kind === 'wheelUp' || e.kind === 'wheelDown') {
      out.push(`<${e.kind === 'wheelUp' ? 'wheel-up' : 'wheel-down'} ${e.x} ${e.y}>`);
    } else if (e.kind === 'doubleClick') {
      out.push(`<dblclick ${e.x} ${e.y}>`);
    } else if (e.kind === 'rightClick') {
      out.push(`<rclick ${e.x} ${e.y}>`);
    } else if (e.kind === 'pinch') {
      out.push(`<pinch ${e.x} ${e.y} ${e.scale}>`);
    } else if (e.kind !== 'move') {
      throw new Error('no key script token for ' + JSON.stringify(e));
    }
  }
  return out.join('');
}

// Fingers on the page through the browser's touch events (client CSS pixels).
async function touch(page, type, points) {
  const session = page.cdp || (page.cdp = await page.page.target().createCDPSession());
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({x, y, id, radiusX: 1, radiusY: 1, force: 1}))});
}

const VIEW_TEXT = '-0.7436438870371587,0.1318259042053119,1e9,1200';

async function viewGroup(a, browser, base) {
  const server = await serve(a.page, ISOLATION);
  const builds = [['one-thread', base], ['threaded', `http://127.0.0.1:${server.address().port}`]];
  for (const [build, url] of builds) {
    // F12 on a picture of the program, and back: the program as it was.
    const ZOOM = 'mz<right><down><ret>';
    const page = await Page.open(browser, url);
    await page.type(ZOOM);
    await page.page.keyboard.press('F12');
    let v = await waitView(page);
    const picture = nativeView(a, ZOOM + '<f12>', [], v);
    check(v.text === picture.text, `view, ${build}: F12 opens the program's picture`,
          `${v.text}, natively ${picture.text}`);
    const dpr = await page.page.evaluate(() => devicePixelRatio);
    check(v.width === Math.floor(v.rect.width * dpr + 1e-6) && v.width > 640,
          `view, ${build}: it fills the screen's room at device pixels`, JSON.stringify(v));
    await checkView(a, page, `view, ${build}: F12`, ZOOM + '<f12>', []);
    // A wheel notch about the pointer.
    await page.hook('viewEvents');
    await page.page.mouse.move(v.rect.x + v.rect.width * 0.3, v.rect.y + v.rect.height * 0.6);
    await page.page.mouse.wheel({deltaY: -100});
    let tokens = viewTokens(await page.hook('viewEvents'));
    check(/^<wheel-up \d+ \d+>$/.test(tokens), `view, ${build}: a wheel notch is one notch`, tokens);
    await checkView(a, page, `view, ${build}: a wheel notch`, ZOOM + '<f12>' + tokens, []);
    // A drag and a right click.
    const at = (fx, fy) => [v.rect.x + v.rect.width * fx, v.rect.y + v.rect.height * fy];
    await page.page.mouse.move(...at(0.5, 0.5));
    await page.page.mouse.down();
    await page.page.mouse.move(...at(0.6, 0.4), {steps: 4});
    await page.page.mouse.up();
    await page.page.mouse.click(...at(0.2, 0.2), {button: 'right'});
    await waitView(page);
    const more = viewTokens(await page.hook('viewEvents'));
    tokens += more;
    check(/^<drag( \d+){4}><rclick \d+ \d+>$/.test(more), `view, ${build}: a drag and a right click`, more);
    await checkView(a, page, `view, ${build}: a drag and a right click`, ZOOM + '<f12>' + tokens, []);
    // S offers the picture as a PNG download that the native program opens at the view's text.
    await page.page.keyboard.press('s');
    await page.page.waitForFunction(() => orvaneTest.offeredPng() !== null, {polling: 5});
    const offered = await page.hook('offeredPng');
    const pngFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-view-')), offered.name);
    fs.writeFileSync(pngFile, Buffer.from(offered.png));
    const opened = execFileSync(path.resolve(a.native), ['--print-deep', pngFile]).toString().trim();
    const rows = readPngRows(fs.readFileSync(pngFile));
    const shown = (await viewState(page)).text;
    check(/^orvane-deep-20\d{6}-\d{6}\.png$/.test(offered.name) && opened === shown &&
              rows.width === v.width && rows.height === v.height,
          `view, ${build}: S offers a PNG of the view with its text`,
          `${offered.name}: ${opened} (shown: ${shown}) ${rows.width} x ${rows.height}`);
    await page.page.keyboard.press('F12');
    await waitView(page, false);
    const dir = native(a, ZOOM + '<f12>' + tokens + '<f12>');
    await checkScreen(page, dir, `view, ${build}: F12 and back leave the screen as it was`);
    await checkIter(page, dir, `view, ${build}: ... and the counts`);
    const held = await addressPicture(page);
    check(held === printed(a, dir), `view, ${build}: the address holds the picture again`, held);
    // The program goes on as natively.
    await page.type(ZOOM);
    await checkIter(page, native(a, ZOOM + ZOOM), `view, ${build}: the program goes on as natively`);
    await page.close();

    // F12 while the program calculates: the calculation waits, and goes on after the view as
    // if the key had never been pressed.
    // On a busy machine the key can land only once the calculation has ended: then the attempt
    // is made again, on a fresh page.
    let busy = null, amid = false;
    for (let attempt = 0; attempt < 4 && !amid; ++attempt) {
      if (busy) await busy.close();
      busy = await Page.open(browser, url);
      for (const key of browserKeys(BIG).slice(0, -1)) await busy.page.keyboard.press(key);
      await busy.waitIdle();
      await busy.page.keyboard.press('Enter');
      await busy.page.waitForFunction(() => {
        const data = document.getElementById('screen').getContext('2d').getImageData(200, 20, 400, 440).data;
        for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return true;
        return false;
      }, {timeout: PATIENCE_MS, polling: 5});
      await busy.page.keyboard.press('F12');
      await waitView(busy);
      // The threaded build calculates on its workers meanwhile and may be done first.
      amid = !(await busy.hook('calcDone'));
      if (build === 'threaded') break;
    }
    check(amid || build === 'threaded', `view, ${build}: F12 amid a calculation opens the view at once`);
    await busy.page.keyboard.press('Escape');
    await busy.page.waitForFunction(() => !orvaneTest.view().open && orvaneTest.calcDone() && orvaneTest.idle(),
                                    {timeout: PATIENCE_MS, polling: 5});
    const big = native(a, BIG);
    await checkScreen(busy, big, `view, ${build}: ... and the calculation goes on to the native screen`);
    await checkIter(busy, big, `view, ${build}: ... and counts`);
    await busy.close();

    // A #deep= link on a phone: the view at the text; a pinch, a pan and a double tap.
    const phone = await Page.open(browser, url, '#deep=' + encodeURIComponent(VIEW_TEXT),
                                  p => p.emulate(devices['Pixel 5']));
    v = await waitView(phone);
    check(v.text === VIEW_TEXT, `view, ${build}: a #deep= link opens the view at its text`, v.text);
    let script = '';
    const extra = ['--deep', VIEW_TEXT];
    await checkView(a, phone, `view, ${build}: the link`, script, extra);
    const cx = v.rect.x + v.rect.width * 0.4, cy = v.rect.y + v.rect.height * 0.55;
    await touch(phone, 'touchStart', [[cx - 40, cy], [cx + 40, cy]]);
    await touch(phone, 'touchMove', [[cx - 60, cy], [cx + 60, cy]]);
    await touch(phone, 'touchMove', [[cx - 73, cy], [cx + 73, cy]]);
    await touch(phone, 'touchEnd', []);
    let events = await phone.hook('viewEvents');
    script += viewTokens(events);
    check(events.length === 1 && events[0].kind === 'pinch' && Math.abs(events[0].scale - 73 / 40) < 0.01,
          `view, ${build}: two fingers pinch by their distances' ratio`, JSON.stringify(events));
    await checkView(a, phone, `view, ${build}: a pinch`, script, extra);
    // One finger pans.
    await touch(phone, 'touchStart', [[cx, cy]]);
    await touch(phone, 'touchMove', [[cx + 30, cy - 20]]);
    await touch(phone, 'touchMove', [[cx + 50, cy - 35]]);
    await touch(phone, 'touchEnd', []);
    await waitView(phone);
    events = await phone.hook('viewEvents');
    script += viewTokens(events);
    check(/<drag( \d+){4}>$/.test(script), `view, ${build}: one finger pans`, JSON.stringify(events));
    await checkView(a, phone, `view, ${build}: a pan`, script, extra);
    // A double tap zooms in by 4 about it.
    for (let i = 0; i < 2; ++i) {
      await touch(phone, 'touchStart', [[cx + 10, cy + 10]]);
      await touch(phone, 'touchEnd', []);
    }
    await waitView(phone);
    events = await phone.hook('viewEvents');
    const tap = viewTokens(events);
    script += tap;
    check(/^<drag (\d+) (\d+) \1 \2><drag (\d+) (\d+) \3 \4><dblclick \d+ \d+>$/.test(tap),
          `view, ${build}: a double tap is a double click`, tap);
    await checkView(a, phone, `view, ${build}: a double tap`, script, extra);
    // A deep text pasted there (the browser's paste, Ctrl+V) opens; one that is not one leaves
    // the view where it is.
    const paste = text => phone.page.evaluate(text => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.getElementById('deep-view').dispatchEvent(
          new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
    }, text);
    const before = (await viewState(phone)).text;
    await paste('not a deep text');
    check((await waitView(phone)).text === before,
          `view, ${build}: a paste that is no deep text changes nothing`);
    await paste(VIEW_TEXT);
    v = await waitView(phone);
    const pasted = await phone.hook('viewCounts');
    const native1 = nativeDeepCounts(a.native, {text: VIEW_TEXT, width: v.width, height: v.height});
    check(v.text === VIEW_TEXT && compareCounts(pasted, native1, v.width) === '',
          `view, ${build}: a pasted deep text opens with the native counts`, v.text);
    // The pad's F12 leaves the view and opens it again.
    await tapKeys(phone, '<f12>');
    await waitView(phone, false);
    check(!(await viewState(phone)).open, `view, ${build}: the pad's F12 leaves the view`);
    await phone.page.waitForFunction(() => !location.hash.startsWith('#deep='), {polling: 5});
    await (await padButton(phone, '<f12>')).tap();
    v = await waitView(phone);
    check(v.open, `view, ${build}: ... and opens it again`);
    await phone.close();

    // A text that is not a deep one: one line, and the program as it starts.
    const bad = await Page.open(browser, url, '#deep=' + encodeURIComponent('-0.75,0,0,100'));
    const said = await bad.hook('consoleText');
    check(said.startsWith('Not a deep text: ') && !(await viewState(bad)).open,
          `view, ${build}: a bad #deep= text is one line on the page`, JSON.stringify(said));
    await checkScreen(bad, native(a, ''), `view, ${build}: ... and the program starts as it does`);
    await bad.close();
  }
  server.close();
}

const GROUPS = {screens, counts, files, 'shell-quit': shellQuit, tabs, 'storage-faults': storageFaults,
                keyboard, fit: fitGroup, touch: touchGroup, app: appGroup, threads: threadsGroup,
                links, deep: deepGroup, view: viewGroup};

async function main() {
  const a = args();
  const puppeteer = await requirements(a);
  const server = await serve(a.page);
  const base = `http://127.0.0.1:${server.address().port}`;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-browser-'));
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true,
                                          args: ['--no-sandbox', '--headless=new', '--force-color-profile=srgb']});
  try {
    for (const [name, run] of Object.entries(GROUPS)) {
      if (!a.group || a.group === name) await run(a, browser, base, work);
    }
  } catch (e) {
    check(false, 'the browser test ran to its end', e.stack);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures ? `${failures} check(s) FAILED` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main();
