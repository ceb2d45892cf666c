// The grown-ups' gate on the game's own page, worked by real touch events: taps and short presses
// never open it, nor does a wrong sum; the whole task (hold two seconds, then the right sum)
// does, once.
'use strict';

const assert = require('node:assert/strict');
const h = require('./harness');

async function openGate(page) {
  await page.evaluate(() => {
    window.gateResult = [];
    window.quillamonGate(() => window.gateResult.push('pass'), () => window.gateResult.push('cancel'));
  });
}

async function stage(page) {
  return page.evaluate(() => {
    const v = document.querySelector('.qg-veil');
    return v ? v.dataset.stage : 'closed';
  });
}

async function result(page) {
  return page.evaluate(() => window.gateResult.slice());
}

async function centre(page, selector) {
  const box = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  });
  return box;
}

async function touchFor(finger, page, selector, ms) {
  const c = await centre(page, selector);
  await finger.downAtPage(c.x, c.y);
  await h.sleep(ms);
  await finger.up();
}

async function typeAnswer(finger, page, digits) {
  for (const d of digits) await touchFor(finger, page, `.qg-keys [data-key="${d}"]`, 60);
  await touchFor(finger, page, '.qg-keys [data-key="OK"]', 60);
}

async function rightAnswer(page) {
  return page.$eval('.qg-sum', (e) => String(Number(e.dataset.a) + Number(e.dataset.b)));
}

h.run('web.gate', async (ctx) => {
  const {server, browser} = await h.serveAndLaunch(ctx);
  const {page, log} = await h.openPage(browser, {touch: true});
  await page.goto(h.gameUrl(server, {mute: 1}));
  // The game runs under the gate: its first frame is drawn.
  await page.waitForFunction(() => window.quillamon && window.quillamon.firstFrameMs > 0,
                             {timeout: 120000});
  assert.equal(await page.evaluate(() => typeof window.quillamonGate), 'function',
               'the page offers window.quillamonGate');
  const finger = await h.Finger.on(page);

  // Presses too short to count, each followed by a wait longer than the hold itself.
  await openGate(page);
  for (const ms of [40, 150, 1200]) {
    await touchFor(finger, page, '.qg-hold', ms);
    await h.sleep(2500);
    assert.equal(await stage(page), 'hold', `a press of ${ms} ms leaves the gate at its first task`);
    assert.deepEqual(await result(page), [], `a press of ${ms} ms lets no one through`);
  }

  // A quick burst of taps, as a child hammers the screen.
  for (let i = 0; i < 8; ++i) await touchFor(finger, page, '.qg-hold', 30);
  await h.sleep(2500);
  assert.equal(await stage(page), 'hold', 'many taps leave the gate at its first task');
  assert.deepEqual(await result(page), []);

  // Held long enough, then the wrong sum: closed, nobody through.
  await touchFor(finger, page, '.qg-hold', 2600);
  assert.equal(await stage(page), 'sum', 'a two-second hold leads to the sum');
  const right = await rightAnswer(page);
  assert.ok(Number(right) >= 10 && Number(right) <= 18, `the sum ${right} has two digits`);
  const wrong = String(Number(right) === 18 ? 17 : Number(right) + 1);
  await typeAnswer(finger, page, wrong);
  assert.equal(await stage(page), 'closed', 'a wrong sum closes the gate');
  assert.deepEqual(await result(page), ['cancel'], 'a wrong sum lets no one through');

  // A single digit of the right sum is not the sum.
  await openGate(page);
  await touchFor(finger, page, '.qg-hold', 2600);
  await typeAnswer(finger, page, (await rightAnswer(page))[0]);
  assert.deepEqual(await result(page), ['cancel'], 'half an answer lets no one through');

  // The whole task, by touch: through, once.
  await openGate(page);
  await touchFor(finger, page, '.qg-hold', 2600);
  await typeAnswer(finger, page, await rightAnswer(page));
  assert.equal(await stage(page), 'closed');
  assert.deepEqual(await result(page), ['pass'], 'the grown-up task opens the gate once');

  // Escape and the back button leave the gate shut.
  await openGate(page);
  await page.keyboard.press('Escape');
  assert.equal(await stage(page), 'closed');
  assert.deepEqual(await result(page), ['cancel']);
  await openGate(page);
  await touchFor(finger, page, '.qg-close', 60);
  assert.deepEqual(await result(page), ['cancel']);
  log.failOnPageError();
});
