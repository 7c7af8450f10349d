// What the browser tests share: the page served from the built folder,
// Debian's chromium (or ALBUM_CHROMIUM) driven by playwright-core, and
// helpers that act on the board as a person would (clicks on its canvas).
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve } from '../serve.mjs';

export const kSkipped = 77;  // ctest's SKIP_RETURN_CODE for these tests

function findChromium() {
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

// The server and the browser; exits with kSkipped, saying why, when
// chromium cannot start here.
export async function openPage(site, outputs) {
  mkdirSync(outputs, { recursive: true });
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    console.log('browser tests skipped: playwright-core is not installed (scripts/bootstrap installs it in web/)');
    process.exit(kSkipped);
  }
  const executablePath = findChromium();
  if (!executablePath) {
    console.log('browser tests skipped: no chromium on PATH (Debian package chromium; or set ALBUM_CHROMIUM)');
    process.exit(kSkipped);
  }
  let browser;
  try {
    browser = await chromium.launch({
      executablePath,
      // No connections of its own (this machine's network is closed), the
      // page's sound allowed without a gesture.
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
    });
  } catch (e) {
    console.log(`browser tests skipped: chromium (${executablePath}) cannot start: ${e.message.split('\n')[0]}`);
    process.exit(kSkipped);
  }
  const server = await serve(site, 0);
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser, server, page, errors, url,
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

export const screenText = (page) => page.evaluate(() => window.albumPage.board.screenText());
export const canvasPicture = (page) => page.evaluate(() => document.getElementById('board').toDataURL());
