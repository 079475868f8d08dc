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
  const consoleText = document.getElementById('console-text');
  const log = document.getElementById('log');
  const typing = document.getElementById('typing');
  const ending = document.getElementById('ending');
  const againLine = document.getElementById('again-line');
  const again = document.getElementById('again');
  const screen = document.getElementById('screen');
  const keys = document.getElementById('keys');
  const prompt = document.getElementById('prompt');
  const announcer = document.getElementById('announcer');

  // Event kinds as kit/web_platform.cpp reads them.
  const CloseAsked = 1;
  const Moved = 2;
  // The exit code a terminal reports for a program ended by CTRL-C.
  const InterruptedExitCode = 130;
  const EndOfInput = null;

  let run = null;  // the running program's state; null once it has ended
  let ranBefore = false;
  let endedOutput = '';  // what the last program wrote, once it has ended
  let topLayer = 1;
  const encoder = new TextEncoder();

  // --- The console ---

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
  new ResizeObserver(() => followEnd && ScrollToEnd()).observe(consoleText);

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

  function ShowWritten() {
    if (!run) return;
    run.showScheduled = false;
    for (const { stream, bytes, length } of run.written) {
      const text = stream.decoder.decode(bytes.subarray(0, length), { stream: true });
      run.output += text;
      Append(text, stream.className);
      Announce(text);
    }
    run.written = [];
  }

  // What a screen reader hears of the output: every line but the listing's
  // (the headline, the scale lines, the closing line), a few at a time; the
  // listing is in the log, to read at will. The prompt is heard as the
  // typing line's description when the program waits for a line.
  const AnnouncedLines = 6;
  function Announce(text) {
    const written = run.unfinishedLine + text;
    const heard = [];
    let start = 0;
    for (let end = written.indexOf('\n'); end !== -1; start = end + 1, end = written.indexOf('\n', start)) {
      // A listing's line starts with '[', as no other line does.
      if (written.charCodeAt(start) === 0x5b) continue;
      const line = written.slice(start, end);
      if (line.trim()) heard.push(line);
    }
    run.unfinishedLine = written.slice(start);
    if (heard.length === 0) return;
    run.heard = [...run.heard, ...heard].slice(-AnnouncedLines);
    announcer.textContent = run.heard.join('\n');
  }

  function AwaitLine() {
    ShowWritten();
    prompt.textContent = run.unfinishedLine;
    typing.setAttribute('aria-describedby', 'prompt');
  }

  function LineTaken() {
    prompt.textContent = '';
    typing.removeAttribute('aria-describedby');
  }

  // What the user types is shown in the log too, marked as typed: it is not
  // part of the program's output (run.output), as in a terminal's echo.
  function Echo(text) {
    // Typing brings the console back to its end, as in a terminal.
    followEnd = true;
    ShowWritten();
    Append(text, 'typed');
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

  // The scroll keys scroll the console in every engine, also while the
  // caret is on the typing line (where Home and End move the caret unless
  // the line is empty or CTRL is held).
  consolePanel.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey) return;
    const onTyping = event.target === typing;
    const line = parseFloat(getComputedStyle(consolePanel).lineHeight) || 20;
    const page = Math.max(line, consolePanel.clientHeight - 2 * line);
    const toEnds = !onTyping || event.ctrlKey || typing.value === '';
    const steps = {
      PageUp: -page,
      PageDown: page,
      ArrowUp: -line,
      ArrowDown: line,
      Home: toEnds ? -Infinity : undefined,
      End: toEnds ? Infinity : undefined,
    };
    const step = steps[event.key];
    // CTRL with the others is the browser's (CTRL-PageUp changes tabs).
    if (step === undefined || (event.ctrlKey && event.key !== 'Home' && event.key !== 'End')) return;
    event.preventDefault();
    if (step === -Infinity) consolePanel.scrollTop = 0;
    else if (step === Infinity) consolePanel.scrollTop = consolePanel.scrollHeight;
    else consolePanel.scrollTop += step;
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
    const ratio = window.devicePixelRatio;
    const { frame, place } = shown;
    place.x = Math.max(place.x + dx * ratio, (48 - frame.offsetWidth) * ratio);
    place.y = Math.max(place.y + dy * ratio, 0);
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

  addEventListener('resize', ScheduleLayout);
  // A zoom, or the browser's window on another screen: a query for the
  // ratio there is now fires once, so each change makes the next.
  function FollowPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      FollowPixelRatio();
      ScheduleLayout();
    }, { once: true });
  }
  FollowPixelRatio();

  // The histogram's two windows have the same title: each says which of
  // how many it is.
  function DescribeWindows() {
    const shownWindows = [...run.windows.values()];
    shownWindows.forEach(({ description }, i) => {
      description.textContent = shownWindows.length > 1 ? `finestra ${i + 1} di ${shownWindows.length}` : '';
    });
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

  // --- The runs ---

  function End(exitCode, interrupted) {
    if (!run) return;
    ShowWritten();
    // The windows go with the program that made them; a pending wait of
    // an interrupted program is never answered, so it never runs again.
    for (const { frame } of run.windows.values()) frame.remove();
    endedOutput = run.output;
    run = null;
    LineTaken();
    ScheduleLayout();
    typing.value = '';
    typing.disabled = true;
    typing.hidden = true;
    keys.hidden = true;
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
    followEnd = true;
    ending.textContent = '';
    againLine.hidden = true;
    announcer.textContent = '';
    typing.disabled = false;
    typing.hidden = false;
    keys.hidden = false;
    // The page's first run gets it as the page is first drawn (autofocus
    // does it where the engine honours it): then it costs no style of its
    // own before the program starts. A run again gets it at once.
    if (ranBefore) typing.focus({ preventScroll: true });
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
      unfinishedLine: '',
      heard: [],
      focusPending: !ranBefore,
    };
    ranBefore = true;
    ScheduleLayout();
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
        // A view of the program's memory, copied once, by putImageData.
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
        shown.drawing.putImageData(new ImageData(pixels, width, height), x, y);
      },
      typedBytes(size) {
        return new Promise((resolve) => {
          thisRun.inputWaiter = { resolve, size };
          if (run === thisRun && thisRun.typed.length === 0) AwaitLine();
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
    const failed = (problem) => {
      if (run !== thisRun) return;
      Append(`impossibile avviare ${program}: ${problem}\n`, 'error');
      End(1, false);
    };
    // The program's loader is before this script, in the same file; a
    // throw from it is a failure to start too.
    Promise.resolve().then(() => {
      /* eslint-disable no-undef */
      return VorlantProgram({
        page,
        // The page began compiling the program as it was read. Once
        // compiled, it is instantiated at once, so that it runs before the
        // page's next frame.
        instantiateWasm(imports, receive) {
          if (VorlantCompiledModule) {
            receive(new WebAssembly.Instance(VorlantCompiledModule, imports), VorlantCompiledModule);
            return {};
          }
          VorlantCompiledProgram
            .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
            .catch(failed);
          return {};
        },
        onExit: (exitCode) => run === thisRun && End(exitCode, false),
        onAbort: () => run === thisRun && End(1, false),
      });
      /* eslint-enable no-undef */
    }).catch(failed);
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
