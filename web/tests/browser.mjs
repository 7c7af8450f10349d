// What the browser tests share: the page served from the built folder,
// Debian's chromium (or ALBUM_CHROMIUM) driven by playwright-core, and
// helpers that act on the board as a person would (clicks on its canvas).
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import { serve } from '../serve.mjs';

export function findChromium() {
  if (process.env.ALBUM_CHROMIUM) return process.env.ALBUM_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH under this name
    }
  }
  return null;
}

// Chromium as the tests start it: no connections of its own (this
// machine's network is closed), the page's sound allowed without a gesture.
export async function launchChromium() {
  const { chromium } = await import('playwright-core');
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH (Debian package chromium; or set ALBUM_CHROMIUM)');
  return chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
}

export const kMainMenu = 'Configura las fotos a visualizar:';

// The page of a test file: the built folder ALBUM_WEB_SITE served, loaded
// in chromium, its screenshots kept in ALBUM_WEB_OUTPUTS.
export async function openTestPage() {
  const site = process.env.ALBUM_WEB_SITE;
  if (!site) throw new Error('ALBUM_WEB_SITE names the built page folder');
  const b = await openPage(site, process.env.ALBUM_WEB_OUTPUTS || 'web-test-outputs');
  await b.page.goto(b.url);
  return b;
}

// The server and the browser, with a page and its errors collected.
export async function openPage(site, outputs) {
  mkdirSync(outputs, { recursive: true });
  const browser = await launchChromium();
  const server = await serve(site, 0);
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser, server, page, errors, url, outputs,
    shot: (name) => page.screenshot({ path: path.join(outputs, `${name}.png`), fullPage: true }),
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// Runs `fn` in the page with the page object until it gives a truthy
// value, or fails after `ms` wall milliseconds.
export async function until(page, fn, arg, ms, what) {
  try {
    const handle = await page.waitForFunction(fn, arg, { timeout: ms, polling: 100 });
    return handle.jsonValue();
  } catch {
    throw new Error(`${what}: not within ${ms / 1000} s`);
  }
}

// The page coordinates of LCD pixel (x, y), or of the picture's pixel.
export async function lcdPoint(page, x, y) {
  return page.evaluate(([x, y]) => {
    const b = window.albumPage.board;
    const r = document.getElementById('board').getBoundingClientRect();
    return { x: r.left + b.lcdX() + (x + 0.5) * b.scale(), y: r.top + b.lcdY() + (y + 0.5) * b.scale() };
  }, [x, y]);
}

// The centre of a push button's picture, found by asking the layout.
export async function buttonPoint(page, right) {
  return page.evaluate((right) => {
    const b = window.albumPage.board;
    const r = document.getElementById('board').getBoundingClientRect();
    let sx = 0, sy = 0, n = 0;
    for (let y = 0; y < b.height(); y += 2)
      for (let x = 0; x < b.width(); x += 2)
        if (b.hit(x, y) === 3 && b.hitRight() === right) { sx += x; sy += y; n++; }
    return { x: r.left + sx / n, y: r.top + sy / n };
  }, right);
}

export async function press(page, point, ms = 150) {
  await page.mouse.move(point.x, point.y);
  await page.mouse.down();
  await page.waitForTimeout(ms);
  await page.mouse.up();
}

export const canvasPicture = (page) => page.evaluate(() => document.getElementById('board').toDataURL());

// A PNG file of one gray (0 black to 255 white), for photos to drop.
export function grayPng(width, height, gray) {
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // 8-bit gray
  const rows = Buffer.alloc((width + 1) * height, gray);
  for (let y = 0; y < height; y++) rows[y * (width + 1)] = 0;  // filter: none
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// One second of a 440 Hz tone at 44100 Hz, a 16-bit stereo WAV file.
export function toneWav() {
  const rate = 44100, frames = rate;
  const out = Buffer.alloc(44 + 4 * frames);
  out.write('RIFF', 0, 'latin1');
  out.writeUInt32LE(36 + 4 * frames, 4);
  out.write('WAVEfmt ', 8, 'latin1');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(2, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(4 * rate, 28);
  out.writeUInt16LE(4, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'latin1');
  out.writeUInt32LE(4 * frames, 40);
  for (let i = 0; i < frames; i++) {
    const v = Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate));
    out.writeInt16LE(v, 44 + 4 * i);
    out.writeInt16LE(v, 46 + 4 * i);
  }
  return out;
}

// The files of a zip archive of stored entries (as the page writes them),
// written under `dir`.
export function unzipStored(zip, dir) {
  const names = [];
  let at = 0;
  while (zip.readUInt32LE(at) === 0x04034b50) {
    const size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26);
    const extra = zip.readUInt16LE(at + 28);
    const name = zip.toString('utf8', at + 30, at + 30 + nameLength);
    const data = zip.subarray(at + 30 + nameLength + extra, at + 30 + nameLength + extra + size);
    const target = path.join(dir, name);
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, data);
    names.push(name);
    at += 30 + nameLength + extra + size;
  }
  return names;
}
