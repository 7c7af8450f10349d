// The page: the board's picture on a canvas, the person's mouse, finger and
// keys as the board's inputs, the run paced against the wall clock, sound,
// screenshots, another firmware, and scenarios (scenario.js).
import { Sound } from './sound.js';
import { ScenarioView } from './scenario.js';
import { AlbumFiles, loadDefaultFiles } from './files.js';
import { OwnAlbum } from './own-album.js';

const kMinSpeed = 1 / 8, kMaxSpeed = 64;
const kPassBudgetMs = 12;  // wall ms a pass may spend running the board
const kMaxLagMs = 250;     // virtual ms the board may fall behind before it stops catching up
const kStatusPeriodMs = 250;  // between the status line's updates, as in the window
const kTextPeriodMs = 500;
const kStillPeriodMs = 50;  // between passes while the picture stands still  // between readings of the LCD's text
const Outcome = { Ran: 0, Held: 1, Ended: 2, Failed: 3, Halted: 4 };  // emu::RunStep::Outcome
const Hit = { None: 0, Lcd: 1, Key: 2, Button: 3 };

const $ = (id) => document.getElementById(id);

class Page {
  constructor(module) {
    this.module = module;
    this.board = new module.PageBoard();
    this.files = new AlbumFiles(module.FS);
    this.canvas = $('board');
    this.context2d = this.canvas.getContext('2d');
    this.speed = 1;
    this.paused = false;
    this.help = false;
    this.held = null;       // what the pointer holds: a key, a button or the touch
    this.keysDown = new Set();
    this.fps = 0;
    this.framesThisSecond = 0;
    this.sound = new Sound(this.board, module);
    this.scenario = new ScenarioView(this);
    this.ownAlbum = new OwnAlbum(this);
    this.firstFrameAt = null;
    this.reportsShown = 0;
    this.statusAt = -Infinity;  // when the status line's time last moved on
    this.statusMs = 0;
  }

  // Starts a fresh board on the page's firmware and album; a message when it
  // did not (the board that was running goes on).
  restart() {
    const error = this.board.start(this.files.elfPath, this.files.albumPath, $('auto-calibrate').checked);
    if (error) return error;
    this.virtualMs = 0;
    this.resize();
    return '';
  }

  resize() {
    this.board.setScale(Number($('scale').value));
    this.canvas.width = this.board.width();
    this.canvas.height = this.board.height();
    this.image = null;
  }

  say(text, error = false) {
    $('message').textContent = text;
    $('message').className = error ? 'error' : '';
  }

  start() {
    this.bindControls();
    this.bindPointer();
    this.bindKeys();
    this.lastWall = performance.now();
    this.secondStart = this.lastWall;
    requestAnimationFrame((t) => this.pass(t));
  }

  // One animation frame: the board run up to the wall clock's virtual time,
  // within a budget, then drawn.
  pass(wall) {
    // While the picture stands still, as the window does, a pass every
    // kStillPeriodMs rather than every frame; an input brings the next at once.
    if (this.still && !this.inputSeen && wall - this.lastWall < kStillPeriodMs) {
      requestAnimationFrame((t) => this.pass(t));
      return;
    }
    this.inputSeen = false;
    const elapsed = Math.min(wall - this.lastWall, 100);
    this.lastWall = wall;
    const running = !this.paused && !this.halted;
    if (running) {
      this.virtualMs += elapsed * this.speed;
      const start = performance.now();
      // Steps of at most 20 virtual ms up to the wall clock's time, each to
      // a target of its own (the board's time may stop a hair short of it).
      let reached = this.board.nowMs();
      while (reached < this.virtualMs && performance.now() - start < kPassBudgetMs) {
        const target = Math.min(this.virtualMs, reached + 20);
        const outcome = this.board.run(target);
        reached = target;
        if (outcome === Outcome.Halted) {
          this.halted = true;
          this.say(`The core halted: ${this.board.haltMessage()}`, true);
          break;
        }
        // The board stands where a scenario ended or failed, as in the window.
        if (outcome === Outcome.Ended || outcome === Outcome.Failed) {
          if (!this.paused) this.togglePause();
          break;
        }
      }
      if (this.virtualMs - reached > kMaxLagMs) this.virtualMs = reached;
    }
    this.sound.pump(running && this.speed === 1);
    this.scenario.update();
    this.draw();
    const volume = this.volumeText();
    if (volume !== this.volumeShown) $('volume').textContent = this.volumeShown = volume;
    if ($('screen-details').open && wall - (this.textShownAt || 0) > kTextPeriodMs) {
      this.textShownAt = wall;
      const text = this.board.screenText();
      if ($('screen-text').textContent !== text) $('screen-text').textContent = text;
    }
    if (this.board.reportCount() !== this.reportsShown) {
      this.reportsShown = this.board.reportCount();
      this.say(this.board.reports().trim(), true);
    }
    if (wall - this.secondStart >= 1000) {
      this.fps = (this.framesThisSecond * 1000) / (wall - this.secondStart);
      this.framesThisSecond = 0;
      this.secondStart = wall;
    }
    requestAnimationFrame((t) => this.pass(t));
  }

