// The codec's sound in the audio thread: chunks of interleaved stereo
// frames (already at the device's rate) queued as they come from the page,
// played in order, silence when the queue runs dry.
class BoardSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0; // frames of chunks[0] already played
    this.port.onmessage = (e) => {
      if (e.data === 'flush') {
        this.chunks = [];
        this.offset = 0;
      } else {
        this.chunks.push(e.data);
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    for (let i = 0; i < left.length; i++) {
      const chunk = this.chunks[0];
      if (!chunk) {
        left[i] = right[i] = 0;
        continue;
      }
      left[i] = chunk[2 * this.offset];
      right[i] = chunk[2 * this.offset + 1];
      if (++this.offset * 2 >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    return true;
  }
}

registerProcessor('board-sound', BoardSound);
