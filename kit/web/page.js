// The page of one vorlant program: its console and its screen. The console
// shows the program's standard output and standard error as text, in the
// order written, and hands it typed lines as a terminal does; the screen
// shows each of its windows as an in-page window with a title bar, a close
// button and a canvas. The program (WebAssembly, kit/web_platform.cpp) calls
// the `page` object below; each run is a new instance of the program.
'use strict';

(() => {
  const program = document.body.dataset.program;
  const consolePanel = document.getElementById('console');
  const log = document.getElementById('log');
  const typing = document.getElementById('typing');
  const ending = document.getElementById('ending');
  const againLine = document.getElementById('again-line');
  const again = document.getElementById('again');

  // Event kinds as kit/web_platform.cpp reads them.
  const CloseAsked = 1;
  const Moved = 2;
  // The exit code a terminal reports for a program ended by CTRL-C.
  const InterruptedExitCode = 130;
  const EndOfInput = null;

  let run = null;  // the running program's state; null once it has ended
  let endedOutput = '';  // what the last program wrote, once it has ended
  let topLayer = 1;
  const encoder = new TextEncoder();

  // --- The console ---

  // What the program writes arrives a write at a time (a listing's line
  // each); the bytes are kept, in order, and decoded and shown when the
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
    // A line is a few bytes: copied one by one, it needs no view made of
    // the program's memory.
    const { bytes } = last;
    let at = last.length;
    for (let from = start; from < start + length; from++) bytes[at++] = memory[from];
    last.length = at;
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

  function Append(text, className) {
    // Up to a block's lines at a time.
    while (text) {
      let end = 0;
      while (looseLines < LinesPerBlock) {
        const newline = text.indexOf('\n', end);
        if (newline === -1) {
          end = text.length;
          break;
        }
        end = newline + 1;
        looseLines++;
      }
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
  consolePanel.addEventListener('scroll', () => {
    followEnd = consolePanel.scrollTop + consolePanel.clientHeight >= consolePanel.scrollHeight - 4;
  });
  // (The log is inline: its block around it is the one whose size shows.)
  new ResizeObserver(() => followEnd && ScrollToEnd()).observe(document.getElementById('console-text'));

  // Once a frame: reading the console's height lays out its text.
  let scrollPending = false;
  function ScrollToEnd() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      consolePanel.scrollTop = consolePanel.scrollHeight;
    });
  }

  function ShowWritten() {
    if (!run) return;
    run.showScheduled = false;
    for (const { stream, bytes, length } of run.written) {
      const text = stream.decoder.decode(bytes.subarray(0, length), { stream: true });
      run.output += text;
      Append(text, stream.className);
    }
    run.written = [];
  }

  // What the user types is shown in the log too, marked as typed: it is not
  // part of the program's output (run.output), as in a terminal's echo.
  function Echo(text) {
    ShowWritten();
    Append(text, 'typed');
  }

  function HandOver(chunk) {
    run.typed.push(chunk);
    WakeInput();
  }

  function WakeInput() {
    if (!run || !run.inputWaiter || run.typed.length === 0) return;
    const { resolve, size } = run.inputWaiter;
    run.inputWaiter = null;
    const head = run.typed[0];
    if (head === EndOfInput) {
      run.typed.shift();
      resolve(new Uint8Array(0));
      return;
    }
    const given = head.subarray(0, size);
    if (given.length === head.length) {
      run.typed.shift();
    } else {
      run.typed[0] = head.subarray(size);
    }
    resolve(given);
  }

  function NothingSelected() {
    const selection = document.getSelection();
    return typing.selectionStart === typing.selectionEnd && (!selection || selection.isCollapsed);
  }

  typing.addEventListener('keydown', (event) => {
    if (!run) return;
    const plainCtrl = event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.key === 'Enter') {
      event.preventDefault();
      const line = typing.value + '\n';
      typing.value = '';
      Echo(line);
      HandOver(encoder.encode(line));
    } else if (plainCtrl && event.key.toLowerCase() === 'c' && NothingSelected()) {
      // With text selected CTRL-C copies it, as in a terminal's window.
      event.preventDefault();
      Echo(typing.value + '^C\n');
      typing.value = '';
      End(InterruptedExitCode, true);
    } else if (plainCtrl && event.key.toLowerCase() === 'd') {
      // At the start of a line the end of input; otherwise the line so far,
      // without a newline.
      event.preventDefault();
      const partial = typing.value;
      typing.value = '';
      if (partial) {
        Echo(partial);
        HandOver(encoder.encode(partial));
      } else {
        HandOver(EndOfInput);
      }
    }
  });

  // A click anywhere in the console but on its text puts the caret on the
  // typing line.
  consolePanel.addEventListener('click', () => {
    if (run && NothingSelected()) typing.focus();
  });

  // A button's action on a click, and on Enter or Space while it has the
  // focus, taken here rather than left to the browser: not every browser
  // turns the keys into a click (Firefox under remote control does not).
  // Each action may run twice without harm.
  function Activate(button, action) {
    button.addEventListener('click', action);
    button.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      action();
    });
  }

  // --- The screen ---

  function DevicePixels(cssPixels) {
    return Math.round(cssPixels * window.devicePixelRatio);
  }

  function CssPixels(devicePixels) {
    return devicePixels / window.devicePixelRatio;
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

  // A title bar is never moved out of reach above or left of the page.
  function MoveBy(frame, dx, dy) {
    const left = Math.max(parseFloat(frame.style.left) + dx, 48 - frame.offsetWidth);
    const top = Math.max(parseFloat(frame.style.top) + dy, 0);
    frame.style.left = `${left}px`;
    frame.style.top = `${top}px`;
  }

  function MakeDraggable(frame, bar, id, canvas) {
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
      MoveBy(frame, event.clientX - grab.x, event.clientY - grab.y);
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
      MoveBy(frame, step[0] * distance, step[1] * distance);
      ReportPlace(id, canvas);
    });
  }

  function OpenWindow(title, place, width, height) {
    const id = ++run.lastWindow;
    const frame = document.createElement('section');
    frame.className = 'window';
    frame.setAttribute('role', 'dialog');
    frame.setAttribute('aria-labelledby', `title-${id}`);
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
    Activate(close, () => Queue({ kind: CloseAsked, window: id, x: 0, y: 0 }));
    bar.append(name, close);

    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${CssPixels(width)}px`;
    canvas.style.height = `${CssPixels(height)}px`;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', `Il disegno di ${title}`);
    const drawing = canvas.getContext('2d');
    drawing.fillStyle = '#fff';
    drawing.fillRect(0, 0, width, height);

    frame.append(bar, canvas);
    // Without a place the window cascades from the page's corner.
    const cascade = DevicePixels(24) * (run.windows.size + 1);
    frame.style.left = `${CssPixels(place ? place.x : cascade)}px`;
    frame.style.top = `${CssPixels(place ? place.y : cascade)}px`;
    frame.addEventListener('pointerdown', () => Raise(frame));
    frame.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        Queue({ kind: CloseAsked, window: id, x: 0, y: 0 });
      }
    });
    Raise(frame);
    MakeDraggable(frame, bar, id, canvas);
    document.body.append(frame);
    run.windows.set(id, { frame, drawing });
    return id;
  }

  function CloseWindow(id) {
    const shown = run && run.windows.get(id);
    if (!shown) return;
    const hadFocus = shown.frame.contains(document.activeElement);
    shown.frame.remove();
    run.windows.delete(id);
    if (hadFocus) typing.focus();
  }

  // --- The runs ---

  function End(exitCode, interrupted) {
    if (!run) return;
    ShowWritten();
    // The windows go with the program that made them; a pending wait of
    // an interrupted program is never answered, so it never runs again.
    for (const { frame } of run.windows.values()) frame.remove();
    endedOutput = run.output;
    run = null;
    typing.value = '';
    typing.disabled = true;
    typing.hidden = true;
    ending.textContent = interrupted
      ? `programma interrotto con CTRL-C (codice di uscita ${exitCode})`
      : `programma terminato (codice di uscita ${exitCode})`;
    document.body.dataset.state = 'ended';
    document.body.dataset.exitCode = String(exitCode);
    againLine.hidden = false;
    again.focus();
  }

  function Start() {
    log.textContent = '';
    ending.textContent = '';
    againLine.hidden = true;
    typing.disabled = false;
    typing.hidden = false;
    typing.focus();
    const stdout = OutputStream(null);
    const stderr = OutputStream('error');
    run = {
      output: '',
      written: [],
      showScheduled: false,
      typed: [],
      inputWaiter: null,
      events: [],
      eventWaiter: null,
      windows: new Map(),
      lastWindow: 0,
    };
    document.body.dataset.state = 'running';
    delete document.body.dataset.exitCode;
    const thisRun = run;
    const page = {
      screenWidthPixels: () => Math.round(window.screen.width * window.devicePixelRatio),
      openWindow: OpenWindow,
      closeWindow: CloseWindow,
      paint(id, rgba, x, y, width, height) {
        const shown = run && run.windows.get(id);
        if (!shown) return;
        shown.drawing.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), x, y);
      },
      typedBytes(size) {
        return new Promise((resolve) => {
          thisRun.inputWaiter = { resolve, size };
          WakeInput();
        });
      },
      windowEvents() {
        return new Promise((resolve) => {
          if (thisRun.events.length > 0) {
            resolve();
          } else {
            thisRun.eventWaiter = resolve;
          }
        });
      },
      takeWindowEvent: () => thisRun.events.shift() || null,
      write(fd, memory, start, length) {
        if (run === thisRun) Write(fd === 2 ? stderr : stdout, memory, start, length);
      },
    };
    // eslint-disable-next-line no-undef
    VorlantProgram({
      page,
      onExit: (exitCode) => run === thisRun && End(exitCode, false),
      onAbort: () => run === thisRun && End(1, false),
    }).catch((problem) => {
      if (run !== thisRun) return;
      Append(`impossibile avviare ${program}: ${problem}\n`, 'error');
      End(1, false);
    });
  }

  // For the tests and for a user's own scripts: what the program wrote, as
  // it wrote it, without the typed echo.
  window.vorlantPage = {
    output() {
      if (!run) return endedOutput;
      ShowWritten();
      return run.output;
    },
  };

  Activate(again, () => run || Start());
  Start();
})();
