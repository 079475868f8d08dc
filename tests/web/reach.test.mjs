// Every window within reach and the console usable, in each engine of
// VORLANT_ENGINES (all three unless set), on the site of VORLANT_SITE: a
// click or the focus brings a window to the front, each window's key in
// the console brings it back and focuses it, and the windows and their
// controls are told apart by name; a window moved by a drag or the arrows
// leaves the console free once it stops; the focus is shown on every
// control in forced colours (a high-contrast theme).
//   node --test tests/web/reach.test.mjs   (after the web build)
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Capabilities, Engines, OpenBrowser } from './browsers.mjs';
import { StartProgram, Type, WaitForClosingLine } from './pages.mjs';
import { ReadPng } from './png.mjs';
import { ServeSiteForTests } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.VORLANT_SITE ?? path.join(here, '../../build-web/site');
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);

const Enter = { press: 'Enter' };
const Window = (n) => `.window[data-window="${n}"]`;
const WindowKey = (n) => `#window-keys button:nth-child(${n})`;
const NextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));

// Points 8 CSS pixels apart over the part of an element's box in the
// viewport: how many there are, how many show the element itself, and how
// many a window covers.
function SamplePoints(b, selector) {
  return b.evaluate((selector) => {
    const element = document.querySelector(selector);
    const box = element.getBoundingClientRect();
    const view = document.documentElement;
    const counts = { all: 0, seen: 0, underWindow: 0 };
    for (let y = Math.max(0, box.top) + 4; y < Math.min(box.bottom, view.clientHeight); y += 8) {
      for (let x = Math.max(0, box.left) + 4; x < Math.min(box.right, view.clientWidth); x += 8) {
        const found = document.elementFromPoint(x, y);
        counts.all++;
        if (element.contains(found)) counts.seen++;
        else if (found?.closest('.window')) counts.underWindow++;
      }
    }
    return counts;
  }, selector);
}

// Whether the element is what a pointer finds at its centre (for a title
// bar, just left of its close button): in view and with nothing over it.
function Reachable(b, selector) {
  return b.evaluate((selector) => {
    const element = document.querySelector(selector);
    const close = element.classList.contains('titlebar') ? element.querySelector('.close') : null;
    const { left, top, width, height } = element.getBoundingClientRect();
    const x = close ? close.getBoundingClientRect().left - 4 : left + width / 2;
    const y = top + height / 2;
    return element.contains(document.elementFromPoint(x, y));
  }, selector);
}

const Focused = (b) => b.evaluate(() => {
  const element = document.activeElement;
  const frame = element.closest('.window');
  return element.id || `${frame ? `window ${frame.dataset.window} ` : ''}${element.className || element.tagName.toLowerCase()}`;
});

// The names a screen reader gives the windows' controls and the window keys.
const Names = (b) => b.evaluate(() => ({
  close: [...document.querySelectorAll('.window .close')].map((button) => button.getAttribute('aria-label')),
  pictures: [...document.querySelectorAll('.window canvas')].map((canvas) => canvas.getAttribute('aria-label')),
  keys: [...document.querySelectorAll('#window-keys button')].map((button) => button.textContent),
  keysShown: !document.getElementById('window-keys').hidden,
}));

async function AssertInFront(b, n) {
  const points = await SamplePoints(b, Window(n));
  assert.ok(points.all > 0 && points.seen === points.all, `window ${n}: ${points.seen} of ${points.all} points seen`);
  assert.ok(await Reachable(b, `${Window(n)} .titlebar`), `window ${n}: its title bar is out of reach`);
  assert.ok(await Reachable(b, `${Window(n)} .close`), `window ${n}: its close button is out of reach`);
}

const server = ServeSiteForTests(site);

