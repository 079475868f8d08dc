// The least a page can do for vorlant-bifurcation's job, in plain
// JavaScript: the same sweep with the same arithmetic, the same text in
// the console in blocks of 200 lines (page.css lays out only those in
// view), and the same picture put into its canvas at once. The bench
// (bench/web_pages.mjs) times the program's page against it.
'use strict';

(() => {
  const fround = Math.fround;
  // The bench's screen is 1024 px wide: the kit measures 1024 / 29 px a cm.
  const PixelsPerCm = 35;
  const Width = 700;  // 20 cm
  const Height = 350;  // 10 cm
  const LinesPerBlock = 200;

  // A double as an ostream writes it by default: %g with 6 digits.
  function General(value) {
    if (value === 0) return Object.is(value, -0) ? '-0' : '0';
    const exponential = value.toExponential(5);
    const e = exponential.indexOf('e');
    const exponent = Number(exponential.slice(e + 1));
    if (exponent < -4 || exponent >= 6) {
      const mantissa = exponential.slice(0, e).replace(/\.?0+$/, '');
      const digits = String(Math.abs(exponent)).padStart(2, '0');
      return `${mantissa}e${exponent < 0 ? '-' : '+'}${digits}`;
    }
    const fixed = value.toFixed(5 - exponent);
    return fixed.includes('.') ? fixed.replace(/\.?0+$/, '') : fixed;
  }

  // The sweep: lambda accumulated in double and narrowed to float for
  // the map, x in double; the points kept in float.
  const lines = [];
  const xs = [];
  const ys = [];
  for (let lambda = 1.0; lambda < 4.0; lambda += 0.01) {
    const stepLambda = fround(lambda);
    let x = 0.1;
    for (let i = 0; i < 1000; ++i) x = stepLambda * (1 - x) * x;
    const shown = General(lambda);
    const pointX = fround(lambda);
    for (let j = 0; j < 32; ++j) {
      x = stepLambda * (1 - x) * x;
      xs.push(pointX);
      ys.push(fround(x));
      lines.push(`[${j}] ${shown} ${General(x)}\n`);
    }
  }

  let lowX = xs[0], highX = xs[0], lowY = ys[0], highY = ys[0];
  for (let i = 1; i < xs.length; ++i) {
    if (xs[i] < lowX) lowX = xs[i];
    if (xs[i] > highX) highX = xs[i];
    if (ys[i] < lowY) lowY = ys[i];
    if (ys[i] > highY) highY = ys[i];
  }
  lines.push('Determinazione dei fattori di scala per il Plot \n',
    `asse X da ${General(lowX)} a ${General(highX)}\n`,
    `asse Y da ${General(lowY)} a ${General(highY)}\n`,
    ' CTRL-C per teminare il programma!!!\n');

  // --- The picture, as the kit draws it into its backing copy ---
  const pixels = new ImageData(Width, Height);
  const words = new Uint32Array(pixels.data.buffer);
  const White = 0xffffffff;  // RGBA in memory, little-endian words
  const Black = 0xff000000;
  const Red = 0xff0000ff;
  words.fill(White);

  function FillRect(left, top, right, bottom, colour) {
    left = Math.max(left, 0);
    top = Math.max(top, 0);
    right = Math.min(right, Width);
    bottom = Math.min(bottom, Height);
    for (let y = top; y < bottom; ++y) words.fill(colour, y * Width + left, y * Width + right);
  }

  const CmToPixels = (cm) => Math.trunc(fround(PixelsPerCm * cm));
  const Clamp = (value, low, high) => Math.min(Math.max(value, low), high);
  const FirstCentreFrom = (value, low, high) => Clamp(Math.ceil(value - 0.5), low, high);

  // Pixels whose centres lie in the convex polygon, left and top edges in.
  function FillPolygon(polygon, colour) {
    if (polygon.length < 3) return;
    let top = polygon[0].y, bottom = top;
    for (const p of polygon) {
      top = Math.min(top, p.y);
      bottom = Math.max(bottom, p.y);
    }
    const endRow = FirstCentreFrom(bottom, 0, Height);
    for (let y = FirstCentreFrom(top, 0, Height); y < endRow; ++y) {
      const row = y + 0.5;
      let low = null, high = null;
      for (let i = 0; i < polygon.length; ++i) {
        const a = polygon[i];
        const b = polygon[(i + 1) % polygon.length];
        if (a.y === b.y || row < Math.min(a.y, b.y) || row > Math.max(a.y, b.y)) continue;
        const x = a.x + (row - a.y) * (b.x - a.x) / (b.y - a.y);
        low = low === null ? x : Math.min(low, x);
        high = high === null ? x : Math.max(high, x);
      }
      if (low === null) continue;
      const left = FirstCentreFrom(low, 0, Width);
      const right = FirstCentreFrom(high, 0, Width);
      if (left < right) words.fill(colour, y * Width + left, y * Width + right);
    }
  }

  const Along = (from, direction, distance) => ({ x: from.x + direction.x * distance, y: from.y + direction.y * distance });
  const PixelCentre = (p) => ({ x: CmToPixels(p.x) + 0.5, y: CmToPixels(p.y) + 0.5 });

  // A black axis of 0.1 cm with its arrowhead, from start to end (cm).
  function DrawAxis(start, end) {
    const thicknessCm = fround(0.1);
    const from = PixelCentre(start);
    const to = PixelCentre(end);
    const thickness = fround(PixelsPerCm * thicknessCm);
    const length = Math.hypot(to.x - from.x, to.y - from.y);
    const along = { x: (to.x - from.x) / length, y: (to.y - from.y) / length };
    const across = { x: -along.y, y: along.x };
    const tip = Along(to, along, 0.5);
    const base = Along(tip, along, -4.0 * thickness);
    FillPolygon([tip, Along(base, across, 2.0 * thickness), Along(base, across, -2.0 * thickness)], Black);
    const dx = end.x - start.x;
    const dy = end.y - start.y;
    const span = Math.hypot(dx, dy);
    const half = fround(thicknessCm / 2);
    const moved = PixelCentre({ x: fround(start.x + dx / span * half), y: fround(start.y + dy / span * half) });
    const lineStart = Along(moved, along, -0.5);
    const halfWidth = Math.trunc(thickness) / 2;
    if ((base.x - lineStart.x) * along.x + (base.y - lineStart.y) * along.y > 0) {
      FillPolygon([Along(lineStart, across, halfWidth), Along(base, across, halfWidth),
        Along(base, across, -halfWidth), Along(lineStart, across, -halfWidth)], Black);
    }
  }

  // The plot area: 0.5 cm in from every side of the 20 x 10 cm drawing.
  const areaLeft = 0.5, areaTop = 0.5, areaWidth = 19, areaHeight = 9;
  const areaBottom = areaTop + areaHeight;
  DrawAxis({ x: areaLeft, y: areaBottom }, { x: areaLeft, y: areaTop });
  DrawAxis({ x: areaLeft, y: areaBottom }, { x: areaLeft + areaWidth, y: areaBottom });

  const spanX = highX - lowX;
  const spanY = highY - lowY;
  const halfDot = fround(fround(0.1) / 2);
  for (let i = 0; i < xs.length; ++i) {
    const x = fround((spanX === 0 ? 0 : (xs[i] - lowX) / spanX) * areaWidth + areaLeft);
    const y = fround(areaBottom - (spanY === 0 ? 0 : (ys[i] - lowY) / spanY) * areaHeight);
    const a = CmToPixels(fround(x - halfDot));
    const b = CmToPixels(fround(x + halfDot));
    const c = CmToPixels(fround(y - halfDot));
    const d = CmToPixels(fround(y + halfDot));
    const left = Math.min(a, b), right = Math.max(a, b), top = Math.min(c, d), bottom = Math.max(c, d);
    if (right <= left || bottom <= top) continue;
    FillRect(left, top, right, bottom, Black);
    FillRect(left + 1, top + 1, right - 1, bottom - 1, Red);
  }

  // --- On the page: the text, the picture, the console at its end ---
  const log = document.getElementById('log');
  const text = document.createDocumentFragment();
  const whole = lines.length - (lines.length % LinesPerBlock);
  for (let first = 0; first < whole; first += LinesPerBlock) {
    const block = document.createElement('div');
    block.className = 'lines';
    block.textContent = lines.slice(first, first + LinesPerBlock).join('');
    text.append(block);
  }
  text.append(lines.slice(whole).join(''));
  log.append(text);
  document.getElementById('plot').getContext('2d').putImageData(pixels, 0, 0);
  const consolePanel = document.getElementById('console');
  consolePanel.scrollTop = consolePanel.scrollHeight;
  window.floorDots = xs.length;
})();
