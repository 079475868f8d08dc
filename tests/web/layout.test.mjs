// The program pages' layout rules (kit/web/layout.js) on a table of pages:
// desktops whose browser window is maximised or not, phones and tablets
// either way up, zoomed pages. For each, the windows of the series and of
// the histogram as the programs place them, and where the console goes.
//   node --test tests/web/layout.test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { PlaceConsole, WindowBox, ConsoleMinWidth, ConsoleMinHeight } = require('../../kit/web/layout.js');

// What a window adds around its drawing area, in CSS pixels: the title bar
// and a border on each side (page.css).
const Frame = { width: 2, height: 28 };

// screen: the screen's width in CSS pixels; view: the page's visible area;
// ratio: devicePixelRatio. A zoom of z shrinks both by z and raises the ratio.
const Zoomed = (z) => ({ screen: 1024 / z, view: { width: 1024 / z, height: 768 / z }, ratio: z });
export const Pages = [
  { name: 'desktop 1366 x 768', screen: 1366, view: { width: 1366, height: 768 }, ratio: 1, side: 'right' },
  { name: 'desktop 1024 x 768', screen: 1024, view: { width: 1024, height: 768 }, ratio: 1, side: 'right' },
  { name: 'a 921 x 700 browser window on a 1366 screen', screen: 1366, view: { width: 921, height: 700 }, ratio: 1, side: 'below' },
  // The console beside the windows as near as it goes to them.
  { name: 'a 1750 x 900 browser window on a 1920 screen', screen: 1920, view: { width: 1750, height: 900 }, ratio: 1, side: 'right' },
  { name: 'a 600 x 400 browser window on a 1024 screen', screen: 1024, view: { width: 600, height: 400 }, ratio: 1, side: 'below' },
  { name: 'Pixel 5', screen: 393, view: { width: 393, height: 851 }, ratio: 2.75, side: 'below' },
  { name: 'Pixel 5 landscape', screen: 851, view: { width: 851, height: 393 }, ratio: 2.75, side: 'below' },
  { name: 'iPhone 13', screen: 390, view: { width: 390, height: 844 }, ratio: 3, side: 'below' },
  { name: 'iPhone 13 landscape', screen: 844, view: { width: 844, height: 390 }, ratio: 3, side: 'below' },
  { name: 'iPad (gen 7)', screen: 810, view: { width: 810, height: 1080 }, ratio: 2, side: 'below' },
  { name: 'iPad (gen 7) landscape', screen: 1080, view: { width: 1080, height: 810 }, ratio: 2, side: 'right' },
  { name: 'zoom 125 %', ...Zoomed(1.25), side: 'below' },
  { name: 'zoom 150 %', ...Zoomed(1.5), side: 'below' },
  { name: 'zoom 90 %', ...Zoomed(0.9), side: 'right' },
];

// The windows of a program as it opens them, in device pixels: 3 cm from
// the corner, 20 x 10 cm, and for the histogram also 10 x 10 cm.
export function ProgramWindows(program, pixelsPerCm) {
  const place = { x: 3 * pixelsPerCm, y: 3 * pixelsPerCm };
  const sizes = program === 'histogram' ? [[20, 10], [10, 10]] : [[20, 10]];
  return sizes.map(([w, h]) => ({ place, drawing: { width: w * pixelsPerCm, height: h * pixelsPerCm } }));
}

const Overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
// Between the windows and the console, in CSS pixels: a window's border
// never touches the console's text.
const LeastGap = 8;

