// The screen's width in device pixels, whatever the page's zoom: the
// programs take their centimetres from it (a centimetre is a 29th of it),
// so that a window keeps its size on the screen at any zoom. Plain
// functions of their inputs; page.js gives them the page's own.
'use strict';

var VorlantScreen = (() => {
  // Blink's page zoom levels (Ctrl +, Ctrl -, its settings' default zoom).
  const ZoomLevels = [0.25, 1 / 3, 0.5, 2 / 3, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];
  // How far the window's frame and a scroll bar take the two widths apart.
  const Tolerance = 0.02;

  // The page zoom that the window's outer width (in unzoomed pixels) over
  // its viewport's width (in zoomed CSS pixels) tells, as one of the zoom
  // levels; 1 where it tells none (most widths of a side panel beside the
  // page; one that happens to give a level's ratio is taken for it).
  function PageZoom(outerWidth, innerWidth) {
    if (!(outerWidth > 0 && innerWidth > 0)) return 1;
    const ratio = outerWidth / innerWidth;
    const level = ZoomLevels.find((zoom) => Math.abs(ratio - zoom) <= Tolerance * zoom);
    return level ?? 1;
  }

  // screenWidth: screen.width; ratio: devicePixelRatio, which grows with
  // the zoom in every engine. Firefox gives screen.width in zoomed CSS
  // pixels, so the product is the screen's device pixels at any zoom; Blink
  // (`unzoomedScreen`) gives it in unzoomed pixels, so the zoom is taken
  // out of the product again.
  function ScreenWidthPixels({ screenWidth, ratio, unzoomedScreen, outerWidth, innerWidth }) {
    const zoom = unzoomedScreen ? PageZoom(outerWidth, innerWidth) : 1;
    return Math.round((screenWidth * ratio) / zoom);
  }

  return { PageZoom, ScreenWidthPixels };
})();

if (typeof module === 'object') module.exports = VorlantScreen;
