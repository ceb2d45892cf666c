// One way into the game by finger, with real touch events (DevTools Input.dispatchTouchEvent):
// the main menu's play button, level one on the level screen, and the first knife stroke in the
// first step scene, which cuts the end piece off the carrot. Coordinates are design points of
// the 768 x 1024 layout (y upwards), as the scenes place their buttons.
'use strict';

const assert = require('node:assert/strict');
const {PNG} = require('pngjs');
const h = require('./harness');

const PLAY = {x: 367, y: 172};
const LEVEL_ONE = {x: 238, y: 588};
const KNIFE_HOME = {x: 670, y: 200};
const FIRST_CUT = {x: 526, y: 370};
// The carrot's tip, right of the first cut line, in page pixels.
const TIP_BOX = {x: 530, y: 615, w: 90, h: 65};

function isCarrot(r, g, b) {
  return r > 220 && g > 100 && g < 175 && b < 90;
}

// Carrot-coloured pixels in the box, on a screenshot of the page.
async function carrotPixels(page) {
  const png = PNG.sync.read(await page.screenshot({type: 'png'}));
  let n = 0;
  for (let y = TIP_BOX.y; y < TIP_BOX.y + TIP_BOX.h; ++y) {
    for (let x = TIP_BOX.x; x < TIP_BOX.x + TIP_BOX.w; ++x) {
      const i = (y * png.width + x) * 4;
      if (isCarrot(png.data[i], png.data[i + 1], png.data[i + 2])) ++n;
    }
  }
  return n;
}

// Polls until fn() gives a truthy value or the time is up; returns the last value.
async function until(fn, {timeout, every = 250}) {
  const end = Date.now() + timeout;
  let v = await fn();
  while (!v && Date.now() < end) {
    await h.sleep(every);
    v = await fn();
  }
  return v;
}

const scene = (page) => page.evaluate(() => window.quillamon && window.quillamon.scene);

// Taps at `at` until the scene changes from `from`, as a child taps again when nothing happens
// (the buttons take touches only once they have come in). Returns the number of taps.
async function tapUntilLeaving(page, finger, at, from, {timeout = 30000} = {}) {
  const end = Date.now() + timeout;
  for (let taps = 1; Date.now() < end; ++taps) {
    await finger.tap(at);
    if (await until(async () => (await scene(page)) !== from, {timeout: 2500})) return taps;
  }
  throw new Error(`tapping at (${at.x}, ${at.y}) did not leave ${from} within ${timeout} ms`);
}

h.run('web.touch', async (ctx) => {
  const {server, browser} = await h.serveAndLaunch(ctx);
  const {page, log} = await h.openPage(browser, {touch: true});
  // Real time, as a child plays: the taps and the drag take the time they take.
  await page.goto(h.gameUrl(server, {mute: 1}));
  const finger = await h.Finger.on(page);

  await h.waitForScene(page, 'HelloWorld', {timeout: 120000});
  // Beside the play button nothing happens.
  await finger.tap({x: 367, y: 420});
  await h.sleep(3000);
  assert.equal(await scene(page), 'HelloWorld', 'a tap beside the play button stays in the menu');
  await tapUntilLeaving(page, finger, PLAY, 'HelloWorld');
  await h.waitForScene(page, 'LevelScreen', {timeout: 20000});

  // The level screen shows its landscape first and takes touches only after that.
  await tapUntilLeaving(page, finger, LEVEL_ONE, 'LevelScreen');
  await h.waitForScene(page, 'MakingView1', {timeout: 60000});
  // The knife slides in and the hint shows where it goes.
  await h.sleep(3000);
  const before = await carrotPixels(page);
  assert.ok(before > 1000, `the carrot's tip is on the board (${before} pixels)`);

  // A drag that misses the knife cuts nothing.
  await finger.drag({x: 450, y: 150}, {x: 450, y: 330});
  await h.sleep(3000);
  const missed = await carrotPixels(page);
  assert.ok(missed > before * 0.8, `a drag beside the knife leaves the carrot whole (${missed})`);

  // The knife from its place to the first line: the end piece is cut off and taken away.
  await finger.drag(KNIFE_HOME, FIRST_CUT);
  let after = before;
  await until(async () => (after = await carrotPixels(page)) < before * 0.2, {timeout: 10000});
  assert.ok(after < before * 0.2,
            `the first cut takes the carrot's tip away (${before} -> ${after} pixels)`);
  assert.equal(await scene(page), 'MakingView1');
  log.failOnPageError();
  console.log(`web.touch: carrot tip pixels ${before}, after a miss ${missed}, after the cut ${after}`);
});
