// The board's sound through Web Audio.  Browsers start audio only after a
// gesture, so start() comes with the first click or key.  The frames come
// converted to the device's rate by the board's resampler; they play
// through an AudioWorklet, or a ScriptProcessorNode where there is none.
// Sound plays at 1× only (as in the desktop window): at another speed, or
// paused, the queue is emptied.
const kMaxQueue = 0.25; // s of sound queued before the oldest is dropped

export class Sound {
  constructor(board, module) {
    this.board = board;
    this.module = module;
    this.context = null;
    this.muted = false;
    this.playing = false;
  }

  async start() {
    if (this.context) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.context = new Context();
    const rate = this.context.sampleRate;
    if (this.context.audioWorklet) {
      await this.context.audioWorklet.addModule('sound-worklet.js');
      this.node = new AudioWorkletNode(this.context, 'board-sound', { outputChannelCount: [2] });
      this.send = (frames) => this.node.port.postMessage(frames, [frames.buffer]);
      this.flush = () => this.node.port.postMessage('flush');
    } else {
      this.fallback();
    }
    this.node.connect(this.context.destination);
    this.board.startSound(rate);
    this.queued = 0;
  }

  // A ScriptProcessorNode pulling from a queue of its own.
  fallback() {
    const queue = [];
    let offset = 0;
    this.node = this.context.createScriptProcessor(2048, 0, 2);
    this.node.onaudioprocess = (e) => {
      const left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
      for (let i = 0; i < left.length; i++) {
        const chunk = queue[0];
        if (!chunk) { left[i] = right[i] = 0; continue; }
        left[i] = chunk[2 * offset];
        right[i] = chunk[2 * offset + 1];
        if (++offset * 2 >= chunk.length) { queue.shift(); offset = 0; }
      }
    };
    this.send = (frames) => queue.push(frames);
    this.flush = () => { queue.length = 0; offset = 0; };
  }

  // After each pass: the frames converted since the last one, played or dropped.
  pump(playing) {
    if (!this.context) return;
    const n = this.board.takeSound();
    const play = playing && !this.muted;
    if (!play) {
      if (this.playing) this.flush();
      this.playing = false;
      return;
    }
    if (!this.playing) this.queueStart = this.context.currentTime;
    this.playing = true;
    if (n === 0) return;
    const start = this.board.soundFrames() / 4;
    const frames = this.module.HEAPF32.slice(start, start + 2 * n);
    // The wall clock and the device's clock drift apart: a queue grown past
    // its bound is emptied rather than left to lag.
    const ahead = this.queued - (this.context.currentTime - this.queueStart);
    if (ahead > kMaxQueue) {
      this.flush();
      this.queueStart = this.context.currentTime;
      this.queued = 0;
    } else if (ahead < 0) {
      this.queueStart = this.context.currentTime;
      this.queued = 0;
    }
    this.queued += n / this.context.sampleRate;
    this.send(frames);
  }
}
