// The adapter in browsers.mjs against the stub page, for each engine in VORLANT_ENGINES
// (comma or space separated; all three unless set) at devicePixelRatio 1 and 2.
//   node --test tests/web/harness.test.mjs
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Capabilities, Engines, OpenBrowser } from './browsers.mjs';
import { ServeFolder } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);
for (const engine of engines) {
  if (!Engines.includes(engine)) throw new Error(`VORLANT_ENGINES: unknown engine '${engine}', expected ${Engines.join(', ')}`);
}
const screen = { width: 1024, height: 768 };

// The stub draws these at load with putImageData: every channel a function of (x, y).
function StubPixels(width, height) {
  const pixels = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) pixels.push((x * 16 + 7) & 255, (y * 32 + 3) & 255, (x * y * 5 + 11) & 255, 255);
  }
  return pixels;
}

// The keys that are not modifiers, as the page's keydown handler saw them.
const Keys = (b) => b.evaluate(() => window.stub.keys.filter((k) => k.key !== 'Control' && k.key !== 'Shift'));

let server;
before(async () => {
  server = await ServeFolder(path.join(here, 'stub'));
});
after(async () => {
  await server?.close();
});

for (const engine of engines) {
  for (const deviceScaleFactor of [1, 2]) {
    const name = `${engine} at ${screen.width}x${screen.height} dpr ${deviceScaleFactor}`;
    if (!Capabilities[engine].canScale && deviceScaleFactor !== 1) {
      it(`${name} is refused with a clear error`, async () => {
        await assert.rejects(OpenBrowser(engine, { ...screen, deviceScaleFactor }), /devicePixelRatio/);
      });
      continue;
    }
    describe(name, { timeout: 180000 }, () => {
      let b;
      before(async () => {
        b = await OpenBrowser(engine, { ...screen, deviceScaleFactor });
      });
      after(async () => {
        await b?.close();
      });
      beforeEach(async () => {
        await b.goto(server.url);
        await b.waitFor('window.stub && window.stub.ready', 10000);
      });

      it('shows the page the screen and scale asked for, the viewport filling it', async () => {
        const seen = await b.evaluate(() => ({
          width: screen.width,
          height: screen.height,
          devicePixelRatio,
          innerWidth,
          innerHeight,
        }));
        assert.deepEqual(seen, {
          ...screen,
          devicePixelRatio: deviceScaleFactor,
          innerWidth: screen.width,
          innerHeight: screen.height,
        });
        assert.deepEqual(await b.viewport, { width: screen.width, height: screen.height });
      });

      it('evaluates functions, their source and expressions with arguments', async () => {
        assert.equal(await b.evaluate((a, c) => a + c, 2, 3), 5);
        assert.deepEqual(await b.evaluate('(s) => s.split(",")', 'x,y'), ['x', 'y']);
        assert.equal(await b.evaluate('document.title'), 'harness stub');
        assert.equal(await b.evaluate(async () => new Promise((resolve) => setTimeout(() => resolve('later'), 10))), 'later');
        assert.equal(await b.evaluate(() => undefined), null);
      });

      it('waits for a condition and names it when it times out', async () => {
        await b.evaluate(() => setTimeout(() => (window.stub.late = 7), 200));
        assert.equal(await b.waitFor(() => window.stub.late, 5000), 7);
        await assert.rejects(b.waitFor('window.stub.never', 300), /window\.stub\.never/);
      });

      it('types text into the focused input as key events', async () => {
        await b.type('ab 1.5');
        assert.deepEqual(
          (await Keys(b)).map((k) => [k.key, k.ctrl, k.target]),
          [...'ab 1.5'].map((key) => [key, false, 'field']),
        );
        assert.equal(await b.evaluate(() => document.getElementById('field').value), 'ab 1.5');
      });

      const presses = [
        { key: 'Enter', ctrl: false },
        { key: 'Backspace', ctrl: false },
        { key: 'Tab', ctrl: false },
        { key: 'Escape', ctrl: false },
        { key: 'c', ctrl: true },
        { key: 'd', ctrl: true },
      ];
      for (const { key, ctrl } of presses) {
        it(`presses ${ctrl ? 'Control+' : ''}${key}`, async () => {
          await b.press(key, { ctrl });
          assert.deepEqual(await Keys(b), [{ key, ctrl, target: 'field' }]);
          if (ctrl) {
            assert.deepEqual(await b.evaluate(() => window.stub.keys[0]), { key: 'Control', ctrl: true, target: 'field' });
          }
        });
      }

      it('lets Backspace edit what was typed', async () => {
        await b.type('3.75');
        await b.press('Backspace');
        await b.press('Backspace');
        assert.equal(await b.evaluate(() => document.getElementById('field').value), '3.');
      });

      it('reads back the exact pixels drawn on the canvas', async () => {
        const pixels = await b.evaluate(() => {
          const canvas = document.getElementById('canvas');
          return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
        });
        assert.deepEqual(pixels, StubPixels(16, 8));
      });

      it('clicks the button at its centre', async () => {
        await b.click('#button');
        await b.waitFor(() => window.stub.clicks > 0, 5000);
        assert.equal(await b.evaluate(() => window.stub.clicks), 1);
        assert.deepEqual(await b.evaluate(() => window.stub.lastClick), { x: 260, y: 180, shift: false });
        await assert.rejects(b.click('#nothing'), /#nothing/);
      });

      it('clicks at a point with Shift held', async () => {
        await b.clickAt(250, 175, { shift: true });
        await b.waitFor(() => window.stub.clicks > 0, 5000);
        assert.deepEqual(await b.evaluate(() => window.stub.lastClick), { x: 250, y: 175, shift: true });
      });

      for (const [dx, dy] of [
        [50, 30],
        [-40, 25],
      ]) {
        it(`drags the box by ${dx}, ${dy}`, async () => {
          await b.drag('#box', dx, dy);
          await b.waitFor(() => window.stub.pointer.includes('up'), 5000);
          assert.deepEqual(await b.evaluate(() => {
            const box = document.getElementById('box');
            return [box.offsetLeft, box.offsetTop];
          }), [100 + dx, 300 + dy]);
          const pointer = await b.evaluate(() => window.stub.pointer);
          assert.equal(pointer[0], 'down');
          assert.ok(pointer.filter((event) => event === 'move').length >= 2, `few moves: ${pointer}`);
        });
      }

      it('takes a screenshot in device pixels', async () => {
        const png = await b.screenshot();
        assert.equal(png.subarray(1, 4).toString(), 'PNG');
        assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [screen.width * deviceScaleFactor, screen.height * deviceScaleFactor]);
      });
    });
  }
}

// The browser's own page zoom, set before it starts: the page sees its ratio, and the viewport
// keeps the whole screen.
for (const engine of engines) {
  const zoom = 1.5;
  if (!Capabilities[engine].canZoom) {
    it(`${engine} at a zoom of ${zoom} is refused with a clear error`, async () => {
      await assert.rejects(OpenBrowser(engine, { ...screen, zoom }), /zoom/);
    });
    continue;
  }
  it(`${engine} at a zoom of ${zoom} shows the page zoomed, the viewport filling the screen`, { timeout: 180000 }, async () => {
    const b = await OpenBrowser(engine, { ...screen, zoom });
    try {
      await b.goto(server.url);
      await b.waitFor('window.stub && window.stub.ready', 10000);
      const { ratio, width, height } = await b.evaluate(() => ({ ratio: devicePixelRatio, width: innerWidth, height: innerHeight }));
      assert.equal(ratio, zoom);
      assert.deepEqual([width, height], [Math.round(screen.width / zoom), Math.round(screen.height / zoom)]);
    } finally {
      await b.close();
    }
  });
}
