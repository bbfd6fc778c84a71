// SPDX-License-Identifier: MIT
// The browser edition's benchmark (a measurement, not a test): the time from opening the page
// to the first finished picture, in headless Chromium, for the one-thread build and, served
// cross-origin isolated, the threaded build, against the native program's SSE2 loops on as
// many threads (`orvane --headless --picture ... --vector-width SSE2 --threads N`, timed from
// its start to its end), first as a visitor meets it; then the picture calculated again in the
// open page, against the native program's calculating it again (its start and end left out);
// a deep picture's counts in the page (orvaneDeepCounts, on one thread) against the native
// program's deep render on one thread, run in turn; the deep view's full picture after a wheel
// notch in either build; and the size of what a visitor downloads.
//
//   node browser_bench.mjs --page build/web [--native build/release/orvane] [--runs 5]
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const CHROMIUM = process.env.ORVANE_CHROMIUM || '/usr/bin/chromium';
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf('--' + name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const root = path.resolve(option('page', 'build/web'));
const runs = Number(option('runs', 5));
const nativeBinary = option('native', null);

const PICTURES = [
  {what: 'the default picture (PIXS 120, ITER 150)', picture: null},
  {what: 'W2 Mandelbrot fixed, PIXS 650, ITER 254', picture: '0,0,-0.75,0.25,0.5,650,254'},
  {what: 'W2 Mandelbrot float, PIXS 650, ITER 254', picture: '0,1,-0.75,0.25,0.5,650,254'},
];

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};
const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://x').pathname;
  const file = path.join(root, name === '/' ? 'index.html' : name);
  if (!file.startsWith(root) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                      'Cross-Origin-Opener-Policy': 'same-origin',
                      'Cross-Origin-Embedder-Policy': 'require-corp'});
  res.end(fs.readFileSync(file));
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;

const puppeteer = (await import('puppeteer-core')).default;
const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true,
                                        args: ['--no-sandbox', '--headless=new']});
const idle = page => page.waitForFunction(() => orvaneTest.idle(), {polling: 1, timeout: 120000});

// The same picture with ITER one less, calculated again in the open page (alter mode, ITER one
// down, Return): the time from Return's key event to the program's wait for the next key with
// the finished picture drawn, both on the page's own clock, with the page and its threads warm.
// Timed from here instead, it would include the remote control's round trips, which take longer
// than the picture while every core is calculating.
async function again(page) {
  for (const key of ['a', ...Array(9).fill('ArrowDown'), 'ArrowLeft']) {
    await page.keyboard.press(key);
    await idle(page);
  }
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => orvaneTest.idle() && orvaneTest.calcDone(),
                             {polling: 1, timeout: 120000});
  return page.evaluate(() => orvaneTest.lastWait() - orvaneTest.lastKeyTime());
}

// The best of `runs` visits: [from the navigation's start, from the program's start] in ms, and
// the picture calculated again.
async function visit(query, warm) {
  let best = Infinity, bestRun = Infinity, bestAgain = Infinity, threads = 1;
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(base + '/?test' + query);
    await page.waitForFunction(() => window.orvaneTest && orvaneTest.firstIdle() !== undefined,
                               {polling: 5, timeout: 120000});
    // performance.now() counts from the navigation's start.
    const [start, done, n] = await page.evaluate(
        () => [orvaneTest.startTime(), orvaneTest.firstIdle(), orvaneBuild.threads]);
    best = Math.min(best, done);
    bestRun = Math.min(bestRun, done - start);
    threads = n;
    if (warm) bestAgain = Math.min(bestAgain, await again(page));
    await context.close();
  }
  return {best, bestRun, bestAgain, threads};
}

