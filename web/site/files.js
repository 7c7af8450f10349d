// The firmware and the album in the module's file system, where the board
// loads them from: the page's own (fetched from the site), or a person's.
const kPhotos = 14;

export function albumFileNames() {
  const names = [];
  for (let i = 0; i < kPhotos; i++) names.push(`photo${String(i).padStart(2, '0')}.bmp`);
  for (let i = 0; i < kPhotos; i++) names.push(`min${String(i).padStart(2, '0')}.bmp`);
  names.push('music.wav');
  return names;
}

export class AlbumFiles {
  constructor(fs) {
    this.fs = fs;
    this.count = 0;  // each firmware or album gets a path of its own
    this.elfPath = '';
    this.albumPath = '';
  }

  fresh(kind) {
    return `/${kind}-${++this.count}`;
  }

  writeElf(bytes) {
    const path = this.fresh('firmware') + '.elf';
    this.fs.writeFile(path, bytes);
    return path;
  }

  writeAlbum(files) {
    const dir = this.fresh('album');
    this.fs.mkdir(dir);
    for (const [name, bytes] of files) this.fs.writeFile(`${dir}/${name}`, bytes);
    return dir;
  }

  // Tries a person's firmware: kept when `restart` starts a board with it,
  // else the one before stays.  The loader's message when it failed.
  tryFirmware(bytes, restart) {
    const before = this.elfPath;
    this.elfPath = this.writeElf(bytes);
    const error = restart();
    if (!error) return '';
    const path = this.elfPath;
    this.elfPath = before;
    return error.replace(`${path}: `, '');  // the page's own name for the file says nothing
  }
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

export async function loadDefaultFiles(files) {
  const names = albumFileNames();
  const [elf, ...album] = await Promise.all([fetchBytes('album.elf'), ...names.map((n) => fetchBytes(`album/${n}`))]);
  files.elfPath = files.writeElf(elf);
  files.albumPath = files.writeAlbum(names.map((n, i) => [n, album[i]]));
}
