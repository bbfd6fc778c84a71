// The browser edition in a real browser: build/web served on 127.0.0.1, opened in headless
// Chromium, typed into with real key events, and compared with the native program given the same
// keys (`orvane --headless`): the canvas pixel for pixel against --screenshot, the counts against
// --iter, the files it writes byte for byte.
//
//   node browser_test.mjs --native build/release/orvane --page build/web [--group NAME]
//
// Groups: screens, counts, files, shell-quit, tabs, storage-faults, keyboard (all when none is
// given). A missing browser,
// package or build is a failure that says what is missing, never a skip.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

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
    puppeteer = (await import('puppeteer-core')).default;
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
               '.wasm': 'application/wasm'};

function serve(top) {
  const root = path.resolve(top);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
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

// The colour indices of an indexed PNG as the headless harness writes it (8 bits or fewer per
// pixel, no interlace).
function readIndexedPng(file) {
  const data = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, depth = 0;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const type = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0), height = body.readUInt32BE(4), depth = body[8];
      if (body[9] !== 3 || body[12] !== 0) throw new Error(`${file}: not an indexed PNG`);
    }
    if (type === 'IDAT') idat.push(body);
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = Math.ceil(width * depth / 8);
  const out = new Uint8Array(width * height);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    const bpp = Math.max(1, depth >> 3);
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
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      out[y * width + x] = (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
    }
    prev = line;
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

  static async open(browser, base, query = '') {
    const context = await browser.createBrowserContext();
    const p = await Page.openIn(context, base, query);
    p.ownsContext = true;
    return p;
  }

  // Another tab of the same profile (browser context): the tabs share the site's storage.
  static async openIn(context, base, query = '') {
    const page = await context.newPage();
    const p = new Page(context, page, base + '/?test' + query);
    await p.load();
    return p;
  }

  async load() {
    await this.page.goto(this.url);
    await this.waitIdle();
  }

  // The program waits for a key and has none queued: where a key script types its next key.
  async waitIdle(timeout = 120000) {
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
  for (const key of ['ArrowDown', 'PageDown', 'F3', ' ', 'x', 'F12', 'Shift']) {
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
  check(seen === 'ArrowDown:true PageDown:true F3:true  :true x:true F12:false ' +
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

async function counts(a, browser, base) {
  for (const c of ITER_CASES) {
    const page = await Page.open(browser, base);
    await page.type(c.keys);
    const dir = native(a, c.keys);
    await checkIter(page, dir, `counts: ${c.what}`);
    await checkBells(page, dir, `bell: as often as natively, ${c.what}`);
    await page.close();
  }
  // While a long picture is calculated the page answers, and the canvas shows it growing.
  const growing = await Page.open(browser, base);
  for (const key of browserKeys(BIG).slice(0, -1)) await growing.page.keyboard.press(key);
  await growing.waitIdle();
  await growing.page.keyboard.press('Enter');
  const drawn = [];
  while (!(await growing.hook('calcDone'))) {
    // Rows inside the image area's frame with anything but black in them.
    drawn.push(await growing.page.evaluate(() => {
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
      return rows;
    }));
  }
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
  for (let i = 0; i < 200 && !fs.existsSync(target); ++i) await new Promise(r => setTimeout(r, 50));
  const exported = path.join(native(a, EXPORT, ['--clock', CLOCK]), 'PIC.EPS');
  const got = fs.existsSync(target) ? sameBytes(fs.readFileSync(target), fs.readFileSync(exported)) : 'nothing downloaded';
  check(got === '', 'files: the downloaded EPSF export is the native one', got);
  await ep.close();
}

async function shellQuit(a, browser, base) {
  const page = await Page.open(browser, base);
  await page.type('mdd');
  const text = await page.hook('consoleText');
  check(text === 'DOS COMMAND Could Not Be Started: no command shell in a web browser\n\n Press Any Key To Resume !! ',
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
                                  {timeout: 60000});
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
  }, {timeout: 30000}).catch(() => {});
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
                                 {timeout: 30000}).catch(() => {});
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
    // The browser takes a site's quota when the site first stores: room for the older file only.
    const cdp = await page.page.createCDPSession();
    if (mode === 'quota') {
      const usage = await page.page.evaluate(async () => (await navigator.storage.estimate()).usage);
      await cdp.send('Storage.overrideQuotaForOrigin', {origin: base, quotaSize: usage + 300000});
    }
    await page.type(OLD + BIG);
    if (mode !== 'quota') await page.hook('storageFault', mode);
    await page.type(OVER);  // waits until the program answers
    await checkScreen(page, failed, `storage (${mode}): a save that fails part-way answers " Write Error!"`);
    await checkStored(page, 'old.orv', oldBytes, `storage (${mode}): the older file stays as it was`);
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
  const cdp = await big.page.createCDPSession();
  const usage = await big.page.evaluate(async () => (await navigator.storage.estimate()).usage);
  await cdp.send('Storage.overrideQuotaForOrigin', {origin: base, quotaSize: usage + (2 << 20)});
  const file = path.join(work, 'big.orv');
  fs.writeFileSync(file, Buffer.alloc(8 << 20, 7));
  const said = await uploadAndWait(big, file);
  check(/Not stored: the browser storage refused/.test(said), 'storage: an upload beyond the quota is refused', said);
  await big.type('msmc:\\small.orv<ret><sp>');
  await checkStored(big, 'small.orv', nativeFile(a, 'msmc:\\small.orv<ret><sp>', 'small.orv'),
                    'storage: a save after the refused upload is stored');
  await big.close();

  // Storage that cannot be opened at all (here: a newer version of the database): the page says
  // so in one line, and a save answers the write error.
  const context = await browser.createBrowserContext();
  const blocker = await context.newPage();
  await blocker.goto(base + '/orvane-page.css');
  await blocker.evaluate(() => new Promise(resolve => {
    const r = indexedDB.open('/data/orvane', 1000);
    r.onsuccess = () => { r.result.close(); resolve(); };
  }));
  const blocked = await Page.openIn(context, base);
  const line = await blocked.page.$eval('#notice', e => (e.hidden ? '' : e.textContent));
  check(/cannot be opened/.test(line), 'storage: unreadable storage is named on the page', line);
  await blocked.type('msmc:\\pic.orv<ret>');
  await checkScreen(blocked, native(a, 'msmc:\\pic.orv<ret>', ['--disk-full-after', '20000']),
                    'storage: with no storage a save answers the write error');
  await blocked.close();
  await context.close();

  // The page opened as a file says why it cannot start.
  const local = await browser.newPage();
  await local.goto('file://' + path.resolve(a.page, 'index.html'));
  await local.waitForFunction(() => !document.getElementById('notice').hidden, {timeout: 30000}).catch(() => {});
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
  for (let i = 0; i < 4; ++i) {
    await p.keyboard.press('Tab');
    path1.push(await focused() + ':' + await ring());
  }
  check(path1.join(' ') === 'upload-drive:solid upload:solid download-name:solid download:solid',
        'keyboard: Tab moves the focus through the controls, each with a visible ring', path1.join(' '));
  // A key typed at a control is the control's, not the program's (the screens below tell).
  await p.keyboard.press('h');
  for (let i = 0; i < 4; ++i) await p.keyboard.down('Shift'), await p.keyboard.press('Tab'), await p.keyboard.up('Shift');
  check(await focused() === 'screen' && await ring() === 'solid',
        'keyboard: Shift+Tab brings the focus back to the canvas, with its ring', await focused());
  await page.type('msmc:\\k.orv<ret><sp>');
  await p.keyboard.press('Tab');
  await p.keyboard.press('Tab');
  await p.keyboard.press('Tab');
  await p.keyboard.press('Tab');
  const downloads = path.join(work, 'keyboard-downloads');
  fs.mkdirSync(downloads, {recursive: true});
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: downloads, browserContextId: page.context.id});
  await p.keyboard.press('Enter');
  const target = path.join(downloads, 'k.orv');
  for (let i = 0; i < 400 && !fs.existsSync(target); ++i) await new Promise(r => setTimeout(r, 50));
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

  // The shell escape's message stands over the canvas, once, until the key that resumes.
  const shell = await Page.open(browser, base);
  const over = () => shell.page.evaluate(() => {
    const c = document.getElementById('console'), s = document.getElementById('screen');
    const a = c.getBoundingClientRect(), b = s.getBoundingClientRect();
    const shown = getComputedStyle(c).display !== 'none';
    return shown && a.top >= b.top && a.bottom <= b.bottom && a.left >= b.left && a.right <= b.right;
  });
  // A failed open's reason stands there with the panel's FileOpenError! and goes with the key
  // that acknowledges it, not left over the picture nor shown again with a later message.
  const FAILED = 'msmc:\\nodir\\x.orv<ret>';
  await shell.type(FAILED);
  const reason = await shell.hook('consoleText');
  check(reason === 'orvane: cannot create c:\\nodir\\x.orv: No such file or directory\n' && await over(),
        'files: a failed open says why over the canvas', JSON.stringify(reason));
  await shell.type('<sp>');
  check(await shell.hook('consoleText') === '' && !(await over()),
        'files: the key that acknowledges a failed open takes its reason away',
        JSON.stringify(await shell.hook('consoleText')));
  const TEXT = 'DOS COMMAND Could Not Be Started: no command shell in a web browser\n\n Press Any Key To Resume !! ';
  for (const round of ['first', 'second']) {
    await shell.type('mdd');
    const text = await shell.hook('consoleText');
    check(text === TEXT && await over(), `shell: the message stands once over the canvas, ${round} escape`,
          JSON.stringify(text));
    await shell.type('<sp>');
    check(await shell.hook('consoleText') === '' && !(await over()), `shell: the key takes it away, ${round} escape`);
  }
  await checkScreen(shell, native(a, FAILED + '<sp>mdd<sp>mdd<sp>'), 'shell: the picture is back after two escapes');
  const files = JSON.stringify(await shell.hook('driveFiles'));
  check(files === JSON.stringify(['tmp.orv']), 'shell: the snapshot stays stored, the spill file does not', files);
  await shell.close();
}

const GROUPS = {screens, counts, files, 'shell-quit': shellQuit, tabs, 'storage-faults': storageFaults,
                keyboard};

async function main() {
  const a = args();
  const puppeteer = await requirements(a);
  const server = await serve(a.page);
  const base = `http://127.0.0.1:${server.address().port}`;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-browser-'));
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true,
                                          args: ['--no-sandbox', '--headless=new']});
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