  draw() {
    const wall = performance.now();
    if (wall - this.statusAt >= kStatusPeriodMs) {
      this.statusAt = wall;
      this.statusMs = this.board.nowMs();
    }
    const n = this.board.paint(this.statusMs, this.speed, this.fps, this.paused, this.help);
    this.still = n === 0;
    if (n === 0) return;
    this.framesThisSecond++;
    const image = this.pixelView();
    for (let i = 0; i < n; i++) {
      const x = this.board.rectX(i), y = this.board.rectY(i), rw = this.board.rectW(i), rh = this.board.rectH(i);
      this.context2d.putImageData(image, 0, 0, x, y, rw, rh);
    }
    if (this.firstFrameAt === null) {
      this.firstFrameAt = performance.now();
      document.body.dataset.firstFrameMs = this.firstFrameAt.toFixed(0);
    }
  }

  // The painter's RGBA rows in the module's memory, seen as an ImageData
  // without a copy; made again when the memory has grown (its buffer is
  // then another) or the picture changed size.
  pixelView() {
    const buffer = this.module.HEAPU8.buffer, at = this.board.pixels();
    if (!this.image || this.imageBuffer !== buffer || this.imageAt !== at) {
      const w = this.canvas.width, h = this.canvas.height;
      this.image = new ImageData(new Uint8ClampedArray(buffer, at, w * h * 4), w, h);
      this.imageBuffer = buffer;
      this.imageAt = at;
    }
    return this.image;
  }

  volumeText() {
    const db = this.board.volumeDb();
    return db <= -1000 ? 'Volume: silent' : `Volume: ${db.toFixed(1)} dB`;
  }

  setSpeed(speed) {
    this.speed = Math.min(kMaxSpeed, Math.max(kMinSpeed, speed));
    $('speed').textContent = `${this.speed}×`;
  }

  togglePause() {
    this.paused = !this.paused;
    $('pause').textContent = this.paused ? 'Run' : 'Pause';
    this.statusAt = -Infinity;  // the time the board stands at, at once
  }

