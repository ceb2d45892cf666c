// The desktop program as the reference for the browser: its headless autoplay, the scenes it
// announces, and its frames (--frames) for the same seed.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function binary() {
  const b = process.env.QUILLAMON_DESKTOP;
  if (!b) throw new Error('QUILLAMON_DESKTOP is not set (the desktop program, build/quillamon)');
  return b;
}

// Runs `quillamon --headless --fast --autoplay LEVEL --seed SEED` with its own data folder and,
// with frames: true, a frames folder. Resolves to {scenes, done, frames} once it ends well.
function autoplay({level, seed, frames = false, ctx}) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'quillamon-desktop-data-'));
  const framesDir = frames ? fs.mkdtempSync(path.join(os.tmpdir(), 'quillamon-desktop-frames-')) : null;
  ctx.onCleanup(() => {
    fs.rmSync(data, {recursive: true, force: true});
    if (framesDir) fs.rmSync(framesDir, {recursive: true, force: true});
  });
  const args = ['--headless', '--fast', '--mute', '--seed', String(seed), '--autoplay', String(level),
                '--data', data];
  if (framesDir) args.push('--frames', framesDir);
  return new Promise((resolve, reject) => {
    const child = spawn(binary(), args, {
      env: {...process.env, SDL_AUDIODRIVER: 'dummy'},
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('error', reject);
    child.on('close', (code) => {
      const lines = out.split('\n');
      const done = lines.find((l) => /^autoplay: done /.test(l));
      if (code !== 0 || !done) {
        reject(new Error(`desktop autoplay failed (exit ${code}):\n${out}\n${err}`));
        return;
      }
      resolve({scenes: lines.filter((l) => /^scene \S+$/.test(l)), done, frames: framesDir});
    });
  });
}

module.exports = {autoplay};
