// The console's log on a program's page: what the program writes to its
// standard output and standard error, shown in the order written, in
// blocks of lines laid out only while in view; the log kept at its end as
// a terminal's is, and the console brought into view on a page that
// scrolls, unless the user has scrolled back or away; the lines a screen
// reader hears. One of the page's scripts, which share one scope in the
// program's .js (kit/web/write_program_files.mjs): the page's elements and
// the running program (`run`) are kit/web/page.js's. Its pure parts, at the
// end, are tested under node (tests/web/console_log.test.mjs).
'use strict';

// What the program writes arrives in one piece before each of its waits
// and at its exit (kit/web_output.cpp), what C's stdio writes a write at a
// time; the bytes are kept, in order, and decoded and shown when the
// program next waits (the page cannot draw before then).
function OutputStream(className) {
  const decoder = new TextDecoder();
  return { className, decoder };
}

function Write(stream, memory, start, length) {
  let last = run.written[run.written.length - 1];
  if (!last || last.stream !== stream) {
    last = { stream, bytes: new Uint8Array(Math.max(4096, length)), length: 0 };
    run.written.push(last);
  }
  if (last.length + length > last.bytes.length) {
    const grown = new Uint8Array(Math.max(2 * last.bytes.length, last.length + length));
    grown.set(last.bytes.subarray(0, last.length));
    last.bytes = grown;
  }
  last.bytes.set(memory.subarray(start, start + length), last.length);
  last.length += length;
  if (!run.showScheduled) {
    run.showScheduled = true;
    queueMicrotask(ShowWritten);
  }
}

// The log's text after its last block of lines: the lines not yet put
// in a block, and the line being written, on which the typing line goes
// on (the log is inline, its blocks are blocks within it).
let looseLines = 0;
// (page.css sizes a block not yet laid out by this count.)
const LinesPerBlock = 200;

function ClearLog() {
  log.textContent = '';
  looseLines = 0;
  followEnd = true;
  pageFollows = true;
}

function Append(text, className) {
  // Up to a block's lines at a time.
  while (text) {
    const { end, loose } = LinesUntilBlock(text, looseLines, LinesPerBlock);
    looseLines = loose;
    AppendLoose(text.slice(0, end), className);
    text = text.slice(end);
    if (looseLines >= LinesPerBlock) PutLinesInBlock();
  }
  ScrollToEnd();
}

function AppendLoose(text, className) {
  if (!text) return;
  const last = log.lastChild;
  if (!className && last && last.nodeType === Node.TEXT_NODE) {
    last.appendData(text);
  } else if (className && last && last.className === className) {
    last.firstChild.appendData(text);
  } else if (className) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    log.append(span);
  } else {
    log.append(text);
  }
}

// A block of finished lines is laid out only while it is in view
// (content-visibility), so a long listing costs the page little; the
// text stays in the log, to read, select, copy and find.
function PutLinesInBlock() {
  const loose = [];
  for (let node = log.lastChild; node && node.className !== 'lines'; node = node.previousSibling) {
    loose.unshift(node);
  }
  // The finished lines end at the last newline; the line being written
  // stays loose.
  let lastFinished = loose.length - 1;
  while (lastFinished >= 0 && !loose[lastFinished].textContent.includes('\n')) lastFinished--;
  if (lastFinished < 0) return;
  const node = loose[lastFinished];
  const text = node.nodeType === Node.TEXT_NODE ? node : node.firstChild;
  const cut = text.data.lastIndexOf('\n') + 1;
  if (cut < text.data.length) {
    const rest = text.splitText(cut);
    if (node !== text) {
      const span = document.createElement('span');
      span.className = node.className;
      span.append(rest);
      node.after(span);
    }
  }
  const block = document.createElement('div');
  block.className = 'lines';
  log.insertBefore(block, loose[0]);
  block.append(...loose.slice(0, lastFinished + 1));
  looseLines = 0;
}

// The console keeps its last line in view as a terminal does, unless the
// user has scrolled back; blocks of lines laid out as they come into
// view change its height, so it is followed.
let followEnd = true;
function FollowTheLog() {
  consolePanel.addEventListener('scroll', () => {
    followEnd = consolePanel.scrollTop + consolePanel.clientHeight >= consolePanel.scrollHeight - 4;
  });
  // (The log is inline: its block around it is the one whose size shows.)
  new ResizeObserver(() => followEnd && ScrollToEnd()).observe(consoleText);
}

