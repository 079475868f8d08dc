// The console's typing line on a program's page and its keys: a line
// handed to the program on Enter, as a terminal does; CTRL-C, which
// copies what is selected or else ends the program; CTRL-D, the end of
// input at the start of a line or else the line so far; the same two as
// buttons for a finger; copying the console's text; the scroll keys. One
// of the page's scripts, which share one scope in the program's .js
// (kit/web/write_program_files.mjs): the page's elements and the running
// program (`run`) are kit/web/page.js's. Its pure parts, at the end, are
// tested under node (tests/web/typing_line.test.mjs).
'use strict';

// The exit code a terminal reports for a program ended by CTRL-C.
const InterruptedExitCode = 130;
const EndOfInput = null;
const encoder = new TextEncoder();

function AwaitLine() {
  ShowWritten();
  prompt.textContent = run.unfinishedLine;
  typing.setAttribute('aria-describedby', 'prompt');
  ShowConsole();
}

function LineTaken() {
  prompt.textContent = '';
  typing.removeAttribute('aria-describedby');
}

function HandOver(chunk) {
  run.typed.push(chunk);
  LineTaken();
  WakeInput();
}

function WakeInput() {
  if (!run || !run.inputWaiter || run.typed.length === 0) return;
  const { resolve, size } = run.inputWaiter;
  run.inputWaiter = null;
  const { given, typed } = TakeTyped(run.typed, size);
  run.typed = typed;
  resolve(given);
}

function NothingSelected() {
  const selection = document.getSelection();
  return typing.selectionStart === typing.selectionEnd && (!selection || selection.isCollapsed);
}

function EnterLine() {
  const line = typing.value + '\n';
  typing.value = '';
  Echo(line);
  // The echo ends the line the prompt was on.
  run.unfinishedLine = '';
  HandOver(encoder.encode(line));
}

// CTRL-C: with text selected it copies, as in a terminal's window;
// otherwise it ends the program. True when it ended it.
function Interrupt() {
  if (!run || !NothingSelected()) return false;
  Echo(typing.value + '^C\n');
  typing.value = '';
  End(InterruptedExitCode, true);
  return true;
}

// CTRL-D: at the start of a line the end of input; otherwise the line so
// far, without a newline.
function EndOfLineOrInput() {
  if (!run) return;
  const partial = typing.value;
  typing.value = '';
  if (partial) {
    Echo(partial);
    HandOver(encoder.encode(partial));
  } else {
    HandOver(EndOfInput);
  }
}

function ListenToTyping() {
  typing.addEventListener('keydown', (event) => {
    if (!run) return;
    const plainCtrl = event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.key === 'Enter') {
      event.preventDefault();
      EnterLine();
    } else if (plainCtrl && event.key.toLowerCase() === 'c') {
      if (Interrupt()) event.preventDefault();
    } else if (plainCtrl && event.key.toLowerCase() === 'd') {
      event.preventDefault();
      EndOfLineOrInput();
    }
  });

  // The keys a finger can press for the keyboard's. They take neither the
  // focus nor the selection, so CTRL-C still copies what is selected, and
  // are out of the Tab order: a keyboard has the keys themselves.
  for (const button of keys.querySelectorAll('button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }
  Activate(document.getElementById('key-c'), () => {
    if (!Interrupt() && run) CopySelection();
  });
  Activate(document.getElementById('key-d'), EndOfLineOrInput);

  document.addEventListener('copy', (event) => {
    const text = SelectedText();
    if (!text || !event.clipboardData) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });

  // A click in the console but on a button puts the caret on the typing
  // line without moving the console: a user who scrolled back to read stays
  // where they are.
  consolePanel.addEventListener('click', (event) => {
    if (run && NothingSelected() && !event.target.closest('button, a')) typing.focus({ preventScroll: true });
  });
  ExtendSelectionOnShift();

  // The scroll keys scroll the console in every engine, also while the
  // caret is on the typing line.
  consolePanel.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey) return;
    const line = parseFloat(getComputedStyle(consolePanel).lineHeight) || 20;
    const step = ScrollStep(event.key, {
      ctrl: event.ctrlKey,
      onTyping: event.target === typing,
      typingEmpty: typing.value === '',
      line,
      page: Math.max(line, consolePanel.clientHeight - 2 * line),
    });
    if (step === undefined) return;
    event.preventDefault();
    if (step === -Infinity) consolePanel.scrollTop = 0;
    else if (step === Infinity) consolePanel.scrollTop = consolePanel.scrollHeight;
    else consolePanel.scrollTop += step;
  });
}

