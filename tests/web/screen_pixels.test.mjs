// The screen's width in device pixels (kit/web/screen_pixels.js), from
// what Firefox and Blink tell at a page zoom.
//   node --test tests/web/screen_pixels.test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { PageZoom, ScreenWidthPixels } = require('../../kit/web/screen_pixels.js');

describe('the screen\'s width in device pixels', () => {
  it('is the same at every zoom, from Blink\'s unzoomed screen and from Firefox\'s zoomed one', () => {
    // [what the page is told, the screen's device pixels]
    const cases = [
      // Blink on a 1920 screen at 100, 125 and 150 %: screen.width stays.
      [{ screenWidth: 1920, ratio: 1, unzoomedScreen: true, outerWidth: 1920, innerWidth: 1920 }, 1920],
      [{ screenWidth: 1920, ratio: 1.25, unzoomedScreen: true, outerWidth: 1920, innerWidth: 1536 }, 1920],
      [{ screenWidth: 1920, ratio: 1.5, unzoomedScreen: true, outerWidth: 1920, innerWidth: 1280 }, 1920],
      // At 90 % on a 1280 x 800 laptop at 2 device pixels per pixel, its window not maximised and framed.
      [{ screenWidth: 1280, ratio: 1.8, unzoomedScreen: true, outerWidth: 1000, innerWidth: 1103 }, 2560],
      // Firefox: screen.width shrinks with the zoom.
      [{ screenWidth: 1280, ratio: 1.5, unzoomedScreen: false, outerWidth: 1280, innerWidth: 1280 }, 1920],
      [{ screenWidth: 1536, ratio: 1.25, unzoomedScreen: false, outerWidth: 1536, innerWidth: 1200 }, 1920],
    ];
    for (const [told, pixels] of cases) assert.equal(ScreenWidthPixels(told), pixels, JSON.stringify(told));
  });

  it('takes a zoom only where the two widths tell one of the zoom levels', () => {
    // [outer width, inner width, zoom]
    const cases = [
      [1920, 1920, 1],
      [1936, 1920, 1],
      [1920, 1280, 1.5],
      [1920, 1536, 1.25],
      [1920, 2880, 2 / 3],
      [1920, 1745, 1.1],
      // A side panel of 300 pixels beside the page, at 100 %.
      [1920, 1620, 1],
      [0, 1280, 1],
      [1920, 0, 1],
    ];
    for (const [outer, inner, zoom] of cases) assert.equal(PageZoom(outer, inner), zoom, `${outer} / ${inner}`);
  });
});