// Once a frame: reading the console's height lays out its text.
let scrollPending = false;
function ScrollToEnd() {
  if (scrollPending) return;
  scrollPending = true;
  requestAnimationFrame(() => {
    scrollPending = false;
    // Unless the user has scrolled back meanwhile (the scroll event comes
    // before this frame's callbacks).
    if (followEnd) consolePanel.scrollTop = consolePanel.scrollHeight;
  });
}

// Where the console is below the windows (a phone held sideways, a narrow
// window, a zoomed page), the page scrolls, and the windows push the
// console's end below the fold. Whenever the program waits, for a line or
// for its windows, the page is scrolled to the console, whole (it is never
// taller than the view), unless the user has scrolled it away from there.
let pageFollows = true;
let pageScrolledTo = null;  // where ShowConsole left the page
function FollowThePage() {
  addEventListener('scroll', () => {
    if (pageScrolledTo && window.scrollX === pageScrolledTo.x && window.scrollY === pageScrolledTo.y) return;
    pageScrolledTo = null;
    // Scrolled back to the console's end, the user follows it again.
    const end = typing.hidden ? ending : typing;
    const box = end.getBoundingClientRect();
    pageFollows = box.bottom > 0 && box.top < document.documentElement.clientHeight;
  });
}

// Once a frame, after the windows and the console are laid out.
let showPending = false;
function ShowConsole() {
  if (showPending) return;
  showPending = true;
  requestAnimationFrame(() => {
    showPending = false;
    if (!pageFollows) return;
    // Not scrollIntoView: Firefox keeps the element in view on later
    // reflows too, after the user has scrolled the page away.
    const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
    const { dx, dy } = ScrollToShow(consolePanel.getBoundingClientRect(), view);
    if (dx || dy) window.scrollBy(dx, dy);
    pageScrolledTo = { x: window.scrollX, y: window.scrollY };
  });
}

function ShowWritten() {
  if (!run) return;
  run.showScheduled = false;
  const heard = [];
  for (const { stream, bytes, length } of run.written) {
    const text = stream.decoder.decode(bytes.subarray(0, length), { stream: true });
    run.output += text;
    Append(text, stream.className);
    heard.push(...Heard(text));
  }
  run.written = [];
  Announce(heard);
}

// What a screen reader hears of the output: every line but the listing's
// (the headline, the scale lines, the closing line), each once, what came
// since the last time (up to a few lines) at a time; the listing is in the
// log, to read at will. The prompt is heard as the typing line's
// description when the program waits for a line.
const AnnouncedLines = 12;
function Heard(text) {
  const { heard, unfinishedLine } = HeardLines(run.unfinishedLine, text);
  run.unfinishedLine = unfinishedLine;
  return heard;
}

// A live region says its whole text again whenever it changes: it holds
// only what is new.
function Announce(heard) {
  if (heard.length > 0) announcer.textContent = heard.slice(-AnnouncedLines).join('\n');
}

// What the user types is shown in the log too, marked as typed: it is not
// part of the program's output (run.output), as in a terminal's echo.
function Echo(text) {
  // Typing brings the console back to its end, as in a terminal.
  followEnd = true;
  pageFollows = true;
  ShowWritten();
  Append(text, 'typed');
}

// --- Pure parts ---

// How much of `text` goes into the log before a block of `perBlock` lines
// is full, with `loose` finished lines there already: the end of that part
// and the finished lines there will then be.
function LinesUntilBlock(text, loose, perBlock) {
  let end = 0;
  while (loose < perBlock) {
    const newline = text.indexOf('\n', end);
    if (newline === -1) return { end: text.length, loose };
    end = newline + 1;
    loose++;
  }
  return { end, loose };
}

// How far to scroll a view { width, height } to show a box of it
// { left, top, right, bottom } (from the view's corner): the least that
// shows it whole, or its top and left edges where it is larger.
function ScrollToShow(box, view) {
  const along = (start, end, size) => (end > size ? Math.min(end - size, start) : Math.min(start, 0));
  return { dx: along(box.left, box.right, view.width), dy: along(box.top, box.bottom, view.height) };
}

// The finished lines of `unfinished` + `text` that are heard (not blank,
// not the listing's) and the line left unfinished.
function HeardLines(unfinished, text) {
  const written = unfinished + text;
  const heard = [];
  let start = 0;
  for (let end = written.indexOf('\n'); end !== -1; start = end + 1, end = written.indexOf('\n', start)) {
    // A listing's line starts with '[', as no other line does.
    if (written.charCodeAt(start) === 0x5b) continue;
    const line = written.slice(start, end);
    if (line.trim()) heard.push(line);
  }
  return { heard, unfinishedLine: written.slice(start) };
}

if (typeof module === 'object') module.exports = { LinesUntilBlock, HeardLines, ScrollToShow };
