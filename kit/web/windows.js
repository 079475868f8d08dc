// The windows on a program's page: each window the program opens, an
// in-page window with a title bar, a close button and a canvas, moved by
// its title bar (a pointer or the arrow keys), closed by its button or
// Escape, brought to the front by a click or the focus in it and by its
// key in the console's keys bar (a desktop's task bar); their names; their
// places in device pixels at any pixel ratio; the console put beside or
// below them (kit/web/layout.js) whenever they open, close or end a move,
// or the page's size or its pixel ratio change; what the program is told
// of them. One of the page's scripts, which share one scope in the
// program's .js (kit/web/write_program_files.mjs): the page's elements and
// the running program (`run`) are kit/web/page.js's. Its pure parts, at
// the end, are tested under node (tests/web/windows.test.mjs).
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
  if (frame.style.zIndex !== String(topLayer)) frame.style.zIndex = String(++topLayer);
}

// A window's key in the console: the window to the front, the focus on its
// title bar (and the page scrolled to it), from where the arrows move it.
function BringToFront({ frame, bar }) {
  Raise(frame);
  bar.focus();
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
  } else if (place.side === 'left') {
    Object.assign(style, { position: 'fixed', top: '0', bottom: '0', right: 'auto', left: '0', width: `${place.width}px`, height: 'auto' });
  } else {
    Object.assign(style, { position: 'absolute', top: `${place.top}px`, bottom: 'auto', left: '0', right: '0', width: 'auto', height: `${place.height}px` });
  }
  StayAtEnd();
}

// What is scrolled into view in the console stays above its keys, however
// many rows the window keys take: the typing line, which an engine keeps in
// view as the log grows, and with it the console's end. A console that
// follows its last line goes on following it as the windows change its
// size or its keys.
function StayAtEnd() {
  consolePanel.style.scrollPaddingBottom = `calc(${keys.offsetHeight}px + 2em)`;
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

// The histogram's two windows have the same title: each, its close button,
// its picture and its key say which of how many it is.
function NameWindows() {
  const shownWindows = [...run.windows.values()];
  const names = WindowNames(shownWindows.map(({ title }) => title));
  shownWindows.forEach(({ description, close, canvas, key }, i) => {
    description.textContent = names[i].description;
    close.setAttribute('aria-label', names[i].close);
    canvas.setAttribute('aria-label', names[i].picture);
    key.textContent = names[i].window;
  });
  windowKeys.hidden = shownWindows.length === 0;
  StayAtEnd();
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
  // A window may pass over the console while it moves; once it stops, the
  // console takes the side the windows leave free.
  const release = (event) => {
    if (!grab || event.pointerId !== grab.pointer) return;
    grab = null;
    ReportPlace(id, canvas);
    ScheduleLayout();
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
    ScheduleLayout();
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
  const drawing = canvas.getContext('2d');
  drawing.fillStyle = '#fff';
  drawing.fillRect(0, 0, width, height);

  frame.append(bar, canvas);
  const key = document.createElement('button');
  key.type = 'button';
  // Without a place the window cascades from the page's corner.
  const cascade = DevicePixels(24) * (run.windows.size + 1);
  const shown = {
    title, frame, bar, close, canvas, drawing, description, key,
    place: place ? { x: place.x, y: place.y } : { x: cascade, y: cascade },
  };
  PlaceWindow(shown);
  Activate(key, () => BringToFront(shown));
  // A click anywhere on a window, or the focus (Tab) entering it, brings
  // it to the front: the title bar the focus lands on is never hidden.
  frame.addEventListener('pointerdown', () => Raise(frame));
  frame.addEventListener('focusin', () => Raise(frame));
  frame.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      Queue({ kind: CloseAsked, window: id, x: 0, y: 0 });
    }
  });
  Raise(frame);
  MakeDraggable(shown, bar, id);
  screen.append(frame);
  windowKeys.append(key);
  run.windows.set(id, shown);
  NameWindows();
  ScheduleLayout();
  return id;
}

function CloseWindow(id) {
  const shown = run && run.windows.get(id);
  if (!shown) return;
  const hadFocus = shown.frame.contains(document.activeElement) || shown.key === document.activeElement;
  shown.frame.remove();
  shown.key.remove();
  run.windows.delete(id);
  NameWindows();
  ScheduleLayout();
  if (hadFocus) typing.focus();
}

// The windows go with the program that made them.
function RemoveWindows() {
  for (const { frame, key } of run.windows.values()) {
    frame.remove();
    key.remove();
  }
  windowKeys.hidden = true;
}

// --- Pure parts ---

// A window's place, in device pixels, moved by dx, dy CSS pixels at this
// pixel ratio: its title bar never out of reach above or left of the page
// (48 CSS pixels of a window `width` wide stay in it).
function MovedPlace(place, dx, dy, ratio, width) {
  return { x: Math.max(place.x + dx * ratio, (48 - width) * ratio), y: Math.max(place.y + dy * ratio, 0) };
}

// What the windows of these titles, in the order they opened, are called:
// what each says of itself after its title (which of how many it is, when
// there are several), its name with that, and its close button's and its
// picture's names.
function WindowNames(titles) {
  return titles.map((title, i) => {
    const description = titles.length > 1 ? `finestra ${i + 1} di ${titles.length}` : '';
    const named = description ? `${title}, ${description}` : title;
    return { description, window: named, close: `Chiudi ${named}`, picture: `Il disegno di ${named}` };
  });
}

if (typeof module === 'object') module.exports = { MovedPlace, WindowNames };
