// What the game keeps survives a reload and a restart of the browser (IndexedDB): level four
// makes a cream flavour, which the store keeps; played again after a reload, the level knows the
// flavour is made and skips making it, as the desktop program does with its data folder. The
// level's saved pictures are still there too, byte for byte.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const h = require('./harness');
const desktop = require('./desktop');

const SEED = 5;
const QUERY = {autoplay: 4, seed: SEED, fast: 1, mute: 1};

// The writable folder as the page sees it: {name: sha256 of the bytes}, and the store's text.
async function savedFiles(page) {
  const files = await page.evaluate(() => {
    const FS = window.Module.FS;
    const out = {};
    for (const name of FS.readdir('/data')) {
      if (name === '.' || name === '..') continue;
      const bytes = FS.readFile('/data/' + name);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out[name] = btoa(s);
    }
    return out;
  });
  const sums = {};
  for (const [name, b64] of Object.entries(files))
    sums[name] = crypto.createHash('sha256').update(Buffer.from(b64, 'base64')).digest('hex');
  const store = files['settings.store'] ? Buffer.from(files['settings.store'], 'base64').toString() : '';
  return {sums, store};
}

function scenesSince(log, from) {
  return log.lines.slice(from).filter((l) => /^scene \S+$/.test(l.text)).map((l) => l.text);
}

async function started(page) {
  await page.waitForFunction(() => window.quillamon && window.quillamon.started, {timeout: 120000});
}

h.run('web.saved', async (ctx) => {
  // The desktop program twice on one data folder: the second run finds the flavour made.
  const fresh = await desktop.autoplay({level: 4, seed: SEED, ctx});
  const again = await desktop.autoplay({level: 4, seed: SEED, ctx, data: fresh.data});
  assert.ok(fresh.scenes.includes('scene MixerView') && !again.scenes.includes('scene MixerView'),
            'on the desktop the second run skips making the flavour');

  const {server, browser, profile} = await h.serveAndLaunch(ctx);
  let {page, log} = await h.openPage(browser);
  await page.goto(h.gameUrl(server, QUERY));
  await started(page);
  const empty = await savedFiles(page);
  assert.deepEqual(Object.keys(empty.sums), [], 'a new browser profile has nothing saved');
  await log.wait(/^autoplay: done 4\b/, {timeout: 240000});
  assert.deepEqual(scenesSince(log, 0), fresh.scenes, 'the first run makes the flavour');
  await page.evaluate(() => window.quillamon.syncNow());
  const first = await savedFiles(page);
  const made = first.store.match(/^FlavourDone(\d)=true$/m);
  assert.ok(made, `the store keeps the made flavour:\n${first.store}`);
  const pictures = Object.keys(first.sums).filter((n) => n.endsWith('.png'));
  assert.ok(pictures.length >= 1, `the level saved its pictures (${Object.keys(first.sums)})`);

  // A reload: the flavour and the pictures are read back before the game starts.
  const from = log.mark();
  await page.reload();
  await started(page);
  const reloaded = await savedFiles(page);
  for (const name of Object.keys(first.sums))
    assert.equal(reloaded.sums[name], first.sums[name], `${name} is the same after the reload`);
  await log.wait(/^autoplay: done 4\b/, {timeout: 240000, from});
  assert.deepEqual(scenesSince(log, from), again.scenes,
                   'after the reload the level knows the flavour and skips making it');
  await page.evaluate(() => window.quillamon.syncNow());
  await browser.close();

  // A new browser on the same profile: still there.
  const second = await h.launchBrowser({profile});
  ctx.onCleanup(() => second.close());
  ({page, log} = await h.openPage(second.browser));
  await page.goto(h.gameUrl(server, {fast: 1, mute: 1}));
  await started(page);
  const restarted = await savedFiles(page);
  assert.match(restarted.store, new RegExp(`^FlavourDone${made[1]}=true$`, 'm'),
               'the made flavour is kept across a restart of the browser');
  for (const name of pictures)
    assert.ok(restarted.sums[name], `${name} is kept across a restart of the browser`);
  log.failOnPageError();
  console.log(`web.saved: flavour ${made[1]} kept; pictures ${pictures.join(', ')} kept`);
});
