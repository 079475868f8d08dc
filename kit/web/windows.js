// The windows on a program's page: each window the program opens, an
// in-page window with a title bar, a close button and a canvas, moved by
// its title bar (a pointer or the arrow keys), closed by its button or
// Escape; their places in device pixels at any pixel ratio; the console
// put beside or below them (kit/web/layout.js) whenever they, the page's
// size or its pixel ratio change; what the program is told of them. One of
// the page's scripts, which share one scope in the program's .js
// (kit/web/write_program_files.mjs): the page's elements and the running
// program (`run`) are kit/web/page.js's. Its pure parts, at the end, are
// tested under node (tests/web/windows.test.mjs).
'use strict';

// Event kinds as kit/web_platform.cpp reads them.
const CloseAsked = 1;
const Moved = 2;
let topLayer = 1;

function DevicePixels(cssPixels) {
  return Math.round(cssPixels * window.devicePixelRatio);
}

function Queue(event) {
  if (!run) return;
  run.events.push(event);
  if (run.eventWaiter) {
    const resolve = run.eventWaiter;
    run.eventWaiter = null;
    resolve();
  }
}

function Raise(frame) {
  frame.style.zIndex = String(++topLayer);
}

function ReportPlace(id, canvas) {
  const box = canvas.getBoundingClientRect();
  Queue({
    kind: Moved,
    window: id,
    x: DevicePixels(box.left + window.scrollX),
    y: DevicePixels(box.top + window.scrollY),
  });
}

// A window's place is kept in device pixels, as the program gave it, so
// that it stays where it was at any pixel ratio. A title bar is never
// moved out of reach above or left of the page.
function MoveBy(shown, dx, dy) {
  Object.assign(shown.place, MovedPlace(shown.place, dx, dy, window.devicePixelRatio, shown.frame.offsetWidth));
  PlaceWindow(shown);
}

// Each canvas shows one bitmap pixel per device pixel, at the ratio there
// is now.
function PlaceWindow({ frame, canvas, place }) {
  const ratio = window.devicePixelRatio;
  frame.style.left = `${place.x / ratio}px`;
  frame.style.top = `${place.y / ratio}px`;
  canvas.style.width = `${canvas.width / ratio}px`;
  canvas.style.height = `${canvas.height / ratio}px`;
}

// The console's place beside or below the windows (layout.js), made anew
// when a window opens or closes, the page's size or its pixel ratio
// changes; at most once a frame, before it is drawn.
let layoutPending = false;
function ScheduleLayout() {
  if (layoutPending) return;
  layoutPending = true;
  requestAnimationFrame(Layout);
}

function Layout() {
  layoutPending = false;
  if (run && run.focusPending) {
    run.focusPending = false;
    if (document.activeElement === document.body || !document.activeElement) typing.focus({ preventScroll: true });
  }
  const shownWindows = run ? [...run.windows.values()] : [];
  for (const shown of shownWindows) PlaceWindow(shown);
  const boxes = shownWindows.map(({ frame }) => ({
    left: frame.offsetLeft,
    top: frame.offsetTop,
    right: frame.offsetLeft + frame.offsetWidth,
    bottom: frame.offsetTop + frame.offsetHeight,
  }));
  const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
  const place = VorlantLayout.PlaceConsole(view, boxes);
  const { style } = consolePanel;
  consolePanel.dataset.side = place.side;
  if (place.side === 'right') {
    Object.assign(style, { position: 'fixed', top: '0', bottom: '0', right: '0', left: 'auto', width: `${place.width}px`, height: 'auto' });
  } else {
    Object.assign(style, { position: 'absolute', top: `${place.top}px`, bottom: 'auto', left: '0', right: '0', width: 'auto', height: `${place.height}px` });
  }
  if (followEnd) consolePanel.scrollTop = consolePanel.scrollHeight;
}

function FollowTheScreen() {
  addEventListener('resize', ScheduleLayout);
  FollowPixelRatio();
}

// A zoom, or the browser's window on another screen: a query for the
// ratio there is now fires once, so each change makes the next.
function FollowPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    FollowPixelRatio();
    ScheduleLayout();
  }, { once: true });
}

// The histogram's two windows have the same title: each says which of
// how many it is.
function DescribeWindows() {
  const shownWindows = [...run.windows.values()];
  const descriptions = WindowDescriptions(shownWindows.length);
  shownWindows.forEach(({ description }, i) => (description.textContent = descriptions[i]));
}