// The native program on the same picture, SSE2, on `threads` threads, with `keys` typed after
// its first picture: the best wall time in ms of `count` runs.
function nativeTime(picture, threads, keys = '', count = runs) {
  let best = Infinity;
  for (let i = 0; i < count; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(path.resolve(nativeBinary), ['--headless', '--vector-width', 'SSE2', '--threads',
                 String(threads), ...(picture ? ['--picture', picture] : []), '--keys', keys],
                 {stdio: 'ignore'});
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}

// What the native program takes to calculate the picture again as the page does (ITER one
// down in alter mode, Return), without its start and end: a run that does it less a run that
// does not (`once`, its time), each the best of many, since the difference is a few
// milliseconds.
const AGAIN_KEYS = 'a' + '<down>'.repeat(9) + '<left><ret>';
const NATIVE_RUNS = Math.max(runs, 15);
function nativeAgain(picture, threads, once) {
  return nativeTime(picture, threads, AGAIN_KEYS, NATIVE_RUNS) - once;
}

const ms = t => t.toFixed(1).padStart(8) + ' ms';
// The native lines under a page's figures: how many times the native time each build takes.
function versus(indent, oneTime, manyTime, native1, nativeN, threads) {
  const n = String(threads).padStart(2);
  console.log(`${indent}native SSE2, 1 thread     ${ms(native1)}: the one-thread build takes ` +
              `${(oneTime / native1).toFixed(2)}x`);
  console.log(`${indent}native SSE2, ${n} threads   ${ms(nativeN)}: the threaded build takes ` +
              `${(manyTime / nativeN).toFixed(2)}x`);
}
console.log(`Time from opening the page to the first finished picture, best of ${runs} ` +
            '(in brackets: from the program\'s start):');
for (const p of PICTURES) {
  const query = p.picture ? '&picture=' + p.picture : '';
  const one = await visit(query + '&threads=0', p.picture !== null);
  const many = await visit(query, p.picture !== null);
  console.log(`  ${p.what}`);
  console.log(`    one-thread build          ${ms(one.best)} (${ms(one.bestRun)})`);
  console.log(`    threaded build, ${String(many.threads).padStart(2)} threads ${ms(many.best)} (${ms(many.bestRun)}), ` +
              `${(one.bestRun / many.bestRun).toFixed(2)}x the one-thread build`);
  const native1 = nativeBinary && nativeTime(p.picture, 1, '', NATIVE_RUNS);
  const nativeN = nativeBinary && nativeTime(p.picture, many.threads, '', NATIVE_RUNS);
  if (nativeBinary) versus('    ', one.bestRun, many.bestRun, native1, nativeN, many.threads);
  if (!p.picture) continue;
  console.log(`    calculated again with ITER one less in the open page, from Return to the picture:`);
  console.log(`      one-thread build        ${ms(one.bestAgain)}`);
  console.log(`      threaded build          ${ms(many.bestAgain)}, ` +
              `${(one.bestAgain / many.bestAgain).toFixed(2)}x the one-thread build`);
  if (nativeBinary) {
    versus('      ', one.bestAgain, many.bestAgain, nativeAgain(p.picture, 1, native1),
           nativeAgain(p.picture, many.threads, nativeN), many.threads);
    // The same picture as a run of its own, from the native program's start to its end.
    const lower = p.picture.replace(/,(\d+)$/, (all, iter) => ',' + (Number(iter) - 1));
    const runN = nativeTime(lower, many.threads);
    console.log(`      native SSE2, ${String(many.threads).padStart(2)} threads, a run of its own ${ms(runN)}: ` +
                `the threaded build takes ${(many.bestAgain / runN).toFixed(2)}x`);
  }
}
// Deep pictures: the page's counts on its own clock, the native program's render (its start to
// its end, the PNG and the counts written) on one thread too; the two pages and the native
// program take turns, each the best of its runs.
const DEEP = [{file: '5e113.kfr', width: 640, height: 360}, {file: '4e533.kfr', width: 640, height: 360}];
const deepRuns = Math.min(runs, 3);
const deepDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-deep-bench-'));
async function deepPage(query, text, width, height) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(base + '/?test' + query);
  await idle(page);
  const t = await page.evaluate((text, width, height) => {
    const start = performance.now();
    orvaneDeepCounts(text, width, height);
    return performance.now() - start;
  }, text, width, height);
  await context.close();
  return t;
}
function deepNative(text, width, height) {
  const start = process.hrtime.bigint();
  execFileSync(path.resolve(nativeBinary), ['--render', path.join(deepDir, 'deep.png'), '--deep', text,
               '--size', `${width}x${height}`, '--threads', '1', '--counts', path.join(deepDir, 'counts.bin')],
               {stdio: 'ignore'});
  return Number(process.hrtime.bigint() - start) / 1e6;
}
if (nativeBinary) {
  console.log(`Deep pictures' counts on one thread, best of ${deepRuns}, taken in turn:`);
  for (const d of DEEP) {
    const text = execFileSync(path.resolve(nativeBinary),
                              ['--print-deep', path.join(path.dirname(new URL(import.meta.url).pathname),
                                                         '..', '..', 'tests', 'data', 'deep', d.file)],
                              {encoding: 'utf8'}).trim();
    let native = Infinity, one = Infinity, many = Infinity;
    for (let i = 0; i < deepRuns; ++i) {
      native = Math.min(native, deepNative(text, d.width, d.height));
      one = Math.min(one, await deepPage('&threads=0', text, d.width, d.height));
      many = Math.min(many, await deepPage('', text, d.width, d.height));
    }
    console.log(`  ${d.file} at ${d.width} x ${d.height}`);
    console.log(`    native, 1 thread          ${ms(native)}`);
    console.log(`    one-thread build          ${ms(one)}, ${(one / native).toFixed(2)}x native`);
    console.log(`    threaded build's page     ${ms(many)}, ${(many / native).toFixed(2)}x native`);
  }
}
// The deep view at 1280 x 720 device pixels: opened with a #deep= link, then a wheel notch at
// the centre, timed on the page's clock from the notch's event to the view's wait for the next
// one (its full picture shown); the two builds take turns, each the best of its runs.
async function viewNotch(query, text) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1296, height: 736, deviceScaleFactor: 1});
  await page.goto(base + '/?test' + query + '#deep=' + encodeURIComponent(text));
  const viewIdle = () => page.waitForFunction(() => window.orvaneTest && orvaneTest.view().idle,
                                              {polling: 5, timeout: 120000});
  await viewIdle();
  const size = await page.evaluate(() => [orvaneTest.view().width, orvaneTest.view().height]);
  const t = await page.evaluate(() => new Promise(resolve => {
    const view = document.getElementById('deep-view'), r = view.getBoundingClientRect();
    const start = performance.now();
    view.dispatchEvent(new WheelEvent('wheel', {deltaY: -100, clientX: r.x + r.width / 2,
                                                clientY: r.y + r.height / 2, bubbles: true,
                                                cancelable: true}));
    const look = () => orvaneTest.view().idle ? resolve(performance.now() - start) : setTimeout(look, 1);
    look();
  }));
  await context.close();
  return {t, size};
}
if (nativeBinary) {
  console.log(`The deep view: a wheel notch to the full picture, best of ${deepRuns}, taken in turn:`);
  for (const d of DEEP) {
    const text = execFileSync(path.resolve(nativeBinary),
                              ['--print-deep', path.join(path.dirname(new URL(import.meta.url).pathname),
                                                         '..', '..', 'tests', 'data', 'deep', d.file)],
                              {encoding: 'utf8'}).trim();
    let one = Infinity, many = Infinity, size = null;
    for (let i = 0; i < deepRuns; ++i) {
      const a = await viewNotch('&threads=0', text), b = await viewNotch('', text);
      one = Math.min(one, a.t), many = Math.min(many, b.t), size = b.size;
    }
    console.log(`  ${d.file} at ${size[0]} x ${size[1]}`);
    console.log(`    one-thread build, in slices ${ms(one)}`);
    console.log(`    threaded build            ${ms(many)}, ${(one / many).toFixed(2)}x faster`);
  }
}
fs.rmSync(deepDir, {recursive: true, force: true});
await browser.close();
server.close();

console.log('What a visitor downloads:');
let raw = 0, gz = 0, br = 0;
for (const f of ['index.html', 'orvane-page.css', 'orvane-page.js', 'orvane-storage.js', 'orvane.js', 'orvane.wasm',
                 'orvane-mt.js', 'orvane-mt.wasm', 'orvane-mt.worker.js']) {
  const data = fs.readFileSync(path.join(root, f));
  const g = zlib.gzipSync(data, {level: 9}).length;
  const b = zlib.brotliCompressSync(data).length;
  raw += data.length, gz += g, br += b;
  console.log(`  ${f.padEnd(16)} ${String(data.length).padStart(8)} bytes, gzip ${String(g).padStart(7)}, brotli ${String(b).padStart(7)}`);
}
console.log(`  ${'all'.padEnd(16)} ${String(raw).padStart(8)} bytes, gzip ${String(gz).padStart(7)}, brotli ${String(br).padStart(7)}`);