for (const engine of engines) {
  // The histogram's two windows open at one corner, the smaller in front.
  describe(`${engine}: every window within reach`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1280, height: 720, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    async function StartHistogram() {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      await b.evaluate(NextFrames);
    }

    // The series' plot, where the histogram's window does not cover it.
    async function ClickSeriesPlot() {
      const { right, bottom } = await b.evaluate((selector) => document.querySelector(selector).getBoundingClientRect().toJSON(), `${Window(1)} canvas`);
      await b.clickAt(right - 40, bottom - 40);
    }

    it('brings a window to the front on a click anywhere on it, and the one it hid on that one\'s key in the console', async () => {
      await StartHistogram();
      await AssertInFront(b, 2);
      await ClickSeriesPlot();
      await AssertInFront(b, 1);
      // A key a window beside CTRL-C and CTRL-D, named as the window is.
      assert.deepEqual(await b.evaluate(() => [...document.querySelectorAll('#keys button')].map((key) => key.textContent)),
        ['CTRL-C', 'CTRL-D', 'Plot Dati, finestra 1 di 2', 'Plot Dati, finestra 2 di 2']);
      for (const n of [2, 1, 2]) {
        await b.click(WindowKey(n));
        await AssertInFront(b, n);
        assert.equal(await Focused(b), `window ${n} titlebar`);
      }
      // From the title bar the focus went to, the arrows move the window.
      const left = () => b.evaluate((selector) => document.querySelector(selector).getBoundingClientRect().left, Window(2));
      const before = await left();
      await b.press('ArrowRight');
      assert.equal(await left(), before + 10);
      assert.equal(await b.evaluate(() => document.body.dataset.state), 'running');
    });

    it('brings a window to the front when the focus enters it, and on its key from the keyboard', async () => {
      await StartHistogram();
      await ClickSeriesPlot();
      await b.evaluate(() => document.getElementById('typing').focus());
      // From the typing line: the window keys, then each window's title bar and close button.
      await b.press('Tab');
      assert.equal(await Focused(b), 'button');
      await b.press('Tab');
      await b.press('Enter');
      assert.equal(await Focused(b), 'window 2 titlebar');
      await AssertInFront(b, 2);
      await b.press('Tab', { shift: true });
      assert.equal(await Focused(b), 'window 1 close');
      await AssertInFront(b, 1);
      await b.press('Tab');
      assert.equal(await Focused(b), 'window 2 titlebar');
      await AssertInFront(b, 2);
      // Escape closes the window the focus is in; its key goes with it.
      await b.press('Escape');
      await b.waitFor(() => document.querySelectorAll('.window').length === 1, 5000);
      assert.equal(await Focused(b), 'typing');
      assert.deepEqual(await Names(b), {
        close: ['Chiudi Plot Dati'], pictures: ['Il disegno di Plot Dati'], keys: ['Plot Dati'], keysShown: true,
      });
    });

    it('tells the windows and their controls apart by name, and has no window keys once they are gone', async () => {
      await StartProgram(b, server.url, 'series');
      assert.equal((await Names(b)).keysShown, false, 'a group of window keys with no window');
      await StartHistogram();
      assert.deepEqual(await Names(b), {
        close: ['Chiudi Plot Dati, finestra 1 di 2', 'Chiudi Plot Dati, finestra 2 di 2'],
        pictures: ['Il disegno di Plot Dati, finestra 1 di 2', 'Il disegno di Plot Dati, finestra 2 di 2'],
        keys: ['Plot Dati, finestra 1 di 2', 'Plot Dati, finestra 2 di 2'],
        keysShown: true,
      });
      await b.press('c', { ctrl: true });
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.deepEqual(await Names(b), { close: [], pictures: [], keys: [], keysShown: false });
    });

    // A window moved over the console: the console takes the free side
    // when the move ends, and its typing line stays in reach.
    it('keeps the console free once a window stops moving, dragged or moved by the arrows', async () => {
      await StartProgram(b, server.url, 'series');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      const AssertConsoleFree = async (when) => {
        await b.evaluate(NextFrames);
        const points = await SamplePoints(b, '#console');
        assert.ok(points.all > 0 && points.underWindow === 0, `${when}: ${points.underWindow} of ${points.all} of the console's points under a window`);
        assert.ok(await Reachable(b, '#typing'), `${when}: the typing line is out of reach`);
        assert.ok(await Reachable(b, `${Window(1)} .titlebar`), `${when}: the title bar is out of reach`);
        return b.evaluate(() => document.getElementById('console').dataset.side);
      };
      assert.equal(await AssertConsoleFree('at the start'), 'right');
      await b.drag(`${Window(1)} .title`, 300, 0);
      assert.equal(await AssertConsoleFree('dragged 300 px to the right'), 'left');
      await b.drag(`${Window(1)} .title`, -300, 0);
      assert.equal(await AssertConsoleFree('dragged back'), 'right');
      await b.evaluate((selector) => document.querySelector(selector).focus(), `${Window(1)} .titlebar`);
      for (let step = 0; step < 6; step++) await b.press('ArrowRight', { shift: true });
      assert.equal(await AssertConsoleFree('moved 300 px to the right by the arrows'), 'left');
      assert.equal(await Focused(b), 'window 1 titlebar');
      await b.press('ArrowLeft', { shift: true });
      await b.press('ArrowDown', { shift: true });
      await AssertConsoleFree('moved back 50 px and down');
    });
  });

  // Skipped as tests, not as suites, so that the results count them.
  const noTouch = engine !== 'chromium' && `${engine}: touch is emulated in Chromium only`;
  describe(`${engine}: every window within reach of a finger`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      if (noTouch) return;
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
      await b.emulate('Pixel 5 landscape');
    });
    after(async () => {
      await b?.close();
    });

    it('brings a window to the front on a tap of its key', { skip: noTouch }, async () => {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      for (const n of [1, 2]) {
        await b.tap(WindowKey(n));
        assert.equal(await Focused(b), `window ${n} titlebar`);
        await b.evaluate((selector) => document.querySelector(selector).scrollIntoView({ block: 'nearest' }), Window(n));
        await AssertInFront(b, n);
      }
    });
  });

  // Each control, focused, against itself with the focus elsewhere: its
  // focus indicator is what differs, and forced colours keep only what is
  // not a background colour or a box shadow.
  const noForcedColours = !Capabilities[engine].canForceColors && `${engine}: no forced colours mode to turn on (WebKitGTK has none)`;
  describe(`${engine}: the focus shown in forced colours`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      if (noForcedColours) return;
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1, forcedColors: true });
    });
    after(async () => {
      await b?.close();
    });

    // Pixels that differ between two screenshots within the box (viewport
    // CSS pixels at ratio 1), leaving out the box `except`.
    function DifferingPixels(one, two, box, except) {
      const [a, c] = [ReadPng(one), ReadPng(two)];
      let differing = 0;
      for (let y = Math.max(0, Math.floor(box.top)); y < Math.min(a.height, Math.ceil(box.bottom)); y++) {
        for (let x = Math.max(0, Math.floor(box.left)); x < Math.min(a.width, Math.ceil(box.right)); x++) {
          if (except && x >= except.left && x < except.right && y >= except.top && y < except.bottom) continue;
          const i = (y * a.width + x) * 4;
          if (a.rgba[i] !== c.rgba[i] || a.rgba[i + 1] !== c.rgba[i + 1] || a.rgba[i + 2] !== c.rgba[i + 2]) differing++;
        }
      }
      return differing;
    }

    async function AssertFocusShown(selector, ring) {
      const Focus = (selector) => {
        document.querySelector(selector).focus({ preventScroll: true, focusVisible: true });
        return document.querySelector(selector).matches(':focus-visible');
      };
      const Blur = () => document.activeElement.blur();
      // Focused once first: a window comes to the front then, and stays there.
      assert.ok(await b.evaluate(Focus, selector), `${selector} does not match :focus-visible`);
      await b.evaluate(Blur);
      await b.evaluate(NextFrames);
      const without = await b.screenshot();
      await b.evaluate(Focus, selector);
      await b.evaluate(NextFrames);
      const focused = await b.screenshot();
      await b.evaluate(Blur);
      const { box, caret } = await b.evaluate((selector, ring) => {
        const grown = (element, by) => {
          const { left, top, right, bottom } = element.getBoundingClientRect();
          return { left: left - by, top: top - by, right: right + by, bottom: bottom + by };
        };
        return { box: grown(document.querySelector(ring ?? selector), 6), caret: grown(document.getElementById('typing'), 2) };
      }, selector, ring ?? null);
      const differing = DifferingPixels(without, focused, box, caret);
      // At least a one-pixel line around the control.
      const perimeter = 2 * (box.right - box.left + box.bottom - box.top) - 48;
      assert.ok(differing >= perimeter, `${selector}: ${differing} pixels show its focus, fewer than ${perimeter}`);
    }

    it('shows the focus on the typing line, the keys, the window keys, the title bars and the close buttons', { skip: noForcedColours }, async () => {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      // Forced colours are on: the windows' shadow is gone.
      assert.deepEqual(await b.evaluate(() => [matchMedia('(forced-colors: active)').matches,
        getComputedStyle(document.querySelector('.window')).boxShadow]), [true, 'none']);
      // The typing line's focus is shown around the console it types into.
      await AssertFocusShown('#typing', '#console');
      for (const selector of ['#key-c', '#key-d', WindowKey(1), WindowKey(2)]) await AssertFocusShown(selector);
      for (const n of [1, 2]) {
        await AssertFocusShown(`${Window(n)} .titlebar`);
        await AssertFocusShown(`${Window(n)} .close`);
      }
      await b.evaluate(() => document.getElementById('typing').focus());
      await b.press('c', { ctrl: true });
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      await AssertFocusShown('#again');
      await AssertFocusShown('#again-line a');
    });
  });
}
