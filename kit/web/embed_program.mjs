// Build step: a program's loader with its WebAssembly inside, as one
// script. Pages opened from a folder (file://) cannot fetch a .wasm beside
// them, and a page that fetches nothing but its scripts fetches each once;
// the compile starts as soon as the script has arrived, while the page is
// still being read.
//   node embed_program.mjs LOADER.js PROGRAM.wasm OUT.js
import fs from 'node:fs';

const [loader, wasm, out] = process.argv.slice(2);
if (!loader || !wasm || !out) {
  console.error('usage: node embed_program.mjs LOADER.js PROGRAM.wasm OUT.js');
  process.exit(2);
}
const base64 = fs.readFileSync(wasm).toString('base64');
// Decoded by the engine itself where it can (Uint8Array.fromBase64), which
// is many times faster than a loop over the text; the compiled module is
// kept once ready, so that a page that starts later instantiates it at once.
const compile = `var VorlantCompiledModule = null;
var VorlantCompiledProgram = (() => {
  const base64 = '${base64}';
  let bytes;
  if (typeof Uint8Array.fromBase64 === 'function') {
    bytes = Uint8Array.fromBase64(base64);
  } else {
    const text = atob(base64);
    bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  }
  return WebAssembly.compile(bytes);
})();
// The page reports a failure when it starts the program.
VorlantCompiledProgram.then((module) => (VorlantCompiledModule = module), () => {});
`;
fs.writeFileSync(`${out}.part`, compile + fs.readFileSync(loader, 'utf8'));
fs.renameSync(`${out}.part`, out);
