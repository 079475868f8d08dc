// The console log's pure parts (kit/web/console_log.js): where a block of
// lines is full, which lines a screen reader hears, and how far the page
// scrolls to show the console.
//   node --test tests/web/console_log.test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { LinesUntilBlock, HeardLines, ScrollToShow } = require('../../kit/web/console_log.js');

describe('the console\'s log', () => {
  it('fills a block up to its last line and leaves the rest for the next', () => {
    // [text, finished lines there, lines per block, expected]
    const cases = [
      ['a\nb\nc', 0, 3, { end: 5, loose: 2 }],
      ['a\nb\nc\nd\n', 0, 3, { end: 6, loose: 3 }],
      ['a\nb\n', 2, 3, { end: 2, loose: 3 }],
      ['a\n', 3, 3, { end: 0, loose: 3 }],
      ['', 1, 3, { end: 0, loose: 1 }],
      ['no newline', 0, 3, { end: 10, loose: 0 }],
    ];
    for (const [text, loose, perBlock, expected] of cases) {
      assert.deepEqual(LinesUntilBlock(text, loose, perBlock), expected, JSON.stringify([text, loose, perBlock]));
    }
  });

  it('has a screen reader hear every finished line but blank ones and the listing\'s', () => {
    // [the line left unfinished, text written, heard, left unfinished]
    const cases = [
      ['', 'Serie per lambda 3.7\n[0] 0.5\n[1] 0.925\n\nlambda ', ['Serie per lambda 3.7'], 'lambda '],
      ['lambda ', '= 3.7\n', ['lambda = 3.7'], ''],
      ['[12] 0.', '4\n fine\n', [' fine'], ''],
      ['', 'senza fine riga', [], 'senza fine riga'],
      ['', '  \n\t\n', [], ''],
    ];
    for (const [unfinished, text, heard, unfinishedLine] of cases) {
      assert.deepEqual(HeardLines(unfinished, text), { heard, unfinishedLine }, JSON.stringify([unfinished, text]));
    }
  });

  it('scrolls the page the least that shows the console whole, or its top and left edges where it is larger', () => {
    const view = { width: 568, height: 320 };
    // [the console's box in the view, scroll]
    const cases = [
      [{ left: 0, top: 0, right: 568, bottom: 320 }, { dx: 0, dy: 0 }],
      // Below the windows, under the fold.
      [{ left: 0, top: 288, right: 568, bottom: 608 }, { dx: 0, dy: 288 }],
      [{ left: 0, top: 250, right: 568, bottom: 430 }, { dx: 0, dy: 110 }],
      // Scrolled past it, and sideways.
      [{ left: -200, top: -40, right: 368, bottom: 280 }, { dx: -200, dy: -40 }],
      // Taller and wider than the view.
      [{ left: 100, top: 50, right: 900, bottom: 700 }, { dx: 100, dy: 50 }],
    ];
    for (const [box, scroll] of cases) assert.deepEqual(ScrollToShow(box, view), scroll, JSON.stringify(box));
  });
});
