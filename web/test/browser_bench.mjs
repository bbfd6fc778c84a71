// The browser edition's benchmark (a measurement, not a test): the time from opening the page
// to the first finished picture, in headless Chromium, and the size of what a visitor
// downloads. Compare the PIXS 650 pictures with the native SSE2 loops on one thread
// (bench/engines_bench: "The SSE2 loops on one thread").
//
//   node browser_bench.mjs --page build/web [--runs 5]
import fs from 'node:fs';
import http from 'node:http';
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
  res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
  res.end(fs.readFileSync(file));
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;

const puppeteer = (await import('puppeteer-core')).default;
const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true,
                                        args: ['--no-sandbox', '--headless=new']});
console.log(`Time from opening the page to the first finished picture, best of ${runs}:`);
for (const p of PICTURES) {
  let best = Infinity, bestRun = Infinity;
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const query = '?test' + (p.picture ? '&picture=' + p.picture : '');
    await page.goto(base + '/' + query);
    await page.waitForFunction(() => window.orvaneTest && orvaneTest.firstIdle() !== undefined,
                               {polling: 5, timeout: 120000});
    // performance.now() counts from the navigation's start.
    const [start, done] = await page.evaluate(() => [orvaneTest.startTime(), orvaneTest.firstIdle()]);
    best = Math.min(best, done);
    bestRun = Math.min(bestRun, done - start);
    await context.close();
  }
  console.log(`  ${p.what.padEnd(44)} ${best.toFixed(1).padStart(8)} ms ` +
              `(from the program's start: ${bestRun.toFixed(1)} ms)`);
}
await browser.close();
server.close();

console.log('What a visitor downloads:');
let raw = 0, gz = 0, br = 0;
for (const f of ['index.html', 'orvane-page.css', 'orvane-page.js', 'orvane-storage.js', 'orvane.js', 'orvane.wasm']) {
  const data = fs.readFileSync(path.join(root, f));
  const g = zlib.gzipSync(data, {level: 9}).length;
  const b = zlib.brotliCompressSync(data).length;
  raw += data.length, gz += g, br += b;
  console.log(`  ${f.padEnd(16)} ${String(data.length).padStart(8)} bytes, gzip ${String(g).padStart(7)}, brotli ${String(b).padStart(7)}`);
}
console.log(`  ${'all'.padEnd(16)} ${String(raw).padStart(8)} bytes, gzip ${String(gz).padStart(7)}, brotli ${String(br).padStart(7)}`);
