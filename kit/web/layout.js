// Where a program page puts its console, from the page's own area and the
// windows open on it: on the right of the windows where a usable console
// fits beside them, else on their left where they leave room for one there
// (a window moved to the right), otherwise below them, as on a screen
// taller than wide, with the page scrolling to whatever does not fit. Plain
// functions of their inputs, in CSS pixels; windows.js applies them, the
// tests read them.
'use strict';

var VorlantLayout = (() => {
  // Between the windows and the console.
  const Gap = 8;
  // About 20 characters of the console's text: a listing line and its
  // numbers.
  const ConsoleMinWidth = 200;
  // The console's share of a wide page's width, when the windows leave it.
  const ConsoleShare = 0.2;
  // About eight lines: the prompt and the lines before it.
  const ConsoleMinHeight = 180;

  // view: the page's visible area { width, height }; windows: the outer
  // boxes of the open windows { left, top, right, bottom }, from the page's
  // top-left corner. Returns the console's box from the same corner and its
  // side: 'right' and 'left' stay in view as the page scrolls, 'below'
  // scrolls with the page.
  function PlaceConsole(view, windows) {
    const preferredWidth = Math.min(view.width, Math.max(ConsoleMinWidth, view.width * ConsoleShare));
    if (windows.length === 0) {
      if (view.width >= view.height) return Right(view, view.width - preferredWidth);
      return { side: 'below', left: 0, top: 0, width: view.width, height: view.height };
    }
    const windowsRight = Math.max(...windows.map((box) => box.right));
    const windowsBottom = Math.max(...windows.map((box) => box.bottom));
    const besideLeft = Math.max(windowsRight + Gap, view.width - preferredWidth);
    if (view.width - besideLeft >= ConsoleMinWidth) return Right(view, besideLeft);
    // The page scrolls sideways as far as the windows reach past its right
    // edge; a console kept on the left stays clear of them at any scroll.
    const sideways = Math.max(0, windowsRight - view.width);
    const leftRoom = Math.min(...windows.map((box) => box.left)) - Gap - sideways;
    if (leftRoom >= ConsoleMinWidth) {
      return { side: 'left', left: 0, top: 0, width: Math.min(preferredWidth, leftRoom), height: view.height };
    }
    const top = Math.max(0, windowsBottom + Gap);
    // Whole in view where the windows leave room for it, else as tall as the
    // view, which the page scrolls to.
    const room = view.height - top;
    return { side: 'below', left: 0, top, width: view.width, height: room >= ConsoleMinHeight ? room : view.height };
  }

  function Right(view, left) {
    return { side: 'right', left, top: 0, width: view.width - left, height: view.height };
  }

  // A window's outer box in CSS pixels, from its place and drawing area in
  // device pixels: a canvas of one bitmap pixel per device pixel at any
  // ratio. `frame` is what the window adds around its drawing area (the
  // title bar and the borders), in CSS pixels.
  function WindowBox(place, drawing, ratio, frame) {
    const left = place.x / ratio;
    const top = place.y / ratio;
    return {
      left,
      top,
      right: left + drawing.width / ratio + frame.width,
      bottom: top + drawing.height / ratio + frame.height,
    };
  }

  return { PlaceConsole, WindowBox, ConsoleMinWidth, ConsoleMinHeight, Gap };
})();

if (typeof module === 'object') module.exports = VorlantLayout;
