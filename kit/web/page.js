// The page of one vorlant program: its console and its screen. The console
// shows the program's standard output and standard error as text, in the
// order written, and hands it typed lines as a terminal does; the screen
// shows each of its windows as an in-page window with a title bar, a close
// button and a canvas. The program (WebAssembly, kit/web_platform.cpp) calls
// the `page` object below; each run is a new instance of the program.
// This script is the start: the page's elements, the runs (each run's state
// in `run`, its start, its end and running again) and the page's listeners.
// It comes after the scripts it calls, in one scope with them in the
// program's .js (kit/web/write_program_files.mjs): kit/web/console_log.js
// (the log), kit/web/typing_line.js (the typing line and its keys),
// kit/web/windows.js (the windows) and kit/web/screen_pixels.js (the
// screen's width).
'use strict';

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
const windowKeys = document.getElementById('window-keys');
const prompt = document.getElementById('prompt');
const announcer = document.getElementById('announcer');

let run = null;  // the running program's state; null once it has ended
let ranBefore = false;
let endedOutput = '';  // what the last program wrote, once it has ended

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

function End(exitCode, interrupted) {
  if (!run) return;
  ShowWritten();
  // A pending wait of an interrupted program is never answered, so it
  // never runs again.
  RemoveWindows();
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
  ClearLog();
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
    focusPending: !ranBefore,
  };
  ranBefore = true;
  ScheduleLayout();
  document.body.dataset.state = 'running';
  delete document.body.dataset.exitCode;
  const thisRun = run;
  const page = {
    screenWidthPixels: () => VorlantScreen.ScreenWidthPixels({
      screenWidth: window.screen.width,
      ratio: window.devicePixelRatio,
      // Blink's own object, which no other engine has.
      unzoomedScreen: typeof window.chrome === 'object',
      outerWidth: window.outerWidth,
      innerWidth: window.innerWidth,
    }),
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
      ShowConsole();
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
      // page's next frame. Instantiated at once, newer emscriptens take
      // the exports from what this returns (receive returns them there);
      // older ones from receive, which returns nothing.
      instantiateWasm(imports, receive) {
        if (VorlantCompiledModule) {
          return receive(new WebAssembly.Instance(VorlantCompiledModule, imports), VorlantCompiledModule) ?? {};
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

FollowTheLog();
FollowThePage();
ListenToTyping();
FollowTheScreen();
Activate(again, () => run || Start());
Start();
