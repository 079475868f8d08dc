// Build step: a program's files for the site. PROGRAM.js is the loader,
// which begins compiling the program's WebAssembly as soon as it runs,
// while the page is still being read: over http(s) streamed from
// PROGRAM.wasm as it arrives; from the site's folder (file://), where
// engines fetch no file beside the page, from PROGRAM.wasm.js, a script
// that carries the same bytes. Each is fetched once, and only one of them.
//   node write_loader.mjs LOADER.js PROGRAM.wasm OUT
// writes OUT.js, OUT.wasm and OUT.wasm.js.
import fs from 'node:fs';

const [loader, wasm, out] = process.argv.slice(2);
if (!loader || !wasm || !out) {
  console.error('usage: node write_loader.mjs LOADER.js PROGRAM.wasm OUT');
  process.exit(2);
}

const compile = `var VorlantCompiledModule = null;
var VorlantCompiledProgram = (() => {
  const base = document.currentScript.src.replace(/\\.js([?#].*)?$/, '');
  if (location.protocol === 'file:') {
    return new Promise((resolve, reject) => {
      const carrier = document.createElement('script');
      carrier.src = base + '.wasm.js';
      carrier.onload = () => resolve(WebAssembly.compile(VorlantProgramBytes()));
      carrier.onerror = () => reject(new Error(carrier.src + ' non caricato'));
      document.head.append(carrier);
    });
  }
  // Streamed where the server says application/wasm, else from the bytes.
  return fetch(base + '.wasm').then((response) => {
    if (!response.ok) throw new Error(response.url + ': HTTP ' + response.status);
    return WebAssembly.compileStreaming(response.clone())
      .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
  });
})();
// The page reports a failure when it starts the program.
VorlantCompiledProgram.then((module) => (VorlantCompiledModule = module), () => {});
`;

// Decoded by the engine itself where it can, many times faster than a loop.
const carrier = `var VorlantProgramBytes = () => {
  const base64 = '${fs.readFileSync(wasm).toString('base64')}';
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(base64);
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
};
`;

function Write(file, content) {
  fs.writeFileSync(`${file}.part`, content);
  fs.renameSync(`${file}.part`, file);
}
Write(`${out}.js`, compile + fs.readFileSync(loader, 'utf8'));
Write(`${out}.wasm.js`, carrier);
fs.copyFileSync(wasm, `${out}.wasm`);