describe('the console beside or below the windows', () => {
  for (const page of Pages) {
    for (const program of ['series', 'histogram']) {
      it(`${page.name}, ${program}`, () => {
        const pixelsPerCm = Math.floor(Math.round(page.screen * page.ratio) / 29);
        const windows = ProgramWindows(program, pixelsPerCm).map(({ place, drawing }) => WindowBox(place, drawing, page.ratio, Frame));
        const console = PlaceConsole(page.view, windows);
        assert.equal(console.side, page.side);
        for (const box of windows) {
          assert.ok(!Overlap(box, { ...console, right: console.left + console.width, bottom: console.top + console.height }),
            `a window covers the console: ${JSON.stringify({ box, console })}`);
          // Within the page, from which it can be scrolled into view.
          assert.ok(box.left >= 0 && box.top >= 0);
        }
        assert.ok(console.width >= Math.min(ConsoleMinWidth, page.view.width));
        assert.ok(console.height >= Math.min(ConsoleMinHeight, page.view.height));
        assert.ok(console.width <= page.view.width && console.height <= page.view.height, 'the console is larger than the view');
        if (console.side === 'right') assert.equal(console.left + console.width, page.view.width);
        const gap = console.side === 'right' ? console.left - Math.max(...windows.map((box) => box.right))
          : console.top - Math.max(...windows.map((box) => box.bottom));
        assert.ok(gap >= LeastGap, `${gap} px between the windows and the console`);
      });
    }
  }

  it('takes the page\'s right side, or all of it when taller than wide, before any window opens', () => {
    assert.deepEqual(PlaceConsole({ width: 1000, height: 700 }, []), { side: 'right', left: 800, top: 0, width: 200, height: 700 });
    assert.deepEqual(PlaceConsole({ width: 390, height: 844 }, []), { side: 'below', left: 0, top: 0, width: 390, height: 844 });
    assert.deepEqual(PlaceConsole({ width: 150, height: 100 }, []), { side: 'right', left: 0, top: 0, width: 150, height: 100 });
  });

  it('is as tall as the view below windows that leave too little room, so the page scrolls to it', () => {
    const below = PlaceConsole({ width: 600, height: 400 }, [{ left: 105, top: 105, right: 807, bottom: 483 }]);
    assert.deepEqual(below, { side: 'below', left: 0, top: 491, width: 600, height: 400 });
    const room = PlaceConsole({ width: 400, height: 800 }, [{ left: 10, top: 10, right: 300, bottom: 200 }]);
    assert.deepEqual(room, { side: 'below', left: 0, top: 208, width: 400, height: 592 });
  });

  it('gives the console the side the windows leave free once a window has moved', () => {
    // At 1280 x 720 (44 pixels a centimetre) the series' window 3 cm from
    // the corner, and the histogram's beside it.
    const view = { width: 1280, height: 720 };
    const series = (dx, dy) => ({ left: 132 + dx, top: 132 + dy, right: 1014 + dx, bottom: 600 + dy });
    const histogram = (dx, dy) => ({ left: 132 + dx, top: 132 + dy, right: 574 + dx, bottom: 600 + dy });
    // [windows, the console's side and width]
    const cases = [
      [[series(0, 0)], 'right', 256],
      [[series(300, 0)], 'left', 256],
      [[series(300, 400)], 'left', 256],
      // As wide as the room on the left, where it is narrower than usual.
      [[series(100, 0)], 'left', 224],
      // Far to the right: clear of the window also with the page scrolled
      // sideways to the window's right edge.
      [[series(868, 0)], 'left', 256],
      // Too wide for a console beside it on either side.
      [[{ left: 300, top: 132, right: 1500, bottom: 600 }], 'below', 1280],
      [[series(-132, 0)], 'right', 256],
      [[series(0, 0), histogram(300, 0)], 'right', 256],
      [[series(300, 0), histogram(0, 0)], 'below', 1280],
      [[series(300, 0), histogram(400, 50)], 'left', 256],
    ];
    for (const [windows, side, width] of cases) {
      const console = PlaceConsole(view, windows);
      const what = JSON.stringify({ windows, console });
      assert.deepEqual([console.side, console.width], [side, width], what);
      // Never over a window, at any sideways scroll of the page: a console
      // on either side stays where it is in the view as the page scrolls.
      const sideways = Math.max(0, ...windows.map((box) => box.right - view.width));
      for (const scroll of side === 'below' ? [0] : [0, sideways]) {
        const box = { left: console.left + scroll, top: console.top, right: console.left + scroll + console.width, bottom: console.top + console.height };
        for (const window of windows) assert.ok(!Overlap(window, box), `${what} at a scroll of ${scroll}`);
      }
    }
  });

  it('keeps each canvas at one bitmap pixel per device pixel', () => {
    const box = WindowBox({ x: 105, y: 105 }, { width: 700, height: 350 }, 1.5, Frame);
    assert.deepEqual(box, { left: 70, top: 70, right: 70 + 700 / 1.5 + 2, bottom: 70 + 350 / 1.5 + 28 });
  });
});