  screenshot() {
    this.canvas.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = `album-${this.board.nowMs().toFixed(0)}ms.png`;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }, 'image/png');
  }

  // The first gesture starts the sound, as browsers require.
  gesture() {
    this.sound.start().catch((e) => this.say(`No sound: ${e.message}`, true));
  }

  bindControls() {
    $('pause').onclick = () => this.togglePause();
    $('slower').onclick = () => this.setSpeed(this.speed / 2);
    $('faster').onclick = () => this.setSpeed(this.speed * 2);
    $('scale').onchange = () => this.resize();
    $('screenshot').onclick = () => this.screenshot();
    $('mute').onclick = () => {
      this.sound.muted = !this.sound.muted;
      $('mute').textContent = this.sound.muted ? 'Unmute' : 'Mute';
    };
    $('restart').onclick = () => {
      this.halted = false;
      const error = this.restart();
      this.say(error ? `The board did not restart: ${error}` : 'The board restarted.', !!error);
    };
    $('elf-file').onchange = async (e) => {
      const file = e.target.files[0];
      if (!file) return;
      const error = this.files.tryFirmware(new Uint8Array(await file.arrayBuffer()), () => this.restart());
      this.say(error ? `${file.name}: ${error}; the firmware that was running goes on.` : `${file.name} is running.`,
               !!error);
      if (!error) this.halted = false;
      e.target.value = '';
    };
    $('scenario-file').onchange = async (e) => {
      const file = e.target.files[0];
      if (!file) return;
      this.scenario.run(file.name, await file.text());
      e.target.value = '';
    };
    for (const kind of ['pointerdown', 'pointerup', 'pointermove', 'keydown', 'keyup']) {
      document.addEventListener(kind, () => { this.inputSeen = true; }, { capture: true, passive: true });
    }
    document.addEventListener('pointerdown', () => this.gesture(), { once: true });
    document.addEventListener('keydown', () => this.gesture(), { once: true });
  }

  // The LCD as the touchscreen; the keypad and buttons pressed while held.
  bindPointer() {
    const at = (e) => {
      const r = this.canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * this.canvas.width / r.width),
              Math.floor((e.clientY - r.top) * this.canvas.height / r.height)];
    };
    this.canvas.addEventListener('pointerdown', (e) => {
      if (this.held) return;
      const [x, y] = at(e);
      const kind = this.board.hit(x, y);
      if (kind === Hit.None) return;
      this.canvas.setPointerCapture(e.pointerId);
      e.preventDefault();
      if (kind === Hit.Lcd) {
        this.held = { kind };
        this.board.touch(this.board.hitX(), this.board.hitY());
      } else if (kind === Hit.Key) {
        this.held = { kind, key: this.board.hitKey() };
        this.board.setKey(this.held.key, true);
      } else {
        this.held = { kind, right: this.board.hitRight() };
        this.board.setButton(this.held.right, true);
      }
    });
    this.canvas.addEventListener('pointermove', (e) => {
      if (!this.held || this.held.kind !== Hit.Lcd) return;
      const [x, y] = at(e);
      if (this.board.hit(x, y) === Hit.Lcd) this.board.touch(this.board.hitX(), this.board.hitY());
    });
    const up = () => {
      const h = this.held;
      if (!h) return;
      this.held = null;
      if (h.kind === Hit.Lcd) this.board.release();
      else if (h.kind === Hit.Key && !this.keysDown.has(`key${h.key}`)) this.board.setKey(h.key, false);
      else if (h.kind === Hit.Button && !this.keysDown.has(`button${h.right}`)) this.board.setButton(h.right, false);
    };
    this.canvas.addEventListener('pointerup', up);
    this.canvas.addEventListener('pointercancel', up);
  }

  // The window's keys: 0-9 and A-F the keypad, the arrows the push buttons.
  bindKeys() {
    const keypadCode = (e) => {
      if (/^Digit[0-9]$/.test(e.code) || /^Numpad[0-9]$/.test(e.code)) return Number(e.code.slice(-1));
      if (/^Key[A-F]$/.test(e.code)) return 10 + e.code.charCodeAt(3) - 65;
      return -1;
    };
    const onKey = (e, down) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      // A key or button held by the keyboard stays down while the mouse
      // lets go of it, and the other way round.
      const hold = (name, mouseHolds, set) => {
        if (down) this.keysDown.add(name); else this.keysDown.delete(name);
        if (down || !mouseHolds) set();
        e.preventDefault();
      };
      const code = keypadCode(e);
      if (code >= 0) {
        hold(`key${code}`, this.held?.kind === Hit.Key && this.held.key === code, () => this.board.setKey(code, down));
        return;
      }
      if (e.code === 'ArrowLeft' || e.code === 'ArrowRight') {
        const right = e.code === 'ArrowRight';
        hold(`button${right}`, this.held?.kind === Hit.Button && this.held.right === right,
             () => this.board.setButton(right, down));
        return;
      }
      if (!down || e.repeat) return;
      switch (e.key) {
        case ' ': this.togglePause(); break;
        case '+': case '=': this.setSpeed(this.speed * 2); break;
        case '-': this.setSpeed(this.speed / 2); break;
        case 'h': case 'H': case 'F1': this.help = !this.help; break;
        case 's': case 'S': this.screenshot(); break;
        default: return;
      }
      e.preventDefault();
    };
    document.addEventListener('keydown', (e) => onKey(e, true));
    document.addEventListener('keyup', (e) => onKey(e, false));
  }
}

async function main() {
  const module = await AlbumModule();
  const page = new Page(module);
  window.albumPage = page;  // for the browser tests and a curious person's console
  try {
    await loadDefaultFiles(page.files);
  } catch (e) {
    page.say(`The firmware or the album did not load: ${e.message}`, true);
    return;
  }
  const error = page.restart();
  if (error) page.say(`The board did not start: ${error}`, true);
  page.start();
}

main();
