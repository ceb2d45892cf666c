// The page is installable and works offline after the first load: Chromium finds its manifest
// and icons good enough to install the game; loaded once while the server runs, then the server
// is stopped and the browser put offline, and a reload still starts the game from the service
// worker's cache, as far as the main menu.
'use strict';

const assert = require('node:assert/strict');
const h = require('./harness');

h.run('web.offline', async (ctx) => {
  const {server, browser} = await h.serveAndLaunch(ctx);
  const {page, log} = await h.openPage(browser);
  const url = h.gameUrl(server, {fast: 1, mute: 1});
  await page.goto(url);
  const ready = await log.wait(/^offline: ready \d+ files|no offline copy/, {timeout: 120000});
  assert.match(ready.text, /^offline: ready/, 'the service worker keeps the game');
  await h.waitForScene(page, 'HelloWorld', {timeout: 120000});
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  assert.ok(manifest.url.endsWith('/manifest.webmanifest'), `the page names its manifest (${manifest.url})`);
  assert.deepEqual(manifest.errors, [], 'the manifest parses without errors');
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], 'Chromium would install the page as an app');
  const served = server.requests.length;
  assert.ok(served > 0);

  await server.close();
  await page.setOfflineMode(true);
  // Really offline: the page cannot reach its server any more.
  const reachable = await page.evaluate(async (u) => {
    try {
      await fetch(u + 'index.html?probe=' + Date.now(), {cache: 'no-store'});
      return true;
    } catch {
      return false;
    }
  }, server.url);
  assert.equal(reachable, false, 'the server is out of reach');

  const from = log.mark();
  const response = await page.reload();
  assert.ok(response && response.ok(), 'the page loads offline');
  assert.ok(response.fromServiceWorker(), 'the offline page comes from the service worker');
  await h.waitForScene(page, 'HelloWorld', {timeout: 60000});
  assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), true,
               'the reloaded page is served by the worker');
  assert.equal(server.requests.length, served, 'nothing reached the stopped server');
  assert.equal(log.count(/warning|error/i, from), 0, `no warnings offline:\n${log.tail(30)}`);
  console.log(`web.offline: ${ready.text}`);
  log.failOnPageError();
});
