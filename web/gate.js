// The grown-ups' gate in front of every way out of the game (more games, sharing, links).
// A child taps; a grown-up can press and hold for two seconds and then add two numbers. A tap,
// a short press or a wrong answer never lets anyone through: a wrong answer closes the gate.
//
//   window.quillamonGate(onPass, onCancel)   onPass() runs once, only after the whole task.
(function () {
  'use strict';

  const HOLD_MS = 2000;
  const STYLE_ID = 'quillamon-gate-style';
  const CSS = `
.qg-veil{position:fixed;inset:0;z-index:1000;display:flex;align-items:center;justify-content:center;
  background:rgba(40,24,16,.72);font-family:sans-serif;touch-action:none;user-select:none;
  -webkit-user-select:none;-webkit-touch-callout:none}
.qg-card{background:#fff7ec;border-radius:24px;padding:28px;width:min(88vw,520px);text-align:center;
  box-shadow:0 8px 30px rgba(0,0,0,.35);color:#5a3a28}
.qg-title{font-size:28px;font-weight:bold;margin:0 0 8px}
.qg-text{font-size:20px;margin:0 0 20px}
.qg-hold{position:relative;overflow:hidden;border:0;border-radius:18px;width:100%;height:96px;
  font-size:24px;color:#fff;background:#b06a3b;touch-action:none}
.qg-fill{position:absolute;left:0;top:0;bottom:0;width:0;background:#6fae4b}
.qg-hold span{position:relative}
.qg-sum{font-size:44px;font-weight:bold;margin:8px 0 12px;letter-spacing:2px}
.qg-answer{font-size:40px;min-height:52px;border-bottom:3px solid #b06a3b;margin:0 auto 16px;width:140px}
.qg-keys{display:grid;grid-template-columns:repeat(3,1fr);gap:10px}
.qg-keys button,.qg-close{font-size:30px;height:72px;border:0;border-radius:14px;background:#f0d9bf;
  color:#5a3a28}
.qg-keys .qg-ok{background:#6fae4b;color:#fff}
.qg-close{margin-top:18px;width:100%;height:60px;font-size:22px}
`;

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // A random whole number in [lo, hi], from the browser's strong generator where it has one.
  function randomInt(lo, hi) {
    const span = hi - lo + 1;
    if (window.crypto && window.crypto.getRandomValues) {
      const a = new Uint32Array(1);
      window.crypto.getRandomValues(a);
      return lo + (a[0] % span);
    }
    return lo + Math.floor(Math.random() * span);
  }

  let open = null;  // the gate on screen, if any: only one at a time

  // While the gate is up the game must not hear keys (Escape is its back key) nor the mouse.
  // These listeners are on the window in the capture phase and, since this script runs before
  // the game's, ahead of the game's own.
  // A key pressed while the gate was up is the gate's until it is released, even if the press
  // closed the gate: the game acts on the release of its back key.
  const keysHeld = new Set();
  function keyWhileOpen(e) {
    if (e.type === 'keyup' && keysHeld.delete(e.code)) {
      e.stopImmediatePropagation();
      return;
    }
    if (!open) return;
    e.stopImmediatePropagation();
    if (e.type !== 'keydown') return;
    keysHeld.add(e.code);
    if (e.key === 'Escape') {
      e.preventDefault();
      open.close(false);
    }
  }
  function pointerWhileOpen(e) {
    if (open) e.stopImmediatePropagation();
  }
  window.addEventListener('keydown', keyWhileOpen, true);
  window.addEventListener('keyup', keyWhileOpen, true);
  for (const type of ['mousedown', 'mousemove', 'mouseup', 'wheel'])
    window.addEventListener(type, pointerWhileOpen, true);

  function quillamonGate(onPass, onCancel) {
    if (typeof onPass !== 'function') throw new TypeError('quillamonGate needs a function to call');
    if (open) open.close(false);
    if (!document.getElementById(STYLE_ID)) {
      const style = element('style');
      style.id = STYLE_ID;
      style.textContent = CSS;
      document.head.appendChild(style);
    }

    const veil = element('div', 'qg-veil');
    veil.setAttribute('role', 'dialog');
    veil.setAttribute('aria-modal', 'true');
    veil.setAttribute('aria-label', 'For grown-ups');
    veil.dataset.stage = 'hold';
    // The game under the gate must not see these touches.
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      veil.addEventListener(type, (e) => e.stopPropagation());
    }
    const card = element('div', 'qg-card');
    veil.appendChild(card);
    card.appendChild(element('p', 'qg-title', 'For grown-ups'));
    const text = element('p', 'qg-text', 'Press and hold the button for two seconds.');
    card.appendChild(text);

    const hold = element('button', 'qg-hold');
    hold.type = 'button';
    const fill = element('div', 'qg-fill');
    hold.appendChild(fill);
    hold.appendChild(element('span', '', 'Hold'));
    card.appendChild(hold);

    const close = element('button', 'qg-close', 'Back to the game');
    close.type = 'button';

    let finished = false;
    let holdTimer = 0;
    let holdStart = 0;
    let frame = 0;

    function finish(passed) {
      if (finished) return;
      finished = true;
      clearTimeout(holdTimer);
      cancelAnimationFrame(frame);
      veil.remove();
      if (open === gate) open = null;
      if (passed) onPass();
      else if (typeof onCancel === 'function') onCancel();
    }
    const gate = {close: finish};
    open = gate;


    function drawFill() {
      const t = Math.min(1, (performance.now() - holdStart) / HOLD_MS);
      fill.style.width = `${t * 100}%`;
      if (t < 1) frame = requestAnimationFrame(drawFill);
    }
    function letGo() {
      if (!holdTimer) return;
      clearTimeout(holdTimer);
      holdTimer = 0;
      cancelAnimationFrame(frame);
      fill.style.width = '0';
      text.textContent = 'Keep holding the button for two seconds.';
    }
    function pressDown(e) {
      e.preventDefault();
      if (holdTimer || veil.dataset.stage !== 'hold') return;
      holdStart = performance.now();
      drawFill();
      holdTimer = setTimeout(() => {
        holdTimer = 0;
        showSum();
      }, HOLD_MS);
    }
    // Pointer events cover mouse, pen and touch; a finger that slides off counts as letting go.
    hold.addEventListener('pointerdown', (e) => {
      if (hold.setPointerCapture) {
        try {
          hold.setPointerCapture(e.pointerId);
        } catch {
          // a synthetic pointer cannot be captured; the button still works
        }
      }
      pressDown(e);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) hold.addEventListener(type, letGo);
    hold.addEventListener('pointerleave', (e) => {
      if (!hold.hasPointerCapture || !hold.hasPointerCapture(e.pointerId)) letGo();
    });
    hold.addEventListener('contextmenu', (e) => e.preventDefault());

    function showSum() {
      veil.dataset.stage = 'sum';
      hold.remove();
      // Two numbers whose sum has two digits: a tap at random rarely writes it.
      const a = randomInt(4, 9);
      const b = randomInt(11 - a, 9);
      const want = String(a + b);
      text.textContent = 'Now add the numbers.';
      const sum = element('p', 'qg-sum', `${a} + ${b} = ?`);
      sum.dataset.a = a;
      sum.dataset.b = b;
      card.insertBefore(sum, close);
      const answer = element('p', 'qg-answer', '');
      card.insertBefore(answer, close);
      const keys = element('div', 'qg-keys');
      // A key counts only when pressed and released on itself: the finger that finished the
      // hold is still down when the keys appear, and its release must not type a digit.
      let pressed = null;
      const press = (label, fn) => {
        const k = element('button', label === 'OK' ? 'qg-ok' : '', label);
        k.type = 'button';
        k.dataset.key = label;
        k.addEventListener('pointerdown', () => {
          pressed = k;
        });
        k.addEventListener('click', (e) => {
          const fromKeyboard = e.detail === 0;
          if (fromKeyboard || pressed === k) fn();
          pressed = null;
        });
        keys.appendChild(k);
      };
      for (const d of ['1', '2', '3', '4', '5', '6', '7', '8', '9']) {
        press(d, () => {
          if (answer.textContent.length < 2) answer.textContent += d;
        });
      }
      press('⌫', () => {
        answer.textContent = answer.textContent.slice(0, -1);
      });
      press('0', () => {
        if (answer.textContent.length < 2) answer.textContent += '0';
      });
      press('OK', () => finish(answer.textContent === want));
      card.insertBefore(keys, close);
    }

    close.addEventListener('click', () => finish(false));
    card.appendChild(close);
    document.body.appendChild(veil);
    return gate;
  }

  window.quillamonGate = quillamonGate;
})();
