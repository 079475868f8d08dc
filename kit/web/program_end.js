// Appended to each program's loader. Once main has waited on the page
// (Asyncify), its return no longer reaches exit(): hand it on, so that the
// run ends as a native one does (functions registered with atexit, streams
// flushed, onExit told the exit code). The loader's exit is exitJS in
// newer emscriptens (3.1.69), exit in older ones.
Asyncify.whenDone().then((exitCode) => {
  try {
    (typeof exitJS === 'function' ? exitJS : exit)(exitCode);
  } catch (thrown) {
    handleException(thrown);
  }
});