function MakeDraggable(shown, bar, id) {
  const { frame, canvas } = shown;
  let grab = null;
  bar.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || event.target.closest('button')) return;
    event.preventDefault();
    Raise(frame);
    grab = { pointer: event.pointerId, x: event.clientX, y: event.clientY };
    bar.setPointerCapture(event.pointerId);
  });
  bar.addEventListener('pointermove', (event) => {
    if (!grab || event.pointerId !== grab.pointer) return;
    MoveBy(shown, event.clientX - grab.x, event.clientY - grab.y);
    grab.x = event.clientX;
    grab.y = event.clientY;
  });
  const release = (event) => {
    if (!grab || event.pointerId !== grab.pointer) return;
    grab = null;
    ReportPlace(id, canvas);
  };
  bar.addEventListener('pointerup', release);
  bar.addEventListener('pointercancel', release);
  // From the keyboard: the arrows move a focused title bar.
  bar.addEventListener('keydown', (event) => {
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const step = steps[event.key];
    if (!step) return;
    event.preventDefault();
    const distance = event.shiftKey ? 50 : 10;
    MoveBy(shown, step[0] * distance, step[1] * distance);
    ReportPlace(id, canvas);
  });
}

function OpenWindow(title, place, width, height) {
  const id = ++run.lastWindow;
  const frame = document.createElement('section');
  frame.className = 'window';
  frame.setAttribute('role', 'dialog');
  frame.setAttribute('aria-labelledby', `title-${id}`);
  frame.setAttribute('aria-describedby', `about-${id}`);
  frame.dataset.window = String(id);

  const bar = document.createElement('div');
  bar.className = 'titlebar';
  bar.tabIndex = 0;
  bar.title = 'Trascina per spostare la finestra (o usa le frecce)';
  const name = document.createElement('span');
  name.className = 'title';
  name.id = `title-${id}`;
  name.textContent = title;
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.setAttribute('aria-label', `Chiudi ${title}`);
  close.textContent = '\u00d7';
  const closeAsked = () => Queue({ kind: CloseAsked, window: id, x: 0, y: 0 });
  Activate(close, closeAsked);
  // A tap is taken when the finger lifts on the button it pressed, not
  // left to the click the browser may or may not make of it.
  let pressed = null;
  close.addEventListener('pointerdown', (event) => (pressed = event.pointerId));
  close.addEventListener('pointerup', (event) => {
    if (event.pointerId === pressed && event.pointerType !== 'mouse') closeAsked();
    pressed = null;
  });
  const description = document.createElement('span');
  description.className = 'visually-hidden';
  description.id = `about-${id}`;
  bar.append(name, description, close);

  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', `Il disegno di ${title}`);
  const drawing = canvas.getContext('2d');
  drawing.fillStyle = '#fff';
  drawing.fillRect(0, 0, width, height);

  frame.append(bar, canvas);
  // Without a place the window cascades from the page's corner.
  const cascade = DevicePixels(24) * (run.windows.size + 1);
  const shown = { frame, canvas, drawing, description, place: place ? { x: place.x, y: place.y } : { x: cascade, y: cascade } };
  PlaceWindow(shown);
  frame.addEventListener('pointerdown', () => Raise(frame));
  frame.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      Queue({ kind: CloseAsked, window: id, x: 0, y: 0 });
    }
  });
  Raise(frame);
  MakeDraggable(shown, bar, id);
  screen.append(frame);
  run.windows.set(id, shown);
  DescribeWindows();
  ScheduleLayout();
  return id;
}

function CloseWindow(id) {
  const shown = run && run.windows.get(id);
  if (!shown) return;
  const hadFocus = shown.frame.contains(document.activeElement);
  shown.frame.remove();
  run.windows.delete(id);
  DescribeWindows();
  ScheduleLayout();
  if (hadFocus) typing.focus();
}

// --- Pure parts ---

// A window's place, in device pixels, moved by dx, dy CSS pixels at this
// pixel ratio: its title bar never out of reach above or left of the page
// (48 CSS pixels of a window `width` wide stay in it).
function MovedPlace(place, dx, dy, ratio, width) {
  return { x: Math.max(place.x + dx * ratio, (48 - width) * ratio), y: Math.max(place.y + dy * ratio, 0) };
}

// What each of `count` windows says of itself after its title: which of
// how many it is, when there are several.
function WindowDescriptions(count) {
  return Array.from({ length: count }, (unused, i) => (count > 1 ? `finestra ${i + 1} di ${count}` : ''));
}

if (typeof module === 'object') module.exports = { MovedPlace, WindowDescriptions };
