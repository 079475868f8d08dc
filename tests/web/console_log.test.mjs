// The console log's pure parts (kit/web/console_log.js): where a block of
// lines is full, and which lines a screen reader hears.
//   node --test tests/web/console_log.test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { LinesUntilBlock, HeardLines } = require('../../kit/web/console_log.js');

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
});
