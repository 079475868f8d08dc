// Build step: a program's files for the site.
//   PROGRAM.html, its page. A small script in it, written out in the page
//     itself so that it runs while the page is still being read, begins
//     compiling the program's WebAssembly at once: over http(s) streamed
//     from PROGRAM.wasm as it arrives; from the site's folder (file://),
//     where engines fetch no file beside the page, from PROGRAM.wasm.js, a
//     script that carries the same bytes. Each is fetched once, and only
//     one of them. The page's Content-Security-Policy names that script by
//     its SHA-256, and no other script in the page runs.
//   PROGRAM.js, the program's loader followed by the page's own scripts
//     (the console and the windows), in the order given and in one scope
//     of their own, without their comments: one file, and the fewer bytes
//     for an engine to take in before the program can start
//     (kit/web/lean_script.mjs).
//   PROGRAM.wasm and PROGRAM.wasm.js.
//   node write_program_files.mjs LOADER.js PROGRAM.wasm PAGE.html.in OUT PAGE-SCRIPT...
// writes OUT.html, OUT.js, OUT.wasm and OUT.wasm.js; the program's name is
// OUT's.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { LeanScript } from './lean_script.mjs';

const [loader, wasm, pageTemplate, out, ...pageScripts] = process.argv.slice(2);
if (!loader || !wasm || !pageTemplate || !out || pageScripts.length === 0) {
  console.error('usage: node write_program_files.mjs LOADER.js PROGRAM.wasm PAGE.html.in OUT PAGE-SCRIPT...');
  process.exit(2);
}
const program = path.basename(out);

const start = `
var VorlantCompiledModule = null;
var VorlantCompiledProgram = (() => {
  const base = ${JSON.stringify(program)};
  if (location.protocol === 'file:') {
    return new Promise((resolve, reject) => {
      const carrier = document.createElement('script');
      carrier.src = base + '.wasm.js';
      carrier.onload = () => resolve(WebAssembly.compile(VorlantProgramBytes()));
      carrier.onerror = () => reject(new Error(carrier.src + ' non caricato'));
      document.head.append(carrier);
    });
  }
  // Streamed where the server says application/wasm, else from the bytes;
  // asked for first, the program being what the page waits for.
  return fetch(base + '.wasm', { priority: 'high' }).then((response) => {
    if (!response.ok) throw new Error(response.url + ': HTTP ' + response.status);
    return WebAssembly.compileStreaming(response.clone())
      .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
  });
})();
// The page reports a failure when it starts the program.
VorlantCompiledProgram.then((module) => (VorlantCompiledModule = module), () => {});
`;
const startHash = `'sha256-${crypto.createHash('sha256').update(start).digest('base64')}'`;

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

const template = fs.readFileSync(pageTemplate, 'utf8');
for (const mark of ['@START_SCRIPT@', '@START_SCRIPT_HASH@']) {
  if (!template.includes(mark)) throw new Error(`${pageTemplate} has no ${mark}`);
}
// A function as replacement, so that no '$' in the script is taken as a pattern.
const page = template.replace('@START_SCRIPT_HASH@', () => startHash).replace('@START_SCRIPT@', () => start);

function Write(file, content) {
  fs.writeFileSync(`${file}.part`, content);
  fs.renameSync(`${file}.part`, file);
}
Write(`${out}.html`, page);
// The page's scripts, lean, in a strict scope of their own: the loader is
// not strict.
const read = (file) => fs.readFileSync(file, 'utf8');
const pageScript = LeanScript(`(() => {\n'use strict';\n${pageScripts.map(read).join('\n')}\n})();\n`);
Write(`${out}.js`, `${read(loader)}\n${pageScript}`);
Write(`${out}.wasm.js`, carrier);
fs.copyFileSync(wasm, `${out}.wasm`);
