// Figures of the web build in headless Chromium, by hand (not a ctest: minutes long, and the
// numbers depend on the machine):
//   QUILLAMON_WEB_DIR=build-web/web NODE_PATH=build/tests/web/npm/node_modules \
//     node tests/web/measure.js [load|scenes|all] [runs]
// load:   load to the first drawn frame from 127.0.0.1, in fresh browsers and after reloads.
// scenes: frames per second of each scene of level one's autoplay in real time (about 4 min).
'use strict';

const h = require('./harness');

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  return {median, min: s[0], max: s[s.length - 1], n: s.length};
}

function firstFrame(page) {
  return page.waitForFunction(() => window.quillamon && window.quillamon.firstFrameMs,
                              {timeout: 120000, polling: 20})
      .then((handle) => handle.jsonValue());
}

async function measureLoad(ctx, runs) {
  const server = await h.startServer(h.webDir());
  ctx.onCleanup(() => server.close());
  const fresh = [];
  const reloads = [];
  for (let i = 0; i < runs; ++i) {
    const b = await h.launchBrowser();
    try {
      const {page} = await h.openPage(b.browser);
      await page.goto(h.gameUrl(server, {mute: 1}));
      fresh.push(await firstFrame(page));
      await page.reload();
      reloads.push(await firstFrame(page));
    } finally {
      await b.close();
    }
  }
  const f = stats(fresh);
  const r = stats(reloads);
  console.log(`load to first frame, fresh browser: median ${f.median.toFixed(0)} ms ` +
              `(${f.min.toFixed(0)}-${f.max.toFixed(0)}, ${f.n} runs)`);
  console.log(`load to first frame, reload (service worker and caches warm): median ` +
              `${r.median.toFixed(0)} ms (${r.min.toFixed(0)}-${r.max.toFixed(0)}, ${r.n} runs)`);
}

async function measureScenes(ctx) {
  const {server, browser} = await h.serveAndLaunch(ctx);
  const {page, log} = await h.openPage(browser);
  await page.goto(h.gameUrl(server, {autoplay: 1, seed: 5, mute: 1}));
  // Animation frames counted in the page, per scene, skipping each scene's first second (its
  // fade-in and first texture uploads).
  await page.evaluate(() => {
    window.sceneRates = {};
    let scene = null;
    let since = 0;
    const tick = (now) => {
      const q = window.quillamon || {};
      if (q.scene !== scene) {
        scene = q.scene;
        since = now + 1000;
      } else if (scene && now >= since) {
        const r = (window.sceneRates[scene] = window.sceneRates[scene] || {frames: 0, ms: 0});
        if (r.last !== undefined && now - r.last < 1000) r.ms += now - r.last;
        r.last = now;
        r.frames += 1;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await log.wait(/^autoplay: done 1\b/, {timeout: 600000});
  const rates = await page.evaluate(() => window.sceneRates);
  for (const [scene, r] of Object.entries(rates).sort((a, b) => a[1].frames / a[1].ms - b[1].frames / b[1].ms))
    console.log(`${scene}: ${(r.frames / (r.ms / 1000)).toFixed(1)} frames per second over ${(r.ms / 1000).toFixed(0)} s`);
}

const what = process.argv[2] || 'all';
const runs = Number(process.argv[3] || 5);
h.run('measure', async (ctx) => {
  if (what === 'load' || what === 'all') await measureLoad(ctx, runs);
  if (what === 'scenes' || what === 'all') await measureScenes(ctx);
}, {timeoutMs: 900000});
