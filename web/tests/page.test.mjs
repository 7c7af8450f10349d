// The page in chromium headless, as a person uses it: it loads, the
// calibration answers clicks on its boxes, the main menu comes, a push
// button starts the slideshow whose pictures change and whose music plays,
// the pause menu's slider changes the volume, a finger works it as the
// mouse does, and scenarios run and report their result.
// Screenshots go to ALBUM_WEB_OUTPUTS.
//
//   ALBUM_WEB_SITE=build/wasm/site ALBUM_WEB_OUTPUTS=DIR node web/tests/run.mjs
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { buttonPoint, canvasPicture, kMainMenu, lcdPoint, openTestPage, press, until } from './browser.mjs';

let b;

before(async () => {
  b = await openTestPage();
});

after(async () => {
  if (b) await b.close();
});

test('the page loads and shows the board', async () => {
  await until(b.page, () => document.body.dataset.firstFrameMs, null, 30000, 'the first frame');
  await until(b.page, () => window.albumPage.board.nowMs() > 500, null, 30000, 'the board running');
  await b.shot('loaded');
  assert.deepEqual(b.errors, []);
});

test('the calibration answers clicks on its boxes, then the main menu appears', async () => {
  for (let box = 0; box < 3; box++) {
    const at = await until(b.page, () => {
      const board = window.albumPage.board;
      return board.calibrationLeft() >= 0 && !window.albumPage.held &&
             [board.calibrationLeft(), board.calibrationTop()];
    }, null, 60000, `calibration box ${box + 1}`);
    if (box === 0) await b.shot('calibration');
    await press(b.page, await lcdPoint(b.page, at[0] + 3, at[1] + 3));
    // The next box shows once this one has been let go.
    await until(b.page, ([l, t]) => {
      const board = window.albumPage.board;
      return board.calibrationLeft() !== l || board.calibrationTop() !== t;
    }, at, 30000, `calibration box ${box + 1} answered`);
  }
  await until(b.page, (text) => window.albumPage.board.screenText().includes(text), kMainMenu, 60000, 'the main menu');
  await b.shot('main-menu');
});

test('a push button starts the slideshow, and its pictures change', async () => {
  const menu = await canvasPicture(b.page);
  await press(b.page, await buttonPoint(b.page, false));
  await until(b.page, (text) => !window.albumPage.board.screenText().includes(text), kMainMenu, 30000,
              'the slideshow');
  const first = await canvasPicture(b.page);
  await b.page.waitForTimeout(5000);
  const later = await canvasPicture(b.page);
  assert.notEqual(first, menu);
  assert.notEqual(later, first, 'the slideshow moved on');
  // The clicks started the sound: the codec's music goes to the audio device.
  const sound = await b.page.evaluate(() => {
    const s = window.albumPage.sound;
    return { started: !!s.context, playing: s.playing, queued: s.queued };
  });
  assert.deepEqual({ started: sound.started, playing: sound.playing }, { started: true, playing: true });
  assert.ok(sound.queued > 0, 'sound was sent to the audio device');
  await b.shot('slideshow');
});

test("the pause menu's slider changes the volume", async () => {
  await press(b.page, await buttonPoint(b.page, true));
  await until(b.page, () => window.albumPage.board.screenText().includes('Volumen:'), null, 30000, 'the pause menu');
  const before = await b.page.evaluate(() => window.albumPage.board.volumeDb());
  await press(b.page, await lcdPoint(b.page, 40, 30), 300);
  const lower = await until(b.page, (v) => {
    const now = window.albumPage.board.volumeDb();
    return now < v && now;
  }, before, 30000, 'a lower volume');
  assert.ok(lower < before);
  await b.shot('pause-menu');
});

test('a finger on the LCD is the touchscreen', async () => {
  // The pause menu's order button, touched for 150 ms.
  const at = await lcdPoint(b.page, 160, 90);
  const cdp = await b.page.context().newCDPSession(b.page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y }] });
  await b.page.waitForTimeout(150);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await until(b.page, () => window.albumPage.board.screenText().includes('Aleatorio'), null, 30000,
              'the order switched to Aleatorio');
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await b.shot('touched');
});

async function runScenario(name, text) {
  await b.page.evaluate(() => { document.body.dataset.scenario = ''; });
  await b.page.setInputFiles('#scenario-file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
  return until(b.page, () => ['passed', 'failed', 'quit'].includes(document.body.dataset.scenario) &&
                             document.body.dataset.scenario, null, 30000, `the scenario ${name}`);
}

test('a scenario runs in the page and its result shows', async () => {
  assert.equal(await runScenario('short.txt', '# a second of the board\nwait 1\n'), 'passed');
  assert.equal(await runScenario('failing.txt', 'wait 0.5\nexpect text "Nada de esto" at 0 0 within 0.5\n'), 'failed');
  const message = await b.page.textContent('#message');
  assert.match(message, /failing\.txt:2:/);
  assert.equal(await b.page.textContent('#scenario-result'), 'failed');
  await b.shot('scenario-failed');
});

test('a scenario that does not parse is reported, and the board goes on where it was', async () => {
  // The failed scenario left the board paused where it failed.
  assert.equal(await b.page.textContent('#pause'), 'Run');
  await b.page.click('#pause');
  const before = await b.page.evaluate(() => window.albumPage.board.nowMs());
  assert.ok(before > 900, 'the board has run since the failed scenario started');
  await b.page.setInputFiles('#scenario-file', { name: 'bad.txt', mimeType: 'text/plain', buffer: Buffer.from('fly 3\n') });
  const message = await until(b.page, () => {
    const m = document.getElementById('message');
    return m.className === 'error' && m.textContent.startsWith('bad.txt') && m.textContent;
  }, null, 30000, 'the error');
  assert.match(message, /^bad\.txt:1: /);
  await until(b.page, (t) => window.albumPage.board.nowMs() > t + 500, before, 30000, 'the board running on');
  assert.deepEqual(b.errors, []);
});
