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
// with frames: true, a frames folder. Resolves to {scenes, done, frames, data} once it ends well.
// quitAfter: leave after that many seconds of game time (then there is no "done" line).
// data: a data folder to use (an earlier run's), else a new one.
function autoplay({level, seed, frames = false, quitAfter = 0, data = null, ctx}) {
  const ownData = !data;
  if (ownData) data = fs.mkdtempSync(path.join(os.tmpdir(), 'quillamon-desktop-data-'));
  const framesDir = frames ? fs.mkdtempSync(path.join(os.tmpdir(), 'quillamon-desktop-frames-')) : null;
  ctx.onCleanup(() => {
    if (ownData) fs.rmSync(data, {recursive: true, force: true});
    if (framesDir) fs.rmSync(framesDir, {recursive: true, force: true});
  });
  const args = ['--headless', '--fast', '--mute', '--seed', String(seed), '--autoplay', String(level),
                '--data', data];
  if (framesDir) args.push('--frames', framesDir);
  if (quitAfter > 0) args.push('--quit-after', String(quitAfter));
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
      if (code !== 0 || (!done && !quitAfter)) {
        reject(new Error(`desktop autoplay failed (exit ${code}):\n${out}\n${err}`));
        return;
      }
      resolve({scenes: lines.filter((l) => /^scene \S+$/.test(l)), done, frames: framesDir, data});
    });
  });
}

module.exports = {autoplay};
