// Registers the service worker that keeps the game for offline play, and says on the console
// when every file of the game is in its cache ("offline: ready N files").
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) {
    console.log('offline: this browser keeps no offline copy');
    return;
  }
  // Service workers need a secure page (https or 127.0.0.1/localhost).
  if (!window.isSecureContext) {
    console.log('offline: not a secure page, no offline copy');
    return;
  }

  function askStatus(worker) {
    return new Promise((resolve) => {
      const channel = (event) => {
        if (!event.data || event.data.type !== 'quillamon-offline-status') return;
        navigator.serviceWorker.removeEventListener('message', channel);
        resolve(event.data);
      };
      navigator.serviceWorker.addEventListener('message', channel);
      worker.postMessage({type: 'quillamon-offline-status'});
    });
  }

  window.addEventListener('load', async () => {
    try {
      const registration0 = await navigator.serviceWorker.register('sw.js');
      // A worker whose install fails (a file it must keep cannot be fetched) never gets ready.
      const worker = registration0.installing || registration0.waiting;
      if (worker) {
        worker.addEventListener('statechange', () => {
          if (worker.state === 'redundant' && !navigator.serviceWorker.controller)
            console.warn('quillamon warning: no offline copy (the service worker could not keep the game)');
        });
      }
      const registration = await navigator.serviceWorker.ready;
      const status = await askStatus(registration.active);
      if (status.missing === 0)
        console.log(`offline: ready ${status.files} files (${status.version})`);
      else
        console.warn(`quillamon warning: offline copy incomplete, ${status.missing} of ${status.files} files missing`);
    } catch (err) {
      console.warn(`quillamon warning: no offline copy (${err && err.message ? err.message : err})`);
    }
  });
})();
