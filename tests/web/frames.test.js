// The browser draws what the desktop draws: level one's autoplay with the same seed, from the
// loading screen through the menus into the first step scene, each scene's first settled frame
// and its last one (frames=1 in the page, --frames on the desktop), compared picture by picture
// within a small tolerance for the two GL implementations. (Recording frames slows both
// programs down several times, so the comparison stops in the first step scene.)
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {PNG} = require('pngjs');
const h = require('./harness');
const desktop = require('./desktop');

const SEED = 5;
// Game seconds: the first step scene (MakingView1, entered at about 24 s) has settled.
const QUIT_AFTER = 30;
const LAST_FRAME = '005-MakingView1-start.png';
const compared = (n) => n.endsWith('.png') && (n < '005-' || n === LAST_FRAME);
// A pixel differs when a channel is off by more than this (of 255).
const PIXEL_TOLERANCE = 24;
// At most this share of a picture's pixels may differ, and the mean difference stays below
// MEAN_TOLERANCE: a moved sprite, a missing one or a wrong colour is far above both.
const SHARE_TOLERANCE = 0.003;
const MEAN_TOLERANCE = 1.0;

function compare(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return {sizeMismatch: `${a.width}x${a.height} vs ${b.width}x${b.height}`};
  let differing = 0;
  let sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > PIXEL_TOLERANCE) ++differing;
  }
  const pixels = a.width * a.height;
  return {share: differing / pixels, mean: sum / (pixels * 3)};
}

async function webFrames(page) {
  return page.evaluate(() => {
    const FS = window.Module.FS;
    const out = {};
    for (const name of FS.readdir('/frames').filter((n) => n.endsWith('.png')).sort()) {
      const bytes = FS.readFile('/frames/' + name);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out[name] = btoa(s);
    }
    return out;
  });
}

h.run('web.frames', async (ctx) => {
  const reference = desktop.autoplay({level: 1, seed: SEED, frames: true, quitAfter: QUIT_AFTER, ctx});
  const {server, browser} = await h.serveAndLaunch(ctx);
  const {page, log} = await h.openPage(browser);
  await page.goto(h.gameUrl(server, {autoplay: 1, seed: SEED, fast: 1, mute: 1, frames: 1}));
  await page.waitForFunction((last) => {
    try {
      return window.Module.FS.readdir('/frames').includes(last);
    } catch {
      return false;
    }
  }, {timeout: 240000, polling: 200}, LAST_FRAME);
  const web = await webFrames(page);
  const ref = await reference;

  // Every desktop frame up to the first step scene's start; the desktop's last "end" frame is
  // where --quit-after stopped it.
  const desktopNames = fs.readdirSync(ref.frames).filter(compared).sort();
  const webNames = Object.keys(web).filter(compared).sort();
  assert.deepEqual(webNames, desktopNames, 'the same frames, scene by scene');
  assert.equal(desktopNames.length, 9, `both ends of four scenes and the step scene's start`);

  const keep = process.env.QUILLAMON_WEB_KEEP_FRAMES ||
               fs.mkdtempSync(path.join(os.tmpdir(), 'quillamon-web-frames-'));
  const failures = [];
  for (const name of desktopNames) {
    const w = PNG.sync.read(Buffer.from(web[name], 'base64'));
    const d = PNG.sync.read(fs.readFileSync(path.join(ref.frames, name)));
    const r = compare(w, d);
    const line = r.sizeMismatch ? `${name}: size ${r.sizeMismatch}`
                                : `${name}: ${(r.share * 100).toFixed(3)} % of pixels differ, ` +
                                      `mean difference ${r.mean.toFixed(3)}`;
    console.log(line);
    if (r.sizeMismatch || r.share > SHARE_TOLERANCE || r.mean > MEAN_TOLERANCE) {
      failures.push(line);
      fs.writeFileSync(path.join(keep, `web-${name}`), Buffer.from(web[name], 'base64'));
      fs.copyFileSync(path.join(ref.frames, name), path.join(keep, `desktop-${name}`));
    }
  }
  if (failures.length === 0 && !process.env.QUILLAMON_WEB_KEEP_FRAMES)
    fs.rmSync(keep, {recursive: true, force: true});
  assert.deepEqual(failures, [], `frames that differ from the desktop's (kept in ${keep})`);
  log.failOnPageError();
});
