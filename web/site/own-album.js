// A person's photos and music, picked or dropped, made into an album in the
// page (PagePacker: album-pack's conversion) and shown without a rebuild;
// the album running can be downloaded as a folder (zip).
import { albumFileNames } from './files.js';
import { zipFolder } from './zip.js';

const kPhotos = 14;
const kMaxPhotoPixels = 100e6;  // album-pack's bound
const kMusicRate = 31250;
const kMusicSeconds = 10;       // more than the board holds (8.09 s) and its loop's crossfade
const $ = (id) => document.getElementById(id);

async function filesOfEntry(entry) {
  if (entry.isFile) return [await new Promise((ok, fail) => entry.file(ok, fail))];
  if (!entry.isDirectory) return [];
  const reader = entry.createReader();
  const all = [];
  for (;;) {
    const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
    if (batch.length === 0) break;
    all.push(...batch);
  }
  all.sort((a, b) => a.name.localeCompare(b.name));
  return (await Promise.all(all.map(filesOfEntry))).flat();
}

export class OwnAlbum {
  constructor(page) {
    this.page = page;
    this.count = 0;
    $('own-files').onchange = async (e) => {
      await this.take([...e.target.files]);
      e.target.value = '';
    };
    $('download-album').onclick = () => this.download();
    const zone = document.body;
    zone.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
    zone.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    zone.addEventListener('drop', async (e) => {
      e.preventDefault();
      document.body.classList.remove('dropping');
      const entries = [...e.dataTransfer.items].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
      const files = entries.length ? (await Promise.all(entries.map(filesOfEntry))).flat() : [...e.dataTransfer.files];
      await this.take(files);
    });
  }

  // Sorts the files into photos and music, converts them, and restarts the
  // board on the new album; what could not be used is said, and the album
  // that was running goes on when nothing could.
  async take(files) {
    const page = this.page;
    const notes = [], problems = [];
    const photos = [];
    let music = null;
    for (const file of files) {
      if (file.type.startsWith('audio/') || /\.(wav|flac|ogg|oga|mp3|m4a|aac|opus|webm)$/i.test(file.name)) {
        if (music) notes.push(`${file.name}: one music file is used, ${music.file.name}`);
        else music = { file };
      } else {
        photos.push(file);
      }
    }
    const decoded = [];
    for (const file of photos) {
      if (decoded.length === kPhotos) {
        notes.push(`only the first ${kPhotos} photos are used`);
        break;
      }
      try {
        decoded.push(await this.decodePhoto(file));
      } catch (e) {
        problems.push(`${file.name}: ${e.message}`);
      }
    }
    if (music) {
      try {
        music.frames = await this.decodeMusic(music.file);
      } catch (e) {
        problems.push(`${music.file.name}: ${e.message}`);
        music = null;
      }
    }
    if (decoded.length === 0 && !music) {
      const why = problems.length ? problems.join('\n') : 'no photo or music file in it';
      page.say(`Nothing usable: ${why}\nThe album that was running goes on.`, true);
      return;
    }
    const folder = this.convert(decoded, music, notes, problems);
    if (!folder) return;
    const before = page.files.albumPath;
    page.files.albumPath = folder;
    const error = page.restart();
    if (error) {
      page.files.albumPath = before;
      problems.push(`the board did not start with it: ${error}`);
    } else {
      page.halted = false;
      notes.unshift(`Your album is running (${decoded.length} photo${decoded.length === 1 ? '' : 's'}` +
                    `${music ? ', your music' : ''}).`);
    }
    page.say([...notes, ...problems].join('\n'), problems.length > 0);
  }

  async decodePhoto(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    let bitmap;
    try {
      // As stored: the orientation is album-pack's to read and apply.
      bitmap = await createImageBitmap(new Blob([bytes]), { imageOrientation: 'none' });
    } catch {
      throw new Error('not an image this browser can decode');
    }
    const { width, height } = bitmap;
    if (width * height > kMaxPhotoPixels) {
      bitmap.close();
      throw new Error(`${width} x ${height} pixels, more than album-pack takes (100 megapixels)`);
    }
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return { name: file.name, bytes, width, height, rgba: context.getImageData(0, 0, width, height).data };
  }

  async decodeMusic(file) {
    const context = new OfflineAudioContext(2, 1, kMusicRate);
    let buffer;
    try {
      buffer = await context.decodeAudioData(await file.arrayBuffer());
    } catch {
      throw new Error('not sound this browser can decode');
    }
    const frames = Math.min(buffer.length, kMusicRate * kMusicSeconds);
    const left = buffer.getChannelData(0);
    const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    const stereo = new Float32Array(2 * frames);
    for (let i = 0; i < frames; i++) {
      stereo[2 * i] = left[i];
      stereo[2 * i + 1] = right[i];
    }
    return stereo;
  }

  // The new album's folder, made from the one running; null when it failed.
  convert(photos, music, notes, problems) {
    const module = this.page.module;
    const folder = `/own-album-${++this.count}`;
    const packer = new module.PagePacker(this.page.files.albumPath, folder, Number($('framing').value),
                                         Number($('dither').value));
    try {
      if (packer.error()) {
        problems.push(packer.error());
        return null;
      }
      if (photos.length > 0 && photos.length < kPhotos) {
        notes.push(`${photos.length} photo${photos.length === 1 ? '' : 's'} repeated to fill the album's ${kPhotos}`);
      }
      for (let i = 0; photos.length > 0 && i < kPhotos; i++) {
        const p = photos[i % photos.length];
        const error = this.withHeap(p.bytes, (file) =>
          this.withHeap(p.rgba, (rgba) => packer.photo(i, file, p.bytes.length, rgba, p.width, p.height)));
        if (error) {
          problems.push(`${p.name}: ${error}`);
          return null;
        }
      }
      if (music) {
        const error = this.withHeap(new Uint8Array(music.frames.buffer), (at) => packer.music(at, music.frames.length / 2));
        if (error) problems.push(`${music.file.name}: ${error}`);
        else notes.push(`The music: ${packer.note()}.`);
      }
      return folder;
    } finally {
      packer.delete();
    }
  }

  // Runs `use` with `bytes` copied into the module's memory.
  withHeap(bytes, use) {
    const module = this.page.module;
    const at = module._malloc(bytes.length);
    if (!at) return 'not enough memory';
    try {
      module.HEAPU8.set(bytes, at);
      return use(at);
    } finally {
      module._free(at);
    }
  }

  download() {
    const fs = this.page.module.FS;
    const dir = this.page.files.albumPath;
    const files = albumFileNames().map((name) => [name, fs.readFile(`${dir}/${name}`)]);
    const a = document.createElement('a');
    a.href = URL.createObjectURL(zipFolder('album', files));
    a.download = 'album.zip';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }
}
