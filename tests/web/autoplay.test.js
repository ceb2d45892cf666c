// Level one plays itself in the browser to "autoplay: done 1", through the same scenes, in the
// same order and in the same game time as the desktop program with the same seed, and says
// nothing is wrong on the way.
'use strict';

const assert = require('node:assert/strict');
const h = require('./harness');
const desktop = require('./desktop');

const SEED = 5;

h.run('web.autoplay', async (ctx) => {
  const {server, browser} = await h.serveAndLaunch(ctx);
  const {page, log} = await h.openPage(browser);
  const started = Date.now();
  await page.goto(h.gameUrl(server, {autoplay: 1, seed: SEED, fast: 1, mute: 1}));
  // The desktop run meanwhile, for its list of scenes.
  const reference = desktop.autoplay({level: 1, seed: SEED, ctx});
  const done = await log.wait(/^autoplay: done 1\b/, {timeout: 240000});
  const seconds = (Date.now() - started) / 1000;
  const scenes = log.lines.filter((l) => /^scene \S+$/.test(l.text)).map((l) => l.text);
  const ref = await reference;
  assert.deepEqual(scenes, ref.scenes, 'the same scenes as the desktop program, in order');
  assert.match(done.text, /scenes=12\b/);
  // The same seed plays the same game: the same game time, to the tenth of a second.
  assert.equal(done.text, ref.done, 'the same play as the desktop program');
  const warnings = log.lines.filter((l) => /warning/i.test(l.text));
  assert.deepEqual(warnings.map((l) => l.text), [], 'no warnings on the way');
  log.failOnPageError();
  console.log(`web.autoplay: "${done.text}" after ${seconds.toFixed(1)} s in the browser ` +
              `(desktop: "${ref.done}")`);
});