// A click in the log leaves the selection's anchor where it was pressed;
// the focus then goes to the typing line, and Chromium and WebKit drop the
// anchor with it. So the anchor is kept here, for the run it was pressed
// in (a range, which the document keeps a place in the log as the log
// grows), and a Shift+click or Shift+tap after it selects from there to
// where it is pressed, leaving the focus where it is; CTRL-C then copies.
function ExtendSelectionOnShift() {
  let anchor = null;
  log.addEventListener('pointerdown', (event) => {
    if (!run || event.button !== 0) return;
    const caret = CaretAt(event.clientX, event.clientY);
    if (!caret || !log.contains(caret.startContainer)) return;
    if (!event.shiftKey || !anchor || anchor.run !== run) {
      anchor = { run, range: caret };
      return;
    }
    // Not the engine's own, which would move the focus and the selection.
    event.preventDefault();
    const { startContainer, startOffset } = anchor.range;
    document.getSelection().setBaseAndExtent(startContainer, startOffset, caret.startContainer, caret.startOffset);
  });
}

// A collapsed range at a point of the viewport, in the text there.
function CaretAt(x, y) {
  if (document.caretPositionFromPoint) {
    const position = document.caretPositionFromPoint(x, y);
    if (!position) return null;
    const range = document.createRange();
    range.setStart(position.offsetNode, position.offset);
    return range;
  }
  return document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
}

function CopySelection() {
  const text = SelectedText();
  if (text && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
}

// The text of what is selected in the console, from the document itself:
// blocks of lines out of view are not laid out, and an engine may leave
// them out of a copy made from what is laid out.
function SelectedText() {
  const selection = document.getSelection();
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return '';
  const range = selection.getRangeAt(0);
  if (!consoleText.contains(range.commonAncestorContainer)) return '';
  return range.cloneContents().textContent;
}

// --- Pure parts ---

// The bytes a read of up to `size` takes from the typed chunks (a chunk
// is bytes or EndOfInput, which a read takes alone, as no bytes), and the
// chunks left.
function TakeTyped(typed, size) {
  const [head, ...rest] = typed;
  if (head === EndOfInput) return { given: new Uint8Array(0), typed: rest };
  const given = head.subarray(0, size);
  return { given, typed: given.length === head.length ? rest : [head.subarray(size), ...rest] };
}

// How far a scroll key moves the console, in CSS pixels (-Infinity and
// Infinity: to its start and its end), or undefined for a key left to the
// browser. On the typing line Home and End move the caret unless the line
// is empty or CTRL is held; CTRL with the others is the browser's
// (CTRL-PageUp changes tabs).
function ScrollStep(key, { ctrl, onTyping, typingEmpty, line, page }) {
  const toEnds = !onTyping || ctrl || typingEmpty;
  const steps = {
    PageUp: -page,
    PageDown: page,
    ArrowUp: -line,
    ArrowDown: line,
    Home: toEnds ? -Infinity : undefined,
    End: toEnds ? Infinity : undefined,
  };
  if (!Object.hasOwn(steps, key) || (ctrl && key !== 'Home' && key !== 'End')) return undefined;
  return steps[key];
}

if (typeof module === 'object') module.exports = { TakeTyped, ScrollStep, EndOfInput };
