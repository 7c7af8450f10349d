// The web build's figures: its speed on the headless slideshow (virtual
// seconds per wall second) natively, in WebAssembly under node and in
// chromium; the page's download, plain and compressed; the time from
// loading the page to its first frame; and the share of one core the page
// takes at 1× during the slideshow.
//
//   node web/bench/web_bench.mjs NATIVE-BOARD-TRACE WASM-BOARD-TRACE.js ELF ALBUM SITE
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { buttonPoint, lcdPoint, openPage, press, until } from '../tests/browser.mjs';

const [native, wasm, elf, album, site] = process.argv.slice(2);
const script = path.join(path.dirname(new URL(import.meta.url).pathname), 'slideshow.txt');
const kVirtualSeconds = 25 + 60;  // about: the main menu comes at 20 to 25 s

function lastTime(trace) {
  const lines = trace.trim().split('\n');
  return Number(lines[lines.length - 1].split(' ')[1]) / 1e12;
}

function timed(command, args) {
  const start = process.hrtime.bigint();
  const out = execFileSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  return { virtual: lastTime(out), wall };
}

function files(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}

function row(what, figure) {
  console.log(`${what.padEnd(52)} ${figure}`);
}

const n = timed(native, [elf, album, script]);
row('native board-trace, slideshow', `${(n.virtual / n.wall).toFixed(0)}x real time (${n.wall.toFixed(2)} s)`);
const w = timed(process.execPath, ['--no-experimental-fetch', wasm, elf, album, script]);
row('WebAssembly board-trace under node, slideshow', `${(w.virtual / w.wall).toFixed(0)}x real time (${w.wall.toFixed(2)} s)`);

let plain = 0, compressed = 0;
for (const f of files(site)) {
  plain += statSync(f).size;
  compressed += gzipSync(readFileSync(f), { level: 9 }).length;
}
row('download (the page, its module, firmware, album)', `${(plain / 1e6).toFixed(2)} MB, ${(compressed / 1e6).toFixed(2)} MB gzip`);

const b = await openPage(site, '/tmp');
try {
  await b.page.goto(b.url);
  const first = await until(b.page, () => document.body.dataset.firstFrameMs, null, 20000, 'the first frame');
  row('chromium: first frame after loading the page', `${(Number(first) / 1000).toFixed(2)} s`);

  // The scenario flat out in the page's module (the page's own loop paused).
  const flat = await b.page.evaluate(async (text) => {
    const page = window.albumPage;
    page.togglePause();
    page.module.FS.writeFile('/bench.txt', text);
    page.board.start(page.files.elfPath, page.files.albumPath, true);
    page.board.startScenario('/bench.txt');
    const start = performance.now();
    let t = 0;
    while (page.board.scenarioState() === 1) page.board.run((t += 100));
    const wall = (performance.now() - start) / 1000;
    page.togglePause();
    return { virtual: page.board.nowMs() / 1000, wall };
  }, readFileSync(script, 'utf8'));
  row('WebAssembly in chromium, slideshow', `${(flat.virtual / flat.wall).toFixed(0)}x real time (${flat.wall.toFixed(2)} s)`);

  // The page at 1×: a fresh board calibrated by hand, the slideshow started
  // with a click, then the main thread's busy time over ten seconds.
  await b.page.click('#restart');
  for (let box = 0; box < 3; box++) {
    const at = await until(b.page, () => window.albumPage.board.calibrationLeft() >= 0 &&
      [window.albumPage.board.calibrationLeft(), window.albumPage.board.calibrationTop()], null, 20000, 'a box');
    await press(b.page, await lcdPoint(b.page, at[0] + 3, at[1] + 3));
    await until(b.page, ([l, t]) => window.albumPage.board.calibrationLeft() !== l ||
      window.albumPage.board.calibrationTop() !== t, at, 10000, 'the box answered');
  }
  await until(b.page, () => window.albumPage.board.screenText().includes('Configura las fotos'), null, 20000, 'the menu');
  await press(b.page, await buttonPoint(b.page, false));
  const cdp = await b.page.context().newCDPSession(b.page);
  await cdp.send('Performance.enable');
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const busy0 = await busy(), wall0 = Date.now();
  await b.page.waitForTimeout(10000);
  const share = (await busy() - busy0) / ((Date.now() - wall0) / 1000);
  row('chromium: the page at 1x in the slideshow', `${(share * 100).toFixed(1)} % of one core (main thread)`);
} finally {
  await b.close();
}
