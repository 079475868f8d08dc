// The page's windows' pure parts (kit/web/windows.js): a window moved by
// its title bar, and what each window and its controls are called.
//   node --test tests/web/windows.test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { MovedPlace, WindowNames } = require('../../kit/web/windows.js');

describe('the page\'s windows', () => {
  it('moves a window in device pixels, keeping its title bar in reach', () => {
    // [place, dx, dy, ratio, window's width in CSS pixels, moved place]
    const cases = [
      [{ x: 100, y: 100 }, 10, -20, 1, 702, { x: 110, y: 80 }],
      [{ x: 100, y: 100 }, 10, -20, 2, 702, { x: 120, y: 60 }],
      [{ x: 100, y: 100 }, 10, -20, 1.5, 702, { x: 115, y: 70 }],
      // Up and left as far as 48 CSS pixels of it stay on the page.
      [{ x: 100, y: 100 }, -1000, -1000, 1, 702, { x: -654, y: 0 }],
      [{ x: 100, y: 100 }, -1000, -1000, 2, 702, { x: -1308, y: 0 }],
    ];
    for (const [place, dx, dy, ratio, width, moved] of cases) {
      assert.deepEqual(MovedPlace(place, dx, dy, ratio, width), moved, JSON.stringify([place, dx, dy, ratio]));
    }
  });

  it('says which of how many each window is, when there are several, in its close button\'s and its picture\'s names too', () => {
    assert.deepEqual(WindowNames([]), []);
    assert.deepEqual(WindowNames(['Plot Dati']), [
      { description: '', window: 'Plot Dati', close: 'Chiudi Plot Dati', picture: 'Il disegno di Plot Dati' },
    ]);
    assert.deepEqual(WindowNames(['Plot Dati', 'Plot Dati']), [1, 2].map((i) => ({
      description: `finestra ${i} di 2`,
      window: `Plot Dati, finestra ${i} di 2`,
      close: `Chiudi Plot Dati, finestra ${i} di 2`,
      picture: `Il disegno di Plot Dati, finestra ${i} di 2`,
    })));
    // Each window by its own title.
    assert.deepEqual(WindowNames(['A', 'B', 'C']).map(({ close }) => close),
      ['Chiudi A, finestra 1 di 3', 'Chiudi B, finestra 2 di 3', 'Chiudi C, finestra 3 di 3']);
  });
});
