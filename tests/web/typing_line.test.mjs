// The typing line's pure parts (kit/web/typing_line.js): what a read takes
// of what was typed, and how far each scroll key moves the console.
//   node --test tests/web/typing_line.test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { TakeTyped, ScrollStep, EndOfInput } = require('../../kit/web/typing_line.js');

const Bytes = (text) => new TextEncoder().encode(text);
const Text = (bytes) => new TextDecoder().decode(bytes);
// Chunks as text, the end of input as null.
const Texts = (chunks) => chunks.map((chunk) => (chunk === EndOfInput ? null : Text(chunk)));

describe('the typing line', () => {
  it('gives a read what was typed, in order, up to its size, and the end of input alone', () => {
    // [chunks typed, the read's size, given, chunks left]
    const cases = [
      [['3.7\n'], 100, '3.7\n', []],
      [['3.7\n'], 2, '3.', ['7\n']],
      [['3.7', '5\n'], 100, '3.7', ['5\n']],
      [[EndOfInput, '3.7\n'], 100, '', ['3.7\n']],
      [['3.7', EndOfInput], 3, '3.7', [null]],
    ];
    for (const [typed, size, given, left] of cases) {
      const chunks = typed.map((chunk) => (chunk === EndOfInput ? EndOfInput : Bytes(chunk)));
      const taken = TakeTyped(chunks, size);
      assert.deepEqual([Text(taken.given), Texts(taken.typed)], [given, left], JSON.stringify([typed, size]));
    }
  });

  it('scrolls the console by lines, pages and to its ends, leaving the caret\'s keys on a typed line', () => {
    const On = (onTyping, typingEmpty, ctrl = false) => ({ ctrl, onTyping, typingEmpty, line: 20, page: 300 });
    // [key, where, step]
    const cases = [
      ['PageUp', On(true, false), -300],
      ['PageDown', On(true, false), 300],
      ['ArrowUp', On(false, true), -20],
      ['ArrowDown', On(true, true), 20],
      ['Home', On(true, true), -Infinity],
      ['End', On(false, false), Infinity],
      ['Home', On(true, false), undefined],
      ['End', On(true, false), undefined],
      ['Home', On(true, false, true), -Infinity],
      ['End', On(true, false, true), Infinity],
      ['PageUp', On(false, true, true), undefined],
      ['ArrowDown', On(false, true, true), undefined],
      ['a', On(true, true), undefined],
      ['toString', On(true, true), undefined],
    ];
    for (const [key, where, step] of cases) assert.equal(ScrollStep(key, where), step, JSON.stringify([key, where]));
  });
});
