// A person's own photos and music in the page (chromium headless): dropped
// in, converted by album-pack's code, shown in the main menu; bad files
// reported while the album runs on; the album downloaded as a zip that
// album-sim (ALBUM_SIM) reads.  Screenshots go to ALBUM_WEB_OUTPUTS.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { grayPng, kMainMenu, openTestPage, toneWav, unzipStored, until } from './browser.mjs';

const albumSim = process.env.ALBUM_SIM;
let b;

before(async () => {
  b = await openTestPage();
  await until(b.page, () => document.body.dataset.firstFrameMs, null, 30000, 'the first frame');
  // The calibration answered by the host, the run at 4×: the main menu soon.
  await b.page.check('#auto-calibrate');
  await b.page.click('#restart');
  await b.page.evaluate(() => window.albumPage.setSpeed(4));
});

after(async () => {
  if (b) await b.close();
});

// The share of the LCD's pixels that the canvas shows black.
const blackShare = () => b.page.evaluate(() => {
  const board = window.albumPage.board;
  const s = board.scale();
  const data = document.getElementById('board').getContext('2d')
    .getImageData(board.lcdX(), board.lcdY(), 320 * s, 240 * s).data;
  let black = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] === 0) black++;
  return black / (data.length / 4);
});

const say = () => b.page.textContent('#message');

test('a file that is no photo and music the browser cannot decode are reported; the album runs on', async () => {
  const [before, album] = await b.page.evaluate(() => [window.albumPage.board.nowMs(), window.albumPage.files.albumPath]);
  await b.page.setInputFiles('#own-files', [
    { name: 'notes.jpg', mimeType: 'image/jpeg', buffer: Buffer.from('not a photo') },
    { name: 'song.mp3', mimeType: 'audio/mpeg', buffer: Buffer.from('not a song either') },
  ]);
  const message = await until(b.page, () => document.getElementById('message').textContent.startsWith('Nothing usable')
    && document.getElementById('message').textContent, null, 30000, 'the message');
  assert.match(message, /notes\.jpg: not an image this browser can decode/);
  assert.match(message, /song\.mp3: not sound this browser can decode/);
  assert.equal(await b.page.evaluate(() => window.albumPage.files.albumPath), album);
  await until(b.page, (t) => window.albumPage.board.nowMs() > t, before, 30000, 'the board running on');
  await b.shot('own-bad-input');
});

test('an own photo and music dropped in appear in the main menu', async () => {
  await until(b.page, (t) => window.albumPage.board.screenText().includes(t), kMainMenu, 30000, 'the main menu');
  const before = await blackShare();
  await b.page.setInputFiles('#own-files', [
    { name: 'black.png', mimeType: 'image/png', buffer: grayPng(400, 300, 0) },
    { name: 'tone.wav', mimeType: 'audio/wav', buffer: toneWav() },
  ]);
  const message = await until(b.page, () => document.getElementById('message').textContent.startsWith('Your album')
    && document.getElementById('message').textContent, null, 30000, 'the new album');
  assert.match(message, /1 photo repeated to fill the album's 14/);
  assert.match(message, /The music: kept whole, 5 ms fades at the ends/);
  await until(b.page, (t) => window.albumPage.board.screenText().includes(t), kMainMenu, 30000, 'the main menu again');
  await b.page.waitForTimeout(500);
  // Both miniatures (144 x 108 each) black: about 40 % of the screen.
  const after = await blackShare();
  assert.ok(after > 0.35 && after > before + 0.1, `black share ${before} -> ${after}`);
  await b.shot('own-photo');
});

test('the album downloads as a folder that album-sim reads', async () => {
  const [download] = await Promise.all([b.page.waitForEvent('download'), b.page.click('#download-album')]);
  const zip = path.join(b.outputs, 'album.zip');
  await download.saveAs(zip);
  const names = unzipStored(readFileSync(zip), b.outputs);
  assert.equal(names.length, 29);
  assert.ok(names.includes('album/photo13.bmp') && names.includes('album/music.wav'));
  if (!albumSim) return;
  // The desktop album-sim shows it: the main menu comes within its 25 s.
  const script = path.join(b.outputs, 'main-menu.txt');
  writeFileSync(script, `expect text "${kMainMenu}" at 19 0 within 25\n`);
  execFileSync(albumSim, ['--headless', '--album', path.join(b.outputs, 'album'), '--script', script]);
});

test('a firmware ELF that is not ARM is refused, and the firmware running goes on', async () => {
  const before = await b.page.evaluate(() => window.albumPage.board.nowMs());
  // An ELF header of a 64-bit x86-64 program, nothing after it.
  const elf = Buffer.alloc(64);
  elf.write('\x7fELF', 0, 'latin1');
  elf[4] = 2;  // 64-bit
  elf[5] = 1;  // little-endian
  elf[6] = 1;
  elf.writeUInt16LE(2, 16);   // executable
  elf.writeUInt16LE(62, 18);  // x86-64
  await b.page.setInputFiles('#elf-file', { name: 'other.elf', mimeType: 'application/octet-stream', buffer: elf });
  const message = await until(b.page, () => document.getElementById('message').textContent.startsWith('other.elf')
    && document.getElementById('message').textContent, null, 30000, 'the message');
  assert.match(message, /the firmware that was running goes on/);
  assert.equal(await b.page.getAttribute('#message', 'class'), 'error');
  await until(b.page, (t) => window.albumPage.board.nowMs() > t + 200, before, 30000, 'the board running on');
  await b.shot('own-elf-refused');
});
